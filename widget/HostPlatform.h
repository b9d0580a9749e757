// The host layer's calls into the operating system, all behind this one
// interface. HostPlatformLinux.cpp has the Linux fast paths (an eventfd for
// cross-thread requests, the idle scheduling class, nice values, kernel
// thread ids); HostPlatformQt.cpp runs wherever Qt does (Qt's own event
// queue, the portable thread calls of POSIX or Windows). The build compiles
// exactly one of them: LUMITRA_PURE_QT picks the second.
#pragma once

#include "TThread.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

namespace LumitraHost::Platform {

// Carries a wake-up from any thread to the thread that made the channel,
// where Take runs from its event loop. The owner keeps at most one Signal
// pending at a time; one still pending when the channel is destroyed is
// never taken. Signal may be called from any thread while the channel lives.
class TWakeChannel
{
public:
    virtual ~TWakeChannel() = default;
    virtual void Signal() = 0;
};

std::unique_ptr<TWakeChannel> MakeWakeChannel(std::function<void()> Take);

// Sleeps while Word holds Expected, until Deadline at the latest; may also
// return early for no reason, so the caller looks again. WakeWord wakes
// every sleeper on Word: change Word first, then call it.
void WaitWord(const std::atomic<std::uint32_t> &Word, std::uint32_t Expected,
              std::chrono::steady_clock::time_point Deadline);
void WakeWord(std::atomic<std::uint32_t> &Word);

// What the levels of a thread are measured from, read on the creating
// thread (its own nice value on Linux; unused elsewhere).
int PriorityBase();
// On the thread itself: at its start, how the system names it; at its end,
// anything held for that name is let go.
TNativeThread AttachThread();
void DetachThread(TNativeThread &Thread);
// Hands Value to the running thread and returns the level it then has, as
// the system reports it: Current where the system refused and none of the
// levels matches what it reports.
TThreadPriority ApplyPriority(const TNativeThread &Thread, int Base, TThreadPriority Value,
                              TThreadPriority Current);
std::optional<TThread::TScheduling> ReadScheduling(const TNativeThread &Thread);
// -1 where the platform cannot tell.
std::chrono::nanoseconds CpuTime(const TNativeThread &Thread);

} // namespace LumitraHost::Platform
