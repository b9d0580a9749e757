// The portable paths of the host layer (see HostPlatform.h): Qt's event
// queue for cross-thread requests; thread priorities through the platform's
// own portable calls, POSIX or Windows.
#include "HostPlatform.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QEvent>
#include <QtCore/QObject>
#include <QtCore/qsystemdetection.h>

#if defined(Q_OS_WIN)
#  ifndef NOMINMAX
#    define NOMINMAX
#  endif
#  ifndef WIN32_LEAN_AND_MEAN
#    define WIN32_LEAN_AND_MEAN
#  endif
#  include <windows.h>
#elif defined(Q_OS_UNIX)
#  include <pthread.h>
#  include <sched.h>
#  include <time.h>
#  include <unistd.h>
#endif

#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <mutex>

// Qt is built without ThreadSanitizer, which cannot see the lock of Qt's
// event queue: an event made on one thread and freed by Qt on another would
// look like a race. The hand-over is told to it here.
#if defined(__SANITIZE_THREAD__)
#  define LUMITRA_TSAN 1
#elif defined(__has_feature)
#  if __has_feature(thread_sanitizer)
#    define LUMITRA_TSAN 1
#  endif
#endif
#ifdef LUMITRA_TSAN
extern "C" void __tsan_acquire(void *Address);
extern "C" void __tsan_release(void *Address);
#endif

namespace LumitraHost::Platform {

namespace {

void HandOver(QEvent *Event)
{
#ifdef LUMITRA_TSAN
    __tsan_release(Event);
#else
    Q_UNUSED(Event);
#endif
}

void TakeOver(QEvent *Event)
{
#ifdef LUMITRA_TSAN
    __tsan_acquire(Event);
#else
    Q_UNUSED(Event);
#endif
}

QEvent::Type TakeEventType()
{
    static const auto Type = QEvent::Type(QEvent::registerEventType());
    return Type;
}

// Each Signal posts one event, which Qt allocates and frees; that stays
// bounded because the owner keeps at most one pending. The receiver lives on
// the thread that made the channel, and destroying it discards an event
// still queued.
class TQueuedChannel final : public TWakeChannel
{
public:
    explicit TQueuedChannel(std::function<void()> Take)
        : FType(TakeEventType()), FReceiver(FType, std::move(Take))
    {
    }
    void Signal() override
    {
        auto *Event = new QEvent(FType);
        HandOver(Event);
        QCoreApplication::postEvent(&FReceiver, Event);
    }

private:
    class TReceiver final : public QObject
    {
    public:
        TReceiver(QEvent::Type Type, std::function<void()> Take) : FType(Type), FTake(std::move(Take)) {}
        bool event(QEvent *Event) override
        {
            if (Event->type() != FType)
                return QObject::event(Event);
            TakeOver(Event);
            FTake();
            return true;
        }

    private:
        const QEvent::Type FType;
        const std::function<void()> FTake;
    };

