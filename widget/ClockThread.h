// The animation worker of one clock: while the clock is active and showing,
// asks it for one repaint per frame period and sleeps for the rest of the
// period. It draws nothing and touches no engine state.
#pragma once

#include "Lumitra.h"
#include "TRepaintRequest.h"
#include "TThread.h"

#include <atomic>
#include <chrono>
#include <cstdint>

// Hidden: a nested class would take the visibility of TLumitra, which the
// library exports.
class Q_DECL_HIDDEN TLumitra::TClockThread : public LumitraHost::TThread
{
public:
    // Posts its requests through Owner's repaint request, which outlives it.
    explicit TClockThread(TLumitra *Owner);
    // Ends the loop and joins the thread; no wait involved depends on the
    // GUI thread.
    ~TClockThread() override;

    // GUI thread: whether the clock can be seen; while it cannot, the worker
    // waits without waking.
    void SetShowing(bool Value);
    // GUI thread: the frame period has changed; a sleep in progress ends at
    // the new period from the start of its frame (at once if that is past).
    void PeriodChanged() { CutSleep(); }
    // GUI thread: the repaint request last made has been taken.
    void RequestTaken();
    // GUI thread: the frames due before When would show the picture on
    // screen again (a still clock within its second): the worker keeps its
    // loop and pace, but none of them asks for a repaint. StopResting asks
    // again from the next point of the grid on.
    void RestUntil(std::chrono::steady_clock::time_point When)
    {
        FRestUntil.store(When.time_since_epoch().count(), std::memory_order_relaxed);
    }
    void StopResting() { FRestUntil.store(0, std::memory_order_relaxed); }
    // Frames due that asked for nothing, resting.
    std::uint64_t Rested() const { return FRested.load(std::memory_order_relaxed); }

    // Frames whose repaint was requested, and the frame period (ms) the last
    // of them used.
    std::uint64_t Frames() const { return FFrames.load(std::memory_order_relaxed); }
    int LastDelay() const { return FLastDelay.load(std::memory_order_relaxed); }
    // Requests taken up by the GUI thread (read on the GUI thread).
    std::uint64_t Taken() const { return FTaken; }
    // Microseconds between the starts of the last two frames; 0 before that.
    std::int64_t LastInterval() const { return FLastInterval.load(std::memory_order_relaxed); }

protected:
    void Execute() override;
    bool CanRun() const override { return FShowing; }

private:
    TLumitra *const FOwner;
    LumitraHost::TRepaintRequest &FRequest;
    bool FShowing = false;
    std::uint64_t FTaken = 0;
    std::atomic<std::uint64_t> FFrames{0};
    std::atomic<std::uint64_t> FRested{0};
    // The steady clock's count until which frames rest; 0 when none do.
    std::atomic<std::int64_t> FRestUntil{0};
    std::atomic<int> FLastDelay{0};
    std::atomic<std::int64_t> FLastInterval{0};
};
