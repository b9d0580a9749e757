// TLumitra's state and published properties: defaults, the meta-object
// (order, types, enumeration names, About), fallbacks and derived values,
// which setters repaint the clock, and absurd inputs.
#include "ClockUiLoader.h"
#include "DateUtils.h"
#include "LumitraProbe.h"

#include <QtCore/QMetaEnum>
#include <QtCore/QMetaProperty>
#include <QtGui/QImage>
#include <QtTest/QTest>
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

using LumitraHost::MakeTColor;
using LumitraHost::TColor;
using LumitraHost::TDateTime;

namespace {

// 10:20:30 on some day: painting in these tests never waits on the wall
// clock.
constexpr TDateTime FixedTime = 45000.0 + (10 * 3600 + 20 * 60 + 30) / 86400.0;

// NaN and the infinities are fed to the double setters below; the repaint table expects
// SetRotZ(NaN) to cause no paint at all.
constexpr double Nan = std::numeric_limits<double>::quiet_NaN();
constexpr double Inf = std::numeric_limits<double>::infinity();

// Pins every public and probed value of a fresh clock; the derived fields here are the same
// numbers the setter tests below recompute from these inputs.
TEST(LumitraDefaults, StateAfterConstruction)
{
    TLumitra C;
    TLumitraProbe P(C);
    EXPECT_EQ(C.Width(), 128);
    EXPECT_EQ(C.Height(), 128);
    EXPECT_FALSE(C.Active());
    EXPECT_EQ(C.FramesPerSecond(), 26);
    // 38 is 1000 / 26 truncated; the delay table further down follows the same rule.
    EXPECT_EQ(P.FrameDelay(), 38);
    EXPECT_EQ(C.ClockStyle(), TLumitra::csRingShapedClock);
    EXPECT_EQ(C.ClockHourStyle(), TLumitra::hs24HourTime);
    EXPECT_EQ(C.PixDistance(), 24);
    // 384 is PixDistance 24 x 16, and 46080 is 384 x 120, both 32-bit products.
    EXPECT_EQ(P.DotSpacing(), 384);
    EXPECT_EQ(P.DotScale(), 46080);
    EXPECT_EQ(C.PixelAngle(), 6);
    EXPECT_EQ(C.ClockRadius(), 24);
    EXPECT_EQ(C.ClockDistance(), 15000);
    // 40 columns for 24-hour time; the layout table below shows 51 for 12-hour time.
    EXPECT_EQ(P.ColumnCount(), 40);
    // Ring style: 8856 = ClockDistance 15000 - ClockRadius 24 x 256, and 192 = 6144 / 32.
    EXPECT_EQ(P.ShadeNear(), 8856);
    EXPECT_EQ(P.ShadeStep(), 192);
    EXPECT_EQ(C.RotX(), 0.0);
    EXPECT_EQ(C.RotY(), -3.0);
    EXPECT_EQ(C.RotZ(), 0.0);
    EXPECT_EQ(C.IRotX(), 0);
    EXPECT_EQ(C.IRotY(), 0);
    EXPECT_EQ(C.IRotZ(), 30);
    EXPECT_EQ(P.StepX(), 0);
    // 91392 is 92160 - 768, that is RotY -3 at 256 units per degree wrapped into 0..92160; AngleZ
    // 7680 below is IRotZ 30 x 256.
    EXPECT_EQ(P.StepY(), 91392);
    EXPECT_EQ(P.StepZ(), 0);
    EXPECT_EQ(P.AngleX(), 0);
    EXPECT_EQ(P.AngleY(), 0);
    EXPECT_EQ(P.AngleZ(), 7680);
    // TColor keeps red in the low byte: 0x55FF88 reads as red 0x88 = 136, green 255, blue 0x55 =
    // 85, matching the QColor on the next line.
    EXPECT_EQ(C.ClockColorTColor(), MakeTColor(0x55FF88));
    EXPECT_EQ(C.ClockColor(), QColor(136, 255, 85));
    EXPECT_EQ(C.ImageSourcePointX(), 0);
    EXPECT_EQ(C.ImageSourcePointY(), 0);
    EXPECT_FALSE(C.Stretched());
    // About is a fixed read-only value; AboutCannotBeWritten shows that writes to it are refused.
    EXPECT_EQ(C.About(), 256);
    EXPECT_EQ(C.GetPriority(), LumitraHost::tpIdle);
    EXPECT_EQ(P.DotCount(), 0);
    // A picture object exists from the start with no graphic; a later null SetBackgroundImage
    // clears the graphic but keeps the object.
    ASSERT_NE(C.BackgroundPicture(), nullptr);
    EXPECT_EQ(C.BackgroundPicture()->Graphic(), nullptr);
    EXPECT_TRUE(C.BackgroundImage().isNull());
    EXPECT_EQ(C.Canvas()->Brush().Style(), LumitraHost::bsClear);
    EXPECT_TRUE(C.ParentColor());
    // The time of construction, not zero.
    EXPECT_NEAR(P.Time(), LumitraHost::Now(), 1.0);
}

// The order is the one in which a form writes and reads them; Active comes
// first.
TEST(LumitraMetaObject, PublishedPropertiesInOrderWithDefaults)
{
    // One row per property TLumitra itself declares, listed in declaration order.
    struct Row
    {
        const char *Name;
        QMetaType Type;
        QVariant Default;
    };
    // The defaults repeat the constructor values checked above, read back through
    // QObject::property instead of the getters.
    const Row Expected[] = {
        {"Active", QMetaType::fromType<bool>(), false},
        {"FramesPerSecond", QMetaType::fromType<int>(), 26},
        {"ClockStyle", QMetaType::fromType<TLumitra::TClockStyle>(),
         QVariant::fromValue(TLumitra::csRingShapedClock)},
        {"ClockHourStyle", QMetaType::fromType<TLumitra::THourStyle>(),
         QVariant::fromValue(TLumitra::hs24HourTime)},
        {"PixDistance", QMetaType::fromType<int>(), 24},
        {"PixelAngle", QMetaType::fromType<int>(), 6},
        {"ClockRadius", QMetaType::fromType<int>(), 24},
        {"ClockDistance", QMetaType::fromType<int>(), 15000},
        {"RotX", QMetaType::fromType<double>(), 0.0},
        {"RotY", QMetaType::fromType<double>(), -3.0},
        {"RotZ", QMetaType::fromType<double>(), 0.0},
        {"IRotX", QMetaType::fromType<int>(), 0},
        {"IRotY", QMetaType::fromType<int>(), 0},
        {"IRotZ", QMetaType::fromType<int>(), 30},
        {"ClockColor", QMetaType::fromType<QColor>(), QVariant::fromValue(QColor(136, 255, 85))},
        {"BackgroundImage", QMetaType::fromType<QPixmap>(), QVariant()},
        {"ImageSourcePointX", QMetaType::fromType<int>(), 0},
        {"ImageSourcePointY", QMetaType::fromType<int>(), 0},
        {"Stretched", QMetaType::fromType<bool>(), false},
        {"Priority", QMetaType::fromType<LumitraHost::TThreadPriority>(),
         QVariant::fromValue(LumitraHost::tpIdle)},
        // After Priority, so that forms written before it load unchanged.
        {"TimeZone", QMetaType::fromType<QString>(), QString()},
        {"FitToSize", QMetaType::fromType<bool>(), false},
        {"About", QMetaType::fromType<qint16>(), QVariant::fromValue(qint16(256))},
    };
    const QMetaObject &M = TLumitra::staticMetaObject;
    // propertyOffset skips the base classes' properties, so this counts TLumitra's own 23, and no
    // property can be added without a row here.
    ASSERT_EQ(M.propertyCount() - M.propertyOffset(), int(std::size(Expected)));
    TLumitra C;
    for (int I = 0; I < int(std::size(Expected)); ++I) {
        const Row &R = Expected[I];
        const QMetaProperty Prop = M.property(M.propertyOffset() + I);
        SCOPED_TRACE(R.Name);
        EXPECT_STREQ(Prop.name(), R.Name);
        EXPECT_EQ(Prop.metaType(), R.Type);
        // The value's own metatype must match too, so an enum property reads back as its enum type
        // rather than as int.
        const QVariant Value = C.property(R.Name);
        EXPECT_EQ(Value.metaType(), R.Type);
        // QPixmap has no equality operator, so the empty background is checked through isNull
        // instead of compared with the default.
        if (R.Type == QMetaType::fromType<QPixmap>())
            EXPECT_TRUE(Value.value<QPixmap>().isNull());
        else
            EXPECT_EQ(Value, R.Default);
        // Every own property but About is written by Designer and stored.
        const bool IsAbout = std::string(R.Name) == "About";
        // About is neither writable nor stored, so forms never save or restore it.
        EXPECT_EQ(Prop.isWritable(), !IsAbout);
        EXPECT_EQ(Prop.isStored(), !IsAbout);
    }
    // The base publishes the colour pair under the same names.
    EXPECT_EQ(C.property("Color").metaType(), QMetaType::fromType<QColor>());
    // Color and ParentColor come from the base and sit before propertyOffset, so they are read by
    // name instead.
    EXPECT_EQ(C.property("ParentColor"), QVariant(true));
}

// Each enum property must expose its enumerator with keys in value order, checked both ways, so
// forms and setProperty can work by name.
TEST(LumitraMetaObject, EnumerationsShowTheirValueNames)
{
    struct Row
    {
        const char *Property;
        std::vector<const char *> Keys; // values 0, 1, 2 ...
    };
    const Row Rows[] = {
        {"ClockStyle", {"csRingShapedClock", "csTwistedClock"}},
        {"ClockHourStyle", {"hs24HourTime", "hs12HourTime"}},
        {"Priority",
         {"tpIdle", "tpLowest", "tpLower", "tpNormal", "tpHigher", "tpHighest", "tpTimeCritical"}},
    };
    const QMetaObject &M = TLumitra::staticMetaObject;
    for (const Row &R : Rows) {
        SCOPED_TRACE(R.Property);
        const QMetaProperty Prop = M.property(M.indexOfProperty(R.Property));
        ASSERT_TRUE(Prop.isEnumType());
        const QMetaEnum E = Prop.enumerator();
        // An exact key count also rules out extra or aliased values.
        ASSERT_EQ(E.keyCount(), int(R.Keys.size()));
        for (int V = 0; V < int(R.Keys.size()); ++V) {
            EXPECT_STREQ(E.valueToKey(V), R.Keys[V]);
            EXPECT_EQ(E.keyToValue(R.Keys[V]), V);
        }
    }
    // A .ui file sets enumerations by name.
    TLumitra C;
    // A char string passed to an enum property is looked up as a key of the enumerator; the Bad
    // list further down shows that unknown names are refused.
    EXPECT_TRUE(C.setProperty("ClockStyle", "csTwistedClock"));
    EXPECT_EQ(C.ClockStyle(), TLumitra::csTwistedClock);
    EXPECT_TRUE(C.setProperty("Priority", "tpHigher"));
    EXPECT_EQ(C.GetPriority(), LumitraHost::tpHigher);
}

// A number outside an enumeration changes nothing, however it arrives: the
// C++ setter, setProperty with a number or a name, or a form whose value name
// the clock does not know (the form loader passes -1 then).
TEST(LumitraMetaObject, ValuesOutsideAnEnumerationChangeNothing)
{
    // Each row names the property, an optional direct setter to probe with raw ints, and a second
    // valid value to start from.
    struct Row
    {
        const char *Property;
        std::function<void(TLumitra &, int)> Set; // the C++ setter, where it returns early
        int Set1;                                 // a valid value other than the default
    };
    const Row Rows[] = {
        {"ClockStyle", [](TLumitra &C, int V) { C.SetClockStyle(TLumitra::TClockStyle(V)); }, 1},
        {"ClockHourStyle", [](TLumitra &C, int V) { C.SetClockHourStyle(TLumitra::THourStyle(V)); }, 1},
        {"Priority", nullptr, 3},
    };
    // Ints just past the valid range, 4294967296 (which is 0 once cut to 32 bits), a fraction,
    // whole doubles and text that is not a key, numeric text included, must all be refused.
    const QVariant Bad[] = {-1, 7, 255, 256, 257, INT_MIN, 4294967296LL, 1.5, 256.0,
                            QStringLiteral("csNoSuchStyle"), QStringLiteral(""), QStringLiteral("-1"),
                            QStringLiteral("256"), QByteArray("999")};
    for (const Row &R : Rows) {
        SCOPED_TRACE(R.Property);
        // Starting both from the default and from another valid value catches a setter that resets
        // to the default on bad input, not only one that stores it.
        for (const int Start : {0, R.Set1}) {
            TLumitra C;
            TLumitraProbe P(C);
            // The start goes through setProperty so the same path serves Priority, whose row has
            // no direct setter.
            C.setProperty(R.Property, Start);
            ASSERT_EQ(C.property(R.Property).toInt(), Start);
            // SetStyle recomputes these three fields, so their being unchanged afterwards shows
            // that no bad input reached it.
            const int ShadeNear = P.ShadeNear(), ShadeStep = P.ShadeStep(), Columns = P.ColumnCount();
            // Raw casts to the enum type: -1 and values from 2 up, none of them a key of either
            // two-value enum.
            for (const int V : {-1, 2, 7, 128, 255})
                if (R.Set)
                    R.Set(C, V);
            for (const QVariant &V : Bad)
                EXPECT_FALSE(C.setProperty(R.Property, V)) << V.toString().toStdString();
            // After every attempt the stored value is still the start, whichever of the two it
            // was.
            EXPECT_EQ(C.property(R.Property).toInt(), Start);
            EXPECT_EQ(P.ShadeNear(), ShadeNear);
            EXPECT_EQ(P.ShadeStep(), ShadeStep);
            EXPECT_EQ(P.ColumnCount(), Columns);
        }
    }

    // Unknown names in a form leave the defaults; known ones still apply.
    TClockUiLoader Loader;
    // The form holds the clock as a child named Clock, found below; three enum values are names
    // TLumitra lacks, while PixelAngle 4 is valid.
    std::unique_ptr<QWidget> Form(Loader.LoadText(ClockForm(
        "<property name=\"ClockStyle\"><enum>TLumitra::csSpiralClock</enum></property>"
        "<property name=\"ClockHourStyle\"><enum>hs36HourTime</enum></property>"
        "<property name=\"Priority\"><enum>tpWhenever</enum></property>"
        "<property name=\"PixelAngle\"><number>4</number></property>")));
    // A null form means the load failed; the loader's error string is printed with the failure.
    ASSERT_NE(Form, nullptr) << Loader.errorString().toStdString();
    auto *Clock = Form->findChild<TLumitra *>(QStringLiteral("Clock"));
    ASSERT_NE(Clock, nullptr);
    // Each unknown enum keeps its default, and the load still goes on to apply PixelAngle after
    // them.
    EXPECT_EQ(Clock->ClockStyle(), TLumitra::csRingShapedClock);
    EXPECT_EQ(Clock->ClockHourStyle(), TLumitra::hs24HourTime);
    EXPECT_EQ(Clock->GetPriority(), LumitraHost::tpIdle);
    EXPECT_EQ(Clock->PixelAngle(), 4);
    // Known names, one with the class prefix and one without, show that both spellings are
    // accepted.
    std::unique_ptr<QWidget> Known(Loader.LoadText(
        ClockForm("<property name=\"ClockStyle\"><enum>TLumitra::csTwistedClock</enum></property>"
                  "<property name=\"ClockHourStyle\"><enum>hs12HourTime</enum></property>")));
    ASSERT_NE(Known, nullptr);
    Clock = Known->findChild<TLumitra *>(QStringLiteral("Clock"));
    ASSERT_NE(Clock, nullptr);
    EXPECT_EQ(Clock->ClockStyle(), TLumitra::csTwistedClock);
    EXPECT_EQ(Clock->ClockHourStyle(), TLumitra::hs12HourTime);
}

// About has no setter, so setProperty fails, and both the getter and the property keep 256.
TEST(LumitraMetaObject, AboutCannotBeWritten)
{
    TLumitra C;
    EXPECT_FALSE(C.setProperty("About", 5));
    EXPECT_EQ(C.About(), 256);
    EXPECT_EQ(C.property("About").toInt(), 256);
}

// Designer creates the control through the meta-object's constructor.
TEST(LumitraMetaObject, InvokableConstructorTakesTheParent)
{
    // Parent owns the new clock and deletes it at the end of the test.
    QWidget Parent;
    // newInstance succeeds only when TLumitra declares an invokable constructor matching a QWidget
    // pointer; otherwise it returns null and the cast check fails.
    QObject *O = TLumitra::staticMetaObject.newInstance(Q_ARG(QWidget *, &Parent));
    auto *C = qobject_cast<TLumitra *>(O);
    ASSERT_NE(C, nullptr);
    // The argument reaches the QWidget base as the parent, and the size defaults still apply.
    EXPECT_EQ(C->parentWidget(), &Parent);
    EXPECT_EQ(C->Width(), 128);
}

// The shade ramp exists before any colour notification: a top-level clock
// never receives one, and its dots must not be black.
TEST(LumitraShadeRamp, BuiltAtConstruction)
{
    // True when each channel of Entry lies between the matching channels of From and To,
    // inclusive, in either order.
    const auto Blends = [](TColor Entry, TColor From, TColor To) {
        const auto Between = [](int V, int A, int B) { return V >= std::min(A, B) && V <= std::max(A, B); };
        return Between(LumitraHost::RedOf(Entry), LumitraHost::RedOf(From), LumitraHost::RedOf(To))
            && Between(LumitraHost::GreenOf(Entry), LumitraHost::GreenOf(From), LumitraHost::GreenOf(To))
            && Between(LumitraHost::BlueOf(Entry), LumitraHost::BlueOf(From), LumitraHost::BlueOf(To));
    };
    {
        TLumitra C;
        TLumitraProbe P(C);
        // The last entry is the far end of the ramp, the one blended furthest from ClockColor.
        const TColor Far = P.ShadeColors()[TLumitraEngine::RampSize - 1];
        EXPECT_EQ(P.ShadeColors()[0], MakeTColor(0x55FF88));
        // TColor 0 is black; the far entry must already differ from it before any colour
        // notification.
        EXPECT_NE(Far, MakeTColor(0));
        EXPECT_TRUE(Blends(Far, C.ClockColorTColor(), C.Color()));
        // A direct SetColor must reproduce the ramp exactly, so construction built the same table
        // a notification would.
        std::vector<TColor> Built(P.ShadeColors(), P.ShadeColors() + TLumitraEngine::RampSize);
        P.SetColor();
        EXPECT_EQ(Built, std::vector<TColor>(P.ShadeColors(), P.ShadeColors() + TLumitraEngine::RampSize));
    }
    {
        // Created inside a coloured parent: the ramp fades toward that colour.
        QWidget Parent;
        // A pure blue window, QColor(0, 0, 200), which in TColor's byte order is 0xC80000.
        QPalette Pal = Parent.palette();
        Pal.setColor(QPalette::Window, QColor(0, 0, 200));
        Parent.setPalette(Pal);
        TLumitra C(&Parent);
        TLumitraProbe P(C);
        EXPECT_EQ(C.Color(), MakeTColor(0xC80000));
        EXPECT_TRUE(Blends(P.ShadeColors()[TLumitraEngine::RampSize - 1], C.ClockColorTColor(), MakeTColor(0xC80000)));
        // The clock colour's own blue is 85 (0x55), so a far entry above 85 has moved toward the
        // parent's 200.
        EXPECT_GT(LumitraHost::BlueOf(P.ShadeColors()[TLumitraEngine::RampSize - 1]), 85);
    }
}

// The delay is 1000 / fps truncated for positive rates, e.g. 30 gives 33 and 1001 gives 0; zero or
// negative rates fall back to 55, and the rate itself is kept as given.
TEST(LumitraSetters, FramesPerSecondKeepsItsValueAndDerivesTheDelay)
{
    struct Row
    {
        int Fps, Delay;
    } const Rows[] = {
        {26, 38}, {30, 33}, {1, 1000}, {999, 1}, {1000, 1}, {1001, 0}, {2000, 0},
        {INT_MAX, 0}, {0, 55}, {-5, 55}, {INT_MIN, 55},
    };
    for (const Row &R : Rows) {
        SCOPED_TRACE(R.Fps);
        TLumitra C;
        C.SetFramesPerSecond(R.Fps);
        EXPECT_EQ(C.FramesPerSecond(), R.Fps);
        EXPECT_EQ(TLumitraProbe(C).FrameDelay(), R.Delay);
    }
}

// Spacing and scale are 32-bit products: beyond 1118481 the scale wraps, and
// that wrapped value is what the clock keeps.
TEST(LumitraSetters, PixDistanceKeepsItsValueAndDerivesSpacingAndScale)
{
    // Spacing = Pix x 16 and scale = spacing x 120, both in 32 bits; non-positive Pix uses 480,
    // i.e. 30 x 16. 1118482 x 16 x 120 = 2147485440, which wraps to -2147481856.
    struct Row
    {
        int Pix, Spacing, Scale;
    } const Rows[] = {
        {24, 384, 46080},
        {1, 16, 1920},
        {0, 480, 57600},
        {-5, 480, 57600},
        {INT_MIN, 480, 57600},
        {1118481, 17895696, 2147483520},
        {1118482, 17895712, -2147481856},
        {INT_MAX, -16, -1920},
    };
    for (const Row &R : Rows) {
        SCOPED_TRACE(R.Pix);
        TLumitra C;
        TLumitraProbe P(C);
        C.SetPixDistance(R.Pix);
        EXPECT_EQ(C.PixDistance(), R.Pix);
        EXPECT_EQ(P.DotSpacing(), R.Spacing);
        EXPECT_EQ(P.DotScale(), R.Scale);
    }
}

// A non-positive value stores the property's default; setting 7 first shows that the fallback is
// that fixed default, not the previous value.
TEST(LumitraSetters, PositiveOnlyPropertiesStoreTheirFallback)
{
    struct Row
    {
        const char *Name;
        void (TLumitra::*Set)(int);
        int (TLumitra::*Get)() const;
        int Fallback;
    } const Rows[] = {
        {"PixelAngle", &TLumitra::SetPixelAngle, &TLumitra::PixelAngle, 6},
        {"ClockRadius", &TLumitra::SetClockRadius, &TLumitra::ClockRadius, 24},
        {"ClockDistance", &TLumitra::SetClockDistance, &TLumitra::ClockDistance, 15000},
    };
    for (const Row &R : Rows) {
        for (const int Value : {0, -1, INT_MIN}) {
            SCOPED_TRACE(std::string(R.Name) + " " + std::to_string(Value));
            TLumitra C;
            (C.*R.Set)(7);
            (C.*R.Set)(Value);
            EXPECT_EQ((C.*R.Get)(), R.Fallback);
        }
        // The positive extreme is stored unchanged: there is no upper clamp.
        TLumitra C;
        (C.*R.Set)(INT_MAX);
        EXPECT_EQ((C.*R.Get)(), INT_MAX);
    }
}

// Column count and depth band from the layout: the ring's band is the
// radius x 256, the ribbon's the spacing x the column count; near = distance
// - band, step = band / 32 truncated toward zero; all 32-bit.
TEST(LumitraSetters, SetStyleDerivesColumnsAndDepthBand)
{
    // Worked: ring 15000 - 24 x 256 = 8856 and 6144 / 32 = 192; twisted 384 x 40 = 15360, 15000 -
    // 15360 = -360 and 15360 / 32 = 480.
    struct Row
    {
        const char *Name;
        TLumitra::TClockStyle Style;
        TLumitra::THourStyle Hours;
        int Pix, Radius, Distance;
        int Columns, Near, Step;
    } const Rows[] = {
        {"defaults", TLumitra::csRingShapedClock, TLumitra::hs24HourTime, 24, 24, 15000, 40, 8856, 192},
        {"ring radius 30", TLumitra::csRingShapedClock, TLumitra::hs24HourTime, 24, 30, 15000, 40, 7320, 240},
        {"ring 12-hour", TLumitra::csRingShapedClock, TLumitra::hs12HourTime, 24, 24, 15000, 51, 8856, 192},
        {"ring ignores spacing", TLumitra::csRingShapedClock, TLumitra::hs24HourTime, 50, 24, 15000, 40, 8856, 192},
        {"twisted", TLumitra::csTwistedClock, TLumitra::hs24HourTime, 24, 24, 15000, 40, -360, 480},
        {"twisted 12-hour", TLumitra::csTwistedClock, TLumitra::hs12HourTime, 24, 24, 15000, 51, -4584, 612},
        {"twisted ignores radius", TLumitra::csTwistedClock, TLumitra::hs24HourTime, 24, 99, 15000, 40, -360, 480},
        {"twisted fallback spacing", TLumitra::csTwistedClock, TLumitra::hs24HourTime, -5, 24, 15000, 40, -4200, 600},
        {"distance", TLumitra::csRingShapedClock, TLumitra::hs24HourTime, 24, 24, 20000, 40, 13856, 192},
        {"largest ring band", TLumitra::csRingShapedClock, TLumitra::hs24HourTime, 24, 8388607, 15000, 40,
         -2147468392, 67108856},
        {"ring band wraps", TLumitra::csRingShapedClock, TLumitra::hs24HourTime, 24, 8388608, 15000, 40,
         -2147468648, -67108864},
        {"negative band truncates toward zero", TLumitra::csTwistedClock, TLumitra::hs12HourTime, 2631721, 24,
         15000, 51, -2147469336, -67108842},
    };
    // Last row: 2631721 x 16 x 51 = 2147484336 wraps to -2147482960; 15000 minus that wraps to
    // -2147469336, and dividing by 32 gives -67108842, truncated toward zero.
    for (const Row &R : Rows) {
        SCOPED_TRACE(R.Name);
        TLumitra C;
        TLumitraProbe P(C);
        // The five setters run in turn and each may recompute the fields; only the values left
        // after the last one are checked.
        C.SetClockStyle(R.Style);
        C.SetClockHourStyle(R.Hours);
        C.SetPixDistance(R.Pix);
        C.SetClockRadius(R.Radius);
        C.SetClockDistance(R.Distance);
        EXPECT_EQ(P.ColumnCount(), R.Columns);
        EXPECT_EQ(P.ShadeNear(), R.Near);
        EXPECT_EQ(P.ShadeStep(), R.Step);
    }
}

// These setters keep any value, with no fallback or range check.
TEST(LumitraSetters, ValuesStoredAsGiven)
{
    TLumitra C;
    C.SetImageSourcePointX(-7);
    C.SetImageSourcePointY(INT_MIN);
    EXPECT_EQ(C.ImageSourcePointX(), -7);
    EXPECT_EQ(C.ImageSourcePointY(), INT_MIN);
    // Any colour is kept, including the high byte.
    C.SetClockColor(MakeTColor(0x80000005));
    // The high byte 0x80 survives the round trip, so nothing masks the colour to 24 bits.
    EXPECT_EQ(C.ClockColorTColor(), MakeTColor(0x80000005));
    C.SetPriority(LumitraHost::tpTimeCritical);
    EXPECT_EQ(C.GetPriority(), LumitraHost::tpTimeCritical);
    C.SetActive(true);
    EXPECT_TRUE(C.Active());
    C.SetActive(false);
    EXPECT_FALSE(C.Active());
}

// The picture is copied in: changing or dropping the original later does
// not reach the clock.
TEST(LumitraSetters, BackgroundImageIsCopied)
{
    // Source, its image and the later change all live in the inner block, so the clock's copy must
    // outlive them.
    TLumitra C;
    {
        LumitraHost::TPicture Source;
        QImage Image(4, 3, QImage::Format_ARGB32);
        Image.fill(Qt::red);
        Source.SetImage(Image);
        C.SetBackgroundImage(&Source);
        Image.fill(Qt::blue);
        Source.SetImage(Image);
    }
    ASSERT_NE(C.BackgroundPicture()->Graphic(), nullptr);
    // Red is what the picture held when it was set; the blue update to Source did not reach the
    // clock.
    EXPECT_EQ(C.BackgroundPicture()->Graphic()->Image().pixelColor(0, 0), QColor(Qt::red));
    // A null picture pointer clears the graphic, while BackgroundPicture itself stays valid to
    // dereference.
    C.SetBackgroundImage(static_cast<const LumitraHost::TPicture *>(nullptr));
    EXPECT_EQ(C.BackgroundPicture()->Graphic(), nullptr);
}

// Counts the paints a clock shown on the offscreen platform really gets.
class TPaintCounter : public QObject
{
public:
    // Paint events seen since the last reset; the fixture zeroes it in Settle.
    int Count = 0;

protected:
    bool eventFilter(QObject *, QEvent *Event) override
    {
        if (Event->type() == QEvent::Paint)
            ++Count;
        // Returning false lets the paint event go on to the clock, so counting does not stop the
        // painting.
        return false;
    }
};

// Shows one clock with a fixed time and a paint counter, so each test can count the paints a
// single setter causes.
class LumitraRepaint : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Installed before show, so even the first paint reads FixedTime.
        Clock.SetTimeSource([] { return FixedTime; });
        Clock.installEventFilter(&Paints);
        Clock.show();
        // Paints are only delivered once the window is exposed; the assert stops the test if that
        // never happens.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&Clock));
        Settle();
    }
    // Paints what is pending and starts counting afresh.
    void Settle()
    {
        // Delivers pending paints first, so they are not counted against the next setter.
        QCoreApplication::processEvents();
        Paints.Count = 0;
    }
    int PaintsNow()
    {
        // Events are processed before reading, so a repaint the setter only requested is delivered
        // and counted.
        QCoreApplication::processEvents();
        return Paints.Count;
    }

    TLumitra Clock;
    TPaintCounter Paints;
};

