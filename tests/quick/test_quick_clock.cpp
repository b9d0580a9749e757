// LumitraClock in real Qt Quick windows, on whatever scene-graph backend the
// environment picks (CTest runs this on the software backend, at device
// pixel ratios 1 and 2, and on OpenGL under Xvfb): the dots of every frame
// against lumitra-render's trace, the picture against the widget's, the
// properties from QML with their signals, pausing, time zones, the
// accessible face and destruction while running.
#include "ClockNode.h"
#include "DateUtils.h"
#include "LocalZone.h"
#include "Lumitra.h"
#include "LumitraClockItem.h"
#include "LumitraEngine.h"
#include "LumitraFace.h"
#include "LumitraProbe.h"
#include "TDiscCache.h"
#include "ZoneTime.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QMetaProperty>
#include <QtCore/QMutex>
#include <QtCore/QProcess>
#include <QtCore/QTemporaryDir>
#include <QtCore/QTimeZone>
#include <QtGui/QAccessible>
#include <QtGui/QGuiApplication>
#include <QtGui/QPalette>
#include <QtQml/QQmlComponent>
#include <QtQml/QQmlEngine>
#include <QtQuick/QQuickView>
#include <QtQuick/QSGRendererInterface>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <climits>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <ctime>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

namespace {

constexpr long long MsPerDay = 86400000;

// A window holding one clock built from QML properties.
struct TView
{
    std::unique_ptr<QQuickView> View;
    TLumitraClockItem *Clock = nullptr;
};

// The messages Qt logs while this lives, from any thread.
class TMessages
{
public:
    TMessages() : FOld(qInstallMessageHandler(&Handler)) { Instance = this; }
    ~TMessages()
    {
        qInstallMessageHandler(FOld);
        Instance = nullptr;
    }
    TMessages(const TMessages &) = delete;
    TMessages &operator=(const TMessages &) = delete;

