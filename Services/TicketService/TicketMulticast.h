#pragma once

#include "Platform/Core/Runtime/Ref.h"

#include <string>

class Array;
class SRFileHandle;
class String;

// Tells the clients of an installation of each registered save: one UDP multicast datagram per
// ticket, the archived notification OVObjectsGotModifiedExternallyNotification, whose user info
// maps the ticket to the entity names of its save. A datagram that would exceed 16384 bytes is
// not sent (logged; pollers still learn of the ticket), nor is anything when sending fails.
class TicketMulticast {
public:
    // The group and port as "<group>:<port>", or "off". Raises InvalidArgumentException for any
    // other text; a group that cannot be sent to is logged and counts as "off".
    explicit TicketMulticast(const std::string& setting);
    ~TicketMulticast();
    TicketMulticast(const TicketMulticast&) = delete;
    TicketMulticast& operator=(const TicketMulticast&) = delete;

    // NO for "off" and for a group that cannot be sent to.
    bool sends() const { return static_cast<bool>(sender_); }
    void announce(const String& ticket, const Array& entityNames);

private:
    Ref<SRFileHandle> sender_;
};
