// Many clocks at little cost: prepared discs shared between clocks and
// released with the last one, the background filled once by the paint
// itself, and repaints cut to the area the dots can reach. None of it may
// change a pixel.
#include "EngineTestSupport.h"
#include "TDiscCache.h"

#include <QtCore/QCoreApplication>
#include <QtGui/QBackingStore>
#include <QtGui/QPaintEvent>
#include <QtGui/QPainter>
#include <QtTest/QTest>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

namespace {

using LumitraHost::RGBToTColor;
using LumitraHost::TColor;
using LumitraHost::TDiscCache;
using LumitraHost::TDiscSet;

// A clock whose frames are the same in every run: a fixed time, and the
// repaint area a worker's request would cover.
class TTestClock : public TLumitra
{
public:
    explicit TTestClock(QWidget *Parent = nullptr) : TLumitra(Parent) { ShowTime(*this, 12, 34, 56); }
    QRect Area() { return TLumitraProbe(*this).RepaintArea(); }
};

// What a top-level clock shows on screen: its window's backing store.
QImage Screen(QWidget &Window)
{
    const auto *Store = static_cast<const QImage *>(Window.backingStore()->paintDevice());
    return Store->copy(Window.rect()).convertToFormat(QImage::Format_RGB32);
}

QImage Render(TLumitra &Clock, qreal Ratio)
{
    QImage Image(QSize(Clock.Width(), Clock.Height()) * Ratio, QImage::Format_ARGB32_Premultiplied);
    Image.setDevicePixelRatio(Ratio);
    Image.fill(Qt::transparent);
    Clock.RenderTo(&Image);
    return Image;
}

struct TLook
{
    QColor ClockColor;
    QColor Background;
    qreal Ratio;
};

const TLook Looks[] = {
    {QColor(136, 255, 85), QColor(0, 0, 0), 1.0},
    {QColor(136, 255, 85), QColor(0, 0, 0), 2.0},
    {QColor(136, 255, 85), QColor(255, 255, 255), 1.0},
    {QColor(255, 40, 40), QColor(0, 0, 0), 2.0},
    {QColor(255, 40, 40), QColor(20, 30, 90), 3.0},
};

std::unique_ptr<TTestClock> MakeClock(const TLook &Look)
{
    auto Clock = std::make_unique<TTestClock>();
    Clock->SetColorValue(Look.Background);
    Clock->SetClockColor(LumitraHost::QColorToTColor(Look.ClockColor));
    return Clock;
}

// Frames of each look drawn by a clock alone, then by clocks of every look
// drawing in turn from the shared sets: the same pixels, frame by frame.
TEST(SharedDiscs, ClocksOfOtherColoursAndScalesLeaveThePixelsAlone)
{
    constexpr int Frames = 4;
    std::vector<std::vector<QImage>> Alone;
    for (const TLook &Look : Looks) {
        auto Clock = MakeClock(Look);
        Alone.emplace_back();
        for (int F = 0; F < Frames; ++F)
            Alone.back().push_back(Render(*Clock, Look.Ratio));
    }
    const int Before = TDiscSet::LiveSets();
    std::vector<std::unique_ptr<TTestClock>> Clocks;
    for (const TLook &Look : Looks)
        Clocks.push_back(MakeClock(Look));
    for (int F = 0; F < Frames; ++F)
        for (size_t I = 0; I < Clocks.size(); ++I) {
            SCOPED_TRACE(testing::Message() << "look " << I << " frame " << F);
            EXPECT_EQ(Render(*Clocks[I], Looks[I].Ratio), Alone[I][F]);
        }
    // One set per colour ramp and scale: the looks differ in one or both.
    EXPECT_EQ(TDiscSet::LiveSets() - Before, int(std::size(Looks)));
    Clocks.clear();
    EXPECT_EQ(TDiscSet::LiveSets(), Before);
}

TEST(SharedDiscs, SameRampAndScaleShareOneSetOfTheDiametersDrawn)
{
    const TLook Look = Looks[1];
    auto A = MakeClock(Look), B = MakeClock(Look);
    auto Other = MakeClock(Looks[3]);
    Render(*A, Look.Ratio);
    Render(*B, Look.Ratio);
    Render(*Other, Looks[3].Ratio);
    TLumitraProbe PA(*A), PB(*B), PO(*Other);
    ASSERT_TRUE(PA.Discs().Set());
    EXPECT_EQ(PA.Discs().Set(), PB.Discs().Set());
    EXPECT_NE(PA.Discs().Set(), PO.Discs().Set());
    // The default dots are 3 to 5 pixels across: those bands only, a
    // fraction of what all fourteen sizes take.
    const TDiscSet &Set = *PA.Discs().Set();
    qsizetype Drawn = 0, All = 0;
    for (int D = TDiscCache::MinDiameter; D <= TDiscCache::MaxDiameter; ++D) {
        const qsizetype Band = qsizetype(Set.Count()) * Set.Scale() * D * Set.Scale() * D * 4;
        All += Band;
        if (D <= 5)
            Drawn += Band;
    }
    EXPECT_EQ(Set.Bytes(), Drawn);
    EXPECT_LT(Set.Bytes() * 5, All);
    // A cell lies in its band image; out of range gives none.
    const TDiscSet::TCell Cell = PA.Discs().Set()->Cell(4, 64);
    ASSERT_TRUE(Cell.Image);
    EXPECT_EQ(Cell.Rect, QRect(64 * 8, 0, 8, 8));
    EXPECT_TRUE(Cell.Image->rect().contains(Cell.Rect));
    EXPECT_FALSE(PA.Discs().Set()->Cell(17, 0).Image);
    EXPECT_FALSE(PA.Discs().Set()->Cell(4, 65).Image);
}

// The atlas a scene graph draws from holds the diameters asked for so far,
// each disc exactly as the painter draws it from the bands, in a cell of
// its own, at every scale: the bands held, stacked, and nothing more. Asking for more makes a larger atlas and leaves
// the one already handed out as it was.
TEST(SharedDiscs, AtlasHoldsTheBandsDiscsPixelForPixel)
{
    TColor Ramp[TDiscCache::MaxColors];
    for (int I = 0; I < TDiscCache::MaxColors; ++I)
        Ramp[I] = RGBToTColor(I * 3, 255 - I * 2, 40 + I);
    struct TAsk
    {
        int Min, Max;
        // The diameters held afterwards, as a range list.
        std::vector<std::pair<int, int>> Held;
    };
    // A default clock, one with larger dots beside it, one seen from very
    // close, then everything; ranges out of order or out of bounds clamp.
    const TAsk Asks[] = {
        {3, 5, {{3, 5}}},
        {12, 10, {{3, 5}, {10, 12}}},
        {20, 900, {{3, 5}, {10, 12}, {16, 16}}},
        {-4, 2, {{3, 5}, {10, 12}, {16, 16}}},
        {1, 40, {{3, 16}}},
    };
    for (int Scale = 1; Scale <= LumitraHost::DiscMaxScale; ++Scale) {
        const auto Set = TDiscSet::Acquire(Ramp, TDiscCache::MaxColors, Scale);
        EXPECT_FALSE(Set->CurrentAtlas());
        std::shared_ptr<const TDiscSet::TAtlas> Before;
        QImage BeforeCopy;
        qint64 BeforeKey = 0;
        for (const TAsk &Ask : Asks) {
            SCOPED_TRACE(testing::Message() << "scale " << Scale << " asked " << Ask.Min << ".." << Ask.Max);
            const auto Atlas = Set->Atlas(Ask.Min, Ask.Max);
            ASSERT_TRUE(Atlas);
            EXPECT_EQ(Set->CurrentAtlas(), Atlas);
            const QImage &Image = Atlas->Image();
            ASSERT_FALSE(Image.isNull());
            EXPECT_EQ(Image.devicePixelRatio(), Scale);
            const auto Held = [&](int D) {
                for (const auto &[Lo, Hi] : Ask.Held)
                    if (D >= Lo && D <= Hi)
                        return true;
                return false;
            };
            // Each pixel of the atlas belongs to at most one cell.
            std::vector<bool> Owned(size_t(Image.width()) * Image.height());
            qsizetype BandBytes = 0;
            int Widest = 0, Height = 0;
            for (int D = 0; D <= TDiscCache::MaxDiameter + 1; ++D) {
                ASSERT_EQ(Atlas->Holds(D), Held(D)) << D;
                if (!Held(D)) {
                    EXPECT_TRUE(Atlas->Cell(D, 0).isEmpty()) << D;
                    continue;
                }
                EXPECT_TRUE(Atlas->Cell(D, -1).isEmpty());
                EXPECT_TRUE(Atlas->Cell(D, TDiscCache::MaxColors).isEmpty());
                for (int C = 0; C < TDiscCache::MaxColors; ++C) {
                    const QRect Cell = Atlas->Cell(D, C);
                    ASSERT_EQ(Cell.size(), QSize(Scale * D, Scale * D)) << D << " " << C;
                    ASSERT_TRUE(Image.rect().contains(Cell)) << D << " " << C;
                    const TDiscSet::TCell Band = Set->Cell(D, C);
                    ASSERT_EQ(Image.copy(Cell), Band.Image->copy(Band.Rect)) << D << " " << C;
                    for (int Y = Cell.top(); Y <= Cell.bottom(); ++Y)
                        for (int X = Cell.left(); X <= Cell.right(); ++X) {
                            const size_t At = size_t(Y) * Image.width() + X;
                            ASSERT_FALSE(Owned[At]) << "cells overlap at " << X << "," << Y;
                            Owned[At] = true;
                        }
                }
                BandBytes += Set->Cell(D, 0).Image->sizeInBytes();
                Widest = D;
                Height += Scale * D;
            }
            EXPECT_EQ(Image.size(), QSize(TDiscCache::MaxColors * Scale * Widest, Height));
            // Only the bands of the diameters held were rasterised.
            EXPECT_EQ(Set->Bytes(), BandBytes + Image.sizeInBytes());
            // Asking again for what it holds gives the same atlas.
            EXPECT_EQ(Set->Atlas(Ask.Held.front().first, Ask.Held.front().second), Atlas);
            if (Before && Before != Atlas) {
                // The atlas handed out before is intact for its holder.
                EXPECT_EQ(Before->Image().cacheKey(), BeforeKey);
                EXPECT_EQ(Before->Image(), BeforeCopy);
                EXPECT_NE(Image.cacheKey(), Before->Image().cacheKey());
            }
            Before = Atlas;
            BeforeKey = Image.cacheKey();
            BeforeCopy = Image.copy();
        }
        // Every holder of the set sees the same atlas.
        EXPECT_EQ(TDiscSet::Acquire(Ramp, TDiscCache::MaxColors, Scale)->Atlas(3, 16), Before);
    }
}

// One clock painted at device pixel ratios 1 and 2 in turn (a view and a
// zoomed copy of it, images of both ratios) keeps the discs of both scales:
// the set each scale draws from is the one made at its first paint, not one
// released at every switch and rasterised again.
TEST(SharedDiscs, AlternatingRatiosKeepTheSetOfEachScale)
{
    TTestClock Clock;
    // A ramp of its own, so that no other holder keeps its sets alive.
    Clock.SetClockColor(RGBToTColor(12, 200, 99));
    TLumitraProbe Probe(Clock);
    const int Before = TDiscSet::LiveSets();
    std::weak_ptr<TDiscSet> First[3];
    for (int F = 0; F < 5; ++F)
        for (const int Ratio : {1, 2}) {
            SCOPED_TRACE(testing::Message() << "frame " << F << " ratio " << Ratio);
            Render(Clock, Ratio);
            const std::shared_ptr<TDiscSet> &Set = Probe.Discs().Set();
            ASSERT_TRUE(Set);
            EXPECT_EQ(Set->Scale(), Ratio);
            if (F == 0)
                First[Ratio] = Set;
            else
                EXPECT_EQ(Set, First[Ratio].lock()) << "the set of this scale was made again";
        }
    EXPECT_EQ(TDiscSet::LiveSets() - Before, 2);
}

// A set of a scale no longer painted at goes once the keep time has passed
// since its last draw, at the next frame; the set drawn from now stays
// however long ago it was switched to, and the same colours built again
// keep what is held.
TEST(SharedDiscs, SetOfAScaleNoLongerPaintedAtGoesAfterTheKeepTime)
{
    using namespace std::chrono_literals;
    const TColor Ramp[3] = {RGBToTColor(201, 3, 77), RGBToTColor(202, 3, 77), RGBToTColor(203, 3, 77)};
    const int Before = TDiscSet::LiveSets();
    TDiscCache Cache;
    Cache.Build(Ramp, 3);
    Cache.SetKeepUnused(100ms);
    QImage Images[3];
    for (int Ratio = 1; Ratio <= 2; ++Ratio) {
        Images[Ratio] = QImage(QSize(20, 20) * Ratio, QImage::Format_ARGB32_Premultiplied);
        Images[Ratio].setDevicePixelRatio(Ratio);
    }
    const auto Frame = [&](int Ratio) {
        QPainter Painter(&Images[Ratio]);
        Cache.Expect(3, 5);
        EXPECT_TRUE(Cache.Draw(Painter, 2, 2, 4, 1, Ramp[1]));
        EXPECT_EQ(Cache.Set(), Cache.Held(Ratio));
    };
    Frame(1);
    Frame(2);
    const std::weak_ptr<TDiscSet> One = Cache.Held(1), Two = Cache.Held(2);
    ASSERT_FALSE(One.expired());
    ASSERT_FALSE(Two.expired());
    Frame(1);
    EXPECT_EQ(Cache.Held(2), Two.lock()) << "left just now";
    EXPECT_EQ(TDiscSet::LiveSets() - Before, 2);

    std::this_thread::sleep_for(150ms);
    Frame(1);
    EXPECT_FALSE(Cache.Held(2));
    EXPECT_TRUE(Two.expired());
    EXPECT_EQ(Cache.Held(1), One.lock()) << "the set drawn from stays";

    Frame(2);
    EXPECT_EQ(Cache.Held(1), One.lock());
    std::this_thread::sleep_for(150ms);
    Frame(2);
    EXPECT_TRUE(One.expired());
    const std::shared_ptr<TDiscSet> NewTwo = Cache.Held(2);
    ASSERT_TRUE(NewTwo);

    Cache.Build(Ramp, 3);
    EXPECT_EQ(Cache.Held(2), NewTwo);
    Cache.Build(Ramp, 2);
    EXPECT_FALSE(Cache.Set());
    EXPECT_FALSE(Cache.Held(2));
    Frame(2);
    EXPECT_NE(Cache.Held(2)->Count(), NewTwo->Count());
}

TEST(SharedDiscs, ReleasedWithTheLastClockOverAThousandCycles)
{
    const int Before = TDiscSet::LiveSets();
    for (int Cycle = 0; Cycle < 1000; ++Cycle) {
        // A colour of its own every cycle, so that a set kept by mistake
        // would show as growth.
        TTestClock Clock;
        Clock.SetClockColor(RGBToTColor(Cycle % 256, Cycle / 256, 7));
        Render(Clock, 1 + Cycle % 2);
        ASSERT_EQ(TDiscSet::LiveSets(), Before + 1) << "cycle " << Cycle;
    }
    EXPECT_EQ(TDiscSet::LiveSets(), Before);
}

// The paint's own fill of an opaque background gives the pixels Qt's fill
// gave; a translucent one is still left to Qt.
TEST(OpaquePaint, OwnFillMatchesQtsFill)
{
    struct TCase
    {
        const char *Name;
        QColor Background;
        bool Picture;
        bool Opaque;
    };
    const TCase Cases[] = {
        {"plain", QColor(10, 20, 30), false, true},
        {"white", QColor(255, 255, 255), false, true},
        {"picture", QColor(10, 20, 30), true, true},
        {"translucent", QColor(10, 20, 30, 128), false, false},
    };
    for (const TCase &C : Cases)
        for (const qreal Ratio : {1.0, 2.0}) {
            SCOPED_TRACE(testing::Message() << C.Name << " at ratio " << Ratio);
            TTestClock Own, Qts;
            for (TTestClock *Clock : {&Own, &Qts}) {
                Clock->SetColorValue(C.Background);
                if (C.Picture) {
                    QImage Picture(40, 40, QImage::Format_ARGB32);
                    Picture.fill(QColor(200, 0, 0, 100));
                    Clock->SetBackgroundImage(QPixmap::fromImage(Picture));
                }
            }
            EXPECT_EQ(Own.testAttribute(Qt::WA_OpaquePaintEvent), C.Opaque);
            Qts.setAttribute(Qt::WA_OpaquePaintEvent, false);
            for (int F = 0; F < 3; ++F)
                EXPECT_EQ(Render(Own, Ratio), Render(Qts, Ratio)) << "frame " << F;
        }
}

// A frame repainted only within the repaint area over the frame before
// equals the frame painted whole, on every layout and at any size, while the
// time ticks on (a new second rebuilds the model, where the area falls back
// to the bound of every frame).
TEST(PartialRepaint, AreaHoldsEveryDotAndKeepsThePixels)
{
    struct TCase
    {
        TLumitra::TClockStyle Style;
        TLumitra::THourStyle Hours;
        int PixDistance;
        int ClockDistance;
        QSize Size;
    };
    const TCase Cases[] = {
        {TLumitra::csRingShapedClock, TLumitra::hs24HourTime, 24, 15000, {512, 512}},
        {TLumitra::csTwistedClock, TLumitra::hs12HourTime, 24, 15000, {512, 300}},
        {TLumitra::csTwistedClock, TLumitra::hs24HourTime, 40, 20000, {300, 512}},
        {TLumitra::csRingShapedClock, TLumitra::hs12HourTime, 30, 9000, {128, 128}},
        {TLumitra::csRingShapedClock, TLumitra::hs24HourTime, 24, 15000, {101, 77}},
        {TLumitra::csRingShapedClock, TLumitra::hs24HourTime, 200, 15000, {400, 400}},
    };
    for (const TCase &C : Cases) {
        SCOPED_TRACE(testing::Message() << "layout " << int(C.Style) << " hours " << int(C.Hours) << " PixDistance "
                                        << C.PixDistance << " ClockDistance " << C.ClockDistance << " size "
                                        << C.Size.width() << "x" << C.Size.height());
        TTestClock Whole, Part;
        // A new second every seventh frame; both clocks see the same times.
        int Frame[2] = {0, 0};
        for (TTestClock *Clock : {&Whole, &Part}) {
            int &Count = Frame[Clock == &Part];
            Clock->SetTimeSource([&Count] { return TimeOfDay(23, 59, 50 + Count++ / 7 % 20, 0); });
            Clock->SetColorValue(QColor(0, 0, 40));
            Clock->SetClockStyle(C.Style);
            Clock->SetClockHourStyle(C.Hours);
            Clock->SetPixDistance(C.PixDistance);
            Clock->SetClockDistance(C.ClockDistance);
            Clock->SetRotX(3.1);
            Clock->SetRotY(-2.3);
            Clock->SetRotZ(1.7);
            Clock->resize(C.Size);
        }
        QRect Dots;
        Part.Canvas()->SetEllipseObserver(
            [&Dots](int X1, int Y1, int X2, int Y2, TColor) { Dots |= LumitraHost::RectFromEdges(X1, Y1, X2, Y2); });
        // Part on screen, each frame painting only the area a worker's
        // request covers.
        Part.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&Part));
        EXPECT_EQ(Render(Whole, 1.0).convertToFormat(QImage::Format_RGB32), Screen(Part));
        qint64 Covered = 0;
        int Areas = 0;
        for (int F = 0; F < 120; ++F) {
            const QImage Expected = Render(Whole, 1.0).convertToFormat(QImage::Format_RGB32);
            const QRect Area = Part.Area();
            Dots = QRect();
            Part.repaint(Area);
            if (Screen(Part) != Expected) {
                ADD_FAILURE() << "frame " << F << " differs";
                break;
            }
            EXPECT_TRUE(Area.contains(Dots.intersected(Part.rect()))) << "frame " << F << ": dots reach past the area";
            Covered += qint64(Area.width()) * Area.height();
            ++Areas;
        }
        // The ring at its defaults: a small part of a large control.
        if (C.Style == TLumitra::csRingShapedClock && C.Size.width() >= 512) {
            EXPECT_LT(Covered / Areas * 8, C.Size.width() * C.Size.height());
        }
    }
}

