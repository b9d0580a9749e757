// The scene-graph side of LumitraClock: the background colour, the picture,
// and every dot of a frame in one node, built from what the engine drew.
#pragma once

#include "TColor.h"
#include "TDiscCache.h"

#include <QtCore/QRectF>
#include <QtGui/QColor>
#include <QtGui/QImage>
#include <QtQuick/QSGNode>

#include <memory>

class QQuickWindow;
class QSGGeometry;
class QSGGeometryNode;
class QSGImageNode;
class QSGRectangleNode;
class QSGTexture;
class QSGTextureMaterial;

namespace LumitraQuick {

// One dot as the engine drew it: its square, its ramp entry and colour.
struct TDot
{
    int X1, Y1, X2, Y2;
    int Index;
    LumitraHost::TColor Color;
};

// What one frame shows; filled on the GUI thread, read on the render thread
// while the GUI thread waits.
struct TFrame
{
    static constexpr int MaxDots = 150;
    TDot Dots[MaxDots];
    int Count = 0;
    QSizeF Size;
    QColor Background;
    // The picture, where it lands in the item and the part of it shown.
    const QImage *Picture = nullptr;
    quint64 PictureRevision = 0;
    QRectF PictureTarget;
    QRectF PictureSource;
    // The prepared discs of the ramp at the window's pixel scale, shared
    // with every clock of these colours and scale.
    std::shared_ptr<LumitraHost::TDiscSet> Discs;
    // The dot diameters the clock can draw, prepared ahead where the dots
    // are drawn with the painter.
    int MinDiameter = 3;
    int MaxDiameter = 16;
    // Where the dots are one textured geometry: the set's atlas holding at
    // least those diameters and every one this frame draws.
    std::shared_ptr<const LumitraHost::TDiscSet::TAtlas> Atlas;
};

// Disc textures alive in the process, one per atlas and window while any
// clock draws from it.
int LiveDiscTextures();

class TClockNode : public QSGNode
{
public:
    explicit TClockNode(QQuickWindow *Window);
    ~TClockNode() override;
    TClockNode(const TClockNode &) = delete;
    TClockNode &operator=(const TClockNode &) = delete;

    void Update(const TFrame &Frame);

    // Whether the dots are one textured geometry node (false: the software
    // backend, one render node drawing them with the painter).
    bool Batched() const { return FBatched; }

private:
    void UpdateDiscTexture(const TFrame &Frame);
    void UpdatePicture(const TFrame &Frame);
    void UpdateBatched(const TFrame &Frame);

    QQuickWindow *FWindow;
    bool FBatched;
    QSGRectangleNode *FBackground;
    QSGImageNode *FPicture = nullptr;
    QSGTexture *FPictureTexture = nullptr;
    quint64 FPictureRevision = 0;
    const QImage *FPictureImage = nullptr;

    // The atlas the disc texture was made from; the texture is shared by
    // the clocks of the window that draw from the same atlas.
    std::shared_ptr<const LumitraHost::TDiscSet::TAtlas> FAtlas;
    QSGTexture *FDiscTexture = nullptr;
    QSizeF FAtlasSize;

    QSGGeometryNode *FDots = nullptr;
    QSGGeometry *FGeometry = nullptr;
    QSGTextureMaterial *FMaterial = nullptr;
    int FShown = 0;

    // The software backend's dots.
    class TPaintedDots;
    TPaintedDots *FPainted = nullptr;
};

} // namespace LumitraQuick
