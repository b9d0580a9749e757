// TLumitra: a digital clock whose digits are dots standing in 3-D around a
// ring or along a twisted ribbon, spinning, seen in perspective and shaded by
// depth. Drop it on a form or into a layout, set its properties, set Active
// to animate it.
#pragma once

#include "TColor.h"
#include "TCustomControl.h"
#include "TThreadPriority.h"

#include <QtCore/QDateTime>
#include <QtCore/QString>
#include <QtGui/QPixmap>
#include <cstdint>
#include <functional>
#include <memory>
#include <type_traits>

class TLumitraProbe;
class TLumitraPrivate;

namespace LumitraHost {
class TPicture;
}

// Units: the dot model is measured in model units; the projection puts a
// model unit at the model's centre at 128 / ClockDistance pixels (the picture
// does not scale with the control: a control smaller than the clock crops
// it, a larger one leaves a margin). Angles are degrees.
//
// Published properties of the base, TCustomControl:
//   Color        the background colour (the palette's window colour), filled
//                before every frame; far dots fade toward it. Default: the
//                parent's.
//   ParentColor  true (the default) while Color follows the parent's colour;
//                setting Color makes it false, setting it true again makes
//                Color follow the parent once more.
//
// Signals and slots: every published property P has the signal PChanged,
// named after the property and carrying the value it now reads
// (ActiveChanged(bool), ClockColorChanged(QColor), ColorChanged(QColor)).
// It is emitted once for each real change of the value read back, however
// the change came (a setter, setProperty, a form, a parent's colour), and
// not for a write that leaves it as it was: a fallback that stores the
// default for a value that is already the default emits nothing. The
// Qt-style setters (setActive(bool), ...) are public slots, so a check box's
// toggled(bool) connects to setActive(bool) in Designer and in code.
class LUMITRA_EXPORT TLumitra : public LumitraHost::TCustomControl
{
    Q_OBJECT
    // Published properties, in the order in which a form writes and reads
    // them: Active first, before the properties that shape the clock.

