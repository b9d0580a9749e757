/*
 * Decides which time each frame of the clock face shows, tracks the frame on screen for
 * screen-reader announcements, places the background picture, and keeps the prepared discs in step
 * with the engine's ramp. ScheduleFrame, PresampleOffscreen and the two Choose functions share the
 * scheduled and presampled times: an on-screen choice uses up the schedule, while an offscreen
 * choice uses up only its presample and leaves the schedule for the screen. Every sample goes
 * through SampleInto, which stops writing as soon as the owner was destroyed during the source
 * call. Ramp revisions decide when the disc cache is rebuilt and when the disc set is acquired
 * again.
 */
#include "LumitraFace.h"

#include "DateUtils.h"
#include "TCanvas.h"
#include "TDiscCache.h"

#include <algorithm>
#include <chrono>
#include <cmath>

using namespace LumitraHost;

namespace {

// Milliseconds on a monotonic clock, for the age of a scheduled time.
qint64 MonotonicMs()
{
    // A steady clock, so changing the wall clock can neither age nor freshen a scheduled frame.
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

} // namespace

TLumitraFace::TLumitraFace(TColor Background, const char *Who) : FEngine(Background), FTime(Who) {}

TLumitraFace::~TLumitraFace() = default;

bool TLumitraFace::SetTimeZone(const QString &Id, const char *Property, const TWarn &Warn)
{
    // An id already held returns before FTime is touched, so setting it again does not force the
    // sampler to look its offset up anew.
    if (Id == FTime.Sampler().TimeZone())
        return false;
    FTime.SetTimeZone(Id, Property, Warn);
    return true;
}

void TLumitraFace::ScheduleFrame(TDateTime Time)
{
    FScheduledTime = Time;
    // The stamp lets ChooseOnScreenTime measure how long the schedule has waited.
    FScheduledAt = MonotonicMs();
    FScheduled = true;
}

// A new sample into Out; false, leaving Out alone, when the owner went
// while the source ran.
bool TLumitraFace::SampleInto(TDateTime &Out)
{
    bool Gone = false;
    const TDateTime Time = FTime.Sample(&Gone);
    // Out is written only after this check, since Out may be a member of a face that no longer
    // exists.
    if (Gone)
        return false;
    Out = Time;
    return true;
}

bool TLumitraFace::PresampleOffscreen()
{
    if (!SampleInto(FOffscreenTime))
        return false;
    FOffscreenSampled = true;
    return true;
}

bool TLumitraFace::ChooseOnScreenTime()
{
    FUnplanned = false;
    // A frame held back for longer than a couple of periods (the last
    // request of a clock made inactive meanwhile) shows the time of now.
    if (std::exchange(FScheduled, false)
        && MonotonicMs() - FScheduledAt <= std::max(2 * FEngine.FrameDelay(), 100)) {
        FFrameTime = FScheduledTime;
        return true;
    }
    if (!SampleInto(FFrameTime))
        return false;
    // Only an on-screen frame that had to sample is unplanned; the offscreen path leaves
    // FUnplanned false.
    FUnplanned = true;
    return true;
}

bool TLumitraFace::ChooseOffscreenTime()
{
    FUnplanned = false;
    // A frame elsewhere leaves the scheduled time to the screen's.
    if (std::exchange(FOffscreenSampled, false)) {
        FFrameTime = FOffscreenTime;
        return true;
    }
    // Read without clearing, so the next on-screen frame can still take it.
    if (FScheduled) {
        FFrameTime = FScheduledTime;
        return true;
    }
    return SampleInto(FFrameTime);
}

bool TLumitraFace::FrameShown(TDateTime Time)
{
    FShownTime = Time;
    FShown = true;
    FShownRevision = FEngine.PictureRevision();
    // Any day count a time source gives: beyond a few million years the
    // day is clamped before it becomes an integer.
    const double Day = std::isfinite(Time) ? std::clamp(std::floor(Time), -1e9, 1e9) : 0.0;
    const qint64 Minute = qint64(Day) * 1440 + MilliSecondOfTheDay(Time) / 60000;
    // The first frame records its minute without announcing, and a repeated minute returns false.
    const bool Changed = FAnnounced && Minute != FAnnouncedMinute;
    FAnnouncedMinute = Minute;
    FAnnounced = true;
    if (Changed)
        ++FAnnouncements;
    return Changed;
}

QString TLumitraFace::TimeText() const
{
    const TDateTime Time = ShownTime();
    return LumitraTimeText(HourOf(Time), MinuteOf(Time), SecondOf(Time),
                           FEngine.ClockHourStyle() == TLumitraEngine::hs12HourTime);
}

bool TLumitraFace::SetSourcePointX(int Value)
{
    return std::exchange(FSourceX, Value) != Value;
}

bool TLumitraFace::SetSourcePointY(int Value)
{
    return std::exchange(FSourceY, Value) != Value;
}

bool TLumitraFace::SetStretched(bool Value)
{
    return std::exchange(FStretched, Value) != Value;
}

TLumitraPicturePlacement TLumitraFace::PlacePicture(QSize Picture, int SourceX, int SourceY, bool Stretched,
                                                    int Width, int Height)
{
    TLumitraPicturePlacement P;
    if (Picture.isEmpty())
        return P;
    const QRect Image(QPoint(0, 0), Picture);
    if (SourceX != 0 || SourceY != 0) {
        // The source point wins over Stretched.
        const QRect Source = RectFromEdges(SourceX, SourceY, Width, Height);
        if (Source.width() <= 0 || Source.height() <= 0)
            return P;
        const QRect Part = Source.intersected(Image);
        if (Part.isEmpty())
            return P;
        // Example: source point (10, 0) in a 100 x 50 area with a 60 x 40 picture gives Source 90
        // x 50 and Sx ≈ 1.11, Sy = 1. Part is (10, 0, 50, 40), so PartTarget is (0, 0, 55.6, 40).
        const double Sx = double(Width) / Source.width(), Sy = double(Height) / Source.height();
        P.Mode = TLumitraPicturePlacement::pmSourcePoint;
        P.Source = Source;
        P.Area = RectFromEdges(0, 0, Width, Height);
        P.Part = Part;
        P.PartTarget = QRectF((Part.x() - Source.x()) * Sx, (Part.y() - Source.y()) * Sy, Part.width() * Sx,
                              Part.height() * Sy);
    } else if (Stretched) {
        if (Width <= 0 || Height <= 0)
            return P;
        P.Mode = TLumitraPicturePlacement::pmStretched;
        P.Source = Image;
        P.Area = QRect(0, 0, Width, Height);
        P.Part = Image;
        P.PartTarget = QRectF(P.Area);
    } else {
        const QRect Part = Image.intersected(QRect(0, 0, Width, Height));
        if (Part.isEmpty())
            return P;
        P.Mode = TLumitraPicturePlacement::pmOwnSize;
        P.Source = Image;
        P.Area = Image;
        P.Part = Part;
        P.PartTarget = QRectF(Part);
    }
    return P;
}

void TLumitraFace::PrepareDiscs(TDiscCache &Cache)
{
    int Min = 0, Max = 0;
    FEngine.DotDiameterRange(Min, Max);
    // The diameters are passed on for every frame, and the colours are rebuilt only when the ramp
    // revision moved or nothing was built yet.
    Cache.Expect(Min, Max);
    if (FCacheBuilt && FCacheRevision == FEngine.RampRevision())
        return;
    Cache.Build(FEngine.ShadeColors(), TLumitraEngine::RampSize, FEngine.ShadeAlpha());
    FCacheRevision = FEngine.RampRevision();
    FCacheBuilt = true;
}

const std::shared_ptr<TDiscSet> &TLumitraFace::DiscSet(int Scale)
{
    // Out-of-range scales fall to 1 or DiscMaxScale. The returned reference changes when a later
    // call acquires again.
    Scale = std::clamp(Scale, 1, DiscMaxScale);
    if (!FDiscSet || FSetRevision != FEngine.RampRevision() || Scale != FSetScale) {
        FDiscSet = TDiscSet::Acquire(FEngine.ShadeColors(), TLumitraEngine::RampSize, Scale, FEngine.ShadeAlpha());
        FSetRevision = FEngine.RampRevision();
        FSetScale = Scale;
    }
    return FDiscSet;
}
