// TDiscCache: antialiased discs prepared once per set of colours (a clock's
// shade ramp), so that a frame draws each dot as one small image blit instead
// of rasterising an ellipse. Rasterised at the first draw after the colours
// change, at the painter's whole-number pixel scale (again when that scale
// changes), never per frame; drawing from it allocates nothing, for dots of
// any size.
#pragma once

#include "HostGlobal.h"
#include "TColor.h"

#include <QtGui/QBrush>
#include <QtGui/QImage>
#include <QtGui/QPolygonF>

class QPainter;

namespace LumitraHost {

class LUMITRA_EXPORT TDiscCache
{
public:
    static constexpr int MinDiameter = 3;
    static constexpr int MaxDiameter = 16;
    static constexpr int MaxColors = 65;

    // Takes the Count colours whose discs, every diameter from MinDiameter to
    // MaxDiameter, are prepared at the next draw.
    void Build(const TColor *Colors, int Count);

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

    // For a front that draws the discs itself (a scene graph): the prepared
    // discs as one image at a whole-number pixel Scale (1 to 4), rasterised
    // now if the colours or the scale changed, with its device pixel ratio
    // set to the scale. Empty before Build.
    const QImage &Atlas(int Scale);
    // Where the disc of colour entry Index and the given diameter lies in
    // Atlas(), in image pixels; empty for an index or diameter it lacks.
    QRect AtlasCell(int Diameter, int Index) const;
    // Changes whenever Atlas() is rasterised again.
    unsigned AtlasRevision() const { return FAtlasRevision; }

private:
    void Rasterise(int Scale);
    void DrawPainterDisc(QPainter &Painter, int Left, int Top, int Diameter, const QBrush &Brush);
    void DrawLargeDisc(QPainter &Painter, int Left, int Top, int Diameter, const QBrush &Brush);

    // One band per diameter, one cell per colour: band d starts at row
    // FBandTop[d] (in device pixels) and holds cells Scale x d wide.
    QImage FAtlas;
    TColor FColors[MaxColors] = {};
    QBrush FBrushes[MaxColors];
    // Working storage of the huge discs, kept so a frame allocates nothing.
    QPolygonF FPolygon;
    QPolygonF FSpare;
    int FCount = 0;
    int FScale = 0;
    int FBandTop[MaxDiameter + 1] = {};
    unsigned FAtlasRevision = 0;
};

} // namespace LumitraHost
