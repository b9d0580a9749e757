#include "ClockThread.h"
#include "Lumitra_p.h"

#include <algorithm>
#include <chrono>

#ifdef __linux__
#include <pthread.h>
#endif

using namespace LumitraHost;

TLumitra::TClockThread::TClockThread(TLumitra *Owner)
    : FOwner(Owner), FRequest(Owner->RepaintRequest())
{
    SetPriority(tpIdle);
}

TLumitra::TClockThread::~TClockThread()
{
    Terminate();
    WaitFor();
}

void TLumitra::TClockThread::SetShowing(bool Value)
{
    ChangeRunState([this, Value] { FShowing = Value; });
}

void TLumitra::TClockThread::RequestTaken()
{
    ++FTaken;
    WakeReady();
}

namespace {

using TClock = LumitraHost::TThread::TClock;

// The first point of the frame grid after T: whole periods counted from the
// steady clock's epoch, the same for every clock of the process. Clocks of
// one period therefore wake together, and their repaints meet in one pass of
// the event loop; a late wake-up shortens the next sleep instead of
// shifting every later frame.
TClock::time_point GridPointAfter(TClock::time_point T, int PeriodMs)
{
    const auto Period = std::chrono::duration_cast<TClock::duration>(std::chrono::milliseconds(PeriodMs));
    const TClock::duration Since = T.time_since_epoch();
    return TClock::time_point((Since / Period + 1) * Period);
}

} // namespace

void TLumitra::TClockThread::Execute()
{
#ifdef __linux__
    // A name measuring tools can find the workers by (15 characters at most).
    pthread_setname_np(pthread_self(), "lumitra-clock");
#endif
    TClock::time_point LastStart{};
    // The grid point the frame in progress was due at; a wake-up a little
    // early must not be taken for the point before it.
    TClock::time_point Due{};
    while (WaitWhileSuspended()) {
        // At most one request is ever pending: while the GUI thread has not
        // taken the last one, wait for it instead of asking again, then look
        // at suspension and visibility once more.
        if (FRequest.Pending()) {
            WaitUntilReady([this] { return !FRequest.Pending(); });
            continue;
        }
        const TClock::time_point Start = TClock::now();
        const int Delay = FOwner->d->Face.Engine().FrameDelay();
        if (Start.time_since_epoch().count() < FRestUntil.load(std::memory_order_relaxed)) {
            FRested.fetch_add(1, std::memory_order_relaxed);
        } else {
            FRequest.Post();
            FFrames.fetch_add(1, std::memory_order_relaxed);
        }
        FLastDelay.store(Delay, std::memory_order_relaxed);
        if (LastStart != TClock::time_point{})
            FLastInterval.store(
                std::chrono::duration_cast<std::chrono::microseconds>(Start - LastStart).count(),
                std::memory_order_relaxed);
        LastStart = Start;
        // The monotonic clock makes the sleep independent of midnight and of
        // changes to the time of day; it never exceeds one period. A frame
        // whose request came later than a period after its grid point is
        // not made up for: the next one is due at the next point. A new
        // period cuts the sleep short and is laid on its own grid.
        const TClock::time_point From = std::max(Start, Due);
        int Period = Delay;
        while (Period > 0) {
            Due = GridPointAfter(From, Period);
            if (SleepUntil(Due) || Terminated())
                break;
            Period = FOwner->d->Face.Engine().FrameDelay();
        }
        if (Period <= 0)
            Due = TClock::time_point{};
    }
}
