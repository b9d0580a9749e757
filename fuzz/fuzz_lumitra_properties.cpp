// Sets the clock's published properties by name with values of any type
// (numbers, NaN and infinities, names, colours, pictures of odd sizes,
// invalid values), painting a frame after each batch; and loads .ui text
// holding a clock whose property elements come from the input.
#include "ClockUiLoader.h"

#include <QtCore/QMetaProperty>
#include <QtGui/QImage>
#include <QtWidgets/QApplication>
#include <cstdint>
#include <fuzzer/FuzzedDataProvider.h>
#include <limits>
#include <memory>
#include <vector>

namespace {

// The application and the loader live for the whole process and are shared by every input.
QApplication *App = nullptr;
TClockUiLoader *Loader = nullptr;
// Every published property of the clock, its own and Color / ParentColor.
std::vector<QByteArray> Names;

// These serve both as string values for setProperty and as enum texts in .ui elements; one is
// qualified with the class name.
const char *const EnumNames[] = {"csRingShapedClock", "csTwistedClock", "TLumitra::csTwistedClock",
                                 "hs24HourTime",      "hs12HourTime",   "tpIdle",
                                 "tpTimeCritical",    "tpNormal",       "csNoSuch"};

double AnyDouble(FuzzedDataProvider &In)
{
    switch (In.ConsumeIntegralInRange(0, 4)) {
    case 0: return std::numeric_limits<double>::quiet_NaN();
    case 1: return std::numeric_limits<double>::infinity();
    case 2: return -std::numeric_limits<double>::infinity();
    case 3: return In.ConsumeFloatingPointInRange(-1000.0, 1000.0);
    default: return In.ConsumeFloatingPoint<double>();
    }
}

// Half the time a real property name, otherwise a random name of up to 16 characters. Names must
// not be empty, or size() - 1 wraps around.
QByteArray AnyName(FuzzedDataProvider &In)
{
    return In.ConsumeBool() ? Names[In.ConsumeIntegralInRange<std::size_t>(0, Names.size() - 1)]
                            : QByteArray::fromStdString(In.ConsumeRandomLengthString(16));
}

QVariant AnyValue(FuzzedDataProvider &In)
{
    // Thirteen cases; the default covers case 12, an unsigned number.
    switch (In.ConsumeIntegralInRange(0, 12)) {
    case 0: return In.ConsumeIntegralInRange(-400, 400);
    case 1: return In.ConsumeIntegral<int>();
    case 2: return AnyDouble(In);
    case 3: return In.ConsumeBool();
    case 4: return QString::fromLatin1(EnumNames[In.ConsumeIntegralInRange<std::size_t>(0, std::size(EnumNames) - 1)]);
    case 5: return QString::fromStdString(In.ConsumeRandomLengthString(24));
    case 6: return QColor::fromRgba(In.ConsumeIntegral<std::uint32_t>());
    // An invalid colour.
    case 7: return QColor();
    case 8: {
        // Pictures of odd sizes, none at all included.
        const int W = In.ConsumeIntegralInRange(0, 40), H = In.ConsumeIntegralInRange(0, 40);
        // A width or height of 0 gives a null image and so a null pixmap.
        QImage Image(W, H, In.ConsumeBool() ? QImage::Format_RGB32 : QImage::Format_Indexed8);
        // The indexed image gets a two-entry colour table, so fill(0) refers to a defined entry.
        if (Image.format() == QImage::Format_Indexed8)
            Image.setColorTable({qRgb(1, 2, 3), qRgba(200, 100, 50, 128)});
        Image.fill(0);
        return QPixmap::fromImage(Image);
    }
    // An invalid QVariant.
    case 9: return QVariant();
    case 10: return In.ConsumeIntegral<qlonglong>();
    case 11: return QByteArray::fromStdString(In.ConsumeRandomLengthString(12));
    default: return In.ConsumeIntegral<unsigned>();
    }
}

void SetProperties(FuzzedDataProvider &In)
{
    TLumitra Clock;
    // The time is fixed for the whole input, less than one unit above the base.
    const double Time = 45000.0 + In.ConsumeProbability<double>();
    Clock.SetTimeSource([Time] { return Time; });
    QImage Paint(96, 80, QImage::Format_ARGB32_Premultiplied);
    // At most 16 batches of 1 to 6 changes, with a frame painted after each batch.
    for (int Batch = 0; Batch < 16 && In.remaining_bytes() > 0; ++Batch) {
        for (int N = In.ConsumeIntegralInRange(1, 6); N > 0; --N) {
            switch (In.ConsumeIntegralInRange(0, 9)) {
            // Width and height go through the clock's own setters, with values down to -10.
            case 0: Clock.SetWidth(In.ConsumeIntegralInRange(-10, 100000)); break;
            case 1: Clock.SetHeight(In.ConsumeIntegralInRange(-10, 100000)); break;
            default: {
                const QByteArray Name = AnyName(In);
                // For a name the class does not declare, setProperty adds a dynamic property; a
                // declared property rejects a value it cannot convert.
                Clock.setProperty(Name.constData(), AnyValue(In));
                break;
            }
            }
        }
        Clock.RenderTo(&Paint);
    }
}

// One <property> element: a name and a typed value from the input.
QByteArray AnyPropertyElement(FuzzedDataProvider &In)
{
    // Percent-encoding keeps quotes, angle brackets and ampersands of a random name out of the
    // attribute, so the XML stays well formed.
    const QByteArray Name = AnyName(In).toPercentEncoding();
    QString Value;
    const char *Type = "number";
    switch (In.ConsumeIntegralInRange(0, 7)) {
    case 0: Value = QString::number(In.ConsumeIntegral<long long>()); break;
    // Seventeen significant digits keep a finite double exact; NaN and infinities come out as Qt's
    // text for them.
    case 1: Type = "double"; Value = QString::number(AnyDouble(In), 'g', 17); break;
    case 2: Type = "bool"; Value = In.ConsumeBool() ? "true" : "false"; break;
    case 3:
        Type = "enum";
        Value = QString::fromLatin1(EnumNames[In.ConsumeIntegralInRange<std::size_t>(0, std::size(EnumNames) - 1)]);
        break;
    case 4: {
        // Alpha and the channels range from -10 to 300, beyond 0 to 255.
        QByteArray Colour = "<color alpha=\"" + QByteArray::number(In.ConsumeIntegralInRange(-10, 300)) + "\">";
        for (const char *Channel : {"red", "green", "blue"})
            Colour += QByteArray("<") + Channel + ">" + QByteArray::number(In.ConsumeIntegralInRange(-10, 300))
                      + "</" + Channel + ">";
        // A colour element carries its own structure, so it returns here.
        return "<property name=\"" + Name + "\">" + Colour + "</color></property>";
    }
    case 5: Type = "string"; Value = QString::fromStdString(In.ConsumeRandomLengthString(24)); break;
    case 6: Type = "cstring"; Value = QString::fromStdString(In.ConsumeRandomLengthString(24)); break;
    default: {
        const QByteArray Size = "<width>" + QByteArray::number(In.ConsumeIntegralInRange(-10, 5000)) + "</width><height>"
                                + QByteArray::number(In.ConsumeIntegralInRange(-10, 5000)) + "</height>";
        return "<property name=\"" + Name + "\"><size>" + Size + "</size></property>";
    }
    }
    // The value is escaped, so string content cannot break the element.
    return "<property name=\"" + Name + "\"><" + Type + ">" + Value.toHtmlEscaped().toUtf8() + "</" + Type
           + "></property>";
}

void LoadForm(FuzzedDataProvider &In)
{
    QByteArray Properties;
    // Zero to 12 elements, stopping early when the input runs out.
    for (int N = In.ConsumeIntegralInRange(0, 12); N > 0 && In.remaining_bytes() > 0; --N)
        Properties += AnyPropertyElement(In);
    // The form is deleted when this function returns; a null form means the loader rejected the
    // text.
    std::unique_ptr<QWidget> Form(Loader->LoadText(ClockForm(Properties)));
    if (!Form)
        return;
    // Only a child named "Clock" is painted; a form without one is just loaded and deleted.
    if (auto *Clock = Form->findChild<TLumitra *>(QStringLiteral("Clock"))) {
        Clock->SetTimeSource([] { return 45000.25; });
        QImage Paint(96, 80, QImage::Format_ARGB32_Premultiplied);
        Clock->RenderTo(&Paint);
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *Argc, char ***Argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    App = new QApplication(*Argc, *Argv);
    // The loader and setProperty warn about every bad value; the run only
    // looks for crashes, hangs and undefined behaviour.
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &) {});
    // The loader is built once and reused for every input.
    Loader = new TClockUiLoader;
    const QMetaObject &Meta = TLumitra::staticMetaObject;
    // Starting at QWidget's property count skips the properties the clock inherits from QWidget.
    for (int I = QWidget::staticMetaObject.propertyCount(); I < Meta.propertyCount(); ++I)
        Names.push_back(Meta.property(I).name());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *Data, std::size_t Size)
{
    FuzzedDataProvider In(Data, Size);
    // The first choice of the input picks between setting properties and loading a form.
    if (In.ConsumeBool())
        SetProperties(In);
    else
        LoadForm(In);
    return 0;
}
