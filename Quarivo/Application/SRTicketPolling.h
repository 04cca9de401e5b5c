#pragma once

#include "Platform/Core/Runtime/Class.h"

class Notification;
class OVTicketPoller;

// The application's polling of the change-ticket service where other clients' saves do not arrive
// by multicast. Enabled (UDP_POLLING with a service host, see OVApplicationContext), it polls the
// service on the main run loop every polling interval (UDP_POLLING_INTERVAL, 5 seconds unless
// set), each poll scheduling the next as a delayed perform; a poll posts every new ticket that
// names entities as OVObjectsGotModifiedExternallyNotification (OVTicketPoller). An unreachable
// service posts nothing and is asked again at the next poll. Disabling lets a poll already
// scheduled run once, which schedules no further one; the pending poll is cancelled when the
// object goes.
//
// The application controller owns it and forwards UDPBroadCastingEnabledNotification and
// UDPBroadCastingDisabledNotification, which it observes, to the two operations of the same
// names. Main thread only.
class SRTicketPolling : public Object {
    OBJECT_CLASS(SRTicketPolling)
public:
    SRTicketPolling();
    ~SRTicketPolling() override;

    void udpBroadCastingEnabled(Notification* notification);
    void udpBroadCastingDisabled(Notification* notification);
    // One poll; schedules the next while polling is enabled.
    void pollUDPTickets();
    bool udpPollingEnabled() const noexcept { return udpPollingEnabled_; }

private:
    void schedulePoll();

    Ref<OVTicketPoller> poller_;
    bool udpPollingEnabled_ = false;
};