    // Those holding all of Parts.
    QStringList With(const QStringList &Parts) const
    {
        QMutexLocker Lock(&FMutex);
        QStringList Found;
        for (const QString &M : FAll) {
            if (std::all_of(Parts.begin(), Parts.end(), [&](const QString &P) { return M.contains(P); }))
                Found << M;
        }
        return Found;
    }

private:
    static void Handler(QtMsgType, const QMessageLogContext &, const QString &Text)
    {
        if (TMessages *M = Instance) {
            QMutexLocker Lock(&M->FMutex);
            M->FAll << Text;
        }
    }
    static inline TMessages *Instance = nullptr;
    QtMessageHandler FOld;
    mutable QMutex FMutex;
    QStringList FAll;
};

// The component made, not yet in a window.
TLumitraClockItem *Create(QQmlEngine &Engine, const QByteArray &Properties)
{
    Engine.addImportPath(QStringLiteral(LUMITRA_QML_DIR));
    QQmlComponent Component(&Engine);
    Component.setData("import QtQuick\nimport Lumitra\nLumitraClock {\n" + Properties + "\n}\n",
                      QUrl(QStringLiteral("file:///clock.qml")));
    EXPECT_TRUE(Component.isReady()) << Component.errorString().toStdString();
    return qobject_cast<TLumitraClockItem *>(Component.create());
}

TView Load(const QByteArray &Properties, int W = 128, int H = 128)
{
    TView V;
    V.View = std::make_unique<QQuickView>();
    V.View->engine()->addImportPath(QStringLiteral(LUMITRA_QML_DIR));
    QQmlComponent Component(V.View->engine());
    Component.setData("import QtQuick\nimport Lumitra\nLumitraClock {\n" + Properties + "\n}\n",
                      QUrl(QStringLiteral("file:///clock.qml")));
    EXPECT_TRUE(Component.isReady()) << Component.errorString().toStdString();
    QObject *Object = Component.create();
    V.Clock = qobject_cast<TLumitraClockItem *>(Object);
    EXPECT_NE(V.Clock, nullptr);
    if (!V.Clock)
        return V;
    V.View->setContent(Component.url(), nullptr, Object);
    V.View->resize(W, H);
    V.Clock->setSize(QSizeF(W, H));
    return V;
}

bool Show(TView &V)
{
    V.View->show();
    return QTest::qWaitForWindowExposed(V.View.get());
}

// Waits for one more frame than Count.
bool WaitFrames(TLumitraClockItem *Clock, quint64 Count, int Ms = 5000)
{
    return QTest::qWaitFor([&] { return Clock->FrameCount() >= Count; }, Ms);
}

// The next frame, asked for as a property change would.
bool NextFrame(TLumitraClockItem *Clock)
{
    const quint64 Before = Clock->FrameCount();
    Clock->polish();
    Clock->update();
    return WaitFrames(Clock, Before + 1);
}

// Frame F's time: Start plus F steps, as lumitra-render gives it.
TLumitraClockItem::TTimeSource StepSource(TLumitraClockItem *Clock, long long StartMs, long long StepMs)
{
    return [Clock, StartMs, StepMs] {
        const long long Ms = StartMs + (long long)Clock->FrameCount() * StepMs;
        return 45000.0 + double(Ms / MsPerDay) + double(Ms % MsPerDay) / MsPerDay;
    };
}

void TraceTo(TLumitraClockItem *Clock, QByteArray &Out)
{
    Clock->SetEllipseObserver([Clock, &Out](int X1, int Y1, int X2, int Y2, LumitraHost::TColor C) {
        Out += QByteArray::number(Clock->FrameCount()) + ' ' + QByteArray::number(X1) + ' ' + QByteArray::number(Y1)
               + ' ' + QByteArray::number(X2) + ' ' + QByteArray::number(Y2) + ' '
               + QColor(LumitraHost::RedOf(C), LumitraHost::GreenOf(C), LumitraHost::BlueOf(C))
                     .name()
                     .toUpper()
                     .toLatin1()
               + '\n';
    });
}

QByteArray RenderTrace(const QStringList &Args)
{
    QProcess Render;
    Render.start(QStringLiteral(LUMITRA_RENDER_PATH), Args + QStringList{QStringLiteral("--trace")});
    EXPECT_TRUE(Render.waitForFinished(60000));
    EXPECT_EQ(Render.exitCode(), 0) << Render.readAllStandardError().toStdString();
    return Render.readAllStandardOutput();
}

long long Ms(int H, int M, int S, int Z = 0)
{
    return ((H * 60LL + M) * 60 + S) * 1000 + Z;
}

struct TTraceCase
{
    const char *Name;
    int W, H;
    QByteArray Qml;      // the item's properties
    QStringList Render;  // the same for lumitra-render
    long long StartMs;
    int Frames;
    long long StepMs;    // 0: the frame period
    // From frame 1 on, this background colour (empty: none).
    QByteArray LaterBackground;
};

// Every dot of every frame, in order, equals the widget's as lumitra-render
// prints it.
TEST(QuickClock, DrawsTheWidgetsDotsFrameByFrame)
{
    const TTraceCase Cases[] = {
        {"ring24 defaults", 128, 128, "", {}, Ms(10, 8, 30), 3, 0, {}},
        {"ring12 at midnight", 128, 128, "hourStyle: LumitraClock.Hour12",
         {"--set", "ClockHourStyle=hs12HourTime"}, Ms(23, 59, 59, 950), 3, 0, {}},
        {"twisted24", 128, 128, "clockStyle: LumitraClock.TwistedClock", {"--set", "ClockStyle=csTwistedClock"},
         Ms(0, 0, 0), 3, 0, {}},
        {"twisted12", 160, 128,
         "clockStyle: LumitraClock.TwistedClock; hourStyle: LumitraClock.Hour12; pixelAngle: 4; iRotZ: 90",
         {"--set", "ClockStyle=csTwistedClock", "--set", "ClockHourStyle=hs12HourTime", "--set", "PixelAngle=4",
          "--set", "IRotZ=90"},
         Ms(5, 0, 0), 3, 0, {}},
        {"spins", 240, 160, "rotX: 1.5; rotY: -7.25; rotZ: 0.1; iRotX: -20; iRotY: 283",
         {"--set", "RotX=1.5", "--set", "RotY=-7.25", "--set", "RotZ=0.1", "--set", "IRotX=-20", "--set",
          "IRotY=283"},
         Ms(12, 34, 56), 4, 500, {}},
        {"colours", 128, 128, "backgroundColor: \"#101828\"; clockColor: \"#ff2040\"; framesPerSecond: 10",
         {"--set", "Color=#101828", "--set", "ClockColor=#FF2040", "--set", "FramesPerSecond=10"}, Ms(7, 7, 7), 2,
         0, {}},
        {"background change", 128, 128, "clockColor: \"#ff2040\"", {"--set", "Color=#101828", "--set",
         "ClockColor=#FF2040"}, Ms(7, 7, 7), 3, 0, "#101828"},
        {"geometry", 101, 77, "pixDistance: 31; clockRadius: 30; clockDistance: 9000; pixelAngle: 9",
         {"--set", "PixDistance=31", "--set", "ClockRadius=30", "--set", "ClockDistance=9000", "--set",
          "PixelAngle=9"},
         Ms(18, 45, 0), 2, 0, {}},
    };
    for (const TTraceCase &C : Cases) {
        SCOPED_TRACE(C.Name);
        // The widget's Color, opaque: the item's own default lets the scene
        // show instead.
        QByteArray Qml = C.Qml;
        if (!Qml.contains("backgroundColor"))
            Qml = "backgroundColor: \"" + QGuiApplication::palette().color(QPalette::Window).name().toLatin1()
                  + "\"; " + Qml;
        TView V = Load(Qml, C.W, C.H);
        ASSERT_NE(V.Clock, nullptr);
        const long long Step = C.StepMs ? C.StepMs : LumitraFramePeriod(V.Clock->framesPerSecond());
        V.Clock->SetTimeSource(StepSource(V.Clock, C.StartMs, Step));
        QByteArray Got;
        TraceTo(V.Clock, Got);
        ASSERT_TRUE(Show(V));
        ASSERT_TRUE(WaitFrames(V.Clock, 1));
        for (int F = 1; F < C.Frames; ++F) {
            if (F == 1 && !C.LaterBackground.isEmpty())
                V.Clock->setBackgroundColor(QColor(QString::fromLatin1(C.LaterBackground)));
            ASSERT_TRUE(NextFrame(V.Clock));
        }
        ASSERT_EQ(V.Clock->FrameCount(), quint64(C.Frames));
        const QTime Start = QTime::fromMSecsSinceStartOfDay(int(C.StartMs));
        QByteArray Want = RenderTrace(C.Render + QStringList{"--size", QStringLiteral("%1x%2").arg(C.W).arg(C.H),
                                                             "--time", Start.toString("HH:mm:ss.zzz"), "--frames",
                                                             QString::number(C.Frames), "--step-ms",
                                                             QString::number(Step)});
        if (!C.LaterBackground.isEmpty()) {
            // The change shows from frame 1 on; frame 0 had the default.
            Want = Want.mid(Want.indexOf("\n1 ") + 1);
            Got = Got.mid(Got.indexOf("\n1 ") + 1);
        }
        ASSERT_FALSE(Want.isEmpty());
        EXPECT_EQ(Got.toStdString(), Want.toStdString());
    }
}

// The window grabbed against the widget's picture at the window's device
// pixels: both corners the background colour, dots lit on at least MinLit
// logical pixels, and the same discs from the same prepared images, so at
// most rounding of the blend differs.
void ExpectWidgetsPicture(TView &V, TLumitra &Widget, QColor Background, int MinLit)
{
    QImage Got;
    // Let the frame reach the window.
    ASSERT_TRUE(QTest::qWaitFor([&] {
        Got = V.View->grabWindow();
        return !Got.isNull();
    }));
    const qreal Ratio = V.View->effectiveDevicePixelRatio();
    const QSize Size(Widget.Width(), Widget.Height());
    ASSERT_EQ(Got.size(), Size * Ratio);
    QImage Want(Size * Ratio, QImage::Format_ARGB32_Premultiplied);
    Want.setDevicePixelRatio(Ratio);
    Want.fill(Qt::transparent);
    Widget.RenderTo(&Want);

    Got = Got.convertToFormat(QImage::Format_RGB32);
    Want = Want.convertToFormat(QImage::Format_RGB32);
    EXPECT_EQ(QColor(Got.pixel(0, 0)), Background);
    EXPECT_EQ(QColor(Got.pixel(Got.width() - 1, Got.height() - 1)), Background);
    int Lit = 0, Differ = 0, Worst = 0;
    for (int Y = 0; Y < Got.height(); ++Y) {
        for (int X = 0; X < Got.width(); ++X) {
            const QRgb A = Got.pixel(X, Y), B = Want.pixel(X, Y);
            Lit += qGreen(A) > 0x80;
            const int D = std::max({std::abs(qRed(A) - qRed(B)), std::abs(qGreen(A) - qGreen(B)),
                                    std::abs(qBlue(A) - qBlue(B))});
            Differ += D > 2;
            Worst = std::max(Worst, D);
        }
    }
    EXPECT_GT(Lit, MinLit * Ratio * Ratio);
    EXPECT_EQ(Differ, 0) << "worst channel difference " << Worst;
}

// The grabbed window shows the widget's picture: the dots over the
// background colour, at device pixels.
TEST(QuickClock, GrabbedImageEqualsTheWidgetsPicture)
{
    TView V = Load("backgroundColor: \"#101828\"; clockStyle: LumitraClock.TwistedClock", 200, 120);
    ASSERT_NE(V.Clock, nullptr);
    V.Clock->SetTimeSource(StepSource(V.Clock, Ms(10, 8, 30), 38));
    ASSERT_TRUE(Show(V));
    ASSERT_TRUE(WaitFrames(V.Clock, 1));

    TLumitra Widget;
    Widget.SetWidth(200);
    Widget.SetHeight(120);
    Widget.SetColorValue(QColor(0x10, 0x18, 0x28));
    Widget.SetClockStyle(TLumitra::csTwistedClock);
    // The widget's first paint is its frame 0, like the item's.
    long long Frame = 0;
    Widget.SetTimeSource([&] { return 45000.0 + double(Ms(10, 8, 30) + Frame * 38) / MsPerDay; });
    ExpectWidgetsPicture(V, Widget, QColor(0x10, 0x18, 0x28), 100);
}

// A default clock's prepared discs are the few diameters it can draw, far
// under all fourteen. Dots made larger grow the atlas: a new texture, the
// old one released, the old image left as it was for whoever held it, and
// still the widget's pixels.
TEST(QuickClock, DiscsHoldOnlyTheDiametersDrawnAndGrowWithTheDots)
{
    const int TexturesBefore = LumitraQuick::LiveDiscTextures();
    const QColor Background(0x10, 0x18, 0x28);
    // Still dots: every frame is the same, whenever it is built.
    TView V = Load("backgroundColor: \"#101828\"; rotY: 0", 200, 160);
    ASSERT_NE(V.Clock, nullptr);
    V.Clock->SetTimeSource(StepSource(V.Clock, Ms(10, 8, 30), 0));
    int Widest = 0;
    V.Clock->SetEllipseObserver(
        [&](int X1, int, int X2, int, LumitraHost::TColor) { Widest = std::max(Widest, X2 - X1); });
    ASSERT_TRUE(Show(V));
    ASSERT_TRUE(WaitFrames(V.Clock, 1));
    const bool Batched = V.View->rendererInterface()->graphicsApi() != QSGRendererInterface::Software;
    TLumitra Widget;
    Widget.SetWidth(200);
    Widget.SetHeight(160);
    Widget.SetColorValue(Background);
    Widget.SetRotY(0);
    Widget.SetTimeSource([] { return 45000.0 + double(Ms(10, 8, 30)) / MsPerDay; });
    ExpectWidgetsPicture(V, Widget, Background, 100);

    const auto Set = V.Clock->DiscSet();
    ASSERT_TRUE(Set);
    qsizetype All = 0;
    for (int D = LumitraHost::DiscMinDiameter; D <= LumitraHost::DiscMaxDiameter; ++D)
        All += qsizetype(Set->Count()) * Set->Scale() * D * Set->Scale() * D * 4;
    EXPECT_LT(Set->Bytes() * 8, All);
    RecordProperty("DefaultDiscBytes", int(Set->Bytes()));
    std::printf("prepared discs of a default clock at device pixel ratio %g (%s): %lld bytes\n",
                V.View->effectiveDevicePixelRatio(), Batched ? "one texture" : "painted",
                (long long)Set->Bytes());
    const auto Small = Set->CurrentAtlas();
    ASSERT_EQ(bool(Small), Batched);
    EXPECT_EQ(LumitraQuick::LiveDiscTextures() - TexturesBefore, Batched ? 1 : 0);
    const qint64 SmallKey = Small ? Small->Image().cacheKey() : 0;
    const QImage SmallCopy = Small ? Small->Image().copy() : QImage();
    ASSERT_EQ(Widest, 5);
    if (Small) {
        for (int D = 0; D <= LumitraHost::DiscMaxDiameter; ++D)
            EXPECT_EQ(Small->Holds(D), D >= 3 && D <= 5) << D;
    }

    // Closer: dots up to 15 pixels, predicted up to more than 16.
    V.Clock->setClockDistance(9000);
    Widest = 0;
    ASSERT_TRUE(NextFrame(V.Clock));
    EXPECT_EQ(Widest, 15);
    Widget.SetClockDistance(9000);
    ExpectWidgetsPicture(V, Widget, Background, 400);
    EXPECT_EQ(V.Clock->DiscSet(), Set);
    EXPECT_EQ(LumitraQuick::LiveDiscTextures() - TexturesBefore, Batched ? 1 : 0);
    if (Small) {
        const auto Large = Set->CurrentAtlas();
        ASSERT_NE(Large, Small);
        for (int D = LumitraHost::DiscMinDiameter; D <= LumitraHost::DiscMaxDiameter; ++D)
            EXPECT_TRUE(Large->Holds(D)) << D;
        EXPECT_EQ(Small->Image().cacheKey(), SmallKey);
        EXPECT_EQ(Small->Image(), SmallCopy);
    }
}

// Every published property of the widget, under its QML name: the same
// default, a write from QML that reads back (with the widget's fallbacks)
// and one change signal per change, none for the value already held.
TEST(QuickClock, PropertiesMatchTheWidgetsAndSignalChanges)
{
    struct TCase
    {
        const char *Widget;
        const char *Item;
        QByteArray Qml;     // a new value, as QML writes it
        QVariant Expected;  // what then reads back
    };
    const TCase Cases[] = {
        {"Active", "active", "false", false},
        {"FramesPerSecond", "framesPerSecond", "0", 0},
        {"ClockStyle", "clockStyle", "LumitraClock.TwistedClock", 1},
        {"ClockHourStyle", "hourStyle", "LumitraClock.Hour12", 1},
        {"PixDistance", "pixDistance", "-5", -5},
        {"PixelAngle", "pixelAngle", "0", 6},
        {"ClockRadius", "clockRadius", "30", 30},
        {"ClockDistance", "clockDistance", "-1", 15000},
        {"RotX", "rotX", "1.5", 1.5},
        {"RotY", "rotY", "2", 2.0},
        {"RotZ", "rotZ", "-0.1", -0.1},
        {"IRotX", "iRotX", "-90", -90},
        {"IRotY", "iRotY", "45", 45},
        {"IRotZ", "iRotZ", "0", 0},
        {"ClockColor", "clockColor", "\"#ff2040\"", QColor(0xff, 0x20, 0x40)},
        {"ImageSourcePointX", "imageSourcePointX", "-3", -3},
        {"ImageSourcePointY", "imageSourcePointY", "7", 7},
        {"Stretched", "stretched", "true", true},
    };
    TLumitra Widget;
    TView Fresh = Load("");
    ASSERT_NE(Fresh.Clock, nullptr);
    for (const TCase &C : Cases) {
        SCOPED_TRACE(C.Item);
        const QVariant Default = Widget.property(C.Widget);
        ASSERT_TRUE(Default.isValid());
        QVariant Mine = Fresh.Clock->property(C.Item);
        ASSERT_TRUE(Mine.isValid());
        if (Default.metaType() == QMetaType::fromType<QColor>())
            EXPECT_EQ(Mine.value<QColor>(), Default.value<QColor>());
        else if (Default.metaType() == QMetaType::fromType<double>())
            EXPECT_EQ(Mine.toDouble(), Default.toDouble());
        else
            EXPECT_EQ(Mine.toInt(), Default.toInt());

        // Set from QML: a binding to a property that then changes.
        TView V = Load(QByteArray("property bool later: false\n") + C.Item + ": later ? " + C.Qml + " : "
                       + (Default.metaType() == QMetaType::fromType<QColor>()
                              ? "\"" + Default.value<QColor>().name().toLatin1() + "\""
                          : Default.metaType() == QMetaType::fromType<bool>() ? QByteArray(Default.toBool() ? "true" : "false")
                                                                               : Default.toString().toLatin1()));
        ASSERT_NE(V.Clock, nullptr);
        const QMetaProperty Prop = V.Clock->metaObject()->property(V.Clock->metaObject()->indexOfProperty(C.Item));
        ASSERT_TRUE(Prop.hasNotifySignal());
        QSignalSpy Spy(V.Clock, Prop.notifySignal());
        V.Clock->setProperty("later", true);
        const bool Changes = Mine != C.Expected;
        EXPECT_EQ(Spy.count(), Changes ? 1 : 0);
        Mine = V.Clock->property(C.Item);
        if (C.Expected.metaType() == QMetaType::fromType<QColor>())
            EXPECT_EQ(Mine.value<QColor>(), C.Expected.value<QColor>());
        else if (C.Expected.metaType() == QMetaType::fromType<double>())
            EXPECT_EQ(Mine.toDouble(), C.Expected.toDouble());
        else
            EXPECT_EQ(Mine.toInt(), C.Expected.toInt());
        // The same value again: no signal.
        Prop.write(V.Clock, Prop.read(V.Clock));
        EXPECT_EQ(Spy.count(), Changes ? 1 : 0);
    }
    // What the widget has in other forms: its picture and version. The
    // background lets the scene show, where the widget fills its Color.
    EXPECT_EQ(Fresh.Clock->backgroundColor(), QColor(Qt::transparent));
    EXPECT_TRUE(Fresh.Clock->backgroundImage().isEmpty());
    EXPECT_EQ(Fresh.Clock->about(), int(Widget.About()));
    EXPECT_TRUE(Fresh.Clock->timeZone().isEmpty());
    // A value outside an enumeration changes nothing.
    QSignalSpy Style(Fresh.Clock, &TLumitraClockItem::clockStyleChanged);
    Fresh.Clock->setProperty("clockStyle", 7);
    EXPECT_EQ(Fresh.Clock->clockStyle(), TLumitraClockItem::RingShapedClock);
    EXPECT_EQ(Style.count(), 0);
}

// A number that names no value of an enumeration, from a binding or a
// script (a literal one QML refuses itself): refused and warned about once
// per clock and property, naming the file and line.
TEST(QuickClock, InvalidEnumerationValuesWarnOnce)
{
    TMessages Messages;
    QQmlEngine Engine;
    std::unique_ptr<TLumitraClockItem> Clock(Create(Engine, "clockStyle: 3 + 4\nhourStyle: 3 - 4"));
    ASSERT_NE(Clock, nullptr);
    EXPECT_EQ(Clock->clockStyle(), TLumitraClockItem::RingShapedClock);
    EXPECT_EQ(Clock->hourStyle(), TLumitraClockItem::Hour24);
    Clock->setProperty("clockStyle", 9);
    Clock->setProperty("hourStyle", 2);
    const QStringList Style = Messages.With({"clock.qml", "clockStyle", "7"});
    const QStringList Hour = Messages.With({"clock.qml", "hourStyle", "-1"});
    EXPECT_EQ(Style.size(), 1) << Messages.With({"clockStyle"}).join('\n').toStdString();
    EXPECT_EQ(Hour.size(), 1) << Messages.With({"hourStyle"}).join('\n').toStdString();
    EXPECT_EQ(Messages.With({"clockStyle"}).size(), 1);
    EXPECT_EQ(Messages.With({"hourStyle"}).size(), 1);
    // Valid values still take, without a word.
    Clock->setProperty("clockStyle", int(TLumitraClockItem::TwistedClock));
    EXPECT_EQ(Clock->clockStyle(), TLumitraClockItem::TwistedClock);
    EXPECT_EQ(Messages.With({"clockStyle"}).size(), 1);
}

// The item takes a time source of day counts or of QDateTime, chosen for a
// lambda by what it returns.
TEST(QuickClock, TimeSourceOfQDateTime)
{
    static_assert(requires(TLumitraClockItem &C) { C.SetTimeSource([] { return 1.5; }); });
    static_assert(requires(TLumitraClockItem &C) { C.SetTimeSource([] { return QDateTime(); }); });
    static_assert(requires(TLumitraClockItem &C) { C.SetTimeSource({}); });
    static_assert(requires(TLumitraClockItem &C) { C.SetTimeSource(nullptr); });
    TView V = Load("");
    ASSERT_NE(V.Clock, nullptr);
    const QDateTime Shown(QDate(2024, 3, 9), QTime(7, 30, 15), QTimeZone("America/New_York"));
    V.Clock->SetTimeSource([Shown] { return Shown; });
    ASSERT_TRUE(Show(V));
    ASSERT_TRUE(WaitFrames(V.Clock, 1));
    // Its wall-clock fields, not the same moment in another zone.
    EXPECT_EQ(V.Clock->DisplayedTime(), QStringLiteral("07:30:15"));
}

// Frames come at framesPerSecond while the clock is active and seen, and
// none while it is inactive, hidden, or its window hidden or minimised.
TEST(QuickClock, FramesOnlyWhileActiveAndSeen)
{
    TView V = Load("framesPerSecond: 50");
    ASSERT_NE(V.Clock, nullptr);
    ASSERT_TRUE(Show(V));
    ASSERT_TRUE(WaitFrames(V.Clock, 1));
    const auto Still = [&](const char *What) {
        SCOPED_TRACE(What);
        QTest::qWait(100); // a frame already asked for may still come
        const quint64 Before = V.Clock->FrameCount();
        QTest::qWait(300);
        EXPECT_EQ(V.Clock->FrameCount(), Before);
    };
    const auto Runs = [&](const char *What) {
        SCOPED_TRACE(What);
        const quint64 Before = V.Clock->FrameCount();
        EXPECT_TRUE(WaitFrames(V.Clock, Before + 5, 3000));
    };
    Still("never made active");
    V.Clock->setActive(true);
    Runs("active");
    V.Clock->setVisible(false);
    Still("item hidden");
    V.Clock->setVisible(true);
    Runs("item shown again");
    V.View->hide();
    Still("window hidden");
    V.View->show();
    Runs("window shown again");
    V.View->showMinimized();
    if (QTest::qWaitFor([&] { return V.View->visibility() == QWindow::Minimized; }, 1000)) {
        Still("window minimised");
        V.View->showNormal();
        Runs("window restored");
    }
    V.Clock->setActive(false);
    Still("made inactive");

    // The frame rate paces the frames: 10 per second gives about 10 in
    // one second, never 30.
    V.Clock->setFramesPerSecond(10);
    V.Clock->setActive(true);
    QTest::qWait(100);
    const quint64 Before = V.Clock->FrameCount();
    QTest::qWait(1000);
    EXPECT_LE(V.Clock->FrameCount() - Before, 13u);
    EXPECT_GE(V.Clock->FrameCount() - Before, 3u);
}

// A clock made in C++ under an item of a shown window animates as one made
// by QML does.
TEST(QuickClock, MadeInCppUnderAWindowAnimates)
{
    QQuickWindow Window;
    Window.resize(128, 128);
    Window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&Window));
    auto *Clock = new TLumitraClockItem(Window.contentItem());
    Clock->setSize(QSizeF(128, 128));
    Clock->setActive(true);
    EXPECT_TRUE(WaitFrames(Clock, 5));
}

