// TCustomControl: a windowed control with a canvas of its own, over QWidget.
// Color is the palette's window colour, filled before every paint (by the
// paint itself when the colour is opaque, else by Qt's autoFillBackground);
// ParentColor means the palette is inherited. Qt's parent and palette change
// events reach WndProc as the two colour notifications.
#pragma once

#include "HostGlobal.h"
#include "TColor.h"

#include <QtCore/QRect>
#include <QtWidgets/QWidget>
#include <memory>
#include <thread>

namespace LumitraHost {

class TCanvas;
class TRepaintRequest;

struct TMessage
{
    unsigned Msg = 0;
};

// The control was placed in a parent, or the colour it inherits changed.
inline constexpr unsigned CM_PARENTCOLORCHANGED = 0xB009;
// The control's own colour changed.
inline constexpr unsigned CM_COLORCHANGED = 0xB00D;

class LUMITRA_EXPORT TCustomControl : public QWidget
{
    Q_OBJECT
    // Designer edits the palette itself; these two name the same state for
    // code and for tools that set properties by name.
    Q_PROPERTY(QColor Color READ ColorValue WRITE SetColorValue NOTIFY ColorChanged DESIGNABLE false STORED false)
    Q_PROPERTY(bool ParentColor READ ParentColor WRITE SetParentColor NOTIFY ParentColorChanged DESIGNABLE false STORED false)

public:
    explicit TCustomControl(QWidget *Parent = nullptr);
    ~TCustomControl() override;

    int Width() const { return width(); }
    int Height() const { return height(); }
    void SetWidth(int Value);
    void SetHeight(int Value);

    TColor Color() const;
    QColor ColorValue() const;
    void SetColorValue(const QColor &Value);
    void SetColorValue(TColor Value) { SetColorValue(TColorToQColor(Value)); }
    bool ParentColor() const;
    void SetParentColor(bool Value);

    TCanvas *Canvas() { return FCanvas.get(); }

    // Requests a paint of the whole control later, on the GUI thread.
    void Invalidate();
    // Paints the whole control now when called on the GUI thread. From any
    // other thread it asks the GUI thread to paint the control and returns
    // at once; while one such request is pending, further ones are dropped.
    void Repaint();
    // A request made by Repaint from another thread has not yet been taken
    // up by the GUI thread.
    bool RepaintPending() const;
    // The request Repaint posts from other threads, for a thread that asks
    // for repaints directly; it lives as long as the control.
    TRepaintRequest &RepaintRequest() { return *FRepaintRequest; }

    // Renders one frame of the control into Target at Offset, exactly as a
    // paint on screen does (background fill included).
    void RenderTo(QPaintDevice *Target, const QPoint &Offset = QPoint());

Q_SIGNALS:
    // Each after a real change of the value read back, whatever changed it
    // (the setters, the palette, the parent's colour).
    void ColorChanged(const QColor &Value);
    void ParentColorChanged(bool Value);

protected:
    // Draws over a background already filled with Color; the canvas is bound
    // to the paint's painter.
    virtual void Paint() {}
    // Before the painter is made: the place to call out to the
    // application's code, which may destroy the control (Paint is then not
    // called). PaintOnScreen already answers here.
    virtual void BeforePaint() {}
    // The same before RenderTo starts Qt's render; Paint is not called when
    // the control went meanwhile.
    virtual void BeforeRender() {}
    // During Paint: the rectangle the paint covers when it is one rectangle
    // (control coordinates); empty when it is not, or outside a paint.
    QRect PaintedRect() const { return FPaintedRect; }
    // During Paint: the paint goes to the screen (the window's backing
    // store, or the scene of a graphics proxy the control is shown in), not
    // into a grab or another target of render().
    bool PaintOnScreen() const { return FPaintOnScreen; }
    virtual void WndProc(TMessage &Message);
    bool event(QEvent *Event) override;
    void paintEvent(QPaintEvent *Event) override;

private:
    void UpdateOpaque();
    void NotifyColor();

    // Held apart so that the public header needs no drawing or threading
    // types.
    const std::unique_ptr<TCanvas> FCanvas;
    const std::thread::id FGuiThread;
    QRect FPaintedRect;
    bool FPaintOnScreen = false;
    // The values last announced by ColorChanged and ParentColorChanged.
    QColor FNotifiedColor;
    bool FNotifiedParentColor = true;
    // Destroyed before the widget, so a request still pending never reaches
    // it.
    const std::unique_ptr<TRepaintRequest> FRepaintRequest;
};

} // namespace LumitraHost
