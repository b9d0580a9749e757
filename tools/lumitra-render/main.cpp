// lumitra-render: renders frames of a real TLumitra offscreen, each one real
// paint of the control into an image, and writes the last one as a PNG, every
// one as a numbered PNG in a folder, and/or every dot drawn as a trace.
#include "DateUtils.h"
#include "Lumitra.h"
#include "LumitraEngine.h"
#include "LumitraTime.h"
#include "TCanvas.h"

#include <QtCore/QBuffer>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QMetaProperty>
#include <QtCore/QRegularExpression>
#include <QtCore/QSaveFile>
#include <QtGui/QImage>
#include <QtGui/QImageReader>
#include <QtGui/QImageWriter>
#include <QtWidgets/QApplication>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace {

using LumitraHost::TColor;

constexpr int ExitUsage = 2;
constexpr int MaxSide = 8192;
constexpr long long MaxFrames = 10000000;

const char *const Usage =
    "Usage: lumitra-render [--size WxH] [--set NAME=VALUE]... [--time HH:MM:SS[.zzz]]\n"
    "                      [--frames N] [--step-ms MS] [--png FILE] [--png-dir DIR]\n"
    "                      [--trace]\n"
    "\n"
    "Renders frames of a Lumitra clock offscreen. Each frame is one real paint of\n"
    "the control into an image.\n"
    "\n"
    "  --size WxH          size of the control in pixels (default 128x128)\n"
    "  --set NAME=VALUE    sets a published property by name, in the order given:\n"
    "                      enumerations by value name (csTwistedClock, hs12HourTime,\n"
    "                      tpLowest ...), colours as #RRGGBB, booleans true/false,\n"
    "                      numbers as such, BackgroundImage=FILE; Color=#RRGGBB\n"
    "                      sets the control's background colour; TimeZone=ID\n"
    "                      (an IANA id such as Asia/Tokyo) shows that zone's\n"
    "                      time when --time is not given\n"
    "  --time HH:MM:SS[.zzz]  time shown at the first frame (default: now, in\n"
    "                      the clock's TimeZone); it wins over TimeZone\n"
    "  --frames N          number of frames to render (default 1)\n"
    "  --step-ms MS        time between frames (default: the frame period,\n"
    "                      1000 div FramesPerSecond, or 55)\n"
    "  --png FILE          writes the last frame as a PNG\n"
    "  --png-dir DIR       writes every frame as a PNG in DIR (made if missing):\n"
    "                      frame-0000.png, frame-0001.png ... (more digits past\n"
    "                      10000 frames), for an animation\n"
    "  --trace             prints every dot drawn, in drawing order, one per line:\n"
    "                      FRAME LEFT TOP RIGHT BOTTOM #RRGGBB\n"
    "  --help              shows this text\n";

constexpr int ExitFailure = 1;

// The PNGs being written: the last frame's, from before the first frame to
// its commit, and the current frame's of a sequence. A failure on the way
// drops them, so nothing is left under the requested name.
QSaveFile *PendingPng = nullptr;
QSaveFile *PendingFrame = nullptr;

[[noreturn]] void Fail(const std::string &Message, int Status = ExitUsage)
{
    delete PendingPng; // removes its temporary file
    PendingPng = nullptr;
    delete PendingFrame;
    PendingFrame = nullptr;
    std::fprintf(stderr, "lumitra-render: %s\n", Message.c_str());
    std::exit(Status);
}

std::string Quoted(const QString &Path)
{
    return "'" + Path.toStdString() + "'";
}

// Set when the caller started us with standard output closed.
bool StdoutClosed = false;

// Help and trace go to standard output; a write that did not reach it is an
// error, not a success.
void CheckStdout(const char *What)
{
    const std::string Head = std::string("cannot write ") + What + " to standard output: ";
    if (StdoutClosed)
        Fail(Head + "it is closed", ExitFailure);
    errno = 0;
    if (std::fflush(stdout) != 0 || std::ferror(stdout))
        Fail(Head + (errno != 0 ? std::strerror(errno) : "write error"), ExitFailure);
}

bool ParseInt(const QString &Text, long long Min, long long Max, long long &Out)
{
    static const QRegularExpression Pattern(QStringLiteral("^[+-]?[0-9]{1,12}$"));
    if (!Pattern.match(Text).hasMatch())
        return false;
    bool Ok = false;
    const long long V = Text.toLongLong(&Ok);
    if (!Ok || V < Min || V > Max)
        return false;
    Out = V;
    return true;
}