// Frames rendered elsewhere (RenderTo, grab(), render() into an image or
// through a painter) between the frames on screen, before a scheduled
// repaint is painted or after: each such frame moves the animation a step
// and shows the clock whole, and the screen stays exactly what a whole
// repaint of its own frame gives.
TEST(PartialRepaint, RendersElsewhereLeaveTheScreenWhole)
{
    struct TCase
    {
        const char *Name;
        std::function<QImage(TLumitra &)> Render;
    };
    const TCase Cases[] = {
        {"RenderTo", [](TLumitra &C) { return Render(C, 1.0); }},
        {"grab", [](TLumitra &C) { return C.grab().toImage(); }},
        {"render into an image",
         [](TLumitra &C) {
             QImage Image(C.size(), QImage::Format_ARGB32_Premultiplied);
             C.render(&Image);
             return Image;
         }},
        {"render through a painter",
         [](TLumitra &C) {
             QImage Image(C.size(), QImage::Format_ARGB32_Premultiplied);
             QPainter Painter(&Image);
             C.render(&Painter);
             return Image;
         }},
    };
    for (const TCase &C : Cases) {
        SCOPED_TRACE(C.Name);
        TTestClock Whole, Part;
        for (TTestClock *Clock : {&Whole, &Part}) {
            Clock->SetColorValue(QColor(0, 0, 40));
            Clock->SetRotX(3.1);
            Clock->SetRotY(-2.3);
            Clock->SetRotZ(1.7);
            Clock->resize(300, 260);
        }
        struct TCounter : QObject
        {
            int Paints = 0;
            bool eventFilter(QObject *, QEvent *Event) override
            {
                Paints += Event->type() == QEvent::Paint;
                return false;
            }
        } Counter;
        Part.installEventFilter(&Counter);
        Part.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&Part));
        QCoreApplication::processEvents();
        // Whole draws a frame for each of Part's, on screen or elsewhere.
        QImage Expected;
        for (int F = 0; F < Counter.Paints; ++F)
            Expected = Render(Whole, 1.0).convertToFormat(QImage::Format_RGB32);
        ASSERT_EQ(Screen(Part), Expected);
        const auto Elsewhere = [&] {
            const QImage Image = C.Render(Part).convertToFormat(QImage::Format_RGB32);
            EXPECT_EQ(Image, Render(Whole, 1.0).convertToFormat(QImage::Format_RGB32)) << "the frame rendered";
        };
        for (int F = 0; F < 45; ++F) {
            const QRect Area = Part.Area();
            if (F % 3 == 0)
                Elsewhere();
            const int Before = Counter.Paints;
            Part.update(Area);
            for (int Try = 0; Try < 100 && Counter.Paints == Before; ++Try)
                QCoreApplication::processEvents();
            ASSERT_EQ(Counter.Paints, Before + 1) << "frame " << F;
            if (Screen(Part) != Render(Whole, 1.0).convertToFormat(QImage::Format_RGB32)) {
                ADD_FAILURE() << "frame " << F << " on screen differs from a whole repaint";
                break;
            }
            if (F % 3 == 1)
                Elsewhere();
        }
    }
}

