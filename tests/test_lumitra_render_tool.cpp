// lumitra-render end to end: real paints of a real control, seen through the
// trace of every dot drawn; and its errors.
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QProcess>
#include <QtCore/QRandomGenerator>
#include <QtCore/QRegularExpression>
#include <QtCore/QTemporaryDir>
#include <QtGui/QImage>
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <functional>
#include <map>

namespace {

struct TRun
{
    int Status = -1;
    QStringList Out;
    QStringList Err;
};

// How the renderer is started: its environment, where its standard output
// goes, and what the child does to itself just before it runs the renderer.
struct TSetup
{
    QProcessEnvironment Env = QProcessEnvironment::systemEnvironment();
    QString StdoutFile;
    std::function<void()> InChild;
};

TRun Render(const QStringList &Args, const TSetup &Setup = {})
{
    QProcess Process;
    Process.setProcessEnvironment(Setup.Env);
    if (!Setup.StdoutFile.isEmpty())
        Process.setStandardOutputFile(Setup.StdoutFile);
    if (Setup.InChild)
        Process.setChildProcessModifier(Setup.InChild);
    Process.start(QStringLiteral(LUMITRA_RENDER_PATH), Args);
    EXPECT_TRUE(Process.waitForFinished(60000));
    TRun R;
    R.Status = Process.exitStatus() == QProcess::NormalExit ? Process.exitCode() : -1;
    R.Out = QString::fromLocal8Bit(Process.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    R.Err = QString::fromLocal8Bit(Process.readAllStandardError()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    return R;
}

// Two frames of the ring at midnight, at rest: both show the 118 dots of
// 00:00:00 alike; the nearest dot of the hour tens (model point (0, -768,
// -6144), depth 8856) is a 5 pixel dot in ClockColor.
TEST(LumitraRender, TraceOfTwoFramesAtRest)
{
    const TRun R = Render({"--time", "00:00:00", "--set", "IRotZ=0", "--set", "RotY=0", "--set",
                           "Color=#000000", "--frames", "2", "--trace"});
    ASSERT_EQ(R.Status, 0) << R.Err.join(QLatin1Char('\n')).toStdString();
    static const QRegularExpression Line(QStringLiteral("^(\\d+) (-?\\d+) (-?\\d+) (-?\\d+) (-?\\d+) #[0-9A-F]{6}$"));
    std::map<int, QStringList> Frames;
    for (const QString &L : R.Out) {
        const auto M = Line.match(L);
        ASSERT_TRUE(M.hasMatch()) << L.toStdString();
        Frames[M.captured(1).toInt()].append(L.section(QLatin1Char(' '), 1));
    }
    ASSERT_EQ(Frames.size(), 2u);
    EXPECT_EQ(Frames[0].size(), 118);
    EXPECT_EQ(Frames[0], Frames[1]);
    EXPECT_TRUE(Frames[0].contains(QStringLiteral("62 51 67 56 #88FF55")));
    // Far to near: the last dot is among the nearest, the first among the
    // farthest (3 pixels, the far end of the ramp).
    EXPECT_TRUE(Frames[0].last().endsWith(QStringLiteral("#88FF55")));
    const QStringList First = Frames[0].first().split(QLatin1Char(' '));
    EXPECT_EQ(First[2].toInt() - First[0].toInt(), 3);
}

// Frame i sees the start time plus i steps; the step defaults to the frame
// period.
TEST(LumitraRender, FramesStepThroughTime)
{
    const struct
    {
        QStringList Args;
        int Dots0, Dots1;
    } Cases[] = {
        {{"--time", "00:00:00", "--set", "FramesPerSecond=1"}, 118, 109}, // 00:00:01
        {{"--time", "00:00:00.950", "--set", "FramesPerSecond=0"}, 118, 109}, // 55 ms
        {{"--time", "00:00:00.950"}, 118, 118},                            // 38 ms
        {{"--time", "00:00:00", "--step-ms", "0"}, 118, 118},
        {{"--time", "00:00:00", "--step-ms", "61000"}, 118, 100},          // 00:01:01
        {{"--time", "23:59:59.999", "--step-ms", "1"}, 96, 118},           // past midnight
    };
    for (const auto &C : Cases) {
        SCOPED_TRACE(C.Args.join(QLatin1Char(' ')).toStdString());
        const TRun R = Render(QStringList{"--frames", "2", "--trace"} + C.Args);
        ASSERT_EQ(R.Status, 0);
        EXPECT_EQ(R.Out.filter(QRegularExpression(QStringLiteral("^0 "))).size(), C.Dots0);
        EXPECT_EQ(R.Out.filter(QRegularExpression(QStringLiteral("^1 "))).size(), C.Dots1);
    }
}

TEST(LumitraRender, WritesTheLastFrameAsPng)
{
    QTemporaryDir Dir;
    const QString File = Dir.filePath(QStringLiteral("clock.png"));
    const TRun R = Render({"--size", "200x150", "--set", "ClockStyle=csTwistedClock", "--set",
                           "ClockHourStyle=hs12HourTime", "--set", "Color=#102030", "--set", "Priority=tpLowest",
                           "--set", "Stretched=true", "--set", "RotX=1.5", "--time", "12:34:56", "--frames", "3",
                           "--png", File});
    ASSERT_EQ(R.Status, 0) << R.Err.join(QLatin1Char('\n')).toStdString();
    const QImage Image(File);
    ASSERT_EQ(Image.size(), QSize(200, 150));
    EXPECT_EQ(Image.pixelColor(0, 0), QColor(0x10, 0x20, 0x30));
    int Lit = 0;
    for (int Y = 0; Y < 150; ++Y)
        for (int X = 0; X < 200; ++X)
            Lit += Image.pixelColor(X, Y).green() > 0x60;
    EXPECT_GT(Lit, 100);
}

TEST(LumitraRender, BackgroundImageFromAFile)
{
    QTemporaryDir Dir;
    const QString Picture = Dir.filePath(QStringLiteral("back.png"));
    QImage Red(10, 10, QImage::Format_RGB32);
    Red.fill(QColor(255, 0, 0));
    ASSERT_TRUE(Red.save(Picture));
    const QString File = Dir.filePath(QStringLiteral("clock.png"));
    const TRun R = Render({"--set", "Color=#000000", "--set", "BackgroundImage=" + Picture, "--png", File});
    ASSERT_EQ(R.Status, 0) << R.Err.join(QLatin1Char('\n')).toStdString();
    const QImage Image(File);
    EXPECT_EQ(Image.pixelColor(5, 5), QColor(255, 0, 0));
    EXPECT_EQ(Image.pixelColor(20, 5), QColor(0, 0, 0));
}

// Without --time the first frame shows now in the clock's zone; --time wins
// over it. An id the system does not know is accepted (local time).
TEST(LumitraRender, TimeZoneShowsWhenNoTimeIsGiven)
{
    const auto Trace = [](const QStringList &Args) {
        const TRun R = Render(QStringList{"--trace", "--set", "IRotZ=0", "--set", "RotY=0"} + Args);
        EXPECT_EQ(R.Status, 0) << R.Err.join(QLatin1Char('\n')).toStdString();
        EXPECT_FALSE(R.Out.isEmpty());
        return R.Out;
    };
    // Nineteen hours apart: never the same picture.
    EXPECT_NE(Trace({"--set", "TimeZone=Asia/Tokyo"}), Trace({"--set", "TimeZone=Pacific/Honolulu"}));
    Trace({"--set", "TimeZone=No/Such_Zone"});
    Trace({"--set", "TimeZone="});
    EXPECT_EQ(Trace({"--set", "TimeZone=Asia/Tokyo", "--time", "10:00:00"}), Trace({"--time", "10:00:00"}));
}

TEST(LumitraRender, ErrorsNameTheCulpritAndExitWithTwo)
{
    const struct
    {
        QStringList Args;
        const char *Named;
    } Cases[] = {
        {{"--set", "NoSuchThing=1"}, "NoSuchThing"},
        {{"--set", "enabled=true"}, "enabled"},
        {{"--set", "ClockStyle=csSquare"}, "csSquare"},
        {{"--set", "PixDistance=twelve"}, "twelve"},
        {{"--set", "Active=yes"}, "yes"},
        {{"--set", "ClockColor=#12345"}, "#12345"},
        {{"--set", "About=1"}, "About"},
        {{"--set", "BackgroundImage=/no/such/file.png"}, "/no/such/file.png"},
        {{"--set", "RotX"}, "RotX"},
        {{"--size", "0x10"}, "0x10"},
        {{"--time", "24:00:00"}, "24:00:00"},
        {{"--frames", "0"}, "--frames"},
        {{"--step-ms", "-5"}, "-5"},
        {{"--png"}, "--png"},
        {{"--colour"}, "--colour"},
    };
    for (const auto &C : Cases) {
        SCOPED_TRACE(C.Args.join(QLatin1Char(' ')).toStdString());
        const TRun R = Render(C.Args);
        EXPECT_EQ(R.Status, 2);
        ASSERT_EQ(R.Err.size(), 1);
        EXPECT_TRUE(R.Err[0].contains(QLatin1String(C.Named))) << R.Err[0].toStdString();
    }
    const TRun Help = Render({"--help"});
    EXPECT_EQ(Help.Status, 0);
    EXPECT_TRUE(Help.Out.join(QLatin1Char('\n')).contains(QLatin1String("--trace")));
}

QString Lines(const QStringList &L)
{
    return L.join(QLatin1Char('\n'));
}

QStringList Entries(const QString &Dir)
{
    return QDir(Dir).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System | QDir::Hidden);
}

// The renderer draws offscreen whatever platform the environment names: one
// that cannot start (no display, no such plugin) must not end it.
TEST(LumitraRender, RendersOffscreenWhateverPlatformIsNamed)
{
    for (const char *Platform : {"xcb", "nosuchplatform", "wayland", "offscreen"}) {
        SCOPED_TRACE(Platform);
        TSetup Setup;
        Setup.Env.insert(QStringLiteral("QT_QPA_PLATFORM"), QLatin1String(Platform));
        Setup.Env.remove(QStringLiteral("DISPLAY"));
        Setup.Env.remove(QStringLiteral("WAYLAND_DISPLAY"));
        const TRun R = Render({"--time", "00:00:00", "--trace"}, Setup);
        ASSERT_EQ(R.Status, 0) << Lines(R.Err).toStdString();
        EXPECT_EQ(R.Out.size(), 118);
    }
}

// Standard output that takes no data (a full device, or closed by the
// caller) is an error, not a success.
TEST(LumitraRender, UnwritableStandardOutputIsAnError)
{
    const auto CloseStdout = [] { ::close(1); };
    const struct
    {
        QStringList Args;
        bool Closed;
        const char *Named;
    } Cases[] = {
        {{"--time", "00:00:00", "--trace"}, false, "trace"},
        {{"--time", "00:00:00", "--trace"}, true, "trace"},
        {{"--help"}, false, "help"},
        {{"--help"}, true, "help"},
    };
    for (const auto &C : Cases) {
        SCOPED_TRACE(C.Args.join(QLatin1Char(' ')).toStdString() + (C.Closed ? " >&-" : " >/dev/full"));
        TSetup Setup;
        if (C.Closed)
            Setup.InChild = CloseStdout;
        else
            Setup.StdoutFile = QStringLiteral("/dev/full");
        const TRun R = Render(C.Args, Setup);
        EXPECT_EQ(R.Status, 1);
        ASSERT_EQ(R.Err.size(), 1) << Lines(R.Err).toStdString();
        EXPECT_TRUE(R.Err[0].contains(QLatin1String(C.Named))) << R.Err[0].toStdString();
    }
}

// A --png target that cannot be written is found before the first frame:
// nothing is traced, the one error line names it, and whatever stands
// under the name stays as it was (a FIFO is not opened, /dev/null is not
// replaced). No temporary file is left behind.
TEST(LumitraRender, UnwritablePngIsRefusedBeforeTheFirstFrame)
{
    QTemporaryDir Dir;
    const QString Plain = Dir.filePath(QStringLiteral("plain"));
    const QString Fifo = Dir.filePath(QStringLiteral("fifo"));
    {
        QFile F(Plain);
        ASSERT_TRUE(F.open(QIODevice::WriteOnly));
    }
    ASSERT_EQ(::mkfifo(QFile::encodeName(Fifo).constData(), 0600), 0);
    const QStringList Before = Entries(Dir.path());
    const QString Targets[] = {
        Dir.filePath(QStringLiteral("no/such/folder/clock.png")),
        Plain + QStringLiteral("/clock.png"),
        Dir.path(),
        Fifo,
        QStringLiteral("/dev/null"),
    };
    for (const QString &Target : Targets) {
        SCOPED_TRACE(Target.toStdString());
        const TRun R = Render({"--time", "00:00:00", "--frames", "3", "--trace", "--png", Target});
        EXPECT_EQ(R.Status, 1);
        EXPECT_TRUE(R.Out.isEmpty()) << "frames were rendered first";
        ASSERT_EQ(R.Err.size(), 1) << Lines(R.Err).toStdString();
        EXPECT_TRUE(R.Err[0].contains(Target)) << R.Err[0].toStdString();
        EXPECT_EQ(Entries(Dir.path()), Before);
    }
    struct stat St {};
    ASSERT_EQ(::stat(QFile::encodeName(Fifo).constData(), &St), 0);
    EXPECT_TRUE(S_ISFIFO(St.st_mode));
    ASSERT_EQ(::stat("/dev/null", &St), 0);
    EXPECT_TRUE(S_ISCHR(St.st_mode));
}

// The PNG write fails part way (the file size limit stands in for a full
// disc): an error, and no partial picture under the requested name; an
// earlier picture there is kept whole.
TEST(LumitraRender, PngWriteFailingPartWayLeavesNoPartialFile)
{
    QTemporaryDir Dir;
    // Noise does not compress, so the picture is far larger than the limit.
    const QString Noise = Dir.filePath(QStringLiteral("noise.png"));
    QImage Back(256, 256, QImage::Format_RGB32);
    QRandomGenerator Random(7);
    for (int Y = 0; Y < 256; ++Y)
        for (int X = 0; X < 256; ++X)
            Back.setPixel(X, Y, 0xFF000000u | (Random.generate() & 0xFFFFFFu));
    ASSERT_TRUE(Back.save(Noise));
    const QString Earlier = Dir.filePath(QStringLiteral("earlier.png"));
    {
        QFile F(Earlier);
        ASSERT_TRUE(F.open(QIODevice::WriteOnly));
        F.write("earlier");
    }
    TSetup Setup;
    Setup.InChild = [] {
        const rlimit Limit{16384, 16384};
        ::setrlimit(RLIMIT_FSIZE, &Limit);
        std::signal(SIGXFSZ, SIG_IGN);
    };
    for (const QString &Target : {Dir.filePath(QStringLiteral("clock.png")), Earlier}) {
        SCOPED_TRACE(Target.toStdString());
        const TRun R = Render({"--size", "256x256", "--set", "BackgroundImage=" + Noise, "--png", Target}, Setup);
        EXPECT_EQ(R.Status, 1);
        ASSERT_FALSE(R.Err.isEmpty());
        EXPECT_TRUE(R.Err.last().contains(Target)) << R.Err.last().toStdString();
        EXPECT_FALSE(Lines(R.Err).contains(QLatin1String("wrote")));
        EXPECT_EQ(Entries(Dir.path()), (QStringList{"earlier.png", "noise.png"}));
    }
    QFile F(Earlier);
    ASSERT_TRUE(F.open(QIODevice::ReadOnly));
    EXPECT_EQ(F.readAll(), QByteArray("earlier"));
}

// A background picture that is not a regular file is refused without
// reading (a FIFO would block, /dev/zero never ends); a broken one gives
// our one line and nothing from the image decoder.
TEST(LumitraRender, BadBackgroundImageIsOneLine)
{
    QTemporaryDir Dir;
    const QString Fifo = Dir.filePath(QStringLiteral("fifo"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(Fifo).constData(), 0600), 0);
    const QString Truncated = Dir.filePath(QStringLiteral("truncated.png"));
    {
        QImage Picture(64, 64, QImage::Format_RGB32);
        Picture.fill(QColor(10, 200, 30));
        ASSERT_TRUE(Picture.save(Truncated));
        QFile F(Truncated);
        ASSERT_TRUE(F.open(QIODevice::ReadWrite));
        ASSERT_TRUE(F.resize(60));
    }
    for (const QString &Picture : {Fifo, QStringLiteral("/dev/zero"), Dir.path(), Truncated}) {
        SCOPED_TRACE(Picture.toStdString());
        const TRun R = Render({"--set", "BackgroundImage=" + Picture});
        EXPECT_EQ(R.Status, 2);
        ASSERT_EQ(R.Err.size(), 1) << Lines(R.Err).toStdString();
        EXPECT_TRUE(R.Err[0].startsWith(QLatin1String("lumitra-render: cannot read image '") + Picture))
            << R.Err[0].toStdString();
    }
}

} // namespace

namespace {

QByteArray Bytes(const QString &Path)
{
    QFile F(Path);
    return F.open(QIODevice::ReadOnly) ? F.readAll() : QByteArray();
}

// --png-dir writes every frame, in order, each the real frame of its index:
// the last is the --png picture of the same run, the first the picture of a
// one-frame run; the spin makes them differ. The folder is made if missing.
TEST(LumitraRender, PngDirHoldsEveryFrame)
{
    QTemporaryDir Dir;
    const QString Frames = Dir.filePath(QStringLiteral("anim/frames"));
    const QString Last = Dir.filePath(QStringLiteral("last.png"));
    const QString First = Dir.filePath(QStringLiteral("first.png"));
    const QStringList Common = {"--size", "96x64", "--time", "10:08:30", "--set", "RotY=-10"};
    const TRun R = Render(Common + QStringList{"--frames", "3", "--png-dir", Frames, "--png", Last});
    ASSERT_EQ(R.Status, 0) << Lines(R.Err).toStdString();
    ASSERT_EQ(Entries(Frames), (QStringList{"frame-0000.png", "frame-0001.png", "frame-0002.png"}));
    EXPECT_TRUE(Lines(R.Err).contains(QLatin1String("wrote 3 frame(s) to ") + Frames)) << Lines(R.Err).toStdString();
    ASSERT_EQ(Render(Common + QStringList{"--png", First}).Status, 0);

    const QByteArray F0 = Bytes(Frames + QStringLiteral("/frame-0000.png"));
    const QByteArray F1 = Bytes(Frames + QStringLiteral("/frame-0001.png"));
    const QByteArray F2 = Bytes(Frames + QStringLiteral("/frame-0002.png"));
    EXPECT_EQ(F0, Bytes(First));
    EXPECT_EQ(F2, Bytes(Last));
    EXPECT_NE(F0, F1);
    EXPECT_NE(F1, F2);
    EXPECT_EQ(QImage::fromData(F1).size(), QSize(96, 64));
}

// A folder that cannot take the frames is found before the first frame:
// status 1, one line naming it, nothing traced, nothing left behind.
TEST(LumitraRender, UnwritablePngDirIsRefusedBeforeTheFirstFrame)
{
    QTemporaryDir Dir;
    const QString Plain = Dir.filePath(QStringLiteral("plain"));
    {
        QFile F(Plain);
        ASSERT_TRUE(F.open(QIODevice::WriteOnly));
    }
    // A folder whose first frame's name is taken by a FIFO.
    const QString Blocked = Dir.filePath(QStringLiteral("blocked"));
    ASSERT_TRUE(QDir().mkpath(Blocked));
    ASSERT_EQ(::mkfifo(QFile::encodeName(Blocked + QStringLiteral("/frame-0000.png")).constData(), 0600), 0);
    const QStringList Before = Entries(Dir.path());
    for (const QString &Target : {Plain, Plain + QStringLiteral("/sub"), Blocked}) {
        SCOPED_TRACE(Target.toStdString());
        const TRun R = Render({"--time", "00:00:00", "--frames", "3", "--trace", "--png-dir", Target});
        EXPECT_EQ(R.Status, 1);
        EXPECT_TRUE(R.Out.isEmpty()) << "frames were rendered first";
        ASSERT_EQ(R.Err.size(), 1) << Lines(R.Err).toStdString();
        EXPECT_TRUE(R.Err[0].contains(Target)) << R.Err[0].toStdString();
        EXPECT_EQ(Entries(Dir.path()), Before);
        EXPECT_EQ(Entries(Blocked), QStringList{"frame-0000.png"});
    }
    const TRun Empty = Render({"--png-dir="});
    EXPECT_EQ(Empty.Status, 2);
}

} // namespace
