#include "TThread.h"

#include "HostPlatform.h"

#include <new>
#include <system_error>

namespace LumitraHost {

TThread::TThread() : FPriorityBase(Platform::PriorityBase())
{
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
        State->Native = Platform::AttachThread();
        Self->ApplyPriorityLocked(Self->FPriority);
        State->Started = true;
    }
    State->Signal.notify_all();
    if (Self->WaitWhileSuspended())
        Self->Execute();
    // Self may have been deleted by Execute.
    {
        std::lock_guard<std::mutex> Lock(State->Mutex);
        Platform::DetachThread(State->Native);
        State->Ended = true;
    }
    State->Signal.notify_all();
}

std::error_code TThread::Resume()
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
        return {};
    }
    // No thread to be had: nothing is made, and the next Resume tries again.
    try {
        // Through a lambda of this hidden class: the thread's state type,
        // named after Run's pointer, would otherwise be exported.
        FThread = std::thread([Self = this, State = FState]() mutable { Run(Self, std::move(State)); });
    } catch (const std::system_error &Error) {
        return Error.code();
    } catch (const std::bad_alloc &) {
        return std::make_error_code(std::errc::not_enough_memory);
    }
    S.Created = true;
    S.ThreadId = FThread.get_id();
    // Returns with the level applied; touches nothing of the object after.
    S.Signal.wait(Lock, [&] { return S.Started; });
    return {};
}

void TThread::Suspend()
{
    std::lock_guard<std::mutex> Lock(FState->Mutex);
    ++FSuspends;
    FState->Suspended = true;
}

void TThread::Terminate()
{
    {
        std::lock_guard<std::mutex> Lock(FState->Mutex);
        FState->Terminated.store(true, std::memory_order_release);
    }
    FState->Wake.notify_all();
    EndSleep();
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
    // False for false, a read-modify-write rather than a load: see
    // WaitUntilReady.
    bool Idle = false;
    if (FState->ReadyWaiter.compare_exchange_strong(Idle, false, std::memory_order_acq_rel))
        return;
    std::lock_guard<std::mutex> Lock(FState->Mutex);
    if (FState->Waiting == wkReady)
        FState->Wake.notify_all();
}

void TThread::CutSleep()
{
    FState->SleepCut.store(true, std::memory_order_relaxed);
    EndSleep();
}

void TThread::EndSleep()
{
    FState->SleepWord.fetch_add(1, std::memory_order_release);
    Platform::WakeWord(FState->SleepWord);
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
    for (;;) {
        // Read before the flags: a change after this wakes the wait below or
        // keeps it from starting.
        const std::uint32_t Seen = S.SleepWord.load(std::memory_order_acquire);
        if (Terminated())
            return false;
        if (S.SleepCut.exchange(false, std::memory_order_relaxed))
            return false;
        if (TClock::now() >= Deadline)
            return true;
        Platform::WaitWord(S.SleepWord, Seen, Deadline);
        S.WakeUps.fetch_add(1, std::memory_order_relaxed);
    }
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
    // The lock keeps the thread from ending meanwhile, so its name names it
    // and no other thread.
    ++FPriorityWrites;
    FPriority = Platform::ApplyPriority(FState->Native, FPriorityBase, Value, FPriority);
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
    return Platform::ReadScheduling(FState->Native);
}

std::chrono::nanoseconds TThread::CpuTime() const
{
    std::lock_guard<std::mutex> Lock(FState->Mutex);
    if (!FState->Started || FState->Ended)
        return std::chrono::nanoseconds(-1);
    return Platform::CpuTime(FState->Native);
}

} // namespace LumitraHost
