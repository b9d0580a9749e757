// lumitra-quick-bench: the processor time of a frame of LumitraClock on the
// GUI and render threads, side by side in one run with a QQuickPaintedItem
// that draws the same dots with QPainter and with the TLumitra widget, and
// the processor time of the whole process per running clock.
#include "DateUtils.h"
#include "Lumitra.h"
#include "LumitraClockItem.h"
#include "LumitraCommandLine.h"
#include "LumitraEngine.h"
#include "TCanvas.h"
#include "TDiscCache.h"

#include <QtCore/QElapsedTimer>
#include <QtCore/QTimer>
#include <QtGui/QGuiApplication>
#include <QtGui/QPainter>
#include <QtQuick/QQuickPaintedItem>
#include <QtQuick/QQuickWindow>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QWidget>

#include <pthread.h>
#include <time.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

// Parses --clocks, --seconds and --fps, then runs three kinds of clock one after another for each
// side of 128 and 512 pixels, and prints one row per run. RunQuick lays N items of a kind out in a
// QQuickWindow, four to a row, and RunWidget lays N TCountingWidget clocks out in a grid the same
// way. Each run waits half a second and then takes frame counts and processor clocks as baselines.
// It then waits the measured span and divides the differences by frames made, by clocks and by
// seconds. GuiThread must be set before any run, because the render-thread hook compares against
// it.
const char Usage[] =
    "Usage: lumitra-quick-bench [--clocks N] [--seconds S] [--fps F]\n"
    "\n"
    "Runs N clocks (default 4) of 128 x 128 and of 512 x 512 pixels, each kind in\n"
    "its own window for S seconds (default 3) at F frames per second (default\n"
    "26): LumitraClock, a QQuickPaintedItem drawing the same dots with QPainter,\n"
    "and the TLumitra widget. Prints per frame of one clock the processor time\n"
    "on the GUI thread and on the scene graph's render thread (the same thread\n"
    "with the software backend), and the processor time of the whole process\n"
    "per clock, in ms per second. Run it under the platform and scene-graph\n"
    "backend to be measured (QT_QPA_PLATFORM, QT_QUICK_BACKEND, QSG_RHI_BACKEND).\n";

// Set in main before QApplication is built; RunQuick's beforeRendering handler compares the
// rendering thread with it to tell a separate render thread from the GUI thread.
pthread_t GuiThread;

// Exits with status 2, which keeps failures apart from the --help path in main, which returns 0.
[[noreturn]] void Fail(const std::string &Message)
{
    std::fprintf(stderr, "lumitra-quick-bench: %s\n", Message.c_str());
    std::exit(2);
}

// Joins seconds and nanoseconds into milliseconds: 1 s and 500000 ns read as 1000.5 ms.
double CpuMs(clockid_t Clock)
{
    timespec T{};
    clock_gettime(Clock, &T);
    return T.tv_sec * 1e3 + T.tv_nsec / 1e6;
}

// When pthread_getcpuclockid fails, this falls back to the clock of whichever thread reads it; in
// RunQuick that is the GUI thread.
clockid_t ThreadClock(pthread_t Thread)
{
    clockid_t Id{};
    return pthread_getcpuclockid(Thread, &Id) == 0 ? Id : CLOCK_THREAD_CPUTIME_ID;
}

// The same engine frame drawn by QPainter into the painted item's image,
// with the discs prepared as the widget prepares them.
class TPaintedClock : public QQuickPaintedItem
{
public:
    // Builds the disc cache from the engine's shade colours before handing it to the canvas, and
    // gives the engine the same X spin of 0.7 that the other two kinds get.
    TPaintedClock() : FEngine(LumitraHost::MakeTColor(0x281810))
    {
        FDiscs.Build(FEngine.ShadeColors(), TLumitraEngine::RampSize);
        FCanvas.SetDiscs(&FDiscs);
        FEngine.SetRotX(0.7);
    }
    void paint(QPainter *Painter) override
    {
        // The canvas draws through Qt's painter only for this call and is cleared afterwards, so
        // it holds no painter between frames; the engine draws only dots, so the background is
        // filled first.
        FCanvas.SetPainter(Painter);
        Painter->fillRect(QRectF(0, 0, width(), height()), QColor(0x10, 0x18, 0x28));
        FEngine.Frame(LumitraHost::Now(), FCanvas, int(width()), int(height()));
        FCanvas.SetPainter(nullptr);
        // Counted once per paint; RunQuick sums these counters through its Frames callback for
        // this kind.
        ++Frames;
    }
    quint64 Frames = 0;

private:
    TLumitraEngine FEngine;
    LumitraHost::TCanvas FCanvas;
    LumitraHost::TDiscCache FDiscs;
};

