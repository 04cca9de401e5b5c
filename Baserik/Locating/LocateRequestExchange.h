#pragma once

#include "Baserik/MapServices/PTVNotifyingExchange.h"
#include "Platform/Core/Runtime/Class.h"

#include <cstdint>

class Data;
class LocateResponseContents;
class Notification;
class String;

// What locate and reverse-locate requests share: the locate server's host and port (the user
// defaults "SRLocateRequest_IPADDRESS" and "SRLocateRequest_PORT"), the prepared request text and
// the two exchanges with a map&guide locate server. The waiting exchange blocks until the server
// closes the connection; the notifying one reports on the main thread with
// SRRouteRequestResponseAvailableNotificationName, or SRRouteRequestServerDidDisconnectNotificationName
// when the server closes the connection early. The request owns the response of its last exchange.
class LocateRequestExchange : public Object {
public:
    ~LocateRequestExchange() override;

    const Ref<String>& ipaddress() const noexcept { return ipaddress_; }
    virtual void setIPAddress(const String* address);
    int32_t port() const noexcept { return port_; }
    virtual void setPort(int32_t port);
    const Ref<String>& request() const noexcept { return request_; }
    void setRequest(const String* request);
    // Host and port from the user defaults when no host is set.
    void updateRequestVector();

    // The name of the request template resource.
    virtual Ref<String> templateName() const = 0;
    // Starts the notifying exchange and answers YES; without a connection nothing follows.
    virtual bool sendRequest();
    void readCompleted(Notification* notification);
    void handleReceivedMessage(Data* message);

protected:
    LocateRequestExchange();

    // The waiting exchange: the new response, or nil without a connection or with an answer of
    // fewer than four bytes.
    Ref<LocateResponseContents> runWaitingExchange();
    // A new response of the request's kind filled from the answer text (nil: no answer).
    virtual Ref<LocateResponseContents> responseFromAnswerText(const String* text) const = 0;

    Ref<LocateResponseContents> response_;

private:
    Ref<String> ipaddress_;
    int32_t port_ = 0;
    Ref<String> request_;
    PTVNotifyingExchange exchange_;
};
