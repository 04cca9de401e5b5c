#pragma once

#include "Platform/Core/Runtime/Ref.h"

#include <cstdint>

class Data;
class MutableData;
class Notification;
class Object;
class SRFileHandle;
class String;

// The notifying exchange of route and locate requests with a map&guide server: the request goes
// out on a new connection, the framed answer comes back in chunks on the main thread (the
// owner's "readCompleted:"), the first announcing the length, until it holds that many bytes.
class PTVNotifyingExchange {
public:
    enum class Outcome {
        // More bytes are needed; reading goes on.
        ReadingOn,
        // The server closed the connection before the answer was complete; the exchange is over.
        Disconnected,
        // The answer (received) holds at least the announced length.
        Complete,
    };

    PTVNotifyingExchange();
    ~PTVNotifyingExchange();
    PTVNotifyingExchange(const PTVNotifyingExchange&) = delete;
    PTVNotifyingExchange& operator=(const PTVNotifyingExchange&) = delete;

    // Ends an exchange still running, opens the connection and sends the text (nothing is sent
    // without a connection or a text).
    void start(const String* host, int port, const String* text, Object& owner);
    // Takes the chunk of a read-completion notification.
    Outcome takeNotification(Notification* notification, Object& owner);
    // The bytes after the length so far; nil before the first chunk.
    const Ref<MutableData>& received() const noexcept { return received_; }
    // The first announced-length bytes of the message as UTF-8; nil when they are no UTF-8.
    Ref<String> answerText(const Data* message) const;
    // Closes the connection and forgets the answer.
    void finish(Object& owner);

private:
    Ref<SRFileHandle> handle_;
    Ref<MutableData> received_;
    int32_t expectedLength_ = 0;
};
