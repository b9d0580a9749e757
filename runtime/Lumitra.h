// TLumitra: a digital clock whose digits are dots standing in 3-D around a
// ring or along a twisted ribbon, spinning, seen in perspective and shaded by
// depth. Drop it on a form, set its properties, set Active to animate it.
#pragma once

#include "TColor.h"
#include "TCustomControl.h"
#include "TThreadPriority.h"

#include <QtGui/QPixmap>
#include <cstdint>
#include <functional>
#include <memory>

class TLumitraProbe;
class TLumitraPrivate;

namespace LumitraHost {
class TPicture;
}

class LUMITRA_EXPORT TLumitra : public LumitraHost::TCustomControl
{
    Q_OBJECT
    // Published properties, in the order in which a form writes and reads
    // them: Active first, before the properties that shape the clock.
    Q_PROPERTY(bool Active READ Active WRITE SetActive)
    Q_PROPERTY(int FramesPerSecond READ FramesPerSecond WRITE SetFramesPerSecond)
    Q_PROPERTY(TClockStyle ClockStyle READ ClockStyle WRITE SetClockStyle)
    Q_PROPERTY(THourStyle ClockHourStyle READ ClockHourStyle WRITE SetClockHourStyle)
    Q_PROPERTY(int PixDistance READ PixDistance WRITE SetPixDistance)
    Q_PROPERTY(int PixelAngle READ PixelAngle WRITE SetPixelAngle)
    Q_PROPERTY(int ClockRadius READ ClockRadius WRITE SetClockRadius)
    Q_PROPERTY(int ClockDistance READ ClockDistance WRITE SetClockDistance)
    Q_PROPERTY(double RotX READ RotX WRITE SetRotX)
    Q_PROPERTY(double RotY READ RotY WRITE SetRotY)
    Q_PROPERTY(double RotZ READ RotZ WRITE SetRotZ)
    Q_PROPERTY(int IRotX READ IRotX WRITE SetIRotX)
    Q_PROPERTY(int IRotY READ IRotY WRITE SetIRotY)
    Q_PROPERTY(int IRotZ READ IRotZ WRITE SetIRotZ)
    Q_PROPERTY(QColor ClockColor READ GetClockColor WRITE SetClockColor)
    Q_PROPERTY(QPixmap BackgroundImage READ GetBackgroundImage WRITE SetBackgroundImage)
    Q_PROPERTY(int ImageSourcePointX READ ImageSourcePointX WRITE SetImageSourcePointX)
    Q_PROPERTY(int ImageSourcePointY READ ImageSourcePointY WRITE SetImageSourcePointY)
    Q_PROPERTY(bool Stretched READ Stretched WRITE SetStretched)
    Q_PROPERTY(LumitraHost::TThreadPriority Priority READ GetPriority WRITE SetPriority)
    // A version value (major in the high byte, minor in the low byte) for the
    // design-time About editor; read-only and never written to a form.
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

    // Where the clock takes the local time from; the default (an empty
    // function) is the local wall clock. Set it to show a fixed time or
    // another clock. A source that throws is taken as giving no new time:
    // the frame shows the last time it gave.
    using TTimeSource = std::function<TDateTime()>;

    Q_INVOKABLE explicit TLumitra(QWidget *Parent = nullptr);
    ~TLumitra() override;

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
    TColor ClockColor() const;
    QColor GetClockColor() const;
    QPixmap GetBackgroundImage() const;
    const TPicture *BackgroundImage() const;
    int ImageSourcePointX() const;
    int ImageSourcePointY() const;
    bool Stretched() const;
    TThreadPriority GetPriority() const;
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

    // Qt-style spellings of the setters, which code generated from .ui files
    // calls.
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
    void setPriority(TThreadPriority V) { SetPriority(V); }

    void SetTimeSource(TTimeSource Source);

    // Table trigonometry in whole degrees, scaled by 256. Arguments outside
    // 0..360 are reduced modulo 360 first.
    int Sine(int Degrees) const;
    int Cosine(int Degrees) const;

protected:
    void Paint() override;
    void WndProc(LumitraHost::TMessage &Message) override;
    void RepaintRequestTaken() override;
    QRect RepaintArea() const override;
    void ScheduleRequestedRepaint() override;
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

    void UpdateShowing();
    void LeaveRepaintBatch();
    friend class TRepaintBatch;

    const std::unique_ptr<TLumitraPrivate> d;
};
