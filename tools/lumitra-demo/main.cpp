// lumitra-demo: a window with a running clock beside a panel that edits every
// published property of the clock while it runs, and the frame rate the clock
// achieves. Without a display it says how to get one and writes a picture of
// the clock instead.
#include "Lumitra.h"
#include "LumitraCommandLine.h"
#include "LumitraEngine.h"

#include <QtCore/QDir>
#include <QtCore/QElapsedTimer>
#include <QtCore/QFileInfo>
#include <QtCore/QMetaEnum>
#include <QtCore/QMetaProperty>
#include <QtCore/QSaveFile>
#include <QtCore/QTimer>
#include <QtGui/QImageReader>
#include <QtGui/QLinearGradient>
#include <QtGui/QPainter>
#include <QtWidgets/QApplication>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QColorDialog>
#include <QtCore/QTimeZone>
#include <QtCore/QTimeZone>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QDoubleSpinBox>
#include <QtWidgets/QFileDialog>
#include <QtWidgets/QFormLayout>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QSpinBox>
#include <QtWidgets/QSplitter>
#include <QtWidgets/QVBoxLayout>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace {

// The help text printed by --help; the other lines of text in this program follow its wording.
const char Usage[] =
    "Usage: lumitra-demo [--output FILE] [--quit-after SECONDS]\n"
    "\n"
    "Shows a resizable window with a running Lumitra clock beside a panel that\n"
    "edits every published property of the clock live, with the frame rate the\n"
    "clock achieves.\n"
    "\n"
    "Without a display (no DISPLAY or WAYLAND_DISPLAY and no QT_QPA_PLATFORM),\n"
    "or when the display platform cannot start, it says how to get one, for\n"
    "instance a virtual one with\n"
    "  xvfb-run -a lumitra-demo\n"
    "and writes a picture of the clock instead, with lumitra-render where it is\n"
    "installed beside this program.\n"
    "\n"
    "Options:\n"
    "  --output FILE        where the picture goes without a display\n"
    "                       (default lumitra-demo.png)\n"
    "  --quit-after SECONDS close the window after that many seconds (1..86400)\n"
    "  --help               this text\n";

// A picture to try the background placements with when no file is at hand.
QPixmap SamplePicture()
{
    // A 256 by 256 diagonal gradient with a faint white grid every 16 pixels: lines at 0, 16, …
    // 240 in each direction, 16 of each, drawn at alpha 60 so the gradient shows through.
    QImage Image(256, 256, QImage::Format_RGB32);
    QPainter P(&Image);
    QLinearGradient G(0, 0, 256, 256);
    G.setColorAt(0.0, QColor(20, 40, 90));
    G.setColorAt(1.0, QColor(90, 20, 60));
    P.fillRect(Image.rect(), G);
    P.setPen(QColor(255, 255, 255, 60));
    for (int I = 0; I < 256; I += 16) {
        P.drawLine(I, 0, I, 255);
        P.drawLine(0, I, 255, I);
    }
    // The painter is ended before the image is converted, so that every line is in the pixels that
    // QPixmap::fromImage takes.
    P.end();
    return QPixmap::fromImage(Image);
}

void SetSwatch(QPushButton *Button, const QColor &Color)
{
    // A 32 by 14 block of the colour as the icon, with the colour's name beside it as text, for
    // example "#101828".
    QPixmap Swatch(32, 14);
    Swatch.fill(Color);
    Button->setIcon(QIcon(Swatch));
    Button->setText(Color.name());
}