// Counts each Paint of the TLumitra widget in Frames; RunWidget sums these counts over all clocks
// before and after the measured wait.
class TCountingWidget : public TLumitra
{
public:
    quint64 Frames = 0;

protected:
    void Paint() override
    {
        TLumitra::Paint();
        ++Frames;
    }
};

struct TResult
{
    double Fps = 0;         // frames per second of one clock
    double GuiPerFrame = 0; // ms of GUI-thread processor time per frame
    // Stays -1 when no separate render thread was seen; Print then shows "(same)".
    double RenderPerFrame = -1;
    double ProcessPerClock = 0; // ms per second
};

void Print(const char *Kind, int Size, const TResult &R)
{
    // The columns line up with the header that main prints.
    std::printf("%-14s %4d  %6.1f  %9.3f  %9s  %9.2f\n", Kind, Size, R.Fps, R.GuiPerFrame,
                R.RenderPerFrame < 0 ? "(same)" : QByteArray::number(R.RenderPerFrame, 'f', 3).constData(),
                R.ProcessPerClock);
    std::fflush(stdout);
}

// One window of N Quick clocks; Make builds one and Frames reads its count.
template <typename TMake, typename TFrames>
TResult RunQuick(int N, int Size, double Seconds, TMake Make, TFrames Frames)
{
    QQuickWindow Window;
    Window.resize(Size * std::min(N, 4), Size * ((N + 3) / 4));
    std::vector<QQuickItem *> Items;
    for (int I = 0; I < N; ++I) {
        QQuickItem *Item = Make(Window.contentItem());
        Item->setPosition(QPointF(Size * (I % 4), Size * (I / 4)));
        Item->setSize(QSizeF(Size, Size));
        Items.push_back(Item);
    }
    // Starts as the GUI thread, so if no render pass has happened before sampling, ThreadClock
    // reads the GUI thread's clock; Qt::DirectConnection makes the handler run on the thread that
    // renders.
    std::atomic<pthread_t> RenderThread{pthread_self()};
    std::atomic<bool> Threaded{false};
    QObject::connect(
        &Window, &QQuickWindow::beforeRendering, &Window,
        [&] {
            RenderThread = pthread_self();
            Threaded = !pthread_equal(pthread_self(), GuiThread);
        },
        Qt::DirectConnection);
    Window.show();
    if (!QTest::qWaitForWindowExposed(&Window))
        Fail("the window was not exposed");
    // The half-second warm-up lets first frames and the first beforeRendering happen before
    // RenderThread is read and the baselines are taken.
    QTest::qWait(500);
    const auto Count = [&] {
        quint64 Sum = 0;
        for (QQuickItem *Item : Items)
            Sum += Frames(Item);
        return Sum;
    };
    const clockid_t Render = ThreadClock(RenderThread);
    const quint64 F0 = Count();
    // The GUI thread's time is read through CLOCK_THREAD_CPUTIME_ID because this code itself runs
    // on the GUI thread.
    const double G0 = CpuMs(CLOCK_THREAD_CPUTIME_ID), R0 = CpuMs(Render), P0 = CpuMs(CLOCK_PROCESS_CPUTIME_ID);
    QElapsedTimer Wall;
    Wall.start();
    // qWait keeps the event loop running, so timers fire and frames are made during the measured
    // span.
    QTest::qWait(int(Seconds * 1000));
    const double Elapsed = Wall.elapsed() / 1000.0;
    const double Made = double(Count() - F0);
    TResult R;
    // With N = 4, 312 frames in 3 s give 26 fps per clock, and 624 ms of GUI time give 2 ms per
    // frame. max(1.0, Made) keeps a run with no frames from dividing by zero.
    R.Fps = Made / N / Elapsed;
    R.GuiPerFrame = (CpuMs(CLOCK_THREAD_CPUTIME_ID) - G0) / std::max(1.0, Made);
    if (Threaded)
        R.RenderPerFrame = (CpuMs(Render) - R0) / std::max(1.0, Made);
    // For example, 600 ms of process time over 4 clocks and 3 s gives 50 ms per second per clock.
    R.ProcessPerClock = (CpuMs(CLOCK_PROCESS_CPUTIME_ID) - P0) / N / Elapsed;
    return R;
}

