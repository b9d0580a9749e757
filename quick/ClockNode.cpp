#include "ClockNode.h"
#include "TDiscCache.h"

#include <QtQuick/QQuickWindow>
#include <QtQuick/QSGGeometryNode>
#include <QtQuick/QSGImageNode>
#include <QtQuick/QSGRectangleNode>
#include <QtQuick/QSGRendererInterface>
#include <QtQuick/QSGTextureMaterial>

#include <algorithm>
#include <map>
#include <mutex>
#include <utility>

namespace LumitraQuick {

namespace {

// Disc textures shared by every clock of a window with the same ramp and
// pixel scale; a texture belongs to its window's graphics context.
class TDiscTextures
{
public:
    static QSGTexture *Acquire(QQuickWindow *Window, const QByteArray &Key, const QImage &Atlas)
    {
        std::lock_guard Lock(Mutex());
        TEntry &E = Map()[{Window, Key}];
        if (!E.Texture)
            E.Texture = Window->createTextureFromImage(Atlas, QQuickWindow::TextureHasAlphaChannel);
        ++E.Users;
        return E.Texture;
    }

    static void Release(QQuickWindow *Window, const QByteArray &Key)
    {
        std::lock_guard Lock(Mutex());
        const auto It = Map().find({Window, Key});
        if (It == Map().end() || --It->second.Users > 0)
            return;
        delete It->second.Texture;
        Map().erase(It);
    }

private:
    struct TEntry
    {
        QSGTexture *Texture = nullptr;
        int Users = 0;
    };
    using TMap = std::map<std::pair<QQuickWindow *, QByteArray>, TEntry>;
    static TMap &Map()
    {
        static TMap M;
        return M;
    }
    static std::mutex &Mutex()
    {
        static std::mutex M;
        return M;
    }
};

constexpr int VerticesPerDot = 4;
constexpr int IndicesPerDot = 6;

} // namespace

TClockNode::TClockNode(QQuickWindow *Window)
    : FWindow(Window),
      FBatched(Window->rendererInterface()->graphicsApi() != QSGRendererInterface::Software),
      FBackground(Window->createRectangleNode())
{
    appendChildNode(FBackground);
    if (FBatched) {
        // Room for the most dots a frame has, taken once; unused quads are
        // left empty.
        FGeometry = new QSGGeometry(QSGGeometry::defaultAttributes_TexturedPoint2D(), TFrame::MaxDots * VerticesPerDot,
                                    TFrame::MaxDots * IndicesPerDot, QSGGeometry::UnsignedShortType);
        FGeometry->setDrawingMode(QSGGeometry::DrawTriangles);
        quint16 *Indices = FGeometry->indexDataAsUShort();
        for (int I = 0; I < TFrame::MaxDots; ++I) {
            const quint16 V = quint16(I * VerticesPerDot);
            const quint16 Quad[IndicesPerDot] = {V, quint16(V + 1), quint16(V + 2), quint16(V + 2), quint16(V + 1),
                                                 quint16(V + 3)};
            std::copy(Quad, Quad + IndicesPerDot, Indices + I * IndicesPerDot);
        }
        std::fill_n(FGeometry->vertexDataAsTexturedPoint2D(), TFrame::MaxDots * VerticesPerDot,
                    QSGGeometry::TexturedPoint2D{0, 0, 0, 0});
        FMaterial = new QSGTextureMaterial;
        FMaterial->setFiltering(QSGTexture::Linear);
        FDots = new QSGGeometryNode;
        FDots->setGeometry(FGeometry);
        FDots->setMaterial(FMaterial);
        FDots->setFlags(QSGNode::OwnsGeometry | QSGNode::OwnsMaterial);
    } else {
        FDotGroup = new QSGNode;
    }
}

TClockNode::~TClockNode()
{
    // Dots not in the tree are not owned by it.
    for (int I = FShown; I < TFrame::MaxDots; ++I)
        delete FDotNodes[I];
    if (FDots && !FDots->parent())
        delete FDots;
    if (FDotGroup && !FDotGroup->parent())
        delete FDotGroup;
    delete FPictureTexture;
    if (FDiscTexture)
        TDiscTextures::Release(FWindow, FDiscKey);
}

void TClockNode::Update(const TFrame &Frame)
{
    FBackground->setRect(QRectF(QPointF(0, 0), Frame.Size));
    FBackground->setColor(Frame.Background);
    UpdatePicture(Frame);
    UpdateDiscTexture(Frame);
    if (FBatched)
        UpdateBatched(Frame);
    else
        UpdateSoftware(Frame);
}

void TClockNode::UpdateDiscTexture(const TFrame &Frame)
{
    if (FDiscTexture && FDiscKey == Frame.DiscKey)
        return;
    const QImage &Atlas = Frame.Discs->Atlas(Frame.Scale);
    if (FDiscTexture)
        TDiscTextures::Release(FWindow, FDiscKey);
    FDiscTexture = nullptr;
    if (Atlas.isNull())
        return;
    FDiscKey = Frame.DiscKey;
    FDiscTexture = TDiscTextures::Acquire(FWindow, FDiscKey, Atlas);
    FAtlasSize = QSizeF(Atlas.size());
    if (FMaterial)
        FMaterial->setTexture(FDiscTexture);
    for (QSGImageNode *Node : FDotNodes)
        if (Node)
            Node->setTexture(FDiscTexture);
}

void TClockNode::UpdatePicture(const TFrame &Frame)
{
    const bool Show = Frame.Picture && !Frame.Picture->isNull() && !Frame.PictureTarget.isEmpty()
                      && !Frame.PictureSource.isEmpty();
    if (!Show) {
        if (FPicture) {
            removeChildNode(FPicture);
            delete FPicture;
            FPicture = nullptr;
        }
        return;
    }
    if (!FPictureTexture || FPictureRevision != Frame.PictureRevision || FPictureImage != Frame.Picture) {
        delete FPictureTexture;
        FPictureTexture = FWindow->createTextureFromImage(*Frame.Picture, QQuickWindow::TextureHasAlphaChannel);
        FPictureRevision = Frame.PictureRevision;
        FPictureImage = Frame.Picture;
        if (FPicture)
            FPicture->setTexture(FPictureTexture);
    }
    if (!FPicture) {
        FPicture = FWindow->createImageNode();
        FPicture->setTexture(FPictureTexture);
        FPicture->setFiltering(QSGTexture::Linear);
        insertChildNodeAfter(FPicture, FBackground);
    }
    FPicture->setRect(Frame.PictureTarget);
    FPicture->setSourceRect(Frame.PictureSource);
}

void TClockNode::UpdateBatched(const TFrame &Frame)
{
    if (!FDots->parent())
        appendChildNode(FDots);
    QSGGeometry::TexturedPoint2D *V = FGeometry->vertexDataAsTexturedPoint2D();
    const int Count = FDiscTexture ? std::min(Frame.Count, int(TFrame::MaxDots)) : 0;
    for (int I = 0; I < TFrame::MaxDots; ++I, V += VerticesPerDot) {
        if (I >= Count) {
            if (I >= FShown)
                break;
            std::fill_n(V, VerticesPerDot, QSGGeometry::TexturedPoint2D{0, 0, 0, 0});
            continue;
        }
        const TDot &D = Frame.Dots[I];
        // Dots larger than the prepared ones are the largest disc scaled.
        const QRectF Cell = Frame.Discs->AtlasCell(std::min(D.X2 - D.X1, LumitraHost::TDiscCache::MaxDiameter),
                                                   D.Index);
        const float L = float(Cell.left() / FAtlasSize.width()), R = float(Cell.right() / FAtlasSize.width());
        const float T = float(Cell.top() / FAtlasSize.height()), B = float(Cell.bottom() / FAtlasSize.height());
        V[0].set(float(D.X1), float(D.Y1), L, T);
        V[1].set(float(D.X2), float(D.Y1), R, T);
        V[2].set(float(D.X1), float(D.Y2), L, B);
        V[3].set(float(D.X2), float(D.Y2), R, B);
    }
    FShown = Count;
    FDots->markDirty(QSGNode::DirtyGeometry);
}

void TClockNode::UpdateSoftware(const TFrame &Frame)
{
    if (!FDotGroup->parent())
        appendChildNode(FDotGroup);
    const int Count = FDiscTexture ? std::min(Frame.Count, int(TFrame::MaxDots)) : 0;
    for (int I = 0; I < Count; ++I) {
        QSGImageNode *&Node = FDotNodes[I];
        if (!Node) {
            Node = FWindow->createImageNode();
            Node->setFiltering(QSGTexture::Linear);
            Node->setTexture(FDiscTexture);
        }
        if (I >= FShown)
            FDotGroup->appendChildNode(Node);
        const TDot &D = Frame.Dots[I];
        Node->setRect(QRectF(D.X1, D.Y1, D.X2 - D.X1, D.Y2 - D.Y1));
        Node->setSourceRect(
            QRectF(Frame.Discs->AtlasCell(std::min(D.X2 - D.X1, LumitraHost::TDiscCache::MaxDiameter), D.Index)));
    }
    // Nodes past this frame's dots leave the tree (kept for later frames,
    // in order, so the tree stays far to near).
    for (int I = Count; I < FShown; ++I) {
        FDotNodes[I]->setFlag(QSGNode::OwnedByParent, false);
        FDotGroup->removeChildNode(FDotNodes[I]);
    }
    for (int I = 0; I < Count; ++I)
        FDotNodes[I]->setFlag(QSGNode::OwnedByParent, true);
    FShown = Count;
}

} // namespace LumitraQuick
