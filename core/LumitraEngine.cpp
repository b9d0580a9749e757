// The clock engine: time to dots, rotation and depth order, projection,
// depth shading and dot drawing, and the property setters that feed them.
// Integer formulas are 32-bit two's complement throughout (see Int32.h);
// nothing here allocates.
#include "LumitraEngine.h"
#include "DateUtils.h"
#include "Int32.h"
#include "TCanvas.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <numeric>

using namespace LumitraHost;
namespace I32 = LumitraInt32;

namespace {



// A start angle in whole degrees as angle units within 0..92160. Values from
// -360 to 360 follow the 32-bit rule (product, then one turn added when
// negative); others are reduced modulo one turn.
int StartAngleOf(int Degrees)
{
    if (Degrees >= -360 && Degrees <= 360) {
        const int Angle = Degrees * 256;
        return Angle < 0 ? Angle + LumitraFullCircle : Angle;
    }
    long long Angle = (long long)Degrees * 256 % LumitraFullCircle;
    if (Angle < 0)
        Angle += LumitraFullCircle;
    return int(Angle);
}

// A spin rate in degrees per frame as a step within 0..92160: truncated
// angle units, one turn added when negative. NaN and infinities stand still;
// rates beyond one turn per frame are reduced modulo one turn.
int StepOf(double Rate)
{
    if (!std::isfinite(Rate))
        return 0;
    double Units = std::trunc(Rate * 256.0);
    if (!std::isfinite(Units))
        return 0;
    if (Units < -LumitraFullCircle || Units > LumitraFullCircle)
        Units = std::fmod(Units, double(LumitraFullCircle));
    int Step = int(Units);
    if (Step < 0)
        Step += LumitraFullCircle;
    return Step;
}

// The setters keep angles and steps within 0..LumitraFullCircle, so one
// subtraction brings the sum back; the wrapping add keeps even a poked field
// defined.
void AdvanceAngle(int &Angle, int Step)
{
    Angle = I32::Add(Angle, Step);
    if (Angle > LumitraFullCircle)
        Angle -= LumitraFullCircle;
}

int Dot3(int X, int Y, int Z, int A, int B, int C)
{
    return I32::Sar(I32::Add(I32::Add(I32::Mul(X, A), I32::Mul(Y, B)), I32::Mul(Z, C)), 8);
}

// A spin rate and the step it derives; the new rate shows from the next
// frame, so nothing is repainted.
bool StoreRate(double &Rate, int &Step, double Value)
{
    if (Value == Rate)
        return false;
    Rate = Value;
    Step = StepOf(Value);
    return true;
}

// A start angle replaces the current angle; false when it is unchanged.
bool StoreStartAngle(int &Degrees, int &Angle, int Value)
{
    if (Value == Degrees)
        return false;
    Degrees = Value;
    Angle = StartAngleOf(Value);
    return true;
}

// Layout column of the first column of each cell: hour tens, hour units,
// colon, minute tens, minute units, colon, second tens, second units, mark.
constexpr int CellOffsets[9] = {0, 6, 12, 14, 20, 26, 28, 34, 40};

// Column angle k x PixelAngle for the ring; angles past one turn are
// reduced into 1..360 so the table functions are read within their range
// (in-range angles, 0..360, are untouched).
int RingAngle(int Column, int PixelAngle)
{
    long long Theta = (long long)Column * PixelAngle;
    if (Theta > 360)
        Theta = (Theta - 1) % 360 + 1;
    return int(Theta);
}

// (u x PixelAngle + 3600) mod 360, taken without overflow and never
// negative.
int TwistAngle(int U, int PixelAngle)
{
    long long Phi = ((long long)U * PixelAngle + 3600) % 360;
    if (Phi < 0)
        Phi += 360;
    return int(Phi);
}

} // namespace

TLumitraEngine::TLumitraEngine(TColor Background)
{
    BuildGlyphs();
    FClockColor = MakeTColor(0x55FF88);
    SetFramesPerSecond(26);
    FClockStyle = csRingShapedClock;
    FClockHourStyle = hs24HourTime;
    SetPixDistance(24);
    FPixelAngle = 6;
    FClockRadius = 24;
    FClockDistance = 15000;
    SetStyle();
    SetRotX(0.0);
    SetRotY(-3.0);
    SetRotZ(0.0);
    SetIRotX(0);
    SetIRotY(0);
    SetIRotZ(30);
    BuildSinTable();
    // Built here as well as on every colour change, so that a clock drawn
    // before its first colour notification does not draw black dots.
    SetColor(Background);
}

