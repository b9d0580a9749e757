// The clock among other Qt widgets: its size in layouts, what screen readers
// learn of it, and the time zone it shows.
#include "DateUtils.h"
#include "Lumitra.h"
#include "LumitraProbe.h"
#include "LumitraTime.h"

#include <QtCore/QTimeZone>
#include <QtGui/QAccessible>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QScrollBar>
#include <QtCore/QElapsedTimer>
#include <QtTest/QTest>
#include <gtest/gtest.h>

#include <cmath>

namespace {

using LumitraHost::TDateTime;

TDateTime At(int H, int M, int S) { return 46000.0 + (H * 3600 + M * 60 + S) / 86400.0; }

// A clock shown in a window of its own, whose frames are painted on screen
// as a worker's request has them painted.
struct TShownClock : TLumitra
{
    explicit TShownClock(TTimeSource Source = {})
    {
        SetTimeSource(std::move(Source));
        show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(this));
    }
    void Frame()
    {
        TLumitraProbe(*this).ScheduleRequestedRepaint();
        repaint();
    }
};

} // namespace

TEST(LumitraLayout, NaturalSizeInBoxLayoutsAndAFloorWhenSqueezed)
{
    for (const bool Horizontal : {true, false}) {
        SCOPED_TRACE(Horizontal ? "QHBoxLayout" : "QVBoxLayout");
        QWidget Window;
        QBoxLayout *Layout = Horizontal ? static_cast<QBoxLayout *>(new QHBoxLayout(&Window))
                                        : static_cast<QBoxLayout *>(new QVBoxLayout(&Window));
        auto *Clock = new TLumitra;
        Layout->addWidget(new QLabel(QStringLiteral("Time:")));
        Layout->addWidget(Clock);
        EXPECT_EQ(Clock->sizeHint(), QSize(128, 128));
        EXPECT_EQ(Clock->minimumSizeHint(), QSize(64, 64));
        Window.show();
        Window.adjustSize();
        EXPECT_EQ(Clock->size(), QSize(128, 128));
        // Squeezed as far as the layout lets the window go.
        Window.resize(1, 1);
        EXPECT_GE(Clock->width(), 64);
        EXPECT_GE(Clock->height(), 64);
    }
}

// A screen reader's view of the clock, through Qt's accessibility API: the
// time of the frame on screen, read without asking the time source.
TEST(LumitraAccessibility, RoleNameAndTheTimeShown)
{
    TDateTime Time = At(22, 8, 30);
    int Calls = 0;
    TShownClock Clock([&] {
        ++Calls;
        return Time;
    });
    QAccessibleInterface *Face = QAccessible::queryAccessibleInterface(&Clock);
    ASSERT_NE(Face, nullptr);
    EXPECT_EQ(Face->role(), QAccessible::Clock);
    EXPECT_EQ(Face->text(QAccessible::Name), QStringLiteral("Clock"));
    Clock.setAccessibleName(QStringLiteral("Departure time"));
    EXPECT_EQ(Face->text(QAccessible::Name), QStringLiteral("Departure time"));

    Clock.Frame();
    EXPECT_EQ(Face->text(QAccessible::Value), QStringLiteral("22:08:30"));
    Clock.SetClockHourStyle(TLumitra::hs12HourTime);
    EXPECT_EQ(Face->text(QAccessible::Value), QStringLiteral("10:08:30 PM"));
    // The frame shown until the next is painted, also when the source has
    // moved on, and a grab is not what the screen shows.
    Time = At(10, 15, 2);
    const int Before = Calls;
    EXPECT_EQ(Face->text(QAccessible::Value), QStringLiteral("10:08:30 PM"));
    EXPECT_EQ(Calls, Before);
    Clock.grab();
    EXPECT_EQ(Face->text(QAccessible::Value), QStringLiteral("10:08:30 PM"));
    Clock.Frame();
    EXPECT_EQ(Face->text(QAccessible::Value), QStringLiteral("10:15:02 AM"));
}

// Frames at a steady pace over simulated time: one announcement per new
// minute shown, whatever the frame rate. Qt hands announcements to an update
// handler only while a platform accessibility bridge is active, which the
// offscreen platform never is: the clock's own count is read instead.
TEST(LumitraAccessibility, AnnouncesAtMostOnceAMinute)
{
    struct Case
    {
        int StepMs;
        int Frames;
        unsigned Expected;
    };
    const Case Cases[] = {
        {38, 1500, 0},   // 57 s from 10:00:01: still 10:00
        {38, 1600, 1},   // 60.8 s: 10:01 once, not on every frame of it
        {1000, 300, 5},  // five minutes, a frame a second
        {15000, 40, 9},  // to 10:09:46, a frame every 15 s
        {-1000, 120, 2}, // a clock running back: 09:59, 09:58
    };
    for (const Case &C : Cases) {
        SCOPED_TRACE(C.StepMs);
        int Frame = 0;
        TShownClock Clock([&] { return At(10, 0, 1) + double(Frame) * C.StepMs / LumitraHost::MSecsPerDay; });
        TLumitraProbe Probe(Clock);
        for (Frame = 0; Frame < C.Frames; ++Frame)
            Clock.Frame();
        EXPECT_EQ(Probe.Announcements(), C.Expected);
        const int LastMinute = 600 + int(std::floor((1 + (C.Frames - 1) * double(C.StepMs) / 1000) / 60));
        EXPECT_EQ(Probe.AnnouncedMinute(), 46000 * 1440 + LastMinute);
    }
}

