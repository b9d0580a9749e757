#include "ZoneTime.h"
#include "DateUtils.h"

namespace LumitraQuick {

double ZoneWallTime(const QTimeZone &Zone, const QDateTime &Utc)
{
    return LumitraHost::DateTimeFromQDateTime(Zone.isValid() ? Utc.toTimeZone(Zone) : Utc.toLocalTime());
}

QString TimeText(double Time, bool TwelveHour)
{
    int Hour = LumitraHost::HourOf(Time);
    const int Minute = LumitraHost::MinuteOf(Time), Second = LumitraHost::SecondOf(Time);
    const auto Two = [](int V) { return QStringLiteral("%1").arg(V, 2, 10, QLatin1Char('0')); };
    if (!TwelveHour)
        return Two(Hour) + QLatin1Char(':') + Two(Minute) + QLatin1Char(':') + Two(Second);
    const bool Pm = Hour >= 12;
    Hour %= 12;
    if (Hour == 0)
        Hour = 12;
    return Two(Hour) + QLatin1Char(':') + Two(Minute) + QLatin1Char(':') + Two(Second)
           + (Pm ? QStringLiteral(" PM") : QStringLiteral(" AM"));
}

} // namespace LumitraQuick
