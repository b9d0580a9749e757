#include "ClockNode.h"
#include "TCanvas.h"
#include "TDiscCache.h"

#include <QtGui/QPainter>
#include <QtQuick/QQuickWindow>
#include <QtQuick/QSGGeometryNode>
#include <QtQuick/QSGImageNode>
#include <QtQuick/QSGRectangleNode>
#include <QtQuick/QSGRenderNode>
#include <QtQuick/QSGRendererInterface>
#include <QtQuick/QSGTextureMaterial>

#include <algorithm>
#include <climits>
#include <map>
#include <mutex>
#include <utility>

namespace LumitraQuick {

namespace {

// The disc texture of an atlas in a window, shared by the window's clocks
// that draw from that atlas; a texture belongs to its window's graphics
// context. When a set's atlas is replaced by a larger one, each clock takes
// the new one's texture with its next frame, and the old texture goes with
// its last user. An entry holds its atlas, so no other atlas can take the
// address while the entry lives.
class TDiscTextures
{
public:
    using TAtlas = LumitraHost::TDiscSet::TAtlas;

    static QSGTexture *Acquire(QQuickWindow *Window, const std::shared_ptr<const TAtlas> &Atlas)
    {
        std::lock_guard Lock(Mutex());
        TEntry &E = Map()[{Window, Atlas.get()}];
        if (!E.Texture) {
            E.Atlas = Atlas;
            E.Texture = Window->createTextureFromImage(Atlas->Image(), QQuickWindow::TextureHasAlphaChannel);
        }
        ++E.Users;
        return E.Texture;
    }

    static void Release(QQuickWindow *Window, const TAtlas *Atlas)
    {
        std::lock_guard Lock(Mutex());
        const auto It = Map().find({Window, Atlas});
        if (It == Map().end() || --It->second.Users > 0)
            return;
        delete It->second.Texture;
        Map().erase(It);
    }

    static int Live()
    {
        std::lock_guard Lock(Mutex());
        return int(Map().size());
    }

private:
    struct TEntry
    {
        std::shared_ptr<const TAtlas> Atlas;
        QSGTexture *Texture = nullptr;
        int Users = 0;
    };
    using TMap = std::map<std::pair<QQuickWindow *, const TAtlas *>, TEntry>;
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

int LiveDiscTextures()
{
    return TDiscTextures::Live();
}

// The dots on the software backend: one node that draws them all with the
// backend's painter, through the widget's canvas and prepared discs, so the
// pixels are the widget's.
class TClockNode::TPaintedDots : public QSGRenderNode
{
public:
    explicit TPaintedDots(QQuickWindow *Window) : FWindow(Window) { FCanvas.SetDiscs(&FDiscs); }

    void Update(const TFrame &Frame)
    {
        if (Frame.Discs && Frame.Discs != FSet) {
            FSet = Frame.Discs;
            LumitraHost::TColor Ramp[LumitraHost::DiscMaxColors];
            for (int I = 0; I < FSet->Count(); ++I)
                Ramp[I] = FSet->Color(I);
            FDiscs.Build(Ramp, FSet->Count(), FSet->Alphas());
        }
        FDiscs.Expect(Frame.MinDiameter, Frame.MaxDiameter);
        FCount = std::clamp(Frame.Count, 0, int(TFrame::MaxDots));
        std::copy(Frame.Dots, Frame.Dots + FCount, FDots);
        // The renderer repaints what this frame's dots cover and what the
        // last one's did, not the whole item.
        int Left = INT_MAX, Top = INT_MAX, Right = INT_MIN, Bottom = INT_MIN;
        for (int I = 0; I < FCount; ++I) {
            Left = std::min(Left, FDots[I].X1);
            Top = std::min(Top, FDots[I].Y1);
            Right = std::max(Right, FDots[I].X2);
            Bottom = std::max(Bottom, FDots[I].Y2);
        }
        FRect = FCount > 0 ? QRectF(QPointF(Left, Top), QPointF(Right, Bottom)) & QRectF(QPointF(0, 0), Frame.Size)
                           : QRectF();
        markDirty(QSGNode::DirtyMaterial);
    }

    void render(const RenderState *State) override
    {
        auto *Painter = static_cast<QPainter *>(
            FWindow->rendererInterface()->getResource(FWindow, QSGRendererInterface::PainterResource));
        if (!Painter || !FSet)
            return;
        // The region to paint is in window coordinates: set before the
        // node's own transform. The renderer saves and restores the rest.
        if (const QRegion *Clip = State->clipRegion(); Clip && !Clip->isEmpty())
            Painter->setClipRegion(*Clip, Qt::ReplaceClip);
        Painter->setTransform(matrix() ? matrix()->toTransform() : QTransform());
        Painter->setOpacity(inheritedOpacity());
        FCanvas.SetPainter(Painter);
        for (int I = 0; I < FCount; ++I) {
            const TDot &D = FDots[I];
            FCanvas.Brush().SetColor(D.Color);
            FCanvas.Pen().SetColor(D.Color);
            FCanvas.Ellipse(D.X1, D.Y1, D.X2, D.Y2, D.Index);
        }
        FCanvas.SetPainter(nullptr);
    }