// A time source may give any day count: frames and what a screen reader is
// told stay defined (the sanitizer builds catch a conversion out of range).
TEST(LumitraAccessibility, AnyDayCountIsRead)
{
    const double Days[] = {-1.6003e308, 1e300, 1e12, -1e12, std::nan(""), INFINITY, -INFINITY, 45000.5};
    for (const double Day : Days) {
        SCOPED_TRACE(Day);
        TShownClock Clock([Day] { return Day; });
        TLumitraProbe Probe(Clock);
        Clock.Frame();
        Clock.Frame();
        QAccessibleInterface *Face = QAccessible::queryAccessibleInterface(&Clock);
        ASSERT_NE(Face, nullptr);
        EXPECT_EQ(Face->text(QAccessible::Value).size(), 8);
        EXPECT_EQ(Probe.Announcements(), 0u);
    }
}

TEST(LumitraTimeZone, ShowsTheZoneUnlessATimeSourceIsSet)
{
    TShownClock Clock;
    QAccessibleInterface *Face = QAccessible::queryAccessibleInterface(&Clock);
    const auto ShownHour = [&] {
        Clock.Frame();
        return Face->text(QAccessible::Value).left(2).toInt();
    };
    const auto HourIn = [](const QTimeZone &Zone) {
        return QDateTime::currentDateTimeUtc().toTimeZone(Zone).time().hour();
    };
    const QTimeZone Tokyo("Asia/Tokyo"), Honolulu("Pacific/Honolulu");
    // The hour may turn between the two readings: then a second try agrees.
    const auto Agrees = [&](const QTimeZone &Zone) {
        for (int Try = 0; Try < 2; ++Try) {
            if (ShownHour() == HourIn(Zone))
                return true;
        }
        return false;
    };
    EXPECT_EQ(Clock.TimeZone(), QString());
    Clock.setProperty("TimeZone", QStringLiteral("Asia/Tokyo"));
    EXPECT_EQ(Clock.TimeZone(), QStringLiteral("Asia/Tokyo"));
    EXPECT_TRUE(Agrees(Tokyo));
    Clock.SetTimeZone(QStringLiteral("Pacific/Honolulu"));
    EXPECT_TRUE(Agrees(Honolulu));
    Clock.SetTimeZone(QStringLiteral("Mars/Olympus_Mons"));
    EXPECT_EQ(Clock.property("TimeZone").toString(), QStringLiteral("Mars/Olympus_Mons"));
    EXPECT_TRUE(Agrees(QTimeZone::systemTimeZone()));

    Clock.SetTimeZone(QStringLiteral("Asia/Tokyo"));
    Clock.SetTimeSource([] { return At(7, 30, 0); });
    Clock.Frame();
    EXPECT_EQ(Face->text(QAccessible::Value), QStringLiteral("07:30:00"));
    Clock.SetTimeSource({});
    EXPECT_TRUE(Agrees(Tokyo));
}

// A running clock scrolled out of view: Qt drops its repaints meanwhile. The
// first frame painted when it comes back shows the time of then, not the
// time of the last frame scheduled before it went.
TEST(LumitraScrolling, FirstFrameBackInViewIsCurrent)
{
    QScrollArea View;
    View.resize(220, 220);
    auto *Content = new QWidget;
    Content->resize(200, 3000);
    auto *Clock = new TLumitra(Content);
    Clock->setGeometry(0, 0, 128, 128);
    QElapsedTimer Since;
    Since.start();
    Clock->SetTimeSource([&] { return At(10, 0, 0) + double(Since.elapsed()) / LumitraHost::MSecsPerDay; });
    View.setWidget(Content);
    View.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&View));
    Clock->SetActive(true);
    QTest::qWait(200);
    View.verticalScrollBar()->setValue(2000);
    QTest::qWait(1500);

    struct TFirstPaint : QObject
    {
        QElapsedTimer &Since;
        qint64 At = -1;
        explicit TFirstPaint(QElapsedTimer &S) : Since(S) {}
        bool eventFilter(QObject *, QEvent *Event) override
        {
            if (Event->type() == QEvent::Paint && At < 0)
                At = Since.elapsed();
            return false;
        }
    } First(Since);
    Clock->installEventFilter(&First);
    View.verticalScrollBar()->setValue(0);
    QTRY_VERIFY(First.At >= 0);
    Clock->removeEventFilter(&First);
    const double Age = (At(10, 0, 0) + double(First.At) / LumitraHost::MSecsPerDay - TLumitraProbe(*Clock).ShownTime())
                       * LumitraHost::MSecsPerDay;
    // A frame period is 38 ms; out of view for 1500.
    EXPECT_LT(Age, 500.0) << "the first frame back in view is " << Age << " ms old";
}
