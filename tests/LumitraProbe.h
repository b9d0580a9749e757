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
    // An accessor through which a test may change the model or the view
    // drops the frame the engine projected ahead.
    int &DotCount() { E.ForgetNextFrame(); return E.FDotCount; }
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
    int &DotScale() { E.ForgetNextFrame(); return E.FDotScale; }
    int *DotX() { E.ForgetNextFrame(); return E.FDotX; }
    int *DotY() { E.ForgetNextFrame(); return E.FDotY; }
    int *DotZ() { E.ForgetNextFrame(); return E.FDotZ; }
    int *DrawOrder() { return E.FDrawOrder; }
    int *ViewX() { E.ForgetNextFrame(); return E.FViewX; }
    int *ViewY() { E.ForgetNextFrame(); return E.FViewY; }
    int *ViewZ() { E.ForgetNextFrame(); return E.FViewZ; }
    int &Hour() { return E.FHour; }
    int &Minute() { return E.FMinute; }
    int &Second() { return E.FSecond; }
    int &AngleX() { E.ForgetNextFrame(); return E.FAngleX; }
    int &AngleY() { E.ForgetNextFrame(); return E.FAngleY; }
    int &AngleZ() { E.ForgetNextFrame(); return E.FAngleZ; }
    int &StepX() { return E.FStepX; }
    int &StepY() { return E.FStepY; }
    int &StepZ() { return E.FStepZ; }
    int &ColumnCount() { return E.FColumnCount; }
    LumitraHost::TColor *ShadeColors() { return E.FShadeColors; }
    int (*Glyphs())[TLumitraEngine::GlyphSize] { return E.FGlyphs; }
    int *SinTable() { E.ForgetNextFrame(); return E.FSinTable; }
    int &PixelAngle() { return E.FPixelAngle; }
    int &ClockRadius() { return E.FClockRadius; }
    int &ClockDistance() { E.ForgetNextFrame(); return E.FClockDistance; }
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
