#pragma once

#include "Baserik/RemoteMessaging/SRProtocol.h"
#include "Baserik/RemoteMessaging/SRRemoteLink.h"
#include "Platform/Core/Notifications/NotificationCenter.h"
#include "Platform/Core/Notifications/NotificationName.h"

#include <mutex>
#include <optional>
#include <vector>

class Notification;
class SRPort;
class SRProxy;

// Posted on the main thread after a client's port has been removed; object: the server connection.
DECLARE_NOTIFICATION_NAME(SRClientDidDisconnectNotification);

// How an editor application tells the application which port serves it:
// registerPort:forApplicationIdentifier: (port number, application path) and, for an application
// that was handed a one-time token when it was started, registerPort:forApplicationIdentifier:token:.
const SRProtocol& clientAppManagementProtocol();

// One end of remote messaging. A server connection offers one root object, under a protocol, on a
// TCP port and keeps one SRPort per accepted client; accepting and the ports' commands are driven
// by notifications on the main thread, whose run loop must run. A client connection reaches a
// server's root object through its root proxy; every message crosses as an archive.
//
// A server connection owns its listening handle and its ports; releasing it closes the socket and
// drops the clients. A client connection and the proxies made over it share its link; the socket
// closes when the last of them goes.
class SRConnection : public Object {
    OBJECT_CLASS(SRConnection)
public:
    static constexpr int FirstServerPort = 10000;
    static constexpr int LastServerPort = 65535;

    ~SRConnection() override;

    // A server listening on the port at the server bind address (SRSocketSettings: the loopback
    // address unless a wider one is set; port 0: a free port that the system chooses, answered by
    // port()); nil when the port cannot be bound. The ticket length is that of the ports'
    // handles. It serves at most the connection limit of clients at a time and turns further ones
    // away.
    static Ref<SRConnection> initWithPort(int port, int ticketLength = 0);
    // The same on the given address instead of the server bind address.
    static Ref<SRConnection> initWithPortAtAddress(int port, const String* address, int ticketLength = 0);
    // A server on the first port from 10000 upward that can be bound, offering the object under
    // the protocol; the port number goes to port. nil when no port is free. It listens on the
    // address given, else on the server bind address.
    static Ref<SRConnection> createConnectionForObject(Ref<Object> object, const SRProtocol* protocol, int& port, const String* address = nullptr);
    // Serves the controller as createConnectionForObject does, then tells the application at host
    // and port through its root proxy (ClientAppManagementProtocol) the new port and the
    // identifier, with the token when one is given (registerPort:forApplicationIdentifier:token:).
    // Answers the server connection, nil when none could be created; the application's exceptions
    // reach the caller.
    static Ref<SRConnection> registerProcessAtPort(int port, const String& host, const String& identifier, Ref<Object> controller,
        const SRProtocol* controllerProtocol, const String* token = nullptr);

    // A client connected to host ("localhost" means 127.0.0.1) and port; nil when no connection
    // can be made.
    static Ref<SRConnection> initWithPort(int port, const String& host);

    // Server: the object offered to clients connecting from now on, and the protocol it answers.
    void setRootObject(Ref<Object> object, const SRProtocol* protocol);
    Object* rootObject() const noexcept { return rootObject_.get(); }
    bool isServer() const noexcept { return isServer_; }
    bool isClient() const noexcept { return !isServer_; }
    // Server: the TCP port.
    int port() const noexcept { return port_; }
    // Server: the ports of the connected clients.
    const std::vector<Ref<SRPort>>& ports() const noexcept { return ports_; }

    // Client: the proxy of the server's root object, fetched once; the caller gives it its
    // protocol. nil on a server connection or when the server does not answer.
    Ref<SRProxy> rootProxy();
    // Client: closes the socket, so that a call waiting for its answer ends (raising) and later
    // calls fail; any thread.
    void closeClientConnection();
    // Client: the socket is open and the server has neither closed it nor sent anything unasked,
    // so that a call made now is served unless the server goes away meanwhile. Does not wait.
    bool isClientConnectionOpen() const;
    // Client: the byte length of the root identifier received.
    int remotePointerSize() const noexcept { return remotePointerSize_; }
    // Client: switches compression of every later message in both directions, when the
    // compression bundle loads here and the server can compress too.
    void setUseCompression(bool useCompression);
    bool useCompression() const;

private:
    SRConnection() = default;

    void startAccepting();
    void clientAccepted(Notification& notification);
    void portDisconnected(Notification& notification);
    // Closes the port of the client that sent nothing yet or has been silent longest (with
    // onlyIdle, among those idle for a minute); NO when there is none.
    bool closeIdlestPort(const char* why, bool onlyIdle);
    size_t idlePortCount() const;

    bool isServer_ = false;
    Ref<SRFileHandle> handle_;
    std::optional<SRRemoteLink> link_;
    int port_ = 0;
    int ticketLength_ = 0;
    Ref<Object> rootObject_;
    const SRProtocol* rootProtocol_ = nullptr;
    std::vector<Ref<SRPort>> ports_;
    std::vector<ObserverToken> observations_;
    std::mutex rootProxyLock_;
    Ref<SRProxy> rootProxy_;
    int remotePointerSize_ = 0;
};
