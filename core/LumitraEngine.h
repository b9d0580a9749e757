// TLumitraEngine: the clock engine every front shares. It turns a time into
// a 3-D dot model of the digits (ring or twisted ribbon), turns the model by
// one step per frame, orders the dots far to near and draws them through a
// host canvas, shaded by depth. It knows no widget: a front tells it the
// time of each frame, the size it draws into and the background colour the
// shading fades toward, and repaints when a setter says the picture changed.
// All working storage is fixed-size; a frame allocates nothing.
#pragma once

#include "LumitraCoreGlobal.h"
#include "TCanvas.h"
#include "TColor.h"

#include <atomic>
#include <climits>
#include <cstdint>

class TLumitraProbe;

namespace LumitraHost {
using TDateTime = double;
} // namespace LumitraHost

// One full turn in the engine's angle unit (1/256 degree).
inline constexpr int LumitraFullCircle = 360 * 256;
// The smallest dot drawn, in pixels (the host layer's, which its prepared
// discs start from).
inline constexpr int LumitraMinDotSize = LumitraHost::MinDotSize;

// The frame period in milliseconds for a frame rate: 1000 div the rate, or
// 55 for a rate that is not positive (a rate above 1000 gives 0: frames
// back to back).
constexpr int LumitraFramePeriod(int FramesPerSecond)
{
    return FramesPerSecond > 0 ? 1000 / FramesPerSecond : 55;
}

// The published properties that are engine values every front hands
// through as they are, X(type, widget name, item name): the widget's Name,
// SetName and NameChanged and the item's name, setName and nameChanged are
// written from these lists, so such a property is added here, in the engine
// and in the fronts' headers. A picture property's setter answers whether
// the picture changed; a spin rate shows from the next frame on.
#define LUMITRA_PICTURE_PROPERTIES(X)                                                                                  \
    X(int, PixDistance, pixDistance)                                                                                   \
    X(int, PixelAngle, pixelAngle)                                                                                     \
    X(int, ClockRadius, clockRadius)                                                                                   \
    X(int, ClockDistance, clockDistance)                                                                               \
    X(int, IRotX, iRotX)                                                                                               \
    X(int, IRotY, iRotY)                                                                                               \
    X(int, IRotZ, iRotZ)                                                                                               \
    X(bool, FitToSize, fitToSize)
#define LUMITRA_SPIN_PROPERTIES(X)                                                                                     \
    X(double, RotX, rotX)                                                                                              \
    X(double, RotY, rotY)                                                                                              \
    X(double, RotZ, rotZ)

class LUMITRA_CORE_EXPORT TLumitraEngine
{
public:
    using TColor = LumitraHost::TColor;
    using TDateTime = LumitraHost::TDateTime;

    // The same values as TLumitra's published enumerations.
    enum TClockStyle : std::uint8_t { csRingShapedClock = 0, csTwistedClock = 1 };
    enum THourStyle : std::uint8_t { hs24HourTime = 0, hs12HourTime = 1 };

    static constexpr int MaxDots = 150;
    static constexpr int RampSize = 65;
    static constexpr int GlyphCount = 12;
    static constexpr int GlyphSize = 51;
    static constexpr int SinTableSize = 180;

    // Every property at its default, the tables built, the ramp fading from
    // ClockColor toward Background.
    explicit TLumitraEngine(TColor Background);
    TLumitraEngine(const TLumitraEngine &) = delete;
    TLumitraEngine &operator=(const TLumitraEngine &) = delete;

    int FramesPerSecond() const { return FFramesPerSecond; }
    // The frame period in milliseconds; readable from any thread.
    int FrameDelay() const { return FFrameDelay.load(std::memory_order_relaxed); }
    TClockStyle ClockStyle() const { return FClockStyle; }
    THourStyle ClockHourStyle() const { return FClockHourStyle; }
    int PixDistance() const { return FPixDistance; }
    int PixelAngle() const { return FPixelAngle; }
    int ClockRadius() const { return FClockRadius; }
    int ClockDistance() const { return FClockDistance; }
    double RotX() const { return FRotX; }
    double RotY() const { return FRotY; }
    double RotZ() const { return FRotZ; }
    int IRotX() const { return FIRotX; }
    int IRotY() const { return FIRotY; }
    int IRotZ() const { return FIRotZ; }
    TColor ClockColor() const { return FClockColor; }

    // The setters do nothing for the value already held. Those returning
    // bool answer whether the picture changed, so the front repaints.
    // True when the frame period changed.
    bool SetFramesPerSecond(int Value);
    bool SetClockStyle(TClockStyle Value);
    bool SetClockHourStyle(THourStyle Value);
    bool SetPixDistance(int Value);
    bool SetPixelAngle(int Value);
    bool SetClockRadius(int Value);
    bool SetClockDistance(int Value);
    void SetRotX(double Value);
    void SetRotY(double Value);
    void SetRotZ(double Value);
    bool SetIRotX(int Value);
    bool SetIRotY(int Value);
    bool SetIRotZ(int Value);
    bool SetClockColor(TColor Value);

