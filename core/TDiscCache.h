// TDiscCache: antialiased discs prepared once per set of colours (a clock's
// shade ramp), so that a frame draws each dot as one small image blit instead
// of rasterising an ellipse. The prepared images are a TDiscSet shared by
// every clock with the same colours and pixel scale, released with the last
// of them; only the diameters a clock can draw are rasterised, at its first
// draw, never per frame. Drawing from it allocates nothing, for dots of any
// size.
#pragma once

#include "LumitraCoreGlobal.h"
#include "TCanvas.h"
#include "TColor.h"

#include <QtCore/QRect>
#include <QtGui/QBrush>
#include <QtGui/QImage>
#include <QtGui/QPolygonF>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>

class QPainter;

namespace LumitraHost {

inline constexpr int DiscMinDiameter = MinDotSize;
inline constexpr int DiscMaxDiameter = 16;
inline constexpr int DiscMaxColors = 65;
inline constexpr int DiscMaxScale = 4;

// The prepared discs of up to 65 colours at one whole-number pixel scale
// (1 to 4 device pixels per logical pixel). Every diameter from 3 to 16 has a
// band image of its own, rasterised at its first use; band d holds one cell
// of Scale x d device pixels per colour, side by side. A front that draws
// the discs from one texture takes the diameters it needs as one atlas
// image, copied from the bands. Sets are shared: take one with Acquire. A set
// may be used from several threads.
class LUMITRA_CORE_EXPORT TDiscSet
{
public:
    // The set for these colours and scale, made if no one holds it yet.
    // Count is clamped to 0..65 and Scale to 1..4. Alpha, when given, holds
    // the opacity of each colour (0 to 255); else every colour is opaque.
    static std::shared_ptr<TDiscSet> Acquire(const TColor *Colors, int Count, int Scale,
                                             const std::uint8_t *Alpha = nullptr);
    // Sets alive in the process.
    static int LiveSets();

    int Scale() const { return FScale; }
    int Count() const { return FCount; }
    TColor Color(int Index) const { return FColors[Index]; }
    std::uint8_t Alpha(int Index) const { return FAlpha[Index]; }
    const std::uint8_t *Alphas() const { return FAlpha; }
    // A solid brush of entry Index (0 <= Index < Count).
    const QBrush &Brush(int Index) const { return FBrushes[Index]; }

    // The band image of Diameter and the cell of entry Index in it, in
    // device pixels (the image's device pixel ratio is the scale); a null
    // image for a diameter or index out of range. Rasterises the band at its
    // first use.
    struct TCell
    {
        const QImage *Image = nullptr;
        QRect Rect;
        // The image's pixels and bytes per line.
        const uchar *Bits = nullptr;
        qsizetype Stride = 0;
    };
    TCell Cell(int Diameter, int Index);
    // Rasterises the bands of the diameters Min to Max (clamped to 3..16)
    // not yet prepared.
    void Prepare(int Min, int Max);

    // For a front that draws every disc from one texture (a scene graph):
    // the bands of some diameters copied pixel for pixel into one image,
    // one under the other from the smallest, and where each disc lies. Never changed
    // once made, so a holder may read it from any thread for as long as it
    // keeps it; its image has one cacheKey and the set's scale as its
    // device pixel ratio.
    class LUMITRA_CORE_EXPORT TAtlas
    {
    public:
        const QImage &Image() const { return FImage; }
        // Whether the atlas holds the discs of Diameter.
        bool Holds(int Diameter) const;
        // Where the disc of Diameter and entry Index lies in Image(), in
        // image pixels; empty for a diameter not held or an index out of
        // range.
        QRect Cell(int Diameter, int Index) const;

    private:
        friend class TDiscSet;
        TAtlas() = default;
        QImage FImage;
        int FCount = 0;
        int FScale = 1;
        // Bit d set: diameter d is held, its entry 0 at FFirst[d].
        quint32 FDiameters = 0;
        QPoint FFirst[DiscMaxDiameter + 1];
    };

    // An atlas holding at least the diameters Min to Max (in either order,
    // clamped to 3..16: a dot above 16 pixels is the largest disc scaled,
    // so a Max above 16 asks for 16). The current atlas when it holds them;
    // otherwise a new one holding its diameters and these, from their bands
    // (rasterised now where they are not yet), which replaces it for later
    // callers while the old one stays valid for whoever holds it. So the
    // atlas holds only what its users have asked for, and grows.
    std::shared_ptr<const TAtlas> Atlas(int Min, int Max);
    // The atlas last made; null before any is asked for.
    std::shared_ptr<const TAtlas> CurrentAtlas() const;

    // Bytes of the images the set holds: the bands rasterised so far and
    // the current atlas (not older ones still held elsewhere).
    qsizetype Bytes() const;

