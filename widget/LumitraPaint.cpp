// One frame: the background picture, then the dots; the colour notifications
// that rebuild the shade ramp; and what the worker needs to hear from the GUI
// thread.
#include "DateUtils.h"
#include "Lumitra.h"
#include "Lumitra_p.h"
#include "TTakingList.h"

#include <QtCore/QEvent>
#include <QtCore/QPointer>
#include <QtCore/QTimer>
#include <QtGui/QAccessible>
#include <QtWidgets/QApplication>

#include <algorithm>
#include <chrono>
#include <memory>
#include <optional>
#include <tuple>
#include <utility>

using namespace LumitraHost;

// The frame's time is chosen before the painter is made: a time source set
// in code is the application's code, and runs where it can do the least
// harm. Running clocks take it when their frame is scheduled, outside any
// paint; RenderTo takes it before Qt's render starts. A paint with no time
// taken for it samples here (the one call of a time source inside a paint:
// it may do anything but destroy the clock or its window, which Qt cannot
// survive while it paints them).
void TLumitra::BeforePaint()
{
    if (PaintOnScreen())
        d->Face.ChooseOnScreenTime();
    else
        d->Face.ChooseOffscreenTime();
}

void TLumitra::BeforeRender()
{
    d->Face.PresampleOffscreen();
}

void TLumitra::Paint()
{
    const bool OnScreen = PaintOnScreen();
    TLumitraFace &Face = d->Face;
    const TDateTime Time = Face.FrameTime();
    const bool Unplanned = Face.TakeUnplanned();

    TCanvas *C = Canvas();
    C->Lock();
    struct Unlock
    {
        TCanvas *C;
        ~Unlock() { C->Unlock(); }
    } Guard{C};

    const TGraphic *Graphic = d->FBackgroundImage.Graphic();
    const TLumitraPicturePlacement Place =
        Graphic ? Face.PlacePicture(QSize(Graphic->Width(), Graphic->Height()), Width(), Height())
                : TLumitraPicturePlacement();
    if (Place.Mode != TLumitraPicturePlacement::pmSourcePoint)
        d->FSourceBitmap.reset();
    switch (Place.Mode) {
    case TLumitraPicturePlacement::pmNone:
        break;
    case TLumitraPicturePlacement::pmSourcePoint:
        // Only the part of the picture that shows is converted, and kept
        // while the picture and the part stay the same.
        if (!d->FSourceBitmap || d->FSourceRevision != d->FBackgroundImage.Revision()
            || d->FSourcePart != Place.Part) {
            d->FSourceBitmap.reset();
            auto Bitmap = std::make_unique<TBitmap>();
            Bitmap->Assign(Graphic, Place.Part);
            // A picture that cannot be converted costs this frame its dots,
            // and the angles stay where they are.
            if (Bitmap->Empty())
                return;
            d->FSourceBitmap = std::move(Bitmap);
            d->FSourceRevision = d->FBackgroundImage.Revision();
            d->FSourcePart = Place.Part;
        }
        C->CopyRect(Place.Area, d->FSourceBitmap->GetCanvas(), Place.Source.translated(-Place.Part.topLeft()));
        break;
    case TLumitraPicturePlacement::pmStretched:
        C->StretchDraw(Place.Area, Graphic);
        break;
    case TLumitraPicturePlacement::pmOwnSize:
        C->Draw(Place.Area.x(), Place.Area.y(), Graphic);
        break;
    }
    d->PrepareDiscs();
    d->Face.Engine().Frame(Time, *C, Width(), Height());

    if (!OnScreen) {
        // The frame on screen is a step behind the engine now: a repaint
        // already scheduled for it reaches wherever a frame's dots can.
        if (Face.FrameScheduled())
            update(d->EveryDotArea() | d->FDotsShown);
        return;
    }
    if (Face.FrameShown(Time) && QAccessible::isActive()) {
        QAccessibleValueChangeEvent Event(this, Face.TimeText());
        QAccessible::updateAccessibility(&Event);
    }

    // A paint that covered every dot shown before erased them; otherwise
    // they may still stand where it did not reach.
    int Left, Top, Right, Bottom;
    const QRect Drawn = d->Face.Engine().DrawnDotBounds(Left, Top, Right, Bottom)
                            ? RectFromEdges(Left, Top, Right, Bottom).adjusted(-1, -1, 1, 1)
                            : QRect();
    const QRect Before = d->FDotsShown.intersected(rect());
    d->FDotsShown = Before.isEmpty() || PaintedRect().contains(Before) ? Drawn : Before | Drawn;
    // A time other than the one the repaint was scheduled with may have
    // moved the dots past what this paint covers.
    if (Unplanned && !PaintedRect().contains(Drawn.intersected(rect())))
        update(Drawn);
}