// The clock shows the wall time of its zone; an unknown zone shows local
// time.
TEST(QuickClock, ShowsTheTimeOfItsZone)
{
    struct TCase
    {
        const char *Zone;
        QDateTime Utc;
        const char *Shown;
    };
    const TCase Cases[] = {
        {"Asia/Tokyo", QDateTime(QDate(2024, 1, 1), QTime(1, 8, 30), Qt::UTC), "10:08:30"},
        {"America/New_York", QDateTime(QDate(2024, 7, 1), QTime(14, 8, 30), Qt::UTC), "10:08:30"},
        {"America/New_York", QDateTime(QDate(2024, 1, 1), QTime(15, 8, 30), Qt::UTC), "10:08:30"},
        {"Asia/Kolkata", QDateTime(QDate(2024, 3, 31), QTime(23, 59, 59), Qt::UTC), "05:29:59"},
    };
    for (const TCase &C : Cases) {
        SCOPED_TRACE(C.Zone);
        const double T = LumitraQuick::ZoneWallTime(QTimeZone(C.Zone), C.Utc);
        EXPECT_EQ(LumitraQuick::TimeText(T, false).toStdString(), C.Shown);
    }
    EXPECT_EQ(LumitraQuick::TimeText(LumitraQuick::ZoneWallTime(QTimeZone("Asia/Tokyo"), Cases[0].Utc), true),
              QStringLiteral("10:08:30 AM"));
    EXPECT_EQ(LumitraQuick::TimeText(0.5, true), QStringLiteral("12:00:00 PM"));
    EXPECT_EQ(LumitraQuick::TimeText(0.0, true), QStringLiteral("12:00:00 AM"));

    // A live clock in a zone twelve hours away from UTC shows that zone's
    // time now, whatever the machine's zone.
    TView V = Load("timeZone: \"Pacific/Kiritimati\"");
    ASSERT_NE(V.Clock, nullptr);
    ASSERT_TRUE(Show(V));
    ASSERT_TRUE(WaitFrames(V.Clock, 1));
    const QTimeZone Zone("Pacific/Kiritimati");
    const QTime Now = QDateTime::currentDateTimeUtc().toTimeZone(Zone).time();
    const QTime Shown = QTime::fromString(V.Clock->DisplayedTime(), QStringLiteral("HH:mm:ss"));
    ASSERT_TRUE(Shown.isValid()) << V.Clock->DisplayedTime().toStdString();
    EXPECT_LE(std::abs(Shown.secsTo(Now)), 2);

    V.Clock->setTimeZone(QStringLiteral("No/Such_Zone"));
    ASSERT_TRUE(NextFrame(V.Clock));
    const QTime Local = QTime::currentTime();
    EXPECT_LE(std::abs(QTime::fromString(V.Clock->DisplayedTime(), QStringLiteral("HH:mm:ss")).secsTo(Local)), 2);
}

