#include "TDiscCache.h"

#include <QtGui/QPaintEngine>
#include <QtGui/QPainter>
#include <QtGui/QPolygonF>
#include <algorithm>
#include <array>
#include <climits>
#include <map>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <numbers>

namespace LumitraHost {

namespace {

// Painter scales the cache serves; others (fractional or huge) are drawn by
// the caller.
constexpr int MaxScale = DiscMaxScale;

// Discs up to this size are left to the painter's own ellipse.
constexpr int MaxPainterDiameter = 512;

// The part of the paint device that can show anything, in the painter's
// logical coordinates, with a margin. A widget's painter clips to the
// widget, which may be far larger than the image it is rendered into.
QRectF VisibleRect(QPainter &Painter)
{
    QPaintDevice *Device = Painter.paintEngine() ? Painter.paintEngine()->paintDevice() : Painter.device();
    if (!Device)
        return {};
    // Wide enough whether the device counts its size in pixels or in
    // logical units.
    const double Ratio = std::max(1.0, Device->devicePixelRatio());
    const QRectF Pixels(0, 0, Device->width() * Ratio, Device->height() * Ratio);
    bool Invertible = false;
    const QTransform ToLogical = Painter.deviceTransform().inverted(&Invertible);
    if (!Invertible)
        return {};
    return ToLogical.mapRect(Pixels).adjusted(-2, -2, 2, 2);
}

double DistanceToRect(double X, double Y, const QRectF &R)
{
    const double Dx = std::max({R.left() - X, 0.0, X - R.right()});
    const double Dy = std::max({R.top() - Y, 0.0, Y - R.bottom()});
    return std::hypot(Dx, Dy);
}

// Sutherland-Hodgman against one edge of the rectangle: keeps the side where
// Inside() holds. Out keeps its storage from call to call.
template <typename TInside, typename TCross>
void ClipEdge(const QPolygonF &In, QPolygonF &Out, TInside Inside, TCross Cross)
{
    Out.clear();
    for (qsizetype I = 0; I < In.size(); ++I) {
        const QPointF &A = In[I], &B = In[(I + 1) % In.size()];
        const bool InA = Inside(A), InB = Inside(B);
        if (InA)
            Out << A;
        if (InA != InB)
            Out << Cross(A, B);
    }
}

// Poly clipped to R, left in Poly; Spare is working storage.
void ClipToRect(QPolygonF &Poly, QPolygonF &Spare, const QRectF &R)
{
    const auto AtX = [](const QPointF &A, const QPointF &B, double X) {
        return QPointF(X, A.y() + (B.y() - A.y()) * (X - A.x()) / (B.x() - A.x()));
    };
    const auto AtY = [](const QPointF &A, const QPointF &B, double Y) {
        return QPointF(A.x() + (B.x() - A.x()) * (Y - A.y()) / (B.y() - A.y()), Y);
    };
    ClipEdge(Poly, Spare, [&](const QPointF &P) { return P.x() >= R.left(); },
             [&](const QPointF &A, const QPointF &B) { return AtX(A, B, R.left()); });
    ClipEdge(Spare, Poly, [&](const QPointF &P) { return P.x() <= R.right(); },
             [&](const QPointF &A, const QPointF &B) { return AtX(A, B, R.right()); });
    ClipEdge(Poly, Spare, [&](const QPointF &P) { return P.y() >= R.top(); },
             [&](const QPointF &A, const QPointF &B) { return AtY(A, B, R.top()); });
    ClipEdge(Spare, Poly, [&](const QPointF &P) { return P.y() <= R.bottom(); },
             [&](const QPointF &A, const QPointF &B) { return AtY(A, B, R.bottom()); });
}

// The painter's pen, brush and antialiasing, put back on leaving; unlike
// save() and restore() this allocates nothing.
class TPainterKeep
{
public:
    explicit TPainterKeep(QPainter &P)
        : FPainter(P), FPen(P.pen()), FBrush(P.brush()), FAntialias(P.testRenderHint(QPainter::Antialiasing))
    {
    }
    ~TPainterKeep()
    {
        FPainter.setPen(FPen);
        FPainter.setBrush(FBrush);
        FPainter.setRenderHint(QPainter::Antialiasing, FAntialias);
    }

private:
    QPainter &FPainter;
    QPen FPen;
    QBrush FBrush;
    bool FAntialias;
};


// The sets alive, by colours and scale. An entry leaves with the last holder
// of its set; the registry itself is never destroyed, so a set released
// during the program's exit still finds it.
struct TSetKey
{
    std::array<TColor, DiscMaxColors> Colors{};
    std::array<std::uint8_t, DiscMaxColors> Alpha{};
    int Count = 0;
    int Scale = 0;
    auto operator<=>(const TSetKey &) const = default;
};

struct TRegistry
{
    std::mutex Mutex;
    std::map<TSetKey, std::weak_ptr<TDiscSet>> Sets;
};

TRegistry &Registry()
{
    static TRegistry *const R = new TRegistry;
    return *R;
}

TSetKey MakeKey(const TColor *Colors, int Count, int Scale, const std::uint8_t *Alpha)
{
    TSetKey Key;
    std::copy(Colors, Colors + Count, Key.Colors.begin());
    if (Alpha)
        std::copy(Alpha, Alpha + Count, Key.Alpha.begin());
    else
        std::fill_n(Key.Alpha.begin(), Count, std::uint8_t(255));
    Key.Count = Count;
    Key.Scale = Scale;
    return Key;
}

} // namespace

std::shared_ptr<TDiscSet> TDiscSet::Acquire(const TColor *Colors, int Count, int Scale, const std::uint8_t *Alpha)
{
    Count = std::clamp(Count, 0, DiscMaxColors);
    Scale = std::clamp(Scale, 1, DiscMaxScale);
    const TSetKey Key = MakeKey(Colors, Count, Scale, Alpha);
    TRegistry &R = Registry();
    std::lock_guard<std::mutex> Lock(R.Mutex);
    auto It = R.Sets.find(Key);
    if (It != R.Sets.end()) {
        if (std::shared_ptr<TDiscSet> Alive = It->second.lock())
            return Alive;
    }
    // The last holder takes the entry out, unless a new set has already
    // taken its place.
    std::shared_ptr<TDiscSet> Set(new TDiscSet(Colors, Count, Scale, Alpha), [Key](TDiscSet *Gone) {
        delete Gone;
        TRegistry &R = Registry();
        std::lock_guard<std::mutex> Lock(R.Mutex);
        const auto It = R.Sets.find(Key);
        if (It != R.Sets.end() && It->second.expired())
            R.Sets.erase(It);
    });
    R.Sets[Key] = Set;
    return Set;
}

int TDiscSet::LiveSets()
{
    TRegistry &R = Registry();
    std::lock_guard<std::mutex> Lock(R.Mutex);
    return int(R.Sets.size());
}

TDiscSet::TDiscSet(const TColor *Colors, int Count, int Scale, const std::uint8_t *Alpha)
    : FCount(std::clamp(Count, 0, DiscMaxColors)), FScale(std::clamp(Scale, 1, DiscMaxScale))
{
    std::copy(Colors, Colors + FCount, FColors);
    if (Alpha)
        std::copy(Alpha, Alpha + FCount, FAlpha);
    else
        std::fill_n(FAlpha, FCount, std::uint8_t(255));
    for (int C = 0; C < FCount; ++C) {
        QColor Color = TColorToQColor(FColors[C]);
        Color.setAlpha(FAlpha[C]);
        FBrushes[C] = QBrush(Color);
    }
}

void TDiscSet::Rasterise(int D)
{
    const int Side = FScale * D;
    QImage Band(std::max(1, FCount) * Side, Side, QImage::Format_ARGB32_Premultiplied);
    Band.fill(Qt::transparent);
    {
        QPainter P(&Band);
        P.setRenderHint(QPainter::Antialiasing, true);
        P.setPen(Qt::NoPen);
        for (int C = 0; C < FCount; ++C) {
            P.setBrush(FBrushes[C]);
            P.drawEllipse(QRectF(C * Side, 0, Side, Side));
        }
    }
    Band.setDevicePixelRatio(FScale);
    FBands[D] = std::move(Band);
    FBandBits[D] = FBands[D].constBits();
    FBandStride[D] = FBands[D].bytesPerLine();
    FReady[D].store(true, std::memory_order_release);
}

void TDiscSet::Prepare(int Min, int Max)
{
    std::lock_guard<std::mutex> Lock(FMutex);
    PrepareLocked(Min, Max);
}

void TDiscSet::PrepareLocked(int Min, int Max)
{
    Min = std::max(Min, DiscMinDiameter);
    Max = std::min(Max, DiscMaxDiameter);
    for (int D = Min; D <= Max; ++D)
        if (!FReady[D].load(std::memory_order_relaxed))
            Rasterise(D);
}

TDiscSet::TCell TDiscSet::Cell(int Diameter, int Index)
{
    if (Diameter < DiscMinDiameter || Diameter > DiscMaxDiameter || Index < 0 || Index >= FCount)
        return {};
    if (!FReady[Diameter].load(std::memory_order_acquire))
        Prepare(Diameter, Diameter);
    const int Side = FScale * Diameter;
    return {&FBands[Diameter], QRect(Index * Side, 0, Side, Side), FBandBits[Diameter], FBandStride[Diameter]};
}

qsizetype TDiscSet::Bytes() const
{
    std::lock_guard<std::mutex> Lock(FMutex);
    qsizetype Sum = FAtlas ? FAtlas->Image().sizeInBytes() : 0;
    for (const QImage &Band : FBands)
        Sum += Band.sizeInBytes();
    return Sum;
}

bool TDiscSet::TAtlas::Holds(int Diameter) const
{
    return Diameter >= DiscMinDiameter && Diameter <= DiscMaxDiameter && (FDiameters & (1u << Diameter));
}

QRect TDiscSet::TAtlas::Cell(int Diameter, int Index) const
{
    if (!Holds(Diameter) || Index < 0 || Index >= FCount)
        return {};
    const int Side = FScale * Diameter;
    return QRect(FFirst[Diameter].x() + Index * Side, FFirst[Diameter].y(), Side, Side);
}

std::shared_ptr<const TDiscSet::TAtlas> TDiscSet::CurrentAtlas() const
{
    std::lock_guard<std::mutex> Lock(FMutex);
    return FAtlas;
}

// Copied pixel for pixel from the bands: the texture shows exactly the discs
// the painter draws.
std::shared_ptr<const TDiscSet::TAtlas> TDiscSet::Atlas(int Min, int Max)
{
    if (Min > Max)
        std::swap(Min, Max);
    Min = std::clamp(Min, DiscMinDiameter, DiscMaxDiameter);
    Max = std::clamp(Max, DiscMinDiameter, DiscMaxDiameter);
    // Bits Min to Max.
    const quint32 Wanted = ((2u << Max) - 1) & ~((1u << Min) - 1);
    std::lock_guard<std::mutex> Lock(FMutex);
    if (FAtlas && (FAtlas->FDiameters & Wanted) == Wanted)
        return FAtlas;
    const quint32 Diameters = Wanted | (FAtlas ? FAtlas->FDiameters : 0);
    std::shared_ptr<TAtlas> Made(new TAtlas);
    Made->FCount = FCount;
    Made->FScale = FScale;
    Made->FDiameters = Diameters;
    // The bands held, whole, one under the other from the smallest: the
    // widest sets the width.
    const int Entry = std::max(1, FCount) * FScale;
    int Widest = 0, Height = 0;
    for (int D = DiscMinDiameter; D <= DiscMaxDiameter; ++D)
        if (Diameters & (1u << D)) {
            Widest = D;
            Height += FScale * D;
        }
    QImage Image(Entry * Widest, Height, QImage::Format_ARGB32_Premultiplied);
    Image.fill(Qt::transparent);
    int Top = 0;
    for (int D = DiscMinDiameter; D <= DiscMaxDiameter; ++D) {
        if (!(Diameters & (1u << D)))
            continue;
        Made->FFirst[D] = QPoint(0, Top);
        Top += FScale * D;
        if (FCount == 0)
            continue;
        PrepareLocked(D, D);
        const QImage &Band = FBands[D];
        const qsizetype Bytes = qsizetype(Band.width()) * 4;
        for (int Y = 0; Y < Band.height(); ++Y)
            std::memcpy(Image.scanLine(Made->FFirst[D].y() + Y), Band.constScanLine(Y), size_t(Bytes));
    }
    Image.setDevicePixelRatio(FScale);
    Made->FImage = std::move(Image);
    FAtlas = std::move(Made);
    return FAtlas;
}

// A disc far larger than a dot (a clock seen from almost no distance): only
// the part that can show is drawn, as a polygon whose vertices lie on the
// circle, dense where the edge is visible (chords within 0.02 pixel of the
// arc) and sparse elsewhere. The painter's own ellipse would flatten the
// whole huge curve.
void TDiscCache::DrawLargeDisc(QPainter &Painter, int Left, int Top, int Diameter, const QBrush &Brush)
{
    const QRectF Visible = VisibleRect(Painter);
    if (Visible.isEmpty())
        return;
    const double R = Diameter / 2.0, Cx = Left + R, Cy = Top + R;
    if (DistanceToRect(Cx, Cy, Visible) >= R)
        return;
    TPainterKeep Keep(Painter);
    Painter.setPen(Qt::NoPen);
    Painter.setBrush(Brush);
    const auto Covers = [&](double X, double Y) { return std::hypot(X - Cx, Y - Cy) <= R; };
    if (Covers(Visible.left(), Visible.top()) && Covers(Visible.right(), Visible.top())
        && Covers(Visible.left(), Visible.bottom()) && Covers(Visible.right(), Visible.bottom())) {
        Painter.fillRect(Visible, Brush);
        return;
    }
    Painter.setRenderHint(QPainter::Antialiasing, true);
    // Room for the most vertices the walk makes and the few each clipped
    // edge adds, taken once.
    constexpr qsizetype MaxVertices = 100000;
    FPolygon.reserve(MaxVertices + 16);
    FSpare.reserve(MaxVertices + 16);
    FPolygon.clear();
    constexpr double Turn = 2 * std::numbers::pi;
    for (double Angle = 0; Angle < Turn && FPolygon.size() < MaxVertices;) {
        const double X = Cx + R * std::cos(Angle), Y = Cy + R * std::sin(Angle);
        FPolygon << QPointF(X, Y);
        // A chord may miss its arc by half the distance to the visible
        // part, and no step may carry the arc into it unseen.
        const double Distance = DistanceToRect(X, Y, Visible);
        const double Fine = std::sqrt(8 * 0.02 / R);
        const double Sagitta = std::sqrt(8 * std::max(0.02, Distance / 2) / R);
        Angle += std::min({Sagitta, std::max(Distance / R, Fine), std::numbers::pi / 8});
    }
    ClipToRect(FPolygon, FSpare, Visible);
    if (FPolygon.size() >= 3)
        Painter.drawPolygon(FPolygon);
}

// A disc of a size or at a scale the prepared images do not serve, drawn by
// the painter with a brush made with the ramp.
void TDiscCache::DrawPainterDisc(QPainter &Painter, int Left, int Top, int Diameter, const QBrush &Brush)
{
    TPainterKeep Keep(Painter);
    Painter.setRenderHint(QPainter::Antialiasing, true);
    Painter.setPen(Qt::NoPen);
    Painter.setBrush(Brush);
    Painter.drawEllipse(QRectF(Left, Top, Diameter, Diameter));
}

void TDiscCache::Build(const TColor *Colors, int Count, const std::uint8_t *Alpha)
{
    Count = std::clamp(Count, 0, MaxColors);
    std::uint8_t Opacity[MaxColors];
    if (Alpha)
        std::copy(Alpha, Alpha + Count, Opacity);
    else
        std::fill_n(Opacity, Count, std::uint8_t(255));
    // A ramp worked out again to the same shades: the sets held still serve.
    if (FHeld > 0 && Count == FCount && std::equal(Colors, Colors + Count, FColors)
        && std::equal(Opacity, Opacity + Count, FAlpha))
        return;
    if (Colors != FColors)
        std::copy(Colors, Colors + Count, FColors);
    std::copy(Opacity, Opacity + Count, FAlpha);
    FCount = Count;
    // Found or made at the first draw: a clock that is built and thrown
    // away unpainted (as Designer does) never pays for it, and several ramp
    // changes before a paint cost one look-up.
    for (std::shared_ptr<TDiscSet> &Set : FSets)
        Set.reset();
    FScale = 0;
    FHeld = 0;
}

void TDiscCache::Expect(int Min, int Max)
{
    // Once a frame, so a set of a scale no longer painted at goes even when
    // the scale never changes again. Only a cache holding several sets
    // reads the clock.
    if (FHeld > 1)
        ReleaseUnused(TClock::now());
    Min = std::max(Min, MinDiameter);
    Max = std::min(Max, MaxDiameter);
    if (Min == FExpectMin && Max == FExpectMax)
        return;
    FExpectMin = Min;
    FExpectMax = Max;
    for (const std::shared_ptr<TDiscSet> &Set : FSets)
        if (Set)
            Set->Prepare(Min, Max);
}

std::shared_ptr<TDiscSet> TDiscCache::Held(int Scale) const
{
    return Scale >= 1 && Scale <= DiscMaxScale ? FSets[Scale] : nullptr;
}

void TDiscCache::ReleaseUnused(TClock::time_point Now)
{
    for (int S = 1; S <= DiscMaxScale; ++S) {
        if (S != FScale && FSets[S] && Now - FLastDrawn[S] >= FKeepUnused) {
            FSets[S].reset();
            --FHeld;
        }
    }
}

// Not per dot: only where the painter's scale differs from the last dot's,
// at most twice a frame for a clock painted at two scales in turn.
void TDiscCache::SwitchTo(int Scale)
{
    const TClock::time_point Now = TClock::now();
    FLastDrawn[FScale] = Now;
    FScale = Scale;
    ReleaseUnused(Now);
    if (FSets[Scale])
        return;
    // The expected diameters are prepared at once, so that a frame whose
    // dots are all large does not leave the work to a later one.
    FSets[Scale] = TDiscSet::Acquire(FColors, FCount, Scale, FAlpha);
    FSets[Scale]->Prepare(FExpectMin, FExpectMax);
    ++FHeld;
}

namespace {

// One channel pair of a 32-bit pixel times Alpha / 255, rounded as the
// raster engine rounds it.
inline quint32 ByteMul(quint32 X, quint32 Alpha)
{
    quint32 T = (X & 0xff00ffu) * Alpha;
    T = ((T + ((T >> 8) & 0xff00ffu) + 0x800080u) >> 8) & 0xff00ffu;
    X = ((X >> 8) & 0xff00ffu) * Alpha;
    X = (X + ((X >> 8) & 0xff00ffu) + 0x800080u) & 0xff00ff00u;
    return X | T;
}

// Prepared discs are blitted pixel for pixel: only a whole-number scale with
// a whole-pixel offset keeps them exact.
bool WholeScale(const QTransform &T)
{
    const double S = T.m11();
    return T.type() <= QTransform::TxScale && T.m11() == T.m22() && T.dx() == std::floor(T.dx())
           && T.dy() == std::floor(T.dy()) && S >= 1.0 && S <= MaxScale && S == std::floor(S);
}

// Set LUMITRA_DISC_BLEND=painter to send every prepared disc through the
// painter, to compare both ways; read once.
bool DirectBlendAllowed()
{
    static const bool Allowed = [] {
        const char *Value = std::getenv("LUMITRA_DISC_BLEND");
        return !Value || std::strcmp(Value, "painter") != 0;
    }();
    return Allowed;
}

// For a dot of a few pixels the painter's work around one small image (state,
// transform, clip and span setup) costs more than its pixels. Where the target
// lets it, the disc is blended here with the raster engine's own source-over
// arithmetic on premultiplied pixels; the pixels are the painter's (the tests
// compare both ways). False, drawing nothing, where the painter must do it.
inline bool BlendDisc(const TPaintTarget &T, int Left, int Top, const TDiscSet::TCell &Cell)
{
    const double X0 = T.Dx + double(Left) * T.Scale, Y0 = T.Dy + double(Top) * T.Scale;
    constexpr double Far = 1 << 28;
    if (!(std::abs(X0) < Far && std::abs(Y0) < Far))
        return false;
    const int DestX = int(X0), DestY = int(Y0);
    const QRect &R = Cell.Rect;
    const int X1 = std::max(DestX, T.Bounds.left()), X2 = std::min(DestX + R.width() - 1, T.Bounds.right());
    const int Y1 = std::max(DestY, T.Bounds.top()), Y2 = std::min(DestY + R.height() - 1, T.Bounds.bottom());
    if (X1 > X2 || Y1 > Y2)
        return true;
    const int Width = X2 - X1 + 1;
    for (int Y = Y1; Y <= Y2; ++Y) {
        const quint32 *Src = reinterpret_cast<const quint32 *>(Cell.Bits + (R.top() + Y - DestY) * Cell.Stride)
                             + (R.left() + X1 - DestX);
        quint32 *Dst = reinterpret_cast<quint32 *>(T.Bits + Y * T.Stride) + X1;
        for (int X = 0; X < Width; ++X) {
            const quint32 S = Src[X];
            if (S >= 0xff000000u)
                Dst[X] = S;
            else if (S != 0)
                Dst[X] = S + ByteMul(Dst[X], 255u - (S >> 24));
        }
    }
    return true;
}

} // namespace

TPaintTarget TPaintTarget::Read(QPainter &Painter, bool Blend)
{
    TPaintTarget T;
    T.Known = true;
    const QRectF Visible = VisibleRect(Painter);
    if (!Visible.isEmpty()) {
        const auto Clamp = [](double V) { return int(std::clamp(V, -double(INT_MAX / 2), double(INT_MAX / 2))); };
        T.Visible = QRect(QPoint(Clamp(std::floor(Visible.left())), Clamp(std::floor(Visible.top()))),
                          QPoint(Clamp(std::ceil(Visible.right())), Clamp(std::ceil(Visible.bottom()))));
    }
    const QTransform &M = Painter.deviceTransform();
    if (WholeScale(M)) {
        T.Scale = int(M.m11());
        T.Dx = M.dx();
        T.Dy = M.dy();
    }
    if (!Blend || T.Scale == 0 || !DirectBlendAllowed())
        return T;
    QPaintEngine *Engine = Painter.paintEngine();
    if (!Engine || Engine->type() != QPaintEngine::Raster || Painter.hasClipping()
        || Painter.compositionMode() != QPainter::CompositionMode_SourceOver || Painter.opacity() != 1.0)
        return T;
    QPaintDevice *Device = Engine->paintDevice();
    if (!Device || Device->devType() != QInternal::Image)
        return T;
    QImage &Image = *static_cast<QImage *>(Device);
    if (Image.format() != QImage::Format_RGB32 && Image.format() != QImage::Format_ARGB32_Premultiplied)
        return T;
    QRect Bounds = Image.rect();
    const QRegion Clip = Engine->systemClip();
    if (!Clip.isEmpty()) {
        if (Clip.rectCount() != 1)
            return T;
        Bounds &= Clip.boundingRect();
    }
    // An image being painted on is never shared (Qt copies it deep when it
    // is copied), so this does not detach it: these are the pixels the
    // engine writes, marked changed as the paint changes them.
    T.Bits = Image.bits();
    T.Stride = Image.bytesPerLine();
    T.Bounds = Bounds;
    return T;
}

bool TDiscCache::Draw(QPainter &Painter, int Left, int Top, int Diameter, int Index, TColor Color)
{
    return Draw(Painter, TPaintTarget::Read(Painter, true), Left, Top, Diameter, Index, Color);
}

bool TDiscCache::Draw(QPainter &Painter, const TPaintTarget &Target, int Left, int Top, int Diameter, int Index,
                      TColor Color)
{
    if (Diameter < 1)
        return false;
    const int C = Index;
    if (C < 0 || C >= FCount || FColors[C] != Color) {
        // Not an entry of these colours: a brush of its own, but still only
        // the part of a huge disc that can show.
        if (Diameter <= MaxPainterDiameter)
            return false;
        DrawLargeDisc(Painter, Left, Top, Diameter, QBrush(TColorToQColor(Color)));
        return true;
    }
    // The set of the painter's scale; at other scales any set of these
    // colours serves for its brushes.
    const int Scale = Target.Scale > 0 ? Target.Scale : std::max(FScale, 1);
    if (Scale != FScale)
        SwitchTo(Scale);
    TDiscSet &Set = *FSets[FScale];
    if (Diameter > MaxPainterDiameter) {
        DrawLargeDisc(Painter, Left, Top, Diameter, Set.Brush(C));
        return true;
    }
    if (Diameter < MinDiameter || Diameter > MaxDiameter || Target.Scale == 0) {
        DrawPainterDisc(Painter, Left, Top, Diameter, Set.Brush(C));
        return true;
    }
    const TDiscSet::TCell Cell = Set.Cell(Diameter, C);
    if (!Target.Bits || !BlendDisc(Target, Left, Top, Cell))
        Painter.drawImage(QPointF(Left, Top), *Cell.Image, QRectF(Cell.Rect));
    return true;
}

} // namespace LumitraHost