    // Whether the clock animates: true starts the worker, which asks for one
    // frame per frame period; false stops it (the last frame stays). A clock
    // that is hidden, minimised or of no area asks for no frames meanwhile.
    // Where the system gives no thread (a limit on threads or memory), Active
    // still reads true, a warning says so once, and the worker starts as
    // soon as a thread can be had. Default false.
    Q_PROPERTY(bool Active READ Active WRITE SetActive NOTIFY ActiveChanged)
    // Target frame rate in frames per second; the frame period is 1000 div
    // the rate in milliseconds (26 gives 38 ms). Default 26. Zero or less
    // reads back as given and paces at 55 ms; above 1000 the frames follow
    // one another without a pause.
    Q_PROPERTY(int FramesPerSecond READ FramesPerSecond WRITE SetFramesPerSecond NOTIFY FramesPerSecondChanged)
    // The layout: csRingShapedClock (default), the characters stand around a
    // ring; csTwistedClock, they run down a ribbon that twists PixelAngle
    // degrees from one column to the next. A number that names neither is
    // refused.
    Q_PROPERTY(TClockStyle ClockStyle READ ClockStyle WRITE SetClockStyle NOTIFY ClockStyleChanged)
    // hs24HourTime (default): "HH:MM:SS" with hours 00 to 23; hs12HourTime:
    // hours 01 to 12 followed by an AM or PM mark.
    Q_PROPERTY(THourStyle ClockHourStyle READ ClockHourStyle WRITE SetClockHourStyle NOTIFY ClockHourStyleChanged)
    // Spacing of neighbouring dots, in steps of 16 model units. Default 24
    // (384 units). Zero or less reads back as given and spaces dots 480
    // units apart; above 1118481 the sizes overflow and the dots are
    // undefined to look at (never unsafe).
    Q_PROPERTY(int PixDistance READ PixDistance WRITE SetPixDistance NOTIFY PixDistanceChanged)
    // Degrees between neighbouring columns: around the ring, or the twist
    // from one column to the next on the ribbon. Default 6. Zero or less
    // stores 6. Above 9 (ring, 24-hour time; 7 in 12-hour time) the text
    // wraps past a full turn onto its own beginning.
    Q_PROPERTY(int PixelAngle READ PixelAngle WRITE SetPixelAngle NOTIFY PixelAngleChanged)
    // Radius of the ring in steps of 256 model units; the ring layout only.
    // Default 24 (6144 units). Zero or less stores 24.
    Q_PROPERTY(int ClockRadius READ ClockRadius WRITE SetClockRadius NOTIFY ClockRadiusChanged)
    // Distance from the viewer to the model's centre, in model units: larger
    // is smaller and flatter. Default 15000. Zero or less stores 15000. It
    // must exceed the model's reach (about 6300 units for the default ring,
    // 7400 and 9700 for the ribbon in 24- and 12-hour time): dots at or
    // behind the viewer are not drawn.
    Q_PROPERTY(int ClockDistance READ ClockDistance WRITE SetClockDistance NOTIFY ClockDistanceChanged)
    // Spin about the horizontal (X), vertical (Y) and depth (Z) axes, in
    // degrees per frame, fractions allowed down to 1/256 degree (finer parts are dropped). Defaults 0,
    // -3.0 and 0. Values beyond a full turn are taken modulo 360 degrees.
    // A rate that is not a finite number stands still.
    Q_PROPERTY(double RotX READ RotX WRITE SetRotX NOTIFY RotXChanged)
    Q_PROPERTY(double RotY READ RotY WRITE SetRotY NOTIFY RotYChanged)
    Q_PROPERTY(double RotZ READ RotZ WRITE SetRotZ NOTIFY RotZChanged)
    // Start angles about the same axes in whole degrees; setting one turns
    // the clock to it at once. Defaults 0, 0 and 30 (tilted in the screen
    // plane); IRotZ = 90 lays the twisted ribbon flat. Values beyond a full
    // turn are taken modulo 360.
    Q_PROPERTY(int IRotX READ IRotX WRITE SetIRotX NOTIFY IRotXChanged)
    Q_PROPERTY(int IRotY READ IRotY WRITE SetIRotY NOTIFY IRotYChanged)
    Q_PROPERTY(int IRotZ READ IRotZ WRITE SetIRotZ NOTIFY IRotZChanged)
    // Colour of the nearest dots; farther dots fade toward Color. Default
    // #88FF55 (a light green).
    Q_PROPERTY(QColor ClockColor READ ClockColor WRITE SetClockColor NOTIFY ClockColorChanged)
    // A picture drawn behind the dots, copied in when set. Default none.
    // Placed by Stretched and ImageSourcePointX/Y.
    Q_PROPERTY(QPixmap BackgroundImage READ BackgroundImage WRITE SetBackgroundImage NOTIFY BackgroundImageChanged)
    // A point of the picture, in its pixels. Default (0, 0): the picture is
    // drawn whole. Otherwise the part of the picture from this point to
    // (Width, Height) is scaled to fill the control, and Stretched has no
    // effect; where that part lies outside the picture nothing is drawn of
    // it.
    Q_PROPERTY(int ImageSourcePointX READ ImageSourcePointX WRITE SetImageSourcePointX NOTIFY ImageSourcePointXChanged)
    Q_PROPERTY(int ImageSourcePointY READ ImageSourcePointY WRITE SetImageSourcePointY NOTIFY ImageSourcePointYChanged)
    // true: the picture is scaled to fill the control; false (default): it
    // is drawn at its own size from the top-left corner, Color around it.
    Q_PROPERTY(bool Stretched READ Stretched WRITE SetStretched NOTIFY StretchedChanged)
    // Scheduling priority of the animation thread, tpIdle (default) to
    // tpTimeCritical. Reads back the level the thread really has: a level
    // the system refuses leaves the previous one.
    Q_PROPERTY(LumitraHost::TThreadPriority Priority READ Priority WRITE SetPriority NOTIFY PriorityChanged)
    // The time zone shown, as an id of the system's time-zone database
    // ("Asia/Tokyo", also links and Etc/ zones: "US/Pacific", "Etc/GMT-5").
    // Default empty: the local time zone. An id the system does not know
    // shows local time, reads back as given, and is warned about once per
    // clock and id (qWarning). Daylight-saving changes are followed. A time
    // source set in code (SetTimeSource) takes precedence.
    Q_PROPERTY(QString TimeZone READ TimeZone WRITE SetTimeZone NOTIFY TimeZoneChanged)
    // true: the picture is scaled so that the dots of every frame to come
    // (any time, every angle the spin reaches) fill the control, centred,
    // in their proportions, nothing cut, the dots growing with it. false
    // (default): the picture keeps its own size around the centre.
    // Written to a form only when true (a form stores what differs from a
    // new clock).
    Q_PROPERTY(bool FitToSize READ FitToSize WRITE SetFitToSize NOTIFY FitToSizeChanged)
    // A version value (major in the high byte, minor in the low byte: 256
    // is 1.0) for the design-time About editor; read-only and never written
    // to a form.
    Q_PROPERTY(qint16 About READ About STORED false)

public:
    using TColor = LumitraHost::TColor;
    // Days since 1899-12-30, the time of day as the fraction.
    using TDateTime = double;
    using TThreadPriority = LumitraHost::TThreadPriority;
    using TPicture = LumitraHost::TPicture;

