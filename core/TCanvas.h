// TCanvas: the drawing surface a control paints on, a thin wrapper over the
// QPainter that is active during one paint (or over a bitmap's image).
#pragma once

#include "LumitraCoreGlobal.h"
#include "TColor.h"

#include <QtCore/QRect>
#include <functional>
#include <mutex>

class QPainter;
class QImage;

namespace LumitraHost {

class TGraphic;
class TDiscCache;

enum TBrushStyle : std::uint8_t { bsSolid = 0, bsClear = 1 };

// The smallest dot, in pixels, that a clock asks a canvas to draw; smaller
// ones would not read as round.
inline constexpr int MinDotSize = 3;

class LUMITRA_CORE_EXPORT TBrush
{
public:
    TColor Color() const { return FColor; }
    // Choosing a colour makes the brush solid, whatever its style was.
    void SetColor(TColor Value)
    {
        FColor = Value;
        FStyle = bsSolid;
    }
    TBrushStyle Style() const { return FStyle; }
    void SetStyle(TBrushStyle Value) { FStyle = Value; }

private:
    TColor FColor = MakeTColor(0xFFFFFF);
    TBrushStyle FStyle = bsSolid;
};

class LUMITRA_CORE_EXPORT TPen
{
public:
    TColor Color() const { return FColor; }
    void SetColor(TColor Value) { FColor = Value; }

private:
    TColor FColor = MakeTColor(0);
};

// What the painter bound to a canvas lets a dot do, read from the painter
// once per paint (at the first dot after it is bound), so that a dot makes
// no call into the painter to learn it. The painter's transform, clip,
// opacity and composition mode must stay as they were at the first dot
// until it is unbound; every caller's paint sets them before its dots.
struct LUMITRA_CORE_EXPORT TPaintTarget
{
    // Whether it was read for the painter bound now.
    bool Known = false;
    // The part of the device that can show anything, in the painter's
    // logical coordinates, with a margin: nothing beyond it is drawn. Empty
    // where nothing can show.
    QRect Visible;
    // A whole-number device scale from 1 to 4 with whole-pixel offsets, at
    // which the prepared discs are exact; 0 for any other transform.
    int Scale = 0;
    double Dx = 0, Dy = 0;
    // Where the raster engine draws straight into an image of 32-bit
    // pixels, source over, at full opacity, clipped at most to one
    // rectangle: its pixels, and the device rectangle that may be written.
    // Null where every disc goes through the painter.
    uchar *Bits = nullptr;
    qsizetype Stride = 0;
    QRect Bounds;

    // Read from Painter; the image's pixels only when Blend is true.
    static TPaintTarget Read(QPainter &Painter, bool Blend);
};

class LUMITRA_CORE_EXPORT TCanvas
{
public:
    // Sees every Ellipse call with its rectangle and brush colour; used by
    // the trace of the command-line renderer and by tests.
    using EllipseObserver = std::function<void(int X1, int Y1, int X2, int Y2, TColor BrushColor)>;
    // The same, with the entry of the prepared discs' colours the dot was
    // drawn with (-1 for none): for fronts that draw the discs themselves.
    using DiscObserver = std::function<void(int X1, int Y1, int X2, int Y2, TColor BrushColor, int DiscIndex)>;

    TCanvas() = default;
    TCanvas(const TCanvas &) = delete;
    TCanvas &operator=(const TCanvas &) = delete;

    // Recursive: the thread that holds the lock may take it again.
    void Lock() { FLock.lock(); }
    void Unlock() { FLock.unlock(); }

    TBrush &Brush() { return FBrush; }
    TPen &Pen() { return FPen; }

    // The painter drawn on; null outside a paint. Not owned.
    QPainter *Painter() const { return FPainter; }
    // Binding a painter, or none, reads its state again at the next dot.
    void SetPainter(QPainter *Value)
    {
        FPainter = Value;
        FTarget = TPaintTarget();
    }

    // The image behind a bitmap's canvas, the source of CopyRect. Not owned.
    const QImage *SourceImage() const { return FImage; }
    void SetSourceImage(const QImage *Value) { FImage = Value; }

    void SetEllipseObserver(EllipseObserver Value) { FObserver = std::move(Value); }
    void SetDiscObserver(DiscObserver Value) { FDiscObserver = std::move(Value); }
    // Prepared discs that Ellipse may draw from; not owned, may be null.
    void SetDiscs(TDiscCache *Value)
    {
        FDiscs = Value;
        FTarget = TPaintTarget();
    }

    // The ellipse inscribed in the rectangle (X1, Y1)-(X2, Y2), right and
    // bottom just outside; filled with the brush, outlined with the pen.
    void Ellipse(int X1, int Y1, int X2, int Y2);
    // The same, where the brush colour is entry DiscIndex of the colours the
    // prepared discs were made from: a round disc of one colour is then drawn
    // from them directly.
    void Ellipse(int X1, int Y1, int X2, int Y2, int DiscIndex);
    void Draw(int X, int Y, const TGraphic *Graphic);
    void StretchDraw(const QRect &Dest, const TGraphic *Graphic);
    // Copies Source of SourceCanvas onto Dest, scaled to Dest's size.
    void CopyRect(const QRect &Dest, const TCanvas *SourceCanvas, const QRect &Source);

private:
    std::recursive_mutex FLock;
    TBrush FBrush;
    TPen FPen;
    QPainter *FPainter = nullptr;
    const QImage *FImage = nullptr;
    EllipseObserver FObserver;
    DiscObserver FDiscObserver;
    TDiscCache *FDiscs = nullptr;
    TPaintTarget FTarget;
};

// Rectangles are given as left, top, right, bottom with right and bottom just
// outside; this builds the QRect for them without overflowing.
LUMITRA_CORE_EXPORT QRect RectFromEdges(int Left, int Top, int Right, int Bottom);

} // namespace LumitraHost
