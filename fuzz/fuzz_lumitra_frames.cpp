// Drives arbitrary property values, control sizes and clock times through
// frames of a real clock: engine frames drawn onto a small image whatever the
// control's size, whole paints of the control, and partial repaints of the
// area a worker's request covers, which must hold every dot drawn.
#include "Lumitra.h"
#include "LumitraProbe.h"

#include <QtGui/QImage>
#include <QtGui/QPainter>
#include <QtWidgets/QApplication>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fuzzer/FuzzedDataProvider.h>
#include <limits>

namespace {

// The application lives for the whole process; it must exist before any widget is built.
QApplication *App = nullptr;

double AnyDouble(FuzzedDataProvider &In)
{
    // Six cases: three non-finite values, a narrow range, and two cases of any double, including
    // arbitrary bit patterns.
    switch (In.ConsumeIntegralInRange(0, 5)) {
    case 0: return std::numeric_limits<double>::quiet_NaN();
    case 1: return std::numeric_limits<double>::infinity();
    case 2: return -std::numeric_limits<double>::infinity();
    case 3: return In.ConsumeFloatingPointInRange(-720.0, 720.0);
    default: return In.ConsumeFloatingPoint<double>();
    }
}

int AnyInt(FuzzedDataProvider &In)
{
    // Small values, where the layout changes, as often as any 32-bit value.
    return In.ConsumeBool() ? In.ConsumeIntegralInRange(-400, 400) : In.ConsumeIntegral<int>();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *Argc, char ***Argv)
{
    // Falls back to the offscreen platform so runs need no display; a platform already chosen is
    // kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    App = new QApplication(*Argc, *Argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *Data, std::size_t Size)
{
    FuzzedDataProvider In(Data, Size);
    // Each input gets a fresh clock, so no state carries over between inputs.
    TLumitra Clock;
    double Time = 45000.5;
    // The time source reads Time by reference, so case 16 moves the clock's time between frames.
    Clock.SetTimeSource([&Time] { return Time; });
    QImage Small(48, 40, QImage::Format_ARGB32_Premultiplied);
    QImage Paint(96, 80, QImage::Format_ARGB32_Premultiplied);

    // At most 48 steps bound the work done per input.
    for (int Step = 0; Step < 48 && In.remaining_bytes() > 0; ++Step) {
        switch (In.ConsumeIntegralInRange(0, 21)) {
        case 0: Clock.SetClockStyle(TLumitra::TClockStyle(In.ConsumeIntegralInRange(0, 1))); break;
        case 1: Clock.SetClockHourStyle(TLumitra::THourStyle(In.ConsumeIntegralInRange(0, 1))); break;
        case 2: Clock.SetPixDistance(AnyInt(In)); break;
        case 3: Clock.SetPixelAngle(AnyInt(In)); break;
        case 4: Clock.SetClockRadius(AnyInt(In)); break;
        case 5: Clock.SetClockDistance(AnyInt(In)); break;
        case 6: Clock.SetRotX(AnyDouble(In)); break;
        case 7: Clock.SetRotY(AnyDouble(In)); break;
        case 8: Clock.SetRotZ(AnyDouble(In)); break;
        case 9: Clock.SetIRotX(AnyInt(In)); break;
        case 10: Clock.SetIRotY(AnyInt(In)); break;
        case 11: Clock.SetIRotZ(AnyInt(In)); break;
        case 12: Clock.SetClockColor(LumitraHost::MakeTColor(In.ConsumeIntegral<std::uint32_t>())); break;
        case 13: Clock.SetColorValue(QColor::fromRgb(In.ConsumeIntegral<std::uint32_t>())); break;
        case 14: Clock.SetFramesPerSecond(AnyInt(In)); break;
        case 15:
            // Sizes range from negative to very large.
            Clock.resize(In.ConsumeIntegralInRange(-10, 20000000), In.ConsumeIntegralInRange(-10, 20000000));
            break;
        // Either the base time plus a fraction below one, or any double, NaN and infinities
        // included.
        case 16: Time = In.ConsumeBool() ? 45000.0 + In.ConsumeProbability<double>() : AnyDouble(In); break;
        case 17:
            // Frames onto an image smaller than the control.
            for (int F = In.ConsumeIntegralInRange(1, 4); F > 0; --F)
                Clock.RenderTo(&Small);
            break;
        case 18: Clock.RenderTo(&Paint); break;
        case 19: {
            QImage Picture(In.ConsumeIntegralInRange(1, 16), In.ConsumeIntegralInRange(1, 16), QImage::Format_RGB32);
            Picture.fill(QColor::fromRgb(In.ConsumeIntegral<std::uint32_t>()));
            Clock.SetBackgroundImage(QPixmap::fromImage(Picture));
            Clock.SetStretched(In.ConsumeBool());
            break;
        }
        case 20:
            Clock.SetImageSourcePointX(AnyInt(In));
            Clock.SetImageSourcePointY(AnyInt(In));
            break;
        case 21: {
            // A repaint as a worker asks for it: only the area is painted,
            // and no dot of that frame may fall outside it.
            if (Clock.width() > 4000 || Clock.height() > 4000)
                break;
            // The area comes from the probe before the render it must cover.
            const QRect Area = TLumitraProbe(Clock).RepaintArea();
            QRect Outside;
            Clock.Canvas()->SetEllipseObserver([&](int X1, int Y1, int X2, int Y2, LumitraHost::TColor) {
                // Each dot is first cut to the control's rectangle, so only its visible part must
                // lie inside the area. The union of all offending parts is kept for the report.
                const QRect Dot = LumitraHost::RectFromEdges(X1, Y1, X2, Y2).intersected(Clock.rect());
                if (!Dot.isEmpty() && !Area.contains(Dot))
                    Outside |= Dot;
            });
            // The image matches the control, capped at 4000 each way like the guard above.
            QImage Part(Clock.size().boundedTo(QSize(4000, 4000)), QImage::Format_ARGB32_Premultiplied);
            Clock.render(&Part, QPoint(), QRegion(Area), QWidget::DrawWindowBackground);
            // The observer is removed before the check, so later frames are not watched and the
            // lambda's references to this case's locals are not used after they end.
            Clock.Canvas()->SetEllipseObserver(nullptr);
            if (!Outside.isEmpty()) {
                std::fprintf(stderr, "a dot at (%d, %d, %d x %d) lies outside the repaint area (%d, %d, %d x %d)\n",
                             Outside.x(), Outside.y(), Outside.width(), Outside.height(), Area.x(), Area.y(),
                             Area.width(), Area.height());
                // Aborting makes the fuzzer record this input as a crash.
                std::abort();
            }
            break;
        }
        }
    }
    // A final whole paint runs on whatever state the steps left behind.
    Clock.RenderTo(&Paint);
    return 0;
}