// A spin rate changed after a repaint was scheduled moves the next frame's
// dots elsewhere than that repaint expects: the whole clock is repainted.
TEST(PartialRepaint, NewSpinRateRepaintsTheWholeClock)
{
    TTestClock Clock;
    Clock.resize(400, 400);
    std::vector<QRect> Painted;
    struct TFilter : QObject
    {
        std::vector<QRect> &Painted;
        explicit TFilter(std::vector<QRect> &P) : Painted(P) {}
        bool eventFilter(QObject *, QEvent *Event) override
        {
            if (Event->type() == QEvent::Paint)
                Painted.push_back(static_cast<QPaintEvent *>(Event)->rect());
            return false;
        }
    } Filter(Painted);
    Clock.installEventFilter(&Filter);
    Clock.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&Clock));
    for (bool Spin : {false, true}) {
        QCoreApplication::processEvents();
        Painted.clear();
        const QRect Area = Clock.Area();
        Clock.update(Area);
        if (Spin)
            Clock.SetRotY(7.5);
        QTRY_VERIFY(!Painted.empty());
        EXPECT_EQ(Painted.front(), Spin ? Clock.rect() : Area) << "spin changed " << Spin;
    }
}

// Models far larger than any screen (dots whose coordinates wrap around):
// the area stays a defined part of the control and every frame is whole.
TEST(PartialRepaint, ExtremeModelsKeepADefinedArea)
{
    const struct
    {
        int Radius, PixDistance, Distance;
    } Cases[] = {
        {1 << 30, 24, 15000}, {24, 1 << 27, 15000}, {2000000, 40, 1}, {INT_MAX, INT_MAX, INT_MAX},
    };
    for (const auto &C : Cases) {
        SCOPED_TRACE(testing::Message() << C.Radius << " " << C.PixDistance << " " << C.Distance);
        TTestClock Clock;
        Clock.SetClockRadius(C.Radius);
        Clock.SetPixDistance(C.PixDistance);
        Clock.SetClockDistance(C.Distance);
        Clock.SetRotX(7.0);
        Clock.SetRotY(11.0);
        Clock.resize(200, 150);
        for (int F = 0; F < 20; ++F) {
            const QRect Area = Clock.Area();
            EXPECT_TRUE(Clock.rect().contains(Area) || Area.isEmpty()) << "frame " << F;
            QImage Image = Render(Clock, 1.0);
            Clock.render(&Image, Area.topLeft(), QRegion(Area), QWidget::DrawWindowBackground);
        }
    }
}

