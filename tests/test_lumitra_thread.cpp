// The animation worker: when it asks for repaints, how Active, Priority and
// FramesPerSecond reach it, and destruction at any moment.
#include "ClockThread.h"
#include "WaitUntil.h"
#include "LumitraProbe.h"

#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QGridLayout>
#include <gtest/gtest.h>

#include <QtWidgets/QVBoxLayout>

#include <pthread.h>
#include <sched.h>
#include <spawn.h>
#include <sys/resource.h>
#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <future>
#include <functional>
#include <string>
#include <vector>
#include <memory>
#include <thread>

namespace {

using namespace std::chrono_literals;
using LumitraHost::TThreadPriority;

struct TShownClock
{
    std::unique_ptr<TLumitra> Clock = std::make_unique<TLumitra>();
    TLumitraProbe Probe{*Clock};
    TLumitra::TClockThread &Thread() { return *Probe.Thread(); }

    TShownClock()
    {
        Clock->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(Clock.get()));
    }
    bool WaitParked() { return WaitUntil([&] { return Thread().Parked(); }); }
    bool WaitFrames(std::uint64_t Count)
    {
        return WaitUntil([&] { return Thread().Frames() >= Count; });
    }
};

TEST(ClockThread, NeverActiveNeverAsks)
{
    TShownClock C;
    ASSERT_TRUE(C.WaitParked());
    QTest::qWait(200);
    EXPECT_EQ(C.Thread().Frames(), 0u);
    EXPECT_EQ(C.Thread().Stats().WakeUps, 0u);
    EXPECT_EQ(C.Thread().Stats().Resumes, 0u);
    EXPECT_FALSE(C.Clock->RepaintPending());
}

TEST(ClockThread, ActiveFalseTrueResumesAndSuspendsOncePerChange)
{
    TShownClock C;
    C.Clock->SetActive(true);
    C.Clock->SetActive(true);
    ASSERT_TRUE(C.WaitFrames(3));

    C.Clock->SetActive(false);
    C.Clock->SetActive(false);
    ASSERT_TRUE(C.WaitParked());
    const std::uint64_t Frames = C.Thread().Frames();
    const std::uint64_t WakeUps = C.Thread().Stats().WakeUps;
    QTest::qWait(200);
    EXPECT_EQ(C.Thread().Frames(), Frames);
    EXPECT_EQ(C.Thread().Stats().WakeUps, WakeUps) << "a suspended worker must not wake";

    C.Clock->SetActive(true);
    EXPECT_TRUE(C.WaitFrames(Frames + 3));

    const auto S = C.Thread().Stats();
    EXPECT_EQ(S.Resumes, 2u);
    EXPECT_EQ(S.Suspends, 1u);
}

TEST(ClockThread, NewPeriodTakesEffectFromTheNextFrame)
{
    TShownClock C;
    C.Clock->SetActive(true);
    ASSERT_TRUE(C.WaitFrames(3));
    EXPECT_EQ(C.Thread().LastDelay(), 38);
    // Frames keep to the period's grid: a late wake-up shortens the next
    // interval a little, but no two frames start within half a period.
    EXPECT_GT(C.Thread().LastInterval(), 38000 / 2);

    C.Clock->SetFramesPerSecond(10);
    ASSERT_TRUE(WaitUntil([&] { return C.Thread().LastDelay() == 100; }));
    const std::uint64_t Frames = C.Thread().Frames();
    ASSERT_TRUE(C.WaitFrames(Frames + 2));
    EXPECT_EQ(C.Thread().LastDelay(), 100);
    EXPECT_GT(C.Thread().LastInterval(), 100000 / 2);
}