// Builds one editor per published property and keeps them in step with the
// clock: every edit is written through the meta-object, then all editors are
// read back, since one property can change another (Color and ParentColor,
// fallbacks of the numeric setters).
class TPropertyPanel : public QWidget
{
public:
    // Rows are added in the order of Props. Each editor registers a closure in FRefresh that reads
    // its property back from the clock. Refresh then fills every editor once.
    explicit TPropertyPanel(TLumitra *Clock) : FClock(Clock)
    {
        auto *Form = new QFormLayout(this);
        const QMetaObject *Meta = Clock->metaObject();
        // The control's own properties, then the two colour properties of
        // its base; the rest of QWidget's are not the clock's.
        std::vector<QMetaProperty> Props;
        // propertyOffset skips every property declared above the clock's most derived class. Color
        // and ParentColor are then added by name.
        for (int I = Meta->propertyOffset(); I < Meta->propertyCount(); ++I)
            Props.push_back(Meta->property(I));
        for (const char *Name : {"Color", "ParentColor"})
            Props.push_back(Meta->property(Meta->indexOfProperty(Name)));
        for (const QMetaProperty &P : Props)
            Form->addRow(QString::fromLatin1(P.name()), EditorFor(P));
        Refresh();
    }

private:
    // Picks an editor in this order: read-only, enum, then the property's value type. Each editor
    // writes through Write and pushes a refresh closure that holds a copy of P and the editor's
    // pointer. Types with no case get a fixed label and no closure, so they are never read back.
    QWidget *EditorFor(const QMetaProperty &P)
    {
        const QString Name = QString::fromLatin1(P.name());
        if (!P.isWritable()) {
            auto *Label = new QLabel;
            FRefresh.push_back([=, this] {
                const int V = P.read(FClock).toInt();
                // The integer is shown whole and also split into its high bits and low byte. For
                // example 258 (0x0102) reads "258 (version 1.2)".
                Label->setText(QStringLiteral("%1 (version %2.%3)").arg(V).arg(V >> 8).arg(V & 0xFF));
            });
            return Label;
        }
        if (P.isEnumType()) {
            const QMetaEnum E = P.enumerator();
            auto *Box = new QComboBox;
            // Items follow the enumerator's key order, and each item holds the key's value as
            // data. So a combo index is also a key index, which the activated handler relies on.
            for (int K = 0; K < E.keyCount(); ++K)
                Box->addItem(QString::fromLatin1(E.key(K)), E.value(K));
            connect(Box, &QComboBox::activated, this, [=, this](int Index) {
                // The key name is written as text. QMetaProperty::write turns a string into the
                // matching enum value for enum properties.
                Write(P, QString::fromLatin1(E.key(Index)));
            });
            // findData gives -1 for a value that matches no key, which leaves the combo showing no
            // item.
            FRefresh.push_back([=, this] { Box->setCurrentIndex(Box->findData(P.read(FClock).toInt())); });
            return Box;
        }
        switch (P.metaType().id()) {
        case QMetaType::Bool: {
            auto *Check = new QCheckBox;
            connect(Check, &QCheckBox::toggled, this, [=, this](bool On) { Write(P, On); });
            FRefresh.push_back([=, this] { Check->setChecked(P.read(FClock).toBool()); });
            return Check;
        }
        case QMetaType::Int: {
            auto *Spin = new QSpinBox;
            // Wide enough for every fallback and for values beyond the
            // sensible ones, which the clock must survive.
            Spin->setRange(-1000000, 1000000);
            // With keyboard tracking off, valueChanged fires only when editing ends. Typing 128
            // therefore writes 128 once, not 1, then 12, then 128.
            Spin->setKeyboardTracking(false);
            if (Name == QLatin1String("ClockDistance"))
                Spin->setSingleStep(500);
            connect(Spin, &QSpinBox::valueChanged, this, [=, this](int V) { Write(P, V); });
            FRefresh.push_back([=, this] { Spin->setValue(P.read(FClock).toInt()); });
            return Spin;
        }
        case QMetaType::Double: {
            auto *Spin = new QDoubleSpinBox;
            // Double properties are limited to -360..360. Values read back from the clock outside
            // that range are clamped in the box, but not written back, because Refresh blocks
            // signals.
            Spin->setRange(-360.0, 360.0);
            Spin->setDecimals(3);
            Spin->setSingleStep(0.5);
            Spin->setKeyboardTracking(false);
            connect(Spin, &QDoubleSpinBox::valueChanged, this, [=, this](double V) { Write(P, V); });
            FRefresh.push_back([=, this] { Spin->setValue(P.read(FClock).toDouble()); });
            return Spin;
        }
        case QMetaType::QColor: {
            auto *Button = new QPushButton;
            connect(Button, &QPushButton::clicked, this, [=, this] {
                // The dialog opens on the current colour. A cancelled dialog returns an invalid
                // colour, and then nothing is written.
                const QColor Chosen = QColorDialog::getColor(P.read(FClock).value<QColor>(), this,
                                                             QStringLiteral("Choose %1").arg(Name));
                if (Chosen.isValid())
                    Write(P, Chosen);
            });
            FRefresh.push_back([=, this] { SetSwatch(Button, P.read(FClock).value<QColor>()); });
            return Button;
        }
        case QMetaType::QPixmap:
            return PictureChooser(P);
        case QMetaType::QString: {
            // Time zones: the system's ids to pick from, or any text.
            auto *Box = new QComboBox;
            Box->setEditable(true);
            Box->setInsertPolicy(QComboBox::NoInsert);
            // The first item is empty, so an empty text can be chosen again after a zone was set.
            Box->addItem(QString());
            if (Name == QLatin1String("TimeZone")) {
                // Only the TimeZone property gets the system's zone ids. Other string properties
                // get just the empty item and free text.
                for (const QByteArray &Id : QTimeZone::availableTimeZoneIds())
                    Box->addItem(QString::fromUtf8(Id));
            }
            // NoInsert keeps typed text out of the list. textActivated fires for a picked item or
            // for Enter in the edit field.
            connect(Box, &QComboBox::textActivated, this, [=, this](const QString &Text) { Write(P, Text); });
            FRefresh.push_back([=, this] { Box->setCurrentText(P.read(FClock).toString()); });
            return Box;
        }
        default:
            return new QLabel(QStringLiteral("(not editable here)"));
        }
    }