bool ParseSize(const QString &Text, int &W, int &H)
{
    const QStringList Parts = Text.split(QLatin1Char('x'));
    long long A = 0, B = 0;
    if (Parts.size() != 2 || !ParseInt(Parts[0], 1, MaxSide, A) || !ParseInt(Parts[1], 1, MaxSide, B))
        return false;
    W = int(A);
    H = int(B);
    return true;
}

// Milliseconds of the day, from HH:MM:SS[.zzz].
bool ParseTime(const QString &Text, long long &Ms)
{
    static const QRegularExpression Pattern(
        QStringLiteral("^([0-9]{1,2}):([0-9]{2}):([0-9]{2})(?:\\.([0-9]{1,3}))?$"));
    const QRegularExpressionMatch M = Pattern.match(Text);
    if (!M.hasMatch())
        return false;
    const int H = M.captured(1).toInt(), Mi = M.captured(2).toInt(), S = M.captured(3).toInt();
    if (H > 23 || Mi > 59 || S > 59)
        return false;
    QString Frac = M.captured(4);
    while (Frac.size() < 3)
        Frac += QLatin1Char('0');
    Ms = ((H * 60LL + Mi) * 60 + S) * 1000 + Frac.toInt();
    return true;
}

struct TOptions
{
    int Width = 128;
    int Height = 128;
    bool SizeGiven = false;
    std::vector<std::pair<QString, QString>> Sets;
    bool TimeGiven = false;
    long long TimeMs = 0;
    long long Frames = 1;
    bool StepGiven = false;
    long long StepMs = 0;
    QString Png;
    QString PngDir;
    bool Trace = false;
};

TOptions ParseOptions(int argc, char **argv)
{
    TOptions O;
    for (int I = 1; I < argc; ++I) {
        QString Arg = QString::fromLocal8Bit(argv[I]);
        QString Value;
        bool HasValue = false;
        if (Arg.startsWith(QLatin1String("--")) && Arg.contains(QLatin1Char('='))) {
            const qsizetype Eq = Arg.indexOf(QLatin1Char('='));
            Value = Arg.mid(Eq + 1);
            Arg = Arg.left(Eq);
            HasValue = true;
        }
        const auto Next = [&]() -> QString {
            if (HasValue)
                return Value;
            if (I + 1 >= argc)
                Fail("option '" + Arg.toStdString() + "' needs a value");
            return QString::fromLocal8Bit(argv[++I]);
        };
        const auto Bad = [&](const QString &V) {
            Fail("bad value '" + V.toStdString() + "' for option '" + Arg.toStdString() + "'");
        };
        if (Arg == QLatin1String("--help") || Arg == QLatin1String("-h")) {
            std::fputs(Usage, stdout);
            CheckStdout("the help");
            std::exit(0);
        } else if (Arg == QLatin1String("--size")) {
            const QString V = Next();
            if (!ParseSize(V, O.Width, O.Height))
                Bad(V);
            O.SizeGiven = true;
        } else if (Arg == QLatin1String("--set")) {
            const QString V = Next();
            const qsizetype Eq = V.indexOf(QLatin1Char('='));
            if (Eq <= 0)
                Bad(V);
            O.Sets.emplace_back(V.left(Eq), V.mid(Eq + 1));
        } else if (Arg == QLatin1String("--time")) {
            const QString V = Next();
            if (!ParseTime(V, O.TimeMs))
                Bad(V);
            O.TimeGiven = true;
        } else if (Arg == QLatin1String("--frames")) {
            const QString V = Next();
            if (!ParseInt(V, 1, MaxFrames, O.Frames))
                Bad(V);
        } else if (Arg == QLatin1String("--step-ms")) {
            const QString V = Next();
            if (!ParseInt(V, 0, LumitraHost::MSecsPerDay, O.StepMs))
                Bad(V);
            O.StepGiven = true;
        } else if (Arg == QLatin1String("--png")) {
            O.Png = Next();
            if (O.Png.isEmpty())
                Bad(O.Png);
        } else if (Arg == QLatin1String("--png-dir")) {
            O.PngDir = Next();
            if (O.PngDir.isEmpty())
                Bad(O.PngDir);
        } else if (Arg == QLatin1String("--trace") && !HasValue) {
            O.Trace = true;
        } else {
            Fail("unknown option '" + std::string(argv[I]) + "'");
        }
    }
    return O;
}

