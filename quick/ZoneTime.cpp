/*
 * Turns an instant into a zone's wall-clock day count through a fresh sampler, and formats a day
 * count as clock text.
 */
#include "ZoneTime.h"
#include "DateUtils.h"
#include "LumitraTime.h"

namespace LumitraQuick {

double ZoneWallTime(const QTimeZone &Zone, const QDateTime &Utc)
{
    TLumitraTimeSampler Sampler;
    // An invalid zone sets nothing, so the sampler keeps its default zone.
    if (Zone.isValid())
        Sampler.SetTimeZone(QString::fromUtf8(Zone.id()));
    return Sampler.At(Utc.toMSecsSinceEpoch());
}

QString TimeText(double Time, bool TwelveHour)
{
    return LumitraTimeText(LumitraHost::HourOf(Time), LumitraHost::MinuteOf(Time), LumitraHost::SecondOf(Time),
                           TwelveHour);
}

} // namespace LumitraQuick
