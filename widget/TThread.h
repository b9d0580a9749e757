// TThread: a worker thread object over std::thread, with suspension done as a
// wait inside the thread (no operating-system suspension), a terminate
// request, and the seven TThreadPriority scheduling levels.
#pragma once

#include "HostGlobal.h"
#include "TThreadPriority.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>

namespace LumitraHost {

// How the operating system names a running thread; filled in by the
// platform part of the host layer when the thread starts.
struct TNativeThread
{
    std::uintptr_t Handle = 0; // pthread_t, or a Windows thread handle
    long SystemId = 0;         // the kernel's thread id where there is one
};

// A thread object is always created suspended: the operating-system thread
// starts at the first Resume, so Execute never runs on an object still under
// construction. Resume from a constructor is therefore not allowed (the
// object would not be complete yet); every other call may come at any time,
// from any thread, also after the thread has ended.
//
// Destruction: a derived class whose Execute uses its own members must call
// Terminate and WaitFor in its own destructor, so that Execute has returned
// before those members go. An object may also be deleted from inside its own
// Execute, which must then return without touching the object again: the
// thread is let go and ends by itself.
class TThread
{
public:
    using TClock = std::chrono::steady_clock;

    // What the thread has done so far, for measurements and tests.
    struct TStats
    {
        std::uint64_t WakeUps = 0;        // returns from a wait or a sleep
        std::uint64_t Resumes = 0;        // Resume calls that released a suspension
        std::uint64_t Suspends = 0;       // Suspend calls
        std::uint64_t PriorityWrites = 0; // levels handed to the operating system
    };

    // The scheduling the thread really has, as the system reports it.
    struct TScheduling
    {
        int Policy = 0;   // SCHED_OTHER, SCHED_IDLE, ... (POSIX); 0 on Windows
        int Nice = 0;     // the thread's nice value (Linux); 0 elsewhere
        int Priority = 0; // the priority within Policy (POSIX), or the thread priority (Windows)
    };

    // Starts at tpIdle.
    TThread();
    // Ends and joins the thread if the owner has not done so (see above).
    virtual ~TThread();
    TThread(const TThread &) = delete;
    TThread &operator=(const TThread &) = delete;

    // The first Resume starts the thread; nothing happens once it has ended
    // or been asked to. Where the system gives no thread (a limit on threads
    // or on memory reached), returns why, throwing nothing: the object stays
    // unstarted with the resumption asked for, and the next Resume tries
    // again.
    std::error_code Resume();
    void Suspend();
    // Asks Execute to end and wakes every wait of the thread.
    void Terminate();
    bool Terminated() const { return FState->Terminated.load(std::memory_order_acquire); }
    // Returns once Execute has returned, or at once where the thread never
    // started or the caller is the thread itself. A thread that is suspended
    // and not terminated never returns from Execute.
    void WaitFor();

    // The level the thread runs at, read back from the system after every
    // change. Before the thread starts, the level it will start at. A level
    // the system refuses (an unprivileged process may not raise a thread's
    // priority) leaves the previous one. Where the system has fewer distinct
    // priorities than levels, the level set is kept among those it shares a
    // priority with. Values outside the enumeration mean tpIdle.
    TThreadPriority Priority() const;
    void SetPriority(TThreadPriority Value);

    TStats Stats() const;
    // The thread makes no progress: not started yet, or waiting for Resume
    // (or for CanRun).
    bool Parked() const;
    // The thread is running (started and Execute not yet returned).
    bool Running() const;
    // The thread's scheduling now; nothing where it is not running.
    std::optional<TScheduling> Scheduling() const;
    // The thread's CPU time so far; -1 where it is not running.
    std::chrono::nanoseconds CpuTime() const;

protected:
    virtual void Execute() = 0;