void TLumitra::WndProc(TMessage &Message)
{
    TCustomControl::WndProc(Message);
    // Also when the colour did not really change.
    if (Message.Msg == CM_PARENTCOLORCHANGED || Message.Msg == CM_COLORCHANGED) {
        d->Face.Engine().SetColor(Color());
        Invalidate();
    }
}

// Between two frames only the dots move; the rest is the plain background
// fill, the same in every frame. The repaint a worker asks for covers the
// dots shown and those of the next frame, when the engine can tell where
// they go (the model stays within its second), else the area any frame's
// dots can reach. The time of that frame is taken now, so that the frame
// drawn is the one the area was worked out for, and so that the time source
// runs outside the paint. A background picture, or a fill Qt does for us,
// is repainted whole. Empty when the clock went while its source ran.
std::optional<QRect> TLumitraPrivate::RepaintArea()
{
    bool Gone = false;
    const TLumitra::TDateTime Time = Face.Sample(&Gone);
    if (Gone)
        return std::nullopt;
    return ScheduleFrame(Time);
}

// The next paint on screen shows a frame of Time; the part of the clock it
// must cover.
QRect TLumitraPrivate::ScheduleFrame(TLumitra::TDateTime Time)
{
    Face.ScheduleFrame(Time);
    if (FBackgroundImage.Graphic() || !q->testAttribute(Qt::WA_OpaquePaintEvent))
        return q->rect();
    int Left = 0, Top = 0, Right = 0, Bottom = 0;
    QRect Next;
    if (Face.Engine().NextDotBounds(Time, q->Width(), q->Height(), Left, Top, Right, Bottom))
        Next = RectFromEdges(Left, Top, Right, Bottom).adjusted(-1, -1, 1, 1);
    else
        Next = EveryDotArea();
    return (Next | FDotsShown).intersected(q->rect());
}

// Where the dots of any frame can reach; the whole clock where the model
// has no bound.
QRect TLumitraPrivate::EveryDotArea() const
{
    int Left = 0, Top = 0, Right = 0, Bottom = 0;
    if (Face.Engine().DotArea(q->Width(), q->Height(), Left, Top, Right, Bottom))
        return RectFromEdges(Left, Top, Right, Bottom).intersected(q->rect());
    return q->rect();
}

// Asks for the repaint of a requested frame; false when the clock went
// while its time source ran.
bool TLumitraPrivate::RepaintRequestedFrame()
{
    QRect Area;
    if (!TakeRequestedFrame(Area))
        return false;
    if (!Area.isEmpty())
        q->update(Area);
    return true;
}

// The frame a worker asked for: its time sampled and scheduled, and in Area
// the part of the clock to update (empty when the clock rests); false when
// the clock went while its time source ran.
bool TLumitraPrivate::TakeRequestedFrame(QRect &Area)
{
    Area = QRect();
    bool Gone = false;
    const TLumitra::TDateTime Time = Face.Sample(&Gone);
    if (Gone)
        return false;
    // A clock that stands still repaints when the second shown changes, or
    // a property does (its setter repaints then), not every frame.
    if (Face.Rests(Time)) {
        // The wall clock's second ends when it ends: until then the worker
        // need not ask at all. Another source may change at any time.
        if (!Face.HasTimeSource() && FThread)
            FThread->RestUntil(std::chrono::steady_clock::now()
                               + std::chrono::milliseconds(1000 - MilliSecondOfTheDay(Time) % 1000));
        return true;
    }
    Area = ScheduleFrame(Time);
    return true;
}

// A new spin rate moves the next frame's dots elsewhere than a repaint
// already scheduled expects.
void TLumitraPrivate::SpinChanged()
{
    if (Face.FrameScheduled())
        q->update();
    if (FThread)
        FThread->StopResting();
}

