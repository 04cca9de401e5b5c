/*
 * Implements both ends of a connection. A server end listens through its handle, turns accepted
 * sockets into ports that serve the root object, and drops ports when they disconnect or when idle
 * ones take up too much of the limit. A client end talks through a link over its handle, which
 * carries the request for the root proxy and the switching of compression. Accepted clients,
 * failures and disconnects reach the server as notifications. Registering a process uses both
 * ends: it opens a server and reports that server's port through a short-lived client.
 */
#include "Baserik/RemoteMessaging/SRConnection.h"

#include "Baserik/Logging/SRLog.h"
#include "Baserik/RemoteMessaging/SRMessage.h"
#include "Baserik/RemoteMessaging/SRPort.h"
#include "Baserik/RemoteMessaging/SRProxy.h"
#include "Baserik/Sockets/SRCompression.h"
#include "Baserik/Sockets/SRSocketSettings.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Notifications/NotificationCenter.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Values/Number.h"

#include <algorithm>
#include <chrono>
#include <unistd.h>

#include <arpa/inet.h>
#include <sys/socket.h>

DEFINE_NOTIFICATION_NAME(SRClientDidDisconnectNotification);

DEFINE_CLASS(SRConnection, Object);

const SRProtocol& clientAppManagementProtocol()
{
    static const SRProtocol& protocol = SRProtocol::define("ClientAppManagementProtocol", {
        SRProtocol::method<void(Ref<Number>, Ref<String>)>("registerPort:forApplicationIdentifier:"),
        SRProtocol::method<void(Ref<Number>, Ref<String>, Ref<String>)>("registerPort:forApplicationIdentifier:token:"),
    });
    return protocol;
}

