// LumitraClock: the dot clock as a Qt Quick item. The same engine as the
// TLumitra widget builds and turns the dot model; the scene graph draws it,
// all dots of a frame in one node. Frames are requested on the GUI thread at
// framesPerSecond while the clock is active and can be seen; each frame
// advances the animation one step, as a paint of the widget does.
#pragma once

#include "LumitraQuickGlobal.h"
#include "TColor.h"

#include <QtCore/QDateTime>
#include <QtCore/QUrl>
#include <QtGui/QColor>
#include <QtGui/QImage>
#include <QtQml/qqmlregistration.h>
#include <QtQuick/QQuickItem>

#include <functional>
#include <memory>
#include <type_traits>

class TLumitraClockItemPrivate;
namespace LumitraHost {
class TDiscSet;
}

class LUMITRA_QUICK_EXPORT TLumitraClockItem : public QQuickItem
{
    Q_OBJECT
    QML_NAMED_ELEMENT(LumitraClock)
    // Whether the clock animates (default false).
    Q_PROPERTY(bool active READ active WRITE setActive NOTIFY activeChanged FINAL)
    // Target frame rate (default 26); not positive means one frame each 55 ms.
    Q_PROPERTY(int framesPerSecond READ framesPerSecond WRITE setFramesPerSecond NOTIFY framesPerSecondChanged FINAL)
    // Layout of the digits (default RingShapedClock).
    Q_PROPERTY(ClockStyle clockStyle READ clockStyle WRITE setClockStyle NOTIFY clockStyleChanged FINAL)
    // 24- or 12-hour time with an AM/PM mark (default Hour24).
    Q_PROPERTY(HourStyle hourStyle READ hourStyle WRITE setHourStyle NOTIFY hourStyleChanged FINAL)
    // Dot spacing in steps of 16 model units (default 24).
    Q_PROPERTY(int pixDistance READ pixDistance WRITE setPixDistance NOTIFY pixDistanceChanged FINAL)
    // Degrees between neighbouring columns (default 6; not positive gives 6).
    Q_PROPERTY(int pixelAngle READ pixelAngle WRITE setPixelAngle NOTIFY pixelAngleChanged FINAL)
    // Ring radius in steps of 256 model units (default 24; not positive gives 24).
    Q_PROPERTY(int clockRadius READ clockRadius WRITE setClockRadius NOTIFY clockRadiusChanged FINAL)
    // Viewing distance in model units (default 15000; not positive gives 15000).
    Q_PROPERTY(int clockDistance READ clockDistance WRITE setClockDistance NOTIFY clockDistanceChanged FINAL)
    // Spin about each axis in degrees per frame (defaults 0, -3, 0).
    Q_PROPERTY(double rotX READ rotX WRITE setRotX NOTIFY rotXChanged FINAL)
    Q_PROPERTY(double rotY READ rotY WRITE setRotY NOTIFY rotYChanged FINAL)
    Q_PROPERTY(double rotZ READ rotZ WRITE setRotZ NOTIFY rotZChanged FINAL)
    // Start angle about each axis in whole degrees (defaults 0, 0, 30).
    Q_PROPERTY(int iRotX READ iRotX WRITE setIRotX NOTIFY iRotXChanged FINAL)
    Q_PROPERTY(int iRotY READ iRotY WRITE setIRotY NOTIFY iRotYChanged FINAL)
    Q_PROPERTY(int iRotZ READ iRotZ WRITE setIRotZ NOTIFY iRotZChanged FINAL)
    // Colour of the nearest dots (default #88ff55).
    Q_PROPERTY(QColor clockColor READ clockColor WRITE setClockColor NOTIFY clockColorChanged FINAL)
    // Filled behind everything; far dots fade toward it. Default
    // transparent: the scene behind the clock shows, and far dots fade in
    // opacity instead, over the same steps.
    Q_PROPERTY(QColor backgroundColor READ backgroundColor WRITE setBackgroundColor NOTIFY backgroundColorChanged FINAL)
    // A picture (file: or qrc: URL) drawn over the background colour, at its
    // own size, stretched, or from the source point (default none). A FIFO,
    // a device or a folder is refused unread, with a warning. Only what is
    // shown is converted and goes to the scene graph: the part inside the
    // item, or, stretched, the picture scaled to the item's device pixels
    // when it is more than twice their size. A JPEG, and any picture above
    // 4096 x 4096 pixels, is not kept decoded: that part or size is read
    // from its file (clipped or scaled by the reader, natively for JPEG; a
    // PNG is scaled while decoded) whenever the size or placement changes.
    Q_PROPERTY(QUrl backgroundImage READ backgroundImage WRITE setBackgroundImage NOTIFY backgroundImageChanged FINAL)
    Q_PROPERTY(int imageSourcePointX READ imageSourcePointX WRITE setImageSourcePointX NOTIFY imageSourcePointXChanged FINAL)
    Q_PROPERTY(int imageSourcePointY READ imageSourcePointY WRITE setImageSourcePointY NOTIFY imageSourcePointYChanged FINAL)
    Q_PROPERTY(bool stretched READ stretched WRITE setStretched NOTIFY stretchedChanged FINAL)
    // Zone the clock shows, an id of the system's time-zone database
    // ("Asia/Tokyo", also links and Etc/ zones: "US/Pacific", "Etc/GMT-5");
    // empty (default) is local time. An unknown id shows local time, reads
    // back as given, and warns once per clock and id (qmlWarning).
    Q_PROPERTY(QString timeZone READ timeZone WRITE setTimeZone NOTIFY timeZoneChanged FINAL)
    // true: the picture is scaled so that the dots of every frame to come
    // (any time, every angle the spin reaches) fill the item, centred, in
    // their proportions, nothing cut. false (default): its own size. The
    // implicit size holds the unscaled picture either way.
    Q_PROPERTY(bool fitToSize READ fitToSize WRITE setFitToSize NOTIFY fitToSizeChanged FINAL)
    // The component's version, major in the high byte (read-only).
    Q_PROPERTY(int about READ about CONSTANT FINAL)

public:
    // A fixed type: QML may hand in any number, which the setters refuse.
    enum ClockStyle : int { RingShapedClock = 0, TwistedClock = 1 };
    Q_ENUM(ClockStyle)
    enum HourStyle : int { Hour24 = 0, Hour12 = 1 };
    Q_ENUM(HourStyle)