// Going from 1 to 100 frames a second must not wait out the rest of the old
// second: the sleep in progress ends, measured from its frame's start.
TEST(ClockThread, NewPeriodCutsTheSleepInProgress)
{
    TShownClock C;
    C.Clock->SetFramesPerSecond(1);
    C.Clock->SetActive(true);
    ASSERT_TRUE(C.WaitFrames(1));
    QTest::qWait(100);
    C.Clock->SetFramesPerSecond(100);
    ASSERT_TRUE(C.WaitFrames(2));
    EXPECT_LT(C.Thread().LastInterval(), 900000) << "the old period was waited out";
    ASSERT_TRUE(C.WaitFrames(4));
    EXPECT_EQ(C.Thread().LastDelay(), 10);
    EXPECT_LT(C.Thread().LastInterval(), 900000);

    // Slower again: the frame in progress ends at the longer period's next
    // grid point, and frames then keep to that grid (a late wake-up shortens
    // one interval a little, never to the old period).
    C.Clock->SetFramesPerSecond(5);
    const std::uint64_t Frames = C.Thread().Frames();
    ASSERT_TRUE(C.WaitFrames(Frames + 2));
    EXPECT_GT(C.Thread().LastInterval(), 200000 / 2);
}

// Whether the system reports the thread at Level. Linux path: the idle class
// for tpIdle, else the normal class at a nice value offset from this
// process's. Portable path: the normal class, the levels spread evenly over
// its priorities (on Linux it has only one).
bool SchedulingIs(const LumitraHost::TThread &T, TThreadPriority Level)
{
    const auto S = T.Scheduling();
    if (!S)
        return false;
#ifdef LUMITRA_PURE_QT
    const int Min = sched_get_priority_min(SCHED_OTHER);
    const int Max = sched_get_priority_max(SCHED_OTHER);
    return S->Policy == SCHED_OTHER
           && S->Priority == Min + (Max - Min) * int(Level) / (LumitraHost::ThreadPriorityCount - 1);
#else
    const int NormalNice = getpriority(PRIO_PROCESS, 0);
    static constexpr int Offset[LumitraHost::ThreadPriorityCount] = {0, 10, 5, 0, -5, -10, -20};
    if (Level == LumitraHost::tpIdle)
        return S->Policy == SCHED_IDLE;
    return S->Policy == SCHED_OTHER && S->Nice == std::clamp(NormalNice + Offset[Level], -20, 19);
#endif
}

TEST(ClockThread, PriorityMapsToTheThreadAndUnchangedLevelIsOnlyRead)
{
    TShownClock C;
    // Before the first activation there is no thread; the level waits for it.
    EXPECT_FALSE(C.Thread().Running());
    EXPECT_EQ(C.Clock->GetPriority(), LumitraHost::tpIdle);
    C.Clock->SetActive(true);
    C.Clock->SetActive(false);
    ASSERT_TRUE(C.Thread().Running());
    EXPECT_TRUE(SchedulingIs(C.Thread(), LumitraHost::tpIdle));

    // Setting the level already held writes nothing.
    std::uint64_t Writes = C.Thread().Stats().PriorityWrites;
    C.Clock->SetPriority(LumitraHost::tpIdle);
    EXPECT_EQ(C.Thread().Stats().PriorityWrites, Writes) << "the level held must only be read";

    const bool MayRaise = geteuid() == 0;
    for (int Level = 1; Level < LumitraHost::ThreadPriorityCount; ++Level) {
        SCOPED_TRACE(Level);
        const auto Value = TThreadPriority(Level);
        C.Clock->SetPriority(Value);
        if (MayRaise) {
            EXPECT_EQ(C.Clock->GetPriority(), Value);
        }
        EXPECT_TRUE(SchedulingIs(C.Thread(), C.Clock->GetPriority()))
            << "GetPriority must be the level the thread runs at";
        EXPECT_EQ(C.Thread().Stats().PriorityWrites, ++Writes);
        C.Clock->SetPriority(C.Clock->GetPriority());
        EXPECT_EQ(C.Thread().Stats().PriorityWrites, Writes);
    }
    C.Clock->SetPriority(LumitraHost::tpIdle);
    EXPECT_TRUE(SchedulingIs(C.Thread(), LumitraHost::tpIdle));
    // A value outside the enumeration falls back to idle.
    C.Clock->SetPriority(LumitraHost::tpLowest);
    C.Clock->SetPriority(TThreadPriority(9));
    EXPECT_EQ(C.Clock->GetPriority(), LumitraHost::tpIdle);
    EXPECT_TRUE(SchedulingIs(C.Thread(), LumitraHost::tpIdle));
}

