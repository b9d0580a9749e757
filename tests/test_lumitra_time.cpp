// The clock's time of day: the sampler against Qt's own reading of each zone
// (across daylight-saving changes, a clock set back, a changed system zone,
// an unknown id), and the text a screen reader hears.
#include "DateUtils.h"
#include "LocalZone.h"
#include "LumitraTime.h"

#include <QtCore/QDateTime>
#include <QtCore/QTimeZone>
#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <ctime>
#include <vector>

namespace {

qint64 FakeNow = 0;
qint64 FakeClock() { return FakeNow; }

qint64 Utc(int Y, int Mo, int D, int H, int Mi, int S, int Ms = 0)
{
    return QDateTime(QDate(Y, Mo, D), QTime(H, Mi, S, Ms), Qt::UTC).toMSecsSinceEpoch();
}

} // namespace

// One sampler follows a run of instants, close together around each
// transition, so a cached offset kept a moment too long shows.
TEST(LumitraTimeSampler, NamedZonesFollowEveryTransition)
{
    struct Case
    {
        const char *Zone;
        qint64 Around; // a transition, or any instant for a zone without
    };
    const Case Cases[] = {
        {"Europe/Berlin", Utc(2026, 3, 29, 1, 0, 0)},   // 02:00 CET -> 03:00 CEST
        {"Europe/Berlin", Utc(2026, 10, 25, 1, 0, 0)},  // 03:00 CEST -> 02:00 CET
        {"America/New_York", Utc(2026, 3, 8, 7, 0, 0)}, // 02:00 EST -> 03:00 EDT
        {"Australia/Lord_Howe", Utc(2026, 4, 4, 15, 0, 0)}, // a half-hour change
        {"Asia/Tokyo", Utc(2026, 12, 31, 14, 59, 59)},  // New Year, no transition
    };
    for (const Case &C : Cases) {
        SCOPED_TRACE(C.Zone);
        const QTimeZone Zone(C.Zone);
        ASSERT_TRUE(Zone.isValid());
        TLumitraTimeSampler Sampler(&FakeClock);
        Sampler.SetTimeZone(QString::fromLatin1(C.Zone));
        EXPECT_TRUE(Sampler.ZoneKnown());
        std::vector<qint64> Instants;
        for (qint64 Ms = C.Around - 2000; Ms <= C.Around + 2000; Ms += 250)
            Instants.push_back(Ms);
        // The clock set back by an hour and forward by a day.
        Instants.push_back(C.Around - 3600 * 1000);
        Instants.push_back(C.Around + 86400 * 1000);
        Instants.push_back(C.Around - 1);
        for (const qint64 Ms : Instants) {
            FakeNow = Ms;
            const QDateTime Expected = QDateTime::fromMSecsSinceEpoch(Ms, Zone);
            EXPECT_EQ(Sampler.Now(), LumitraHost::DateTimeFromQDateTime(Expected))
                << Expected.toString(Qt::ISODateWithMs).toStdString();
        }
    }
}

// Every id the system's database has is a zone, not only those of zone.tab:
// links, old names, Etc/ zones and POSIX-style names, each at Qt's offset,
// across a daylight-saving change where the zone has one.
TEST(LumitraTimeSampler, EveryIdOfTheDatabaseIsAZone)
{
    const TLocalZone Local("Asia/Kathmandu"); // +05:45: no id below has it
    const qint64 Winter = Utc(2026, 1, 15, 12, 0, 0);
    const qint64 Summer = Utc(2026, 7, 15, 12, 0, 0);
    const qint64 PacificChange = Utc(2026, 3, 8, 10, 0, 0); // 02:00 PST -> 03:00 PDT
    for (const char *Id : {"Etc/GMT-5", "Etc/UTC", "GMT", "US/Pacific", "Asia/Calcutta", "Europe/Kiev", "EST5EDT"}) {
        SCOPED_TRACE(Id);
        const QTimeZone Zone(Id);
        ASSERT_TRUE(Zone.isValid());
        TLumitraTimeSampler Sampler(&FakeClock);
        Sampler.SetTimeZone(QString::fromLatin1(Id));
        EXPECT_TRUE(Sampler.ZoneKnown());
        EXPECT_EQ(Sampler.TimeZone(), QString::fromLatin1(Id));
        for (const qint64 Ms : {Winter, Summer, PacificChange - 1000, PacificChange - 1, PacificChange,
                                PacificChange + 1000}) {
            FakeNow = Ms;
            const QDateTime Expected = QDateTime::fromMSecsSinceEpoch(Ms, Zone);
            EXPECT_EQ(Sampler.Now(), LumitraHost::DateTimeFromQDateTime(Expected))
                << Expected.toString(Qt::ISODateWithMs).toStdString();
        }
    }
    // The change itself: an hour more from one millisecond to the next.
    TLumitraTimeSampler Pacific(&FakeClock);
    Pacific.SetTimeZone(QStringLiteral("US/Pacific"));
    FakeNow = PacificChange - 1;
    EXPECT_EQ(LumitraHost::HourOf(Pacific.Now()), 1);
    FakeNow = PacificChange;
    EXPECT_EQ(LumitraHost::HourOf(Pacific.Now()), 3);
}

