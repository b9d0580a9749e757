#include "Lumitra.h"
#include "Lumitra_p.h"
#include "DateUtils.h"
#include "LumitraVersion.h"

#include <QtCore/QMetaEnum>
#include <QtCore/QTimer>
#include <algorithm>
#include <chrono>
#include <climits>
#include <cmath>
#include <type_traits>

using namespace LumitraHost;

namespace {

// Conversions into an enumeration property (setProperty, forms) that fail
// for anything but one of its values, named or numbered: Qt's own would cut
// 256 down to the byte 0 and store -1 as 255.
template <typename TEnum>
void RegisterStrictConversions()
{
    const QMetaType To = QMetaType::fromType<TEnum>();
    const QMetaEnum Meta = QMetaEnum::fromType<TEnum>();
    const auto Store = [Meta](qlonglong Value, void *Target) {
        if (Value < INT_MIN || Value > INT_MAX || !Meta.valueToKey(int(Value)))
            return false;
        *static_cast<TEnum *>(Target) = TEnum(Value);
        return true;
    };
    const auto Integral = [&]<typename TFrom>() {
        QMetaType::registerConverterFunction(
            [Store](const void *From, void *Target) {
                const TFrom V = *static_cast<const TFrom *>(From);
                if constexpr (std::is_unsigned_v<TFrom>) {
                    if (V > TFrom(INT_MAX))
                        return false;
                }
                return Store(qlonglong(V), Target);
            },
            QMetaType::fromType<TFrom>(), To);
    };
    Integral.template operator()<int>();
    Integral.template operator()<uint>();
    Integral.template operator()<qlonglong>();
    Integral.template operator()<qulonglong>();
    QMetaType::registerConverterFunction(
        [Store](const void *From, void *Target) {
            const double V = *static_cast<const double *>(From);
            return V == std::trunc(V) && V >= INT_MIN && V <= INT_MAX && Store(qlonglong(V), Target);
        },
        QMetaType::fromType<double>(), To);
    const auto Text = [Meta, Store](const QByteArray &Name, void *Target) {
        bool Ok = false;
        const int Value = Meta.keyToValue(Name.trimmed().constData(), &Ok);
        if (Ok)
            return Store(Value, Target);
        const qlonglong Number = Name.trimmed().toLongLong(&Ok);
        return Ok && Store(Number, Target);
    };
    QMetaType::registerConverterFunction(
        [Text](const void *From, void *Target) { return Text(static_cast<const QString *>(From)->toUtf8(), Target); },
        QMetaType::fromType<QString>(), To);
    QMetaType::registerConverterFunction(
        [Text](const void *From, void *Target) { return Text(*static_cast<const QByteArray *>(From), Target); },
        QMetaType::fromType<QByteArray>(), To);
}

void RegisterEnumConversions()
{
    static const bool Registered = [] {
        RegisterStrictConversions<TLumitra::TClockStyle>();
        RegisterStrictConversions<TLumitra::THourStyle>();
        RegisterStrictConversions<TThreadPriority>();
        return true;
    }();
    Q_UNUSED(Registered);
}

bool SameValue(double A, double B)
{
    return A == B || (std::isnan(A) && std::isnan(B));
}

bool SameValue(const QPixmap &A, const QPixmap &B)
{
    return A.cacheKey() == B.cacheKey() || (A.isNull() && B.isNull()) || A.toImage() == B.toImage();
}

template <typename TValue>
bool SameValue(const TValue &A, const TValue &B)
{
    return A == B;
}

// Runs Write and emits Signal with the value Read gives now, when that is
// not the value it gave before: a fallback that stores another value than
// the one given is announced with the value stored, or not at all.
template <typename TValue, typename TWrite>
void WriteAndNotify(TLumitra *Clock, TValue (TLumitra::*Read)() const, TWrite Write,
                    void (TLumitra::*Signal)(std::conditional_t<std::is_class_v<TValue>, const TValue &, TValue>))
{
    const TValue Before = (Clock->*Read)();
    Write();
    const TValue After = (Clock->*Read)();
    if (!SameValue(Before, After))
        Q_EMIT(Clock->*Signal)(After);
}

// An engine setter that answers whether the picture changed: the clock is
// repainted then, and told of a change of the value read back.
template <typename TValue, typename TArg>
void SetEngineValue(TLumitra *Clock, TLumitraEngine &Engine, TValue (TLumitra::*Read)() const,
                    bool (TLumitraEngine::*Set)(TArg), TArg Value,
                    void (TLumitra::*Signal)(std::conditional_t<std::is_class_v<TValue>, const TValue &, TValue>))
{
    WriteAndNotify(
        Clock, Read,
        [&] {
            if ((Engine.*Set)(Value))
                Clock->Invalidate();
        },
        Signal);
}

// A setter that may change the extent of the dots, and so the size hints:
// the layout hears of new ones.
template <typename TWrite>
void KeepingSizeHint(TLumitra *Clock, TWrite Write)
{
    const QSize Before = Clock->sizeHint(), MinimumBefore = Clock->minimumSizeHint();
    Write();
    if (Clock->sizeHint() != Before || Clock->minimumSizeHint() != MinimumBefore)
        Clock->updateGeometry();
}

} // namespace