// Accessible like the widget: a clock whose value is the time it shows.
TEST(QuickClock, AccessibleAsAClockWithTheShownTime)
{
    TView V = Load("hourStyle: LumitraClock.Hour12");
    ASSERT_NE(V.Clock, nullptr);
    V.Clock->SetTimeSource(StepSource(V.Clock, Ms(22, 8, 30), 0));
    ASSERT_TRUE(Show(V));
    ASSERT_TRUE(WaitFrames(V.Clock, 1));
    QAccessibleInterface *A = QAccessible::queryAccessibleInterface(V.Clock);
    ASSERT_NE(A, nullptr);
    EXPECT_EQ(A->role(), QAccessible::Clock);
    EXPECT_EQ(A->text(QAccessible::Value), QStringLiteral("10:08:30 PM"));
    EXPECT_FALSE(A->text(QAccessible::Name).isEmpty());
}

// Clocks of one colour ramp and pixel scale, items and widgets alike, draw
// from one set of prepared discs with one atlas image; other colours have a
// set of their own; a set goes with its last clock.
TEST(QuickClock, SharesPreparedDiscsWithClocksOfTheSameColours)
{
    TView V = Load("backgroundColor: \"#101828\"; clockColor: \"#ff2040\"", 384, 128);
    ASSERT_NE(V.Clock, nullptr);
    const auto Add = [&](const char *Colour, int X) {
        auto *Item = new TLumitraClockItem(V.View->rootObject());
        Item->setBackgroundColor(QColor(0x10, 0x18, 0x28));
        Item->setClockColor(QColor(QString::fromLatin1(Colour)));
        Item->setPosition(QPointF(X, 0));
        Item->setSize(QSizeF(128, 128));
        return Item;
    };
    TLumitraClockItem *Twin = Add("#ff2040", 128);
    TLumitraClockItem *Other = Add("#20ff40", 256);
    ASSERT_TRUE(Show(V));
    for (TLumitraClockItem *Item : {V.Clock, Twin, Other})
        ASSERT_TRUE(NextFrame(Item));
    ASSERT_TRUE(V.Clock->DiscSet());
    EXPECT_EQ(V.Clock->DiscSet(), Twin->DiscSet());
    EXPECT_NE(V.Clock->DiscSet(), Other->DiscSet());
    const qreal Ratio = V.View->effectiveDevicePixelRatio();
    EXPECT_EQ(V.Clock->DiscSet()->Scale(), int(std::ceil(Ratio)));

    TLumitra Widget;
    Widget.SetWidth(128);
    Widget.SetHeight(128);
    Widget.SetColorValue(QColor(0x10, 0x18, 0x28));
    Widget.SetClockColor(LumitraHost::MakeTColor(0x4020ff));
    QImage Image(QSize(128, 128) * Ratio, QImage::Format_ARGB32_Premultiplied);
    Image.setDevicePixelRatio(Ratio);
    Widget.RenderTo(&Image);
    EXPECT_EQ(TLumitraProbe(Widget).Discs().Set(), std::const_pointer_cast<LumitraHost::TDiscSet>(V.Clock->DiscSet()));

    // One atlas for all of them, whoever asks first.
    auto Shared = std::const_pointer_cast<LumitraHost::TDiscSet>(Twin->DiscSet());
    const auto Atlas = Shared->Atlas(3, 5);
    EXPECT_EQ(std::const_pointer_cast<LumitraHost::TDiscSet>(V.Clock->DiscSet())->Atlas(3, 5), Atlas);
    EXPECT_NE(std::const_pointer_cast<LumitraHost::TDiscSet>(Other->DiscSet())->Atlas(3, 5), Atlas);
    Shared.reset();

    // Clocks of a colour of their own, made and destroyed, take their sets
    // (and their textures) with them.
    const int Before = LumitraHost::TDiscSet::LiveSets();
    const int Textures = LumitraQuick::LiveDiscTextures();
    // Two sets drawn in the window: one texture each where the dots are a
    // geometry.
    EXPECT_EQ(Textures, V.View->rendererInterface()->graphicsApi() == QSGRendererInterface::Software ? 0 : 2);
    for (int Cycle = 0; Cycle < 40; ++Cycle) {
        SCOPED_TRACE(Cycle);
        TLumitraClockItem *Item = Add("#000000", 0);
        Item->setClockColor(QColor(Cycle * 6, 255 - Cycle * 6, 7));
        ASSERT_TRUE(NextFrame(Item));
        ASSERT_EQ(LumitraHost::TDiscSet::LiveSets(), Before + 1);
        delete Item;
        // The node goes at the window's next sync.
        ASSERT_TRUE(NextFrame(V.Clock));
        ASSERT_TRUE(QTest::qWaitFor([&] { return LumitraHost::TDiscSet::LiveSets() == Before; }, 2000));
        ASSERT_EQ(LumitraQuick::LiveDiscTextures(), Textures);
    }
}

