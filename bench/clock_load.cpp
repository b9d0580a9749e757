// lumitra-clock-load: N Lumitra clocks in one window side by side with N
// empty widgets repainted by a timer (the floor of Qt's own repaint path), N
// empty widgets each repainted from a thread of its own (that floor with one
// worker per widget, as a clock has) and N QLCDNumbers showing the time, all
// at the same rate, then N clocks that
// stand still and N QLCDNumbers repainted only when their seconds change
// (what a clock that only tells the time costs); per widget: frame
// rate, processor time, window repaints, context switches, the X server's
// processor time and memory. Everything is measured from outside the clock:
// paint events through an event filter, the workers through /proc.
#include "Lumitra.h"
#include "LumitraCommandLine.h"

#include <QtCore/QDir>
#include <QtCore/QEventLoop>
#include <QtCore/QFile>
#include <QtCore/QMetaEnum>
#include <QtCore/QProcess>
#include <QtCore/QTime>
#include <QtCore/QTimer>
#include <QtWidgets/QApplication>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QLCDNumber>

#include <malloc.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace {

const char Usage[] =
    "Usage: lumitra-clock-load [--clocks N[,N...]] [--seconds S] [--fps F] [--priority P]\n"
    "                          [--only-clocks] [--here]\n"
    "\n"
    "Runs, one after the other in one window each, N Lumitra clocks, N empty widgets\n"
    "repainted by one QTimer, N empty widgets each repainted from a thread of its own\n"
    "(threaded), and N QLCDNumbers showing the time (one QTimer), all 128 x 128 at the\n"
    "same rate, for N = 1, 10 and 100 by default; then N clocks with\n"
    "every spin rate 0 (still) and N QLCDNumbers that repaint only when the seconds\n"
    "shown change (lcd-seconds), with the still clocks' processor time against the\n"
    "spinning ones'. Runs once on the\n"
    "offscreen platform at device pixel ratios 1 and 2 (QT_SCALE_FACTOR=2), and again\n"
    "on the X11 display named by DISPLAY when there is one (xvfb-run -a). Prints per\n"
    "widget, over S seconds (default 3) with every widget animated:\n"
    "  fps        paints per second, against the target 1000 / period\n"
    "  cpu        processor time of the whole process divided by N, ms per second\n"
    "  repaints   repaints of the top-level window per second (all widgets)\n"
    "  csw        context switches of the process per second (all threads)\n"
    "  gui wakes  times per second the GUI thread slept and was woken\n"
    "  X cpu      processor time of the X server, ms per second (X11 only)\n"
    "  rss, heap  growth of resident memory and of the heap in use, KB per widget\n"
    "For the clocks also the workers' processor time and context switches per clock,\n"
    "while shown but inactive, active, and active in a hidden window.\n"
    "\n"
    "Options:\n"
    "  --clocks LIST  widget counts to run, comma-separated (1..2000)\n"
    "  --seconds S    length of each measured phase in seconds (1..600)\n"
    "  --fps F        FramesPerSecond of every clock and rate of the timers (default 26;\n"
    "                 above 1000 frames come back to back)\n"
    "  --priority P   Priority of every worker, 0 (tpIdle, the default) to 6\n"
    "  --only-clocks  the clocks alone (spinning and still), no empty widgets or\n"
    "                 QLCDNumbers\n"
    "  --here         one run on the current platform and scale, no child runs\n"
    "  --help         this text\n";

double Seconds(clockid_t Clock)
{
    timespec Ts{};
    clock_gettime(Clock, &Ts);
    return double(Ts.tv_sec) + double(Ts.tv_nsec) * 1e-9;
}

long ContextSwitches()
{
    rusage U{};
    getrusage(RUSAGE_SELF, &U);
    return U.ru_nvcsw + U.ru_nivcsw;
}

// Processor seconds (user + system) from a /proc stat line.
double StatCpu(const QByteArray &Stat)
{
    const int Close = Stat.lastIndexOf(')');
    if (Close < 0)
        return 0;
    const QList<QByteArray> F = Stat.mid(Close + 2).split(' ');
    // Fields 14 and 15 of the line; the list starts at field 3.
    if (F.size() < 13)
        return 0;
    return double(F[11].toLongLong() + F[12].toLongLong()) / double(sysconf(_SC_CLK_TCK));
}

QByteArray ReadAll(const QString &Path)
{
    QFile F(Path);
    return F.open(QIODevice::ReadOnly) ? F.readAll() : QByteArray();
}

