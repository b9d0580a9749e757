// Time sources are the application's code and may do anything Qt allows
// while a clock calls them: destroy clocks and windows, make new clocks, run
// an event loop, replace themselves, throw. Running clocks call their
// sources while their repaints are batched, and paints call them too; every
// one of these must leave the remaining clocks running, and a clock that
// went during its own source untouched (the sanitizer builds catch a touch).
#include "EngineTestSupport.h"

#include <QtCore/QElapsedTimer>
#include <QtCore/QEventLoop>
#include <QtCore/QPointer>
#include <QtCore/QTimer>
#include <QtGui/QPaintEvent>
#include <QtTest/QTest>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <stdexcept>
#include <utility>
#include <vector>

namespace {

using namespace std::chrono_literals;

// Counts the paints of every clock it watches.
struct TPaintCounter : QObject
{
    int Paints = 0;
    bool eventFilter(QObject *, QEvent *Event) override
    {
        if (Event->type() == QEvent::Paint)
            ++Paints;
        return false;
    }
};

// Windows of running clocks, several of one frame period in each, so that
// their repaints are batched together.
struct TScene
{
    static constexpr int WindowCount = 3;
    static constexpr int ClocksPerWindow = 4;

    std::vector<QPointer<QWidget>> Windows;
    std::vector<QPointer<TLumitra>> Clocks;
    TPaintCounter Counter;

    TScene()
    {
        for (int W = 0; W < WindowCount; ++W) {
            auto *Window = new QWidget;
            Window->setAttribute(Qt::WA_DeleteOnClose);
            Window->resize(ClocksPerWindow * 90, 90);
            Windows.emplace_back(Window);
            for (int C = 0; C < ClocksPerWindow; ++C)
                Clocks.emplace_back(MakeClock(Window, C * 90, 50));
            Window->show();
        }
    }
    ~TScene()
    {
        for (const QPointer<QWidget> &W : Windows)
            delete W.data();
        for (const QPointer<TLumitra> &C : Clocks)
            delete C.data();
    }

    TLumitra *MakeClock(QWidget *Parent, int X, int FramesPerSecond)
    {
        auto *Clock = new TLumitra(Parent);
        Clock->setGeometry(X, 0, 90, 90);
        Clock->SetFramesPerSecond(FramesPerSecond);
        Clock->installEventFilter(&Counter);
        Clock->SetActive(true);
        Clock->show();
        return Clock;
    }

    int Alive() const
    {
        int N = 0;
        for (const QPointer<TLumitra> &C : Clocks)
            N += !C.isNull();
        return N;
    }

    // Runs the event loop until Done holds, or for at most Limit.
    static bool RunUntil(const std::function<bool()> &Done, std::chrono::milliseconds Limit = 5s)
    {
        QElapsedTimer Timer;
        Timer.start();
        while (!Done() && Timer.elapsed() < Limit.count())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        return Done();
    }
};

// An event loop of its own, run for a while as a network time fetch would.
void Wait(std::chrono::milliseconds For, const std::function<void()> &Meanwhile = {})
{
    QEventLoop Loop;
    if (Meanwhile)
        QTimer::singleShot(For / 2, Meanwhile);
    QTimer::singleShot(For, &Loop, &QEventLoop::quit);
    Loop.exec();
}

} // namespace

