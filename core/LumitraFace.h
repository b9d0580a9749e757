// TLumitraFace: the clock face every front draws, written once. It owns the
// engine and the time of each frame, and decides what the fronts used to
// decide each in its own way: which time a frame shows, what a screen reader
// reads of the frame on screen and when it is told of a new minute, where
// the background picture lands, and which set of prepared discs the dots are
// drawn from. A front keeps what is its own: its widget or item, its picture
// as it loads it, its canvas or scene graph, its accessibility events.
#pragma once

#include "LumitraCoreGlobal.h"
#include "LumitraEngine.h"
#include "LumitraTime.h"

#include <QtCore/QRect>
#include <QtCore/QRectF>
#include <QtCore/QSize>
#include <QtCore/QString>
#include <cstdint>
#include <memory>
#include <utility>

namespace LumitraHost {
class TDiscCache;
class TDiscSet;
} // namespace LumitraHost

// Where a background picture lands in a Width x Height area. Fronts draw it
// from either pair of rectangles: Source of the picture scaled over Area
// (Source may reach past the picture, whose outside shows nothing), or Part
// over PartTarget. Part is all of the picture that shows: the part to
// convert.
struct TLumitraPicturePlacement
{
    enum TMode : std::uint8_t { pmNone, pmOwnSize, pmStretched, pmSourcePoint };
    TMode Mode = pmNone;
    QRect Source;
    QRect Area;
    QRect Part;
    QRectF PartTarget;

    bool Empty() const { return Mode == pmNone; }
};

class LUMITRA_CORE_EXPORT TLumitraFace
{
public:
    using TDateTime = LumitraHost::TDateTime;
    using TTimeSource = TLumitraFrameTime::TSource;
    using TWarn = TLumitraFrameTime::TWarn;

    // Who names the front in its log messages.
    TLumitraFace(LumitraHost::TColor Background, const char *Who);
    ~TLumitraFace();
    TLumitraFace(const TLumitraFace &) = delete;
    TLumitraFace &operator=(const TLumitraFace &) = delete;

    TLumitraEngine &Engine() { return FEngine; }
    const TLumitraEngine &Engine() const { return FEngine; }

    // The time source set in code (which wins) and the zone of the wall
    // clock otherwise.
    // The source replaced is handed back, to be let go last (see
    // TLumitraFrameTime::SetSource).
    [[nodiscard]] std::shared_ptr<const TTimeSource> SetTimeSource(TTimeSource Source)
    {
        return FTime.SetSource(std::move(Source));
    }
    const TTimeSource *TimeSource() const { return FTime.Source(); }
    bool HasTimeSource() const { return FTime.HasSource(); }
    QString TimeZone() const { return FTime.Sampler().TimeZone(); }
    // False for the id already held. An id the system does not know warns
    // once per face and id, through Warn (null: qWarning), naming Property.
    bool SetTimeZone(const QString &Id, const char *Property, const TWarn &Warn = {});

    // A new sample of the source. *Gone becomes true when the owner of the
    // face went while the source ran: the caller then touches nothing of it.
    TDateTime Sample(bool *Gone = nullptr) { return FTime.Sample(Gone); }
    TDateTime LastSample() const { return FTime.Last(); }

    // The time of frames. A front that draws a frame later than it decides
    // to (the widget works out a repaint's area first) schedules the frame's
    // time; the next frame on screen takes it, unless it has aged past two
    // frame periods (100 ms at least): then that frame samples anew, and is
    // unplanned. A frame elsewhere (a render into an image) takes the time
    // sampled for it before the render, else the one scheduled without
    // taking it, else a new sample. The Choose functions return false when
    // the owner went while the source ran.
    void ScheduleFrame(TDateTime Time);
    bool FrameScheduled() const { return FScheduled; }
    void DropScheduledFrame() { FScheduled = false; }
    bool PresampleOffscreen();
    bool ChooseOnScreenTime();
    bool ChooseOffscreenTime();
    // The time chosen last, and whether it was sampled although a frame
    // was scheduled (or none was): the dots may stand elsewhere than the
    // scheduled area. Reading Unplanned clears it.
    TDateTime FrameTime() const { return FFrameTime; }
    bool TakeUnplanned() { return std::exchange(FUnplanned, false); }

    // The frame of Time is on screen now. True when a screen reader is to
    // hear of it: once for each new minute shown, not for the first frame
    // (the clock's appearance is news enough), for any day count.
    bool FrameShown(TDateTime Time);
    // Whether a frame at Time would show exactly the picture on screen:
    // nothing spins, the same second, nothing changed since that frame. A
    // running clock then asks for no repaint.
    bool Rests(TDateTime Time) const
    {
        return FShown && FShownRevision == FEngine.PictureRevision() && FEngine.NextFrameSame(Time);
    }
    // The time of the frame on screen (before the first, the last sample)
    // as read out: "10:08:30", "10:08:30 PM"; never samples the source.
    QString TimeText() const;
    TDateTime ShownTime() const { return FShown ? FShownTime : FTime.Last(); }
    // Announcements due so far, and the minute of the last (days x 1440 +
    // minute of the day); -1 before the first frame.
    unsigned Announcements() const { return FAnnouncements; }
    qint64 AnnouncedMinute() const { return FAnnouncedMinute; }

    // The placement of the background picture. Each setter returns false
    // for the value already held.
    int SourcePointX() const { return FSourceX; }
    int SourcePointY() const { return FSourceY; }
    bool Stretched() const { return FStretched; }
    bool SetSourcePointX(int Value);
    bool SetSourcePointY(int Value);
    bool SetStretched(bool Value);
    // A picture of Picture size in a Width x Height area: from a source
    // point other than (0, 0), the part of the picture from it to (Width,
    // Height) scaled over the area; else stretched over the area, or at its
    // own size from the top left, clipped.
    static TLumitraPicturePlacement PlacePicture(QSize Picture, int SourceX, int SourceY, bool Stretched,
                                                 int Width, int Height);
    TLumitraPicturePlacement PlacePicture(QSize Picture, int Width, int Height) const
    {
        return PlacePicture(Picture, FSourceX, FSourceY, FStretched, Width, Height);
    }

    // The prepared discs of the engine's ramp. A front that paints through
    // a cache (one set per pixel scale, found at the draw) has it told the
    // diameters of this frame and, when the ramp changed, its colours. A
    // front that hands one set to its frame takes the set of Scale (1 to 4),
    // acquired again when the ramp or the scale changed.
    void PrepareDiscs(LumitraHost::TDiscCache &Cache);
    const std::shared_ptr<LumitraHost::TDiscSet> &DiscSet(int Scale);

private:
    bool SampleInto(TDateTime &Out);

    TLumitraEngine FEngine;
    TLumitraFrameTime FTime;

    TDateTime FScheduledTime = 0.0;
    qint64 FScheduledAt = 0;
    bool FScheduled = false;
    TDateTime FOffscreenTime = 0.0;
    bool FOffscreenSampled = false;
    TDateTime FFrameTime = 0.0;
    bool FUnplanned = false;

    TDateTime FShownTime = 0.0;
    bool FShown = false;
    unsigned FShownRevision = 0;
    qint64 FAnnouncedMinute = -1;
    bool FAnnounced = false;
    unsigned FAnnouncements = 0;

    int FSourceX = 0;
    int FSourceY = 0;
    bool FStretched = false;

    // The ramp the cache's colours or the set were last taken for.
    unsigned FCacheRevision = 0;
    bool FCacheBuilt = false;
    std::shared_ptr<LumitraHost::TDiscSet> FDiscSet;
    unsigned FSetRevision = 0;
    int FSetScale = 0;
};