    QWidget *PictureChooser(const QMetaProperty &P)
    {
        // One row: a label with the picture's size or "none", and three buttons that write a
        // file's picture, the sample, or an empty pixmap.
        auto *Box = new QWidget;
        auto *Row = new QHBoxLayout(Box);
        Row->setContentsMargins(0, 0, 0, 0);
        auto *Info = new QLabel;
        auto *Open = new QPushButton(QStringLiteral("File..."));
        auto *Sample = new QPushButton(QStringLiteral("Sample"));
        auto *Clear = new QPushButton(QStringLiteral("Clear"));
        Row->addWidget(Info, 1);
        Row->addWidget(Open);
        Row->addWidget(Sample);
        Row->addWidget(Clear);
        connect(Open, &QPushButton::clicked, this, [=, this] {
            QStringList Patterns;
            // The file filter lists every image format the installed Qt plugins can read, as
            // "*.png *.jpg …".
            for (const QByteArray &F : QImageReader::supportedImageFormats())
                Patterns << QStringLiteral("*.") + QString::fromLatin1(F);
            const QString File = QFileDialog::getOpenFileName(
                this, QStringLiteral("Background picture"), QString(),
                QStringLiteral("Pictures (%1)").arg(Patterns.join(QLatin1Char(' '))));
            if (File.isEmpty())
                return;
            // A file that cannot be decoded gives a null pixmap. The label then says so and the
            // property is left as it was.
            QPixmap Picture(File);
            if (Picture.isNull()) {
                Info->setText(QStringLiteral("cannot read"));
                return;
            }
            Write(P, Picture);
        });
        connect(Sample, &QPushButton::clicked, this, [=, this] { Write(P, SamplePicture()); });
        // An empty QPixmap is written to clear the picture. The refresh closure shows it as
        // "none", since it reads back as null.
        connect(Clear, &QPushButton::clicked, this, [=, this] { Write(P, QPixmap()); });
        FRefresh.push_back([=, this] {
            const QPixmap Picture = P.read(FClock).value<QPixmap>();
            Info->setText(Picture.isNull() ? QStringLiteral("none")
                                           : QStringLiteral("%1 x %2").arg(Picture.width()).arg(Picture.height()));
        });
        return Box;
    }

    // Every editor is refreshed after each write, because a setter may change other properties or
    // store a value other than the one given.
    void Write(const QMetaProperty &P, const QVariant &Value)
    {
        P.write(FClock, Value);
        Refresh();
    }

    void Refresh()
    {
        // Editors must not write back the values they are given.
        const QList<QWidget *> Editors = findChildren<QWidget *>();
        for (QWidget *W : Editors)
            W->blockSignals(true);
        // Without the blocking, setValue or setChecked would emit the change signals. Those call
        // Write, which calls Refresh again. A clamped spin box value would also be written over
        // the clock's own value.
        for (const auto &R : FRefresh)
            R();
        for (QWidget *W : Editors)
            W->blockSignals(false);
    }

    TLumitra *FClock;
    std::vector<std::function<void()>> FRefresh;
};

// Counts the clock's paints to show the frame rate it achieves.
class TFrameCounter : public QObject
{
public:
    int Paints = 0;

protected:
    bool eventFilter(QObject *Watched, QEvent *Event) override
    {
        if (Event->type() == QEvent::Paint)
            ++Paints;
        // The base filter returns false, so every paint still reaches the clock. The counter only
        // observes.
        return QObject::eventFilter(Watched, Event);
    }
};