// A level set before the first activation is the one the thread starts at.
TEST(ClockThread, LevelSetBeforeTheStartIsApplied)
{
    TShownClock C;
    C.Clock->SetPriority(LumitraHost::tpLowest);
    EXPECT_EQ(C.Thread().Stats().PriorityWrites, 0u);
    C.Clock->SetActive(true);
    EXPECT_EQ(C.Clock->GetPriority(), LumitraHost::tpLowest);
    EXPECT_TRUE(SchedulingIs(C.Thread(), LumitraHost::tpLowest));
}

TEST(ClockThread, HiddenOrMinimisedMakesNoRequestsAndDoesNotWake)
{
    QWidget Window;
    auto *Clock = new TLumitra(&Window);
    TLumitraProbe Probe(*Clock);
    auto &Thread = *Probe.Thread();
    Clock->SetActive(true);
    QTest::qWait(100);
    EXPECT_EQ(Thread.Frames(), 0u) << "never shown yet";

    Window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&Window));
    ASSERT_TRUE(WaitUntil([&] { return Thread.Frames() >= 2; }));

    const auto ExpectIdleWhile = [&](const char *What) {
        SCOPED_TRACE(What);
        ASSERT_TRUE(WaitUntil([&] { return Thread.Parked(); }));
        const std::uint64_t Frames = Thread.Frames();
        const std::uint64_t WakeUps = Thread.Stats().WakeUps;
        QTest::qWait(200);
        EXPECT_EQ(Thread.Frames(), Frames);
        EXPECT_EQ(Thread.Stats().WakeUps, WakeUps);
    };
    const auto ExpectRunning = [&](const char *What) {
        SCOPED_TRACE(What);
        const std::uint64_t Frames = Thread.Frames();
        EXPECT_TRUE(WaitUntil([&] { return Thread.Frames() >= Frames + 2; }));
    };

    Window.showMinimized();
    ExpectIdleWhile("minimised");
    Window.showNormal();
    ExpectRunning("restored");

    Clock->hide();
    ExpectIdleWhile("hidden");
    Clock->show();
    ExpectRunning("shown again");

    Window.hide();
    ExpectIdleWhile("window hidden");
    EXPECT_EQ(Thread.Stats().Suspends, 0u) << "visibility is not Active";
}

