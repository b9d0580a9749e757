// The state of a TLumitra behind its public header: the engine, the worker,
// the background picture and what the paint keeps between frames.
#pragma once

#include "ClockThread.h"
#include "Lumitra.h"
#include "LumitraEngine.h"
#include "LumitraTime.h"
#include "TDiscCache.h"
#include "TGraphics.h"

#include <QtCore/QPointer>
#include <QtWidgets/QWidget>
#include <memory>

// Gives every TLumitra its screen-reader interface; idempotent.
void InstallLumitraAccessibility();

class LUMITRA_EXPORT TLumitraPrivate
{
public:
    TLumitraPrivate(TLumitra *Owner, LumitraHost::TColor Background);

    TLumitra *const q;

    static TLumitraPrivate *Of(TLumitra *Clock) { return Clock->d.get(); }

    // The time to show: the time source's, else the wall clock of the time
    // zone. A source that throws leaves the last time it gave. *Gone becomes
    // true when the clock was destroyed while its source ran: the caller
    // then touches nothing of it.
    TLumitra::TDateTime SampleTime(bool *Gone = nullptr) { return FFrameTime.Sample(Gone); }
    // The time of the frame on screen, as a screen reader reads it; never
    // asks the time source.
    QString TimeText() const;
    // Tells a screen reader of the new time, once for each minute shown.
    void AnnounceTime(TLumitra::TDateTime Time);
    // The discs for the engine's current ramp.
    void PrepareDiscs();
    // Resumes the worker, making its thread at the first call. Where the
    // system gives no thread, says so once and tries again at the next show
    // or Active = true, and every second while the clock is seen.
    void StartWorker();

    TLumitraEngine Engine;
    LumitraHost::TPicture FBackgroundImage;
    int FImageSourcePointX = 0;
    int FImageSourcePointY = 0;
    bool FActive = false;
    bool FStretched = false;
    const qint16 FAbout;

    // The window whose minimising the clock watches, when it is not its own.
    QPointer<QWidget> FWatchedWindow;

    // The time of each frame: a source set in code, else "now" in TimeZone.
    TLumitraFrameTime FFrameTime{"TLumitra"};
    // The minute last announced to screen readers (days x 1440 + minute of
    // the day); none before the first frame.
    qint64 FAnnouncedMinute = -1;
    bool FAnnounced = false;
    // Announcements due so far; sent only while a screen reader listens.
    unsigned FAnnouncements = 0;

    // A requested repaint waits in the batch of its frame (see
    // ScheduleRequestedRepaint).
    bool FBatched = false;
    // The period whose batches count this clock as running; 0 when none.
    int FBatchPeriod = 0;
    // Whether the clock can be seen, as last told to the worker.
    bool FShowing = false;
    // Active, but the worker's thread could not be made yet.
    bool FWorkerMissing = false;
    bool FWorkerWarned = false;
    bool FWorkerRetry = false;
    // The time of the frame whose repaint was scheduled, sampled when its
    // area was worked out, so that the frame drawn is the one the area was
    // for; taken by the next paint on screen. Sampled again at each request,
    // so a clock whose repaints Qt drops (scrolled out of view) shows a
    // current time when it comes back; FScheduledAt (ms on a monotonic
    // clock) ages it out where no request follows.
    TLumitra::TDateTime FScheduledTime = 0.0;
    qint64 FScheduledAt = 0;
    bool FTimeScheduled = false;
    // The time of the paint under way, chosen before its painter was made,
    // and whether it is another than the one its repaint was scheduled with.
    TLumitra::TDateTime FPaintTime = 0.0;
    bool FPaintTimeUnplanned = false;
    // The time RenderTo took for its frame before rendering.
    TLumitra::TDateTime FRenderTime = 0.0;
    bool FRenderTimeSet = false;

    // The time of the frame on screen; before the first, the last sample.
    TLumitra::TDateTime FShownTime = 0.0;
    bool FShown = false;
    // Where dots of earlier frames may still stand on screen: the last
    // frame's dots, and those of frames before it that a repaint has not
    // covered since.
    QRect FDotsShown;

    LumitraHost::TDiscCache FDiscs;
    unsigned FDiscRevision = 0;
    bool FDiscsBuilt = false;

    // The part of the background picture a source point copies from
    // (FSourcePart, in picture pixels), converted and kept between frames
    // while the picture and the part stay the same.
    std::unique_ptr<LumitraHost::TBitmap> FSourceBitmap;
    quint64 FSourceRevision = 0;
    QRect FSourcePart;

    // Last, so that it is destroyed first: the worker must be gone before
    // any state it may reach.
    std::unique_ptr<TLumitra::TClockThread> FThread;
};
