#pragma once

#include "Platform/Core/Runtime/Ref.h"

#include <cstdint>
#include <functional>

class Data;
class MutableData;
class Notification;
class Object;
class SRFileHandle;
class String;

// The notifying exchange of route and locate requests with a map&guide server: the request goes
// out on a new connection, the framed answer comes back in chunks on the main thread (the
// owner's "readCompleted:"), the first announcing the length, until it holds that many bytes. The
// owner is told with SRRouteRequestResponseAvailableNotificationName, or with
// SRRouteRequestServerDidDisconnectNotificationName when the server closes the connection first.
class PTVNotifyingExchange {
public:
    PTVNotifyingExchange();
    ~PTVNotifyingExchange();
    PTVNotifyingExchange(const PTVNotifyingExchange&) = delete;
    PTVNotifyingExchange& operator=(const PTVNotifyingExchange&) = delete;

    // Ends an exchange still running, opens the connection and sends the text (nothing is sent
    // without a connection or a text).
    void start(const String* host, int port, const String* text, Object& owner);
    // Takes the chunk of a read-completion notification: reads on while the answer is incomplete,
    // hands the complete answer (the bytes after the length) to handleReceivedMessage, and ends
    // the exchange with the disconnect notification when the server closed the connection.
    void readCompleted(Notification* notification, Object& owner, const std::function<void(Data* message)>& handleReceivedMessage);
    // The first announced-length bytes of the message as UTF-8; nil when they are no UTF-8.
    Ref<String> answerText(const Data* message) const;
    // Ends the exchange and posts the response notification.
    void finishWithResponse(Object& owner);
    // Closes the connection and forgets the answer.
    void finish(Object& owner);

private:
    Ref<SRFileHandle> handle_;
    Ref<MutableData> received_;
    int32_t expectedLength_ = 0;
};