TLumitraPrivate::TLumitraPrivate(TLumitra *Owner, TColor Background)
    : q(Owner), Face(Background, "TLumitra"),
      FAbout(qint16(LumitraVersionMajor << 8 | LumitraVersionMinor)),
      FThread(std::make_unique<TLumitra::TClockThread>(Owner))
{
    // The worker learns here, on the GUI thread, that its request was taken.
    Owner->RepaintRequest().SetTaken([this] {
        if (FThread)
            FThread->RequestTaken();
        ScheduleRequestedRepaint();
    });
}

// A process at its limit of threads or memory: the clock stays still, but
// Active keeps meaning "animating when seen", so the thread is made as soon
// as the system gives one.
void TLumitraPrivate::StartWorker()
{
    const std::error_code Error = FThread->Resume();
    FWorkerMissing = bool(Error);
    // A clock without a worker asks for no frames: the other clocks of its
    // period are not held waiting for it.
    UpdateRepaintBatch();
    if (!Error)
        return;
    // Short of memory, the warning or the retry may fail in turn: the next
    // show or Active = true tries again.
    try {
        if (!FWorkerWarned) {
            FWorkerWarned = true;
            qWarning("%s: the animation thread cannot be started (%s); the clock stands still until it can",
                     q->metaObject()->className(), Error.message().c_str());
        }
        if (!FWorkerRetry) {
            QTimer::singleShot(std::chrono::seconds(1), q, [this] {
                FWorkerRetry = false;
                if (FActive && FShowing && FWorkerMissing)
                    StartWorker();
            });
            FWorkerRetry = true;
        }
    } catch (const std::exception &) {
    }
}

TLumitra::TLumitra(QWidget *Parent)
    : TCustomControl(Parent), d(std::make_unique<TLumitraPrivate>(this, Color()))
{
    RegisterEnumConversions();
    InstallLumitraAccessibility();
    SetHeight(128);
    SetWidth(128);
    Canvas()->Brush().SetStyle(bsClear);
    Canvas()->SetDiscs(&d->FDiscs);
    d->Face.Sample();
}

TLumitra::~TLumitra()
{
    if (d->FWatchedWindow)
        d->FWatchedWindow->removeEventFilter(this);
    // The worker must be gone before any of the state it may reach.
    d->FThread.reset();
    d->LeaveRepaintBatch();
}

void TLumitra::SetTimeSource(TTimeSource Source)
{
    // The source replaced goes last, when nothing of the clock is touched
    // any more.
    const auto Replaced = d->Face.SetTimeSource(std::move(Source));
    // A worker resting through the wall clock's second asks again at its
    // next point of the grid.
    if (d->FThread)
        d->FThread->StopResting();
}

void TLumitra::SetQDateTimeSource(TQDateTimeSource Source)
{
    SetTimeSource(DayCountSource(std::move(Source)));
}

const TLumitra::TTimeSource *TLumitra::TimeSource() const { return d->Face.TimeSource(); }