    const QEvent::Type FType;
    TReceiver FReceiver;
};

#if defined(Q_OS_WIN)

constexpr int WindowsLevel[ThreadPriorityCount] = {
    THREAD_PRIORITY_IDLE,         THREAD_PRIORITY_LOWEST,  THREAD_PRIORITY_BELOW_NORMAL,
    THREAD_PRIORITY_NORMAL,       THREAD_PRIORITY_ABOVE_NORMAL, THREAD_PRIORITY_HIGHEST,
    THREAD_PRIORITY_TIME_CRITICAL};

HANDLE HandleOf(const TNativeThread &Thread)
{
    return reinterpret_cast<HANDLE>(Thread.Handle);
}

#elif defined(Q_OS_UNIX)

// The levels spread over the priorities of the normal class, lowest first.
// Where that class has a single priority (Linux), every level is the same
// to the system.
int PosixPriority(TThreadPriority Level)
{
    const int Min = sched_get_priority_min(SCHED_OTHER);
    const int Max = sched_get_priority_max(SCHED_OTHER);
    if (Min < 0 || Max < Min)
        return 0;
    return Min + (Max - Min) * int(Level) / (ThreadPriorityCount - 1);
}

pthread_t HandleOf(const TNativeThread &Thread)
{
    pthread_t Handle;
    std::memcpy(&Handle, &Thread.Handle, sizeof Handle);
    return Handle;
}

#endif

// The level whose value the system reports: Value or Current first, as
// several levels may share one value.
template <class TValueOf>
TThreadPriority LevelOf(int Reported, TThreadPriority Value, TThreadPriority Current, TValueOf ValueOf)
{
    if (ValueOf(Value) == Reported)
        return Value;
    if (ValueOf(Current) == Reported)
        return Current;
    for (int Level = 0; Level < ThreadPriorityCount; ++Level) {
        if (ValueOf(TThreadPriority(Level)) == Reported)
            return TThreadPriority(Level);
    }
    return Current;
}

} // namespace

std::unique_ptr<TWakeChannel> MakeWakeChannel(std::function<void()> Take)
{
    return std::make_unique<TQueuedChannel>(std::move(Take));
}

namespace {

// Sleepers on a word wait on one of a few shared condition variables,
// chosen by the word's address.
struct TWordSlot
{
    std::mutex Mutex;
    std::condition_variable Changed;
};

TWordSlot &SlotOf(const void *Word)
{
    static TWordSlot Slots[16];
    return Slots[(reinterpret_cast<std::uintptr_t>(Word) / alignof(std::max_align_t)) % 16];
}

} // namespace

void WaitWord(const std::atomic<std::uint32_t> &Word, std::uint32_t Expected,
              std::chrono::steady_clock::time_point Deadline)
{
    TWordSlot &Slot = SlotOf(&Word);
    std::unique_lock<std::mutex> Lock(Slot.Mutex);
    if (Word.load(std::memory_order_acquire) == Expected)
        Slot.Changed.wait_until(Lock, Deadline);
}

void WakeWord(std::atomic<std::uint32_t> &Word)
{
    TWordSlot &Slot = SlotOf(&Word);
    // A sleeper that saw the old value is waiting by the time this lock is had.
    { std::lock_guard<std::mutex> Lock(Slot.Mutex); }
    Slot.Changed.notify_all();
}

int PriorityBase()
{
    return 0;
}

#if defined(Q_OS_WIN)

TNativeThread AttachThread()
{
    TNativeThread Thread;
    // A real handle: the one GetCurrentThread gives names whoever uses it.
    const HANDLE Handle = OpenThread(THREAD_QUERY_INFORMATION | THREAD_SET_INFORMATION, FALSE,
                                     GetCurrentThreadId());
    Thread.Handle = reinterpret_cast<std::uintptr_t>(Handle);
    Thread.SystemId = long(GetCurrentThreadId());
    return Thread;
}

void DetachThread(TNativeThread &Thread)
{
    if (Thread.Handle)
        CloseHandle(HandleOf(Thread));
    Thread = TNativeThread{};
}

std::optional<TThread::TScheduling> ReadScheduling(const TNativeThread &Thread)
{
    if (!Thread.Handle)
        return std::nullopt;
    const int Priority = GetThreadPriority(HandleOf(Thread));
    if (Priority == THREAD_PRIORITY_ERROR_RETURN)
        return std::nullopt;
    return TThread::TScheduling{0, 0, Priority};
}

TThreadPriority ApplyPriority(const TNativeThread &Thread, int, TThreadPriority Value,
                              TThreadPriority Current)
{
    if (!Thread.Handle)
        return Current;
    SetThreadPriority(HandleOf(Thread), WindowsLevel[Value]);
    const int Reported = GetThreadPriority(HandleOf(Thread));
    if (Reported == THREAD_PRIORITY_ERROR_RETURN)
        return Current;
    return LevelOf(Reported, Value, Current, [](TThreadPriority L) { return WindowsLevel[L]; });
}

std::chrono::nanoseconds CpuTime(const TNativeThread &Thread)
{
    FILETIME Created, Exited, Kernel, User;
    if (!Thread.Handle || !GetThreadTimes(HandleOf(Thread), &Created, &Exited, &Kernel, &User))
        return std::chrono::nanoseconds(-1);
    const auto Ticks = [](const FILETIME &T) {
        return (std::uint64_t(T.dwHighDateTime) << 32) | T.dwLowDateTime;
    };
    // In units of 100 ns.
    return std::chrono::nanoseconds((Ticks(Kernel) + Ticks(User)) * 100);
}

#elif defined(Q_OS_UNIX)

TNativeThread AttachThread()
{
    static_assert(sizeof(pthread_t) <= sizeof(TNativeThread::Handle));
    TNativeThread Thread;
    const pthread_t Self = pthread_self();
    std::memcpy(&Thread.Handle, &Self, sizeof Self);
    return Thread;
}

void DetachThread(TNativeThread &Thread)
{
    Thread = TNativeThread{};
}

std::optional<TThread::TScheduling> ReadScheduling(const TNativeThread &Thread)
{
    int Policy = 0;
    sched_param Param{};
    if (pthread_getschedparam(HandleOf(Thread), &Policy, &Param) != 0)
        return std::nullopt;
    return TThread::TScheduling{Policy, 0, Param.sched_priority};
}

TThreadPriority ApplyPriority(const TNativeThread &Thread, int, TThreadPriority Value,
                              TThreadPriority Current)
{
    sched_param Param{};
    Param.sched_priority = PosixPriority(Value);
    pthread_setschedparam(HandleOf(Thread), SCHED_OTHER, &Param);
    // What the system now says, wherever it refused.
    const std::optional<TThread::TScheduling> After = ReadScheduling(Thread);
    if (!After || After->Policy != SCHED_OTHER)
        return Current;
    return LevelOf(After->Priority, Value, Current, PosixPriority);
}

std::chrono::nanoseconds CpuTime(const TNativeThread &Thread)
{
#  if defined(_POSIX_THREAD_CPUTIME) && _POSIX_THREAD_CPUTIME >= 0
    clockid_t Clock;
    timespec Ts;
    if (pthread_getcpuclockid(HandleOf(Thread), &Clock) != 0 || clock_gettime(Clock, &Ts) != 0)
        return std::chrono::nanoseconds(-1);
    return std::chrono::seconds(Ts.tv_sec) + std::chrono::nanoseconds(Ts.tv_nsec);
#  else
    Q_UNUSED(Thread);
    return std::chrono::nanoseconds(-1);
#  endif
}

#else

// No thread calls known here: the thread runs at whatever level it has.
TNativeThread AttachThread()
{
    return TNativeThread{};
}

void DetachThread(TNativeThread &Thread)
{
    Thread = TNativeThread{};
}

std::optional<TThread::TScheduling> ReadScheduling(const TNativeThread &)
{
    return std::nullopt;
}

TThreadPriority ApplyPriority(const TNativeThread &, int, TThreadPriority, TThreadPriority Current)
{
    return Current;
}

std::chrono::nanoseconds CpuTime(const TNativeThread &)
{
    return std::chrono::nanoseconds(-1);
}

#endif

} // namespace LumitraHost::Platform
