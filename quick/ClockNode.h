// The scene-graph side of LumitraClock: the background colour, the picture,
// and every dot of a frame in one node, built from what the engine drew.
#pragma once

#include "TColor.h"

#include <QtCore/QByteArray>
#include <QtCore/QRectF>
#include <QtGui/QColor>
#include <QtGui/QImage>
#include <QtQuick/QSGNode>

class QQuickWindow;
class QSGGeometry;
class QSGGeometryNode;
class QSGImageNode;
class QSGRectangleNode;
class QSGTexture;
class QSGTextureMaterial;

namespace LumitraHost {
class TDiscCache;
}

namespace LumitraQuick {

// One dot as the engine drew it: its square and its ramp entry.
struct TDot
{
    int X1, Y1, X2, Y2;
    int Index;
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
    // The prepared discs and the key they are shared under (the ramp and
    // the pixel scale).
    LumitraHost::TDiscCache *Discs = nullptr;
    int Scale = 1;
    QByteArray DiscKey;
};

class TClockNode : public QSGNode
{
public:
    explicit TClockNode(QQuickWindow *Window);
    ~TClockNode() override;
    TClockNode(const TClockNode &) = delete;
    TClockNode &operator=(const TClockNode &) = delete;

    void Update(const TFrame &Frame);

    // Whether the dots are one textured geometry node (false: the software
    // backend, one image node per dot).
    bool Batched() const { return FBatched; }

private:
    void UpdateDiscTexture(const TFrame &Frame);
    void UpdatePicture(const TFrame &Frame);
    void UpdateBatched(const TFrame &Frame);
    void UpdateSoftware(const TFrame &Frame);

    QQuickWindow *FWindow;
    bool FBatched;
    QSGRectangleNode *FBackground;
    QSGImageNode *FPicture = nullptr;
    QSGTexture *FPictureTexture = nullptr;
    quint64 FPictureRevision = 0;
    const QImage *FPictureImage = nullptr;

    QSGTexture *FDiscTexture = nullptr;
    QByteArray FDiscKey;
    QSizeF FAtlasSize;

    QSGGeometryNode *FDots = nullptr;
    QSGGeometry *FGeometry = nullptr;
    QSGTextureMaterial *FMaterial = nullptr;

    QSGNode *FDotGroup = nullptr;
    QSGImageNode *FDotNodes[TFrame::MaxDots] = {};
    int FShown = 0;
};

} // namespace LumitraQuick