// The workers of clocks with one frame period wake together on the frame
// grid, but up to a few milliseconds apart, and the GUI thread would take
// each request in a pass of its own: one window repaint and flush per clock.
// Requests are therefore held, per period, until every running clock of
// that period has asked (or a quarter period has passed, for a worker that
// is late or one that has just stopped), and the clocks are updated
// together, so that Qt merges them into one repaint of the window.
//
// Qt merges the areas of the clocks of a window into one region, and one
// rectangle at a time goes fast only where it extends the region's last
// band. So the clocks are updated in the window's reading order, and the
// clocks of one row (the same top and height in the window) update the same
// rows of pixels, those that any of them needs: the region of a grid of
// clocks then grows in constant time per clock instead of in time linear in
// the clocks before it.
//
// Taking a frame calls the clock's time source, which may do anything:
// destroy clocks and windows, make clocks of new periods, run an event loop
// in which this batch is flushed again. So the clocks being taken are moved
// to one taking list (TTakingList), a clock that goes is blanked out of it
// and of the updates waiting, and no group is held across a call.
class TRepaintBatch : public QObject
{
public:
    static TRepaintBatch *Instance()
    {
        static QPointer<TRepaintBatch> Batch;
        if (!Batch && QCoreApplication::instance())
            Batch = new TRepaintBatch(QCoreApplication::instance());
        return Batch;
    }

    // A running clock of the period (ms, above 0) is expected in each of its
    // batches.
    void Join(int Period)
    {
        TGroup &G = Group(Period);
        ++G.Members;
        G.Waiting.reserve(std::size_t(G.Members));
        ++FMembers;
        FTaking.Reserve(FMembers);
        FUpdates.reserve(FMembers);
    }
    void Leave(int Period)
    {
        TGroup &G = Group(Period);
        --G.Members;
        --FMembers;
        if (!G.Waiting.empty() && int(G.Waiting.size()) >= G.Members)
            Flush(G);
    }

    void Add(TLumitraPrivate *Clock, int Period)
    {
        TGroup &G = Group(Period);
        G.Waiting.push_back(Clock);
        if (int(G.Waiting.size()) >= G.Members) {
            Flush(G);
            return;
        }
        const auto Hold = std::chrono::milliseconds(std::clamp(Period / 4, 2, 8));
        if (!FTimer.isActive() || FTimer.remainingTimeAsDuration() > Hold)
            FTimer.start(Hold);
    }
    void Remove(TLumitraPrivate *Clock)
    {
        for (TGroup &G : FGroups)
            std::erase(G.Waiting, Clock);
        FTaking.Blank(Clock);
        for (TUpdate &U : FUpdates)
            if (U.Clock == Clock)
                U.Clock = nullptr;
    }

private:
    struct TGroup
    {
        int Period;
        int Members = 0;
        std::vector<TLumitraPrivate *> Waiting;
    };
    // A clock's area to update, and where the clock lies in its window.
    struct TUpdate
    {
        TLumitraPrivate *Clock;
        QRect Area;
        const QWidget *Window;
        QPoint At;
        int Height;
    };

    explicit TRepaintBatch(QObject *Parent) : QObject(Parent)
    {
        FGroups.reserve(8);
        FTimer.setSingleShot(true);
        FTimer.setTimerType(Qt::PreciseTimer);
        connect(&FTimer, &QTimer::timeout, this, [this] {
            for (TGroup &G : FGroups)
                MoveToTaking(G);
            Take();
        });
    }

    TGroup &Group(int Period)
    {
        for (TGroup &G : FGroups) {
            if (G.Period == Period)
                return G;
        }
        // Groups are few (one per period in use) and kept once made.
        return FGroups.emplace_back(TGroup{Period, 0, {}});
    }

    void MoveToTaking(TGroup &G)
    {
        FTaking.Append(G.Waiting.begin(), G.Waiting.end());
        G.Waiting.clear();
    }
    void Flush(TGroup &G)
    {
        MoveToTaking(G);
        Take();
    }
    void Take()
    {
        // A pass run by a time source meanwhile handles only its own.
        const std::size_t Start = FUpdates.size();
        FTaking.Take([this](TLumitraPrivate *Clock) {
            Clock->FBatched = false;
            QRect Area;
            if (Clock->TakeRequestedFrame(Area) && !Area.isEmpty())
                FUpdates.push_back({Clock, Area, nullptr, QPoint(), 0});
        });
        Update(Start);
        FUpdates.resize(Start);
    }

