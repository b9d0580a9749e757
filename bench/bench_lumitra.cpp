// What a frame of the clock costs: the engine alone (sample, rotate, sort,
// project, into a canvas that only records) and a full paint of the control
// into an image, beside a QLCDNumber showing "12:34:56" at the same size,
// the plain widget a user would pick instead; and the first frame after a
// large background picture is given, cut from a source point against
// stretched, and the same for the Qt Quick item given the picture as a file
// (PNG and JPEG), from reading it to the frame drawn; and one clock painted
// into images of device pixel ratio 1 and 2 in turn against a clock per
// ratio; and the clock's paint path on screen against the floor under it,
// the same frames drawn by a raw loop. Ends with the ratios.
#include "Lumitra.h"
#include "LumitraEngine.h"
#include "Lumitra_p.h"
#include "TCanvas.h"
#include "TDiscCache.h"
#include "TGraphics.h"

#ifdef LUMITRA_BENCH_QUICK
#include "LumitraClockItem.h"
#include <QtQuick/QQuickWindow>
#endif

#include <QtCore/QDir>
#include <QtCore/QElapsedTimer>
#include <QtGui/QPaintEvent>
#include <QtGui/QImage>
#include <QtGui/QImageReader>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLCDNumber>
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <algorithm>
#include <cstdio>
#include <map>
#include <string>

namespace {

struct TLayout
{
    const char *Name;
    TLumitra::TClockStyle Style;
    TLumitra::THourStyle Hours;
};

const TLayout Layouts[] = {
    {"ring", TLumitra::csRingShapedClock, TLumitra::hs24HourTime},
    {"twisted12", TLumitra::csTwistedClock, TLumitra::hs12HourTime},
};

// The time of frame Frame of a clock running at its frame rate from
// 12:34:56, one period (38 ms) per frame, so that the model is rebuilt once
// a second as on screen.
double FrameTime(long long Frame)
{
    return 45000.0 + (12 * 3600 + 34 * 60 + 56) / 86400.0 + double(Frame * 38) / 86400000.0;
}

// A clock running at its frame rate from 12:34:56 (FrameTime).
struct TRunningClock
{
    TLumitra Clock;
    long long Frame = 0;

