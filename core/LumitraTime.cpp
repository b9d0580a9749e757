#include "LumitraTime.h"

#include "DateUtils.h"

#include <QtCore/QDateTime>
#include <algorithm>
#include <utility>

namespace {

qint64 SystemClock() { return QDateTime::currentMSecsSinceEpoch(); }

// Days from 1899-12-30 to 1970-01-01.
constexpr qint64 UnixEpochDay = 25569;
// A named zone's offset is looked up again after this long even without a
// transition, so that a wrong guess about the next one cannot last.
constexpr qint64 NamedZoneRecheckMs = 3600 * 1000;

// QTimeZone opens an id as a file under the database's folder: one that
// leaves it ("../../tmp/fifo", "/dev/zero") is no zone id, whatever lies there.
bool ZoneIdInDatabase(const QByteArray &Id)
{
    if (Id.isEmpty() || Id.startsWith('/'))
        return false;
    for (const char C : Id) {
        if (uchar(C) <= ' ' || uchar(C) >= 0x7f)
            return false;
    }
    for (const QByteArray &Part : Id.split('/')) {
        if (Part.isEmpty() || Part == "." || Part == "..")
            return false;
    }
    return true;
}

qint64 FloorDiv(qint64 A, qint64 B)
{
    const qint64 Q = A / B;
    return (A % B != 0 && (A < 0) != (B < 0)) ? Q - 1 : Q;
}

} // namespace

TLumitraTimeSampler::TLumitraTimeSampler(TEpochClock Clock) : FClock(Clock ? Clock : &SystemClock) {}

void TLumitraTimeSampler::SetTimeZone(const QString &Id)
{
    FId = Id;
    // Not isTimeZoneIdAvailable: it knows only the ids of zone.tab, not the
    // links and Etc/ zones the database has and QTimeZone loads.
    const QByteArray Utf8 = Id.trimmed().toUtf8();
    FZone = ZoneIdInDatabase(Utf8) ? QTimeZone(Utf8) : QTimeZone();
    FValidUntil = FValidFrom; // look the offset up at the next sample
}

void TLumitraTimeSampler::Refresh(qint64 EpochMs)
{
    const QDateTime Utc = QDateTime::fromMSecsSinceEpoch(EpochMs, Qt::UTC);
    FValidFrom = EpochMs;
    if (FZone.isValid()) {
        FOffsetMs = qint64(FZone.offsetFromUtc(Utc)) * 1000;
        FValidUntil = EpochMs + NamedZoneRecheckMs;
        const QTimeZone::OffsetData Next = FZone.nextTransition(Utc);
        if (Next.atUtc.isValid() && Next.atUtc.toMSecsSinceEpoch() > EpochMs)
            FValidUntil = std::min(FValidUntil, Next.atUtc.toMSecsSinceEpoch());
    } else {
        // Transitions fall on whole seconds, so the offset holds for the rest
        // of this second.
        FOffsetMs = qint64(Utc.toLocalTime().offsetFromUtc()) * 1000;
        FValidUntil = (FloorDiv(EpochMs, 1000) + 1) * 1000;
    }
}

TLumitraTimeSampler::TDateTime TLumitraTimeSampler::At(qint64 EpochMs)
{
    if (EpochMs < FValidFrom || EpochMs >= FValidUntil)
        Refresh(EpochMs);
    const qint64 Local = EpochMs + FOffsetMs;
    const qint64 Day = FloorDiv(Local, LumitraHost::MSecsPerDay);
    const qint64 Ms = Local - Day * LumitraHost::MSecsPerDay;
    return double(Day + UnixEpochDay) + double(Ms) / double(LumitraHost::MSecsPerDay);
}

TLumitraFrameTime::~TLumitraFrameTime()
{
    if (FDestroyed)
        *FDestroyed = true;
}

std::shared_ptr<const TLumitraFrameTime::TSource> TLumitraFrameTime::SetSource(TSource Source)
{
    std::shared_ptr<const TSource> Old =
        std::exchange(FSource, Source ? std::make_shared<const TSource>(std::move(Source)) : nullptr);
    FFailed = false;
    return Old;
}

void TLumitraFrameTime::SetTimeZone(const QString &Id, const char *Property, const TWarn &Warn)
{
    FSampler.SetTimeZone(Id);
    if (Id.isEmpty() || FSampler.ZoneKnown() || FWarnedZones.contains(Id))
        return;
    FWarnedZones.append(Id);
    const QString Text = QStringLiteral("%1: unknown zone \"%2\"; the clock shows local time")
                             .arg(QLatin1String(Property), Id);
    if (Warn)
        Warn(Text);
    else
        qWarning("%s: %s", FWho, qUtf8Printable(Text));
}

TLumitraFrameTime::TDateTime TLumitraFrameTime::Sample(bool *Gone)
{
    if (!FSource) {
        FTime = FSampler.Now();
        return FTime;
    }
    // Held here: the source may replace itself, or destroy this object.
    const std::shared_ptr<const TSource> Source = FSource;
    bool Destroyed = false;
    bool *const Outer = std::exchange(FDestroyed, &Destroyed);
    TDateTime Time = FTime;
    bool Threw = false;
    try {
        Time = (*Source)();
    } catch (...) {
        Threw = true;
    }
    if (Destroyed) {
        if (Outer)
            *Outer = true;
        if (Gone)
            *Gone = true;
        return Time;
    }
    FDestroyed = Outer;
    if (!Threw)
        FTime = Time;
    else if (!FFailed) {
        FFailed = true;
        qWarning("%s: the time source threw; the clock keeps the last time it gave", FWho);
    }
    return FTime;
}

TLumitraTimeSampler::TDateTime TLumitraTimeSampler::Now()
{
    return At(FClock());
}

QString LumitraTimeText(int Hour, int Minute, int Second, bool TwelveHour)
{
    const auto Fold = [](int V, int Range) { return (V % Range + Range) % Range; };
    int H = Fold(Hour, 24);
    const QString Clock = QStringLiteral("%1:%2:%3");
    const auto Two = [](int V) { return QStringLiteral("%1").arg(V, 2, 10, QLatin1Char('0')); };
    if (!TwelveHour)
        return Clock.arg(Two(H), Two(Fold(Minute, 60)), Two(Fold(Second, 60)));
    const bool Pm = H >= 12;
    H %= 12;
    if (H == 0)
        H = 12;
    return Clock.arg(Two(H), Two(Fold(Minute, 60)), Two(Fold(Second, 60)))
           + (Pm ? QStringLiteral(" PM") : QStringLiteral(" AM"));
}
