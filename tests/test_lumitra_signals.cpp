// The clock as Qt code and Designer connect to it: a change signal for every
// published property, emitted once per real change and never for a write
// that changes nothing; the Qt-style setters as slots reachable by name; time
// sources that give QDateTime.
#include "DateUtils.h"
#include "Lumitra.h"

#include <QtCore/QMetaProperty>
#include <QtCore/QTimeZone>
#include <QtTest/QSignalSpy>
#include <QtWidgets/QCheckBox>
#include <gtest/gtest.h>

#include <cmath>
#include <concepts>
#include <vector>

namespace {

QPixmap Filled(QColor Colour)
{
    QPixmap Picture(8, 6);
    Picture.fill(Colour);
    return Picture;
}

struct TPropertyCase
{
    const char *Name;
    const char *Signal; // as SIGNAL() spells it
    const char *Slot;   // as SLOT() spells it
    QVariant Value;     // not the default
};

// Made on first use: a QPixmap needs the application.
const std::vector<TPropertyCase> &PropertyCases()
{
    static const std::vector<TPropertyCase> Cases = {
    {"Active", "ActiveChanged(bool)", "setActive(bool)", true},
    {"FramesPerSecond", "FramesPerSecondChanged(int)", "setFramesPerSecond(int)", 50},
    {"ClockStyle", "ClockStyleChanged(TClockStyle)", "setClockStyle(TClockStyle)",
     QVariant::fromValue(TLumitra::csTwistedClock)},
    {"ClockHourStyle", "ClockHourStyleChanged(THourStyle)", "setClockHourStyle(THourStyle)",
     QVariant::fromValue(TLumitra::hs12HourTime)},
    {"PixDistance", "PixDistanceChanged(int)", "setPixDistance(int)", 30},
    {"PixelAngle", "PixelAngleChanged(int)", "setPixelAngle(int)", 8},
    {"ClockRadius", "ClockRadiusChanged(int)", "setClockRadius(int)", 20},
    {"ClockDistance", "ClockDistanceChanged(int)", "setClockDistance(int)", 18000},
    {"RotX", "RotXChanged(double)", "setRotX(double)", 0.5},
    {"RotY", "RotYChanged(double)", "setRotY(double)", 1.25},
    {"RotZ", "RotZChanged(double)", "setRotZ(double)", -2.0},
    {"IRotX", "IRotXChanged(int)", "setIRotX(int)", 10},
    {"IRotY", "IRotYChanged(int)", "setIRotY(int)", 20},
    {"IRotZ", "IRotZChanged(int)", "setIRotZ(int)", 45},
    {"ClockColor", "ClockColorChanged(QColor)", "setClockColor(QColor)", QVariant::fromValue(QColor(10, 20, 30))},
    {"BackgroundImage", "BackgroundImageChanged(QPixmap)", "setBackgroundImage(QPixmap)",
     QVariant::fromValue(Filled(Qt::darkBlue))},
    {"ImageSourcePointX", "ImageSourcePointXChanged(int)", "setImageSourcePointX(int)", 3},
    {"ImageSourcePointY", "ImageSourcePointYChanged(int)", "setImageSourcePointY(int)", 4},
    {"Stretched", "StretchedChanged(bool)", "setStretched(bool)", true},
    {"Priority", "PriorityChanged(LumitraHost::TThreadPriority)", "setPriority(LumitraHost::TThreadPriority)",
     QVariant::fromValue(LumitraHost::tpNormal)},
    {"TimeZone", "TimeZoneChanged(QString)", "setTimeZone(QString)", QString("Asia/Tokyo")},
    {"FitToSize", "FitToSizeChanged(bool)", "setFitToSize(bool)", true},
    };
    return Cases;
}

bool SameValue(const QVariant &A, const QVariant &B)
{
    if (A.metaType() == QMetaType::fromType<QPixmap>())
        return A.value<QPixmap>().toImage() == B.value<QPixmap>().toImage();
    return A == B;
}

std::string SignalString(const char *Signature) { return std::string("2") + Signature; }
std::string SlotString(const char *Signature) { return std::string("1") + Signature; }

} // namespace