namespace {

// Defined at load time, so that it can be found by name.
[[maybe_unused]] const SRProtocol& clientAppManagementDefinition = clientAppManagementProtocol();

// The port a listening socket is bound to; 0 when it cannot be read.
int boundListeningPort(int socket)
{
    // sockaddr_storage has room for either address family; the family filled in decides which
    // structure to read the port from.
    sockaddr_storage address {};
    socklen_t length = sizeof address;
    if (getsockname(socket, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        return 0;
    if (address.ss_family == AF_INET6)
        return ntohs(reinterpret_cast<const sockaddr_in6&>(address).sin6_port);
    return ntohs(reinterpret_cast<const sockaddr_in&>(address).sin_port);
}

} // namespace

SRConnection::~SRConnection()
{
    // Closing wakes the handle's threads, which report it; nobody is to hear that about a
    // connection that is going.
    observations_.clear();
    if (isServer_)
        handle_->closeFile();
}

Ref<SRConnection> SRConnection::initWithPort(int port, int ticketLength) { return initWithPortAtAddress(port, nullptr, ticketLength); }

Ref<SRConnection> SRConnection::initWithPortAtAddress(int port, const String* address, int ticketLength)
{
    auto handle = SRFileHandle::initAsServerAtAddress(address, port);
    if (!handle)
        return nullptr;
    Ref<SRConnection> connection = adopt(new SRConnection());
    connection->isServer_ = true;
    connection->handle_ = std::move(handle);
    // With port 0 the system picks a free port, so the real number has to be read back from the
    // socket.
    connection->port_ = port != 0 ? port : boundListeningPort(connection->handle_->sock());
    connection->ticketLength_ = ticketLength;
    // Accepting starts last because clientAccepted uses the handle, the port number and the ticket
    // length.
    connection->startAccepting();
    return connection;
}

Ref<SRConnection> SRConnection::createConnectionForObject(Ref<Object> object, const SRProtocol* protocol, int& port, const String* address)
{
    // Ports are tried in ascending order and the first that can be opened wins. The object is
    // moved only on success, just before returning, so a failed candidate leaves it intact for the
    // next; if all fail, `port` is left unchanged.
    for (int candidate = FirstServerPort; candidate <= LastServerPort; ++candidate) {
        if (auto connection = initWithPortAtAddress(candidate, address)) {
            connection->setRootObject(std::move(object), protocol);
            port = candidate;
            return connection;
        }
    }
    return nullptr;
}

Ref<SRConnection> SRConnection::registerProcessAtPort(int port, const String& host, const String& identifier, Ref<Object> controller,
    const SRProtocol* controllerProtocol, const String* token)
{
    int ownPort = 0;
    auto server = createConnectionForObject(std::move(controller), controllerProtocol, ownPort);
    // nil means that no own port could be opened. Failing to reach the other application is only
    // logged, and the server is still returned.
    if (!server)
        return nullptr;
    auto client = initWithPort(port, host);
    // The proxy works over the client's link, so `client` has to live until the invocation below
    // has been forwarded; being declared first, it is released after the proxy.
    auto application = client ? client->rootProxy() : nullptr;
    if (!application) {
        SRLog("No application answers at %@:%d; the port %d is not registered", &host, port, ownPort);
        return server;
    }
    application->setProtocolForProxy(&clientAppManagementProtocol());
    if (token) {
        static const Selector registerPortWithToken("registerPort:forApplicationIdentifier:token:");
        application->forwardInvocation(registerPortWithToken, {Number::numberWithInt(ownPort), identifier.copy(), token->copy()});
        return server;
    }
    static const Selector registerPort("registerPort:forApplicationIdentifier:");
    application->forwardInvocation(registerPort, {Number::numberWithInt(ownPort), identifier.copy()});
    return server;
}

Ref<SRConnection> SRConnection::initWithPort(int port, const String& host)
{
    // The name is replaced by the IPv4 loopback address, so the connection does not depend on how
    // "localhost" resolves.
    auto address = host.isEqualToString("localhost"_s.get()) ? "127.0.0.1"_s : as<String>(host.copy());
    auto handle = SRFileHandle::initAsClientAtAddress(address.get(), port);
    if (!handle)
        return nullptr;
    Ref<SRConnection> connection = adopt(new SRConnection());
    // handle_ takes its reference before the next line moves the local one into the link; in the
    // other order it would get a moved-from reference.
    connection->handle_ = handle;
    connection->link_.emplace(std::move(handle));
    return connection;
}

void SRConnection::setRootObject(Ref<Object> object, const SRProtocol* protocol)
{
    // A port receives the root object and protocol when its client is accepted, so a change here
    // reaches later clients and is not passed on to existing ports.
    rootObject_ = std::move(object);
    rootProtocol_ = protocol;
}

void SRConnection::startAccepting()
{
    auto& center = NotificationCenter::defaultCenter();
    // The connection holds its own observations, so a strong reference in their blocks would keep
    // it alive for good.
    WeakRef<SRConnection> weakSelf(this);
    observations_.push_back(center.observe(&SRFileHandleConnectionAcceptedNotification, handle_.get(),
        [weakSelf](Notification& notification) {
            if (Ref<SRConnection> connection = weakSelf.strong())
                connection->clientAccepted(notification);
        }));
    // A failure that the handle does not retry ends accepting.
    observations_.push_back(center.observe(&SRFileHandleErrorNotification, handle_.get(),
        [](Notification& notification) { SRLog("_handleError  %@", notification.userInfo()); }));
    // No sender is given, so ports of other connections are reported here as well;
    // portDisconnected sorts them out.
    observations_.push_back(center.observe(&SRPortDisconnectNotification, nullptr, [weakSelf](Notification& notification) {
        if (Ref<SRConnection> connection = weakSelf.strong())
            connection->portDisconnected(notification);
    }));
    // The observers are in place before accepting begins, so the first client cannot be missed.
    handle_->acceptConnectionInBackgroundAndNotify();
}

void SRConnection::clientAccepted(Notification& notification)
{
    auto* userInfo = notification.userInfo().get();
    auto* socket = userInfo ? as<Number>(userInfo->objectForKey(*SRFileHandleNotificationSocketItem)) : nullptr;
    // The next accept is requested before this client is dealt with, so none of the early returns
    // below stops the server from accepting.
    handle_->acceptConnectionInBackgroundAndNotify();
    if (!socket)
        return;
    // Each client holds a descriptor, a port and the bytes of its frames. Idle clients must not
    // shut out one that comes to work: at the limit the one idle longest makes room.
    const size_t limit = SRSocketSettings::connectionLimit();
    // Any port may be closed here, even one active a moment ago, so closing fails only if there
    // are no ports, that is, with a limit of 0. The socket turned away belongs to no port yet and
    // is therefore closed directly.
    if (ports_.size() >= limit && !closeIdlestPort("the limit of clients is reached", false)) {
        SRLog("A client of port %d is turned away: the limit of %lu clients is reached", port_, limit);
        ::close(socket->intValue());
        return;
    }
    // An exception while setting up one client is logged here and does not reach the
    // notification's sender.
    try {
        ports_.push_back(SRPort::initWithRootObject(rootObject_, rootProtocol_, socket->intValue(), ticketLength_));
    } catch (const std::exception& exception) {
        SRLog("A client could not be served: %s", exception.what());
    }
    // At most half the limit may be idle: with a limit of 10, a sixth idle client causes one to be
    // closed. Each round removes a port or ends the loop, so it terminates.
    while (idlePortCount() > limit / 2 && closeIdlestPort("too many clients are idle", true)) {
    }
}

namespace {

// Seconds without a complete message after which a client counts as idle for the share rule.
constexpr double IdleSeconds = 60;

// The steady clock is not moved by changes of the system time. The ports' lastActivity() has to
// count on the same clock for the differences to mean anything.
double secondsNow() { return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count(); }

} // namespace

size_t SRConnection::idlePortCount() const
{
    // The time is taken once, so that all ports are measured against the same moment.
    const double now = secondsNow();
    return static_cast<size_t>(std::count_if(ports_.begin(), ports_.end(), [now](const Ref<SRPort>& port) { return now - port->lastActivity() >= IdleSeconds; }));
}

bool SRConnection::closeIdlestPort(const char* why, bool onlyIdle)
{
    // Clients that never sent a message go first, then the one silent longest.
    const double now = secondsNow();
    auto idlest = ports_.end();
    for (auto port = ports_.begin(); port != ports_.end(); ++port) {
        if (onlyIdle && now - (*port)->lastActivity() < IdleSeconds)
            continue;
        // Having sent no message outranks the length of silence; silence decides only between two
        // ports alike in that respect. A client that never sent anything and is idle for 5 s goes
        // before one silent for 500 s, unless `onlyIdle` has already skipped it for being under 60
        // s.
        if (idlest == ports_.end() || (!(*port)->hasReceivedMessage() && (*idlest)->hasReceivedMessage())
            || ((*port)->hasReceivedMessage() == (*idlest)->hasReceivedMessage() && (*port)->lastActivity() < (*idlest)->lastActivity()))
            idlest = port;
    }
    if (idlest == ports_.end())
        return false;
    // Logged before the erase, which invalidates the iterator.
    SRLog("A client of port %d idle for %.0f s is closed: %s", port_, now - (*idlest)->lastActivity(), why);
    // An observer of the notification may release the last outside reference to this connection,
    // which must survive until posting is done. The port is erased first, so observers find it
    // already gone.
    Ref<SRConnection> keepAlive(this);
    ports_.erase(idlest);
    NotificationCenter::defaultCenter().postNotificationName(SRClientDidDisconnectNotification, this);
    return true;
}

void SRConnection::portDisconnected(Notification& notification)
{
    auto entry = std::find(ports_.begin(), ports_.end(), notification.object().get());
    // The port belongs to another connection or was removed earlier; returning here keeps the
    // disconnect notification to one per removed port.
    if (entry == ports_.end())
        return;
    Ref<SRConnection> keepAlive(this);
    ports_.erase(entry);
    NotificationCenter::defaultCenter().postNotificationName(SRClientDidDisconnectNotification, this);
}

void SRConnection::closeClientConnection()
{
    // A server end has no link, so this does nothing there.
    if (link_)
        link_->handle().closeFile();
}

bool SRConnection::isClientConnectionOpen() const
{
    return link_ && link_->handle().isOpenWithNothingToRead();
}

Ref<SRProxy> SRConnection::rootProxy()
{
    if (isServer_)
        return nullptr;
    // The lock is held during the exchange, so callers arriving together wait for one request and
    // share its proxy. A failure stores nothing, and the next call asks again.
    std::lock_guard guard(rootProxyLock_);
    if (rootProxy_)
        return rootProxy_;
    Ref<Data> answer;
    try {
        answer = link_->exchange(*messageWithCommand(SRRootProxyCommand, nullptr), false);
    } catch (const std::exception& exception) {
        SRLog("Caught exception C in [%s %s]: %s", className(), "rootProxy", exception.what());
        return nullptr;
    }
    int command = 0;
    Ref<Object> parameter;
    if (!answer || !extractCommand(*answer, command, parameter))
        return nullptr;
    // The answer is expected to be an array whose first element is the data identifying the remote
    // root object; anything else gives nil.
    auto elements = as<Array>(parameter);
    Ref<Data> identifier = elements ? as<Data>(elements->firstObject()) : nullptr;
    if (!identifier)
        return nullptr;
    // The identifier's length tells the peer's pointer size: 8 bytes of data give 8.
    remotePointerSize_ = static_cast<int>(identifier->length());
    rootProxy_ = SRProxy::initWithTargetAsData(identifier, *link_);
    return rootProxy_;
}

bool SRConnection::useCompression() const
{
    return link_ && link_->handle().useCompression();
}

void SRConnection::setUseCompression(bool useCompression)
{
    // Nothing is sent when the state already matches, and a server end cannot switch compression
    // from here.
    if (isServer_ || useCompression == this->useCompression())
        return;
    if (!useCompression) {
        try {
            // The message leaves while compression is still on, and the handle switches right
            // after it. The exchange lock keeps other exchanges from falling between the two. If
            // sending throws, the setting stays as it was.
            link_->withExchangeLock([](SRFileHandle& handle) {
                handle.sendMessage(*messageWithCommand(SRCompressionOffCommand, nullptr));
                handle.setUseCompression(false);
            });
        } catch (const std::exception& exception) {
            SRLog("Caught exception E in [%s %s]: %s", className(), "setUseCompression:", exception.what());
        }
        return;
    }
    if (!loadCompressionBundle()) {
        SRLog("NSData does not respond to zippedData. I will keep Compression disabled!");
        return;
    }
    // The request and its answer travel uncompressed, everything after them compressed.
    try {
        // The handle switches only if the peer answers with the same command; with no answer or a
        // different one, traffic stays uncompressed. Holding the lock until the switch is made
        // keeps other exchanges from travelling in the wrong form.
        link_->withExchangeLock([](SRFileHandle& handle) {
            auto answer = handle.responseForRequest(*messageWithCommand(SRCompressionOnCommand, nullptr));
            int command = 0;
            Ref<Object> parameter;
            if (answer && extractCommand(*answer, command, parameter) && command == SRCompressionOnCommand)
                handle.setUseCompression(true);
        });
    } catch (const std::exception& exception) {
        SRLog("Caught exception D in [%s %s]: %s", className(), "setUseCompression:", exception.what());
    }
    // The state is read back from the handle, because a refusal raises no exception and would
    // otherwise go unnoticed in the log.
    SRLog("use compression: %i", this->useCompression() ? 1 : 0);
}