bool HasDisplay()
{
    // Any one of the three variables, if non-empty, counts as a display. Whether it works is
    // tested later by PlatformStarts.
    return !qEnvironmentVariableIsEmpty("DISPLAY") || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")
        || !qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM");
}

// The probe child's end of the pipe that carries Qt's messages back.
int ProbeFd = -1;

// Runs only in the probe child. Each message goes down the pipe as one line; the parent keeps the
// first line as the reason.
void ProbeMessage(QtMsgType Type, const QMessageLogContext &, const QString &Message)
{
    // Noise that would hide the reason.
    if (Type != QtFatalMsg && Message.startsWith(QLatin1String("QStandardPaths:")))
        return;
    const QByteArray Line = Message.toLocal8Bit() + '\n';
    // The write's result is ignored; a message that cannot be sent only shortens the reason.
    [[maybe_unused]] const ssize_t Written = ::write(ProbeFd, Line.constData(), size_t(Line.size()));
    // Qt ends the process after a fatal message; the probe ends it quietly.
    if (Type == QtFatalMsg)
        ::_exit(1);
}

// Whether the display platform Qt would use (QT_QPA_PLATFORM or its default)
// starts. Qt ends the whole process when it does not (a missing plugin, no
// X server behind DISPLAY), so a child tries it first, before this process
// creates its application. Why holds Qt's first message when it does not.
bool PlatformStarts(int argc, char **argv, std::string &Why)
{
    int Pipe[2];
    // O_CLOEXEC keeps the pipe out of any program this process later starts with exec.
    if (::pipe2(Pipe, O_CLOEXEC) != 0)
        return true; // cannot probe: let Qt try
    const pid_t Child = ::fork();
    if (Child < 0) {
        ::close(Pipe[0]);
        ::close(Pipe[1]);
        return true;
    }
    if (Child == 0) {
        ::close(Pipe[0]);
        ProbeFd = Pipe[1];
        // Libraries below Qt (xcb) may print on their own.
        const int Null = ::open("/dev/null", O_WRONLY);
        if (Null >= 0) {
            ::dup2(Null, 1);
            ::dup2(Null, 2);
        }
        const rlimit NoCore{0, 0};
        ::setrlimit(RLIMIT_CORE, &NoCore);
        qInstallMessageHandler(ProbeMessage);
        // A copy of argc, because QGuiApplication takes it by reference and may remove its own
        // options. argv is the child's copy after fork.
        int ProbeArgc = argc;
        QGuiApplication App(ProbeArgc, argv);
        ::_exit(0);
    }
    ::close(Pipe[1]);
    // A display server that takes the connection but never answers must not
    // hold the demo for ever.
    using Clock = std::chrono::steady_clock;
    const Clock::time_point Deadline = Clock::now() + std::chrono::seconds(10);
    std::string Messages;
    bool TimedOut = false;
    for (;;) {
        // The remaining time is recomputed on each pass, so interrupted polls and partial reads
        // never stretch the 10-second limit.
        const auto Left = std::chrono::duration_cast<std::chrono::milliseconds>(Deadline - Clock::now()).count();
        if (Left <= 0) {
            TimedOut = true;
            break;
        }
        pollfd P{Pipe[0], POLLIN, 0};
        const int Ready = ::poll(&P, 1, int(Left));
        if (Ready < 0 && errno == EINTR)
            continue;
        if (Ready <= 0)
            continue; // the deadline is checked above
        char Buffer[512];
        const ssize_t N = ::read(Pipe[0], Buffer, sizeof Buffer);
        if (N < 0 && errno == EINTR)
            continue;
        // Read returns 0 once the child has ended and no writer is left. That needs the parent's
        // copy of the write end closed before this loop.
        if (N <= 0)
            break; // the child has ended
        // At most about 4096 bytes are kept. Reading still goes on, so that a chatty child never
        // blocks on a full pipe.
        if (Messages.size() < 4096)
            Messages.append(Buffer, size_t(N));
    }
    ::close(Pipe[0]);
    if (TimedOut)
        ::kill(Child, SIGKILL);
    int Status = 0;
    while (::waitpid(Child, &Status, 0) < 0 && errno == EINTR) {
    }
    // Success requires a normal exit with status 0. A signal, _exit(1) or a timeout all count as
    // failure.
    if (!TimedOut && WIFEXITED(Status) && WEXITSTATUS(Status) == 0)
        return true;
    if (TimedOut) {
        Why = "no answer within 10 seconds";
    } else {
        // find returns npos when there is no newline, and substr then takes all the text gathered.
        Why = Messages.substr(0, Messages.find('\n'));
        while (!Why.empty() && Why.back() == ' ')
            Why.pop_back();
        if (Why.empty())
            Why = "it ended the program";
    }
    return false;
}

