// One frame: the background picture, then the dots; the colour notifications
// that rebuild the shade ramp; and what the worker needs to hear from the GUI
// thread.
#include "Lumitra.h"
#include "Lumitra_p.h"

#include <QtCore/QEvent>

#include <memory>

using namespace LumitraHost;

void TLumitra::Paint()
{
    TCanvas *C = Canvas();
    C->Lock();
    struct Unlock
    {
        TCanvas *C;
        ~Unlock() { C->Unlock(); }
    } Guard{C};

    const TGraphic *Graphic = d->FBackgroundImage.Graphic();
    if (!Graphic)
        d->FSourceBitmap.reset();
    if (Graphic) {
        if (d->FImageSourcePointX != 0 || d->FImageSourcePointY != 0) {
            // The picture from the source point to (Width, Height), scaled to
            // the whole control. Only the part of the picture within that
            // rectangle is converted, and kept while the picture and the
            // rectangle stay the same.
            const QRect Source = RectFromEdges(d->FImageSourcePointX, d->FImageSourcePointY, Width(), Height());
            const QRect Part = Source.intersected(QRect(0, 0, Graphic->Width(), Graphic->Height()));
            if (Part.isEmpty()) {
                d->FSourceBitmap.reset();
            } else {
                if (!d->FSourceBitmap || d->FSourceRevision != d->FBackgroundImage.Revision()
                    || d->FSourcePart != Part) {
                    d->FSourceBitmap.reset();
                    auto Bitmap = std::make_unique<TBitmap>();
                    Bitmap->Assign(Graphic, Part);
                    // A picture that cannot be converted costs this frame
                    // its dots, and the angles stay where they are.
                    if (Bitmap->Empty())
                        return;
                    d->FSourceBitmap = std::move(Bitmap);
                    d->FSourceRevision = d->FBackgroundImage.Revision();
                    d->FSourcePart = Part;
                }
                C->CopyRect(RectFromEdges(0, 0, Width(), Height()), d->FSourceBitmap->GetCanvas(),
                            Source.translated(-Part.topLeft()));
            }
        } else if (d->FStretched) {
            C->StretchDraw(RectFromEdges(0, 0, Width(), Height()), Graphic);
        } else {
            C->Draw(0, 0, Graphic);
        }
    }
    d->PrepareDiscs();
    d->Engine.Frame(d->SampleTime(), *C, Width(), Height());
}

void TLumitra::WndProc(TMessage &Message)
{
    TCustomControl::WndProc(Message);
    // Also when the colour did not really change.
    if (Message.Msg == CM_PARENTCOLORCHANGED || Message.Msg == CM_COLORCHANGED) {
        d->Engine.SetColor(Color());
        Invalidate();
    }
}

// Between two frames only the dots move, inside an area fixed by the
// properties and the size; the rest is the plain background fill, the same
// in every frame. A background picture, or a fill Qt does for us, is
// repainted whole.
QRect TLumitra::RepaintArea() const
{
    int Left = 0, Top = 0, Right = 0, Bottom = 0;
    if (d->FBackgroundImage.Graphic() || !testAttribute(Qt::WA_OpaquePaintEvent)
        || !d->Engine.DotArea(Width(), Height(), Left, Top, Right, Bottom))
        return rect();
    return RectFromEdges(Left, Top, Right, Bottom).intersected(rect());
}

void TLumitra::RepaintRequestTaken()
{
    d->FThread->RequestTaken();
}

void TLumitra::showEvent(QShowEvent *Event)
{
    TCustomControl::showEvent(Event);
    UpdateShowing();
}

void TLumitra::hideEvent(QHideEvent *Event)
{
    TCustomControl::hideEvent(Event);
    UpdateShowing();
}

void TLumitra::resizeEvent(QResizeEvent *Event)
{
    TCustomControl::resizeEvent(Event);
    UpdateShowing();
}

void TLumitra::changeEvent(QEvent *Event)
{
    TCustomControl::changeEvent(Event);
    if (Event->type() == QEvent::WindowStateChange)
        UpdateShowing();
}

bool TLumitra::eventFilter(QObject *Watched, QEvent *Event)
{
    if (Watched == d->FWatchedWindow && Event->type() == QEvent::WindowStateChange)
        UpdateShowing();
    return TCustomControl::eventFilter(Watched, Event);
}

// A window first shown minimised sends its children no hide event, and a
// clock of no area is visible: both are looked at here, as is the window
// itself, which changes when an ancestor is reparented (the clock is then
// hidden and shown again).
void TLumitra::UpdateShowing()
{
    if (!d->FThread)
        return;
    QWidget *Window = window();
    QPointer<QWidget> &Watched = d->FWatchedWindow;
    if (Window != Watched && !(Window == this && !Watched)) {
        if (Watched)
            Watched->removeEventFilter(this);
        Watched = Window != this ? Window : nullptr;
        if (Watched)
            Watched->installEventFilter(this);
    }
    const bool Showing = isVisible() && !(Window->windowState() & Qt::WindowMinimized)
                         && width() > 0 && height() > 0;
    d->FThread->SetShowing(Showing);
}
