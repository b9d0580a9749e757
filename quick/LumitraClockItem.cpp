#include "LumitraClockItem.h"
#include "ClockNode.h"

#include "DateUtils.h"
#include "LumitraFace.h"
#include "LumitraVersion.h"
#include "TCanvas.h"
#include "TDiscCache.h"

#include <QtCore/QElapsedTimer>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QPointer>
#include <QtCore/QTimer>
#include <QtGui/QAccessible>
#include <QtGui/QAccessibleObject>
#include <QtGui/QGuiApplication>
#include <QtGui/QImageReader>
#include <QtGui/QPainter>
#include <QtGui/QPalette>
#include <QtQml/QQmlContext>
#include <QtQml/QQmlFile>
#include <QtQml/QQmlInfo>
#include <QtQml/qqml.h>
#include <QtQuick/QQuickWindow>
#include <QtQuick/QSGRendererInterface>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <utility>

using namespace LumitraHost;
using namespace LumitraQuick;

namespace {

// The accessible face of a clock: role Clock, the displayed time as value.
class TClockAccessible : public QAccessibleObject
{
public:
    explicit TClockAccessible(TLumitraClockItem *Item) : QAccessibleObject(Item) {}

    TLumitraClockItem *Item() const { return static_cast<TLumitraClockItem *>(object()); }
    // The nearest ancestor with an accessible face of its own, else the
    // window; none for a clock in no window (made by a component and not
    // yet placed, or taken out of its window).
    QAccessibleInterface *parent() const override
    {
        QQuickWindow *W = Item()->window();
        for (QQuickItem *Up = Item()->parentItem(); Up && !(W && Up == W->contentItem()); Up = Up->parentItem()) {
            if (QAccessibleInterface *Face = QAccessible::queryAccessibleInterface(Up))
                return Face;
        }
        return W ? QAccessible::queryAccessibleInterface(W) : nullptr;
    }
    QWindow *window() const override { return Item()->window(); }
    QAccessibleInterface *child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface *) const override { return -1; }
    QAccessible::Role role() const override { return QAccessible::Clock; }
    QAccessible::State state() const override
    {
        QAccessible::State S;
        S.invisible = !Item()->isVisible();
        S.readOnly = true;
        return S;
    }
    QString text(QAccessible::Text T) const override
    {
        switch (T) {
        case QAccessible::Name:
            return Item()->objectName().isEmpty() ? QStringLiteral("Clock") : Item()->objectName();
        case QAccessible::Value:
            return Item()->DisplayedTime();
        default:
            return {};
        }
    }
    QRect rect() const override
    {
        QQuickWindow *W = Item()->window();
        if (!W)
            return {};
        const QRectF Scene = Item()->mapRectToScene(QRectF(0, 0, Item()->width(), Item()->height()));
        return QRect(W->mapToGlobal(Scene.topLeft().toPoint()), Scene.size().toSize());
    }
};

QAccessibleInterface *ClockAccessibleFactory(const QString &Class, QObject *Object)
{
    if (Class == QLatin1String(TLumitraClockItem::staticMetaObject.className()))
        return new TClockAccessible(static_cast<TLumitraClockItem *>(Object));
    return nullptr;
}

// A picture of more pixels than this (64 MB as 32-bit pixels) is not kept
// decoded: the part or size shown is read from its file.
constexpr qint64 MaxKeptPicturePixels = 4096 * 4096;