// lumitra-render beside this program (installed) or in its build-tree
// folder; empty when there is none.
std::string RenderTool()
{
    // /proc/self/exe, made canonical, gives the real program's folder even when the program was
    // started through a symlink.
    const QFileInfo Self(QStringLiteral("/proc/self/exe"));
    const QDir Dir = QFileInfo(Self.canonicalFilePath()).dir();
    for (const QString &Candidate :
         {Dir.filePath(QStringLiteral("lumitra-render")),
          Dir.filePath(QStringLiteral("../lumitra-render/lumitra-render"))}) {
        const QFileInfo Tool(Candidate);
        if (Tool.isFile() && Tool.isExecutable())
            return Tool.canonicalFilePath().toStdString();
    }
    return {};
}

// Writes the picture with lumitra-render when that tool can be found. If the tool is missing or
// execv fails, the clock is drawn here under the offscreen platform.
int WritePicture(int argc, char **argv, const QString &Output)
{
    // The picture needs no display, whatever the environment names.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    const std::string Tool = RenderTool();
    if (!Tool.empty()) {
        const std::string File = Output.toStdString();
        std::fprintf(stderr, "lumitra-demo: rendering the clock with %s to %s\n", Tool.c_str(), File.c_str());
        std::fflush(stderr);
        const char *Args[] = {Tool.c_str(), "--size", "256x256", "--set", "Color=#101828", "--set",
                              "PixDistance=48", "--set", "RotX=0.7", "--frames", "40", "--png",
                              File.c_str(), nullptr};
        // execv returns only on failure. This process then goes on and draws the picture itself.
        execv(Tool.c_str(), const_cast<char *const *>(Args));
        std::fprintf(stderr, "lumitra-demo: cannot start %s; drawing the picture itself\n", Tool.c_str());
    }
    // Only onto a regular file (or a new one), through a temporary file, so
    // that a failed write leaves no partial picture under the name.
    struct stat St {};
    // If stat fails, the output is taken to be a new file. An existing path that is a directory or
    // device is refused with status 1.
    if (::stat(QFile::encodeName(Output).constData(), &St) == 0 && !S_ISREG(St.st_mode)) {
        std::fprintf(stderr, "lumitra-demo: cannot write %s: not a regular file\n", qPrintable(Output));
        return 1;
    }
    // This QApplication uses the offscreen platform set above, whatever DISPLAY holds.
    QApplication App(argc, argv);
    TLumitra Clock;
    Clock.resize(256, 256);
    Clock.SetColorValue(QColor(16, 16, 24));
    Clock.SetPixDistance(48);
    // The image has the clock's size, 256 by 256, so the render fills it exactly.
    QImage Image(Clock.size(), QImage::Format_ARGB32_Premultiplied);
    // The dot model is built on the first frame; the second shows it turned
    // by one step.
    Clock.RenderTo(&Image);
    Clock.RenderTo(&Image);
    QSaveFile File(Output);
    // QSaveFile writes to a temporary file and puts it under the name only on commit. A failed
    // save leaves any earlier file as it was.
    if (!File.open(QIODevice::WriteOnly) || !Image.save(&File, "PNG") || !File.commit()) {
        std::fprintf(stderr, "lumitra-demo: cannot write %s\n", qPrintable(Output));
        return 1;
    }
    std::printf("lumitra-demo: wrote a picture of the clock to %s\n", qPrintable(Output));
    return 0;
}

// Usage errors end with status 2, apart from the status 1 used for failed writes.
int Fail(const std::string &Message)
{
    std::fprintf(stderr, "lumitra-demo: %s (see --help)\n", Message.c_str());
    return 2;
}

} // namespace