TEST(PartialRepaint, WholeControlWithAPictureOrATranslucentBackground)
{
    TTestClock Clock;
    Clock.resize(400, 400);
    EXPECT_NE(Clock.Area(), Clock.rect());
    QImage Picture(20, 20, QImage::Format_RGB32);
    Picture.fill(Qt::gray);
    Clock.SetBackgroundImage(QPixmap::fromImage(Picture));
    EXPECT_EQ(Clock.Area(), Clock.rect());
    Clock.SetBackgroundImage(QPixmap());
    Clock.SetColorValue(QColor(0, 0, 0, 100));
    EXPECT_EQ(Clock.Area(), Clock.rect());
    // A model that can come as near as the viewer has no bound.
    Clock.SetColorValue(QColor(0, 0, 0));
    Clock.SetClockDistance(3000);
    EXPECT_EQ(Clock.Area(), Clock.rect());
}

// Running clocks of one window are updated together, in the window's
// reading order, each row of clocks (the same top and height in the window)
// over the rows of pixels any of them needs, so that Qt merges their areas
// cheaply. In every repaint of the window the clocks of a row repaint the
// same rows, and every clock still shows exactly its own last frame.
TEST(PartialRepaint, BatchedRowsShareTheirRowsAndKeepEveryFrame)
{
    QWidget Window;
    Window.resize(400, 340);
    struct TPlaced
    {
        QRect Geometry;
        int Row;
    };
    // Two rows of four, then a clock beside a taller one: rows of their own.
    std::vector<TPlaced> Places;
    for (int I = 0; I < 8; ++I)
        Places.push_back({QRect(I % 4 * 100, I / 4 * 100, 100, 100), I / 4});
    Places.push_back({QRect(0, 200, 100, 100), 2});
    Places.push_back({QRect(100, 200, 100, 140), 3});

    struct TWatch : QObject
    {
        std::vector<TLumitra *> Clocks;
        std::vector<int> Paints;
        QWidget *Window = nullptr;
        int Pass = 0;
        // Per pass of the window, the rows each clock repainted.
        std::vector<std::vector<std::pair<int, QRect>>> Passes{1};
        bool eventFilter(QObject *Watched, QEvent *Event) override
        {
            if (Watched == Window && Event->type() == QEvent::UpdateRequest)
                Passes.emplace_back();
            if (Event->type() != QEvent::Paint)
                return false;
            for (std::size_t I = 0; I < Clocks.size(); ++I)
                if (Watched == Clocks[I]) {
                    ++Paints[I];
                    const QRect R = static_cast<QPaintEvent *>(Event)->rect();
                    Passes.back().push_back({int(I), R.translated(Clocks[I]->pos())});
                }
            return false;
        }
    } Watch;
    Watch.Window = &Window;
    Window.installEventFilter(&Watch);
    const auto Setup = [](TLumitra &Clock, std::size_t I) {
        Clock.SetColorValue(QColor(0, 0, 40));
        Clock.SetIRotX(int(I) * 37);
        Clock.SetIRotZ(int(I) * 23);
        Clock.SetRotY(2.5 + double(I));
    };
    for (std::size_t I = 0; I < Places.size(); ++I) {
        auto *Clock = new TTestClock(&Window);
        Clock->setGeometry(Places[I].Geometry);
        Setup(*Clock, I);
        Clock->installEventFilter(&Watch);
        Watch.Clocks.push_back(Clock);
        Watch.Paints.push_back(0);
    }
    Window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&Window));
    for (TLumitra *Clock : Watch.Clocks)
        Clock->SetActive(true);
    const auto AllPainted = [&](int N) {
        return std::all_of(Watch.Paints.begin(), Watch.Paints.end(), [N](int P) { return P >= N; });
    };
    const auto Deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!AllPainted(12) && std::chrono::steady_clock::now() < Deadline)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    ASSERT_TRUE(AllPainted(12));
    for (TLumitra *Clock : Watch.Clocks)
        Clock->SetActive(false);
    // Repaints already asked for land.
    const auto Settle = std::chrono::steady_clock::now() + std::chrono::milliseconds(300);
    while (std::chrono::steady_clock::now() < Settle)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);

    int Shared = 0;
    for (const auto &Pass : Watch.Passes)
        for (const auto &[I, R] : Pass)
            for (const auto &[J, S] : Pass)
                if (I < J && Places[std::size_t(I)].Row == Places[std::size_t(J)].Row) {
                    EXPECT_EQ(std::make_pair(R.top(), R.bottom()), std::make_pair(S.top(), S.bottom()))
                        << "clocks " << I << " and " << J;
                    ++Shared;
                }
    EXPECT_GT(Shared, 0);

    const QImage Shown = Screen(Window);
    for (std::size_t I = 0; I < Places.size(); ++I) {
        TTestClock Twin;
        Twin.resize(Places[I].Geometry.size());
        Setup(Twin, I);
        QImage Expected;
        for (int F = 0; F < Watch.Paints[I]; ++F)
            Expected = Render(Twin, 1.0);
        EXPECT_EQ(Expected.convertToFormat(QImage::Format_RGB32), Shown.copy(Places[I].Geometry))
            << "clock " << I << " after " << Watch.Paints[I] << " frames";
    }
}

} // namespace
