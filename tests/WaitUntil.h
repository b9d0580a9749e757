// Waiting in tests for what a clock's worker or the event loop must bring.
#pragma once

#include <QtCore/QCoreApplication>

#include <chrono>
#include <thread>

using namespace std::chrono_literals;

// Generous: these only bound how long a test may wait for something that
// must happen, never how fast it happens.
constexpr auto Patience = 10s;

// Looks at Ready between rounds of the event loop. Unlike QTest::qWaitFor,
// each round handles only what is pending, so a clock that asks for frames
// back to back cannot keep one round going until the time is up.
template <class TPred>
bool WaitUntil(TPred Ready, std::chrono::milliseconds Limit = Patience)
{
    const auto Deadline = std::chrono::steady_clock::now() + Limit;
    while (!Ready()) {
        if (std::chrono::steady_clock::now() > Deadline)
            return false;
        QCoreApplication::processEvents();
        std::this_thread::sleep_for(1ms);
    }
    return true;
}