    enum TClockStyle : std::uint8_t { csRingShapedClock = 0, csTwistedClock = 1 };
    Q_ENUM(TClockStyle)
    enum THourStyle : std::uint8_t { hs24HourTime = 0, hs12HourTime = 1 };
    Q_ENUM(THourStyle)

    class TClockThread;

    // Where the clock takes the time it shows from; the default (an empty
    // function) is the wall clock of TimeZone. Set it to show a fixed time
    // or another clock; it takes precedence over TimeZone. A source that
    // throws is taken as giving no new time: the frame shows the last time
    // it gave. It is called on the GUI thread once per frame: for a running
    // clock when its frame is scheduled, outside any paint, where it may do
    // anything (run an event loop, destroy this clock or its window, replace
    // itself); for RenderTo before the render starts; for another paint
    // (an exposure, a grab, a property change) inside that paint, where it
    // must not destroy the clock or its window, which Qt cannot survive.
    using TTimeSource = std::function<TDateTime()>;
    // The same as a QDateTime: its wall-clock fields (date and time of day)
    // are shown as they are, whatever its time zone. An invalid QDateTime
    // gives no new time, as a source that throws.
    using TQDateTimeSource = std::function<QDateTime()>;

    Q_INVOKABLE explicit TLumitra(QWidget *Parent = nullptr);
    ~TLumitra() override;

    // The natural size holds every frame's dots at the current properties,
    // and is at least 128 x 128; see minimumSizeHint.
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    // Each getter named like its property returns the property's type;
    // host-typed forms carry their own names.
    bool Active() const;
    int FramesPerSecond() const;
    TClockStyle ClockStyle() const;
    THourStyle ClockHourStyle() const;
    int PixDistance() const;
    int PixelAngle() const;
    int ClockRadius() const;
    int ClockDistance() const;
    double RotX() const;
    double RotY() const;
    double RotZ() const;
    int IRotX() const;
    int IRotY() const;
    int IRotZ() const;
    QColor ClockColor() const;
    TColor ClockColorTColor() const;
    QPixmap BackgroundImage() const;
    // The picture itself, never null (it may hold no graphic).
    const TPicture *BackgroundPicture() const;
    int ImageSourcePointX() const;
    int ImageSourcePointY() const;
    bool Stretched() const;
    TThreadPriority Priority() const;
    TThreadPriority GetPriority() const { return Priority(); }
    QString TimeZone() const;
    bool FitToSize() const;
    qint16 About() const;