    // Whether frames are scaled to their area: the projection and the dots
    // grow or shrink alike so that the dots of every frame to come (every
    // time shown, every angle the spin reaches) fill the area, centred and
    // in their proportions, nothing cut. Off by default: then every dot is
    // where the unscaled projection puts it. True when the picture changed.
    bool FitToSize() const { return FFitToSize; }
    bool SetFitToSize(bool Value);
    // The rectangle, edges as for DotArea around a centre at (0, 0), that
    // every dot of every frame to come covers unscaled: any time of day, any
    // angle the spin reaches from the current angles. False where no bound
    // is known (the model can reach the viewer).
    bool FullTurnExtent(int &Left, int &Top, int &Right, int &Bottom) const;
    // The smallest area that holds that extent drawn around its centre, and
    // at least 128 x 128.
    void NaturalSize(int &Width, int &Height) const;
    // The scale a fitted frame in a Width x Height area draws at (1 when
    // not fitted or no extent is known).
    double FitScale(int Width, int Height) const;

    // Nothing spins: every frame shows the angles of the last.
    bool Still() const { return FStepX == 0 && FStepY == 0 && FStepZ == 0; }
    // Whether the next frame at Time draws exactly the last frame's picture
    // in the same area: still, the model kept (same second, no setter since).
    bool NextFrameSame(TDateTime Time) const;
    // A count that changes whenever a frame may draw another picture than
    // the one before: a setter that changed it, a new model, a turn, a new
    // area, a new ramp.
    unsigned PictureRevision() const { return FPictureRevision; }

    // Rebuilds the shade ramp from ClockColor toward Background (also when
    // neither changed).
    void SetColor(TColor Background);
    // Rebuilds the ramp for a background that lets the scene behind show:
    // every entry is ClockColor, fading in opacity over the same steps as
    // toward a colour. SetColor makes the ramp opaque again.
    void SetTransparentBackground();
    bool TransparentBackground() const { return FTransparent; }
    // The ramp, nearest first, its opacities (all 255 unless the background
    // is transparent), and a count that changes with every rebuild.
    const TColor *ShadeColors() const { return FShadeColors; }
    const std::uint8_t *ShadeAlpha() const { return FShadeAlpha; }
    unsigned RampRevision() const { return FRampRevision; }

    // One frame at Time (local time of day as a day fraction): rebuild the
    // model when the time or the layout changed, turn it one step, order it,
    // and draw it into Canvas around the centre of a Width x Height area.
    void Frame(TDateTime Time, LumitraHost::TCanvas &Canvas, int Width, int Height);

    // The dot diameters in pixels that frames can draw under the current
    // properties, at any time and rotation (a bound, not the exact set); Max
    // is INT_MAX when the model can come as near as the viewer.
    void DotDiameterRange(int &Min, int &Max) const;
    // The rectangle, left, top, right and bottom with right and bottom just
    // outside, that every dot of every frame lies in when drawn around the
    // centre of a Width x Height area under the current properties; false
    // when no such bound is known (a model that can reach the viewer).
    bool DotArea(int Width, int Height, int &Left, int &Top, int &Right, int &Bottom) const;
    // The rectangle, edges as for DotArea, that the dots of the next frame
    // will cover when it is drawn at Time around the centre of a Width x
    // Height area, if no setter runs before; false where that frame rebuilds
    // the model (a new second, a changed layout) or has no dot, and only
    // DotArea bounds it.
    bool NextDotBounds(TDateTime Time, int Width, int Height, int &Left, int &Top, int &Right,
                       int &Bottom) const;
    // The rectangle the dots of the last frame drawn cover, as drawn; false
    // when it drew none.
    bool DrawnDotBounds(int &Left, int &Top, int &Right, int &Bottom) const;
    // Dots in the current model (0 before the first frame).
    int DotCount() const { return FDotCount; }

    // Table trigonometry in whole degrees, scaled by 256. Arguments outside
    // 0..360 are reduced modulo 360 first.
    int Sine(int Degrees) const;
    int Cosine(int Degrees) const;

private:
    friend class ::TLumitraProbe;