    StateFlags changedStates() const override { return {}; }
    RenderingFlags flags() const override { return BoundedRectRendering; }
    QRectF rect() const override { return FRect; }

private:
    QQuickWindow *FWindow;
    std::shared_ptr<LumitraHost::TDiscSet> FSet;
    LumitraHost::TDiscCache FDiscs;
    LumitraHost::TCanvas FCanvas;
    TDot FDots[TFrame::MaxDots];
    int FCount = 0;
    QRectF FRect;
};

TClockNode::TClockNode(QQuickWindow *Window)
    : FWindow(Window),
      FBatched(Window->rendererInterface()->graphicsApi() != QSGRendererInterface::Software),
      FBackground(Window->createRectangleNode())
{
    appendChildNode(FBackground);
    if (!FBatched) {
        FPainted = new TPaintedDots(Window);
        appendChildNode(FPainted);
        return;
    }
    // Room for the most dots a frame has, taken once; unused quads are left
    // empty.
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
}

TClockNode::~TClockNode()
{
    // The dots join the tree with the first texture; until then they are
    // not owned by it.
    if (FDots && !FDots->parent())
        delete FDots;
    delete FPictureTexture;
    if (FDiscTexture)
        TDiscTextures::Release(FWindow, FAtlas.get());
}

void TClockNode::Update(const TFrame &Frame)
{
    // A node set at all is repainted whole by the software backend, even
    // to the same values.
    if (const QRectF Rect(QPointF(0, 0), Frame.Size); FBackground->rect() != Rect)
        FBackground->setRect(Rect);
    if (FBackground->color() != Frame.Background)
        FBackground->setColor(Frame.Background);
    UpdatePicture(Frame);
    if (FBatched) {
        UpdateDiscTexture(Frame);
        UpdateBatched(Frame);
    } else {
        FPainted->Update(Frame);
    }
}

void TClockNode::UpdateDiscTexture(const TFrame &Frame)
{
    if (FDiscTexture && FAtlas == Frame.Atlas)
        return;
    if (FDiscTexture)
        TDiscTextures::Release(FWindow, FAtlas.get());
    FDiscTexture = nullptr;
    FAtlas = Frame.Atlas;
    if (!FAtlas || !Frame.Discs || Frame.Discs->Count() == 0)
        return;
    FDiscTexture = TDiscTextures::Acquire(FWindow, FAtlas);
    FAtlasSize = QSizeF(FAtlas->Image().size());
    FMaterial->setTexture(FDiscTexture);
    FDots->markDirty(QSGNode::DirtyMaterial);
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
    if (FPicture->rect() != Frame.PictureTarget)
        FPicture->setRect(Frame.PictureTarget);
    if (FPicture->sourceRect() != Frame.PictureSource)
        FPicture->setSourceRect(Frame.PictureSource);
}

void TClockNode::UpdateBatched(const TFrame &Frame)
{
    if (!FDots->parent())
        appendChildNode(FDots);
    QSGGeometry::TexturedPoint2D *V = FGeometry->vertexDataAsTexturedPoint2D();
    const int Count = FDiscTexture ? std::clamp(Frame.Count, 0, int(TFrame::MaxDots)) : 0;
    const double Width = FAtlasSize.width(), Height = FAtlasSize.height();
    for (int I = 0; I < TFrame::MaxDots; ++I, V += VerticesPerDot) {
        if (I >= Count) {
            if (I >= FShown)
                break;
            std::fill_n(V, VerticesPerDot, QSGGeometry::TexturedPoint2D{0, 0, 0, 0});
            continue;
        }
        const TDot &D = Frame.Dots[I];
        // Dots larger than the prepared ones are the largest disc scaled.
        const QRect Cell = FAtlas->Cell(std::min(D.X2 - D.X1, LumitraHost::DiscMaxDiameter), D.Index);
        const float L = float(Cell.x() / Width), R = float((Cell.x() + Cell.width()) / Width);
        const float T = float(Cell.y() / Height), B = float((Cell.y() + Cell.height()) / Height);
        V[0].set(float(D.X1), float(D.Y1), L, T);
        V[1].set(float(D.X2), float(D.Y1), R, T);
        V[2].set(float(D.X1), float(D.Y2), L, B);
        V[3].set(float(D.X2), float(D.Y2), R, B);
    }
    FShown = Count;
    FDots->markDirty(QSGNode::DirtyGeometry);
}

} // namespace LumitraQuick
