#pragma once

#include "Platform/Core/Runtime/Ref.h"

#include <cstddef>

class String;

// The settings of sockets and remote messaging: keys of the standard user defaults, each with a
// built-in default (listed in docs/settings.md). A value that is missing or cannot be used gives
// the default; one that cannot be used is logged. Read anew each time, so a change applies to the
// next server, connection or frame.
class SRSocketSettings {
public:
    SRSocketSettings() = delete;

    static constexpr const char* DefaultServerBindAddress = "127.0.0.1";
    static constexpr size_t DefaultMaximumMessageLength = 64 * 1024 * 1024;
    static constexpr double DefaultIdleTimeout = 3600;
    static constexpr double DefaultFrameTimeout = 120;
    static constexpr size_t DefaultConnectionLimit = 128;
    static constexpr size_t DefaultBytesInFlightLimit = 4 * DefaultMaximumMessageLength;
    static constexpr size_t DefaultMulticastTimeToLive = 1;
    static constexpr double DefaultRequestTimeout = 10;

    // "SRServerBindAddress": the dotted IPv4 address servers bind; "0.0.0.0" binds every local
    // address. Remote messaging does not authenticate its clients, so only the loopback address
    // is bound unless a wider one is set.
    static Ref<String> serverBindAddress();
    // "SRMaximumMessageLength": the largest framed message received (compressed or not), the
    // largest that decompression produces, and the largest answer the HTTP and SOAP readers take.
    static size_t maximumMessageLength();
    // "SRConnectionIdleTimeout": seconds a server's port waits for its client's next message.
    static double idleTimeout();
    // "SRFrameTimeout": seconds from the first byte of a frame until its last has come.
    static double frameTimeout();
    // "SRServerConnectionLimit": clients one server connection serves at a time. A client that
    // comes when they are all taken is served by closing the one idle longest; idle clients
    // beyond half of the limit are closed, those idle longest first.
    static size_t connectionLimit();
    // "SRRequestTimeout": seconds a server's port waits for the first complete message of a new
    // client, before the idle and frame time-outs apply.
    static double requestTimeout();
    // "SRBytesInFlightLimit": bytes of the frames being received at one time, over all connections
    // of the process.
    static size_t bytesInFlightLimit();
    // "SRMulticastTimeToLive": the hops a multicast datagram may take (at most 255); 1 keeps it
    // on the local network.
    static int multicastTimeToLive();
};
