// The one door through which tests reach a TLumitra's private state: the
// engine of its face and its operations, its worker and what its paint keeps.
#pragma once

#include "ClockThread.h"
#include "Lumitra.h"
#include "LumitraEngine.h"
#include "Lumitra_p.h"
#include "TCanvas.h"

class TLumitraProbe
{
public:
    explicit TLumitraProbe(TLumitra &C) : L(C), E(C.d->Face.Engine()) {}

    TLumitraEngine &Engine() { return E; }
    int &DotCount() { return E.FDotCount; }
    // The time the clock last sampled (at construction: then).
    double Time() const { return L.d->Face.LastSample(); }
    // Screen-reader announcements due so far, and the minute of the last
    // (days x 1440 + minute of the day).
    unsigned Announcements() const { return L.d->Face.Announcements(); }
    qint64 AnnouncedMinute() const { return L.d->Face.AnnouncedMinute(); }
    int FrameDelay() const { return E.FFrameDelay.load(); }
    int &DotSpacing() { return E.FDotSpacing; }
    int &ShadeStep() { return E.FShadeStep; }
    int &ShadeNear() { return E.FShadeNear; }
    int &DotScale() { return E.FDotScale; }
    int *DotX() { return E.FDotX; }
    int *DotY() { return E.FDotY; }
    int *DotZ() { return E.FDotZ; }
    int *DrawOrder() { return E.FDrawOrder; }
    int *ViewX() { return E.FViewX; }
    int *ViewY() { return E.FViewY; }
    int *ViewZ() { return E.FViewZ; }
    int &Hour() { return E.FHour; }
    int &Minute() { return E.FMinute; }
    int &Second() { return E.FSecond; }
    int &AngleX() { return E.FAngleX; }
    int &AngleY() { return E.FAngleY; }
    int &AngleZ() { return E.FAngleZ; }
    int &StepX() { return E.FStepX; }
    int &StepY() { return E.FStepY; }
    int &StepZ() { return E.FStepZ; }
    int &ColumnCount() { return E.FColumnCount; }
    LumitraHost::TColor *ShadeColors() { return E.FShadeColors; }
    int (*Glyphs())[TLumitraEngine::GlyphSize] { return E.FGlyphs; }
    int *SinTable() { return E.FSinTable; }
    int &PixelAngle() { return E.FPixelAngle; }
    int &ClockRadius() { return E.FClockRadius; }
    int &ClockDistance() { return E.FClockDistance; }
    bool &ModelStale() { return E.FModelStale; }

    TLumitra::TClockThread *Thread() { return L.d->FThread.get(); }
    const LumitraHost::TDiscCache &Discs() const { return L.d->FDiscs; }
    const LumitraHost::TBitmap *SourceBitmap() const { return L.d->FSourceBitmap.get(); }
    quint64 SourceRevision() const { return L.d->FSourceRevision; }
    void WndProc(LumitraHost::TMessage &Message) { L.WndProc(Message); }
    // The part a repaint the worker asks for covers.
    QRect RepaintArea() { return L.d->RepaintArea().value_or(QRect()); }
    // What the GUI thread does with a request of the worker.
    void ScheduleRequestedRepaint() { L.d->ScheduleRequestedRepaint(); }
    // The time of the frame on screen, as a screen reader reads it.
    QString TimeText() const { return L.d->Face.TimeText(); }
    double ShownTime() const { return L.d->Face.ShownTime(); }

    void SetStyle() { E.SetStyle(); }
    // The ramp from ClockColor toward the control's colour, as a colour
    // notification rebuilds it.
    void SetColor() { E.SetColor(L.Color()); }
    void FillDotLines() { E.FillDotLines(); }
    // One frame's engine work at the clock's own time source.
    void CalculateClockTimeDots() { E.CalculateClockTimeDots(L.d->Face.Sample()); }
    // Draws into the clock's canvas, as its paint does.
    void DrawClockDots()
    {
        L.d->PrepareDiscs();
        E.DrawClockDots(*L.Canvas(), L.Width(), L.Height());
    }

private:
    TLumitra &L;
    TLumitraEngine &E;
};
