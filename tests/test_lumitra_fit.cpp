// A clock that fits and rests: the extent of the dots over every frame to
// come, the size hint that holds it, frames scaled to their area, and a
// still clock that repaints only when the second shown changes.
#include "ClockThread.h"
#include "WaitUntil.h"
#include "EngineTestSupport.h"
#include "LumitraFace.h"

#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QHBoxLayout>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <functional>
#include <atomic>
#include <chrono>
#include <climits>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;
using TEngine = TLumitraEngine;

struct TBox
{
    int Left = INT_MAX, Top = INT_MAX, Right = INT_MIN, Bottom = INT_MIN;
    void Add(int L, int T, int R, int B)
    {
        Left = std::min(Left, L);
        Top = std::min(Top, T);
        Right = std::max(Right, R);
        Bottom = std::max(Bottom, B);
    }
    bool Inside(int L, int T, int R, int B) const { return Left >= L && Top >= T && Right <= R && Bottom <= B; }
    int Width() const { return Right - Left; }
    int Height() const { return Bottom - Top; }
};

struct TStyle
{
    const char *Name;
    TEngine::TClockStyle Style;
    TEngine::THourStyle Hours;
    int IRotZ;
    double RotX, RotY, RotZ;
};

// The default spin (about the vertical axis), the turned ribbon, a
// clock that stands still, and two axes at once.
const TStyle Styles[] = {
    {"ring24", TEngine::csRingShapedClock, TEngine::hs24HourTime, 30, 0, -3, 0},
    {"ring12", TEngine::csRingShapedClock, TEngine::hs12HourTime, 30, 0, -3, 0},
    {"twisted24", TEngine::csTwistedClock, TEngine::hs24HourTime, 30, 0, -3, 0},
    {"twisted12", TEngine::csTwistedClock, TEngine::hs12HourTime, 30, 0, -3, 0},
    {"twisted12_turned", TEngine::csTwistedClock, TEngine::hs12HourTime, 90, 0, -3, 0},
    {"ring24_still", TEngine::csRingShapedClock, TEngine::hs24HourTime, 30, 0, 0, 0},
    {"ring24_two_axes", TEngine::csRingShapedClock, TEngine::hs24HourTime, 30, 4, -3, 0},
};

void Apply(TEngine &E, const TStyle &S)
{
    E.SetClockStyle(S.Style);
    E.SetClockHourStyle(S.Hours);
    E.SetIRotZ(S.IRotZ);
    E.SetRotX(S.RotX);
    E.SetRotY(S.RotY);
    E.SetRotZ(S.RotZ);
}

// The dots of Frames frames drawn into a Width x Height area, a second
// later each frame from 20:08:38 on (so that most glyphs show), as one box;
// Each sees every dot.
template <class TEach>
TBox Trace(TEngine &E, int Width, int Height, int Frames, TEach Each)
{
    LumitraHost::TCanvas Canvas;
    TBox Box;
    Canvas.SetEllipseObserver([&](int X1, int Y1, int X2, int Y2, LumitraHost::TColor) {
        Box.Add(X1, Y1, X2, Y2);
        Each(X1, Y1, X2, Y2);
    });
    for (int F = 0; F < Frames; ++F)
        E.Frame(TimeOfDay(20, 8, 38 + F % 20), Canvas, Width, Height);
    return Box;
}

TBox Trace(TEngine &E, int Width, int Height, int Frames)
{
    return Trace(E, Width, Height, Frames, [](int, int, int, int) {});
}

// One full turn of the default spin is 120 frames; two axes need 360.
constexpr int TurnFrames = 360;