    void SetActive(bool Value);
    void SetFramesPerSecond(int Value);
    void SetClockStyle(TClockStyle Value);
    void SetClockHourStyle(THourStyle Value);
    void SetPixDistance(int Value);
    void SetPixelAngle(int Value);
    void SetClockRadius(int Value);
    void SetClockDistance(int Value);
    void SetRotX(double Value);
    void SetRotY(double Value);
    void SetRotZ(double Value);
    void SetIRotX(int Value);
    void SetIRotY(int Value);
    void SetIRotZ(int Value);
    void SetClockColor(TColor Value);
    void SetClockColor(const QColor &Value);
    // The picture is copied in, never adopted.
    void SetBackgroundImage(const TPicture *Value);
    void SetBackgroundImage(const QPixmap &Value);
    void SetImageSourcePointX(int Value);
    void SetImageSourcePointY(int Value);
    void SetStretched(bool Value);
    void SetPriority(TThreadPriority Value);
    void SetTimeZone(const QString &Value);
    void SetFitToSize(bool Value);

public Q_SLOTS:
    // Qt-style spellings of the setters, which code generated from .ui files
    // calls; slots for connections by name.
    void setActive(bool V) { SetActive(V); }
    void setFramesPerSecond(int V) { SetFramesPerSecond(V); }
    void setClockStyle(TClockStyle V) { SetClockStyle(V); }
    void setClockHourStyle(THourStyle V) { SetClockHourStyle(V); }
    void setPixDistance(int V) { SetPixDistance(V); }
    void setPixelAngle(int V) { SetPixelAngle(V); }
    void setClockRadius(int V) { SetClockRadius(V); }
    void setClockDistance(int V) { SetClockDistance(V); }
    void setRotX(double V) { SetRotX(V); }
    void setRotY(double V) { SetRotY(V); }
    void setRotZ(double V) { SetRotZ(V); }
    void setIRotX(int V) { SetIRotX(V); }
    void setIRotY(int V) { SetIRotY(V); }
    void setIRotZ(int V) { SetIRotZ(V); }
    void setClockColor(const QColor &V) { SetClockColor(V); }
    void setBackgroundImage(const QPixmap &V) { SetBackgroundImage(V); }
    void setImageSourcePointX(int V) { SetImageSourcePointX(V); }
    void setImageSourcePointY(int V) { SetImageSourcePointY(V); }
    void setStretched(bool V) { SetStretched(V); }
    void setPriority(LumitraHost::TThreadPriority V) { SetPriority(V); }
    void setTimeZone(const QString &V) { SetTimeZone(V); }
    void setFitToSize(bool V) { SetFitToSize(V); }

Q_SIGNALS:
    void ActiveChanged(bool Value);
    void FramesPerSecondChanged(int Value);
    void ClockStyleChanged(TClockStyle Value);
    void ClockHourStyleChanged(THourStyle Value);
    void PixDistanceChanged(int Value);
    void PixelAngleChanged(int Value);
    void ClockRadiusChanged(int Value);
    void ClockDistanceChanged(int Value);
    void RotXChanged(double Value);
    void RotYChanged(double Value);
    void RotZChanged(double Value);
    void IRotXChanged(int Value);
    void IRotYChanged(int Value);
    void IRotZChanged(int Value);
    void ClockColorChanged(const QColor &Value);
    void BackgroundImageChanged(const QPixmap &Value);
    void ImageSourcePointXChanged(int Value);
    void ImageSourcePointYChanged(int Value);
    void StretchedChanged(bool Value);
    void PriorityChanged(LumitraHost::TThreadPriority Value);
    void TimeZoneChanged(const QString &Value);
    void FitToSizeChanged(bool Value);

public:
    void SetTimeSource(TTimeSource Source);
    // A source of QDateTime: any callable returning one (a lambda, a
    // TQDateTimeSource); one returning a number is a day count and takes the
    // overload above, as do {} and nullptr, which remove the source.
    template <typename TSource>
        requires(std::is_invocable_r_v<QDateTime, TSource &> && !std::is_invocable_r_v<TDateTime, TSource &>)
    void SetTimeSource(TSource Source)
    {
        SetQDateTimeSource(TQDateTimeSource(std::move(Source)));
    }
    void SetQDateTimeSource(TQDateTimeSource Source);
    // The source set, null when none; valid until the next SetTimeSource.
    const TTimeSource *TimeSource() const;
    // What a TTimeSource returns for Value: the day count of its wall-clock
    // fields, whatever its time zone.
    static TDateTime DateTimeOf(const QDateTime &Value);

    // Table trigonometry in whole degrees, scaled by 256. Arguments outside
    // 0..360 are reduced modulo 360 first.
    int Sine(int Degrees) const;
    int Cosine(int Degrees) const;

protected:
    void BeforePaint() override;
    void BeforeRender() override;
    void Paint() override;
    void WndProc(LumitraHost::TMessage &Message) override;
    // Hidden, empty, or its window minimised: the worker asks for nothing
    // meanwhile.
    void showEvent(QShowEvent *Event) override;
    void hideEvent(QHideEvent *Event) override;
    void resizeEvent(QResizeEvent *Event) override;
    void changeEvent(QEvent *Event) override;
    bool eventFilter(QObject *Watched, QEvent *Event) override;

private:
    friend class ::TLumitraProbe;
    friend class TLumitraPrivate;

    const std::unique_ptr<TLumitraPrivate> d;
};