bool TLumitraEngine::SetFramesPerSecond(int Value)
{
    if (Value == FFramesPerSecond)
        return false;
    FFramesPerSecond = Value;
    const int Delay = LumitraFramePeriod(Value);
    return FFrameDelay.exchange(Delay, std::memory_order_relaxed) != Delay;
}

bool TLumitraEngine::SetClockStyle(TClockStyle Value)
{
    // A number outside the enumeration (a cast, or a name a form does not
    // know) changes nothing.
    if (Value == FClockStyle || (Value != csRingShapedClock && Value != csTwistedClock))
        return false;
    FClockStyle = Value;
    FModelStale = true;
    SetStyle();
    ExtentChanged();
    ++FPictureRevision;
    return true;
}

bool TLumitraEngine::SetClockHourStyle(THourStyle Value)
{
    if (Value == FClockHourStyle || (Value != hs24HourTime && Value != hs12HourTime))
        return false;
    FClockHourStyle = Value;
    FModelStale = true;
    SetStyle();
    ExtentChanged();
    ++FPictureRevision;
    return true;
}

bool TLumitraEngine::SetPixDistance(int Value)
{
    if (Value == FPixDistance)
        return false;
    FPixDistance = Value;
    FDotSpacing = Value > 0 ? I32::Mul(Value, 16) : 480;
    FDotScale = I32::Mul(FDotSpacing, 120);
    FModelStale = true;
    SetStyle();
    ExtentChanged();
    ++FPictureRevision;
    return true;
}

bool TLumitraEngine::SetPixelAngle(int Value)
{
    if (Value == FPixelAngle)
        return false;
    FPixelAngle = Value > 0 ? Value : 6;
    FModelStale = true;
    ExtentChanged();
    ++FPictureRevision;
    return true;
}

bool TLumitraEngine::SetClockRadius(int Value)
{
    if (Value == FClockRadius)
        return false;
    FClockRadius = Value > 0 ? Value : 24;
    FModelStale = true;
    SetStyle();
    ExtentChanged();
    ++FPictureRevision;
    return true;
}

bool TLumitraEngine::SetClockDistance(int Value)
{
    if (Value == FClockDistance)
        return false;
    FClockDistance = Value > 0 ? Value : 15000;
    SetStyle();
    ExtentChanged();
    ++FPictureRevision;
    return true;
}

void TLumitraEngine::SetRotX(double Value)
{
    if (StoreRate(FRotX, FStepX, Value))
        ExtentChanged();
}

void TLumitraEngine::SetRotY(double Value)
{
    if (StoreRate(FRotY, FStepY, Value))
        ExtentChanged();
}

void TLumitraEngine::SetRotZ(double Value)
{
    if (StoreRate(FRotZ, FStepZ, Value))
        ExtentChanged();
}

bool TLumitraEngine::SetIRotX(int Value)
{
    if (!StoreStartAngle(FIRotX, FAngleX, Value))
        return false;
    ExtentChanged();
    ++FPictureRevision;
    return true;
}

bool TLumitraEngine::SetIRotY(int Value)
{
    if (!StoreStartAngle(FIRotY, FAngleY, Value))
        return false;
    ExtentChanged();
    ++FPictureRevision;
    return true;
}

bool TLumitraEngine::SetIRotZ(int Value)
{
    if (!StoreStartAngle(FIRotZ, FAngleZ, Value))
        return false;
    ExtentChanged();
    ++FPictureRevision;
    return true;
}

bool TLumitraEngine::SetClockColor(TColor Value)
{
    if (Value == FClockColor)
        return false;
    FClockColor = Value;
    BuildRamp();
    return true;
}

bool TLumitraEngine::SetFitToSize(bool Value)
{
    if (Value == FFitToSize)
        return false;
    FFitToSize = Value;
    ++FPictureRevision;
    return true;
}

void TLumitraEngine::SetStyle()
{
    FColumnCount = FClockHourStyle == hs12HourTime ? 51 : 40;
    const int Band = FClockStyle == csRingShapedClock ? I32::Mul(FClockRadius, 256)
                                                      : I32::Mul(FDotSpacing, FColumnCount);
    FShadeNear = I32::Sub(FClockDistance, Band);
    FShadeStep = Band / 32;
}

double TLumitraEngine::ModelReach() const
{
    // The farthest any dot lies from the model's centre: the ring's radius
    // or the ribbon's half length across, the glyph rows (-1 to 6) along; a
    // few percent more for the table trigonometry's rounding.
    const double Spacing = std::abs(double(FDotSpacing));
    const double Across = FClockStyle == csRingShapedClock ? std::abs(double(FClockRadius)) * 256.0
                                                           : (FColumnCount / 2 + 1) * Spacing;
    return std::hypot(Across, 6.0 * Spacing) * 1.03 + 256.0;
}