TEST(FullTurnExtent, HoldsEveryTracedDotAndIsTight)
{
    for (const TStyle &S : Styles) {
        SCOPED_TRACE(S.Name);
        TEngine E(LumitraHost::MakeTColor(0));
        Apply(E, S);
        int L, T, R, B;
        ASSERT_TRUE(E.FullTurnExtent(L, T, R, B));
        // Around a centre at (0, 0) the squares are the extent's own.
        const TBox Traced = Trace(E, 0, 0, TurnFrames);
        EXPECT_TRUE(Traced.Inside(L, T, R, B)) << Traced.Left << "," << Traced.Top << " " << Traced.Right << ","
                                               << Traced.Bottom << " outside " << L << "," << T << " " << R
                                               << "," << B;
        // Not a loose bound: the traced frames reach close to each edge.
        EXPECT_GE(Traced.Width(), (R - L) * 85 / 100);
        EXPECT_GE(Traced.Height(), (B - T) * 85 / 100);
    }
}

TEST(FullTurnExtent, FollowsThePropertiesThatMoveTheDots)
{
    TEngine E(LumitraHost::MakeTColor(0));
    int L, T, R, B;
    ASSERT_TRUE(E.FullTurnExtent(L, T, R, B));
    const int Width = R - L;
    E.SetClockRadius(48);
    ASSERT_TRUE(E.FullTurnExtent(L, T, R, B));
    EXPECT_GT(R - L, Width * 3 / 2);
    E.SetClockDistance(60000);
    ASSERT_TRUE(E.FullTurnExtent(L, T, R, B));
    EXPECT_LT(R - L, Width);
    // A model that reaches the viewer has no bound.
    E.SetClockDistance(100);
    EXPECT_FALSE(E.FullTurnExtent(L, T, R, B));
    int W, H;
    E.NaturalSize(W, H);
    EXPECT_EQ(W, 128);
    EXPECT_EQ(H, 128);
}

// The size hint drawn around its centre holds every frame, and is the
// declared 128 x 128 where the picture is smaller.
TEST(NaturalSize, HoldsTheTracedFramesOfEachStyle)
{
    for (const TStyle &S : Styles) {
        SCOPED_TRACE(S.Name);
        TEngine E(LumitraHost::MakeTColor(0));
        Apply(E, S);
        int W, H;
        E.NaturalSize(W, H);
        EXPECT_GE(W, 128);
        EXPECT_GE(H, 128);
        const TBox Traced = Trace(E, W, H, TurnFrames);
        EXPECT_TRUE(Traced.Inside(0, 0, W, H)) << W << "x" << H;
        // Where the picture is larger than the default, it decides the size.
        if (W > 128) {
            EXPECT_GE(Traced.Width(), W * 85 / 100);
        }
        if (H > 128) {
            EXPECT_GE(Traced.Height(), H * 85 / 100);
        }
    }
}

TEST(NaturalSize, TheTurnedRibbonIsWideAndTheUprightOneTall)
{
    TEngine E(LumitraHost::MakeTColor(0));
    Apply(E, Styles[3]);
    int W, H;
    E.NaturalSize(W, H);
    EXPECT_GT(H, 150);
    Apply(E, Styles[4]);
    E.NaturalSize(W, H);
    EXPECT_GT(W, 170);
    EXPECT_EQ(H, 128);
}

TEST(FitToSize, FillsTheAreaWithNothingCut)
{
    const QSize Sizes[] = {{64, 64}, {128, 128}, {900, 420}, {200, 600}, {333, 97}, {1600, 1200}};
    for (const TStyle &S : Styles) {
        for (const QSize Size : Sizes) {
            SCOPED_TRACE(std::string(S.Name) + " " + std::to_string(Size.width()) + "x"
                         + std::to_string(Size.height()));
            TEngine E(LumitraHost::MakeTColor(0));
            Apply(E, S);
            EXPECT_TRUE(E.SetFitToSize(true));
            const TBox Traced = Trace(E, Size.width(), Size.height(), TurnFrames);
            EXPECT_TRUE(Traced.Inside(0, 0, Size.width(), Size.height()))
                << Traced.Left << "," << Traced.Top << " " << Traced.Right << "," << Traced.Bottom;
            // The side that decides the scale is filled.
            const double Fill = std::max(double(Traced.Width()) / Size.width(),
                                         double(Traced.Height()) / Size.height());
            EXPECT_GE(Fill, 0.85);
            // Centred: the margins on each side of both axes differ little.
            EXPECT_LE(std::abs(Traced.Left - (Size.width() - Traced.Right)), std::max(4, Size.width() / 20));
            EXPECT_LE(std::abs(Traced.Top - (Size.height() - Traced.Bottom)), std::max(4, Size.height() / 20));
        }
    }
}

