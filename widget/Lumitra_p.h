// The state of a TLumitra behind its public header: its clock face, the
// worker, the background picture and what the paint keeps between frames.
#pragma once

#include "ClockThread.h"
#include "Lumitra.h"
#include "LumitraFace.h"
#include "TDiscCache.h"
#include "TGraphics.h"

#include <QtCore/QPointer>
#include <QtWidgets/QWidget>
#include <memory>
#include <optional>

// Gives every TLumitra its screen-reader interface; idempotent.
void InstallLumitraAccessibility();

// Hidden as the worker it holds, also where tests include it.
class Q_DECL_HIDDEN TLumitraPrivate
{
public:
    TLumitraPrivate(TLumitra *Owner, LumitraHost::TColor Background);

    TLumitra *const q;

    static TLumitraPrivate *Of(TLumitra *Clock) { return Clock->d.get(); }

    // The discs for the engine's current ramp.
    void PrepareDiscs() { Face.PrepareDiscs(FDiscs); }
    // Resumes the worker, making its thread at the first call. Where the
    // system gives no thread, says so once and tries again at the next show
    // or Active = true, and every second while the clock is seen.
    void StartWorker();

    // Whether the clock can be seen, told to the worker.
    void UpdateShowing();
    // The part a frame asked for by the worker repaints, and the scheduling
    // of that repaint together with the other clocks of its period (see
    // TRepaintBatch in LumitraPaint.cpp).
    std::optional<QRect> RepaintArea();
    QRect ScheduleFrame(TLumitra::TDateTime Time);
    QRect EveryDotArea() const;
    bool RepaintRequestedFrame();
    bool TakeRequestedFrame(QRect &Area);
    void SpinChanged();
    void ScheduleRequestedRepaint();
    void UpdateRepaintBatch();
    void LeaveRepaintBatch();

    // The engine, the time of each frame and its read-out, and where the
    // picture lands.
    TLumitraFace Face;
    LumitraHost::TPicture FBackgroundImage;
    bool FActive = false;
    const qint16 FAbout;

    // The window whose minimising the clock watches, when it is not its own.
    QPointer<QWidget> FWatchedWindow;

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
    // Where dots of earlier frames may still stand on screen: the last
    // frame's dots, and those of frames before it that a repaint has not
    // covered since.
    QRect FDotsShown;

    LumitraHost::TDiscCache FDiscs;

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
