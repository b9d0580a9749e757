#include "TCustomControl.h"
#include "TCanvas.h"
#include "TRepaintRequest.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QEvent>
#include <QtWidgets/QGraphicsProxyWidget>
#include <QtCore/QPointer>
#include <QtGui/QBackingStore>
#include <QtGui/QPaintEvent>
#include <QtGui/QPainter>

#include <exception>

namespace LumitraHost {

TCustomControl::TCustomControl(QWidget *Parent)
    : QWidget(Parent), FCanvas(std::make_unique<TCanvas>()), FGuiThread(std::this_thread::get_id()),
      FRepaintRequest(std::make_unique<TRepaintRequest>(this))
{
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Window);
    UpdateOpaque();
    FNotifiedColor = ColorValue();
    FNotifiedParentColor = ParentColor();
}

TCustomControl::~TCustomControl() = default;

void TCustomControl::SetWidth(int Value)
{
    resize(Value, height());
}

void TCustomControl::SetHeight(int Value)
{
    resize(width(), Value);
}

TColor TCustomControl::Color() const
{
    return QColorToTColor(ColorValue());
}

QColor TCustomControl::ColorValue() const
{
    return palette().color(QPalette::Window);
}

void TCustomControl::SetColorValue(const QColor &Value)
{
    QPalette Palette = palette();
    Palette.setColor(QPalette::Window, Value);
    setPalette(Palette);
}

bool TCustomControl::ParentColor() const
{
    return !testAttribute(Qt::WA_SetPalette);
}

void TCustomControl::SetParentColor(bool Value)
{
    if (Value == ParentColor())
        return;
    if (Value) {
        // An empty palette resolves against the inherited one entirely.
        setPalette(QPalette());
    } else {
        // Keep the colour now shown, but as the control's own.
        QPalette Own = palette();
        Own.setColor(QPalette::Window, Own.color(QPalette::Window));
        setPalette(Own);
    }
}

bool TCustomControl::RepaintPending() const
{
    return FRepaintRequest->Pending();
}

void TCustomControl::Invalidate()
{
    update();
}

void TCustomControl::Repaint()
{
    if (std::this_thread::get_id() == FGuiThread) {
        repaint();
        return;
    }
    FRepaintRequest->Post();
}

namespace {

// Runs one step of a paint or render: no exception may cross Qt's event
// handling, where it would end the application or leave the target's
// painter open for good.
void Guarded(void (TCustomControl::*Step)(), TCustomControl *Self, const char *What)
{
    try {
        (Self->*Step)();
    } catch (const std::exception &E) {
        qWarning("TCustomControl: a %s failed: %s", What, E.what());
    } catch (...) {
        qWarning("TCustomControl: a %s failed", What);
    }
}

} // namespace

void TCustomControl::RenderTo(QPaintDevice *Target, const QPoint &Offset)
{
    const QPointer<TCustomControl> Alive(this);
    Guarded(&TCustomControl::BeforeRender, this, "render");
    if (Alive)
        render(Target, Offset, QRegion(), QWidget::DrawWindowBackground);
}

void TCustomControl::WndProc(TMessage &Message)
{
    Q_UNUSED(Message);
}

bool TCustomControl::event(QEvent *Event)
{
    const QEvent::Type Type = Event->type();
    const bool Handled = QWidget::event(Event);
    if (Type == QEvent::PaletteChange)
        UpdateOpaque();
    if (Type == QEvent::ParentChange || Type == QEvent::PaletteChange) {
        TMessage Message;
        // A palette change of a control with a palette of its own is its own
        // colour; otherwise it came down from the parent.
        Message.Msg = (Type == QEvent::PaletteChange && testAttribute(Qt::WA_SetPalette))
                          ? CM_COLORCHANGED
                          : CM_PARENTCOLORCHANGED;
        WndProc(Message);
        NotifyColor();
    }
    return Handled;
}

void TCustomControl::NotifyColor()
{
    const QColor Now = ColorValue();
    const bool NowParent = ParentColor();
    const bool ColorMoved = Now != FNotifiedColor;
    const bool ParentMoved = NowParent != FNotifiedParentColor;
    FNotifiedColor = Now;
    FNotifiedParentColor = NowParent;
    if (ColorMoved)
        Q_EMIT ColorChanged(Now);
    if (ParentMoved)
        Q_EMIT ParentColorChanged(NowParent);
}

// A solid, opaque colour covers the whole control: the paint fills it
// itself, with the painter it draws with, and Qt neither fills it first nor
// paints what lies beneath. Any other brush is left to Qt's own fill.
void TCustomControl::UpdateOpaque()
{
    const QBrush &Fill = palette().brush(backgroundRole());
    setAttribute(Qt::WA_OpaquePaintEvent, Fill.style() == Qt::SolidPattern && Fill.isOpaque());
}

void TCustomControl::paintEvent(QPaintEvent *Event)
{
    // Widgets paint through a redirection: to the backing store on screen,
    // to the target of a grab or render() otherwise.
    QWidget *Window = window();
    QBackingStore *Store = Window->backingStore();
    FPaintOnScreen =
        Window->graphicsProxyWidget() != nullptr || (Store && redirected(nullptr) == Store->paintDevice());
    const QPointer<TCustomControl> Alive(this);
    Guarded(&TCustomControl::BeforePaint, this, "paint");
    if (!Alive)
        return;
    QPainter Painter(this);
    if (testAttribute(Qt::WA_OpaquePaintEvent))
        Painter.fillRect(rect(), palette().brush(backgroundRole()));
    FCanvas->SetPainter(&Painter);
    FPaintedRect = Event->region().rectCount() == 1 ? Event->rect() : QRect();
    struct Unbind
    {
        TCanvas &C;
        QRect &Painted;
        bool &OnScreen;
        ~Unbind()
        {
            C.SetPainter(nullptr);
            Painted = QRect();
            OnScreen = false;
        }
    } Guard{*FCanvas, FPaintedRect, FPaintOnScreen};
    Guarded(&TCustomControl::Paint, this, "paint");
}

} // namespace LumitraHost