TEST(FitToSize, DotsScaleWithThePicture)
{
    TEngine E(LumitraHost::MakeTColor(0));
    E.SetFitToSize(true);
    int Smallest = INT_MAX, Largest = 0;
    Trace(E, 1200, 1200, 120, [&](int X1, int, int X2, int) {
        Smallest = std::min(Smallest, X2 - X1);
        Largest = std::max(Largest, X2 - X1);
    });
    const double Scale = E.FitScale(1200, 1200);
    EXPECT_GT(Scale, 4.0);
    int Min, Max;
    E.DotDiameterRange(Min, Max);
    // The unscaled dots of the default are 3 to 6 pixels.
    EXPECT_GE(Smallest, int(3 * Scale) - 1);
    EXPECT_LE(Largest, int(6 * Scale) + 1);
    EXPECT_LE(Min, Smallest);
    EXPECT_GE(Max, Largest);
}

// Fitting off again, the trace is the unscaled one to the dot, and the
// scale follows a new area.
TEST(FitToSize, OffDrawsEveryDotUnscaledAndOnFollowsTheArea)
{
    TEngine Plain(LumitraHost::MakeTColor(0)), Toggled(LumitraHost::MakeTColor(0));
    std::vector<std::array<int, 4>> A, B;
    Toggled.SetFitToSize(true);
    Trace(Toggled, 300, 300, 7);
    const double Big = Toggled.FitScale(300, 300);
    Trace(Toggled, 150, 150, 7);
    EXPECT_NEAR(Toggled.FitScale(150, 150), Big / 2, Big / 20);
    EXPECT_TRUE(Toggled.SetFitToSize(false));
    EXPECT_EQ(Toggled.FitScale(150, 150), 1.0);
    Trace(Plain, 150, 150, 14);
    Trace(Plain, 150, 150, 40, [&](int X1, int Y1, int X2, int Y2) { A.push_back({X1, Y1, X2, Y2}); });
    Trace(Toggled, 150, 150, 40, [&](int X1, int Y1, int X2, int Y2) { B.push_back({X1, Y1, X2, Y2}); });
    EXPECT_EQ(A, B);
}

TEST(FitToSize, RepaintAreasHoldTheFittedDots)
{
    TEngine E(LumitraHost::MakeTColor(0));
    E.SetFitToSize(true);
    int L, T, R, B;
    ASSERT_TRUE(E.DotArea(500, 300, L, T, R, B));
    const TBox Traced = Trace(E, 500, 300, 120);
    EXPECT_TRUE(Traced.Inside(L, T, R, B));
    // The next frame's bounds are those it draws.
    int NL, NT, NR, NB;
    ASSERT_TRUE(E.NextDotBounds(TimeOfDay(20, 8, 57), 500, 300, NL, NT, NR, NB));
    TBox Next;
    LumitraHost::TCanvas Canvas;
    Canvas.SetEllipseObserver(
        [&](int X1, int Y1, int X2, int Y2, LumitraHost::TColor) { Next.Add(X1, Y1, X2, Y2); });
    E.Frame(TimeOfDay(20, 8, 57), Canvas, 500, 300);
    const std::array<int, 4> Told{NL, NT, NR, NB}, Drawn{Next.Left, Next.Top, Next.Right, Next.Bottom};
    EXPECT_EQ(Told, Drawn);
}