// Every writable published property, the base's Color and ParentColor
// aside, has a row above; About alone changes never.
TEST(LumitraSignals, EveryPublishedPropertyNotifies)
{
    const QMetaObject &Meta = TLumitra::staticMetaObject;
    int Covered = 0;
    for (int I = Meta.propertyOffset(); I < Meta.propertyCount(); ++I) {
        const QMetaProperty Property = Meta.property(I);
        if (!Property.isWritable()) {
            EXPECT_FALSE(Property.hasNotifySignal()) << Property.name();
            continue;
        }
        ASSERT_TRUE(Property.hasNotifySignal()) << Property.name();
        EXPECT_EQ(QByteArray(Property.notifySignal().name()), QByteArray(Property.name()) + "Changed");
        bool Listed = false;
        for (const auto &C : PropertyCases())
            Listed = Listed || QByteArray(C.Name) == Property.name();
        EXPECT_TRUE(Listed) << Property.name() << " has no row";
        ++Covered;
    }
    EXPECT_EQ(Covered, int(PropertyCases().size()));
    for (const char *Base : {"Color", "ParentColor"}) {
        const QMetaProperty Property = Meta.property(Meta.indexOfProperty(Base));
        ASSERT_TRUE(Property.hasNotifySignal()) << Base;
        EXPECT_EQ(QByteArray(Property.notifySignal().name()), QByteArray(Base) + "Changed");
    }
}

// Each property: connected by name (SIGNAL/SLOT strings) to the matching
// slot of a second clock, and through the meta-object to a spy. A new value
// emits once with the value read back and reaches the second clock; the
// same value again emits nothing.
TEST(LumitraSignals, NewValueEmitsOnceSameValueNever)
{
    for (const auto &C : PropertyCases()) {
        SCOPED_TRACE(C.Name);
        TLumitra Clock, Mirror;
        const QMetaProperty Property = Clock.metaObject()->property(Clock.metaObject()->indexOfProperty(C.Name));
        ASSERT_TRUE(QObject::connect(&Clock, SignalString(C.Signal).c_str(), &Mirror, SlotString(C.Slot).c_str()));
        ASSERT_GE(Clock.metaObject()->indexOfSlot(QMetaObject::normalizedSignature(C.Slot)), 0);
        QSignalSpy Spy(&Clock, Property.notifySignal());
        ASSERT_TRUE(Spy.isValid());
        // The same through the meta-object: signal and slot as QMetaMethod.
        TLumitra ByMeta;
        const QMetaObject *Meta = ByMeta.metaObject();
        const QMetaMethod Slot = Meta->method(Meta->indexOfSlot(QMetaObject::normalizedSignature(C.Slot)));
        ASSERT_TRUE(QObject::connect(&Clock, Property.notifySignal(), &ByMeta, Slot));

        ASSERT_TRUE(Clock.setProperty(C.Name, C.Value));
        ASSERT_EQ(Spy.count(), 1);
        EXPECT_TRUE(SameValue(Spy.at(0).at(0), Clock.property(C.Name)));
        EXPECT_TRUE(SameValue(Mirror.property(C.Name), Clock.property(C.Name)));
        EXPECT_TRUE(SameValue(ByMeta.property(C.Name), Clock.property(C.Name)));

        ASSERT_TRUE(Clock.setProperty(C.Name, C.Value));
        EXPECT_EQ(Spy.count(), 1);
        Clock.SetActive(false);
        Mirror.SetActive(false);
        ByMeta.SetActive(false);
    }
}

// A fallback stores another value than the one given: announced with the
// value stored, and not at all when that is the value already there.
TEST(LumitraSignals, FallbacksAnnounceTheValueStored)
{
    const struct
    {
        const char *Name;
        int Other, Fallback;
    } Cases[] = {
        {"PixelAngle", 8, 6},
        {"ClockRadius", 20, 24},
        {"ClockDistance", 18000, 15000},
    };
    for (const auto &C : Cases) {
        SCOPED_TRACE(C.Name);
        TLumitra Clock;
        const QMetaProperty Property = Clock.metaObject()->property(Clock.metaObject()->indexOfProperty(C.Name));
        QSignalSpy Spy(&Clock, Property.notifySignal());
        Clock.setProperty(C.Name, 0);
        EXPECT_EQ(Spy.count(), 0) << "zero stores the default it already has";
        Clock.setProperty(C.Name, C.Other);
        Clock.setProperty(C.Name, -5);
        ASSERT_EQ(Spy.count(), 2);
        EXPECT_EQ(Spy.at(1).at(0).toInt(), C.Fallback);
    }
    // A rate that is not a number, written twice: whatever it reads back as,
    // the second write changes nothing.
    TLumitra Clock;
    QSignalSpy Spy(&Clock, &TLumitra::RotXChanged);
    Clock.SetRotX(std::nan(""));
    const int AfterFirst = Spy.count();
    Clock.SetRotX(std::nan(""));
    EXPECT_EQ(Spy.count(), AfterFirst);
}