bool TLumitraEngine::DotArea(int Width, int Height, int &Left, int &Top, int &Right, int &Bottom) const
{
    if (const TProjection P = ProjectionFor(Width, Height); P.Scale > 0) {
        // The fitted extent, and the pixels its rounding and the smallest
        // dot may add.
        const auto Edge = [&](long long Fine) { return int(Fine * P.Scale >> 16); };
        Left = P.Cx + Edge(FExtentFine[0]) - 4;
        Top = P.Cy + Edge(FExtentFine[1]) - 4;
        Right = P.Cx + Edge(FExtentFine[2]) + 4;
        Bottom = P.Cy + Edge(FExtentFine[3]) + 4;
        return true;
    }
    const double Reach = ModelReach();
    const double Near = double(FClockDistance) - Reach;
    if (Near < 1.0 || FDotScale <= 0)
        return false;
    // Projected offset and half diameter at the nearest depth, where both
    // are largest, and a pixel for the rounding of the divisions.
    const double Half = Reach * 128.0 / Near + double(FDotScale) / Near / 2.0 + double(LumitraMinDotSize) + 2.0;
    if (Half > 1e6)
        return false;
    const int H = int(std::ceil(Half));
    Left = Width / 2 - H;
    Top = Height / 2 - H;
    Right = Width / 2 + H;
    Bottom = Height / 2 + H;
    return true;
}

void TLumitraEngine::DotDiameterRange(int &Min, int &Max) const
{
    const double Reach = ModelReach();
    const double Near = double(FClockDistance) - Reach, Far = double(FClockDistance) + Reach;
    const auto Diameter = [this](double Z) {
        return int(std::clamp(double(FDotScale) / Z, double(LumitraMinDotSize), double(INT_MAX)));
    };
    Max = Near >= 1.0 ? Diameter(Near) : INT_MAX;
    Min = Far >= 1.0 ? Diameter(Far) : LumitraMinDotSize;
    // Fitted, the diameters of the area drawn into last.
    if (FFitToSize && FAreaWidth >= 0) {
        const double Scale = FitScale(FAreaWidth, FAreaHeight);
        Min = std::max(LumitraMinDotSize, int(Min * Scale));
        if (Max != INT_MAX)
            Max = int(std::min(std::ceil(Max * Scale) + 1.0, double(INT_MAX)));
    }
}

void TLumitraEngine::Frame(TDateTime Time, TCanvas &Canvas, int Width, int Height)
{
    if (Width != FAreaWidth || Height != FAreaHeight) {
        FAreaWidth = Width;
        FAreaHeight = Height;
        ++FPictureRevision;
    }
    CalculateClockTimeDots(Time);
    DrawClockDots(Canvas, Width, Height);
}

void TLumitraEngine::FillDotLines()
{
    ++FModelStamp;
    bool Pm = false;
    if (FClockHourStyle == hs12HourTime) {
        if (FHour == 12)
            Pm = true;
        if (FHour == 0) {
            FHour = 12;
            Pm = false;
        }
        if (FHour > 12) {
            FHour -= 12;
            Pm = true;
        }
    }
    const int CellCount = FClockHourStyle == hs12HourTime ? 9 : 8;
    // Glyph per cell; -1 marks a colon. Times outside their ranges are
    // folded into them so the glyph index stays within the table.
    const auto Digit = [](int V, bool Tens) {
        const int D = Tens ? V / 10 % 10 : V % 10;
        return D < 0 ? -D : D;
    };
    const int Glyph[9] = {Digit(FHour, true), Digit(FHour, false), -1,
                          Digit(FMinute, true), Digit(FMinute, false), -1,
                          Digit(FSecond, true), Digit(FSecond, false), Pm ? 11 : 10};
    int I = 0;
    const auto Emit = [&](int K, int Row) {
        if (I >= MaxDots)
            return;
        ModelPoint(K, Row, FDotX[I], FDotY[I], FDotZ[I]);
        ++I;
    };
    for (int Cell = 0; Cell < CellCount; ++Cell) {
        const int Offset = CellOffsets[Cell];
        if (Glyph[Cell] < 0) {
            Emit(Offset, -1);
            Emit(Offset, 1);
            continue;
        }
        const int *G = FGlyphs[Glyph[Cell]];
        for (int J = 1; J + 1 <= G[0] && J + 1 < GlyphSize; J += 2)
            Emit(Offset + G[J], G[J + 1]);
    }
    FDotCount = I;
    for (int J = 0; J < FDotCount; ++J)
        FDrawOrder[J] = J;
}