// The workers, found by their thread name: processor seconds and context
// switches summed over them.
struct TWorkers
{
    int Count = 0;
    double Cpu = 0;
    long Switches = 0;
};

// Context switches of one thread from its /proc status: the voluntary ones
// (it slept and was woken), and with Forced also those it was preempted for.
long TaskSwitches(const QString &Status, bool Forced)
{
    long N = 0;
    for (const QByteArray &Line : ReadAll(Status).split('\n'))
        if (Line.startsWith("voluntary_ctxt_switches:") || (Forced && Line.startsWith("nonvoluntary_ctxt_switches:")))
            N += Line.mid(Line.indexOf(':') + 1).trimmed().toLong();
    return N;
}

TWorkers Workers()
{
    TWorkers W;
    const QStringList Tasks = QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &Task : Tasks) {
        const QString Base = QStringLiteral("/proc/self/task/") + Task;
        if (ReadAll(Base + QStringLiteral("/comm")).trimmed() != "lumitra-clock")
            continue;
        ++W.Count;
        // Nanoseconds on a processor: finer than the clock ticks of stat.
        W.Cpu += ReadAll(Base + QStringLiteral("/schedstat")).split(' ').value(0).toDouble() * 1e-9;
        W.Switches += TaskSwitches(Base + QStringLiteral("/status"), true);
    }
    return W;
}

// The X server of DISPLAY: a process whose command line names the display.
QString XServerStat()
{
    const QByteArray Display = qgetenv("DISPLAY");
    if (Display.isEmpty() || QGuiApplication::platformName() != QLatin1String("xcb"))
        return {};
    const QStringList Pids = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &Pid : Pids) {
        bool Number = false;
        Pid.toInt(&Number);
        if (!Number)
            continue;
        const QByteArray Comm = ReadAll(QStringLiteral("/proc/%1/comm").arg(Pid)).trimmed();
        if (Comm != "Xvfb" && Comm != "Xorg" && Comm != "X")
            continue;
        const QList<QByteArray> Args = ReadAll(QStringLiteral("/proc/%1/cmdline").arg(Pid)).split('\0');
        if (Args.contains(Display))
            return QStringLiteral("/proc/%1/stat").arg(Pid);
    }
    return {};
}

struct TMemory
{
    double Rss = 0;  // KB
    double Heap = 0; // KB
};

TMemory Memory()
{
    TMemory M;
    for (const QByteArray &Line : ReadAll(QStringLiteral("/proc/self/status")).split('\n'))
        if (Line.startsWith("VmRSS:"))
            M.Rss = Line.mid(6).trimmed().split(' ').value(0).toDouble();
    // Blocks malloc served by mmap (a large backing store, say) are not in
    // uordblks: without hblkhd the kind measured first looked lighter.
    const struct mallinfo2 Info = mallinfo2();
    M.Heap = double(Info.uordblks + Info.hblkhd) / 1024.0;
    return M;
}

// Counts paint events of the widgets and repaint requests of the window.
class TCounter : public QObject
{
public:
    QObject *Window = nullptr;
    long Paints = 0;
    long WindowRepaints = 0;

protected:
    bool eventFilter(QObject *Watched, QEvent *Event) override
    {
        if (Watched == Window) {
            if (Event->type() == QEvent::UpdateRequest)
                ++WindowRepaints;
        } else if (Event->type() == QEvent::Paint) {
            ++Paints;
        }
        return false;
    }
};

// Voluntary context switches of the GUI thread: how often it went to sleep
// waiting for something, so about how often it was woken.
long GuiWakes()
{
    return TaskSwitches(QStringLiteral("/proc/self/task/%1/status").arg(getpid()), false);
}

struct TSample
{
    double Wall, Process, XCpu;
    long Switches, GuiWakes, Paints, WindowRepaints;
    TWorkers W;
};

TSample Take(const TCounter &Counter, const QString &XStat)
{
    TSample S;
    S.Wall = Seconds(CLOCK_MONOTONIC);
    S.Process = Seconds(CLOCK_PROCESS_CPUTIME_ID);
    S.XCpu = XStat.isEmpty() ? 0 : StatCpu(ReadAll(XStat));
    S.Switches = ContextSwitches();
    S.GuiWakes = GuiWakes();
    S.Paints = Counter.Paints;
    S.WindowRepaints = Counter.WindowRepaints;
    S.W = Workers();
    return S;
}

void Run(double Seconds_)
{
    QEventLoop Loop;
    QTimer::singleShot(int(Seconds_ * 1000), &Loop, &QEventLoop::quit);
    Loop.exec();
}

