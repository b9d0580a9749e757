// TDiscCache: antialiased discs prepared once per set of colours (a clock's
// shade ramp), so that a frame draws each dot as one small image blit instead
// of rasterising an ellipse. Rasterised at the first draw after the colours
// change, at the painter's whole-number pixel scale (again when that scale
// changes), never per frame; drawing from it allocates nothing.
#pragma once

#include "HostGlobal.h"
#include "TColor.h"

#include <QtGui/QImage>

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
    // Top, Diameter). Color is what the caller expects entry Index to hold; a
    // disagreement, a size or index not prepared, or a painter transform that
    // is not a whole-number scale returns false, so the caller draws the disc
    // itself. Discs of hundreds of pixels and more are drawn here too, cut to
    // what the device can show.
    bool Draw(QPainter &Painter, int Left, int Top, int Diameter, int Index, TColor Color);

private:
    void Rasterise(int Scale);

    // One band per diameter, one cell per colour: band d starts at row
    // FBandTop[d] (in device pixels) and holds cells Scale x d wide.
    QImage FAtlas;
    TColor FColors[MaxColors] = {};
    int FCount = 0;
    int FScale = 0;
    int FBandTop[MaxDiameter + 1] = {};
};

} // namespace LumitraHost