// Where the clock cannot be seen from its very first show, the worker must
// neither ask for frames nor wake, nor make the GUI thread wake; once it can
// be seen, it runs.
TEST(ClockThread, UnseenFromTheFirstShowNeverWakes)
{
    struct TCase
    {
        const char *Name;
        bool FirstShow; // unseen from the clock's very first show
        std::function<void(QWidget &Window, QWidget &Other, TLumitra &Clock)> Hide, Reveal;
    };
    const TCase Cases[] = {
        {"window first shown minimised", true,
         [](QWidget &W, QWidget &, TLumitra &) { W.showMinimized(); },
         [](QWidget &W, QWidget &, TLumitra &) { W.showNormal(); }},
        {"no area in a layout", true,
         [](QWidget &W, QWidget &, TLumitra &Clock) {
             Clock.setFixedSize(0, 0);
             W.show();
         },
         [](QWidget &, QWidget &, TLumitra &Clock) { Clock.setFixedSize(40, 40); }},
        {"moved into a minimised window", false,
         [](QWidget &W, QWidget &Other, TLumitra &Clock) {
             W.show();
             Other.showMinimized();
             Clock.setParent(&Other);
             Clock.resize(50, 50);
             Clock.show();
         },
         [](QWidget &, QWidget &Other, TLumitra &) { Other.showNormal(); }},
    };
    for (const TCase &Case : Cases) {
        SCOPED_TRACE(Case.Name);
        QWidget Window, Other;
        auto *Layout = new QVBoxLayout(&Window);
        auto *Clock = new TLumitra(&Window);
        Layout->addWidget(Clock);
        Clock->SetFramesPerSecond(200);
        TLumitraProbe Probe(*Clock);
        auto &Thread = *Probe.Thread();
        Clock->SetActive(true);
        Case.Hide(Window, Other, *Clock);
        // A clock moved out of a shown window may have run a frame before
        // the move; from then on nothing may happen.
        QTest::qWait(50);
        const std::uint64_t Frames = Thread.Frames(), Taken = Thread.Taken();
        const std::uint64_t WakeUps = Thread.Stats().WakeUps;
        if (Case.FirstShow) {
            EXPECT_EQ(Frames, 0u);
            EXPECT_EQ(WakeUps, 0u);
        }
        QTest::qWait(300);
        EXPECT_TRUE(Thread.Parked());
        EXPECT_EQ(Thread.Frames(), Frames);
        EXPECT_EQ(Thread.Taken(), Taken) << "the GUI thread was woken";
        EXPECT_EQ(Thread.Stats().WakeUps, WakeUps);

        Case.Reveal(Window, Other, *Clock);
        EXPECT_TRUE(WaitUntil([&] { return Thread.Frames() >= 3; }));
        delete Clock;
    }
}

// A GUI thread that does not look at its events for a while finds at most
// one request waiting, even with no pause between frames, and the worker
// does not spin meanwhile.
// Counts the repaints of a top-level window.
class TWindowRepaints : public QObject
{
public:
    int Count = 0;

protected:
    bool eventFilter(QObject *, QEvent *Event) override
    {
        if (Event->type() == QEvent::UpdateRequest)
            ++Count;
        return false;
    }
};

// Twenty clocks of one period in one window: about one window repaint per
// period, not one per clock (the bound is generous; it fails at twenty).
TEST(ManyClocks, OneWindowRepaintServesEveryClockOfAPeriod)
{
    constexpr int N = 20;
    QWidget Window;
    auto *Grid = new QGridLayout(&Window);
    std::vector<TLumitra *> Clocks;
    std::vector<int> Paints(N, 0);
    for (int I = 0; I < N; ++I) {
        auto *Clock = new TLumitra;
        Clock->setFixedSize(64, 64);
        Clock->SetFramesPerSecond(25);
        Grid->addWidget(Clock, I / 5, I % 5);
        Clocks.push_back(Clock);
    }
    Window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&Window));
    for (TLumitra *Clock : Clocks)
        Clock->SetActive(true);
    QTest::qWait(200);
    TWindowRepaints Counter;
    Window.installEventFilter(&Counter);
    std::vector<std::uint64_t> Before;
    for (TLumitra *Clock : Clocks)
        Before.push_back(TLumitraProbe(*Clock).Thread()->Frames());
    QTest::qWait(1000);
    Window.removeEventFilter(&Counter);
    std::uint64_t Frames = 0;
    for (size_t I = 0; I < Clocks.size(); ++I)
        Frames += TLumitraProbe(*Clocks[I]).Thread()->Frames() - Before[I];
    // Enough frames that a repaint per clock would break the bound.
    ASSERT_GT(Frames, std::uint64_t(4 * N));
    EXPECT_LT(std::uint64_t(Counter.Count) * 4, Frames) << Counter.Count << " window repaints for " << Frames
                                                        << " frames";
}

