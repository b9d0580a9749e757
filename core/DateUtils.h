// Local wall-clock time as a day count with the time of day as fraction
// (day 0 is 1899-12-30), and its decoding into clock fields.
#pragma once

#include "LumitraCoreGlobal.h"

#include <QtCore/QDateTime>
#include <functional>

namespace LumitraHost {

using TDateTime = double;

// Milliseconds in one day.
inline constexpr int MSecsPerDay = 86400000;

LUMITRA_CORE_EXPORT TDateTime Now();
LUMITRA_CORE_EXPORT TDateTime DateTimeFromQDateTime(const QDateTime &Value);
LUMITRA_CORE_EXPORT QDateTime QDateTimeFromDateTime(TDateTime Value);
// A time source of QDateTime as one of day counts (its wall-clock fields, as
// DateTimeFromQDateTime). An invalid QDateTime throws, which a clock takes
// as no new time. An empty source stays empty.
LUMITRA_CORE_EXPORT std::function<TDateTime()> DayCountSource(std::function<QDateTime()> Source);

// The fields are decoded through whole milliseconds, rounded, so that a value
// a hair below a second boundary (12:00:00.9999999) counts as the next
// millisecond (12:00:01.000). NaN and infinities decode as midnight.
LUMITRA_CORE_EXPORT int MilliSecondOfTheDay(TDateTime Value);
LUMITRA_CORE_EXPORT int HourOf(TDateTime Value);
LUMITRA_CORE_EXPORT int MinuteOf(TDateTime Value);
LUMITRA_CORE_EXPORT int SecondOf(TDateTime Value);

} // namespace LumitraHost