    // Updates the areas from Start on, in reading order, a row of clocks
    // over the same rows of pixels. Nothing here calls out.
    void Update(std::size_t Start)
    {
        const auto First = FUpdates.begin() + std::ptrdiff_t(Start);
        for (auto U = First; U != FUpdates.end(); ++U) {
            if (!U->Clock)
                continue;
            const QWidget *Clock = U->Clock->q;
            U->Window = Clock->window();
            U->At = Clock->mapTo(U->Window, QPoint(0, 0));
            U->Height = Clock->height();
        }
        const auto Key = [](const TUpdate &U) {
            return std::make_tuple(U.Clock != nullptr, quintptr(U.Window), U.At.y(), U.Height, U.At.x());
        };
        std::sort(First, FUpdates.end(), [&](const TUpdate &A, const TUpdate &B) { return Key(A) < Key(B); });
        for (auto Row = First; Row != FUpdates.end();) {
            auto End = Row;
            int Top = Row->Area.top(), Bottom = Row->Area.bottom();
            while (End != FUpdates.end() && End->Clock && End->Window == Row->Window && End->At.y() == Row->At.y()
                   && End->Height == Row->Height) {
                Top = std::min(Top, End->Area.top());
                Bottom = std::max(Bottom, End->Area.bottom());
                ++End;
            }
            if (End == Row) {
                ++Row;
                continue;
            }
            for (; Row != End; ++Row)
                Row->Clock->q->update(QRect(QPoint(Row->Area.left(), Top), QPoint(Row->Area.right(), Bottom)));
        }
    }

    QTimer FTimer;
    std::vector<TGroup> FGroups;
    std::size_t FMembers = 0;
    TTakingList<TLumitraPrivate> FTaking;
    std::vector<TUpdate> FUpdates;
};

void TLumitraPrivate::ScheduleRequestedRepaint()
{
    // Frames back to back, and clocks no longer running, are not held.
    TRepaintBatch *Batch = FBatchPeriod > 0 ? TRepaintBatch::Instance() : nullptr;
    if (!Batch) {
        RepaintRequestedFrame();
        return;
    }
    if (FBatched)
        return;
    FBatched = true;
    Batch->Add(this, FBatchPeriod);
}

// A clock is counted in the batches of its period while its worker runs:
// active, seen, with a worker, and not painting back to back.
void TLumitraPrivate::UpdateRepaintBatch()
{
    const int Period = FActive && FShowing && !FWorkerMissing ? std::max(Face.Engine().FrameDelay(), 0) : 0;
    if (Period == FBatchPeriod)
        return;
    TRepaintBatch *Batch = TRepaintBatch::Instance();
    if (!Batch)
        return;
    const int Old = std::exchange(FBatchPeriod, Period);
    if (Period > 0)
        Batch->Join(Period);
    if (Old > 0)
        Batch->Leave(Old);
}

void TLumitraPrivate::LeaveRepaintBatch()
{
    TRepaintBatch *Batch = TRepaintBatch::Instance();
    if (Batch)
        Batch->Remove(this);
    FBatched = false;
    if (Batch && FBatchPeriod > 0)
        Batch->Leave(FBatchPeriod);
    FBatchPeriod = 0;
}

void TLumitra::showEvent(QShowEvent *Event)
{
    TCustomControl::showEvent(Event);
    d->UpdateShowing();
}

void TLumitra::hideEvent(QHideEvent *Event)
{
    TCustomControl::hideEvent(Event);
    d->UpdateShowing();
}

void TLumitra::resizeEvent(QResizeEvent *Event)
{
    TCustomControl::resizeEvent(Event);
    d->UpdateShowing();
}

void TLumitra::changeEvent(QEvent *Event)
{
    TCustomControl::changeEvent(Event);
    if (Event->type() == QEvent::WindowStateChange)
        d->UpdateShowing();
}

bool TLumitra::eventFilter(QObject *Watched, QEvent *Event)
{
    if (Watched == d->FWatchedWindow && Event->type() == QEvent::WindowStateChange)
        d->UpdateShowing();
    return TCustomControl::eventFilter(Watched, Event);
}

// A window first shown minimised sends its children no hide event, and a
// clock of no area is visible: both are looked at here, as is the window
// itself, which changes when an ancestor is reparented (the clock is then
// hidden and shown again).
void TLumitraPrivate::UpdateShowing()
{
    if (!FThread)
        return;
    QWidget *Window = q->window();
    QPointer<QWidget> &Watched = FWatchedWindow;
    if (Window != Watched && !(Window == q && !Watched)) {
        if (Watched)
            Watched->removeEventFilter(q);
        Watched = Window != q ? Window : nullptr;
        if (Watched)
            Watched->installEventFilter(q);
    }
    const bool Showing = q->isVisible() && !(Window->windowState() & Qt::WindowMinimized) && q->width() > 0
                         && q->height() > 0;
    FThread->SetShowing(Showing);
    FShowing = Showing;
    if (Showing && FActive && FWorkerMissing)
        StartWorker();
    // A frame scheduled before the clock was hidden is not shown late.
    if (!Showing)
        Face.DropScheduledFrame();
    UpdateRepaintBatch();
}