// Opens a picture's file for reading, when it is a regular file or a
// resource. A FIFO, a device or a folder is refused before any read: reading
// one may block the GUI thread for ever or never end.
bool OpenPicture(const QString &Path, QFile &File, QString &Why)
{
    File.setFileName(Path);
#ifdef Q_OS_UNIX
    if (!Path.startsWith(QLatin1Char(':'))) {
        // Non-blocking, so that opening a FIFO with no writer returns at once.
        const int Fd = ::open(QFile::encodeName(Path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        if (Fd < 0) {
            Why = QString::fromLocal8Bit(std::strerror(errno));
            return false;
        }
        struct stat St {};
        if (::fstat(Fd, &St) != 0 || !S_ISREG(St.st_mode)) {
            ::close(Fd);
            Why = QStringLiteral("not a regular file");
            return false;
        }
        if (!File.open(Fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
            ::close(Fd);
            Why = File.errorString();
            return false;
        }
        return true;
    }
#endif
    if (const QFileInfo Info(Path); Info.exists() && !Info.isFile()) {
        Why = QStringLiteral("not a regular file");
        return false;
    }
    if (!File.open(QIODevice::ReadOnly)) {
        Why = File.errorString();
        return false;
    }
    return true;
}

// The monotonic clock frames are paced on, shared by every clock.
const QElapsedTimer &SharedClock()
{
    static const QElapsedTimer Clock = [] {
        QElapsedTimer T;
        T.start();
        return T;
    }();
    return Clock;
}

} // namespace

class TLumitraClockItemPrivate
{
public:
    explicit TLumitraClockItemPrivate(TLumitraClockItem *Q);

    bool Running() const;
    void UpdateRunning();
    void RequestFrame();
    void FrameDue();
    void NextFrameAfter();
    void UpdateImplicitSize();
    void BuildFrame();
    void PlacePicture(int W, int H);
    void LoadPicture();
    QImage MakeShown(const QRect &Clip, const QSize &Size);
    void PictureFailed(const QString &Path, const QString &Why);
    void WatchWindow(QQuickWindow *Window);

    TLumitraClockItem *const q;
    // The engine, the time of each frame and its read-out, and where the
    // picture lands.
    TLumitraFace Face;
    TCanvas Canvas;
    TFrame Frame;

    QColor Background;
    QUrl PictureUrl;
    // The picture named by backgroundImage: its file and size, and the
    // picture itself, as read, when it is kept decoded; else it is read
    // from its file in the part or the size shown.
    QString PicturePath;
    QSize PictureSize;
    QImage Picture;
    quint64 PictureRevision = 0;
    bool PictureWarned = false;
    // An invalid clockStyle or hourStyle has been warned about.
    bool StyleWarned = false;
    bool HourStyleWarned = false;
    // What the frames show of the picture, converted for the scene graph:
    // the part of it in ShownClip at ShownSize, kept while the picture and
    // both stay the same.
    QImage Shown;
    QRect ShownClip;
    QSize ShownSize;
    quint64 ShownRevision = 0;
    quint64 ShownFor = 0;
    bool Active = false;

    quint64 Frames = 0;
    quint64 Rests = 0;

    QTimer Timer;
    QPointer<QQuickWindow> Window;
};

TLumitraClockItemPrivate::TLumitraClockItemPrivate(TLumitraClockItem *Q)
    : q(Q), Face(QColorToTColor(QGuiApplication::palette().color(QPalette::Window)), "LumitraClock"),
      Background(Qt::transparent)
{
    Face.Engine().SetTransparentBackground();
    Canvas.SetDiscObserver([this](int X1, int Y1, int X2, int Y2, TColor Color, int Index) {
        if (Frame.Count < TFrame::MaxDots)
            Frame.Dots[Frame.Count++] = {X1, Y1, X2, Y2, Index, Color};
    });
    Timer.setSingleShot(true);
    Timer.setTimerType(Qt::PreciseTimer);
    QObject::connect(&Timer, &QTimer::timeout, q, [this] { FrameDue(); });
}

// A frame is due at the pace: built, unless it would show the picture on
// screen again (a still clock within its second), which waits for the next.
void TLumitraClockItemPrivate::FrameDue()
{
    if (!Window || !q->isComponentComplete())
        return;
    bool Gone = false;
    const double Time = Face.Sample(&Gone);
    if (Gone)
        return;
    if (Face.Rests(Time)) {
        ++Rests;
        // The wall clock's second ends when it ends: no frame is due before.
        // Another source may change at any time.
        if (!Face.HasTimeSource() && Running())
            Timer.start(1000 - MilliSecondOfTheDay(Time) % 1000);
        else
            NextFrameAfter();
        return;
    }
    Face.ScheduleFrame(Time);
    RequestFrame();
}

// The next frame at the next multiple of the period on a clock every item
// shares: clocks of one rate in a window ask at the same instants, so one
// render of the window serves them all, and the time a request waits for
// the render loop does not stretch the period.
void TLumitraClockItemPrivate::NextFrameAfter()
{
    if (!Running())
        return;
    const qint64 Period = Face.Engine().FrameDelay();
    const qint64 Now = SharedClock().elapsed();
    Timer.start(Period > 0 ? int((Now / Period + 1) * Period - Now) : 0);
}

// The size that holds every frame's dots, unscaled.
void TLumitraClockItemPrivate::UpdateImplicitSize()
{
    int W = 0, H = 0;
    Face.Engine().NaturalSize(W, H);
    q->setImplicitSize(W, H);
}

bool TLumitraClockItemPrivate::Running() const
{
    return Active && q->isComponentComplete() && Window && q->isVisible() && Window->isVisible()
           && Window->visibility() != QWindow::Minimized && Window->visibility() != QWindow::Hidden
           && q->width() >= 1 && q->height() >= 1;
}

void TLumitraClockItemPrivate::UpdateRunning()
{
    if (!Running()) {
        Timer.stop();
        return;
    }
    if (!Timer.isActive())
        RequestFrame();
}

// One frame at the next turn of the render loop: at most one is pending.
void TLumitraClockItemPrivate::RequestFrame()
{
    if (!Window || !q->isComponentComplete())
        return;
    q->polish();
    q->update();
}

void TLumitraClockItemPrivate::WatchWindow(QQuickWindow *W)
{
    if (Window)
        QObject::disconnect(Window, nullptr, q, nullptr);
    Window = W;
    if (W)
        QObject::connect(W, &QWindow::visibilityChanged, q, [this] { UpdateRunning(); });
}

void TLumitraClockItemPrivate::PictureFailed(const QString &Path, const QString &Why)
{
    if (std::exchange(PictureWarned, true))
        return;
    qmlWarning(q) << "backgroundImage: cannot read " << Path << ": " << Why;
}

void TLumitraClockItemPrivate::LoadPicture()
{
    Picture = QImage();
    PicturePath.clear();
    PictureSize = QSize();
    Shown = QImage();
    ++PictureRevision;
    PictureWarned = false;
    if (PictureUrl.isEmpty())
        return;
    const QQmlContext *Context = qmlContext(q);
    const QUrl Url = Context ? Context->resolvedUrl(PictureUrl) : PictureUrl;
    const QString Path = QQmlFile::urlToLocalFileOrQrc(Url);
    if (Path.isEmpty()) {
        qmlWarning(q) << "backgroundImage: only local files and resources are read, not " << Url.toString();
        return;
    }
    QFile File;
    QString Why;
    if (!OpenPicture(Path, File, Why))
        return PictureFailed(Path, Why);
    QImageReader Reader(&File);
    const QSize Size = Reader.size();
    // Where the reader clips natively (JPEG), the part shown is read from
    // the file, also again after a resize: that costs less than decoding
    // the whole. Other pictures are kept decoded unless too large.
    if (Size.isValid()
        && (Reader.supportsOption(QImageIOHandler::ClipRect)
            || qint64(Size.width()) * Size.height() > MaxKeptPicturePixels)) {
        if (!Reader.canRead())
            return PictureFailed(Path, Reader.errorString());
        PicturePath = Path;
        PictureSize = Size;
        return;
    }
    QImage Image;
    if (!Reader.read(&Image))
        return PictureFailed(Path, Reader.errorString());
    Image.setDevicePixelRatio(1.0);
    Picture = Image;
    PicturePath = Path;
    PictureSize = Image.size();
}

// The part of the picture in Clip at Size, premultiplied: copied from the
// picture kept, else read from its file, clipped or scaled by the reader
// (natively for JPEG, scaled while decoding for PNG).
QImage TLumitraClockItemPrivate::MakeShown(const QRect &Clip, const QSize &Size)
{
    QImage Image;
    if (!Picture.isNull()) {
        if (Size == Clip.size())
            return Picture.copy(Clip).convertToFormat(QImage::Format_ARGB32_Premultiplied);
        // Scaled as the widget's painter scales a stretched picture.
        Image = QImage(Size, QImage::Format_ARGB32_Premultiplied);
        Image.fill(Qt::transparent);
        {
            QPainter Painter(&Image);
            Painter.setRenderHint(QPainter::SmoothPixmapTransform);
            Painter.drawImage(QRectF(QPointF(0, 0), QSizeF(Size)), Picture, QRectF(Clip));
        }
        return Image;
    }
    QFile File;
    QString Why;
    if (!OpenPicture(PicturePath, File, Why)) {
        PictureFailed(PicturePath, Why);
        return {};
    }
    QImageReader Reader(&File);
    if (Clip != QRect(QPoint(0, 0), PictureSize))
        Reader.setClipRect(Clip);
    if (Size != Clip.size())
        Reader.setScaledSize(Size);
    if (!Reader.read(&Image)) {
        PictureFailed(PicturePath, Reader.errorString());
        return {};
    }
    Image.setDevicePixelRatio(1.0);
    return Image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

// Where the picture lands, as the face places it. Only what is shown goes
// to the scene graph: the part inside the item, with a pixel around it so
// that the filter sees the same neighbours, or, stretched, the picture
// scaled to the item's device pixels once it is more than twice their size.
void TLumitraClockItemPrivate::PlacePicture(int W, int H)
{
    Frame.Picture = nullptr;
    const TLumitraPicturePlacement Place = Face.PlacePicture(PictureSize, W, H);
    if (Place.Empty())
        return;
    const QRect Image(QPoint(0, 0), PictureSize);
    const QRect Part = Place.Part;
    Frame.PictureTarget = Place.PartTarget;
    QSize Size;
    if (Place.Mode == TLumitraPicturePlacement::pmStretched) {
        const qreal Ratio = Window ? Window->effectiveDevicePixelRatio() : 1.0;
        const QSize Device(std::max(1, int(std::ceil(W * Ratio))), std::max(1, int(std::ceil(H * Ratio))));
        if (Image.width() > 2 * Device.width() || Image.height() > 2 * Device.height())
            Size = Device.boundedTo(Image.size());
    }
    const QRect Clip = Size.isValid() ? Part : Part.adjusted(-1, -1, 1, 1).intersected(Image);
    if (!Size.isValid())
        Size = Clip.size();
    if (ShownFor != PictureRevision || ShownClip != Clip || ShownSize != Size) {
        Shown = MakeShown(Clip, Size);
        ShownFor = PictureRevision;
        ShownClip = Clip;
        ShownSize = Size;
        ++ShownRevision;
    }
    if (Shown.isNull())
        return;
    // The part shown, in the pixels of the image made of it.
    const double Kx = double(Size.width()) / Clip.width(), Ky = double(Size.height()) / Clip.height();
    Frame.PictureSource = QRectF((Part.x() - Clip.x()) * Kx, (Part.y() - Clip.y()) * Ky, Part.width() * Kx,
                                 Part.height() * Ky);
    Frame.Picture = &Shown;
    Frame.PictureRevision = ShownRevision;
}

void TLumitraClockItemPrivate::BuildFrame()
{
    const int W = int(std::lround(q->width())), H = int(std::lround(q->height()));
    // The discs at the window's pixel scale (the software backend's painter
    // prepares the sizes it draws).
    Frame.Discs = Face.DiscSet(int(std::ceil(Window ? Window->effectiveDevicePixelRatio() : 1.0)));
    Face.Engine().DotDiameterRange(Frame.MinDiameter, Frame.MaxDiameter);
    Frame.Count = 0;
    Frame.Size = QSizeF(W, H);
    Frame.Background = Background;
    PlacePicture(W, H);
    // A time source that destroyed the clock leaves nothing to touch.
    if (!Face.ChooseOnScreenTime())
        return;
    const double Time = Face.FrameTime();
    Face.Engine().Frame(Time, Canvas, W, H);
    ++Frames;
    // The geometry node's texture: an atlas of the diameters the clock can
    // draw, and of any this frame drew beyond them, so that no dot lacks its
    // disc. Made here, so that the render thread only uploads it.
    if (Window && Window->rendererInterface()->graphicsApi() != QSGRendererInterface::Software) {
        int Min = Frame.MinDiameter, Max = Frame.MaxDiameter;
        for (int I = 0; I < Frame.Count; ++I) {
            Min = std::min(Min, Frame.Dots[I].X2 - Frame.Dots[I].X1);
            Max = std::max(Max, Frame.Dots[I].X2 - Frame.Dots[I].X1);
        }
        // The set's newest atlas when it holds them: a replaced one's
        // texture goes once every clock has moved on.
        Frame.Atlas = Frame.Discs->Atlas(Min, Max);
    } else {
        Frame.Atlas.reset();
    }

    if (Face.FrameShown(Time) && QAccessible::isActive()) {
        QAccessibleEvent Event(q, QAccessible::ValueChanged);
        QAccessible::updateAccessibility(&Event);
    }
    q->update();
    NextFrameAfter();
    emit q->frameBuilt();
}

TLumitraClockItem::TLumitraClockItem(QQuickItem *Parent)
    : QQuickItem(Parent), d(std::make_unique<TLumitraClockItemPrivate>(this))
{
    static const bool Installed = [] {
        QAccessible::installFactory(ClockAccessibleFactory);
        return true;
    }();
    Q_UNUSED(Installed);
    setFlag(ItemHasContents, true);
    d->UpdateImplicitSize();
    d->Face.Sample();
    // A parent given here joined its window inside QQuickItem's
    // constructor, before this class could hear of it.
    d->WatchWindow(window());
}

TLumitraClockItem::~TLumitraClockItem() = default;

bool TLumitraClockItem::active() const { return d->Active; }
int TLumitraClockItem::framesPerSecond() const { return d->Face.Engine().FramesPerSecond(); }
TLumitraClockItem::ClockStyle TLumitraClockItem::clockStyle() const
{
    return ClockStyle(d->Face.Engine().ClockStyle());
}
TLumitraClockItem::HourStyle TLumitraClockItem::hourStyle() const
{
    return HourStyle(d->Face.Engine().ClockHourStyle());
}
QColor TLumitraClockItem::clockColor() const { return TColorToQColor(d->Face.Engine().ClockColor()); }
QColor TLumitraClockItem::backgroundColor() const { return d->Background; }
QUrl TLumitraClockItem::backgroundImage() const { return d->PictureUrl; }
int TLumitraClockItem::imageSourcePointX() const { return d->Face.SourcePointX(); }
int TLumitraClockItem::imageSourcePointY() const { return d->Face.SourcePointY(); }
bool TLumitraClockItem::stretched() const { return d->Face.Stretched(); }
QString TLumitraClockItem::timeZone() const { return d->Face.TimeZone(); }
int TLumitraClockItem::about() const { return LumitraVersionMajor << 8 | LumitraVersionMinor; }
quint64 TLumitraClockItem::FrameCount() const { return d->Frames; }
quint64 TLumitraClockItem::RestCount() const { return d->Rests; }
std::shared_ptr<const LumitraHost::TDiscSet> TLumitraClockItem::DiscSet() const { return d->Frame.Discs; }
QString TLumitraClockItem::DisplayedTime() const { return d->Face.TimeText(); }
QImage TLumitraClockItem::ShownPicture() const { return d->Frame.Picture ? d->Shown : QImage(); }

void TLumitraClockItem::setActive(bool Value)
{
    if (Value == d->Active)
        return;
    d->Active = Value;
    d->UpdateRunning();
    emit activeChanged();
}

void TLumitraClockItem::setFramesPerSecond(int Value)
{
    if (Value == d->Face.Engine().FramesPerSecond())
        return;
    // The new period from the next frame on, which comes at once when the
    // period got shorter than the wait.
    if (d->Face.Engine().SetFramesPerSecond(Value) && d->Timer.isActive())
        d->Timer.start(std::min(d->Timer.remainingTime(), d->Face.Engine().FrameDelay()));
    emit framesPerSecondChanged();
}

// A setter of the engine that answers whether the picture changed, and the
// property it changes, compared before and after (a fallback may store
// another value than the one given).
#define LUMITRA_ENGINE_SETTER(Name, Type, EngineSetter, EngineType, Getter, Signal)                                    \
    void TLumitraClockItem::Name(Type Value)                                                                           \
    {                                                                                                                  \
        const auto Before = Getter();                                                                                  \
        if (d->Face.Engine().EngineSetter(EngineType(Value)))                                                          \
            d->RequestFrame();                                                                                         \
        if (Getter() != Before) {                                                                                      \
            d->UpdateImplicitSize();                                                                                   \
            emit Signal();                                                                                             \
        }                                                                                                              \
    }

LUMITRA_ENGINE_SETTER(SetValidClockStyle, ClockStyle, SetClockStyle, TLumitraEngine::TClockStyle, clockStyle,
                      clockStyleChanged)
LUMITRA_ENGINE_SETTER(SetValidHourStyle, HourStyle, SetClockHourStyle, TLumitraEngine::THourStyle, hourStyle,
                      hourStyleChanged)
#define LUMITRA_PICTURE_PROPERTY(Type, Name, ItemName)                                                               \
    Type TLumitraClockItem::ItemName() const { return d->Face.Engine().Name(); }                                       \
    LUMITRA_ENGINE_SETTER(set##Name, Type, Set##Name, Type, ItemName, ItemName##Changed)
LUMITRA_PICTURE_PROPERTIES(LUMITRA_PICTURE_PROPERTY)
#undef LUMITRA_PICTURE_PROPERTY
#undef LUMITRA_ENGINE_SETTER

// QML hands in any number for an enumeration: one that names no value is
// refused, and said so once per clock and property.
void TLumitraClockItem::setClockStyle(ClockStyle Value)
{
    if (Value != RingShapedClock && Value != TwistedClock) {
        if (!std::exchange(d->StyleWarned, true))
            qmlWarning(this) << "clockStyle: " << int(Value)
                             << " is not a LumitraClock.ClockStyle value; the style stays as it was";
        return;
    }
    SetValidClockStyle(Value);
}

void TLumitraClockItem::setHourStyle(HourStyle Value)
{
    if (Value != Hour24 && Value != Hour12) {
        if (!std::exchange(d->HourStyleWarned, true))
            qmlWarning(this) << "hourStyle: " << int(Value)
                             << " is not a LumitraClock.HourStyle value; the style stays as it was";
        return;
    }
    SetValidHourStyle(Value);
}

// Spin rates show from the next frame; they never ask for one. A NaN is
// never equal to itself, so it is compared by its bits.
#define LUMITRA_SPIN_SETTER(Name, EngineSetter, Getter, Signal)                                                        \
    void TLumitraClockItem::Name(double Value)                                                                         \
    {                                                                                                                  \
        const double Before = Getter();                                                                                \
        d->Face.Engine().EngineSetter(Value);                                                                          \
        const double After = Getter();                                                                                 \
        if (std::memcmp(&Before, &After, sizeof(double)) != 0) {                                                      \
            d->UpdateImplicitSize();                                                                                   \
            /* A clock resting till its second ends spins from the next frame. */                                    \
            if (d->Timer.isActive())                                                                                   \
                d->NextFrameAfter();                                                                                   \
            emit Signal();                                                                                             \
        }                                                                                                              \
    }

#define LUMITRA_SPIN_PROPERTY(Type, Name, ItemName)                                                                  \
    Type TLumitraClockItem::ItemName() const { return d->Face.Engine().Name(); }                                       \
    LUMITRA_SPIN_SETTER(set##Name, Set##Name, ItemName, ItemName##Changed)
LUMITRA_SPIN_PROPERTIES(LUMITRA_SPIN_PROPERTY)
#undef LUMITRA_SPIN_PROPERTY
#undef LUMITRA_SPIN_SETTER

void TLumitraClockItem::setClockColor(const QColor &Value)
{
    if (d->Face.Engine().SetClockColor(QColorToTColor(Value))) {
        d->RequestFrame();
        emit clockColorChanged();
    }
}

void TLumitraClockItem::setBackgroundColor(const QColor &Value)
{
    if (Value == d->Background)
        return;
    d->Background = Value;
    // A background that lets the scene show fades the dots in opacity.
    if (Value.alpha() == 0)
        d->Face.Engine().SetTransparentBackground();
    else
        d->Face.Engine().SetColor(QColorToTColor(Value));
    d->RequestFrame();
    emit backgroundColorChanged();
}

void TLumitraClockItem::setBackgroundImage(const QUrl &Value)
{
    if (Value == d->PictureUrl)
        return;
    d->PictureUrl = Value;
    if (isComponentComplete())
        d->LoadPicture();
    d->RequestFrame();
    emit backgroundImageChanged();
}

void TLumitraClockItem::setImageSourcePointX(int Value)
{
    if (!d->Face.SetSourcePointX(Value))
        return;
    d->RequestFrame();
    emit imageSourcePointXChanged();
}

void TLumitraClockItem::setImageSourcePointY(int Value)
{
    if (!d->Face.SetSourcePointY(Value))
        return;
    d->RequestFrame();
    emit imageSourcePointYChanged();
}

void TLumitraClockItem::setStretched(bool Value)
{
    if (!d->Face.SetStretched(Value))
        return;
    d->RequestFrame();
    emit stretchedChanged();
}

void TLumitraClockItem::setTimeZone(const QString &Value)
{
    if (!d->Face.SetTimeZone(Value, "timeZone",
                             [this](const QString &Text) { qmlWarning(this).noquote() << Text; }))
        return;
    d->RequestFrame();
    emit timeZoneChanged();
}

void TLumitraClockItem::SetTimeSource(TTimeSource Source)
{
    // The source replaced goes last: dropping it may destroy this item.
    const auto Replaced = d->Face.SetTimeSource(std::move(Source));
    // A timer waiting for the wall clock's second to end is due at the
    // next frame instead.
    if (d->Timer.isActive())
        d->NextFrameAfter();
}

void TLumitraClockItem::SetQDateTimeSource(TQDateTimeSource Source)
{
    SetTimeSource(LumitraHost::DayCountSource(std::move(Source)));
}

void TLumitraClockItem::SetEllipseObserver(TEllipseObserver Observer)
{
    d->Canvas.SetEllipseObserver(std::move(Observer));
}

void TLumitraClockItem::componentComplete()
{
    QQuickItem::componentComplete();
    d->LoadPicture();
    d->WatchWindow(window());
    d->RequestFrame();
    d->UpdateRunning();
}

void TLumitraClockItem::updatePolish()
{
    d->BuildFrame();
}

QSGNode *TLumitraClockItem::updatePaintNode(QSGNode *Old, UpdatePaintNodeData *)
{
    // Nothing to show before the first frame is built.
    if (!d->Frame.Discs) {
        delete Old;
        return nullptr;
    }
    auto *Node = static_cast<TClockNode *>(Old);
    if (!Node)
        Node = new TClockNode(window());
    Node->Update(d->Frame);
    return Node;
}

void TLumitraClockItem::geometryChange(const QRectF &New, const QRectF &Old)
{
    QQuickItem::geometryChange(New, Old);
    if (New.size() != Old.size()) {
        d->RequestFrame();
        d->UpdateRunning();
    }
}

void TLumitraClockItem::itemChange(ItemChange Change, const ItemChangeData &Value)
{
    QQuickItem::itemChange(Change, Value);
    if (Change == ItemSceneChange) {
        d->WatchWindow(Value.window);
        d->RequestFrame();
        d->UpdateRunning();
    } else if (Change == ItemVisibleHasChanged || Change == ItemDevicePixelRatioHasChanged) {
        d->RequestFrame();
        d->UpdateRunning();
    }
}
