#pragma once

#include "Platform/Core/Runtime/Class.h"

class Dictionary;
class Timer;

// Polls the change-ticket service for new tickets where multicast does not reach: every interval
// (the setting UDP_POLLING_INTERVAL, 5 seconds unless set) it asks the service at UDP_SERVICE_HOST
// (UDP_SERVICE_PORT) over a connection of its own, under the shared service lock, for the tickets
// it keeps, and posts OVObjectsGotModifiedExternallyNotification (object nil, user info: ticket →
// entity names) for each ticket that was not in the previous answer and names entities (a new
// ticket without entity names is only logged). Main thread only; runs from start until stop.
class OVTicketPoller : public Object {
    OBJECT_CLASS(OVTicketPoller)
public:
    ~OVTicketPoller() override;

    void start();
    void stop();
    // One poll, as the timer runs it.
    void pollUDPTickets();
    // Seconds between two polls.
    static double pollingInterval();

private:
    Ref<Timer> timer_;
    Ref<Dictionary> previousAnswer_;
};
