/*
 * Runs change-ticket polling as a chain of delayed performs steered by one flag: enabling sets it
 * and schedules a poll, and a finished poll schedules its successor only while it is set.
 */
#include "Quarivo/Application/SRTicketPolling.h"

#include "Entavo/ChangePropagation/OVApplicationContext.h"
#include "Entavo/ChangePropagation/OVTicketPoller.h"
#include "Platform/Core/RunLoop/DelayedPerforming.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Threads/MainThread.h"

DEFINE_CLASS(SRTicketPolling, Object,
    c.method("udpBroadCastingEnabled:", &SRTicketPolling::udpBroadCastingEnabled);
    c.method("udpBroadCastingDisabled:", &SRTicketPolling::udpBroadCastingDisabled);
    c.method("pollUDPTickets", &SRTicketPolling::pollUDPTickets););

namespace {

const Selector& pollSelector()
{
    static const Selector selector("pollUDPTickets");
    return selector;
}

} // namespace

SRTicketPolling::SRTicketPolling() : poller_(make<OVTicketPoller>()) {}

SRTicketPolling::~SRTicketPolling() { cancelPreviousPerformRequestsWithTarget(*this); }

void SRTicketPolling::udpBroadCastingEnabled(Notification*)
{
    assertMainThread();
    // The notification alone does not switch polling on; the setting is asked each time.
    if (!OVApplicationContext::udpPollingEnabled())
        return;
    udpPollingEnabled_ = true;
    schedulePoll();
}

void SRTicketPolling::udpBroadCastingDisabled(Notification*) { udpPollingEnabled_ = false; }

void SRTicketPolling::pollUDPTickets()
{
    poller_->pollUDPTickets();
    // Read after the poll, so disabling while the poll runs already ends the series.
    if (udpPollingEnabled_)
        schedulePoll();
}

// One pending poll at most, so that enabling twice does not start a second series.
void SRTicketPolling::schedulePoll()
{
    // Cancelling also restarts the wait: at an interval of 5 seconds, enabling again after 3
    // seconds moves the poll to second 8.
    cancelPreviousPerformRequestsWithTarget(*this, pollSelector(), nullptr);
    performSelector(*this, pollSelector(), nullptr, OVTicketPoller::pollingInterval());
}