TLumitra::TDateTime TLumitra::DateTimeOf(const QDateTime &Value) { return DateTimeFromQDateTime(Value); }

bool TLumitra::Active() const { return d->FActive; }
int TLumitra::FramesPerSecond() const { return d->Face.Engine().FramesPerSecond(); }
TLumitra::TClockStyle TLumitra::ClockStyle() const { return TClockStyle(d->Face.Engine().ClockStyle()); }
TLumitra::THourStyle TLumitra::ClockHourStyle() const { return THourStyle(d->Face.Engine().ClockHourStyle()); }
TLumitra::TColor TLumitra::ClockColorTColor() const { return d->Face.Engine().ClockColor(); }
const TLumitra::TPicture *TLumitra::BackgroundPicture() const { return &d->FBackgroundImage; }
QString TLumitra::TimeZone() const { return d->Face.TimeZone(); }
int TLumitra::ImageSourcePointX() const { return d->Face.SourcePointX(); }
int TLumitra::ImageSourcePointY() const { return d->Face.SourcePointY(); }
bool TLumitra::Stretched() const { return d->Face.Stretched(); }
qint16 TLumitra::About() const { return d->FAbout; }

QColor TLumitra::ClockColor() const
{
    return TColorToQColor(ClockColorTColor());
}

QPixmap TLumitra::BackgroundImage() const
{
    return d->FBackgroundImage.ToPixmap();
}

TLumitra::TThreadPriority TLumitra::Priority() const
{
    return d->FThread->Priority();
}

QSize TLumitra::sizeHint() const
{
    int W = 0, H = 0;
    d->Face.Engine().NaturalSize(W, H);
    return QSize(W, H);
}

// Unfitted, the picture does not scale with the control: a smaller control
// crops it around its centre. At 64 x 64 the digits facing the viewer (two
// to three characters of the default ring, rows about 40 pixels tall with
// the default tilt) are still whole; below that a layout would cut through
// them. Fitted, the whole picture shrinks with the control: at half its
// natural size the digits are still told apart.
QSize TLumitra::minimumSizeHint() const
{
    if (FitToSize())
        return (sizeHint() / 2).expandedTo(QSize(32, 32));
    return QSize(64, 64).boundedTo(sizeHint());
}

void TLumitra::SetActive(bool Value)
{
    WriteAndNotify(
        this, &TLumitra::Active,
        [&] {
            // True again while the worker is missing tries once more to make it.
            if (Value == d->FActive && !(Value && d->FWorkerMissing))
                return;
            d->FActive = Value;
            if (Value)
                d->StartWorker();
            else
                d->FThread->Suspend();
            d->UpdateRepaintBatch();
        },
        &TLumitra::ActiveChanged);
}

void TLumitra::SetFramesPerSecond(int Value)
{
    WriteAndNotify(
        this, &TLumitra::FramesPerSecond,
        [&] {
            if (d->Face.Engine().SetFramesPerSecond(Value)) {
                d->FThread->PeriodChanged();
                d->UpdateRepaintBatch();
            }
        },
        &TLumitra::FramesPerSecondChanged);
}

void TLumitra::SetClockStyle(TClockStyle Value)
{
    KeepingSizeHint(this, [&] {
        SetEngineValue(this, d->Face.Engine(),
                       &TLumitra::ClockStyle, &TLumitraEngine::SetClockStyle, TLumitraEngine::TClockStyle(Value),
                       &TLumitra::ClockStyleChanged);
    });
}

void TLumitra::SetClockHourStyle(THourStyle Value)
{
    KeepingSizeHint(this, [&] {
        SetEngineValue(this, d->Face.Engine(),
                       &TLumitra::ClockHourStyle, &TLumitraEngine::SetClockHourStyle, TLumitraEngine::THourStyle(Value),
                       &TLumitra::ClockHourStyleChanged);
    });
}

