// TRepaintRequest: asks the GUI thread, from any thread, to repaint a widget.
#pragma once

#include "HostGlobal.h"

#include <atomic>
#include <functional>
#include <memory>

class QWidget;

namespace LumitraHost {

namespace Platform {
class TWakeChannel;
}

// A request posted from any thread is taken on the GUI thread: the taken
// callback, which schedules the repaint, or update() on the widget where
// there is none. At most one is pending at a time: a
// Post while one is pending sends nothing. A request still pending when this
// object is destroyed never reaches the widget. Every thread that posts must
// have stopped before the object goes.
class TRepaintRequest
{
public:
    // On the GUI thread; Widget outlives the request.
    explicit TRepaintRequest(QWidget *Widget);
    ~TRepaintRequest();
    TRepaintRequest(const TRepaintRequest &) = delete;
    TRepaintRequest &operator=(const TRepaintRequest &) = delete;

    // GUI thread, before the first Post: called on the GUI thread after each
    // request taken, with Pending already false, in place of update().
    void SetTaken(std::function<void()> Taken);

    // Any thread: sends a request; false, sending nothing, when one is
    // already pending.
    bool Post();
    // A request was posted and the GUI thread has not taken it yet.
    bool Pending() const { return FPending.load(std::memory_order_acquire); }

private:
    void Take();

    QWidget *const FWidget;
    std::atomic<bool> FPending{false};
    std::function<void()> FTaken;
    const std::unique_ptr<Platform::TWakeChannel> FChannel;
};

} // namespace LumitraHost