enum TKind { kLumitra, kEmpty, kThreaded, kLcd, kStill, kLcdSeconds };

// An empty widget: it paints nothing of its own (the window colour Qt fills).
class TEmpty : public QWidget
{
public:
    TEmpty() { setAutoFillBackground(true); }
};

// An empty widget repainted from a thread of its own on the frame grid, as a
// clock's worker asks: at most one request pending, taken on the GUI thread.
// What one worker per widget costs with nothing drawn.
class TThreadedEmpty : public TEmpty
{
public:
    explicit TThreadedEmpty(int Period) : FPeriod(std::max(Period, 1)) {}
    ~TThreadedEmpty() override { Stop(); }

    void Start()
    {
        FThread = std::thread([this] {
            using TClock = std::chrono::steady_clock;
            const auto Period = std::chrono::milliseconds(FPeriod);
            while (!FStop.load()) {
                const auto Since = TClock::now().time_since_epoch();
                std::unique_lock<std::mutex> Lock(FMutex);
                if (FWake.wait_until(Lock, TClock::time_point(Since / Period * Period + Period),
                                     [this] { return FStop.load(); }))
                    break;
                Lock.unlock();
                if (!FPending.exchange(true))
                    QMetaObject::invokeMethod(
                        this, [this] {
                            FPending = false;
                            update();
                        },
                        Qt::QueuedConnection);
            }
        });
    }
    void Stop()
    {
        {
            std::lock_guard<std::mutex> Lock(FMutex);
            FStop = true;
        }
        FWake.notify_all();
        if (FThread.joinable())
            FThread.join();
    }

private:
    int FPeriod;
    std::atomic<bool> FStop{false};
    std::atomic<bool> FPending{false};
    std::mutex FMutex;
    std::condition_variable FWake;
    std::thread FThread;
};

struct TOptions
{
    std::vector<int> Counts{1, 10, 100};
    int Seconds = 3;
    int Fps = 26;
    int Priority = 0;
    bool OnlyClocks = false;
};

// One widget of a kind, 128 x 128; a clock at the run's rate and priority.
QWidget *MakeWidget(TKind Kind, const TOptions &O)
{
    QWidget *W = nullptr;
    if (Kind == kLumitra || Kind == kStill) {
        auto *C = new TLumitra;
        C->SetFramesPerSecond(O.Fps);
        C->SetPriority(LumitraHost::TThreadPriority(O.Priority));
        if (Kind == kStill)
            C->SetRotY(0);
        W = C;
    } else if (Kind == kEmpty) {
        W = new TEmpty;
    } else if (Kind == kThreaded) {
        W = new TThreadedEmpty(1000 / O.Fps);
    } else {
        auto *L = new QLCDNumber(8);
        L->setSegmentStyle(QLCDNumber::Flat);
        L->setProperty("SecondsOnly", Kind == kLcdSeconds);
        W = L;
    }
    W->setFixedSize(128, 128);
    return W;
}

// A frame of the widgets a QTimer drives. A QLCDNumber repaints only when
// its text changes: every frame is asked for, as the clocks draw every frame,
// but of one showing only seconds.
void Tick(const std::vector<QWidget *> &Widgets)
{
    const QString Now = QTime::currentTime().toString(QStringLiteral("hh:mm:ss"));
    for (QWidget *W : Widgets) {
        if (auto *Lcd = qobject_cast<QLCDNumber *>(W)) {
            Lcd->display(Now);
            if (Lcd->property("SecondsOnly").toBool())
                continue;
        }
        W->update();
    }
}

// Each kind once, animated for a moment and unmeasured, so that the first
// kind measured does not pay alone for what the first paint of any widget
// sets up (the backing store's machinery, the paint engine, fonts).
void WarmUp(const TOptions &O)
{
    QWidget Window;
    auto *Grid = new QGridLayout(&Window);
    std::vector<QWidget *> Widgets;
    for (TKind Kind : {kLumitra, kEmpty, kLcd}) {
        Widgets.push_back(MakeWidget(Kind, O));
        Grid->addWidget(Widgets.back());
    }
    QTimer Timer;
    QObject::connect(&Timer, &QTimer::timeout, [&] { Tick(Widgets); });
    Window.show();
    static_cast<TLumitra *>(Widgets.front())->SetActive(true);
    Timer.start(std::max(1000 / O.Fps, 1));
    Run(0.5);
}

// The processor time per widget of the spinning clocks' active phase, to
// which the still clocks' is set.
double SpinningCpu = 0;

