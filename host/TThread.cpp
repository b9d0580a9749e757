#include "TThread.h"

#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <system_error>

namespace LumitraHost {

namespace {

// Nice offsets from the creating thread's level; tpIdle uses the idle
// scheduling class instead, where nice has no meaning.
constexpr int NiceOffset[ThreadPriorityCount] = {0, 10, 5, 0, -5, -10, -20};

int NiceOf(int NormalNice, TThreadPriority Level)
{
    return std::clamp(NormalNice + NiceOffset[Level], -20, 19);
}

std::optional<TThread::TScheduling> ReadScheduling(long Tid)
{
    const int Policy = sched_getscheduler(pid_t(Tid));
    if (Policy < 0)
        return std::nullopt;
    errno = 0;
    const int Nice = getpriority(PRIO_PROCESS, id_t(Tid));
    if (errno != 0)
        return std::nullopt;
    return TThread::TScheduling{Policy & ~SCHED_RESET_ON_FORK, Nice};
}

} // namespace

TThread::TThread()
{
    errno = 0;
    const int Nice = getpriority(PRIO_PROCESS, 0);
    FNormalNice = errno == 0 ? Nice : 0;
}

TThread::~TThread()
{
    Terminate();
    WaitFor();
    // Still joinable only when deleted from inside Execute: the thread goes
    // on alone and touches nothing but the shared state.
    std::lock_guard<std::mutex> Join(FJoinMutex);
    if (FThread.joinable())
        FThread.detach();
}

void TThread::Run(TThread *Self, std::shared_ptr<TState> State)
{
    {
        std::lock_guard<std::mutex> Lock(State->Mutex);
        State->SystemId = long(syscall(SYS_gettid));
        State->Handle = pthread_self();
        Self->ApplyPriorityLocked(Self->FPriority);
        State->Started = true;
    }
    State->Signal.notify_all();
    if (Self->WaitWhileSuspended())
        Self->Execute();
    // Self may have been deleted by Execute.
    {
        std::lock_guard<std::mutex> Lock(State->Mutex);
        State->Ended = true;
    }
    State->Signal.notify_all();
}

void TThread::Resume()
{
    // Held here, as Execute may delete this object before Resume returns.
    const std::shared_ptr<TState> State = FState;
    TState &S = *State;
    std::unique_lock<std::mutex> Lock(S.Mutex);
    if (S.Suspended) {
        ++FResumes;
        S.Suspended = false;
    }
    if (S.Created || Terminated()) {
        if (S.Waiting == wkParked && CanRun())
            S.Wake.notify_all();
        return;
    }
    try {
        FThread = std::thread(Run, this, FState);
    } catch (const std::system_error &) {
        // No thread to be had: the object stays as if suspended, and the
        // next Resume tries again.
        S.Suspended = true;
        return;
    }
    S.Created = true;
    S.ThreadId = FThread.get_id();
    // Returns with the level applied; touches nothing of the object after.
    S.Signal.wait(Lock, [&] { return S.Started; });
}

void TThread::Suspend()
{
    std::lock_guard<std::mutex> Lock(FState->Mutex);
    ++FSuspends;
    FState->Suspended = true;
}

bool TThread::Suspended() const
{
    std::lock_guard<std::mutex> Lock(FState->Mutex);
    return FState->Suspended;
}

void TThread::Terminate()
{
    {
        std::lock_guard<std::mutex> Lock(FState->Mutex);
        FState->Terminated.store(true, std::memory_order_release);
    }
    FState->Wake.notify_all();
}

void TThread::WaitFor()
{
    TState &S = *FState;
    {
        std::unique_lock<std::mutex> Lock(S.Mutex);
        if (!S.Created || S.ThreadId == std::this_thread::get_id())
            return;
        S.Signal.wait(Lock, [&] { return S.Ended; });
    }
    std::lock_guard<std::mutex> Join(FJoinMutex);
    if (FThread.joinable())
        FThread.join();
}

void TThread::WakeReady()
{
    std::lock_guard<std::mutex> Lock(FState->Mutex);
    if (FState->Waiting == wkReady)
        FState->Wake.notify_all();
}

void TThread::CutSleep()
{
    std::lock_guard<std::mutex> Lock(FState->Mutex);
    FState->SleepCut = true;
    if (FState->Waiting == wkSleeping)
        FState->Wake.notify_all();
}

void TThread::WaitLocked(std::unique_lock<std::mutex> &Lock)
{
    FState->Wake.wait(Lock);
    FState->WakeUps.fetch_add(1, std::memory_order_relaxed);
}

bool TThread::WaitWhileSuspended()
{
    TState &S = *FState;
    std::unique_lock<std::mutex> Lock(S.Mutex);
    while (!Terminated() && (S.Suspended || !CanRun())) {
        S.Waiting = wkParked;
        WaitLocked(Lock);
    }
    S.Waiting = wkNone;
    return !Terminated();
}

bool TThread::SleepUntil(TClock::time_point Deadline)
{
    TState &S = *FState;
    std::unique_lock<std::mutex> Lock(S.Mutex);
    bool Reached = false;
    S.Waiting = wkSleeping;
    for (;;) {
        if (Terminated())
            break;
        if (S.SleepCut) {
            S.SleepCut = false;
            break;
        }
        if (TClock::now() >= Deadline) {
            Reached = true;
            break;
        }
        S.Wake.wait_until(Lock, Deadline);
        S.WakeUps.fetch_add(1, std::memory_order_relaxed);
    }
    S.Waiting = wkNone;
    return Reached;
}

TThreadPriority TThread::Priority() const
{
    std::lock_guard<std::mutex> Lock(FState->Mutex);
    return FPriority;
}

void TThread::SetPriority(TThreadPriority Value)
{
    if (unsigned(Value) >= unsigned(ThreadPriorityCount))
        Value = tpIdle;
    TState &S = *FState;
    std::lock_guard<std::mutex> Lock(S.Mutex);
    if (!S.Created) {
        FPriority = Value; // applied when the thread starts
        return;
    }
    // While Resume waits for the start, it applies FPriority afterwards.
    if (!S.Started) {
        FPriority = Value;
        return;
    }
    // An ended thread has no level to change.
    if (!S.Ended)
        ApplyPriorityLocked(Value);
}

void TThread::ApplyPriorityLocked(TThreadPriority Value)
{
    // The lock keeps the thread from ending meanwhile, so its id names it
    // and no other thread.
    ++FPriorityWrites;
    const long Tid = FState->SystemId;
    const std::optional<TScheduling> Before = ReadScheduling(Tid);
    sched_param Param{};
    Param.sched_priority = 0;
    if (Value == tpIdle) {
        sched_setscheduler(pid_t(Tid), SCHED_IDLE, &Param);
    } else if (sched_setscheduler(pid_t(Tid), SCHED_OTHER, &Param) == 0
               && setpriority(PRIO_PROCESS, id_t(Tid), NiceOf(FNormalNice, Value)) != 0
               && Before && Before->Policy != SCHED_OTHER) {
        // The class changed but the nice value was refused: back to the
        // class it had, which a thread may always return to.
        sched_setscheduler(pid_t(Tid), Before->Policy, &Param);
    }
    // What the system now says is the level, wherever it refused.
    const std::optional<TScheduling> After = ReadScheduling(Tid);
    if (!After)
        return;
    if (After->Policy == SCHED_IDLE) {
        FPriority = tpIdle;
        return;
    }
    if (After->Policy != SCHED_OTHER)
        return;
    if (Value != tpIdle && NiceOf(FNormalNice, Value) == After->Nice) {
        FPriority = Value;
        return;
    }
    for (int Level = 1; Level < ThreadPriorityCount; ++Level) {
        if (NiceOf(FNormalNice, TThreadPriority(Level)) == After->Nice) {
            FPriority = TThreadPriority(Level);
            return;
        }
    }
}

TThread::TStats TThread::Stats() const
{
    std::lock_guard<std::mutex> Lock(FState->Mutex);
    TStats S;
    S.WakeUps = FState->WakeUps.load(std::memory_order_relaxed);
    S.Resumes = FResumes;
    S.Suspends = FSuspends;
    S.PriorityWrites = FPriorityWrites;
    return S;
}

bool TThread::Parked() const
{
    std::lock_guard<std::mutex> Lock(FState->Mutex);
    return !FState->Created || FState->Waiting == wkParked;
}

bool TThread::Running() const
{
    std::lock_guard<std::mutex> Lock(FState->Mutex);
    return FState->Started && !FState->Ended;
}

std::optional<TThread::TScheduling> TThread::Scheduling() const
{
    std::lock_guard<std::mutex> Lock(FState->Mutex);
    if (!FState->Started || FState->Ended)
        return std::nullopt;
    return ReadScheduling(FState->SystemId);
}

std::chrono::nanoseconds TThread::CpuTime() const
{
    std::lock_guard<std::mutex> Lock(FState->Mutex);
    if (!FState->Started || FState->Ended)
        return std::chrono::nanoseconds(-1);
    clockid_t Clock;
    timespec Ts;
    if (pthread_getcpuclockid(FState->Handle, &Clock) != 0 || clock_gettime(Clock, &Ts) != 0)
        return std::chrono::nanoseconds(-1);
    return std::chrono::seconds(Ts.tv_sec) + std::chrono::nanoseconds(Ts.tv_nsec);
}

} // namespace LumitraHost