TEST(ReentrantTimeSource, RunningClocksSurviveWhatTheSourceDoes)
{
    // What a source of clock 0 does once, on its third call; the scene holds
    // 12 running clocks in 3 windows, clocks 0-3 in window 0.
    struct TCase
    {
        const char *Name;
        std::function<void(TScene &, TLumitra &Own)> Act;
        int ClocksLeft;
    };
    const TCase Cases[] = {
        {"deletes another clock", [](TScene &S, TLumitra &) { delete S.Clocks[5].data(); }, 11},
        {"deletes other clocks of its own batch",
         [](TScene &S, TLumitra &) {
             for (int C = 1; C < TScene::ClocksPerWindow; ++C)
                 delete S.Clocks[C].data();
         },
         9},
        {"closes a window that deletes itself",
         [](TScene &S, TLumitra &) { S.Windows[1]->close(); }, 8},
        {"closes a window in a nested loop",
         [](TScene &S, TLumitra &) { Wait(60ms, [&S] { S.Windows[2]->close(); }); }, 8},
        {"creates running clocks of new frame rates",
         [](TScene &S, TLumitra &) {
             for (int Fps = 31; Fps < 40; ++Fps)
                 S.Clocks.emplace_back(S.MakeClock(S.Windows[1], 0, Fps));
         },
         21},
        {"waits in a nested loop", [](TScene &, TLumitra &) { Wait(80ms); }, 12},
        {"deletes its own window from a nested loop",
         [](TScene &S, TLumitra &) { Wait(40ms, [&S] { delete S.Windows[0].data(); }); }, 8},
        {"deletes its own clock",
         [](TScene &, TLumitra &Own) { delete &Own; }, 11},
        {"replaces itself and throws",
         [](TScene &, TLumitra &Own) {
             Own.SetTimeSource([] { return TimeOfDay(1, 2, 3); });
             throw std::runtime_error("no time today");
         },
         12},
    };
    for (const TCase &C : Cases) {
        SCOPED_TRACE(C.Name);
        TScene Scene;
        TLumitra *Own = Scene.Clocks[0];
        int Calls = 0;
        bool Acted = false;
        Own->SetTimeSource([&Scene, &Calls, &Acted, &C, Own] {
            if (++Calls == 3 && !Acted) {
                Acted = true;
                C.Act(Scene, *Own);
            }
            return TimeOfDay(10, 8, 30);
        });
        ASSERT_TRUE(TScene::RunUntil([&] { return Acted; })) << "the source was never called";
        // Deferred deletions included.
        TScene::RunUntil([] { return false; }, 100ms);
        EXPECT_EQ(Scene.Alive(), C.ClocksLeft);
        // The clocks left go on drawing frames.
        const int Paints = Scene.Counter.Paints;
        EXPECT_TRUE(TScene::RunUntil([&] { return Scene.Counter.Paints >= Paints + 4 * Scene.Alive(); }))
            << Scene.Counter.Paints - Paints << " paints of " << Scene.Alive() << " clocks";
    }
}

// The only clock of the application deleted by its own source: what carries
// requests to the GUI thread goes with it, in the middle of taking them.
TEST(ReentrantTimeSource, ALoneClockDeletedByItsOwnSource)
{
    for (const int Fps : {26, 2000}) {
        SCOPED_TRACE(Fps);
        QWidget Window;
        QPointer<TLumitra> Clock = new TLumitra(&Window);
        Clock->SetFramesPerSecond(Fps);
        int Calls = 0;
        Clock->SetTimeSource([&] {
            if (++Calls == 3)
                delete Clock.data();
            return TimeOfDay(10, 8, 30);
        });
        Window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&Window));
        Clock->SetActive(true);
        EXPECT_TRUE(TScene::RunUntil([&] { return Clock.isNull(); }));
        TScene::RunUntil([] { return false; }, 50ms);
    }
}

// A paint that is not a worker's frame (an exposure, a property change)
// samples the time inside the paint: a source may still replace itself,
// throw, run an event loop or destroy other windows there.
TEST(ReentrantTimeSource, PaintsSurviveWhatTheSourceDoes)
{
    struct TCase
    {
        const char *Name;
        std::function<void(TLumitra &Own, QPointer<QWidget> &Other)> Act;
    };
    const TCase Cases[] = {
        {"deletes another window", [](TLumitra &, QPointer<QWidget> &Other) { delete Other.data(); }},
        {"deletes another window from a nested loop",
         [](TLumitra &, QPointer<QWidget> &Other) { Wait(30ms, [&Other] { delete Other.data(); }); }},
        {"replaces itself and throws",
         [](TLumitra &Own, QPointer<QWidget> &) {
             Own.SetTimeSource([] { return TimeOfDay(1, 2, 3); });
             throw std::runtime_error("no time today");
         }},
    };
    for (const TCase &C : Cases) {
        SCOPED_TRACE(C.Name);
        QWidget Window;
        QPointer<QWidget> Other = new QWidget;
        Other->show();
        auto *Clock = new TLumitra(&Window);
        TPaintCounter Counter;
        Clock->installEventFilter(&Counter);
        Window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&Window));
        bool Armed = true;
        Clock->SetTimeSource([&] {
            if (std::exchange(Armed, false))
                C.Act(*Clock, Other);
            return TimeOfDay(10, 8, 30);
        });
        Clock->update();
        EXPECT_TRUE(TScene::RunUntil([&] { return !Armed && Counter.Paints >= 2; }, 2s));
        Clock->update();
        EXPECT_TRUE(TScene::RunUntil([&] { return Counter.Paints >= 3; }, 2s));
        delete Other.data();
    }
}
