// The Linux paths of the host layer (see HostPlatform.h).
#include "HostPlatform.h"
#include "TTakingList.h"

#include <QtCore/QObject>
#include <QtCore/QSocketNotifier>
#include <QtCore/QTimer>

#include <linux/futex.h>
#include <pthread.h>
#include <sched.h>
#include <sys/eventfd.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <mutex>
#include <vector>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstring>

namespace LumitraHost::Platform {

namespace {

// Requests cross over one eventfd per creating thread, watched there by one
// socket notifier, so the posting thread never enters Qt or allocates, and
// the GUI thread polls one descriptor and wakes once for requests posted
// close together, however many clocks there are. Without a descriptor to be
// had, requests go through Qt's event queue instead.
class TEventFdChannel;

class TWakeHub : public std::enable_shared_from_this<TWakeHub>
{
public:
    // The hub of the calling thread, made on first use; it goes with the
    // last channel that holds it.
    static std::shared_ptr<TWakeHub> OfThisThread()
    {
        thread_local std::weak_ptr<TWakeHub> Current;
        std::shared_ptr<TWakeHub> Hub = Current.lock();
        if (!Hub) {
            Hub = std::make_shared<TWakeHub>();
            if (!Hub->Valid())
                return nullptr;
            Current = Hub;
        }
        return Hub;
    }

    TWakeHub()
    {
        FFd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
        if (FFd < 0)
            return;
        FNotifier = std::make_unique<QSocketNotifier>(FFd, QSocketNotifier::Read);
        QObject::connect(FNotifier.get(), &QSocketNotifier::activated, FNotifier.get(), [this] { Drain(); });
        FQuiet.setSingleShot(true);
        FQuiet.setTimerType(Qt::PreciseTimer);
        FQuiet.setInterval(std::chrono::milliseconds(1));
        QObject::connect(&FQuiet, &QTimer::timeout, &FQuiet, [this] { TakeQueued(); });
    }
    ~TWakeHub()
    {
        FNotifier.reset();
        if (FFd >= 0)
            ::close(FFd);
    }
    TWakeHub(const TWakeHub &) = delete;
    TWakeHub &operator=(const TWakeHub &) = delete;

    bool Valid() const { return FFd >= 0; }

    // Owning thread. Each channel is queued at most once at a time, so room
    // for all of them means a Signal never allocates.
    void Join()
    {
        ++FChannels;
        std::lock_guard Lock(FMutex);
        FQueue.reserve(FChannels);
        FTaking.Reserve(FChannels);
    }
    void Leave(TEventFdChannel *Channel)
    {
        {
            std::lock_guard Lock(FMutex);
            std::erase(FQueue, Channel);
        }
        FTaking.Blank(Channel);
        --FChannels;
    }

    // Any thread.
    void Signal(TEventFdChannel *Channel)
    {
        bool Wake;
        {
            std::lock_guard Lock(FMutex);
            FQueue.push_back(Channel);
            Wake = !FSignalled;
            FSignalled = true;
        }
        if (Wake) {
            const std::uint64_t One = 1;
            while (::write(FFd, &One, sizeof One) < 0 && errno == EINTR) {
            }
        }
    }

private:
    void Drain();
    void TakeQueued();

    int FFd = -1;
    std::unique_ptr<QSocketNotifier> FNotifier;
    QTimer FQuiet;
    std::size_t FChannels = 0;
    std::mutex FMutex;
    std::vector<TEventFdChannel *> FQueue;
    bool FSignalled = false;
    // The requests being taken, on the owning thread only, kept with room
    // for every channel; a channel that goes meanwhile is blanked out.
    TTakingList<TEventFdChannel> FTaking;
    bool FTakingNow = false;
    std::chrono::steady_clock::time_point FLastTaken;
};

class TEventFdChannel final : public TWakeChannel
{
public:
    explicit TEventFdChannel(std::function<void()> Take)
        : FTake(std::move(Take)), FHub(TWakeHub::OfThisThread())
    {
        if (FHub)
            FHub->Join();
        else
            FContext = std::make_unique<QObject>();
    }
    ~TEventFdChannel() override
    {
        // A request still pending goes with the channel: it is never taken.
        if (FHub)
            FHub->Leave(this);
        FContext.reset();
    }
    void Signal() override
    {
        if (FHub)
            FHub->Signal(this);
        else
            QMetaObject::invokeMethod(FContext.get(), [this] { FTake(); }, Qt::QueuedConnection);
    }
    void Take() { FTake(); }

private:
    const std::function<void()> FTake;
    const std::shared_ptr<TWakeHub> FHub;
    std::unique_ptr<QObject> FContext;
};

void TWakeHub::Drain()
{
    std::uint64_t Count;
    while (::read(FFd, &Count, sizeof Count) < 0 && errno == EINTR) {
    }
    TakeQueued();
}

void TWakeHub::TakeQueued()
{
    // Workers of one frame period wake together but reach the processor
    // one after another, and the GUI thread would wake for each of them.
    // When more than one request came at once, or one came within the quiet
    // time of the last pass (the group is still trickling in), the ones
    // after it wait for a short quiet time and are taken together; the
    // request of a lone clock (frames back to back too) is taken at once.
    // The last channel may go during a take, and the hub with it: it stays
    // until the pass is over.
    std::shared_ptr<TWakeHub> Keep = shared_from_this();
    const bool Outermost = !FTakingNow;
    bool Quiet;
    // Read before the lock, which workers may be waiting for.
    const auto Now = std::chrono::steady_clock::now();
    {
        std::lock_guard Lock(FMutex);
        FTaking.Append(FQueue.begin(), FQueue.end());
        FQueue.clear();
        const std::size_t Count = FTaking.Left();
        Quiet = Outermost
                && (Count > 1 || (Count == 1 && FChannels > 1 && Now - FLastTaken < FQuiet.intervalAsDuration()));
        if (Count > 0)
            FLastTaken = Now;
        FSignalled = Quiet;
    }
    if (Quiet)
        FQuiet.start();
    // Only what was queued when the hub woke: a worker asking again at once
    // waits for the next pass, so back-to-back frames cannot starve the
    // event loop.
    FTakingNow = true;
    FTaking.Take([](TEventFdChannel *Channel) { Channel->Take(); });
    FTakingNow = !Outermost;
    // Gone with this pass: not now, while its notifier or timer is still
    // delivering, but from the event loop.
    if (Keep.use_count() == 1)
        QTimer::singleShot(0, [Keep = std::move(Keep)] {});
}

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

// A futex on the word itself: nothing to lock around it. The steady clock is
// CLOCK_MONOTONIC, the clock an absolute FUTEX_WAIT_BITSET timeout uses.
static_assert(sizeof(std::atomic<std::uint32_t>) == sizeof(std::uint32_t)
              && std::atomic<std::uint32_t>::is_always_lock_free);

void WaitWord(const std::atomic<std::uint32_t> &Word, std::uint32_t Expected,
              std::chrono::steady_clock::time_point Deadline)
{
    const std::int64_t Ns = std::chrono::duration_cast<std::chrono::nanoseconds>(Deadline.time_since_epoch()).count();
    if (Ns <= 0)
        return;
    const timespec At{time_t(Ns / 1000000000), long(Ns % 1000000000)};
    syscall(SYS_futex, &Word, FUTEX_WAIT_BITSET_PRIVATE, Expected, &At, nullptr, FUTEX_BITSET_MATCH_ANY);
}

void WakeWord(std::atomic<std::uint32_t> &Word)
{
    syscall(SYS_futex, &Word, FUTEX_WAKE_PRIVATE, INT_MAX, nullptr, nullptr, 0);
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