    explicit TRunningClock(const TLayout &L, int Side)
    {
        Clock.SetClockStyle(L.Style);
        Clock.SetClockHourStyle(L.Hours);
        Clock.SetColorValue(QColor(0x10, 0x18, 0x28));
        Clock.SetWidth(Side);
        Clock.SetHeight(Side);
        Clock.SetTimeSource([this] { return FrameTime(Frame); });
    }
};

// The engine alone, into a canvas that only records, one frame period per
// frame from 12:34:56.
void EngineFrame(benchmark::State &State, TLayout L)
{
    TLumitraEngine Engine(LumitraHost::MakeTColor(0x281810));
    Engine.SetClockStyle(TLumitraEngine::TClockStyle(L.Style));
    Engine.SetClockHourStyle(TLumitraEngine::THourStyle(L.Hours));
    LumitraHost::TCanvas Canvas;
    int Recorded[4 * TLumitraEngine::MaxDots];
    int N = 0;
    Canvas.SetEllipseObserver([&](int X1, int Y1, int X2, int Y2, LumitraHost::TColor C) {
        int *Slot = Recorded + 4 * (N++ % TLumitraEngine::MaxDots);
        Slot[0] = X1;
        Slot[1] = Y1;
        Slot[2] = X2 ^ int(C);
        Slot[3] = Y2;
    });
    long long Frame = 0;
    for (auto _ : State) {
        ++Frame;
        Engine.Frame(FrameTime(Frame), Canvas, 128, 128);
        benchmark::DoNotOptimize(Recorded);
    }
    State.counters["dots"] = Engine.DotCount();
}

void FullPaint(benchmark::State &State, TLayout L, int Side)
{
    TRunningClock R(L, Side);
    QImage Image(Side, Side, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : State) {
        ++R.Frame;
        R.Clock.RenderTo(&Image);
        benchmark::DoNotOptimize(Image.constBits());
    }
}

void LcdPaint(benchmark::State &State, int Side)
{
    QLCDNumber Lcd;
    Lcd.setDigitCount(8);
    Lcd.display(QStringLiteral("12:34:56"));
    Lcd.resize(Side, Side);
    QImage Image(Side, Side, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : State) {
        Lcd.render(&Image);
        benchmark::DoNotOptimize(Image.constBits());
    }
}

// The process's peak resident memory so far, in MB.
double PeakMb()
{
    rusage Usage{};
    getrusage(RUSAGE_SELF, &Usage);
    return double(Usage.ru_maxrss) / 1024.0;
}

// A square picture of Side pixels, made once per size for the whole run.
const QImage &LargePicture(int Side)
{
    static std::map<int, QImage> Pictures;
    QImage &Image = Pictures[Side];
    if (Image.isNull()) {
        Image = QImage(Side, Side, QImage::Format_RGB32);
        Image.fill(QColor(40, 80, 120));
    }
    return Image;
}

// The first frame after a large picture is given: cut from a source point
// (scaled up from the point to the control's size) against stretched over
// the control, the same picture, a 128 x 128 clock.
void FirstFrameWithPicture(benchmark::State &State, bool SourcePoint, int Side)
{
    TRunningClock R(Layouts[0], 128);
    LumitraHost::TPicture Picture;
    Picture.SetImage(LargePicture(Side));
    if (SourcePoint) {
        R.Clock.SetImageSourcePointX(10);
        R.Clock.SetImageSourcePointY(20);
    } else {
        R.Clock.SetStretched(true);
    }
    QImage Image(128, 128, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : State) {
        // A new picture each time: nothing converted before is reused.
        R.Clock.SetBackgroundImage(&Picture);
        ++R.Frame;
        R.Clock.RenderTo(&Image);
        benchmark::DoNotOptimize(Image.constBits());
    }
    State.counters["peak_MB"] = PeakMb();
}

#ifdef LUMITRA_BENCH_QUICK
// LargePicture(Side) stored as a file of the format, kept for later runs
// in the temporary folder: a run that makes it has the picture's memory in
// its peak.
QString PictureFile(int Side, const char *Format)
{
    const QDir Dir(QDir::temp().filePath(QStringLiteral("lumitra-bench-pictures")));
    Dir.mkpath(QStringLiteral("."));
    const QString File = Dir.filePath(QStringLiteral("%1.%2").arg(Side).arg(QLatin1String(Format)));
    if (!QFile::exists(File)) {
        const QString Part = File + QStringLiteral(".part");
        if (LargePicture(Side).save(Part, Format))
            QFile::rename(Part, File);
    }
    return File;
}

// The item's first frame after a picture file is given, placed as in
// FirstFrameWithPicture: reading the file, whatever the item converts and
// the scene graph's frame (the window grabbed, as the widget's paint goes
// into an image).
void ItemFirstFrameWithPicture(benchmark::State &State, bool SourcePoint, int Side, const char *Format)
{
    const QUrl Url = QUrl::fromLocalFile(PictureFile(Side, Format));
    QQuickWindow Window;
    Window.resize(128, 128);
    Window.show();
    QElapsedTimer Wait;
    Wait.start();
    while (!Window.isExposed() && Wait.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    auto *Clock = new TLumitraClockItem(Window.contentItem());
    Clock->setSize(QSizeF(128, 128));
    Clock->setBackgroundColor(QColor(0x10, 0x18, 0x28));
    if (SourcePoint) {
        Clock->setImageSourcePointX(10);
        Clock->setImageSourcePointY(20);
    } else {
        Clock->setStretched(true);
    }
    Window.grabWindow();
    for (auto _ : State) {
        // A new picture each time: nothing converted before is reused.
        State.PauseTiming();
        Clock->setBackgroundImage(QUrl());
        Window.grabWindow();
        State.ResumeTiming();
        Clock->setBackgroundImage(Url);
        const QImage Frame = Window.grabWindow();
        benchmark::DoNotOptimize(Frame.constBits());
    }
    State.counters["peak_MB"] = PeakMb();
}
#endif
// One clock painted into an image of device pixel ratio 1 and one of ratio 2
// in turn (a view and a zoomed copy of it), against two clocks of the same
// look each painting into one of them: the same pixels, so the difference is
// what switching between the two scales' prepared discs costs.
void AlternatingRatios(benchmark::State &State, bool OneClock, int Side)
{
    TRunningClock A(Layouts[0], Side), B(Layouts[0], Side);
    QImage Images[2];
    for (int R = 0; R < 2; ++R) {
        Images[R] = QImage(QSize(Side, Side) * (R + 1), QImage::Format_ARGB32_Premultiplied);
        Images[R].setDevicePixelRatio(R + 1);
    }
    for (auto _ : State) {
        ++A.Frame;
        ++B.Frame;
        A.Clock.RenderTo(&Images[0]);
        (OneClock ? A : B).Clock.RenderTo(&Images[1]);
        benchmark::DoNotOptimize(Images[0].constBits());
        benchmark::DoNotOptimize(Images[1].constBits());
    }
}

// The time of a frame on the clock's own path on screen, as a worker's
// request runs it: choosing the frame and the area it repaints (the next
// frame's bounds), then the paint event (the painter, the fill of the area,
// the engine and the dots). Qt's repaint machinery between the two (region
// merging, the flush) is not counted: it is the same for any widget.
class TTimedClock : public TLumitra
{
public:
    qint64 PaintNs = 0;

protected:
    void paintEvent(QPaintEvent *Event) override
    {
        QElapsedTimer Timer;
        Timer.start();
        TLumitra::paintEvent(Event);
        PaintNs += Timer.nsecsElapsed();
    }
};

const QColor FloorBackground(0x10, 0x18, 0x28);

void PaintPath(benchmark::State &State, TLayout L)
{
    QWidget Window;
    Window.resize(128, 128);
    auto *Clock = new TTimedClock;
    Clock->setParent(&Window);
    Clock->SetClockStyle(L.Style);
    Clock->SetClockHourStyle(L.Hours);
    Clock->SetColorValue(FloorBackground);
    Clock->setGeometry(0, 0, 128, 128);
    long long Frame = 0;
    Clock->SetTimeSource([&Frame] { return FrameTime(Frame); });
    Window.show();
    QCoreApplication::processEvents();
    TLumitraPrivate *P = TLumitraPrivate::Of(Clock);
    long long Paints = 0;
    for (auto _ : State) {
        ++Frame;
        QElapsedTimer Timer;
        Timer.start();
        P->RepaintRequestedFrame();
        const qint64 Schedule = Timer.nsecsElapsed();
        Clock->PaintNs = 0;
        QCoreApplication::sendPostedEvents();
        Paints += Clock->PaintNs > 0;
        State.SetIterationTime(double(Schedule + Clock->PaintNs) * 1e-9);
    }
    State.counters["paints"] = double(Paints) / double(std::max<long long>(Frame, 1));
}

// The floor under the same frames: the engine, the next frame's bounds, a
// plain fill of that area and of the last frame's dots, and a raw
// source-over blend of the prepared discs into an image, with nothing
// between them.
void RawFloor(benchmark::State &State, TLayout L)
{
    using namespace LumitraHost;
    TLumitraEngine Engine(QColorToTColor(FloorBackground));
    Engine.SetClockStyle(TLumitraEngine::TClockStyle(L.Style));
    Engine.SetClockHourStyle(TLumitraEngine::THourStyle(L.Hours));
    Engine.SetColor(QColorToTColor(FloorBackground));
    const std::shared_ptr<TDiscSet> Set =
        TDiscSet::Acquire(Engine.ShadeColors(), TLumitraEngine::RampSize, 1, Engine.ShadeAlpha());
    Set->Prepare(DiscMinDiameter, DiscMaxDiameter);
    QImage Image(128, 128, QImage::Format_ARGB32_Premultiplied);
    const quint32 Fill = FloorBackground.rgba();
    Image.fill(Fill);
    struct TDot
    {
        int X, Y, D, Index;
    };
    TDot Dots[TLumitraEngine::MaxDots];
    int Count = 0;
    TCanvas Canvas;
    Canvas.SetDiscObserver([&](int X1, int Y1, int X2, int, TColor, int Index) {
        if (Count < TLumitraEngine::MaxDots)
            Dots[Count++] = {X1, Y1, X2 - X1, Index};
    });
    uchar *const Bits = Image.bits();
    const qsizetype Stride = Image.bytesPerLine();
    QRect Shown;
    long long Frame = 0;
    for (auto _ : State) {
        ++Frame;
        const double Time = FrameTime(Frame);
        int Left = 0, Top = 0, Right = 128, Bottom = 128;
        if (!Engine.NextDotBounds(Time, 128, 128, Left, Top, Right, Bottom)) {
            Left = Top = 0;
            Right = Bottom = 128;
        }
        const QRect Area = (QRect(QPoint(Left - 1, Top - 1), QPoint(Right, Bottom)) | Shown) & Image.rect();
        for (int Y = Area.top(); Y <= Area.bottom(); ++Y)
            std::fill_n(reinterpret_cast<quint32 *>(Bits + Y * Stride) + Area.left(), Area.width(), Fill);
        Count = 0;
        Engine.Frame(Time, Canvas, 128, 128);
        Shown = QRect();
        for (int I = 0; I < Count; ++I) {
            const TDot &Dot = Dots[I];
            const TDiscSet::TCell Cell = Set->Cell(Dot.D, Dot.Index);
            if (!Cell.Bits)
                continue;
            const QRect Target = QRect(Dot.X, Dot.Y, Dot.D, Dot.D) & Image.rect();
            Shown |= Target;
            for (int Y = Target.top(); Y <= Target.bottom(); ++Y) {
                const quint32 *Src = reinterpret_cast<const quint32 *>(Cell.Bits + (Y - Dot.Y) * Cell.Stride)
                                     + Cell.Rect.left() + (Target.left() - Dot.X);
                quint32 *Dst = reinterpret_cast<quint32 *>(Bits + Y * Stride) + Target.left();
                for (int X = 0; X < Target.width(); ++X) {
                    const quint32 S = Src[X];
                    if (S == 0)
                        continue;
                    const quint32 A = 255u - (S >> 24);
                    if (A == 0) {
                        Dst[X] = S;
                        continue;
                    }
                    const quint32 D = Dst[X];
                    quint32 Rb = (D & 0xff00ffu) * A, Ag = ((D >> 8) & 0xff00ffu) * A;
                    Rb = ((Rb + ((Rb >> 8) & 0xff00ffu) + 0x800080u) >> 8) & 0xff00ffu;
                    Ag = (Ag + ((Ag >> 8) & 0xff00ffu) + 0x800080u) & 0xff00ff00u;
                    Dst[X] = S + (Rb | Ag);
                }
            }
        }
        Shown.adjust(-1, -1, 1, 1);
        benchmark::DoNotOptimize(Bits);
    }
}

// Collects the time per iteration of each benchmark (the median when runs
// are repeated) while printing as usual.
class TRatioReporter : public benchmark::ConsoleReporter
{
public:
    std::map<std::string, double> Ns;

    void ReportRuns(const std::vector<Run> &Runs) override
    {
        ConsoleReporter::ReportRuns(Runs);
        for (const Run &R : Runs) {
            if (R.error_occurred)
                continue;
            if (R.run_type == Run::RT_Iteration && R.repetitions <= 1)
                Ns[R.run_name.function_name] = R.GetAdjustedRealTime();
            else if (R.run_type == Run::RT_Aggregate && R.aggregate_name == "median")
                Ns[R.run_name.function_name] = R.GetAdjustedRealTime();
        }
    }
};

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication App(argc, argv);

    for (const TLayout &L : Layouts)
        benchmark::RegisterBenchmark((std::string("EngineFrame/") + L.Name).c_str(), EngineFrame, L)
            ->Unit(benchmark::kNanosecond);
    for (const int Side : {128, 512}) {
        benchmark::RegisterBenchmark(("QLCDNumber/" + std::to_string(Side)).c_str(), LcdPaint, Side)
            ->Unit(benchmark::kNanosecond);
        for (const TLayout &L : Layouts)
            benchmark::RegisterBenchmark((std::string("Paint/") + L.Name + "/" + std::to_string(Side)).c_str(),
                                         FullPaint, L, Side)
                ->Unit(benchmark::kNanosecond);
    }

    for (const int Side : {2000, 20000}) {
        benchmark::RegisterBenchmark(("FirstFrame/stretched/" + std::to_string(Side)).c_str(), FirstFrameWithPicture,
                                     false, Side)
            ->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark(("FirstFrame/source-point/" + std::to_string(Side)).c_str(),
                                     FirstFrameWithPicture, true, Side)
            ->Unit(benchmark::kMicrosecond);
    }

#ifdef LUMITRA_BENCH_QUICK
    // The scene graph on the processor, as on the offscreen platform; another
    // backend is asked for with QT_QUICK_BACKEND / QSG_RHI_BACKEND. Pictures
    // past Qt's 128 MB reading limit are read, as the widget is given them.
    if (qEnvironmentVariableIsEmpty("QT_QUICK_BACKEND") && qEnvironmentVariableIsEmpty("QSG_RHI_BACKEND"))
        QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    QImageReader::setAllocationLimit(0);
    for (const int Side : {2000, 20000}) {
        for (const char *Format : {"png", "jpg"}) {
            for (const bool Point : {false, true})
                benchmark::RegisterBenchmark((std::string("ItemFirstFrame/") + (Point ? "source-point/" : "stretched/")
                                              + std::to_string(Side) + "/" + Format)
                                                 .c_str(),
                                             ItemFirstFrameWithPicture, Point, Side, Format)
                    ->Unit(benchmark::kMicrosecond);
        }
    }
#endif
    for (const int Side : {128, 512}) {
        benchmark::RegisterBenchmark(("Ratios/one-clock-alternating/" + std::to_string(Side)).c_str(),
                                     AlternatingRatios, true, Side)
            ->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark(("Ratios/clock-per-ratio/" + std::to_string(Side)).c_str(), AlternatingRatios,
                                     false, Side)
            ->Unit(benchmark::kMicrosecond);
    }

    for (const TLayout &L : Layouts) {
        benchmark::RegisterBenchmark((std::string("PaintPath/") + L.Name).c_str(), PaintPath, L)
            ->UseManualTime()
            ->Unit(benchmark::kNanosecond);
        benchmark::RegisterBenchmark((std::string("RawFloor/") + L.Name).c_str(), RawFloor, L)
            ->Unit(benchmark::kNanosecond);
    }

    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    TRatioReporter Reporter;
    benchmark::RunSpecifiedBenchmarks(&Reporter);

    std::printf("\nFull paint against QLCDNumber at the same size (at most 1.0 is the target):\n");
    for (const int Side : {128, 512}) {
        const std::string Lcd = "QLCDNumber/" + std::to_string(Side);
        if (!Reporter.Ns.count(Lcd))
            continue;
        for (const TLayout &L : Layouts) {
            const std::string Name = std::string("Paint/") + L.Name + "/" + std::to_string(Side);
            if (Reporter.Ns.count(Name))
                std::printf("  %-22s %10.0f ns  / %10.0f ns  = %.2f\n", Name.c_str(), Reporter.Ns[Name],
                            Reporter.Ns[Lcd], Reporter.Ns[Name] / Reporter.Ns[Lcd]);
        }
    }
    for (const TLayout &L : Layouts) {
        const std::string Name = std::string("EngineFrame/") + L.Name;
        if (Reporter.Ns.count(Name))
            std::printf("  %-22s %10.0f ns  (target 10000 ns)\n", Name.c_str(), Reporter.Ns[Name]);
    }
    for (const int Side : {2000, 20000}) {
        const std::string Point = "FirstFrame/source-point/" + std::to_string(Side);
        const std::string Stretched = "FirstFrame/stretched/" + std::to_string(Side);
        if (Reporter.Ns.count(Point) && Reporter.Ns.count(Stretched))
            std::printf("  %-30s %10.0f us  / stretched %10.0f us  = %.2f (target at most 1.0)\n", Point.c_str(),
                        Reporter.Ns[Point], Reporter.Ns[Stretched], Reporter.Ns[Point] / Reporter.Ns[Stretched]);
    }
    std::printf("\nOne clock painted at device pixel ratios 1 and 2 in turn against a clock per ratio:\n");
    for (const int Side : {128, 512}) {
        const std::string One = "Ratios/one-clock-alternating/" + std::to_string(Side);
        const std::string Two = "Ratios/clock-per-ratio/" + std::to_string(Side);
        if (Reporter.Ns.count(One) && Reporter.Ns.count(Two))
            std::printf("  %-36s %8.1f us  / clock per ratio %8.1f us  = %.2f (target about 1.0)\n", One.c_str(),
                        Reporter.Ns[One], Reporter.Ns[Two], Reporter.Ns[One] / Reporter.Ns[Two]);
    }
    std::printf("\nThe clock's paint path on screen against the raw floor of the same frames (target at most "
                "1.1):\n");
    for (const TLayout &L : Layouts) {
        const std::string Path = std::string("PaintPath/") + L.Name, Raw = std::string("RawFloor/") + L.Name;
        if (Reporter.Ns.count(Path) && Reporter.Ns.count(Raw))
            std::printf("  %-22s %8.0f ns  / raw %8.0f ns  = %.2f\n", Path.c_str(), Reporter.Ns[Path], Reporter.Ns[Raw],
                        Reporter.Ns[Path] / Reporter.Ns[Raw]);
    }
    benchmark::Shutdown();
    return 0;
}