TEST(ClockThread, BlockedGuiThreadLeavesAtMostOneRequest)
{
    TShownClock C;
    C.Clock->SetFramesPerSecond(2000);
    EXPECT_EQ(C.Probe.FrameDelay(), 0);
    C.Clock->SetActive(true);
    ASSERT_TRUE(C.WaitFrames(20));

    const std::uint64_t Frames = C.Thread().Frames();
    const std::uint64_t Taken = C.Thread().Taken();
    const std::uint64_t WakeUps = C.Thread().Stats().WakeUps;
    std::this_thread::sleep_for(300ms);
    EXPECT_LE(C.Thread().Frames() - Frames, 1u);
    EXPECT_LE(C.Thread().Stats().WakeUps - WakeUps, 1u);
    EXPECT_EQ(C.Thread().Taken(), Taken);

    QCoreApplication::processEvents();
    EXPECT_LE(C.Thread().Taken() - Taken, 2u);
    EXPECT_TRUE(C.WaitFrames(Frames + 10)) << "the loop goes on once the GUI thread is back";
}

// Counts the paints of clocks of this class; a paint after destruction would
// be a use after free, which the sanitizers report.
class TCountingClock : public TLumitra
{
public:
    static inline int Paints = 0;

protected:
    void Paint() override
    {
        ++Paints;
        TLumitra::Paint();
    }
};

TEST(ClockThread, DestroyingAtAnyMomentEndsTheWorker)
{
    for (int I = 0; I < 200; ++I) {
        auto Clock = std::make_unique<TCountingClock>();
        TLumitraProbe Probe(*Clock);
        const int Mode = I % 4;
        Clock->show();
        if (Mode >= 1) {
            Clock->SetFramesPerSecond(Mode == 3 ? 2000 : 200);
            Clock->SetActive(true);
        }
        if (Mode == 2)
            Clock->SetActive(false);
        if (Mode == 3)
            // Destroyed with a request posted and not yet taken.
        {
            // Not looking at events, so the first request stays pending.
            const auto Deadline = std::chrono::steady_clock::now() + Patience;
            while (!Clock->RepaintPending() && std::chrono::steady_clock::now() < Deadline)
                std::this_thread::sleep_for(1ms);
            EXPECT_TRUE(Clock->RepaintPending()) << I;
        }
        else if (I % 3 == 0)
            QCoreApplication::processEvents();
        Clock.reset();
    }
    const int Paints = TCountingClock::Paints;
    QTest::qWait(50);
    EXPECT_EQ(TCountingClock::Paints, Paints) << "a request outlived its clock";
}

TEST(ClockThread, DestroyingWhileSuspendedBeforeEverRunning)
{
    for (int I = 0; I < 100; ++I) {
        TLumitra Clock;
        if (I % 2)
            Clock.SetPriority(LumitraHost::tpLowest);
    }
}

// The thread class on its own, used as its header allows.
class TWaitingThread : public LumitraHost::TThread
{
public:
    // Execute waits for Terminate; with Finish it returns at once.
    explicit TWaitingThread(bool Finish = false) : FFinish(Finish)
    {
        // Widens the window in which a thread started by the base would run
        // Execute on an object still under construction.
        std::this_thread::sleep_for(1ms);
        FComplete = true;
    }
    ~TWaitingThread() override
    {
        Terminate();
        WaitFor();
    }
    std::atomic<int> Executed{0};
    std::atomic<bool> SawComplete{false};

protected:
    void Execute() override
    {
        SawComplete = FComplete;
        ++Executed;
        if (!FFinish)
            WaitUntilReady([] { return false; });
    }

private:
    const bool FFinish;
    bool FComplete = false;
};

// Hands a ball to its thread and waits for it back, through WaitUntilReady
// and a WakeReady that takes no lock while nobody waits.
class TPingThread : public LumitraHost::TThread
{
public:
    ~TPingThread() override
    {
        Terminate();
        WaitFor();
    }
    void Serve()
    {
        FBall.store(true);
        WakeReady();
    }
    std::atomic<int> Returned{0};

protected:
    void Execute() override
    {
        for (;;) {
            WaitUntilReady([this] { return FBall.load(); });
            if (Terminated())
                return;
            FBall.store(false);
            Returned.fetch_add(1);
        }
    }

private:
    std::atomic<bool> FBall{false};
};