void TLumitraEngine::ModelPoint(int K, int Row, int &X, int &Y, int &Z) const
{
    if (FClockStyle == csRingShapedClock) {
        const int Theta = RingAngle(K, FPixelAngle);
        Y = I32::Mul(Row, FDotSpacing);
        X = I32::Mul(Sine(Theta), FClockRadius);
        Z = I32::Neg(I32::Mul(Cosine(Theta), FClockRadius));
    } else {
        const int U = K + 1 - FColumnCount / 2;
        Y = I32::Mul(U, FDotSpacing);
        const int Phi = TwistAngle(U, FPixelAngle);
        const int H = I32::Mul(Row, FDotSpacing);
        Z = I32::Sar(I32::Mul(Sine(Phi), H), 8);
        X = I32::Sar(I32::Neg(I32::Mul(Cosine(Phi), H)), 8);
    }
}

void TLumitraEngine::CalculateClockTimeDots(TDateTime Time)
{
    FTime = Time;
    const int Hour = HourOf(FTime), Minute = MinuteOf(FTime), Second = SecondOf(FTime);
    // Rebuild on any change of the sampled time since the last build (not
    // only of its second) and whenever a setter changed the layout.
    if (FModelStale || Hour != FBuiltHour || Minute != FBuiltMinute || Second != FBuiltSecond) {
        FSecond = Second;
        FMinute = Minute;
        FHour = Hour;
        FBuiltHour = Hour;
        FBuiltMinute = Minute;
        FBuiltSecond = Second;
        FModelStale = false;
        FillDotLines();
        ++FPictureRevision;
    }
    if (!Still())
        ++FPictureRevision;

    TurnAngles(FAngleX, FAngleY, FAngleZ);
    const int Count = std::clamp(FDotCount, 0, MaxDots);
    FViewFromNext = FNext.Valid && FNext.Model == FModelStamp && FNext.AngleX == FAngleX
                    && FNext.AngleY == FAngleY && FNext.AngleZ == FAngleZ && FNext.ClockDistance == FClockDistance;
    if (FViewFromNext) {
        std::copy_n(FNext.ViewX, Count, FViewX);
        std::copy_n(FNext.ViewY, Count, FViewY);
        std::copy_n(FNext.ViewZ, Count, FViewZ);
    } else {
        int K[9];
        Rotation(FAngleX, FAngleY, FAngleZ, K);
        for (int I = 0; I < FDotCount; ++I)
            ViewOf(K, I, FViewX[I], FViewY[I], FViewZ[I]);
    }

    SortDrawOrder();
}

// Exchange sort, far to near, from the order the last frame left: for each
// i, every later dot strictly deeper than the one at i is exchanged with it.
// The depths are gathered along the order with the deepest of every suffix
// beside them; a position with nothing deeper after it (most of them, since
// the order carries over from frame to frame) is passed over at once, and
// a pass stops when the deepest has arrived. The exchanges made are exactly
// those of the plain double loop.
void TLumitraEngine::SortDrawOrder()
{
    const int Count = std::clamp(FDotCount, 0, MaxDots);
    if (Count < 2)
        return;
    int Depth[MaxDots];
    int Deepest[MaxDots + 1]; // Deepest[j]: the greatest of Depth[j..Count)
    for (int I = 0; I < Count; ++I)
        Depth[I] = FViewZ[FDrawOrder[I]];
    Deepest[Count] = INT_MIN;
    for (int J = Count - 1; J >= 0; --J)
        Deepest[J] = std::max(Depth[J], Deepest[J + 1]);
    for (int I = 0; I < Count - 1; ++I) {
        int Current = Depth[I];
        const int Target = Deepest[I + 1];
        if (Target <= Current)
            continue;
        int Last = I + 1;
        for (int J = I + 1; Current != Target; ++J) {
            if (Depth[J] > Current) {
                std::swap(FDrawOrder[I], FDrawOrder[J]);
                const int Deeper = Depth[J];
                Depth[J] = Current;
                Depth[I] = Current = Deeper;
                Last = J;
            }
        }
        // Only entries up to the last exchange changed.
        for (int J = Last; J > I; --J)
            Deepest[J] = std::max(Depth[J], Deepest[J + 1]);
    }
}

void TLumitraEngine::TurnAngles(int &AngleX, int &AngleY, int &AngleZ) const
{
    AdvanceAngle(AngleY, FStepY);
    AdvanceAngle(AngleX, FStepX);
    AdvanceAngle(AngleZ, FStepZ);
}