    // For Execute. Blocks without waking while the thread is suspended or
    // CanRun() says no; false once terminated.
    bool WaitWhileSuspended();
    // For Execute. Sleeps until Deadline; true if it got there, false when
    // terminated or cut short by CutSleep (now or since the last sleep).
    bool SleepUntil(TClock::time_point Deadline);
    // Ends a SleepUntil in progress, or the next one, at once.
    void CutSleep();
    // For Execute. Blocks until Ready() holds or the thread is terminated;
    // Ready is called with the lock held and is looked at again after each
    // WakeReady. It reads atomics only: the waker makes it true without the
    // lock, then calls WakeReady.
    template <class TPred>
    void WaitUntilReady(TPred Ready)
    {
        std::unique_lock<std::mutex> Lock(FState->Mutex);
        // Read-modify-writes on one flag, here and in WakeReady, are ordered:
        // either Ready sees the waker's change or the waker sees this waiter.
        FState->ReadyWaiter.exchange(true, std::memory_order_acq_rel);
        while (!Ready() && !Terminated()) {
            FState->Waiting = wkReady;
            WaitLocked(Lock);
        }
        FState->Waiting = wkNone;
        FState->ReadyWaiter.store(false, std::memory_order_relaxed);
    }
    // Wakes a WaitUntilReady in progress, and nothing else. Takes the lock
    // only when a wait is in progress: it is called once a frame per clock,
    // on the GUI thread.
    void WakeReady();
    // What besides Resume must hold for the thread to run; checked under the
    // lock. Change what it reads only inside ChangeRunState.
    virtual bool CanRun() const { return true; }
    // Runs Change under the lock, then wakes a WaitWhileSuspended in
    // progress when the thread may now run.
    template <class TChange>
    void ChangeRunState(TChange Change)
    {
        std::lock_guard<std::mutex> Lock(FState->Mutex);
        Change();
        if (FState->Waiting == wkParked && !FState->Suspended && CanRun())
            FState->Wake.notify_all();
    }

private:
    // Which wait the thread is in, so that a change wakes only the wait it
    // concerns: a woken wait costs a wake-up.
    enum TWaitKind { wkNone, wkParked, wkReady };

    // Everything the thread itself touches once Execute has returned, shared
    // with it so that the object may go first.
    struct TState
    {
        std::mutex Mutex;
        std::condition_variable Wake;   // the thread's own waits
        std::condition_variable Signal; // waits for the thread: start, end
        TWaitKind Waiting = wkNone;
        bool Suspended = true;
        bool Created = false;   // the first Resume has made the thread
        bool Started = false;   // the thread has published its ids
        bool Ended = false;     // Execute has returned (or was never called)
        // SleepUntil waits on SleepWord without the lock: a condition
        // variable's wait leaves its mutex marked as contended, and the
        // unlock after it would cost every frame one more call into the
        // kernel. Whoever ends a sleep sets its flag, then changes the word.
        std::atomic<bool> SleepCut{false};
        std::atomic<std::uint32_t> SleepWord{0};
        std::atomic<bool> Terminated{false};
        TNativeThread Native;   // valid while Started && !Ended
        std::thread::id ThreadId;
        std::atomic<std::uint64_t> WakeUps{0};
        std::atomic<bool> ReadyWaiter{false}; // inside WaitUntilReady
    };

    static void Run(TThread *Self, std::shared_ptr<TState> State);
    void WaitLocked(std::unique_lock<std::mutex> &Lock);
    // Ends a SleepUntil in progress, once the flag that says why is set.
    void EndSleep();
    // With the lock held and the thread running.
    void ApplyPriorityLocked(TThreadPriority Value);

    const std::shared_ptr<TState> FState = std::make_shared<TState>();
    // The rest under FState->Mutex, but for the joining.
    TThreadPriority FPriority = tpIdle;
    int FPriorityBase = 0; // what the levels are measured from (the creating thread's)
    std::uint64_t FResumes = 0;
    std::uint64_t FSuspends = 0;
    std::uint64_t FPriorityWrites = 0;
    std::mutex FJoinMutex;
    std::thread FThread; // written once under FState->Mutex, joined under FJoinMutex
};

} // namespace LumitraHost