    // The local time of a frame as a day count (fraction = time of day).
    using TTimeSource = std::function<double()>;
    // The same as a QDateTime, whose wall-clock fields are shown whatever its
    // time zone; an invalid one gives no new time.
    using TQDateTimeSource = std::function<QDateTime()>;

    explicit TLumitraClockItem(QQuickItem *Parent = nullptr);
    ~TLumitraClockItem() override;

    bool active() const;
    int framesPerSecond() const;
    ClockStyle clockStyle() const;
    HourStyle hourStyle() const;
    int pixDistance() const;
    int pixelAngle() const;
    int clockRadius() const;
    int clockDistance() const;
    double rotX() const;
    double rotY() const;
    double rotZ() const;
    int iRotX() const;
    int iRotY() const;
    int iRotZ() const;
    QColor clockColor() const;
    QColor backgroundColor() const;
    QUrl backgroundImage() const;
    int imageSourcePointX() const;
    int imageSourcePointY() const;
    bool stretched() const;
    QString timeZone() const;
    bool fitToSize() const;
    int about() const;

    void setActive(bool Value);
    void setFramesPerSecond(int Value);
    void setClockStyle(ClockStyle Value);
    void setHourStyle(HourStyle Value);
    void setPixDistance(int Value);
    void setPixelAngle(int Value);
    void setClockRadius(int Value);
    void setClockDistance(int Value);
    void setRotX(double Value);
    void setRotY(double Value);
    void setRotZ(double Value);
    void setIRotX(int Value);
    void setIRotY(int Value);
    void setIRotZ(int Value);
    void setClockColor(const QColor &Value);
    void setBackgroundColor(const QColor &Value);
    void setBackgroundImage(const QUrl &Value);
    void setImageSourcePointX(int Value);
    void setImageSourcePointY(int Value);
    void setStretched(bool Value);
    void setTimeZone(const QString &Value);
    void setFitToSize(bool Value);

    // C++ only. Where frames take their time from; empty (default) is the
    // wall clock in timeZone. A source that throws leaves the last time.
    void SetTimeSource(TTimeSource Source);
    // Any callable returning a QDateTime; one returning a number, {} and
    // nullptr take the overload above.
    template <typename TSource>
        requires(std::is_invocable_r_v<QDateTime, TSource &> && !std::is_invocable_r_v<double, TSource &>)
    void SetTimeSource(TSource Source)
    {
        SetQDateTimeSource(TQDateTimeSource(std::move(Source)));
    }
    void SetQDateTimeSource(TQDateTimeSource Source);
    // Sees every dot of every frame, far to near, as the widget's canvas
    // does (the trace hook of the renderer): its rectangle, right and bottom
    // just outside, and its colour.
    using TEllipseObserver = std::function<void(int X1, int Y1, int X2, int Y2, LumitraHost::TColor BrushColor)>;
    void SetEllipseObserver(TEllipseObserver Observer);
    // Frames built so far, and frames due that showed nothing new (a still
    // clock within its second) and were not built.
    quint64 FrameCount() const;
    quint64 RestCount() const;
    // The prepared discs the clock draws from: one set per colour ramp and
    // pixel scale, shared with every clock and widget of the same, gone with
    // the last of them. Null before the first frame.
    std::shared_ptr<const LumitraHost::TDiscSet> DiscSet() const;
    // The time of the frame shown as read out ("10:08:30", "10:08:30 PM"),
    // in the current hourStyle; before the first frame, the time the clock
    // was made at. Never asks the time source.
    QString DisplayedTime() const;
    // What the last frame showed of backgroundImage, as converted for the
    // scene graph; null when it showed none.
    QImage ShownPicture() const;

Q_SIGNALS:
    void activeChanged();
    void framesPerSecondChanged();
    void clockStyleChanged();
    void hourStyleChanged();
    void pixDistanceChanged();
    void pixelAngleChanged();
    void clockRadiusChanged();
    void clockDistanceChanged();
    void rotXChanged();
    void rotYChanged();
    void rotZChanged();
    void iRotXChanged();
    void iRotYChanged();
    void iRotZChanged();
    void clockColorChanged();
    void backgroundColorChanged();
    void backgroundImageChanged();
    void imageSourcePointXChanged();
    void imageSourcePointYChanged();
    void stretchedChanged();
    void timeZoneChanged();
    void fitToSizeChanged();
    // After each frame is built, on the GUI thread.
    void frameBuilt();

protected:
    void componentComplete() override;
    void updatePolish() override;
    QSGNode *updatePaintNode(QSGNode *Old, UpdatePaintNodeData *Data) override;
    void geometryChange(const QRectF &New, const QRectF &Old) override;
    void itemChange(ItemChange Change, const ItemChangeData &Value) override;

private:
    friend class TLumitraClockItemPrivate;
    void SetValidClockStyle(ClockStyle Value);
    void SetValidHourStyle(HourStyle Value);
    const std::unique_ptr<TLumitraClockItemPrivate> d;
};