// The face's decision: a frame shows nothing new when nothing spins, the
// second is the one shown, and nothing changed since.
TEST(Rest, OnlyAStillClockAtTheSecondShownRests)
{
    TLumitraFace Face(LumitraHost::MakeTColor(0), "test");
    TEngine &E = Face.Engine();
    LumitraHost::TCanvas Canvas;
    const auto Show = [&](double Time) {
        E.Frame(Time, Canvas, 128, 128);
        Face.FrameShown(Time);
    };
    EXPECT_FALSE(Face.Rests(TimeOfDay(10, 8, 30))) << "nothing shown yet";
    Show(TimeOfDay(10, 8, 30, 100));
    EXPECT_FALSE(Face.Rests(TimeOfDay(10, 8, 30, 200))) << "spinning";
    // Stopped, the next frame keeps the angles of the one on screen.
    E.SetRotY(0);
    EXPECT_TRUE(Face.Rests(TimeOfDay(10, 8, 30, 300)));
    Show(TimeOfDay(10, 8, 30, 300));
    EXPECT_TRUE(Face.Rests(TimeOfDay(10, 8, 30, 900)));
    EXPECT_FALSE(Face.Rests(TimeOfDay(10, 8, 31)));
    EXPECT_FALSE(Face.Rests(TimeOfDay(11, 8, 30, 500)));

    struct TChange
    {
        const char *Name;
        std::function<void()> Apply;
    };
    const TChange Changes[] = {
        {"ClockColor", [&] { E.SetClockColor(LumitraHost::MakeTColor(0x123456)); }},
        {"ramp", [&] { E.SetColor(LumitraHost::MakeTColor(0xFFFFFF)); }},
        {"IRotZ", [&] { E.SetIRotZ(40); }},
        {"ClockRadius", [&] { E.SetClockRadius(30); }},
        {"FitToSize", [&] { E.SetFitToSize(!E.FitToSize()); }},
    };
    for (const TChange &C : Changes) {
        SCOPED_TRACE(C.Name);
        Show(TimeOfDay(10, 8, 30, 300));
        ASSERT_TRUE(Face.Rests(TimeOfDay(10, 8, 30, 400)));
        C.Apply();
        EXPECT_FALSE(Face.Rests(TimeOfDay(10, 8, 30, 400)));
    }
    // A frame drawn elsewhere at another second leaves the screen behind.
    Show(TimeOfDay(10, 8, 30, 300));
    E.Frame(TimeOfDay(10, 8, 35), Canvas, 128, 128);
    EXPECT_FALSE(Face.Rests(TimeOfDay(10, 8, 30, 400)));
    // So does a new area.
    Show(TimeOfDay(10, 8, 30, 300));
    E.Frame(TimeOfDay(10, 8, 30, 300), Canvas, 200, 128);
    EXPECT_FALSE(Face.Rests(TimeOfDay(10, 8, 30, 400)));
}

class TCountingClock : public TLumitra
{
public:
    int Paints = 0;

protected:
    void Paint() override
    {
        ++Paints;
        TLumitra::Paint();
    }
};

TEST(Rest, AStillClockRepaintsOnlyForANewSecondOrProperty)
{
    TCountingClock Clock;
    TLumitraProbe Probe(Clock);
    std::atomic<int> Second{30};
    Clock.SetTimeSource([&] { return TimeOfDay(10, 8, Second.load()); });
    Clock.SetRotY(0);
    Clock.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&Clock));
    ASSERT_TRUE(WaitUntil([&] { return Clock.Paints > 0; }));
    Clock.SetActive(true);
    const auto Due = [&] { return Probe.Thread()->Frames() + Probe.Thread()->Rested(); };
    const std::uint64_t Frames = Due();
    const int Paints = Clock.Paints;
    // The worker keeps its pace; the frames due show nothing new.
    ASSERT_TRUE(WaitUntil([&] { return Due() >= Frames + 30; }));
    EXPECT_LE(Clock.Paints - Paints, 1);

    Second = 31;
    ASSERT_TRUE(WaitUntil([&] { return Probe.TimeText() == "10:08:31"; }));
    const int AfterSecond = Clock.Paints;
    Clock.SetClockColor(QColor(Qt::red));
    ASSERT_TRUE(WaitUntil([&] { return Clock.Paints > AfterSecond; }));

    // Spinning again, every frame the worker asks for is painted.
    Clock.SetRotY(-3);
    const int Spinning = Clock.Paints;
    const std::uint64_t SpinFrames = Due();
    ASSERT_TRUE(WaitUntil([&] { return Due() >= SpinFrames + 20; }));
    EXPECT_GE(Clock.Paints - Spinning, 10);
    Clock.SetActive(false);
}

