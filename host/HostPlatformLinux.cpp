// The Linux paths of the host layer (see HostPlatform.h).
#include "HostPlatform.h"

#include <QtCore/QObject>
#include <QtCore/QSocketNotifier>

#include <pthread.h>
#include <sched.h>
#include <sys/eventfd.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>

namespace LumitraHost::Platform {

namespace {

// Requests cross over an eventfd watched on the GUI thread, so the posting
// thread never enters Qt or allocates. Without a descriptor to be had, they
// go through Qt's event queue instead.
class TEventFdChannel final : public TWakeChannel
{
public:
    explicit TEventFdChannel(std::function<void()> Take) : FTake(std::move(Take))
    {
        FFd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
        if (FFd >= 0) {
            FNotifier = std::make_unique<QSocketNotifier>(FFd, QSocketNotifier::Read);
            QObject::connect(FNotifier.get(), &QSocketNotifier::activated, FNotifier.get(), [this] {
                std::uint64_t Count;
                while (::read(FFd, &Count, sizeof Count) < 0 && errno == EINTR) {
                }
                FTake();
            });
        } else {
            FContext = std::make_unique<QObject>();
        }
    }
    ~TEventFdChannel() override
    {
        // A request still pending dies with the notifier: it is never taken.
        FNotifier.reset();
        FContext.reset();
        if (FFd >= 0)
            ::close(FFd);
    }
    void Signal() override
    {
        if (FFd >= 0) {
            const std::uint64_t One = 1;
            while (::write(FFd, &One, sizeof One) < 0 && errno == EINTR) {
            }
        } else {
            QMetaObject::invokeMethod(FContext.get(), [this] { FTake(); }, Qt::QueuedConnection);
        }
    }

private:
    const std::function<void()> FTake;
    int FFd = -1;
    std::unique_ptr<QSocketNotifier> FNotifier;
    std::unique_ptr<QObject> FContext;
};

// Nice offsets from the creating thread's level; tpIdle uses the idle
// scheduling class instead, where nice has no meaning.
constexpr int NiceOffset[ThreadPriorityCount] = {0, 10, 5, 0, -5, -10, -20};

int NiceOf(int NormalNice, TThreadPriority Level)
{
    return std::clamp(NormalNice + NiceOffset[Level], -20, 19);
}

pthread_t HandleOf(const TNativeThread &Thread)
{
    pthread_t Handle;
    std::memcpy(&Handle, &Thread.Handle, sizeof Handle);
    return Handle;
}

} // namespace

std::unique_ptr<TWakeChannel> MakeWakeChannel(std::function<void()> Take)
{
    return std::make_unique<TEventFdChannel>(std::move(Take));
}

int PriorityBase()
{
    errno = 0;
    const int Nice = getpriority(PRIO_PROCESS, 0);
    return errno == 0 ? Nice : 0;
}

TNativeThread AttachThread()
{
    static_assert(sizeof(pthread_t) <= sizeof(TNativeThread::Handle));
    TNativeThread Thread;
    const pthread_t Self = pthread_self();
    std::memcpy(&Thread.Handle, &Self, sizeof Self);
    Thread.SystemId = long(syscall(SYS_gettid));
    return Thread;
}

void DetachThread(TNativeThread &Thread)
{
    Thread = TNativeThread{};
}

std::optional<TThread::TScheduling> ReadScheduling(const TNativeThread &Thread)
{
    const long Tid = Thread.SystemId;
    const int Policy = sched_getscheduler(pid_t(Tid));
    if (Policy < 0)
        return std::nullopt;
    errno = 0;
    const int Nice = getpriority(PRIO_PROCESS, id_t(Tid));
    if (errno != 0)
        return std::nullopt;
    return TThread::TScheduling{Policy & ~SCHED_RESET_ON_FORK, Nice, 0};
}

TThreadPriority ApplyPriority(const TNativeThread &Thread, int NormalNice, TThreadPriority Value,
                              TThreadPriority Current)
{
    const long Tid = Thread.SystemId;
    const std::optional<TThread::TScheduling> Before = ReadScheduling(Thread);
    sched_param Param{};
    Param.sched_priority = 0;
    if (Value == tpIdle) {
        sched_setscheduler(pid_t(Tid), SCHED_IDLE, &Param);
    } else if (sched_setscheduler(pid_t(Tid), SCHED_OTHER, &Param) == 0
               && setpriority(PRIO_PROCESS, id_t(Tid), NiceOf(NormalNice, Value)) != 0
               && Before && Before->Policy != SCHED_OTHER) {
        // The class changed but the nice value was refused: back to the
        // class it had, which a thread may always return to.
        sched_setscheduler(pid_t(Tid), Before->Policy, &Param);
    }
    // What the system now says is the level, wherever it refused.
    const std::optional<TThread::TScheduling> After = ReadScheduling(Thread);
    if (!After)
        return Current;
    if (After->Policy == SCHED_IDLE)
        return tpIdle;
    if (After->Policy != SCHED_OTHER)
        return Current;
    if (Value != tpIdle && NiceOf(NormalNice, Value) == After->Nice)
        return Value;
    for (int Level = 1; Level < ThreadPriorityCount; ++Level) {
        if (NiceOf(NormalNice, TThreadPriority(Level)) == After->Nice)
            return TThreadPriority(Level);
    }
    return Current;
}

std::chrono::nanoseconds CpuTime(const TNativeThread &Thread)
{
    clockid_t Clock;
    timespec Ts;
    if (pthread_getcpuclockid(HandleOf(Thread), &Clock) != 0 || clock_gettime(Clock, &Ts) != 0)
        return std::chrono::nanoseconds(-1);
    return std::chrono::seconds(Ts.tv_sec) + std::chrono::nanoseconds(Ts.tv_nsec);
}

} // namespace LumitraHost::Platform