#define LUMITRA_PICTURE_PROPERTY(Type, Name, ItemName)                                                               \
    Type TLumitra::Name() const { return d->Face.Engine().Name(); }                                                    \
    void TLumitra::Set##Name(Type Value)                                                                               \
    {                                                                                                                  \
        KeepingSizeHint(this, [&] {                                                                                    \
            SetEngineValue(this, d->Face.Engine(), &TLumitra::Name, &TLumitraEngine::Set##Name, Value,                 \
                           &TLumitra::Name##Changed);                                                                  \
        });                                                                                                            \
    }
LUMITRA_PICTURE_PROPERTIES(LUMITRA_PICTURE_PROPERTY)
#undef LUMITRA_PICTURE_PROPERTY

// A spin rate shows from the next frame: a scheduled frame is redrawn whole.
#define LUMITRA_SPIN_PROPERTY(Type, Name, ItemName)                                                                  \
    Type TLumitra::Name() const { return d->Face.Engine().Name(); }                                                    \
    void TLumitra::Set##Name(Type Value)                                                                               \
    {                                                                                                                  \
        KeepingSizeHint(this, [&] {                                                                                    \
            WriteAndNotify(                                                                                            \
                this, &TLumitra::Name,                                                                                 \
                [&] {                                                                                                  \
                    d->Face.Engine().Set##Name(Value);                                                                 \
                    d->SpinChanged();                                                                                  \
                },                                                                                                     \
                &TLumitra::Name##Changed);                                                                             \
        });                                                                                                            \
    }
LUMITRA_SPIN_PROPERTIES(LUMITRA_SPIN_PROPERTY)
#undef LUMITRA_SPIN_PROPERTY

void TLumitra::SetClockColor(TColor Value)
{
    SetEngineValue(this, d->Face.Engine(), &TLumitra::ClockColor, &TLumitraEngine::SetClockColor, Value,
                   &TLumitra::ClockColorChanged);
}

void TLumitra::SetClockColor(const QColor &Value)
{
    SetClockColor(QColorToTColor(Value));
}

void TLumitra::SetBackgroundImage(const TPicture *Value)
{
    WriteAndNotify(
        this, &TLumitra::BackgroundImage,
        [&] {
            d->FBackgroundImage.Assign(Value);
            Invalidate();
        },
        &TLumitra::BackgroundImageChanged);
}

void TLumitra::SetBackgroundImage(const QPixmap &Value)
{
    TPicture Picture;
    Picture.SetPixmap(Value);
    SetBackgroundImage(&Picture);
}

void TLumitra::SetImageSourcePointX(int Value)
{
    WriteAndNotify(
        this, &TLumitra::ImageSourcePointX,
        [&] {
            if (d->Face.SetSourcePointX(Value))
                Invalidate();
        },
        &TLumitra::ImageSourcePointXChanged);
}

void TLumitra::SetImageSourcePointY(int Value)
{
    WriteAndNotify(
        this, &TLumitra::ImageSourcePointY,
        [&] {
            if (d->Face.SetSourcePointY(Value))
                Invalidate();
        },
        &TLumitra::ImageSourcePointYChanged);
}

void TLumitra::SetStretched(bool Value)
{
    WriteAndNotify(
        this, &TLumitra::Stretched,
        [&] {
            if (d->Face.SetStretched(Value))
                Invalidate();
        },
        &TLumitra::StretchedChanged);
}

void TLumitra::SetPriority(TThreadPriority Value)
{
    WriteAndNotify(
        this, &TLumitra::Priority,
        [&] {
            if (std::uint8_t(Value) == std::uint8_t(d->FThread->Priority()))
                return;
            d->FThread->SetPriority(Value);
        },
        &TLumitra::PriorityChanged);
}

void TLumitra::SetTimeZone(const QString &Value)
{
    WriteAndNotify(
        this, &TLumitra::TimeZone,
        [&] {
            if (d->Face.SetTimeZone(Value, "TimeZone") && !d->Face.HasTimeSource())
                Invalidate();
        },
        &TLumitra::TimeZoneChanged);
}

int TLumitra::Sine(int Degrees) const
{
    return d->Face.Engine().Sine(Degrees);
}

int TLumitra::Cosine(int Degrees) const
{
    return d->Face.Engine().Cosine(Degrees);
}