void Measure(TKind Kind, int N, const TOptions &O, const QString &XStat)
{
    static const char *const Names[] = {"Lumitra", "empty widget", "threaded", "QLCDNumber", "still", "lcd-seconds"};
    const bool Clock = Kind == kLumitra || Kind == kStill;
    // The clock's own rule: 1000 div the rate, in milliseconds (0 above
    // 1000: frames back to back).
    const int Period = 1000 / O.Fps;
    const double Target = Period > 0 ? 1000.0 / Period : 0.0;

    // Settle the allocator and Qt's caches before the first reading.
    Run(0.2);
    malloc_trim(0);
    const TMemory Before = Memory();
    {
        TCounter Counter;
        QWidget Window;
        Counter.Window = &Window;
        Window.installEventFilter(&Counter);
        Window.setWindowTitle(QStringLiteral("lumitra-clock-load"));
        auto *Grid = new QGridLayout(&Window);
        Grid->setSpacing(0);
        Grid->setContentsMargins(0, 0, 0, 0);
        const int Columns = int(std::ceil(std::sqrt(double(N))));
        std::vector<TLumitra *> Clocks;
        std::vector<QWidget *> Widgets;
        for (int I = 0; I < N; ++I) {
            QWidget *W = MakeWidget(Kind, O);
            if (Clock)
                Clocks.push_back(static_cast<TLumitra *>(W));
            W->installEventFilter(&Counter);
            Grid->addWidget(W, I / Columns, I % Columns);
            Widgets.push_back(W);
        }
        QTimer Timer;
        Timer.setTimerType(Qt::PreciseTimer);
        QObject::connect(&Timer, &QTimer::timeout, [&] { Tick(Widgets); });
        Window.show();
        const auto Phase = [&](const char *Name, bool Full) {
            Run(1);
            const TSample A = Take(Counter, XStat);
            Run(O.Seconds);
            const TSample B = Take(Counter, XStat);
            const double Wall = B.Wall - A.Wall;
            std::printf("  %-12s %-8s", Names[Kind], Name);
            const double Cpu = (B.Process - A.Process) / Wall / N * 1000.0;
            if (Full && Kind == kLumitra)
                SpinningCpu = Cpu;
            if (Full) {
                std::printf(" fps %6.1f of %5.1f  cpu %6.2f ms/s  repaints %7.1f/s  csw %7.0f/s  gui wakes %6.1f/s",
                            double(B.Paints - A.Paints) / Wall / N, Target, Cpu,
                            double(B.WindowRepaints - A.WindowRepaints) / Wall,
                            double(B.Switches - A.Switches) / Wall, double(B.GuiWakes - A.GuiWakes) / Wall);
                if (!XStat.isEmpty())
                    std::printf("  X cpu %6.1f ms/s", (B.XCpu - A.XCpu) / Wall * 1000.0);
                if (Kind == kStill && SpinningCpu > 0)
                    std::printf("  cpu %.3fx spinning", Cpu / SpinningCpu);
            } else {
                std::printf(" fps %6.1f %-10s cpu %6.2f ms/s %-21s csw %7.0f/s", double(B.Paints - A.Paints) / Wall / N,
                            "", Cpu, "",
                            double(B.Switches - A.Switches) / Wall);
            }
            if (Clock && B.W.Count > 0)
                std::printf("  workers %d: %.3f ms/s, %.1f csw/s per clock", B.W.Count,
                            (B.W.Cpu - A.W.Cpu) / Wall / N * 1000.0, double(B.W.Switches - A.W.Switches) / Wall / N);
            std::printf("\n");
            std::fflush(stdout);
        };
        if (Clock) {
            Phase("inactive", false);
            for (TLumitra *C : Clocks)
                C->SetActive(true);
        } else if (Kind == kThreaded) {
            for (QWidget *W : Widgets)
                static_cast<TThreadedEmpty *>(W)->Start();
        } else {
            Timer.start(std::max(Period, 1));
        }
        Phase("active", true);
        const TMemory After = Memory();
        std::printf("  %-12s %-8s rss %+8.1f KB  heap %+8.1f KB per widget\n", Names[Kind], "memory",
                    (After.Rss - Before.Rss) / N, (After.Heap - Before.Heap) / N);
        if (Clock) {
            Window.hide();
            Phase("hidden", false);
        }
    }
    malloc_trim(0);
}

int Fail(const std::string &Message)
{
    std::fprintf(stderr, "lumitra-clock-load: %s (see --help)\n", Message.c_str());
    return 2;
}