TEST_F(LumitraRepaint, OnlySettersThatChangeThePictureRepaint)
{
    // Declared outside the rows so the lambda can pass its address while it is alive.
    LumitraHost::TPicture Empty;
    struct Row
    {
        const char *Name;
        std::function<void(TLumitra &)> Set;
        bool Repaints;
        bool RunsSetStyle;
    };
    // Repaints: a paint must follow. RunsSetStyle: the band fields must have been recomputed. Rows
    // marked same pass the default, which the loop restores before each row.
    const Row Rows[] = {
        {"FramesPerSecond new", [](TLumitra &C) { C.SetFramesPerSecond(30); }, false, false},
        {"FramesPerSecond same", [](TLumitra &C) { C.SetFramesPerSecond(26); }, false, false},
        {"FramesPerSecond 0", [](TLumitra &C) { C.SetFramesPerSecond(0); }, false, false},
        {"ClockStyle new", [](TLumitra &C) { C.SetClockStyle(TLumitra::csTwistedClock); }, true, true},
        {"ClockStyle same", [](TLumitra &C) { C.SetClockStyle(TLumitra::csRingShapedClock); }, false, false},
        {"ClockHourStyle new", [](TLumitra &C) { C.SetClockHourStyle(TLumitra::hs12HourTime); }, true, true},
        {"ClockHourStyle same", [](TLumitra &C) { C.SetClockHourStyle(TLumitra::hs24HourTime); }, false, false},
        {"PixDistance new", [](TLumitra &C) { C.SetPixDistance(25); }, true, true},
        {"PixDistance same", [](TLumitra &C) { C.SetPixDistance(24); }, false, false},
        {"PixelAngle new", [](TLumitra &C) { C.SetPixelAngle(7); }, true, false},
        {"PixelAngle same", [](TLumitra &C) { C.SetPixelAngle(6); }, false, false},
        // A non-positive value never equals the held one: the fallback is
        // stored and the setter goes on, even though 6 is held already.
        {"PixelAngle 0 over 6", [](TLumitra &C) { C.SetPixelAngle(0); }, true, false},
        {"PixelAngle -1 over 6", [](TLumitra &C) { C.SetPixelAngle(-1); }, true, false},
        {"ClockRadius new", [](TLumitra &C) { C.SetClockRadius(30); }, true, true},
        {"ClockRadius same", [](TLumitra &C) { C.SetClockRadius(24); }, false, false},
        {"ClockRadius 0 over 24", [](TLumitra &C) { C.SetClockRadius(0); }, true, true},
        {"ClockDistance new", [](TLumitra &C) { C.SetClockDistance(16000); }, true, true},
        {"ClockDistance same", [](TLumitra &C) { C.SetClockDistance(15000); }, false, false},
        {"ClockDistance 0 over 15000", [](TLumitra &C) { C.SetClockDistance(0); }, true, true},
        {"RotX new", [](TLumitra &C) { C.SetRotX(1.5); }, false, false},
        {"RotY same", [](TLumitra &C) { C.SetRotY(-3.0); }, false, false},
        {"RotZ NaN", [](TLumitra &C) { C.SetRotZ(Nan); }, false, false},
        {"IRotX new", [](TLumitra &C) { C.SetIRotX(10); }, true, false},
        {"IRotY new", [](TLumitra &C) { C.SetIRotY(-90); }, true, false},
        {"IRotZ same", [](TLumitra &C) { C.SetIRotZ(30); }, false, false},
        {"ClockColor new", [](TLumitra &C) { C.SetClockColor(MakeTColor(0x0000FF)); }, true, false},
        {"ClockColor same", [](TLumitra &C) { C.SetClockColor(MakeTColor(0x55FF88)); }, false, false},
        {"BackgroundImage", [&](TLumitra &C) { C.SetBackgroundImage(&Empty); }, true, false},
        {"ImageSourcePointX new", [](TLumitra &C) { C.SetImageSourcePointX(5); }, true, false},
        {"ImageSourcePointX same", [](TLumitra &C) { C.SetImageSourcePointX(0); }, false, false},
        {"ImageSourcePointY new", [](TLumitra &C) { C.SetImageSourcePointY(-5); }, true, false},
        {"ImageSourcePointY same", [](TLumitra &C) { C.SetImageSourcePointY(0); }, false, false},
        {"Stretched new", [](TLumitra &C) { C.SetStretched(true); }, true, false},
        {"Stretched same", [](TLumitra &C) { C.SetStretched(false); }, false, false},
        {"Priority new", [](TLumitra &C) { C.SetPriority(LumitraHost::tpNormal); }, false, false},
        {"Priority same", [](TLumitra &C) { C.SetPriority(LumitraHost::tpIdle); }, false, false},
    };
    TLumitraProbe P(Clock);
    // A value no row's SetStyle yields here; the defaults give 8856.
    constexpr int Sentinel = 12345;
    for (const Row &R : Rows) {
        SCOPED_TRACE(R.Name);
        // Start every row from the defaults.
        Clock.SetFramesPerSecond(26);
        // Restoring the defaults may itself repaint or run SetStyle; the Settle after it drops
        // those paints from the count.
        Clock.SetClockStyle(TLumitra::csRingShapedClock);
        Clock.SetClockHourStyle(TLumitra::hs24HourTime);
        Clock.SetPixDistance(24);
        Clock.SetPixelAngle(6);
        Clock.SetClockRadius(24);
        Clock.SetClockDistance(15000);
        Clock.SetRotY(-3.0);
        Clock.SetIRotZ(30);
        Clock.SetClockColor(MakeTColor(0x55FF88));
        Clock.SetImageSourcePointX(0);
        Clock.SetImageSourcePointY(0);
        Clock.SetStretched(false);
        Clock.SetPriority(LumitraHost::tpIdle);
        Settle();
        // A SetStyle run shows in the band fields being recomputed.
        P.ShadeNear() = Sentinel;
        R.Set(Clock);
        // Compared as booleans, so how many paints a setter causes does not matter.
        EXPECT_EQ(PaintsNow() > 0, R.Repaints);
        EXPECT_EQ(P.ShadeNear() != Sentinel, R.RunsSetStyle);
    }
}