// The waiter may be just about to sleep when the ball comes: a wake-up lost
// there would leave it asleep for good.
TEST(TThread, WakeReadyReachesAWaiterAboutToSleep)
{
    TPingThread T;
    T.Resume();
    for (int I = 1; I <= 20000; ++I) {
        T.Serve();
        const auto Deadline = std::chrono::steady_clock::now() + Patience;
        while (T.Returned.load() < I) {
            ASSERT_LT(std::chrono::steady_clock::now(), Deadline) << "hand-over " << I << " never came back";
            std::this_thread::yield();
        }
    }
}

TEST(TThread, ExecuteRunsOnlyAfterConstructionAndFirstResume)
{
    for (int I = 0; I < 50; ++I) {
        TWaitingThread T;
        EXPECT_FALSE(T.Running()) << "no thread before the first Resume";
        EXPECT_TRUE(T.Parked());
        T.Resume();
        ASSERT_TRUE(WaitUntil([&] { return T.Executed == 1; }));
        EXPECT_TRUE(T.SawComplete);
    }
}

// Orders of calls the header allows; none may crash, hang or start a thread
// where none is wanted.
TEST(TThread, AnyOrderOfCallsIsSafe)
{
    struct TCase
    {
        const char *Name;
        std::function<void(TWaitingThread &)> Calls;
        int Executed;
    };
    const TCase Cases[] = {
        {"nothing", [](TWaitingThread &) {}, 0},
        {"WaitFor before Resume", [](TWaitingThread &T) { T.WaitFor(); }, 0},
        {"Terminate then Resume", [](TWaitingThread &T) { T.Terminate(); T.Resume(); }, 0},
        {"Suspend, priority, then Resume",
         [](TWaitingThread &T) {
             T.Suspend();
             T.SetPriority(LumitraHost::tpLowest);
             T.Resume();
             T.Resume();
         },
         1},
        {"Resume, Suspend, Terminate, WaitFor twice",
         [](TWaitingThread &T) {
             T.Resume();
             T.Suspend();
             T.Terminate();
             T.WaitFor();
             T.WaitFor();
             T.Resume();
         },
         -1},
        {"WaitFor from two threads",
         [](TWaitingThread &T) {
             T.Resume();
             std::thread Other([&] { T.WaitFor(); });
             std::this_thread::sleep_for(5ms);
             T.Terminate();
             T.WaitFor();
             Other.join();
         },
         1},
    };
    for (const TCase &Case : Cases) {
        SCOPED_TRACE(Case.Name);
        auto T = std::make_unique<TWaitingThread>();
        Case.Calls(*T);
        if (Case.Executed >= 0) {
            if (Case.Executed > 0) {
                EXPECT_TRUE(WaitUntil([&] { return T->Executed == Case.Executed; }));
            }
            EXPECT_EQ(T->Executed, Case.Executed);
        }
        T.reset();
    }
}

// After WaitFor the thread's old handle may name a new thread of the
// application; a level set then must reach no thread at all.
TEST(TThread, PriorityAfterWaitForTouchesNoOtherThread)
{
    for (int I = 0; I < 20; ++I) {
        TWaitingThread T(true);
        T.SetPriority(LumitraHost::tpNormal);
        T.Resume();
        T.WaitFor();
        EXPECT_FALSE(T.Running());
        const auto Writes = T.Stats().PriorityWrites;

        // A new thread, likely to get the ended one's stack and handle.
        std::promise<void> Stop;
        std::atomic<int> Policy{-1};
        std::thread Other([&, Done = Stop.get_future()]() mutable {
            Done.wait();
            Policy = sched_getscheduler(0);
        });
        T.SetPriority(LumitraHost::tpIdle);
        Stop.set_value();
        Other.join();
        EXPECT_EQ(Policy, SCHED_OTHER) << "another thread was moved";
        EXPECT_EQ(T.Stats().PriorityWrites, Writes);
        EXPECT_EQ(T.Priority(), LumitraHost::tpNormal) << "no thread, so no new level";
        EXPECT_EQ(T.Scheduling(), std::nullopt);
    }
}