// The base's Color and ParentColor: set directly, and Color following a
// parent's palette while ParentColor holds.
TEST(LumitraSignals, ColorAndParentColor)
{
    QWidget Parent;
    auto *Clock = new TLumitra(&Parent);
    QSignalSpy ColorSpy(Clock, SIGNAL(ColorChanged(QColor)));
    QSignalSpy ParentSpy(Clock, SIGNAL(ParentColorChanged(bool)));

    QPalette Dark = Parent.palette();
    Dark.setColor(QPalette::Window, QColor(20, 20, 60));
    Parent.setPalette(Dark);
    ASSERT_EQ(ColorSpy.count(), 1);
    EXPECT_EQ(ColorSpy.at(0).at(0).value<QColor>(), QColor(20, 20, 60));
    EXPECT_EQ(ParentSpy.count(), 0);

    ASSERT_TRUE(Clock->setProperty("Color", QColor(200, 0, 0)));
    ASSERT_EQ(ColorSpy.count(), 2);
    EXPECT_EQ(ColorSpy.at(1).at(0).value<QColor>(), QColor(200, 0, 0));
    ASSERT_EQ(ParentSpy.count(), 1);
    EXPECT_FALSE(ParentSpy.at(0).at(0).toBool());

    Clock->setProperty("Color", QColor(200, 0, 0));
    Clock->setProperty("ParentColor", false);
    EXPECT_EQ(ColorSpy.count(), 2);
    EXPECT_EQ(ParentSpy.count(), 1);

    Clock->setProperty("ParentColor", true);
    ASSERT_EQ(ParentSpy.count(), 2);
    EXPECT_TRUE(ParentSpy.at(1).at(0).toBool());
    ASSERT_EQ(ColorSpy.count(), 3);
    EXPECT_EQ(ColorSpy.at(2).at(0).value<QColor>(), QColor(20, 20, 60));
}

// What Designer's signal/slot editor writes into a form: a check box's
// toggled(bool) connected by name to the clock's setActive(bool).
TEST(LumitraSignals, CheckBoxDrivesActiveByName)
{
    QCheckBox Box;
    TLumitra Clock;
    QSignalSpy Spy(&Clock, &TLumitra::ActiveChanged);
    ASSERT_TRUE(QObject::connect(&Box, SIGNAL(toggled(bool)), &Clock, SLOT(setActive(bool))));
    ASSERT_TRUE(QObject::connect(&Clock, SIGNAL(ActiveChanged(bool)), &Box, SLOT(setChecked(bool))));
    Box.setChecked(true);
    EXPECT_TRUE(Clock.Active());
    Box.setChecked(false);
    EXPECT_FALSE(Clock.Active());
    ASSERT_EQ(Spy.count(), 2);
    // And back: the clock's change moves the box, which echoes nothing.
    Clock.SetActive(true);
    EXPECT_TRUE(Box.isChecked());
    EXPECT_EQ(Spy.count(), 3);
    Clock.SetActive(false);
}

// SetTimeSource takes a source of day counts or of QDateTime, each chosen
// for a lambda by what it returns; {} and nullptr still remove the source.
TEST(LumitraTimeSource, DayCountsAndQDateTime)
{
    static_assert(requires(TLumitra &C) { C.SetTimeSource([] { return 1.5; }); });
    static_assert(requires(TLumitra &C) { C.SetTimeSource([] { return QDateTime(); }); });
    static_assert(requires(TLumitra &C) { C.SetTimeSource(TLumitra::TQDateTimeSource()); });
    static_assert(requires(TLumitra &C) { C.SetTimeSource(nullptr); });
    static_assert(requires(TLumitra &C) { C.SetTimeSource({}); });

    TLumitra Clock;
    Clock.SetTimeSource([] { return 45000.25; });
    ASSERT_NE(Clock.TimeSource(), nullptr);
    EXPECT_EQ((*Clock.TimeSource())(), 45000.25);

    // The wall-clock fields as given, whatever the zone: 07:30 in Tokyo is
    // shown as 07:30.
    const QDateTime Tokyo(QDate(2024, 3, 9), QTime(7, 30), QTimeZone("Asia/Tokyo"));
    Clock.SetTimeSource([Tokyo] { return Tokyo; });
    ASSERT_NE(Clock.TimeSource(), nullptr);
    const double Day = (*Clock.TimeSource())();
    EXPECT_EQ(LumitraHost::HourOf(Day), 7);
    EXPECT_EQ(LumitraHost::MinuteOf(Day), 30);
    EXPECT_EQ(LumitraHost::QDateTimeFromDateTime(Day).date(), QDate(2024, 3, 9));

    // An invalid QDateTime is no new time, as a source that throws.
    Clock.SetTimeSource([] { return QDateTime(); });
    EXPECT_ANY_THROW((*Clock.TimeSource())());

    Clock.SetTimeSource(nullptr);
    EXPECT_EQ(Clock.TimeSource(), nullptr);
    Clock.SetTimeSource(TLumitra::TQDateTimeSource());
    EXPECT_EQ(Clock.TimeSource(), nullptr);
}