// The same program with --here on another platform or scale; its output
// goes where ours does.
int Child(int argc, char **argv, const char *Platform, const char *Scale)
{
    QStringList Args;
    for (int I = 1; I < argc; ++I)
        Args << QString::fromLocal8Bit(argv[I]);
    Args << QStringLiteral("--here");
    QProcess P;
    QProcessEnvironment Env = QProcessEnvironment::systemEnvironment();
    Env.insert(QStringLiteral("QT_QPA_PLATFORM"), QString::fromLatin1(Platform));
    Env.insert(QStringLiteral("QT_SCALE_FACTOR"), QString::fromLatin1(Scale));
    P.setProcessEnvironment(Env);
    P.setProcessChannelMode(QProcess::ForwardedChannels);
    std::fflush(stdout);
    P.start(QCoreApplication::applicationFilePath(), Args);
    if (!P.waitForFinished(-1) || P.exitStatus() != QProcess::NormalExit) {
        std::fprintf(stderr, "lumitra-clock-load: the run on %s at scale %s failed\n", Platform, Scale);
        return 1;
    }
    return P.exitCode();
}

} // namespace

int main(int argc, char **argv)
{
    TOptions O;
    bool Here = false;
    for (int I = 1; I < argc; ++I) {
        const std::string Arg = argv[I];
        const bool HasValue = I + 1 < argc;
        if (Arg == "--help" || Arg == "-h") {
            std::fputs(Usage, stdout);
            return 0;
        } else if (Arg == "--here") {
            Here = true;
        } else if (Arg == "--only-clocks") {
            O.OnlyClocks = true;
        } else if (Arg == "--clocks" && HasValue) {
            O.Counts.clear();
            std::string List = argv[++I];
            size_t Pos = 0;
            while (Pos <= List.size()) {
                const size_t Comma = std::min(List.find(',', Pos), List.size());
                int N = 0;
                if (!LumitraCommandLine::ParseNumber(List.substr(Pos, Comma - Pos).c_str(), 1, 2000, N))
                    return Fail("--clocks wants numbers from 1 to 2000, got '" + List + "'");
                O.Counts.push_back(N);
                Pos = Comma + 1;
            }
        } else if (Arg == "--seconds" && HasValue) {
            if (!LumitraCommandLine::ParseNumber(argv[++I], 1, 600, O.Seconds))
                return Fail(std::string("--seconds wants 1 to 600, got '") + argv[I] + "'");
        } else if (Arg == "--fps" && HasValue) {
            if (!LumitraCommandLine::ParseNumber(argv[++I], 1, 1000000, O.Fps))
                return Fail(std::string("--fps wants 1 to 1000000, got '") + argv[I] + "'");
        } else if (Arg == "--priority" && HasValue) {
            if (!LumitraCommandLine::ParseNumber(argv[++I], 0, LumitraHost::ThreadPriorityCount - 1, O.Priority))
                return Fail(std::string("--priority wants 0 to 6, got '") + argv[I] + "'");
        } else {
            return Fail("unknown or incomplete argument '" + Arg + "'");
        }
    }

    if (!Here) {
        // The parent only starts the runs: it makes no window of its own.
        QCoreApplication App(argc, argv);
        int Status = 0;
        for (const char *Scale : {"1", "2"})
            Status |= Child(argc, argv, "offscreen", Scale);
        if (!qEnvironmentVariableIsEmpty("DISPLAY"))
            for (const char *Scale : {"1", "2"})
                Status |= Child(argc, argv, "xcb", Scale);
        return Status;
    }

    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication App(argc, argv);
    const QString XStat = XServerStat();
    std::printf("lumitra-clock-load: platform %s, device pixel ratio %g, %d s per phase, %d frames per "
                "second, Priority %s, %d processors%s\n",
                qPrintable(QGuiApplication::platformName()), qApp->devicePixelRatio(), O.Seconds, O.Fps,
                QMetaEnum::fromType<LumitraHost::TThreadPriority>().valueToKey(O.Priority),
                int(std::thread::hardware_concurrency()), XStat.isEmpty() ? "" : ", X server found");
    WarmUp(O);
    for (int N : O.Counts) {
        std::printf("%d widget%s of each kind\n", N, N == 1 ? "" : "s");
        for (TKind Kind : {kLumitra, kEmpty, kThreaded, kLcd, kStill, kLcdSeconds})
            if (Kind == kLumitra || Kind == kStill || !O.OnlyClocks)
                Measure(Kind, N, O, XStat);
    }
    return 0;
}
