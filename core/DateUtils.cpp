/*
 * Converts between QDateTime and day counts whose fraction is the time of day, using Julian day
 * numbers for the whole days. Hours, minutes and seconds are decoded from the fraction through one
 * rounding to whole milliseconds.
 */
#include "DateUtils.h"

#include <cmath>
#include <stdexcept>

namespace LumitraHost {

namespace {
// Julian day number of day 0 (1899-12-30).
constexpr qint64 JulianDayOfEpoch = 2415019;
} // namespace

TDateTime DateTimeFromQDateTime(const QDateTime &Value)
{
    const qint64 Day = Value.date().toJulianDay() - JulianDayOfEpoch;
    const int Ms = Value.time().msecsSinceStartOfDay();
    return double(Day) + double(Ms) / double(MSecsPerDay);
}

QDateTime QDateTimeFromDateTime(TDateTime Value)
{
    // Non-finite values and values beyond a billion days fall back to day 0 at midnight instead of
    // reaching QDate.
    if (!std::isfinite(Value) || std::fabs(Value) > 1e9)
        return QDateTime(QDate(1899, 12, 30), QTime(0, 0));
    double Day = std::floor(Value);
    auto Ms = static_cast<qint64>(std::llround((Value - Day) * MSecsPerDay));
    // Rounding can reach a whole day: 0.9999999999 gives 86400000 ms, which is carried over to
    // midnight of the next day.
    if (Ms >= MSecsPerDay) {
        Ms -= MSecsPerDay;
        Day += 1.0;
    }
    const QDate Date = QDate::fromJulianDay(qint64(Day) + JulianDayOfEpoch);
    return QDateTime(Date, QTime::fromMSecsSinceStartOfDay(int(Ms)));
}

std::function<TDateTime()> DayCountSource(std::function<QDateTime()> Source)
{
    if (!Source)
        return {};
    // The source moves into the lambda; a call that yields an invalid value throws instead of
    // converting.
    return [Source = std::move(Source)] {
        const QDateTime Value = Source();
        if (!Value.isValid())
            throw std::invalid_argument("the time source gave an invalid QDateTime");
        return DateTimeFromQDateTime(Value);
    };
}

TDateTime Now()
{
    return DateTimeFromQDateTime(QDateTime::currentDateTime());
}

int MilliSecondOfTheDay(TDateTime Value)
{
    if (!std::isfinite(Value))
        return 0;
    const double Fraction = Value - std::floor(Value);
    auto Ms = static_cast<long long>(std::llround(Fraction * MSecsPerDay));
    if (Ms >= MSecsPerDay)
        Ms -= MSecsPerDay; // a hair before midnight rounds up to the next day
    if (Ms < 0)
        Ms = 0;
    return int(Ms);
}

// For 0.75, the millisecond of the day is 64800000, which gives hour 18, minute 0 and second 0.
int HourOf(TDateTime Value) { return MilliSecondOfTheDay(Value) / 3600000; }
int MinuteOf(TDateTime Value) { return MilliSecondOfTheDay(Value) / 60000 % 60; }
int SecondOf(TDateTime Value) { return MilliSecondOfTheDay(Value) / 1000 % 60; }

} // namespace LumitraHost