void TLumitraEngine::Rotation(int AngleX, int AngleY, int AngleZ, int (&K)[9]) const
{
    const int Ax = I32::Sar(AngleX, 8), Ay = I32::Sar(AngleY, 8), Az = I32::Sar(AngleZ, 8);
    const int SinX = Sine(Ax), CosX = Cosine(Ax);
    const int SinY = Sine(Ay), CosY = Cosine(Ay);
    const int SinZ = Sine(Az), CosZ = Cosine(Az);
    K[0] = ((CosY * CosZ) >> 8) + ((SinY * SinX * SinZ) >> 16);
    K[1] = (CosX * SinZ) >> 8;
    K[2] = ((CosY * SinX * SinZ) >> 16) - ((SinY * CosZ) >> 8);
    K[3] = ((SinY * SinX * CosZ) >> 16) - ((SinZ * CosY) >> 8);
    K[4] = (CosX * CosZ) >> 8;
    K[5] = ((SinY * SinZ) >> 8) + ((CosY * SinX * CosZ) >> 16);
    K[6] = (SinY * CosX) >> 8;
    K[7] = -SinX;
    K[8] = (CosY * CosX) >> 8;
}

void TLumitraEngine::ViewOf(const int (&K)[9], int I, int &X, int &Y, int &Z) const
{
    ViewOfPoint(K, FDotX[I], FDotY[I], FDotZ[I], X, Y, Z);
}

void TLumitraEngine::ViewOfPoint(const int (&K)[9], int Mx, int My, int Mz, int &X, int &Y, int &Z) const
{
    X = Dot3(Mx, My, Mz, K[0], K[1], K[2]);
    Y = Dot3(Mx, My, Mz, K[3], K[4], K[5]);
    Z = I32::Add(Dot3(Mx, My, Mz, K[6], K[7], K[8]), FClockDistance);
}

void TLumitraEngine::TBounds::Add(int SquareLeft, int SquareTop, int SquareRight, int SquareBottom)
{
    Left = std::min(Left, SquareLeft);
    Top = std::min(Top, SquareTop);
    Right = std::max(Right, SquareRight);
    Bottom = std::max(Bottom, SquareBottom);
}

bool TLumitraEngine::DotSquare(int X, int Y, int Z, const TProjection &P, int &Left, int &Top, int &Side) const
{
    // A dot at or behind the viewer has no projection.
    if (Z <= 0)
        return false;
    if (P.Scale > 0) {
        // The unscaled square in 1/16 pixels, scaled as a whole: the fitted
        // picture is the full-turn extent's, scaled.
        long long L, T, D;
        FineSquare(X, Y, Z, L, T, D);
        // Within the extent the products stay far inside 64 bits; the
        // clamps keep a dot outside it (a poked model) defined.
        constexpr long long Reach = 1LL << 30;
        L = std::clamp(L, -Reach, Reach);
        T = std::clamp(T, -Reach, Reach);
        D = std::min(D, Reach);
        Left = int(std::clamp(P.Cx + (L * P.Scale >> 16), -Reach, Reach));
        Top = int(std::clamp(P.Cy + (T * P.Scale >> 16), -Reach, Reach));
        Side = int(std::clamp(D * P.Scale >> 16, (long long)LumitraMinDotSize, Reach));
        return true;
    }
    const int Cx = P.Cx, Cy = P.Cy;
    int D = I32::Div(FDotScale, Z);
    if (D < LumitraMinDotSize)
        D = LumitraMinDotSize;
    Left = I32::Sub(I32::Add(I32::Div(I32::Mul(X, 128), Z), Cx), D / 2);
    Top = I32::Sub(I32::Add(I32::Div(I32::Mul(Y, 128), Z), Cy), D / 2);
    Side = D;
    return true;
}

void TLumitraEngine::DrawClockDots(TCanvas &C, int Width, int Height)
{
    const TProjection P = ProjectionFor(Width, Height);
    // The squares NextDotBounds worked out serve when the views came from
    // it and the area projects alike.
    const bool Known = std::exchange(FViewFromNext, false) && FNext.Width == Width && FNext.Height == Height
                       && FNext.P.Cx == P.Cx && FNext.P.Cy == P.Cy && FNext.P.Scale == P.Scale
                       && FNext.DotScale == FDotScale;
    FDrawn = TBounds();
    for (int I = 0; I < FDotCount; ++I) {
        const int K = FDrawOrder[I];
        const int Z = FViewZ[K];
        int Left, Top, D;
        if (Known) {
            D = FNext.Side[K];
            if (D == 0)
                continue;
            Left = FNext.Left[K];
            Top = FNext.Top[K];
        } else if (!DotSquare(FViewX[K], FViewY[K], Z, P, Left, Top, D)) {
            continue;
        }
        const int Index = std::clamp(I32::Div(I32::Sub(Z, FShadeNear), FShadeStep), 0, RampSize - 1);
        C.Brush().SetColor(FShadeColors[Index]);
        C.Pen().SetColor(C.Brush().Color());
        const int Right = I32::Add(Left, D), Bottom = I32::Add(Top, D);
        C.Ellipse(Left, Top, Right, Bottom, Index);
        FDrawn.Add(Left, Top, Right, Bottom);
    }
}