// The item QML makes is this program's own: the module's types come
// registered with the program, so QML leaves the plugin unloaded, and with it
// the shared library, whose second core would share no discs with the first
// and whose item the casts here would not know.
TEST(QuickClock, QmlMakesTheProgramsOwnItem)
{
    TView V = Load("");
    QFile Maps(QStringLiteral("/proc/self/maps"));
    ASSERT_TRUE(Maps.open(QIODevice::ReadOnly));
    QByteArrayList Loaded;
    for (const QByteArray &Line : Maps.readAll().split('\n'))
        if (Line.contains("libLumitraQuick"))
            Loaded << Line;
    EXPECT_TRUE(Loaded.isEmpty()) << Loaded.join('\n').toStdString();
    EXPECT_NE(V.Clock, nullptr);
}

// Destroying a running clock, and a window with running clocks, while
// frames are under way.
TEST(QuickClock, DestroyedWhileRunning)
{
    {
        TView V = Load("active: true; framesPerSecond: 200");
        ASSERT_NE(V.Clock, nullptr);
        ASSERT_TRUE(Show(V));
        ASSERT_TRUE(WaitFrames(V.Clock, 3));
        delete V.Clock;
        QTest::qWait(100);
        V.View->contentItem()->update();
        QTest::qWait(100);
    }
    {
        TView V = Load("active: true; framesPerSecond: 200");
        ASSERT_NE(V.Clock, nullptr);
        ASSERT_TRUE(Show(V));
        ASSERT_TRUE(WaitFrames(V.Clock, 3));
        V.View.reset();
        QTest::qWait(100);
    }
}

// Seconds between two times of day, the short way round midnight.
int SecondsApart(QTime A, QTime B)
{
    const int D = std::abs(A.secsTo(B));
    return std::min(D, 86400 - D);
}

// Both fronts treat a zone id alike: one the database has shows its time
// (also links and Etc/ zones), an unknown one shows local time, reads back
// as given, and is warned about once per clock and id.
TEST(QuickClock, ZoneIdsAreTreatedAlikeOnEveryFront)
{
    const TLocalZone Local("Asia/Kathmandu"); // +05:45: no zone below has it
    struct TFront
    {
        const char *Name;
        QString Property; // as the warning names it
        std::function<void(const QString &)> Set;
        std::function<QString()> Read;
        std::function<QTime()> Shown;
    };
    TLumitra Widget;
    Widget.SetWidth(128);
    Widget.SetHeight(128);
    QImage Canvas(128, 128, QImage::Format_ARGB32_Premultiplied);
    TView V = Load("");
    ASSERT_NE(V.Clock, nullptr);
    ASSERT_TRUE(Show(V));
    const TFront Fronts[] = {
        {"widget", QStringLiteral("TLumitra: TimeZone:"), [&](const QString &Id) { Widget.SetTimeZone(Id); },
         [&] { return Widget.TimeZone(); },
         [&] {
             Widget.RenderTo(&Canvas);
             const double T = TLumitraProbe(Widget).Time();
             return QTime(LumitraHost::HourOf(T), LumitraHost::MinuteOf(T), LumitraHost::SecondOf(T));
         }},
        {"item", QStringLiteral("timeZone:"), [&](const QString &Id) { V.Clock->setTimeZone(Id); },
         [&] { return V.Clock->timeZone(); },
         [&] {
             EXPECT_TRUE(NextFrame(V.Clock));
             return QTime::fromString(V.Clock->DisplayedTime(), QStringLiteral("HH:mm:ss"));
         }},
    };
    struct TStep
    {
        const char *Id;
        const char *Zone; // the zone whose time shows; null: local time
        int Warnings;     // about this id so far
    };
    const TStep Steps[] = {
        {"No/Such_Zone", nullptr, 1}, {"US/Pacific", "US/Pacific", 0},  {"No/Such_Zone", nullptr, 1},
        {"Etc/GMT-5", "Etc/GMT-5", 0}, {"Asia/Calcutta", "Asia/Calcutta", 0}, {"GMT", "GMT", 0},
        {"Other/Unknown", nullptr, 1}, {"", nullptr, 0},
    };
    for (const TFront &F : Fronts) {
        SCOPED_TRACE(F.Name);
        const TMessages Messages;
        for (const TStep &S : Steps) {
            SCOPED_TRACE(S.Id);
            const QString Id = QString::fromLatin1(S.Id);
            F.Set(Id);
            EXPECT_EQ(F.Read(), Id);
            const QTime Shown = F.Shown();
            const QDateTime Now = QDateTime::currentDateTime();
            const QTime Want = S.Zone ? Now.toTimeZone(QTimeZone(S.Zone)).time() : Now.time();
            ASSERT_TRUE(Shown.isValid());
            EXPECT_LE(SecondsApart(Shown, Want), 2) << Shown.toString().toStdString() << " against "
                                                    << Want.toString().toStdString();
            if (!Id.isEmpty()) {
                const QStringList Warned = Messages.With({F.Property, "unknown zone \"" + Id + "\"",
                                                          QStringLiteral("the clock shows local time")});
                EXPECT_EQ(Warned.size(), S.Warnings) << Warned.join('\n').toStdString();
            }
        }
    }
}

// A picture path naming a FIFO, a folder or a device is refused at once
// with one warning, as lumitra-render refuses it: reading a FIFO with no
// writer would block the GUI thread for ever. Should the load block all
// the same, a watchdog opens the FIFO for writing after a while, so that
// the test fails instead of hanging.
TEST(QuickClock, PictureThatIsNoRegularFileIsRefusedAtOnce)
{
    QTemporaryDir Dir;
    ASSERT_TRUE(Dir.isValid());
    const QString Fifo = Dir.filePath(QStringLiteral("picture.png"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(Fifo).constData(), 0600), 0);
    const QString Folder = Dir.filePath(QStringLiteral("folder.png"));
    ASSERT_TRUE(QDir().mkdir(Folder));
    for (const QString &Path : {Fifo, Folder, QStringLiteral("/dev/null")}) {
        SCOPED_TRACE(Path.toStdString());
        std::mutex Mutex;
        std::condition_variable Done;
        bool Returned = false;
        std::atomic<bool> Rescued = false;
        std::thread Watchdog([&] {
            std::unique_lock Lock(Mutex);
            if (Done.wait_for(Lock, std::chrono::seconds(5), [&] { return Returned; }) || Path != Fifo)
                return;
            // The reader waits in open() for a writer: be one and leave.
            while (!Returned) {
                const int Fd = ::open(QFile::encodeName(Fifo).constData(), O_WRONLY | O_NONBLOCK);
                if (Fd >= 0) {
                    ::close(Fd);
                    Rescued = true;
                    return;
                }
                Lock.unlock();
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
                Lock.lock();
            }
        });
        const TMessages Messages;
        TView V = Load("backgroundImage: \"" + QUrl::fromLocalFile(Path).toEncoded() + "\"");
        {
            std::lock_guard Lock(Mutex);
            Returned = true;
        }
        Done.notify_all();
        Watchdog.join();
        EXPECT_FALSE(Rescued) << "the load blocked until the FIFO had a writer";
        ASSERT_NE(V.Clock, nullptr);
        const QStringList Warned = Messages.With({QStringLiteral("backgroundImage"), QStringLiteral("not a regular file")});
        EXPECT_EQ(Warned.size(), 1) << Messages.With({}).join('\n').toStdString();
        // The clock goes on without the picture.
        ASSERT_TRUE(Show(V));
        ASSERT_TRUE(WaitFrames(V.Clock, 1));
        EXPECT_TRUE(V.Clock->ShownPicture().isNull());
        EXPECT_EQ(Messages.With({QStringLiteral("backgroundImage")}).size(), 1);
    }
}

