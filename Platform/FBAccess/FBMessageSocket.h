#pragma once

#include "Platform/Core/Values/String.h"

#include <deque>

namespace fbaccess {
class ServerSession;
}

// The raw message channel of a connection. The server answers the message "U" with
// "tversion=<n>", n its transaction version, a number that grows by one with every committed
// transaction that wrote; any other message is answered "unknown message".
class FBMessageSocket {
public:
    explicit FBMessageSocket(fbaccess::ServerSession& session) : session_(session) {}

    bool connected() const;
    // NO when the connection is down.
    bool writeMessage(const String& message);
    // The oldest unread reply; nil when there is none.
    Ref<String> readMessage();

private:
    fbaccess::ServerSession& session_;
    std::deque<Ref<String>> replies_;
};