bool TLumitraEngine::DrawnDotBounds(int &Left, int &Top, int &Right, int &Bottom) const
{
    if (FDrawn.Left >= FDrawn.Right)
        return false;
    Left = FDrawn.Left;
    Top = FDrawn.Top;
    Right = FDrawn.Right;
    Bottom = FDrawn.Bottom;
    return true;
}

bool TLumitraEngine::NextDotBounds(TDateTime Time, int Width, int Height, int &Left, int &Top, int &Right,
                                   int &Bottom) const
{
    if (FModelStale || HourOf(Time) != FBuiltHour || MinuteOf(Time) != FBuiltMinute
        || SecondOf(Time) != FBuiltSecond)
        return false;
    // The model stays; only the angles turn one step, as the frame will.
    int AngleX = FAngleX, AngleY = FAngleY, AngleZ = FAngleZ;
    TurnAngles(AngleX, AngleY, AngleZ);
    int K[9];
    Rotation(AngleX, AngleY, AngleZ, K);
    const TProjection P = ProjectionFor(Width, Height);
    // Kept for the frame, which then projects nothing again.
    TNextFrame &N = FNext;
    N.Valid = true;
    N.AngleX = AngleX;
    N.AngleY = AngleY;
    N.AngleZ = AngleZ;
    N.Model = FModelStamp;
    N.ClockDistance = FClockDistance;
    N.DotScale = FDotScale;
    N.Width = Width;
    N.Height = Height;
    N.P = P;
    TBounds Next;
    const int Count = std::clamp(FDotCount, 0, MaxDots);
    for (int I = 0; I < Count; ++I) {
        int L, T, D;
        ViewOf(K, I, N.ViewX[I], N.ViewY[I], N.ViewZ[I]);
        if (DotSquare(N.ViewX[I], N.ViewY[I], N.ViewZ[I], P, L, T, D)) {
            Next.Add(L, T, I32::Add(L, D), I32::Add(T, D));
            N.Left[I] = L;
            N.Top[I] = T;
            N.Side[I] = D;
        } else {
            N.Side[I] = 0;
        }
    }
    if (Next.Empty())
        return false;
    Left = Next.Left;
    Top = Next.Top;
    Right = Next.Right;
    Bottom = Next.Bottom;
    return true;
}

void TLumitraEngine::SetColor(TColor Background)
{
    FBackground = Background;
    FTransparent = false;
    BuildRamp();
}

void TLumitraEngine::SetTransparentBackground()
{
    FTransparent = true;
    BuildRamp();
}

void TLumitraEngine::BuildRamp()
{
    const TColor Background = FBackground;
    FShadeColors[0] = FClockColor;
    FShadeAlpha[0] = 255;
    // Toward a transparent background only the opacity fades, from 255 to
    // 0 as a channel would.
    const int Start[4] = {RedOf(FClockColor), GreenOf(FClockColor), BlueOf(FClockColor), 255};
    const int End[4] = {RedOf(Background), GreenOf(Background), BlueOf(Background), 0};
    float Acc[4], Step[4];
    for (int Ch = 0; Ch < 4; ++Ch) {
        Acc[Ch] = float(Start[Ch]);
        // Both operands are exact in single precision, so this is the single
        // value nearest to the quotient.
        Step[Ch] = float(End[Ch] - Start[Ch]) / 110.0f;
    }
    for (int K = 1; K < RampSize; ++K) {
        int Channel[4];
        for (int Ch = 0; Ch < 4; ++Ch) {
            // The sum is exact in double; the channel is its truncation, the
            // accumulator its rounding to single precision.
            const double Sum = double(Acc[Ch]) + double(Step[Ch]);
            Channel[Ch] = int(std::trunc(Sum)) & 0xFF;
            Acc[Ch] = float(Sum);
        }
        FShadeColors[K] = FTransparent ? FClockColor : RGBToTColor(Channel[0], Channel[1], Channel[2]);
        FShadeAlpha[K] = FTransparent ? std::uint8_t(Channel[3]) : std::uint8_t(255);
    }
    ++FRampRevision;
    ++FPictureRevision;
}

bool TLumitraEngine::NextFrameSame(TDateTime Time) const
{
    return Still() && !FModelStale && HourOf(Time) == FBuiltHour && MinuteOf(Time) == FBuiltMinute
           && SecondOf(Time) == FBuiltSecond;
}