// Deleting the object from inside its own Execute lets the thread go: no
// terminate, and nothing touches the object afterwards (the sanitizers would
// tell).
class TSelfDeletingThread : public LumitraHost::TThread
{
public:
    explicit TSelfDeletingThread(std::promise<void> &Done) : FDone(Done) {}

protected:
    void Execute() override
    {
        std::promise<void> &Done = FDone;
        delete this;
        Done.set_value();
    }

private:
    std::promise<void> &FDone;
};

TEST(TThread, DeletedFromInsideExecute)
{
    for (int I = 0; I < 20; ++I) {
        std::promise<void> Done;
        auto *T = new TSelfDeletingThread(Done);
        T->Resume();
        EXPECT_EQ(Done.get_future().wait_for(Patience), std::future_status::ready);
    }
    // Let the last threads finish before the process looks at leaks.
    std::this_thread::sleep_for(50ms);
}

// For the tests that run in a child process as an ordinary user, whom the
// system's limits bind.
void BecomeOrdinaryUser()
{
    if (geteuid() == 0) {
        ASSERT_EQ(setgroups(0, nullptr), 0);
        ASSERT_EQ(setgid(65534), 0);
        ASSERT_EQ(setuid(65534), 0);
    }
    ASSERT_NE(geteuid(), 0u);
}

// Runs the disabled test Name of this program in a fresh process (rather
// than a fork of this multi-threaded one) and expects it to pass.
void RunChildTest(const std::string &Name)
{
    std::vector<std::string> Args = {"/proc/self/exe", "--gtest_filter=" + Name, "--gtest_also_run_disabled_tests"};
    std::vector<char *> Argv;
    for (std::string &A : Args)
        Argv.push_back(A.data());
    Argv.push_back(nullptr);
    pid_t Child = 0;
    ASSERT_EQ(posix_spawn(&Child, "/proc/self/exe", nullptr, nullptr, Argv.data(), environ), 0);
    int Status = 0;
    ASSERT_EQ(waitpid(Child, &Status, 0), Child);
    ASSERT_TRUE(WIFEXITED(Status));
    EXPECT_EQ(WEXITSTATUS(Status), 0) << Name << " failed in the child (output above)";
}

// Run in a child process as an ordinary user (see below): every transition
// between levels from a thread's start, and what GetPriority then says.
TEST(TThread, DISABLED_UnprivilegedChild)
{
    BecomeOrdinaryUser();
    if (HasFatalFailure())
        return;
    // The usual limit of an ordinary login: no nice value below the
    // current one.
    const rlimit NoRaise{0, 0};
    ASSERT_EQ(setrlimit(RLIMIT_NICE, &NoRaise), 0);

    constexpr int Count = LumitraHost::ThreadPriorityCount;
    std::printf("start level -> set level: level now (R = refused)\n");
    for (int From = 0; From < Count; ++From) {
        for (int To = 0; To < Count; ++To) {
            SCOPED_TRACE(testing::Message() << From << " -> " << To);
            TWaitingThread T;
            T.SetPriority(TThreadPriority(From));
            T.Resume();
            const TThreadPriority Start = T.Priority();
            EXPECT_TRUE(SchedulingIs(T, Start));
            T.SetPriority(TThreadPriority(To));
            const TThreadPriority Now = T.Priority();
            EXPECT_TRUE(SchedulingIs(T, Now)) << "GetPriority is not the level the thread has";
            EXPECT_TRUE(Now == To || Now == Start) << "a refusal must leave the old level";
            std::printf("%d->%d: %d%s  ", int(Start), To, int(Now), Now == To ? "" : " R");
        }
        std::printf("\n");
    }
#ifndef LUMITRA_PURE_QT
    // The transitions that matter most, as an ordinary user has them on the
    // Linux path: into the idle class, but never out of it; lower in the
    // normal class, but never back up.
    TWaitingThread T;
    T.Resume();
    EXPECT_EQ(T.Priority(), LumitraHost::tpIdle);
    T.SetPriority(LumitraHost::tpNormal);
    EXPECT_EQ(T.Priority(), LumitraHost::tpIdle);
    TWaitingThread U;
    U.SetPriority(LumitraHost::tpNormal);
    U.Resume();
    U.SetPriority(LumitraHost::tpLowest);
    EXPECT_EQ(U.Priority(), LumitraHost::tpLowest);
    U.SetPriority(LumitraHost::tpNormal);
    EXPECT_EQ(U.Priority(), LumitraHost::tpLowest);
#endif
}