// Qt's image handlers and the libraries under them (libpng) report trouble
// on their own, through Qt's messages or straight to standard error. While
// an image is read or written both go nowhere: the reason is in our one
// error line instead.
class TQuietImageIo
{
public:
    TQuietImageIo()
    {
        std::fflush(stderr);
        FSaved = ::fcntl(2, F_DUPFD_CLOEXEC, 3);
        const int Null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
        if (Null >= 0) {
            ::dup2(Null, 2);
            ::close(Null);
        }
    }
    ~TQuietImageIo()
    {
        std::fflush(stderr);
        if (FSaved >= 0) {
            ::dup2(FSaved, 2);
            ::close(FSaved);
        }
    }
    TQuietImageIo(const TQuietImageIo &) = delete;
    TQuietImageIo &operator=(const TQuietImageIo &) = delete;

private:
    int FSaved = -1;
};

// Reads a picture from a regular file. A FIFO, a device or a folder is refused
// before reading, since reading one may block for ever or never end.
QImage ReadImage(const QString &Path, const std::string &Property)
{
    const auto Refuse = [&](const std::string &Why) {
        Fail("cannot read image " + Quoted(Path) + " for property '" + Property + "': " + Why);
    };
    if (Path.isEmpty())
        Refuse("no file named");
    // Non-blocking, so that opening a FIFO with no writer returns at once.
    const int Fd = ::open(QFile::encodeName(Path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (Fd < 0)
        Refuse(std::strerror(errno));
    struct stat St {};
    if (::fstat(Fd, &St) != 0 || !S_ISREG(St.st_mode)) {
        ::close(Fd);
        Refuse("not a regular file");
    }
    QFile File;
    if (!File.open(Fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(Fd);
        Refuse(File.errorString().toStdString());
    }
    QImageReader Reader(&File);
    QImage Image;
    bool Ok = false;
    {
        const TQuietImageIo Quiet;
        Ok = Reader.read(&Image);
    }
    if (!Ok)
        Refuse(Reader.errorString().toStdString());
    return Image;
}

// Opens the PNG's temporary file in the target's folder, so that a target
// that cannot be written is known before any frame is rendered. An existing
// target must be a regular file: writing onto a FIFO would block, and a
// device (/dev/null ...) is not a picture.
void OpenPng(QSaveFile *&Pending, const QString &Path)
{
    struct stat St {};
    if (::stat(QFile::encodeName(Path).constData(), &St) == 0 && !S_ISREG(St.st_mode))
        Fail("cannot write " + Quoted(Path) + ": not a regular file", ExitFailure);
    Pending = new QSaveFile(Path);
    if (!Pending->open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        Fail("cannot write " + Quoted(Path) + ": " + Pending->errorString().toStdString(), ExitFailure);
}

void CommitPng(QSaveFile *&Pending, const QImage &Image)
{
    const std::string Head = "cannot write " + Quoted(Pending->fileName()) + ": ";
    // Encoded in memory first, so that a failing file shows as a failed write
    // with its reason rather than as an encoder error.
    QByteArray Bytes;
    QBuffer Buffer(&Bytes);
    Buffer.open(QIODevice::WriteOnly);
    QImageWriter Writer(&Buffer, "PNG");
    bool Encoded = false;
    {
        const TQuietImageIo Quiet;
        Encoded = Writer.write(Image);
    }
    if (!Encoded)
        Fail(Head + Writer.errorString().toStdString(), ExitFailure);
    // Qt does not always keep the system's reason for a failed write, and
    // commit() forgets it: it is taken from errno at once.
    errno = 0;
    if (Pending->write(Bytes) != Bytes.size()) {
        const int Error = errno;
        Fail(Head + (Error != 0 ? std::strerror(Error) : Pending->errorString().toStdString()), ExitFailure);
    }
    if (!Pending->commit())
        Fail(Head + Pending->errorString().toStdString(), ExitFailure);
    delete Pending;
    Pending = nullptr;
}

// The folder of a frame sequence, made if missing. Something else standing
// under the name is refused, before any frame.
void MakePngDir(const QString &Path)
{
    struct stat St {};
    if (::stat(QFile::encodeName(Path).constData(), &St) == 0) {
        if (!S_ISDIR(St.st_mode))
            Fail("cannot write frames to " + Quoted(Path) + ": not a folder", ExitFailure);
        return;
    }
    if (!QDir().mkpath(Path))
        Fail("cannot write frames to " + Quoted(Path) + ": " + std::strerror(errno), ExitFailure);
}

// frame-0000.png ...: at least four digits, more when the frames need them,
// so that the names sort in frame order.
QString FramePath(const QString &Dir, long long Frame, long long Frames)
{
    const int Digits = std::max<int>(4, int(std::to_string(Frames - 1).size()));
    return Dir + QStringLiteral("/frame-%1.png").arg(Frame, Digits, 10, QLatin1Char('0'));
}

// Sets one published property by name. Width and Height are the control's
// size; everything else goes through the meta-object.
void SetProperty(TLumitra &Clock, const QString &Name, const QString &Text)
{
    const std::string N = Name.toStdString();
    const auto Bad = [&]() {
        Fail("bad value '" + Text.toStdString() + "' for property '" + N + "'");
    };
    if (Name == QLatin1String("Width") || Name == QLatin1String("Height")) {
        long long V = 0;
        if (!ParseInt(Text, 1, MaxSide, V))
            Bad();
        if (Name == QLatin1String("Width"))
            Clock.SetWidth(int(V));
        else
            Clock.SetHeight(int(V));
        return;
    }
    const QMetaObject *Meta = Clock.metaObject();
    const int Index = Meta->indexOfProperty(Name.toLatin1().constData());
    // Only the clock's own properties and those of its control base are
    // published; QWidget's own (enabled, geometry ...) are not.
    if (Index < LumitraHost::TCustomControl::staticMetaObject.propertyOffset())
        Fail("unknown property '" + N + "'");
    const QMetaProperty Prop = Meta->property(Index);
    if (!Prop.isWritable())
        Fail("property '" + N + "' is read-only");

    QVariant Value;
    if (Prop.isEnumType()) {
        bool Ok = false;
        const int V = Prop.enumerator().keyToValue(Text.toLatin1().constData(), &Ok);
        if (!Ok)
            Bad();
        Value = V;
    } else {
        switch (Prop.metaType().id()) {
        case QMetaType::Bool:
            if (Text == QLatin1String("true"))
                Value = true;
            else if (Text == QLatin1String("false"))
                Value = false;
            else
                Bad();
            break;
        case QMetaType::Int: {
            long long V = 0;
            if (!ParseInt(Text, INT_MIN, INT_MAX, V))
                Bad();
            Value = int(V);
            break;
        }
        case QMetaType::Double: {
            // Any number the C library reads, nan and inf included.
            bool Ok = false;
            const double V = Text.toDouble(&Ok);
            if (!Ok)
                Bad();
            Value = V;
            break;
        }
        case QMetaType::QColor: {
            static const QRegularExpression Pattern(QStringLiteral("^#[0-9A-Fa-f]{6}$"));
            if (!Pattern.match(Text).hasMatch())
                Bad();
            Value = QColor(Text);
            break;
        }
        case QMetaType::QPixmap:
            Value = QPixmap::fromImage(ReadImage(Text, N));
            break;
        case QMetaType::QString:
            Value = Text;
            break;
        default:
            Fail("property '" + N + "' cannot be set from the command line");
        }
    }
    if (!Prop.write(&Clock, Value))
        Bad();
}

// Qt's note that it made up a runtime directory is noise for a one-shot
// renderer; everything else passes through.
void FilterMessages(QtMsgType Type, const QMessageLogContext &Context, const QString &Message)
{
    if (Type == QtWarningMsg && Message.startsWith(QLatin1String("QStandardPaths:")))
        return;
    std::fprintf(stderr, "%s\n", qFormatLogMessage(Type, Context, Message).toLocal8Bit().constData());
}

} // namespace

int main(int argc, char **argv)
{
    // A standard stream the caller closed is opened on /dev/null, so that no
    // file opened later takes its number and receives our output; a trace
    // asked for on a closed standard output is an error.
    for (int Fd = 0; Fd <= 2; ++Fd) {
        if (::fcntl(Fd, F_GETFD) >= 0)
            continue;
        const int Null = ::open("/dev/null", O_RDWR);
        if (Null >= 0 && Null != Fd) {
            ::dup2(Null, Fd);
            ::close(Null);
        }
        StdoutClosed = StdoutClosed || Fd == 1;
    }

    const TOptions O = ParseOptions(argc, argv);

    // A renderer needs no display, and always renders offscreen, whatever
    // platform the environment names.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qInstallMessageHandler(FilterMessages);
    int QtArgc = 1;
    QApplication App(QtArgc, argv);

    TLumitra Clock;
    Clock.SetWidth(O.Width);
    Clock.SetHeight(O.Height);
    for (const auto &[Name, Text] : O.Sets)
        SetProperty(Clock, Name, Text);

    const int FramesPerSecond = Clock.FramesPerSecond();
    const long long Step = O.StepGiven ? O.StepMs : LumitraFramePeriod(FramesPerSecond);
    long long StartMs = O.TimeMs;
    double StartDay = std::floor(LumitraHost::Now());
    if (!O.TimeGiven) {
        TLumitraTimeSampler Sampler;
        Sampler.SetTimeZone(Clock.TimeZone());
        const LumitraHost::TDateTime NowValue = Sampler.Now();
        StartDay = std::floor(NowValue);
        StartMs = LumitraHost::MilliSecondOfTheDay(NowValue);
    }

    long long Frame = 0;
    Clock.SetTimeSource([&]() {
        const long long Ms = StartMs + Frame * Step;
        const long long Days = Ms / LumitraHost::MSecsPerDay;
        return StartDay + double(Days) + double(Ms % LumitraHost::MSecsPerDay) / LumitraHost::MSecsPerDay;
    });
    if (O.Trace) {
        Clock.Canvas()->SetEllipseObserver([&](int X1, int Y1, int X2, int Y2, TColor C) {
            std::printf("%lld %d %d %d %d #%02X%02X%02X\n", Frame, X1, Y1, X2, Y2, LumitraHost::RedOf(C),
                        LumitraHost::GreenOf(C), LumitraHost::BlueOf(C));
        });
    }

    const int W = Clock.Width(), H = Clock.Height();
    if (W < 1 || H < 1)
        Fail("the control has no area (" + std::to_string(W) + "x" + std::to_string(H) + ")");
    // Usage errors come first; then the outputs, before any frame.
    if (O.Trace)
        CheckStdout("the trace");
    if (!O.Png.isEmpty())
        OpenPng(PendingPng, O.Png);
    // The first frame's file is opened before any frame is rendered, so that a
    // folder that cannot be written is known at once.
    if (!O.PngDir.isEmpty()) {
        MakePngDir(O.PngDir);
        OpenPng(PendingFrame, FramePath(O.PngDir, 0, O.Frames));
    }
    QImage Image(W, H, QImage::Format_ARGB32_Premultiplied);
    if (O.Frames > 1 || !O.Png.isEmpty() || !O.PngDir.isEmpty())
        std::fprintf(stderr, "lumitra-render: rendering %lld frame(s) of %dx%d, %lld ms apart\n", O.Frames, W, H,
                     Step);
    for (Frame = 0; Frame < O.Frames; ++Frame) {
        Image.fill(Qt::transparent);
        Clock.RenderTo(&Image);
        if (!O.PngDir.isEmpty()) {
            if (!PendingFrame)
                OpenPng(PendingFrame, FramePath(O.PngDir, Frame, O.Frames));
            CommitPng(PendingFrame, Image);
        }
        // A trace that cannot be written ends the run at once, not after
        // every frame.
        if (O.Trace && std::ferror(stdout))
            CheckStdout("the trace");
    }
    if (O.Trace)
        CheckStdout("the trace");

    if (PendingPng) {
        CommitPng(PendingPng, Image);
        std::fprintf(stderr, "lumitra-render: wrote %s\n", O.Png.toLocal8Bit().constData());
    }
    if (!O.PngDir.isEmpty())
        std::fprintf(stderr, "lumitra-render: wrote %lld frame(s) to %s\n", O.Frames,
                     O.PngDir.toLocal8Bit().constData());
    // Some files report a write error only when closed.
    if (std::fclose(stdout) != 0 && O.Trace)
        Fail(std::string("cannot write the trace to standard output: ") + std::strerror(errno), ExitFailure);
    return 0;
}