void TLumitraEngine::FineSquare(int X, int Y, int Z, long long &Left, long long &Top, long long &Side) const
{
    Side = std::max((long long)FDotScale * 16 / Z, (long long)LumitraMinDotSize * 16);
    Left = (long long)X * 128 * 16 / Z - Side / 2;
    Top = (long long)Y * 128 * 16 / Z - Side / 2;
}

namespace {

// The whole degrees (0..359) an angle shows over the frames to come at a
// step per frame, as Seen flags; returns how many.
int ReachedDegrees(int Angle, int Step, bool (&Seen)[360])
{
    std::fill(std::begin(Seen), std::end(Seen), false);
    const auto Mark = [&Seen](int A) {
        int D = LumitraInt32::Sar(A, 8) % 360;
        if (D < 0)
            D += 360;
        const bool New = !Seen[D];
        Seen[D] = true;
        return New ? 1 : 0;
    };
    int Count = Mark(Angle);
    if (Step == 0)
        return Count;
    // One turn of the angle unit at most brings every angle the step
    // reaches.
    int A = Angle;
    for (int N = 0; N < LumitraFullCircle && Count < 360; ++N) {
        AdvanceAngle(A, Step);
        if (A == Angle)
            break;
        Count += Mark(A);
    }
    return Count;
}

// The frames, or combinations of reached angles, above which the extent is
// bounded by the model's reach instead of traced.
constexpr long long MaxTracedTurns = 4096;

} // namespace

void TLumitraEngine::ComputeExtent() const
{
    FExtentStale = false;
    FExtentKnown = false;
    // Every position any time can put a dot at: per cell, each column and
    // row a glyph of the cell may use.
    const int CellCount = FClockHourStyle == hs12HourTime ? 9 : 8;
    constexpr int MaxPoints = 9 * 64;
    int Px[MaxPoints], Py[MaxPoints], Pz[MaxPoints];
    int Count = 0;
    for (int Cell = 0; Cell < CellCount; ++Cell) {
        const int Offset = CellOffsets[Cell];
        bool Used[16][16] = {};
        if (Cell == 2 || Cell == 5) {
            Used[0][-1 + 8] = Used[0][1 + 8] = true;
        } else {
            const int First = Cell == 8 ? 10 : 0, Last = Cell == 8 ? 11 : 9;
            for (int Gl = First; Gl <= Last; ++Gl) {
                const int *G = FGlyphs[Gl];
                for (int J = 1; J + 1 <= G[0] && J + 1 < GlyphSize; J += 2)
                    if (G[J] >= 0 && G[J] < 16 && G[J + 1] >= -8 && G[J + 1] < 8)
                        Used[G[J]][G[J + 1] + 8] = true;
            }
        }
        for (int C = 0; C < 16; ++C)
            for (int R = 0; R < 16; ++R)
                if (Used[C][R] && Count < MaxPoints) {
                    ModelPoint(Offset + C, R - 8, Px[Count], Py[Count], Pz[Count]);
                    ++Count;
                }
    }
    TBounds Box;
    long long Fine[4] = {LLONG_MAX, LLONG_MAX, LLONG_MIN, LLONG_MIN};
    const TProjection Centre;
    // Adds the dots at the angles (whole degrees); false for a dot that can
    // reach the viewer, which has no bound.
    const auto AddTurn = [&](int Ax, int Ay, int Az) {
        int K[9];
        Rotation(Ax * 256, Ay * 256, Az * 256, K);
        for (int I = 0; I < Count; ++I) {
            int X, Y, Z, L, T, D;
            ViewOfPoint(K, Px[I], Py[I], Pz[I], X, Y, Z);
            if (Z <= 0 || !DotSquare(X, Y, Z, Centre, L, T, D))
                return false;
            Box.Add(L, T, I32::Add(L, D), I32::Add(T, D));
            long long FL, FT, FD;
            FineSquare(X, Y, Z, FL, FT, FD);
            Fine[0] = std::min(Fine[0], FL);
            Fine[1] = std::min(Fine[1], FT);
            Fine[2] = std::max(Fine[2], FL + FD);
            Fine[3] = std::max(Fine[3], FT + FD);
        }
        return true;
    };
    const auto Degree = [](int Angle) {
        const int D = I32::Sar(Angle, 8) % 360;
        return D < 0 ? D + 360 : D;
    };
    bool SeenX[360], SeenY[360], SeenZ[360];
    const long long Turns = (long long)ReachedDegrees(FAngleX, FStepX, SeenX) * ReachedDegrees(FAngleY, FStepY, SeenY)
                            * ReachedDegrees(FAngleZ, FStepZ, SeenZ);
    // The frames until the three angles are back where they are now.
    const auto Period = [](int Step) {
        return Step == 0 ? 1LL : (long long)LumitraFullCircle / std::gcd(Step, LumitraFullCircle);
    };
    const long long Px3 = Period(FStepX), Py3 = Period(FStepY), Pz3 = Period(FStepZ);
    const long long Frames = std::lcm(std::lcm(Px3, Py3), Pz3);
    if (Frames <= MaxTracedTurns && Frames < Turns) {
        // Fewer frames than angle combinations: the frames themselves.
        int AngleX = FAngleX, AngleY = FAngleY, AngleZ = FAngleZ;
        int Last[3] = {-1, -1, -1};
        for (long long F = 0; F < Frames; ++F) {
            const int Now[3] = {Degree(AngleX), Degree(AngleY), Degree(AngleZ)};
            if (!std::equal(Now, Now + 3, Last)) {
                if (!AddTurn(Now[0], Now[1], Now[2]))
                    return;
                std::copy(Now, Now + 3, Last);
            }
            TurnAngles(AngleX, AngleY, AngleZ);
        }
    } else if (Turns > MaxTracedTurns) {
        // Too many angles to trace: the sphere any rotation keeps the model
        // in bounds it.
        int L, T, R, B;
        if (!DotArea(0, 0, L, T, R, B))
            return;
        FExtent[0] = L;
        FExtent[1] = T;
        FExtent[2] = R;
        FExtent[3] = B;
        for (int E = 0; E < 4; ++E)
            FExtentFine[E] = (long long)FExtent[E] * 16;
        FExtentKnown = true;
        return;
    } else {
        for (int Ax = 0; Ax < 360; ++Ax)
            for (int Ay = 0; Ay < 360 && SeenX[Ax]; ++Ay)
                for (int Az = 0; Az < 360 && SeenY[Ay]; ++Az)
                    if (SeenZ[Az] && !AddTurn(Ax, Ay, Az))
                        return;
    }
    // Nothing to draw, or a picture too large to hold in pixels.
    if (Box.Empty() || Box.Left < -1000000 || Box.Right > 1000000 || Box.Top < -1000000 || Box.Bottom > 1000000)
        return;
    FExtent[0] = Box.Left;
    FExtent[1] = Box.Top;
    FExtent[2] = Box.Right;
    FExtent[3] = Box.Bottom;
    std::copy(Fine, Fine + 4, FExtentFine);
    FExtentKnown = true;
}