TEST(TThread, UnprivilegedProcessReportsTheLevelItReallyHas)
{
    RunChildTest("TThread.DISABLED_UnprivilegedChild");
}

// Counts the warnings that name the clock class, while it lives.
class TClockWarnings
{
public:
    TClockWarnings() { Previous = qInstallMessageHandler(Handle); }
    ~TClockWarnings() { qInstallMessageHandler(Previous); }
    static inline int Count = 0;

private:
    static void Handle(QtMsgType Type, const QMessageLogContext &Context, const QString &Text)
    {
        if (Type == QtWarningMsg && Text.contains(QLatin1String("TLumitra")))
            ++Count;
        Previous(Type, Context, Text);
    }
    static inline QtMessageHandler Previous = nullptr;
};

// Run in a child process as an ordinary user whose limit on threads is
// reached: a clock made active then has no worker. It says so once, Active
// still reads true and nothing is thrown; once a thread can be had again,
// the worker starts by the next show or Active = true, or by itself.
TEST(ClockThread, DISABLED_NoThreadChild)
{
    BecomeOrdinaryUser();
    if (HasFatalFailure())
        return;
    rlimit Usual{};
    ASSERT_EQ(getrlimit(RLIMIT_NPROC, &Usual), 0);
    // No new thread or process for this user; an ordinary user may raise
    // the soft limit back up to the hard one.
    const rlimit None{0, Usual.rlim_max};

    struct TCase
    {
        const char *Name;
        std::function<void(TLumitra &Clock)> Again;
    };
    const TCase Cases[] = {
        {"shown again",
         [](TLumitra &Clock) {
             Clock.hide();
             Clock.show();
         }},
        {"Active set again", [](TLumitra &Clock) { Clock.SetActive(true); }},
        {"Active false, then true", [](TLumitra &Clock) {
             Clock.SetActive(false);
             Clock.SetActive(true);
         }},
        {"left alone", [](TLumitra &) {}},
    };
    for (const TCase &Case : Cases) {
        SCOPED_TRACE(Case.Name);
        TClockWarnings Warnings;
        TClockWarnings::Count = 0;
        TShownClock C;
        ASSERT_EQ(setrlimit(RLIMIT_NPROC, &None), 0);
        EXPECT_NO_THROW(C.Clock->SetActive(true));
        EXPECT_TRUE(C.Clock->Active());
        EXPECT_EQ(TClockWarnings::Count, 1) << "the missing worker must be told of";
        // Nothing starts it while no thread can be had, and it is told once.
        EXPECT_NO_THROW(Case.Again(*C.Clock));
        EXPECT_NO_THROW({
            C.Clock->hide();
            C.Clock->show();
        });
        QTest::qWait(100);
        EXPECT_FALSE(C.Thread().Running());
        EXPECT_EQ(C.Thread().Frames(), 0u);
        EXPECT_TRUE(C.Clock->Active());
        EXPECT_EQ(TClockWarnings::Count, 1);

        ASSERT_EQ(setrlimit(RLIMIT_NPROC, &Usual), 0);
        Case.Again(*C.Clock);
        EXPECT_TRUE(C.WaitFrames(3)) << "the worker never started";
        EXPECT_TRUE(C.Clock->Active());
        EXPECT_EQ(TClockWarnings::Count, 1);
    }
}

TEST(ClockThread, NoThreadToBeHadIsToldAndStartsLater)
{
    RunChildTest("ClockThread.DISABLED_NoThreadChild");
}

} // namespace
