// stress_lumitra_threads: many animated clocks driven through random
// sequences of property changes, visibility changes, resizing, reparenting
// and destruction, for ThreadSanitizer to watch the workers against the GUI
// thread. Ends with checks that every worker is quiet once inactive and
// reports the level it really runs at.
#include "ClockThread.h"
#include "LumitraCommandLine.h"
#include "LumitraProbe.h"

#include <QtCore/QCoreApplication>
#include <QtWidgets/QApplication>
#include <QtWidgets/QWidget>

#include <chrono>
#include <cstdio>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace {

// Printed unchanged by --help; the ranges it states match the limits passed to ParseNumber in
// main.
const char Usage[] =
    "Usage: stress_lumitra_threads [--seconds S] [--seed N] [--clocks N]\n"
    "\n"
    "Runs N clocks (default 24) in three windows on the offscreen platform for S\n"
    "seconds (default 10) of random operations chosen from seed N (default: from\n"
    "the time, printed at the start): Active, FramesPerSecond (0, 1, > 1000 and\n"
    "others), Priority (also out of range), show, hide, minimise and restore of\n"
    "clocks and windows, resizing to 0 x 0 and back, reparenting between the\n"
    "windows, and destroying running clocks for new ones. Exits 1 when a worker\n"
    "is found making frames while inactive or reporting a level it does not\n"
    "have, 2 on a bad argument.\n"
    "\n"
    "Options:\n"
    "  --seconds S  length of the run, 1 to 86400\n"
    "  --seed N     seed of the random sequence, 0 to 4294967295\n"
    "  --clocks N   clocks alive at any time, 1 to 400\n"
    "  --help       this text\n";

// Reports a bad argument on stderr and gives exit code 2, which main returns at once, so no window
// or clock is made after a rejected option.
int Fail(const std::string &Message)
{
    std::fprintf(stderr, "stress_lumitra_threads: %s (see --help)\n", Message.c_str());
    return 2;
}

// Passes when the worker has no scheduling to read. On the portable build, any requested level
// passes only if the worker stays in SCHED_OTHER. Otherwise, tpIdle must map to SCHED_IDLE and
// every other level must not.
bool LevelIsReal(const LumitraHost::TThread &T, LumitraHost::TThreadPriority Level)
{
    const auto S = T.Scheduling();
    if (!S)
        return true; // not running: nothing to compare with
#ifdef LUMITRA_PURE_QT
    Q_UNUSED(Level);
    return S->Policy == SCHED_OTHER; // the portable path stays in the normal class
#else
    return (Level == LumitraHost::tpIdle) == (S->Policy == SCHED_IDLE);
#endif
}

} // namespace