// On the wall clock a still clock's worker asks for nothing until the
// second shown ends; a time source or a spin rate set meanwhile is seen at
// the next frame.
TEST(Rest, OnTheWallClockTheWorkerAsksOncePerSecond)
{
    TCountingClock Clock;
    TLumitraProbe Probe(Clock);
    Clock.SetRotY(0);
    Clock.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&Clock));
    Clock.SetActive(true);
    TLumitra::TClockThread &Worker = *Probe.Thread();
    ASSERT_TRUE(WaitUntil([&] { return Worker.Rested() > 0; }));
    const std::uint64_t Asked = Worker.Frames(), Rested = Worker.Rested();
    const int Paints = Clock.Paints;
    // Some 2 seconds of frames: two or three new seconds, a request each
    // (and one more where a request came a moment before its second).
    ASSERT_TRUE(WaitUntil([&] { return Worker.Rested() >= Rested + 50; }));
    EXPECT_LE(Worker.Frames() - Asked, 6u);
    EXPECT_LE(Clock.Paints - Paints, 6);
    EXPECT_GE(Clock.Paints - Paints, 1);

    // A time source set early in a rested second ends the rest: the worker
    // asks at its next wake, not when the second ends.
    const std::uint64_t Seconds = Worker.Frames();
    ASSERT_TRUE(WaitUntil([&] { return Worker.Frames() > Seconds; }));
    const std::uint64_t InSecond = Worker.Rested();
    ASSERT_TRUE(WaitUntil([&] { return Worker.Rested() >= InSecond + 2; }));
    const std::uint64_t SourceAsked = Worker.Frames(), SourceRested = Worker.Rested();
    Clock.SetTimeSource([] { return TimeOfDay(1, 2, 3); });
    ASSERT_TRUE(WaitUntil([&] { return Worker.Frames() > SourceAsked; }));
    EXPECT_LE(Worker.Rested() - SourceRested, 1u);

    Clock.SetRotY(-3);
    const std::uint64_t Spinning = Worker.Frames();
    ASSERT_TRUE(WaitUntil([&] { return Worker.Frames() >= Spinning + 10; }, 2s));
    Clock.SetActive(false);
}

TEST(SizeHint, FollowsThePropertiesAndTellsTheLayout)
{
    QWidget Window;
    auto *Layout = new QHBoxLayout(&Window);
    Layout->setContentsMargins(0, 0, 0, 0);
    auto *Clock = new TLumitra;
    Layout->addWidget(Clock);
    Window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&Window));
    EXPECT_EQ(Clock->sizeHint(), QSize(128, 128));
    EXPECT_EQ(Clock->minimumSizeHint(), QSize(64, 64));
    EXPECT_EQ(Layout->sizeHint(), QSize(128, 128));
    // The layout keeps the hints it has read until the clock says they
    // changed.
    Clock->SetClockStyle(TLumitra::csTwistedClock);
    Clock->SetClockHourStyle(TLumitra::hs12HourTime);
    EXPECT_GT(Clock->sizeHint().height(), 150);
    EXPECT_EQ(Layout->sizeHint(), Clock->sizeHint());
    Clock->SetIRotZ(90);
    EXPECT_GT(Clock->sizeHint().width(), 170);
    EXPECT_EQ(Clock->sizeHint().height(), 128);
    EXPECT_EQ(Layout->sizeHint(), Clock->sizeHint());
    // Fitted, the picture shrinks with the control.
    Clock->SetFitToSize(true);
    EXPECT_EQ(Clock->minimumSizeHint(), QSize(Clock->sizeHint().width() / 2, 64));
    EXPECT_EQ(Layout->minimumSize(), Clock->minimumSizeHint());
}

} // namespace
