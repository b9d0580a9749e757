// TDiscCache: antialiased discs prepared once per shade ramp, so that a frame
// draws each dot as one small image blit instead of rasterising an ellipse.
// Prepared once after each ramp change (and when the painter's pixel scale
// changes), never per frame; drawing from it allocates nothing, for dots of
// any size.
#pragma once

#include "HostGlobal.h"
#include "TColor.h"

#include <QtGui/QBrush>
#include <QtGui/QImage>
#include <QtGui/QPolygonF>

class QPainter;

class LUMITRA_EXPORT TDiscCache
{
public:
    static constexpr int MinDiameter = 3;
    static constexpr int MaxDiameter = 16;
    static constexpr int MaxColors = 65;

    // Takes the Count colours whose discs, every diameter from MinDiameter to
    // MaxDiameter, are prepared at the next draw, at Scale device pixels per
    // logical pixel (or the painter's own whole-number scale).
    void Build(const LumitraHost::TColor *Colors, int Count, int Scale);

    // Draws the disc inscribed in the square (Left, Top, Diameter) in Color,
    // allocating nothing once the painter has drawn a disc of that size.
    // Diameters from MinDiameter to MaxDiameter at a whole-number painter
    // scale come from the prepared images; others are drawn by the painter
    // with a brush kept per colour, discs of hundreds of pixels and more cut
    // to what the device can show. Returns false for a colour not in the
    // ramp, which the caller draws itself unless the disc is huge.
    bool Draw(QPainter &Painter, int Left, int Top, int Diameter, LumitraHost::TColor Color);


private:
    int ColorIndex(LumitraHost::TColor Color);
    void Rasterise(int Scale);
    void DrawPainterDisc(QPainter &Painter, int Left, int Top, int Diameter, const QBrush &Brush);
    void DrawLargeDisc(QPainter &Painter, int Left, int Top, int Diameter, const QBrush &Brush);

    // One band per diameter, one cell per colour: band d starts at row
    // FBandTop[d] (in device pixels) and holds cells Scale x d wide.
    QImage FAtlas;
    LumitraHost::TColor FColors[MaxColors] = {};
    QBrush FBrushes[MaxColors];
    // Working storage of the huge discs, kept so a frame allocates nothing.
    QPolygonF FPolygon;
    QPolygonF FSpare;
    int FCount = 0;
    int FScale = 0;
    int FHint = 0;
    int FBandTop[MaxDiameter + 1] = {};
};