int main(int argc, char **argv)
{
    unsigned long Seconds = 10, Clocks = 24;
    // Only the low 32 bits of the clock count are kept, so a time-based seed is always inside the
    // --seed range and can be replayed by passing the printed value.
    unsigned long Seed = (unsigned long)(std::chrono::system_clock::now().time_since_epoch().count()
                                         & 0xFFFFFFFF);
    for (int I = 1; I < argc; ++I) {
        const std::string Arg = argv[I];
        // An option given last with no value falls through to the unknown-argument branch instead
        // of reading past argv.
        const bool HasValue = I + 1 < argc;
        if (Arg == "--help" || Arg == "-h") {
            std::fputs(Usage, stdout);
            return 0;
        } else if (Arg == "--seconds" && HasValue) {
            if (!LumitraCommandLine::ParseNumber(argv[++I], 1, 86400, Seconds))
                return Fail(std::string("--seconds wants 1 to 86400, got '") + argv[I] + "'");
        } else if (Arg == "--seed" && HasValue) {
            if (!LumitraCommandLine::ParseNumber(argv[++I], 0, 0xFFFFFFFFul, Seed))
                return Fail(std::string("--seed wants 0 to 4294967295, got '") + argv[I] + "'");
        } else if (Arg == "--clocks" && HasValue) {
            if (!LumitraCommandLine::ParseNumber(argv[++I], 1, 400, Clocks))
                return Fail(std::string("--clocks wants 1 to 400, got '") + argv[I] + "'");
        } else {
            return Fail("unknown or incomplete argument '" + Arg + "'");
        }
    }
    // Set only when unset, so a platform chosen by the caller is kept; it must come before
    // QApplication reads it.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication App(argc, argv);
    std::printf("stress_lumitra_threads: %lu s, %lu clocks, seed %lu\n", Seconds, Clocks, Seed);
    std::fflush(stdout);

    std::mt19937 Random(std::uint32_t(Seed & 0xFFFFFFFF));
    // Gives 0 to Count - 1 and needs Count above 0, which holds because --clocks is at least 1.
    const auto Pick = [&](int Count) { return int(Random() % unsigned(Count)); };

    constexpr int WindowCount = 3;
    std::unique_ptr<QWidget> Windows[WindowCount];
    for (auto &W : Windows) {
        W = std::make_unique<QWidget>();
        W->resize(400, 300);
        W->show();
    }
    // Every slot stays filled for the whole run, because case 9 refills a slot right after
    // deleting its clock, so the number of clocks never changes.
    std::vector<TLumitra *> All(Clocks, nullptr);
    const auto Make = [&](std::size_t I) {
        All[I] = new TLumitra(Windows[Pick(WindowCount)].get());
        All[I]->move(Pick(300), Pick(200));
        All[I]->SetFramesPerSecond(100);
        All[I]->show();
        // About half of the clocks start active.
        if (Pick(2))
            All[I]->SetActive(true);
    };
    for (std::size_t I = 0; I < All.size(); ++I)
        Make(I);

    // Ten entries, matching Pick(10) below, including 0, a negative rate and rates above 1000.
    static const int Rates[] = {0, 1, 2, 26, 100, 500, 1000, 1001, 2000, -3};
    const auto End = std::chrono::steady_clock::now() + std::chrono::seconds(Seconds);
    std::uint64_t Operations = 0;
    while (std::chrono::steady_clock::now() < End) {
        TLumitra *C = All[std::size_t(Pick(int(All.size())))];
        QWidget &W = *Windows[Pick(WindowCount)];
        // Values 10 and 11 go to the default branch, so about one operation in six pumps events.
        switch (Pick(12)) {
        case 0: C->SetActive(!C->Active()); break;
        case 1: C->SetFramesPerSecond(Rates[Pick(10)]); break;
        // The range runs two past the last valid level, to send out-of-range priorities.
        case 2: C->SetPriority(LumitraHost::TThreadPriority(Pick(LumitraHost::ThreadPriorityCount + 2))); break;
        case 3: C->setVisible(!C->isVisible()); break;
        case 4: W.showMinimized(); break;
        case 5: W.showNormal(); break;
        case 6: W.setVisible(!W.isVisible()); break;
        // Each side is chosen on its own, giving 0 x 0, 0 x 64, 64 x 0 or 64 x 64.
        case 7: C->resize(Pick(2) ? 0 : 64, Pick(2) ? 0 : 64); break;
        case 8:
            // Qt hides a widget when it is reparented, so its visibility is set again on the next
            // line, visible three times in four.
            C->setParent(&W);
            C->setVisible(Pick(4) != 0);
            break;
        case 9: {
            // Destroyed while running (or not), maybe with a request pending.
            const std::size_t I = std::size_t(Pick(int(All.size())));
            delete All[I];
            Make(I);
            break;
        }
        default:
            // Let requests be taken, and let the workers run meanwhile.
            QCoreApplication::processEvents();
            if (Pick(4) == 0)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            break;
        }
        ++Operations;
    }

    // Quiet once inactive; the level reported is the level the thread has.
    int Failures = 0;
    std::vector<std::uint64_t> Frames;
    for (TLumitra *C : All) {
        // The level is checked straight after deactivation; a worker with no scheduling to read
        // passes.
        C->SetActive(false);
        TLumitraProbe Probe(*C);
        if (!LevelIsReal(*Probe.Thread(), C->GetPriority())) {
            std::fprintf(stderr, "stress_lumitra_threads: a clock reports a level its worker has not\n");
            ++Failures;
        }
    }
    // One 30 s deadline is shared by all clocks, not given to each. Once it passes, the remaining
    // clocks are recorded without waiting to park.
    const auto Quiet = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    for (TLumitra *C : All) {
        TLumitraProbe Probe(*C);
        while (!Probe.Thread()->Parked() && std::chrono::steady_clock::now() < Quiet) {
            QCoreApplication::processEvents();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        // Frames[I] holds the count for All[I], the order the later comparison relies on.
        Frames.push_back(Probe.Thread()->Frames());
    }
    // Any frame made in these 200 ms by an inactive clock changes its count and is counted as a
    // failure.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    QCoreApplication::processEvents();
    for (std::size_t I = 0; I < All.size(); ++I) {
        TLumitraProbe Probe(*All[I]);
        if (Probe.Thread()->Frames() != Frames[I]) {
            std::fprintf(stderr, "stress_lumitra_threads: an inactive clock's worker made frames\n");
            ++Failures;
        }
    }
    // Clocks are deleted before the windows that parent them go out of scope at the end of main.
    for (TLumitra *C : All)
        delete C;
    std::printf("stress_lumitra_threads: %llu operations, %s\n", (unsigned long long)Operations,
                Failures ? "FAILED" : "passed");
    // Exits 1 if any check failed, 0 otherwise.
    return Failures ? 1 : 0;
}
