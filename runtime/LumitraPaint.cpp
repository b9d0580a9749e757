// One frame: the background picture, then the dots; the colour notifications
// that rebuild the shade ramp; and what the worker needs to hear from the GUI
// thread.
#include "Lumitra.h"
#include "Lumitra_p.h"

#include <QtCore/QEvent>
#include <QtCore/QPointer>
#include <QtCore/QTimer>
#include <QtWidgets/QApplication>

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
    d->AnnounceTime();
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

// The workers of clocks with one frame period wake together on the frame
// grid, but a few hundred microseconds apart, and the GUI thread would take
// each request in a pass of its own: one window repaint and flush per clock.
// Requests are therefore held for a moment and the clocks updated together,
// so that Qt merges them into one repaint of the window.
class TRepaintBatch : public QObject
{
public:
    static constexpr int HoldMs = 2;

    static TRepaintBatch *Instance()
    {
        static QPointer<TRepaintBatch> Batch;
        if (!Batch && QCoreApplication::instance())
            Batch = new TRepaintBatch(QCoreApplication::instance());
        return Batch;
    }

    void Add(TLumitra *Clock)
    {
        FClocks.push_back(Clock);
        if (!FTimer.isActive())
            FTimer.start();
    }
    void Remove(TLumitra *Clock) { std::erase(FClocks, Clock); }

private:
    explicit TRepaintBatch(QObject *Parent) : QObject(Parent)
    {
        FClocks.reserve(64);
        FTimer.setSingleShot(true);
        FTimer.setTimerType(Qt::PreciseTimer);
        FTimer.setInterval(HoldMs);
        connect(&FTimer, &QTimer::timeout, this, [this] {
            for (TLumitra *Clock : FClocks) {
                Clock->d->FBatched = false;
                Clock->update(Clock->RepaintArea());
            }
            FClocks.clear();
        });
    }

    QTimer FTimer;
    std::vector<TLumitra *> FClocks;
};

void TLumitra::ScheduleRequestedRepaint()
{
    // Frames back to back are not held.
    TRepaintBatch *Batch = d->Engine.FrameDelay() > 0 ? TRepaintBatch::Instance() : nullptr;
    if (!Batch) {
        update(RepaintArea());
        return;
    }
    if (d->FBatched)
        return;
    d->FBatched = true;
    Batch->Add(this);
}

void TLumitra::LeaveRepaintBatch()
{
    if (!d->FBatched)
        return;
    d->FBatched = false;
    if (TRepaintBatch *Batch = TRepaintBatch::Instance())
        Batch->Remove(this);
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
