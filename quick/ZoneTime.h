// The wall-clock time of a time zone at an instant, and the time as read
// out, over the core's shared sampler and text.
#pragma once

#include <QtCore/QDateTime>
#include <QtCore/QString>
#include <QtCore/QTimeZone>

namespace LumitraQuick {

// The wall time in Zone at the instant Utc as a day count (days since
// 1899-12-30, the time of day as the fraction); an invalid Zone gives local
// time.
double ZoneWallTime(const QTimeZone &Zone, const QDateTime &Utc);

// "10:08:30", or "10:08:30 PM" in 12-hour time, for a day count.
QString TimeText(double Time, bool TwelveHour);

} // namespace LumitraQuick