    void SetStyle();
    double ModelReach() const;
    void FillDotLines();
    // The model position of the dot in layout column K and glyph row Row.
    void ModelPoint(int K, int Row, int &X, int &Y, int &Z) const;
    void ComputeExtent() const;
    void ExtentChanged() { FExtentStale = true; }
    void CalculateClockTimeDots(TDateTime Time);
    void SortDrawOrder();
    void DrawClockDots(LumitraHost::TCanvas &Canvas, int Width, int Height);
    void BuildSinTable();
    void BuildRamp();
    // Angles turned one step at the current spin rates, as every frame does.
    void TurnAngles(int &AngleX, int &AngleY, int &AngleZ) const;
    // The nine coefficients of the view rotation at the given angles (in
    // 1/256 degree), and the view position of model dot I under them.
    void Rotation(int AngleX, int AngleY, int AngleZ, int (&K)[9]) const;
    void ViewOf(const int (&K)[9], int I, int &X, int &Y, int &Z) const;
    void ViewOfPoint(const int (&K)[9], int Mx, int My, int Mz, int &X, int &Y, int &Z) const;
    // How a frame in an area projects: around (Cx, Cy), and when fitted at
    // Scale (Q16, pixels per 1/16 pixel of the unscaled projection; 0 when
    // not fitted).
    struct TProjection
    {
        int Cx = 0;
        int Cy = 0;
        long long Scale = 0;
    };
    TProjection ProjectionFor(int Width, int Height) const;
    // Where the dot at view position (X, Y, Z) is drawn: its square's left,
    // top and side; false for a dot at or behind the viewer, which is not
    // drawn.
    bool DotSquare(int X, int Y, int Z, const TProjection &P, int &Left, int &Top, int &Side) const;
    // The unscaled square of such a dot in 1/16 pixels around (0, 0).
    void FineSquare(int X, int Y, int Z, long long &Left, long long &Top, long long &Side) const;
    void BuildGlyphs();
    // Drops what NextDotBounds kept, for a caller that changes the model or
    // the view by hand.
    void ForgetNextFrame()
    {
        FNext.Valid = false;
        FViewFromNext = false;
    }

    int FDotCount = 0;
    TDateTime FTime = 0.0;
    std::atomic<int> FFrameDelay{0};
    int FDotSpacing = 0;
    int FShadeStep = 0;
    int FShadeNear = 0;
    int FDotScale = 0;
    int FDotZ[MaxDots] = {};
    int FDotY[MaxDots] = {};
    int FDotX[MaxDots] = {};
    int FDrawOrder[MaxDots] = {};
    int FViewZ[MaxDots] = {};
    int FViewY[MaxDots] = {};
    int FViewX[MaxDots] = {};
    int FHour = 0;
    int FMinute = 0;
    int FSecond = 0;
    int FAngleY = 0;
    int FAngleX = 0;
    int FAngleZ = 0;
    int FStepX = 0;
    int FStepY = 0;
    int FStepZ = 0;
    int FColumnCount = 0;
    TColor FShadeColors[RampSize] = {};
    std::uint8_t FShadeAlpha[RampSize] = {};
    bool FTransparent = false;
    int FGlyphs[GlyphCount][GlyphSize] = {};
    int FSinTable[SinTableSize] = {};
    TClockStyle FClockStyle = csRingShapedClock;
    THourStyle FClockHourStyle = hs24HourTime;
    int FFramesPerSecond = 0;
    int FPixDistance = 0;
    int FPixelAngle = 0;
    int FClockRadius = 0;
    int FClockDistance = 0;
    double FRotX = 0.0;
    double FRotY = 0.0;
    double FRotZ = 0.0;
    int FIRotX = 0;
    int FIRotY = 0;
    int FIRotZ = 0;
    TColor FClockColor = LumitraHost::MakeTColor(0);
    // The background the ramp fades toward, as last given to SetColor.
    TColor FBackground = LumitraHost::MakeTColor(0);
    unsigned FRampRevision = 0;
    // The edges of a set of dot squares, grown square by square.
    struct TBounds
    {
        int Left = INT_MAX;
        int Top = INT_MAX;
        int Right = INT_MIN;
        int Bottom = INT_MIN;
        void Add(int SquareLeft, int SquareTop, int SquareRight, int SquareBottom);
        bool Empty() const { return Left > Right; }
    };
    // The dots of the last frame drawn.
    TBounds FDrawn;

    // The next frame as NextDotBounds projected it: a frame that comes with
    // the same angles, model and area takes its views and squares from here
    // instead of projecting every dot a second time.
    struct TNextFrame
    {
        bool Valid = false;
        int AngleX = 0;
        int AngleY = 0;
        int AngleZ = 0;
        unsigned Model = 0;
        int ClockDistance = 0;
        int DotScale = 0;
        int Width = 0;
        int Height = 0;
        TProjection P;
        int ViewX[MaxDots] = {};
        int ViewY[MaxDots] = {};
        int ViewZ[MaxDots] = {};
        // Side 0: the dot is not drawn.
        int Left[MaxDots] = {};
        int Top[MaxDots] = {};
        int Side[MaxDots] = {};
    };
    mutable TNextFrame FNext;
    // Counts the builds of the model, for FNext.
    unsigned FModelStamp = 0;
    // The frame in progress took its views from FNext.
    bool FViewFromNext = false;

    // The time the dot model was last built from, and whether a setter has
    // changed its layout since; a frame rebuilds the model when either says
    // so, so a stale hour or layout never survives a frame.
    bool FModelStale = true;
    int FBuiltHour = -1;
    int FBuiltMinute = -1;
    int FBuiltSecond = -1;

    bool FFitToSize = false;
    unsigned FPictureRevision = 0;
    int FAreaWidth = -1;
    int FAreaHeight = -1;
    // The full-turn extent, worked out when first asked for after a change:
    // in pixels unscaled, and in 1/16 pixels for fitting.
    mutable bool FExtentStale = true;
    mutable bool FExtentKnown = false;
    mutable int FExtent[4] = {};
    mutable long long FExtentFine[4] = {};
};