// The screen-reader face of a clock wherever it stands: made by a component
// and not yet in a window, under an item with no window, in a window, under
// an item in a window, taken out of its window. Every function answers;
// the parent is the nearest accessible ancestor, the window at the top.
TEST(QuickClock, AccessibleWithAndWithoutAWindow)
{
    struct TCase
    {
        const char *Name;
        bool InWindow;
        std::function<void(TView &, QQuickItem &Holder)> Place;
    };
    const TCase Cases[] = {
        {"made, in no window", false, [](TView &, QQuickItem &) {}},
        {"under an item in no window", false,
         [](TView &V, QQuickItem &Holder) { V.Clock->setParentItem(&Holder); }},
        {"in a window", true, [](TView &V, QQuickItem &) { V.Clock->setParentItem(V.View->contentItem()); }},
        {"under an item in a window", true,
         [](TView &V, QQuickItem &Holder) {
             Holder.setParentItem(V.View->contentItem());
             V.Clock->setParentItem(&Holder);
         }},
        {"taken out of its window", false,
         [](TView &V, QQuickItem &) {
             V.Clock->setParentItem(V.View->contentItem());
             EXPECT_TRUE(NextFrame(V.Clock));
             V.Clock->setParentItem(nullptr);
         }},
    };
    for (const TCase &C : Cases) {
        SCOPED_TRACE(C.Name);
        TView V;
        V.View = std::make_unique<QQuickView>();
        V.View->resize(160, 140);
        ASSERT_TRUE(Show(V));
        QQuickItem Holder;
        Holder.setPosition(QPointF(20, 10));
        V.Clock = Create(*V.View->engine(), "objectName: \"Station clock\"; x: 5; y: 7; width: 100; height: 90");
        ASSERT_NE(V.Clock, nullptr);
        std::unique_ptr<TLumitraClockItem> Owned(V.Clock);
        C.Place(V, Holder);
        ASSERT_EQ(V.Clock->window() != nullptr, C.InWindow);

        QAccessibleInterface *A = QAccessible::queryAccessibleInterface(V.Clock);
        ASSERT_NE(A, nullptr);
        EXPECT_TRUE(A->isValid());
        EXPECT_EQ(A->object(), V.Clock);
        QAccessibleInterface *Up = A->parent();
        EXPECT_EQ(Up ? Up->object() : nullptr, C.InWindow ? static_cast<QObject *>(V.View.get()) : nullptr);
        EXPECT_EQ(A->window(), V.Clock->window());
        EXPECT_EQ(A->childCount(), 0);
        EXPECT_EQ(A->child(0), nullptr);
        EXPECT_EQ(A->indexOfChild(A), -1);
        EXPECT_EQ(A->childAt(10, 10), nullptr);
        EXPECT_EQ(A->focusChild(), nullptr);
        EXPECT_EQ(A->role(), QAccessible::Clock);
        const QAccessible::State State = A->state();
        EXPECT_TRUE(State.readOnly);
        EXPECT_EQ(bool(State.invisible), !V.Clock->isVisible());
        EXPECT_EQ(A->text(QAccessible::Name), QStringLiteral("Station clock"));
        EXPECT_EQ(A->text(QAccessible::Value), V.Clock->DisplayedTime());
        for (const QAccessible::Text T : {QAccessible::Description, QAccessible::Help, QAccessible::Accelerator,
                                          QAccessible::DebugDescription, QAccessible::UserText})
            EXPECT_TRUE(A->text(T).isEmpty()) << int(T);
        const QRect Rect = A->rect();
        if (C.InWindow) {
            const QPointF Scene = V.Clock->mapToScene(QPointF(0, 0));
            EXPECT_EQ(Rect, QRect(V.View->mapToGlobal(Scene.toPoint()), QSize(100, 90)));
        } else {
            EXPECT_TRUE(Rect.isEmpty());
        }
        // Nothing an assistive tool may call crashes either.
        A->setText(QAccessible::Name, QStringLiteral("ignored"));
        EXPECT_EQ(A->relations().size(), 0);
        Owned.reset();
    }
}

// A picture with smooth runs and sharp edges, of Side x Side blocks.
QImage TestPicture(QSize Size, int Side = 16)
{
    QImage Image(Size, QImage::Format_RGB32);
    for (int Y = 0; Y < Size.height(); ++Y) {
        auto *Line = reinterpret_cast<QRgb *>(Image.scanLine(Y));
        for (int X = 0; X < Size.width(); ++X)
            Line[X] = qRgb(X * 255 / Size.width(), Y * 255 / Size.height(), ((X / Side + Y / Side) & 1) ? 200 : 40);
    }
    return Image;
}

QImage WidgetPicture(TLumitra &Widget, qreal Ratio)
{
    QImage Want(QSize(Widget.Width(), Widget.Height()) * Ratio, QImage::Format_ARGB32_Premultiplied);
    Want.setDevicePixelRatio(Ratio);
    Want.fill(Qt::transparent);
    Widget.RenderTo(&Want);
    return Want.convertToFormat(QImage::Format_RGB32);
}

// Pixels of Got and Want (the same size) with a channel more than Tolerance
// apart, and the worst channel difference.
std::pair<int, int> Difference(const QImage &Got, const QImage &Want, int Tolerance)
{
    int Differ = 0, Worst = 0;
    for (int Y = 0; Y < Got.height(); ++Y) {
        for (int X = 0; X < Got.width(); ++X) {
            const QRgb A = Got.pixel(X, Y), B = Want.pixel(X, Y);
            const int D = std::max({std::abs(qRed(A) - qRed(B)), std::abs(qGreen(A) - qGreen(B)),
                                    std::abs(qBlue(A) - qBlue(B))});
            Differ += D > Tolerance;
            Worst = std::max(Worst, D);
        }
    }
    return {Differ, Worst};
}

struct TPlacement
{
    const char *Name;
    QSize Picture;
    int SourceX, SourceY;
    bool Stretched;
};

// A clock with a picture, still, at 10:08:30, and the widget set alike.
struct TPictureClocks
{
    TView V;
    TLumitra Widget;

    TPictureClocks(const QString &File, const QImage &Image, const TPlacement &P, int W, int H)
    {
        V = Load("backgroundColor: \"#101828\"; rotY: 0; backgroundImage: \"" + QUrl::fromLocalFile(File).toEncoded()
                     + "\"; imageSourcePointX: " + QByteArray::number(P.SourceX)
                     + "; imageSourcePointY: " + QByteArray::number(P.SourceY)
                     + "; stretched: " + (P.Stretched ? "true" : "false"),
                 W, H);
        if (V.Clock)
            V.Clock->SetTimeSource([] { return 45000.0 + double(Ms(10, 8, 30)) / MsPerDay; });
        Widget.SetWidth(W);
        Widget.SetHeight(H);
        Widget.SetColorValue(QColor(0x10, 0x18, 0x28));
        Widget.SetRotY(0);
        Widget.SetTimeSource([] { return 45000.0 + double(Ms(10, 8, 30)) / MsPerDay; });
        Widget.SetBackgroundImage(QPixmap::fromImage(Image));
        Widget.SetImageSourcePointX(P.SourceX);
        Widget.SetImageSourcePointY(P.SourceY);
        Widget.SetStretched(P.Stretched);
    }

    QImage Grab()
    {
        QImage Got;
        EXPECT_TRUE(QTest::qWaitFor([&] {
            Got = V.View->grabWindow();
            return !Got.isNull();
        }));
        return Got.convertToFormat(QImage::Format_RGB32);
    }
};

// Every placement of a picture of ordinary size, smaller and larger than
// the clock, shows the widget's pixels: at its own size, stretched, and
// from a source point (also one left of the picture).
TEST(QuickClock, PicturePlacementsShowTheWidgetsPixels)
{
    QTemporaryDir Dir;
    ASSERT_TRUE(Dir.isValid());
    const TPlacement Cases[] = {
        {"own size, larger", {300, 200}, 0, 0, false},
        {"own size, smaller", {90, 60}, 0, 0, false},
        {"stretched up", {90, 60}, 0, 0, true},
        {"stretched down", {300, 200}, 0, 0, true},
        {"source point", {300, 200}, 10, 20, false},
        {"source point left of the picture", {90, 60}, -15, 30, true},
    };
    for (const TPlacement &P : Cases) {
        SCOPED_TRACE(P.Name);
        const QImage Image = TestPicture(P.Picture);
        const QString File = Dir.filePath(QStringLiteral("%1x%2.png").arg(P.Picture.width()).arg(P.Picture.height()));
        ASSERT_TRUE(Image.save(File));
        TPictureClocks C(File, Image, P, 200, 120);
        ASSERT_NE(C.V.Clock, nullptr);
        ASSERT_TRUE(Show(C.V));
        ASSERT_TRUE(WaitFrames(C.V.Clock, 1));
        // Above ratio 1 the widget draws a picture at its own size without
        // filtering and the item filters it, as both always have.
        if (C.V.View->effectiveDevicePixelRatio() != 1.0)
            GTEST_SKIP() << "pictures are compared with the widget's at device pixel ratio 1";
        const QImage Got = C.Grab();
        const QImage Want = WidgetPicture(C.Widget, 1.0);
        ASSERT_EQ(Got.size(), Want.size());
        const auto [Differ, Worst] = Difference(Got, Want, 2);
        EXPECT_EQ(Differ, 0) << "worst channel difference " << Worst;
    }
}

