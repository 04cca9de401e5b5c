#pragma once

#include "Baserik/RemoteMessaging/SRProtocol.h"
#include "Baserik/Sockets/SRFileHandle.h"
#include "Baserik/Sockets/SRSerialThread.h"
#include "Platform/Core/Notifications/NotificationCenter.h"
#include "Platform/Core/Notifications/NotificationName.h"

#include <cstdint>
#include <mutex>
#include <unordered_map>
#include <vector>

class Notification;
class SRPort;
class SRProxy;

// What a served object adopts to know the port a call came through: the port sets it before each
// call and sets nil after. Registered with `c.adopts<SRConnectionPortAware>()`.
class SRConnectionPortAware {
public:
    virtual ~SRConnectionPortAware() = default;
    virtual void setConnectionPort(SRPort* port) = 0;

    template <class Builder>
    static void registerSelectors(Builder& c)
    {
        c.method("setConnectionPort:", &SRConnectionPortAware::setConnectionPort);
    }
};

// Posted on the main thread when the port's client disconnected or a read timed out; object: the port.
DECLARE_NOTIFICATION_NAME(SRPortDisconnectNotification);

// The server side of one accepted client: reads its commands one at a time, performs its invokes
// on the served object and sends the answers. Commands run on the main thread, or, when the root
// object adopts SRThreadSecureCopying, on a thread of the port's own against a copy made for this
// client.
//
// A client that sends nothing for the idle time-out, or stops inside a message for the frame
// time-out (SRSocketSettings), is disconnected; until its first complete message both limits are
// the request time-out.
//
// The port owns its handle and its proxy table: the objects it handed out to its client, each
// under the protocol it was served under. An identifier from the client is only ever looked up in
// that table. A server connection owns its ports from accept until the client disconnects.
class SRPort : public Object {
    OBJECT_CLASS(SRPort)
public:
    ~SRPort() override;

    // Serves the root object under the protocol on the accepted socket and starts receiving.
    static Ref<SRPort> initWithRootObject(Ref<Object> root, const SRProtocol* protocol, int socket, int ticketLength = 0);

    // The proxy registered for the object, registering a new one under the protocol when there is
    // none; nil for nil.
    Ref<SRProxy> proxyForLocal(Object* object, const SRProtocol* protocol);
    // Registers the object as proxyForLocal does and answers the identifier it crosses under. Each
    // handing out counts for one release by the client.
    uint64_t handOut(Object* object, const SRProtocol* protocol);
    // The object registered under the identifier; nil when there is none.
    Ref<Object> objectWithIdentifier(uint64_t identifier);
    // The client released one proxy of the identifier: the registration goes with the last one.
    // The root object's registration stays while the port lives.
    void removeProxy(uint64_t identifier);

    bool isRootObjectThreadSecure() const noexcept { return rootObjectThreadSecure_; }
    // When the client last sent a complete message (its accept until then), in seconds of the
    // steady clock; whether it has sent one at all.
    double lastActivity() const noexcept { return lastActivity_; }
    bool hasReceivedMessage() const noexcept { return hasReceivedMessage_; }
    Ref<String> remoteIPAddress() const { return handle_->remoteIPAddress(); }
    SRFileHandle& handle() const noexcept { return *handle_; }

private:
    struct Registration {
        Ref<SRProxy> proxy;
        size_t handedOut = 0;
    };

    SRPort() = default;

    void observeHandle();
    void dataReceived(Notification& notification);
    void receiveNext();
    void handleCommand(int command, Object* parameter);
    // The answer to an invoke: the result, the exception the call raised, or nil for one-way calls.
    Ref<Data> answerInvoke(Object* parameter);
    struct InvokeRequest;
    Ref<Data> performInvoke(Object* parameter, InvokeRequest& request);
    void handleRelease(Object* parameter);
    void switchCompressionOn();
    uint64_t registerObject(Object* object, const SRProtocol* protocol);

    Ref<SRFileHandle> handle_;
    bool rootObjectThreadSecure_ = false;
    uint64_t rootIdentifier_ = 0;
    // The proxy table, guarded by tableLock_: registrations by identifier, identifiers by local
    // object identifier.
    std::mutex tableLock_;
    std::unordered_map<uint64_t, Registration> proxies_;
    std::unordered_map<uint64_t, uint64_t> identifiers_;
    uint64_t nextIdentifier_ = 1;
    double lastActivity_ = 0;
    bool hasReceivedMessage_ = false;
    // Bytes of an unframed message that has not been readable yet.
    Ref<MutableData> pending_;
    // Runs the commands of a thread-secure port.
    SRSerialThread commandThread_;
    std::vector<ObserverToken> observations_;
};
