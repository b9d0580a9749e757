// The cross-thread repaint request: coalescing, no request lost between a
// take and the next post, and none reaching a control already destroyed.
#include "TCustomControl.h"
#include "TRepaintRequest.h"

#include <QtCore/QCoreApplication>
#include <QtTest/QTest>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

using namespace LumitraHost;
using namespace std::chrono_literals;

namespace {

constexpr auto Patience = 10s;

class TCountingWidget : public QWidget
{
public:
    int Paints = 0;

protected:
    void paintEvent(QPaintEvent *) override { ++Paints; }
};

// Many posts from several threads while none is taken: one goes out, the
// rest are dropped; once taken, the next one goes out again.
TEST(RepaintRequest, PostsWhilePendingAreCoalesced)
{
    TCountingWidget Widget;
    Widget.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&Widget));
    TRepaintRequest Request(&Widget);
    int Taken = 0;
    // The taken callback schedules the repaint, as a clock does.
    Request.SetTaken([&] {
        EXPECT_FALSE(Request.Pending()) << "taken while still pending";
        ++Taken;
        Widget.update();
    });
    const int PaintsBefore = Widget.Paints;

    std::atomic<int> Sent{0};
    std::vector<std::thread> Posters;
    for (int T = 0; T < 4; ++T)
        Posters.emplace_back([&] {
            for (int I = 0; I < 500; ++I)
                Sent += Request.Post() ? 1 : 0;
        });
    for (std::thread &P : Posters)
        P.join();
    EXPECT_EQ(Sent, 1);
    EXPECT_TRUE(Request.Pending());
    EXPECT_EQ(Taken, 0) << "taken without the event loop";

    QCoreApplication::processEvents();
    EXPECT_EQ(Taken, 1);
    EXPECT_FALSE(Request.Pending());
    EXPECT_TRUE(QTest::qWaitFor([&] { return Widget.Paints > PaintsBefore; }))
        << "the widget was not repainted";

    QCoreApplication::processEvents();
    EXPECT_EQ(Taken, 1) << "one request taken twice";
    std::thread([&] { EXPECT_TRUE(Request.Post()); }).join();
    QCoreApplication::processEvents();
    EXPECT_EQ(Taken, 2);
}

// A poster that posts again as soon as its request is taken: every post
// must be taken exactly once, however close the post follows the take.
TEST(RepaintRequest, EveryRequestSentIsTakenOnce)
{
    QWidget Widget;
    TRepaintRequest Request(&Widget);
    int Taken = 0;
    Request.SetTaken([&] { ++Taken; });

    constexpr int Rounds = 300;
    std::atomic<int> Sent{0};
    std::atomic<bool> Done{false};
    std::thread Poster([&] {
        for (int I = 0; I < Rounds; ++I) {
            const auto Deadline = std::chrono::steady_clock::now() + Patience;
            while (Request.Pending() && std::chrono::steady_clock::now() < Deadline)
                std::this_thread::yield();
            Sent += Request.Post() ? 1 : 0;
        }
        Done = true;
    });
    const auto Deadline = std::chrono::steady_clock::now() + Patience;
    while ((!Done || Request.Pending()) && std::chrono::steady_clock::now() < Deadline)
        QCoreApplication::processEvents();
    Poster.join();
    EXPECT_EQ(Sent, Rounds);
    EXPECT_EQ(Taken, Rounds);
    EXPECT_FALSE(Request.Pending());
}

// A control destroyed with a request posted and not taken: nothing of the
// request may reach it afterwards (the sanitizers see any touch).
TEST(RepaintRequest, PendingAtDestructionNeverReachesTheControl)
{
    int Taken = 0;
    for (int I = 0; I < 50; ++I) {
        auto Control = std::make_unique<TCustomControl>();
        Control->show();
        Control->RepaintRequest().SetTaken([&] { ++Taken; });
        std::thread([&] { Control->Repaint(); }).join();
        ASSERT_TRUE(Control->RepaintPending());
        Control.reset();
    }
    QTest::qWait(50);
    EXPECT_EQ(Taken, 0) << "a request outlived its control";
}

// Requests of many controls posted at once from their own threads, as the
// workers of clocks of one frame period do: every one is taken exactly once,
// also when some are destroyed while pending, when a take destroys another
// request taken in the same pass, and when a take runs an event loop of its
// own while more requests come in.
TEST(RepaintRequest, ManyRequestsAtOnce)
{
    enum TTwist { None, DestroyPending, TakeDestroysAnother, TakeRunsALoop };
    for (const TTwist Twist : {None, DestroyPending, TakeDestroysAnother, TakeRunsALoop}) {
        SCOPED_TRACE(testing::Message() << "twist " << int(Twist));
        constexpr int Count = 24;
        QWidget Widget;
        std::vector<std::unique_ptr<TRepaintRequest>> Requests;
        std::vector<int> Taken(Count, 0);
        int Extra = 0;
        for (int I = 0; I < Count; ++I) {
            Requests.push_back(std::make_unique<TRepaintRequest>(&Widget));
            Requests[I]->SetTaken([&, I] {
                ++Taken[I];
                if (Twist == TakeDestroysAnother && I % 2 == 0 && I + 1 < Count)
                    Requests[I + 1].reset();
                if (Twist == TakeRunsALoop && I == 3) {
                    // Sent only where request 5 was taken before this one.
                    std::thread([&] { Extra += Requests[5]->Post() ? 1 : 0; }).join();
                    QCoreApplication::processEvents();
                }
            });
        }
        for (int Round = 0; Round < 20; ++Round) {
            std::vector<std::thread> Posters;
            for (int I = 0; I < Count; ++I) {
                if (Requests[I])
                    Posters.emplace_back([&, I] { EXPECT_TRUE(Requests[I]->Post()); });
            }
            for (std::thread &P : Posters)
                P.join();
            if (Twist == DestroyPending && Round == 10) {
                for (int I = 0; I < Count; I += 3)
                    Requests[I].reset();
            }
            const auto Pending = [&] {
                for (const auto &R : Requests)
                    if (R && R->Pending())
                        return true;
                return false;
            };
            ASSERT_TRUE(QTest::qWaitFor([&] { return !Pending(); }, int(std::chrono::milliseconds(Patience).count())))
                << "round " << Round << ": a request was never taken";
        }
        for (int I = 0; I < Count; ++I) {
            // Destroyed requests were taken until they went; the rest every
            // round, and each extra post once.
            if (Requests[I])
                EXPECT_EQ(Taken[I], 20 + (Twist == TakeRunsALoop && I == 5 ? Extra : 0)) << "request " << I;
            else
                EXPECT_LE(Taken[I], 20) << "request " << I;
        }
    }
}

} // namespace