// This is the same measurement as RunQuick, but for widgets, so RenderPerFrame keeps its -1. The
// clocks are activated only after the window is exposed, and F0 leaves out the frames made during
// the warm-up.
TResult RunWidget(int N, int Size, double Seconds, int Fps)
{
    QWidget Window;
    auto *Grid = new QGridLayout(&Window);
    Grid->setContentsMargins(0, 0, 0, 0);
    Grid->setSpacing(0);
    std::vector<TCountingWidget *> Clocks;
    for (int I = 0; I < N; ++I) {
        auto *C = new TCountingWidget;
        C->setFixedSize(Size, Size);
        C->SetColorValue(QColor(0x10, 0x18, 0x28));
        C->SetFramesPerSecond(Fps);
        C->SetRotX(0.7);
        Grid->addWidget(C, I / 4, I % 4);
        Clocks.push_back(C);
    }
    Window.show();
    if (!QTest::qWaitForWindowExposed(&Window))
        Fail("the widget window was not exposed");
    for (TCountingWidget *C : Clocks)
        C->SetActive(true);
    QTest::qWait(500);
    quint64 F0 = 0;
    for (TCountingWidget *C : Clocks)
        F0 += C->Frames;
    const double G0 = CpuMs(CLOCK_THREAD_CPUTIME_ID), P0 = CpuMs(CLOCK_PROCESS_CPUTIME_ID);
    QElapsedTimer Wall;
    Wall.start();
    QTest::qWait(int(Seconds * 1000));
    const double Elapsed = Wall.elapsed() / 1000.0;
    quint64 F1 = 0;
    for (TCountingWidget *C : Clocks)
        F1 += C->Frames;
    const double Made = double(F1 - F0);
    TResult R;
    R.Fps = Made / N / Elapsed;
    R.GuiPerFrame = (CpuMs(CLOCK_THREAD_CPUTIME_ID) - G0) / std::max(1.0, Made);
    R.ProcessPerClock = (CpuMs(CLOCK_PROCESS_CPUTIME_ID) - P0) / N / Elapsed;
    return R;
}

// Exits through Fail when ParseNumber rejects the text for the range Min..Max given.
int ParseInt(const char *Text, int Min, int Max, const char *What)
{
    int V = 0;
    if (!LumitraCommandLine::ParseNumber(Text, Min, Max, V))
        Fail(std::string("bad value '") + Text + "' for " + What);
    return V;
}

} // namespace

int main(int argc, char **argv)
{
    int Clocks = 4, Seconds = 3, Fps = 26;
    for (int I = 1; I < argc; ++I) {
        const auto Next = [&](const char *Name) -> const char * {
            if (I + 1 >= argc)
                Fail(std::string("option '") + Name + "' needs a value");
            return argv[++I];
        };
        if (!std::strcmp(argv[I], "--help") || !std::strcmp(argv[I], "-h")) {
            std::fputs(Usage, stdout);
            return 0;
        } else if (!std::strcmp(argv[I], "--clocks")) {
            Clocks = ParseInt(Next("--clocks"), 1, 64, "--clocks");
        } else if (!std::strcmp(argv[I], "--seconds")) {
            Seconds = ParseInt(Next("--seconds"), 1, 600, "--seconds");
        } else if (!std::strcmp(argv[I], "--fps")) {
            Fps = ParseInt(Next("--fps"), 1, 1000, "--fps");
        } else {
            Fail(std::string("unknown option '") + argv[I] + "'");
        }
    }
    // Recorded before QApplication is built, on the thread that runs the event loop and every run.
    GuiThread = pthread_self();
    QApplication App(argc, argv);
    std::printf("%d clocks at %d fps, %d s each; processor time in ms\n", Clocks, Fps, Seconds);
    std::printf("%-14s %4s  %6s  %9s  %9s  %9s\n", "kind", "size", "fps", "gui/frame", "rend/frame", "proc/clk/s");
    // For each size the Quick clock, the painted item and the widget run in turn, each in its own
    // window, which is destroyed when its run returns.
    for (const int Size : {128, 512}) {
        const TResult Item = RunQuick(
            Clocks, Size, Seconds,
            [&](QQuickItem *Parent) {
                // This item paces itself at Fps and reports its own frames through FrameCount.
                auto *C = new TLumitraClockItem(Parent);
                C->setBackgroundColor(QColor(0x10, 0x18, 0x28));
                C->setFramesPerSecond(Fps);
                C->setRotX(0.7);
                C->setActive(true);
                return static_cast<QQuickItem *>(C);
            },
            [](QQuickItem *I) { return static_cast<TLumitraClockItem *>(I)->FrameCount(); });
        Print("LumitraClock", Size, Item);
        const TResult Painted = RunQuick(
            Clocks, Size, Seconds,
            [&](QQuickItem *Parent) {
                auto *C = new TPaintedClock;
                C->setParentItem(Parent);
                // The painted item has no pacing of its own: a precise timer owned by the item
                // calls update at LumitraFramePeriod(Fps), and only the resulting paint calls are
                // counted.
                auto *Timer = new QTimer(C);
                Timer->setTimerType(Qt::PreciseTimer);
                QObject::connect(Timer, &QTimer::timeout, C, [C] { C->update(); });
                Timer->start(LumitraFramePeriod(Fps));
                return static_cast<QQuickItem *>(C);
            },
            [](QQuickItem *I) { return static_cast<TPaintedClock *>(I)->Frames; });
        Print("PaintedItem", Size, Painted);
        Print("TLumitra", Size, RunWidget(Clocks, Size, Seconds, Fps));
    }
    return 0;
}
