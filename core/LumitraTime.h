// The clock's time of day, shared by every front (widget, Qt Quick item):
// sampling "now" in a time zone cheaply enough to do on every frame, and the
// text of a shown time for screen readers. Qt Core only.
#pragma once

#include "LumitraCoreGlobal.h"

#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QTimeZone>
#include <functional>
#include <memory>

// Samples the wall-clock time of one time zone as a day count (days since
// 1899-12-30, the time of day as the fraction). The zone's offset from UTC is
// looked up once and again only when it may have changed: for the local zone
// at most once a second (the system zone may be changed at any time, and
// asking the C library about it costs a file-system call), for a named zone
// when its next transition is reached. In between a sample is the real-time
// clock plus the cached offset.
class LUMITRA_CORE_EXPORT TLumitraTimeSampler
{
public:
    using TDateTime = double;
    // Milliseconds since 1970-01-01 UTC.
    using TEpochClock = qint64 (*)();

    // Clock: where "now" comes from; null is the system's real-time clock.
    explicit TLumitraTimeSampler(TEpochClock Clock = nullptr);

    // An id of the system's time-zone database such as "Asia/Tokyo", also
    // its links and old names ("US/Pacific", "Asia/Calcutta", "GMT",
    // "Etc/GMT-5", "EST5EDT"): whatever QTimeZone loads, except a path out
    // of the database ("../x", "/x"). Empty is the local zone. An id the
    // system does not know shows local time as well, and still reads back
    // as given.
    void SetTimeZone(const QString &Id);
    QString TimeZone() const { return FId; }
    // The id names a zone the system knows (false for the local zone).
    bool ZoneKnown() const { return FZone.isValid(); }

    TDateTime Now();
    // The wall-clock time in the zone at an instant.
    TDateTime At(qint64 EpochMs);

private:
    void Refresh(qint64 EpochMs);

    TEpochClock FClock;
    QString FId;
    QTimeZone FZone;
    // The cached offset holds for FValidFrom <= ms < FValidUntil.
    qint64 FValidFrom = 0;
    qint64 FValidUntil = 0;
    qint64 FOffsetMs = 0;
};

// Where a front takes the time of each frame: a source set in code (fixed
// times, tests, bindings), which wins, else "now" in the sampler's zone. A
// source that throws leaves the last time it gave: no exception may leave a
// paint or a scene-graph frame. The first failure of each source is logged,
// naming Who.
//
// A source is user code and may do anything: replace itself, run an event
// loop, destroy the clock that owns this object. The source runs from a
// reference of its own, so replacing it never destroys it mid-call, and
// Sample tells its caller when the owner went during the call.
class LUMITRA_CORE_EXPORT TLumitraFrameTime
{
public:
    using TDateTime = double;
    using TSource = std::function<TDateTime()>;

    explicit TLumitraFrameTime(const char *Who) : FWho(Who) {}
    ~TLumitraFrameTime();
    TLumitraFrameTime(const TLumitraFrameTime &) = delete;
    TLumitraFrameTime &operator=(const TLumitraFrameTime &) = delete;

    // Hands back the source it held: dropping a user's callable may destroy
    // what owns this clock (a Python callable holding the last reference to
    // its clock), so the caller lets it go when it is done with the clock.
    [[nodiscard]] std::shared_ptr<const TSource> SetSource(TSource Source);
    bool HasSource() const { return bool(FSource); }
    // The source set, null when none; valid until the next SetSource.
    const TSource *Source() const { return FSource.get(); }
    // Sets the sampler's zone. The first time this clock is given an id the
    // system does not know, Warn hears the text to show, "Property: unknown
    // zone "Id"; the clock shows local time" (each front has its own way to
    // warn); a null Warn logs it with qWarning, after Who. Later times of
    // the same id are silent.
    using TWarn = std::function<void(const QString &Text)>;
    void SetTimeZone(const QString &Id, const char *Property, const TWarn &Warn = {});
    TLumitraTimeSampler &Sampler() { return FSampler; }
    const TLumitraTimeSampler &Sampler() const { return FSampler; }

    // Takes a new sample; the time of the last good one when the source
    // throws. When this object was destroyed while the source ran, *Gone
    // becomes true, the time it gave is returned, and the caller must touch
    // nothing of the owner any more.
    TDateTime Sample(bool *Gone = nullptr);
    // The last sample, without taking a new one.
    TDateTime Last() const { return FTime; }

private:
    const char *const FWho;
    std::shared_ptr<const TSource> FSource;
    TLumitraTimeSampler FSampler;
    TDateTime FTime = 0.0;
    bool FFailed = false;
    // Unknown zone ids this clock has warned about.
    QStringList FWarnedZones;
    // The flag of the innermost Sample in progress, set by the destructor;
    // each Sample passes it on to the one it runs inside.
    bool *FDestroyed = nullptr;
};

// The time a clock shows as text: "10:08:30" in 24-hour time, "10:08:30 PM"
// in 12-hour time (hours 1 to 12, midnight is 12 AM), two digits per field as
// on the dial. Fields outside their ranges are folded into them.
LUMITRA_CORE_EXPORT QString LumitraTimeText(int Hour, int Minute, int Second, bool TwelveHour);