// Of a picture much larger than the clock only what is shown is converted
// for the scene graph: the part at its own size or from the source point,
// or the picture scaled to the clock's device pixels when stretched, kept
// while nothing changes. A picture above the size decoded whole is read in
// that part or size from its file. The pixels stay the widget's (scaled
// from the file, within the scaler's rounding).
TEST(QuickClock, LargePictureConvertsOnlyWhatIsShown)
{
    QTemporaryDir Dir;
    ASSERT_TRUE(Dir.isValid());
    struct TCase
    {
        TPlacement Placement;
        const char *File;
        int Tolerance;
    };
    const QSize Decoded(3000, 2000), FromFile(4400, 4000);
    const TCase Cases[] = {
        {{"own size", Decoded, 0, 0, false}, "large.png", 2},
        {{"stretched", Decoded, 0, 0, true}, "large.png", 2},
        {{"source point", Decoded, 10, 20, false}, "large.png", 2},
        {{"own size, from the file", FromFile, 0, 0, false}, "huge.jpg", 2},
        {{"source point, from the file", FromFile, 10, 20, true}, "huge.jpg", 2},
        {{"stretched, from the file", FromFile, 0, 0, true}, "huge.jpg", 8},
    };
    for (const TCase &T : Cases) {
        const TPlacement &P = T.Placement;
        SCOPED_TRACE(P.Name);
        const QString File = Dir.filePath(QString::fromLatin1(T.File));
        // The JPEG smooth, without edges: its artefacts stay small, and
        // scalers differ on edges only.
        const QImage Image = TestPicture(P.Picture, QByteArray(T.File).endsWith(".jpg") ? 1 << 20 : 16);
        if (!QFile::exists(File)) {
            ASSERT_TRUE(Image.save(File, nullptr, 100));
        }
        const QImage Stored(File);
        TPictureClocks C(File, Stored, P, 200, 120);
        ASSERT_NE(C.V.Clock, nullptr);
        ASSERT_TRUE(Show(C.V));
        ASSERT_TRUE(WaitFrames(C.V.Clock, 1));
        const qreal Ratio = C.V.View->effectiveDevicePixelRatio();
        const QImage Shown = C.V.Clock->ShownPicture();
        ASSERT_FALSE(Shown.isNull());
        if (P.Stretched && P.SourceX == 0) {
            EXPECT_EQ(Shown.size(), QSize(200, 120) * Ratio);
        } else {
            // The part shown and a pixel around it for the filter.
            EXPECT_LE(Shown.width(), 202);
            EXPECT_LE(Shown.height(), 122);
        }
        const qint64 Key = Shown.cacheKey();
        ASSERT_TRUE(NextFrame(C.V.Clock));
        EXPECT_EQ(C.V.Clock->ShownPicture().cacheKey(), Key);

        if (Ratio != 1.0)
            continue; // compared with the widget at ratio 1 only, as above
        const QImage Got = C.Grab();
        const QImage Want = WidgetPicture(C.Widget, Ratio);
        ASSERT_EQ(Got.size(), Want.size());
        const auto [Differ, Worst] = Difference(Got, Want, T.Tolerance);
        EXPECT_EQ(Differ, 0) << "worst channel difference " << Worst;
    }
}

// The dots of one frame, each as "X1 Y1 X2 Y2 colour".
using TDots = QStringList;

QString DotText(int X1, int Y1, int X2, int Y2, LumitraHost::TColor C)
{
    return QStringLiteral("%1 %2 %3 %4 %5").arg(X1).arg(Y1).arg(X2).arg(Y2).arg(uint(C), 6, 16, QLatin1Char('0'));
}

// The widget and the item given the same time, zone, picture and placement
// show the same face: the same read-out of the frame on screen (not the
// time now), the same unknown-zone warning, the same part of the picture
// converted and placed, the same dots.
TEST(QuickClock, BothFrontsShowOneFace)
{
    QTemporaryDir Dir;
    ASSERT_TRUE(Dir.isValid());
    struct TCase
    {
        const char *Name;
        int H, M, S;
        bool Twelve;
        const char *Zone;
        bool ZoneKnown;
        QSize Picture; // empty: none
        int SourceX, SourceY;
        bool Stretched;
    };
    const TCase Cases[] = {
        {"plain, local zone", 10, 8, 30, false, "", true, {}, 0, 0, false},
        {"12-hour, known zone", 22, 59, 59, true, "Asia/Tokyo", true, {}, 0, 0, false},
        {"unknown zone", 0, 0, 1, false, "No/Such_Zone", false, {}, 0, 0, false},
        {"picture at its own size", 13, 14, 15, false, "", true, {300, 200}, 0, 0, false},
        {"picture stretched", 13, 14, 15, true, "", true, {90, 60}, 0, 0, true},
        {"picture from a source point", 7, 0, 0, false, "Etc/GMT-5", true, {300, 200}, 10, 20, false},
        {"source point wins over stretched", 7, 0, 0, false, "", true, {300, 200}, 40, 30, true},
        {"source point left of the picture", 7, 0, 0, false, "", true, {90, 60}, -15, 30, false},
    };
    const int W = 200, H = 120;
    const QColor Background(0x10, 0x18, 0x28);
    for (const TCase &C : Cases) {
        SCOPED_TRACE(C.Name);
        const double Shown = 45000.0 + double(Ms(C.H, C.M, C.S)) / MsPerDay;
        const double Later = Shown + 61.0 / 86400.0;
        const QString Text = LumitraTimeText(C.H, C.M, C.S, C.Twelve);
        QString File;
        QImage Image;
        if (!C.Picture.isEmpty()) {
            Image = TestPicture(C.Picture);
            File = Dir.filePath(QStringLiteral("%1x%2.png").arg(C.Picture.width()).arg(C.Picture.height()));
            if (!QFile::exists(File)) {
                ASSERT_TRUE(Image.save(File));
            }
        }
        const TMessages Messages;

        // The item: its first frame at Shown, then its source moves on. The
        // dots stand still, so that a frame more (after a late expose, say)
        // shows the same.
        double ItemTime = Shown;
        const QByteArray Picture =
            File.isEmpty() ? QByteArray() : "; backgroundImage: \"" + QUrl::fromLocalFile(File).toEncoded() + "\"";
        TView V = Load("backgroundColor: \"#101828\"; rotY: 0; hourStyle: LumitraClock."
                           + QByteArray(C.Twelve ? "Hour12" : "Hour24") + Picture + "; imageSourcePointX: " + QByteArray::number(C.SourceX)
                           + "; imageSourcePointY: " + QByteArray::number(C.SourceY)
                           + "; stretched: " + (C.Stretched ? "true" : "false"),
                       W, H);
        ASSERT_NE(V.Clock, nullptr);
        V.Clock->setTimeZone(QString::fromLatin1(C.Zone));
        V.Clock->SetTimeSource([&] { return ItemTime; });
        TDots ItemDots;
        V.Clock->SetEllipseObserver([&](int X1, int Y1, int X2, int Y2, LumitraHost::TColor Colour) {
            if (V.Clock->FrameCount() == 0)
                ItemDots << DotText(X1, Y1, X2, Y2, Colour);
        });
        ASSERT_TRUE(Show(V));
        ASSERT_TRUE(WaitFrames(V.Clock, 1));

        // The widget: its first frame rendered into an image, then one
        // frame at Shown on screen.
        double WidgetTime = Shown;
        TLumitra Widget;
        Widget.SetWidth(W);
        Widget.SetHeight(H);
        Widget.SetColorValue(Background);
        Widget.SetRotY(0);
        Widget.SetClockHourStyle(C.Twelve ? TLumitra::hs12HourTime : TLumitra::hs24HourTime);
        Widget.SetTimeZone(QString::fromLatin1(C.Zone));
        Widget.SetTimeSource([&] { return WidgetTime; });
        if (!Image.isNull())
            Widget.SetBackgroundImage(QPixmap::fromImage(Image));
        Widget.SetImageSourcePointX(C.SourceX);
        Widget.SetImageSourcePointY(C.SourceY);
        Widget.SetStretched(C.Stretched);
        TDots WidgetDots;
        Widget.Canvas()->SetEllipseObserver([&](int X1, int Y1, int X2, int Y2, LumitraHost::TColor Colour) {
            WidgetDots << DotText(X1, Y1, X2, Y2, Colour);
        });
        const qreal Ratio = V.View->effectiveDevicePixelRatio();
        const QImage WidgetImage = WidgetPicture(Widget, Ratio);
        Widget.Canvas()->SetEllipseObserver({});

        // The dots of one frame.
        EXPECT_FALSE(ItemDots.isEmpty());
        EXPECT_EQ(ItemDots.join('\n').toStdString(), WidgetDots.join('\n').toStdString());

        // The picture: the same part converted, nothing beyond it, and the
        // same pixels where both fronts draw it alike (device pixel ratio 1).
        const TLumitraPicturePlacement Place =
            TLumitraFace::PlacePicture(C.Picture, C.SourceX, C.SourceY, C.Stretched, W, H);
        EXPECT_EQ(Place.Empty(), C.Picture.isEmpty());
        const QImage ItemPicture = V.Clock->ShownPicture();
        EXPECT_EQ(ItemPicture.isNull(), Place.Empty());
        if (!Place.Empty()) {
            // The item converts the part with a pixel around it for its
            // filter (no picture here is large enough to be scaled down
            // first); the widget converts the part of a source point.
            const QRect Around = Place.Part.adjusted(-1, -1, 1, 1).intersected(QRect(QPoint(0, 0), C.Picture));
            EXPECT_EQ(ItemPicture.size(), Around.size());
            const LumitraHost::TBitmap *Converted = TLumitraProbe(Widget).SourceBitmap();
            EXPECT_EQ(Converted ? Converted->Image().size() : QSize(),
                      Place.Mode == TLumitraPicturePlacement::pmSourcePoint ? Place.Part.size() : QSize());
        }
        if (Ratio == 1.0 || Place.Empty()) {
            QImage Got;
            ASSERT_TRUE(QTest::qWaitFor([&] {
                Got = V.View->grabWindow();
                return !Got.isNull();
            }));
            Got = Got.convertToFormat(QImage::Format_RGB32);
            ASSERT_EQ(Got.size(), WidgetImage.size());
            const auto [Differ, Worst] = Difference(Got, WidgetImage, 2);
            EXPECT_EQ(Differ, 0) << "worst channel difference " << Worst;
        }

        // The read-out is the frame on screen, not the time now.
        Widget.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&Widget));
        TLumitraProbe(Widget).ScheduleRequestedRepaint();
        Widget.repaint();
        // The source moves on, and the widget's next frame is scheduled
        // but not yet painted.
        ItemTime = WidgetTime = Later;
        TLumitraProbe(Widget).RepaintArea();
        QAccessibleInterface *ItemFace = QAccessible::queryAccessibleInterface(V.Clock);
        QAccessibleInterface *WidgetFace = QAccessible::queryAccessibleInterface(&Widget);
        ASSERT_TRUE(ItemFace && WidgetFace);
        EXPECT_EQ(ItemFace->text(QAccessible::Value).toStdString(), Text.toStdString());
        EXPECT_EQ(WidgetFace->text(QAccessible::Value).toStdString(), Text.toStdString());

        // The zone reads back as given on both; an unknown one is warned
        // about once by each.
        EXPECT_EQ(V.Clock->timeZone(), Widget.TimeZone());
        const int Warned = C.ZoneKnown ? 0 : 1;
        const QString Unknown = QStringLiteral("unknown zone \"%1\"").arg(QString::fromLatin1(C.Zone));
        EXPECT_EQ(Messages.With({QStringLiteral("timeZone:"), Unknown}).size(), Warned);
        EXPECT_EQ(Messages.With({QStringLiteral("TimeZone:"), Unknown}).size(), Warned);
    }
}