// One warning per clock and unknown id, through the front's own channel,
// and none for a known or empty id.
TEST(LumitraFrameTime, WarnsOncePerUnknownId)
{
    TLumitraFrameTime Time("test");
    QStringList Heard;
    const auto Warn = [&](const QString &Text) { Heard << Text; };
    for (const char *Id : {"No/Such_Zone", "Asia/Tokyo", "No/Such_Zone", "", "Other/Unknown", "No/Such_Zone"})
        Time.SetTimeZone(QString::fromLatin1(Id), "timeZone", Warn);
    EXPECT_EQ(Heard, (QStringList{QStringLiteral("timeZone: unknown zone \"No/Such_Zone\"; the clock shows local time"),
                                  QStringLiteral("timeZone: unknown zone \"Other/Unknown\"; the clock shows local time")}));
    EXPECT_EQ(Time.Sampler().TimeZone(), QStringLiteral("No/Such_Zone"));
    EXPECT_FALSE(Time.Sampler().ZoneKnown());
}

TEST(LumitraTimeSampler, LocalTimeFollowsTheSystemZone)
{
    const TLocalZone Berlin("Europe/Berlin");
    TLumitraTimeSampler Sampler(&FakeClock);
    EXPECT_EQ(Sampler.TimeZone(), QString());
    EXPECT_FALSE(Sampler.ZoneKnown());
    const qint64 Switch = Utc(2026, 3, 29, 1, 0, 0);
    for (qint64 Ms = Switch - 1500; Ms <= Switch + 1500; Ms += 500) {
        FakeNow = Ms;
        EXPECT_EQ(Sampler.Now(), LumitraHost::DateTimeFromQDateTime(QDateTime::fromMSecsSinceEpoch(Ms)));
    }
    // The user moves to another zone: seen from the next second on.
    const TLocalZone Tokyo("Asia/Tokyo");
    FakeNow = Switch + 3000;
    EXPECT_EQ(LumitraHost::HourOf(Sampler.Now()), 10);
}

TEST(LumitraTimeSampler, UnknownOrEmptyIdsShowLocalTimeAndReadBack)
{
    const TLocalZone Local("America/Sao_Paulo");
    FakeNow = Utc(2026, 6, 1, 12, 0, 0);
    const double LocalNow = LumitraHost::DateTimeFromQDateTime(QDateTime::fromMSecsSinceEpoch(FakeNow));
    // Paths out of the database are no ids, though QTimeZone would open them.
    for (const char *Id : {"", "No/Such_Zone", "  ", "Asia/Tokyo\n; rm", "UTC+99", "../../../etc/localtime",
                           "/usr/share/zoneinfo/Asia/Tokyo", "Asia/../Asia/Tokyo"}) {
        SCOPED_TRACE(Id);
        TLumitraTimeSampler Sampler(&FakeClock);
        Sampler.SetTimeZone(QString::fromLatin1("Asia/Tokyo"));
        Sampler.SetTimeZone(QString::fromLatin1(Id)); // replaces a known zone
        EXPECT_EQ(Sampler.TimeZone(), QString::fromLatin1(Id));
        EXPECT_FALSE(Sampler.ZoneKnown());
        EXPECT_EQ(Sampler.Now(), LocalNow);
    }
}

TEST(LumitraTimeSampler, TheRealClockIsNow)
{
    TLumitraTimeSampler Sampler;
    const double Before = LumitraHost::Now();
    const double Sampled = Sampler.Now();
    const double After = LumitraHost::Now();
    EXPECT_LE(Before, Sampled);
    EXPECT_LE(Sampled, After);
}

TEST(LumitraTimeText, AsTheDialShowsIt)
{
    struct Case
    {
        int H, M, S;
        bool Twelve;
        const char *Text;
    };
    const Case Cases[] = {
        {10, 8, 30, false, "10:08:30"},
        {22, 8, 30, false, "22:08:30"},
        {0, 0, 0, false, "00:00:00"},
        {22, 8, 30, true, "10:08:30 PM"},
        {10, 8, 30, true, "10:08:30 AM"},
        {9, 5, 7, true, "09:05:07 AM"},
        {0, 15, 0, true, "12:15:00 AM"},
        {12, 0, 0, true, "12:00:00 PM"},
        {23, 59, 59, true, "11:59:59 PM"},
        // Folded into range, never a third digit or a sign.
        {25, -1, 61, false, "01:59:01"},
        {INT_MIN, INT_MAX, -60, true, "04:07:00 PM"},
    };
    for (const Case &C : Cases)
        EXPECT_EQ(LumitraTimeText(C.H, C.M, C.S, C.Twelve).toStdString(), C.Text)
            << C.H << ":" << C.M << ":" << C.S;
}