    TDiscSet(const TColor *Colors, int Count, int Scale, const std::uint8_t *Alpha = nullptr);
    TDiscSet(const TDiscSet &) = delete;
    TDiscSet &operator=(const TDiscSet &) = delete;

private:
    void Rasterise(int Diameter);
    void PrepareLocked(int Min, int Max);

    TColor FColors[DiscMaxColors] = {};
    std::uint8_t FAlpha[DiscMaxColors] = {};
    QBrush FBrushes[DiscMaxColors];
    int FCount = 0;
    int FScale = 1;
    mutable std::mutex FMutex;
    QImage FBands[DiscMaxDiameter + 1];
    // Each band's pixels and bytes per line, set with it.
    const uchar *FBandBits[DiscMaxDiameter + 1] = {};
    qsizetype FBandStride[DiscMaxDiameter + 1] = {};
    std::atomic<bool> FReady[DiscMaxDiameter + 1] = {};
    // Replaced, never changed, under FMutex.
    std::shared_ptr<const TAtlas> FAtlas;
};

// One clock's access to the shared discs: its colours, a set for each
// whole-number scale it is painted at, and the working storage of discs too
// large to prepare.
//
// A clock may be painted at two scales in turn every frame (a view and a
// zoomed copy of it, images of two device pixel ratios), so the set of each
// scale drawn from lately is kept, not only the last one. A set of another
// scale than the one drawn from now goes once the keep time (five seconds
// unless set) has passed since its last draw, at the next change of scale or
// the next Expect. The clock is read at a change of scale, and once a frame
// while sets of several scales are held; never for a dot.
class LUMITRA_CORE_EXPORT TDiscCache
{
public:
    static constexpr int MinDiameter = DiscMinDiameter;
    static constexpr int MaxDiameter = DiscMaxDiameter;
    static constexpr int MaxColors = DiscMaxColors;
    using TClock = std::chrono::steady_clock;
    static constexpr std::chrono::milliseconds DefaultKeepUnused{5000};

    // Takes the Count colours whose discs are drawn from now on, opaque or
    // of the opacities in Alpha; the sets are found or made at the next draw
    // at each scale. The same colours again keep the sets held.
    void Build(const TColor *Colors, int Count, const std::uint8_t *Alpha = nullptr);
    // The diameters (in logical pixels) the owner expects to draw, told
    // once a frame; they are prepared together at the first draw, so later
    // frames find them ready. Others are prepared when first drawn.
    void Expect(int Min, int Max);
    // How long a set of a scale not drawn from is kept; DefaultKeepUnused
    // unless set.
    void SetKeepUnused(TClock::duration Value) { FKeepUnused = Value; }

    // Draws the disc of colour entry Index inscribed in the square (Left,
    // Top, Diameter), allocating nothing once the painter has drawn a disc of
    // that size. Color is what the caller expects entry Index to hold.
    // Diameters from MinDiameter to MaxDiameter at a whole-number painter
    // scale come from the prepared images; others are drawn by the painter
    // with a brush kept per colour, discs of hundreds of pixels and more cut
    // to what the device can show. Returns false when Index is not an entry
    // holding Color, and the caller draws the disc itself (only the part of
    // a huge one that can show is drawn here even then).
    bool Draw(QPainter &Painter, int Left, int Top, int Diameter, int Index, TColor Color);
    // The same with Target read from Painter once for the paint (see
    // TPaintTarget): a disc from the prepared images then makes no call into
    // the painter where Target lets it be blended directly.
    bool Draw(QPainter &Painter, const TPaintTarget &Target, int Left, int Top, int Diameter, int Index,
              TColor Color);

    // The set drawn from last; null before the first draw after Build.
    const std::shared_ptr<TDiscSet> &Set() const { return FSets[FScale]; }
    // The set held for Scale (1 to 4); null when none is.
    std::shared_ptr<TDiscSet> Held(int Scale) const;

private:
    void DrawPainterDisc(QPainter &Painter, int Left, int Top, int Diameter, const QBrush &Brush);
    void DrawLargeDisc(QPainter &Painter, int Left, int Top, int Diameter, const QBrush &Brush);
    // Draws from the set of Scale from now on, found or made if not held.
    void SwitchTo(int Scale);
    void ReleaseUnused(TClock::time_point Now);

    // By scale; entry 0 stays null and is the current one before any draw.
    std::shared_ptr<TDiscSet> FSets[DiscMaxScale + 1];
    // When each set other than the current one was last drawn from.
    TClock::time_point FLastDrawn[DiscMaxScale + 1] = {};
    int FScale = 0;
    int FHeld = 0;
    TClock::duration FKeepUnused = DefaultKeepUnused;
    TColor FColors[MaxColors] = {};
    std::uint8_t FAlpha[MaxColors] = {};
    // Working storage of the huge discs, kept so a frame allocates nothing.
    QPolygonF FPolygon;
    QPolygonF FSpare;
    int FCount = 0;
    int FExpectMin = MinDiameter;
    int FExpectMax = MaxDiameter;
};

} // namespace LumitraHost