// A clock in a dark scene, by default: the scene shows around the dots, and
// far dots fade in opacity to what the widget shows fading toward the
// scene's colour.
TEST(QuickClock, LetsItsSceneShowAndFadesFarDotsInOpacity)
{
    QQuickView View;
    View.engine()->addImportPath(QStringLiteral(LUMITRA_QML_DIR));
    QQmlComponent Component(View.engine());
    Component.setData("import QtQuick\nimport Lumitra\nRectangle {\n color: \"#202040\"\n"
                      " LumitraClock { objectName: \"clock\"; anchors.fill: parent }\n}\n",
                      QUrl(QStringLiteral("file:///scene.qml")));
    ASSERT_TRUE(Component.isReady()) << Component.errorString().toStdString();
    auto *Root = qobject_cast<QQuickItem *>(Component.create());
    ASSERT_NE(Root, nullptr);
    View.setResizeMode(QQuickView::SizeRootObjectToView);
    View.setContent(Component.url(), &Component, Root);
    View.resize(200, 140);
    Root->setSize(QSizeF(200, 140));
    auto *Clock = Root->findChild<TLumitraClockItem *>(QStringLiteral("clock"));
    ASSERT_NE(Clock, nullptr);
    EXPECT_EQ(Clock->backgroundColor().alpha(), 0);
    Clock->SetTimeSource(StepSource(Clock, Ms(10, 8, 30), 38));
    View.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&View));
    ASSERT_TRUE(WaitFrames(Clock, 1));
    QImage Got;
    ASSERT_TRUE(QTest::qWaitFor([&] {
        Got = View.grabWindow();
        return !Got.isNull();
    }));
    const qreal Ratio = View.effectiveDevicePixelRatio();
    Got = Got.convertToFormat(QImage::Format_RGB32);

    TLumitra Widget;
    Widget.SetWidth(200);
    Widget.SetHeight(140);
    Widget.SetColorValue(QColor(0x20, 0x20, 0x40));
    long long Frame = 0;
    Widget.SetTimeSource([&] { return 45000.0 + double(Ms(10, 8, 30) + Frame * 38) / MsPerDay; });
    QImage Want(QSize(200, 140) * Ratio, QImage::Format_ARGB32_Premultiplied);
    Want.setDevicePixelRatio(Ratio);
    Want.fill(Qt::transparent);
    Widget.RenderTo(&Want);
    Want = Want.convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(Got.size(), Want.size());

    EXPECT_EQ(QColor(Got.pixel(0, 0)), QColor(0x20, 0x20, 0x40));
    EXPECT_EQ(QColor(Got.pixel(Got.width() - 1, Got.height() - 1)), QColor(0x20, 0x20, 0x40));
    int Lit = 0, Differ = 0;
    for (int Y = 0; Y < Got.height(); ++Y) {
        for (int X = 0; X < Got.width(); ++X) {
            const QRgb A = Got.pixel(X, Y), B = Want.pixel(X, Y);
            Lit += qGreen(A) > 0x80;
            Differ += std::max({std::abs(qRed(A) - qRed(B)), std::abs(qGreen(A) - qGreen(B)),
                                std::abs(qBlue(A) - qBlue(B))})
                      > 4;
        }
    }
    EXPECT_GT(Lit, 100 * Ratio * Ratio);
    // Blending by opacity rounds otherwise than the ramp's truncated steps,
    // within a few levels; where a far dot shows through the edge of a
    // nearer one, more differs.
    EXPECT_LT(Differ, Lit / 5) << Lit << " lit";

    // An opaque colour fills the item again, the scene hidden.
    Clock->setBackgroundColor(QColor(0x10, 0x18, 0x28));
    const quint64 Before = Clock->FrameCount();
    ASSERT_TRUE(WaitFrames(Clock, Before + 1));
    ASSERT_TRUE(QTest::qWaitFor([&] {
        Got = View.grabWindow();
        return !Got.isNull() && QColor(Got.pixel(0, 0)) == QColor(0x10, 0x18, 0x28);
    }));
}

// fitToSize scales the dots of every frame into the item, and the implicit
// size holds the unscaled picture of the current properties.
TEST(QuickClock, FitsToItsSizeAndSizesItselfToThePicture)
{
    TView V = Load("clockStyle: LumitraClock.TwistedClock; hourStyle: LumitraClock.Hour12", 128, 128);
    ASSERT_NE(V.Clock, nullptr);
    TLumitraEngine Engine(LumitraHost::MakeTColor(0));
    Engine.SetClockStyle(TLumitraEngine::csTwistedClock);
    Engine.SetClockHourStyle(TLumitraEngine::hs12HourTime);
    int W, H;
    Engine.NaturalSize(W, H);
    EXPECT_EQ(V.Clock->implicitWidth(), W);
    EXPECT_EQ(V.Clock->implicitHeight(), H);
    EXPECT_GT(H, 150);
    QSignalSpy Implicit(V.Clock, &QQuickItem::implicitWidthChanged);
    V.Clock->setIRotZ(90);
    EXPECT_EQ(Implicit.count(), 1);
    EXPECT_GT(V.Clock->implicitWidth(), 170);

    QSignalSpy Fit(V.Clock, &TLumitraClockItem::fitToSizeChanged);
    V.Clock->setProperty("fitToSize", true);
    EXPECT_EQ(Fit.count(), 1);
    V.View->resize(600, 300);
    V.Clock->setSize(QSizeF(600, 300));
    V.Clock->SetTimeSource(StepSource(V.Clock, Ms(20, 8, 38), 38));
    int Left = INT_MAX, Top = INT_MAX, Right = INT_MIN, Bottom = INT_MIN;
    V.Clock->SetEllipseObserver([&](int X1, int Y1, int X2, int Y2, LumitraHost::TColor) {
        Left = std::min(Left, X1);
        Top = std::min(Top, Y1);
        Right = std::max(Right, X2);
        Bottom = std::max(Bottom, Y2);
    });
    ASSERT_TRUE(Show(V));
    ASSERT_TRUE(WaitFrames(V.Clock, 1));
    for (int F = 0; F < 120; ++F)
        ASSERT_TRUE(NextFrame(V.Clock));
    EXPECT_GE(Left, 0);
    EXPECT_GE(Top, 0);
    EXPECT_LE(Right, 600);
    EXPECT_LE(Bottom, 300);
    EXPECT_GE(std::max((Right - Left) / 600.0, (Bottom - Top) / 300.0), 0.85);
}

// A clock that stands still builds a frame when the second shown changes,
// not at every frame period.
TEST(QuickClock, AStillClockBuildsFramesOnlyForANewSecond)
{
    TView V = Load("backgroundColor: \"#101828\"; rotY: 0; active: true", 128, 128);
    ASSERT_NE(V.Clock, nullptr);
    std::atomic<int> Second{30};
    V.Clock->SetTimeSource([&] { return 45000.0 + double(Ms(10, 8, Second.load())) / MsPerDay; });
    ASSERT_TRUE(Show(V));
    ASSERT_TRUE(WaitFrames(V.Clock, 1));
    const quint64 Frames = V.Clock->FrameCount();
    ASSERT_TRUE(QTest::qWaitFor([&] { return V.Clock->RestCount() >= 20; }, 10000));
    EXPECT_LE(V.Clock->FrameCount() - Frames, 1u);
    Second = 31;
    ASSERT_TRUE(QTest::qWaitFor([&] { return V.Clock->DisplayedTime() == QStringLiteral("10:08:31"); }, 10000));
    const quint64 Rested = V.Clock->FrameCount();
    V.Clock->setRotY(-3);
    ASSERT_TRUE(WaitFrames(V.Clock, Rested + 10, 10000));
}

} // namespace
