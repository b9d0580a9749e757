/*
 * Coalesces repaint requests: Post signals the wake channel only when the pending flag goes from
 * false to true, and the channel runs Take, which clears the flag and repaints.
 */
#include "TRepaintRequest.h"

#include "HostPlatform.h"

#include <QtWidgets/QWidget>

namespace LumitraHost {

TRepaintRequest::TRepaintRequest(QWidget *Widget)
    : FWidget(Widget), FChannel(Platform::MakeWakeChannel([this] { Take(); }))
{
}

TRepaintRequest::~TRepaintRequest() = default;

void TRepaintRequest::SetTaken(std::function<void()> Taken)
{
    FTaken = std::move(Taken);
}

bool TRepaintRequest::Post()
{
    if (FPending.exchange(true, std::memory_order_acq_rel))
        return false;
    FChannel->Signal();
    return true;
}

void TRepaintRequest::Take()
{
    // Cleared before the callback, so a Post made meanwhile sends a new request instead of being
    // dropped.
    FPending.store(false, std::memory_order_release);
    if (FTaken)
        FTaken();
    else
        FWidget->update();
}

} // namespace LumitraHost