bool TLumitraEngine::FullTurnExtent(int &Left, int &Top, int &Right, int &Bottom) const
{
    if (FExtentStale)
        ComputeExtent();
    if (!FExtentKnown)
        return false;
    Left = FExtent[0];
    Top = FExtent[1];
    Right = FExtent[2];
    Bottom = FExtent[3];
    return true;
}

void TLumitraEngine::NaturalSize(int &Width, int &Height) const
{
    Width = Height = 128;
    int L, T, R, B;
    if (!FullTurnExtent(L, T, R, B))
        return;
    // Drawn around the centre of the area, the extent needs its larger half
    // on each side.
    Width = std::max(Width, 2 * std::max(-L, R));
    Height = std::max(Height, 2 * std::max(-T, B));
}

TLumitraEngine::TProjection TLumitraEngine::ProjectionFor(int Width, int Height) const
{
    TProjection P;
    P.Cx = Width / 2;
    P.Cy = Height / 2;
    if (!FFitToSize)
        return P;
    if (FExtentStale)
        ComputeExtent();
    const long long Across = FExtentFine[2] - FExtentFine[0], Down = FExtentFine[3] - FExtentFine[1];
    if (!FExtentKnown || Across <= 0 || Down <= 0)
        return P;
    // Three pixels on each side for the rounding of the scaled squares and
    // the smallest dot.
    constexpr int Margin = 3;
    // No area is this large; the bound keeps the scale's products in range.
    constexpr int MaxSide = 1 << 20;
    const long long W = std::clamp((long long)Width - 2 * Margin, 1LL, (long long)MaxSide);
    const long long H = std::clamp((long long)Height - 2 * Margin, 1LL, (long long)MaxSide);
    P.Scale = std::max(std::min((W << 16) / Across, (H << 16) / Down), 1LL);
    // The extent's centre on the area's.
    P.Cx = Width / 2 - int((FExtentFine[0] + FExtentFine[2]) * P.Scale >> 17);
    P.Cy = Height / 2 - int((FExtentFine[1] + FExtentFine[3]) * P.Scale >> 17);
    return P;
}

double TLumitraEngine::FitScale(int Width, int Height) const
{
    const TProjection P = ProjectionFor(Width, Height);
    return P.Scale > 0 ? double(P.Scale) * 16.0 / 65536.0 : 1.0;
}