int main(int argc, char **argv)
{
    QString Output = QStringLiteral("lumitra-demo.png");
    int QuitAfter = 0;
    // Arguments are read before any Qt object exists, so Qt's own options are not accepted here.
    for (int I = 1; I < argc; ++I) {
        const std::string Arg = argv[I];
        if (Arg == "--help" || Arg == "-h") {
            std::fputs(Usage, stdout);
            return 0;
        } else if (Arg == "--output" && I + 1 < argc) {
            Output = QString::fromLocal8Bit(argv[++I]);
        } else if (Arg == "--quit-after" && I + 1 < argc) {
            // The seconds must be a whole number from 1 to 86400; otherwise the program ends.
            // QuitAfter stays 0, meaning no timer, when the option is absent.
            if (!LumitraCommandLine::ParseNumber(argv[++I], 1, 86400, QuitAfter))
                return Fail(std::string("--quit-after wants 1 to 86400 seconds, got '") + argv[I] + "'");
        } else {
            return Fail("unknown or incomplete argument '" + Arg + "'");
        }
    }

    if (!HasDisplay()) {
        std::fprintf(stderr,
                     "lumitra-demo: no display found (DISPLAY is not set).\n"
                     "lumitra-demo: run it on a desktop, or under a virtual display: xvfb-run -a %s\n"
                     "lumitra-demo: writing a picture of the clock instead.\n",
                     argv[0]);
        return WritePicture(argc, argv, Output);
    }
    std::string Why;
    // The probe runs before this process creates its QApplication, since a platform that fails to
    // load would end this process too.
    if (!PlatformStarts(argc, argv, Why)) {
        // With QT_QPA_PLATFORM empty, the message says "Qt chose" instead of naming a platform.
        const QByteArray Named = qgetenv("QT_QPA_PLATFORM");
        std::fprintf(stderr,
                     "lumitra-demo: the display platform %s cannot start (%s).\n"
                     "lumitra-demo: run it on a desktop, or under a virtual display: xvfb-run -a %s\n"
                     "lumitra-demo: writing a picture of the clock instead.\n",
                     Named.isEmpty() ? "Qt chose" : ("'" + Named.toStdString() + "'").c_str(), Why.c_str(),
                     argv[0]);
        return WritePicture(argc, argv, Output);
    }

    QApplication App(argc, argv);
    QWidget Window;
    Window.setWindowTitle(QStringLiteral("Lumitra demo"));
    auto *Layout = new QHBoxLayout(&Window);
    auto *Split = new QSplitter;
    Layout->addWidget(Split);

    auto *ClockSide = new QWidget;
    auto *ClockColumn = new QVBoxLayout(ClockSide);
    auto *Clock = new TLumitra;
    // A floor of 128 pixels, while Expanding and stretch 1 give the clock all the spare room in
    // its column.
    Clock->setMinimumSize(128, 128);
    Clock->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    auto *Rate = new QLabel;
    ClockColumn->addWidget(Clock, 1);
    ClockColumn->addWidget(Rate);
    Split->addWidget(ClockSide);

    // Both are set before the panel is built, so its first Refresh shows these values.
    Clock->SetPixDistance(40);
    Clock->SetActive(true);

    auto *Scroll = new QScrollArea;
    Scroll->setWidget(new TPropertyPanel(Clock));
    Scroll->setWidgetResizable(true);
    Scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The panel's own preferred width plus 24 pixels, as horizontal scrolling is off and the panel
    // cannot be scrolled sideways.
    Scroll->setMinimumWidth(Scroll->widget()->sizeHint().width() + 24);
    Split->addWidget(Scroll);
    // Only the clock side, index 0, has stretch, so the splitter gives window growth to the clock.
    Split->setStretchFactor(0, 1);

    TFrameCounter Counter;
    Clock->installEventFilter(&Counter);
    QTimer RateTimer;
    QElapsedTimer Since;
    Since.start();
    QObject::connect(&RateTimer, &QTimer::timeout, [&] {
        // restart returns the milliseconds since the last tick and starts a new interval. For
        // example, 26 paints over 1002 ms shows 25.9.
        const double Seconds = double(Since.restart()) / 1000.0;
        const double Fps = Seconds > 0 ? Counter.Paints / Seconds : 0.0;
        Counter.Paints = 0;
        const int Target = Clock->FramesPerSecond();
        Rate->setText(QStringLiteral("achieved %1 frames per second (FramesPerSecond %2, period %3 ms)%4")
                          .arg(Fps, 0, 'f', 1)
                          .arg(Target)
                          .arg(LumitraFramePeriod(Target))
                          .arg(Clock->Active() ? QString() : QStringLiteral(", not active")));
    });
    RateTimer.start(1000);

    if (QuitAfter > 0)
        QTimer::singleShot(QuitAfter * 1000, &App, &QApplication::quit);
    Window.resize(900, 620);
    Window.show();
    std::printf("lumitra-demo: showing the clock on %s; close the window to end\n",
                qPrintable(QGuiApplication::platformName()));
    std::fflush(stdout);
    return App.exec();
}