// The non-positive fallback equal to the held value still re-runs SetStyle
// and so restores the band fields.
TEST_F(LumitraRepaint, FallbackEqualToHeldValueStillRunsSetStyle)
{
    // Both calls pass non-positive values whose fallbacks, 24 and 15000, equal what the clock
    // already holds.
    TLumitraProbe P(Clock);
    for (const auto &Set : {std::function<void()>([&] { Clock.SetClockRadius(-3); }),
                            std::function<void()>([&] { Clock.SetClockDistance(INT_MIN); })}) {
        // Corrupting the band fields through the probe makes a SetStyle run visible: it must put
        // back 8856 and 192.
        P.ShadeNear() = 1;
        P.ShadeStep() = 1;
        Settle();
        Set();
        EXPECT_EQ(P.ShadeNear(), 8856);
        EXPECT_EQ(P.ShadeStep(), 192);
        EXPECT_GT(PaintsNow(), 0);
    }
    // Both properties end on their defaults, the fallbacks stored by the calls above.
    EXPECT_EQ(Clock.ClockRadius(), 24);
    EXPECT_EQ(Clock.ClockDistance(), 15000);
}

// Whatever int or double a caller passes, the clock stays within its
// invariants and still paints: no undefined behaviour (the sanitizer build
// checks that), no read outside a table.
TEST(LumitraAbsurdInput, ExtremeValuesKeepADefinedState)
{
    // Includes the wrap thresholds of the setter tests, 1118482 for the scale and 8388608 for the
    // ring band, plus both extremes and values near zero and 360.
    const int Ints[] = {INT_MIN, INT_MIN + 1, -1000000, -361, -1, 0, 1, 361, 1118482, 8388608, INT_MAX - 1, INT_MAX};
    const double Doubles[] = {Nan, Inf, -Inf, 1e300, -1e300, 1e-300, -0.0,
                              std::numeric_limits<double>::max(), std::numeric_limits<double>::lowest()};
    using IntSetter = void (TLumitra::*)(int);
    // Every int setter gets the same value, so fallbacks, wraps and raw storage all meet in one
    // clock.
    const IntSetter IntSetters[] = {
        &TLumitra::SetFramesPerSecond, &TLumitra::SetPixDistance, &TLumitra::SetPixelAngle,
        &TLumitra::SetClockRadius, &TLumitra::SetClockDistance, &TLumitra::SetIRotX,
        &TLumitra::SetIRotY, &TLumitra::SetIRotZ, &TLumitra::SetImageSourcePointX,
        &TLumitra::SetImageSourcePointY,
    };
    // One target image is reused for every case; its contents are never checked, only the clock's
    // state.
    QImage Frame(128, 128, QImage::Format_ARGB32_Premultiplied);
    // All four style and hour combinations, since each lays out a different column count and band.
    for (const auto Style : {TLumitra::csRingShapedClock, TLumitra::csTwistedClock}) {
        for (const auto Hours : {TLumitra::hs24HourTime, TLumitra::hs12HourTime}) {
            for (const int V : Ints) {
                // Pairs each int with a double by its unsigned value mod 9: 0 picks NaN, 1 picks
                // Inf, and -1 becomes 4294967295, which picks 1e300.
                const double D = Doubles[unsigned(V) % std::size(Doubles)];
                SCOPED_TRACE(std::to_string(int(Style)) + "/" + std::to_string(int(Hours)) + " " + std::to_string(V));
                // A fresh clock per case, so one case's fallbacks cannot hide another's.
                TLumitra C;
                TLumitraProbe P(C);
                C.SetTimeSource([] { return FixedTime; });
                C.SetClockStyle(Style);
                C.SetClockHourStyle(Hours);
                for (const IntSetter Set : IntSetters)
                    (C.*Set)(V);
                C.SetRotX(D);
                C.SetRotY(-D);
                C.SetRotZ(D);
                // A picture makes the background paths run as well.
                QImage Picture(16, 16, QImage::Format_RGB32);
                Picture.fill(Qt::darkCyan);
                // This overload takes a QPixmap, unlike the TPicture pointer used elsewhere.
                C.SetBackgroundImage(QPixmap::fromImage(Picture));
                // Odd values turn stretching on, negative ones included since -1 % 2 is -1; even
                // ones leave it off.
                C.SetStretched(V % 2 != 0);
                // Three renders let the angles advance over several frames from the absurd state.
                for (int Frames = 0; Frames < 3; ++Frames)
                    C.RenderTo(&Frame);

                // Whatever came in, the positive-only properties hold positive values and the
                // delay is never negative.
                EXPECT_GE(P.FrameDelay(), 0);
                EXPECT_GT(C.PixelAngle(), 0);
                EXPECT_GT(C.ClockRadius(), 0);
                EXPECT_GT(C.ClockDistance(), 0);
                // Angles and steps must stay within 0..92160, the range into which RotY -3 wrapped
                // as 91392 above.
                for (const int A : {P.AngleX(), P.AngleY(), P.AngleZ(), P.StepX(), P.StepY(), P.StepZ()}) {
                    EXPECT_GE(A, 0);
                    EXPECT_LE(A, 92160);
                }
                EXPECT_GE(P.DotCount(), 0);
                // The dot count stays within TLumitraEngine::MaxDots whatever the layout values
                // were.
                EXPECT_LE(P.DotCount(), TLumitraEngine::MaxDots);
            }
        }
    }
}

} // namespace
