// Creation of handles: servers, clients and the UDP multicast sender and receiver.

#include "Baserik/Sockets/SRFileHandle.h"

#include "Baserik/Errors/SRErrorManager.h"
#include "Baserik/Logging/SRLog.h"
#include "Baserik/Sockets/SRHostsFile.h"
#include "Baserik/Sockets/SRSocketSettings.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// The sender and the receiver both fall back to this group and port, so two handles made with a
// nil group and port 0 meet each other.
constexpr const char* DefaultMulticastGroup = "224.1.2.3";
constexpr int DefaultMulticastPort = 9933;
// A burst of clients beyond the accept queue has its handshakes dropped and retried a second
// later, as long as a client waits to connect: the queue is as long as the system allows.
constexpr int ListenBacklog = SOMAXCONN;

// SOCK_STREAM or SOCK_DGRAM; -1 (logged) for an unknown connection type.
int socketTypeFor(int connectionType)
{
    if (connectionType == SRFileHandle::TCP)
        return SOCK_STREAM;
    if (connectionType == SRFileHandle::UDP)
        return SOCK_DGRAM;
    SRLog("Connection type: %i not supported!", connectionType);
    return -1;
}

// Has to pass before a port is cast to uint16_t, where 70000 would silently wrap to 4464. Port 0
// passes; bind() then lets the system pick a free port.
bool isPortNumber(int port)
{
    if (port >= 0 && port <= 65535)
        return true;
    SRLog("Port %d lies outside 0 to 65535", port);
    return false;
}

// Takes effect only when called before bind(). A failure is merely logged, and the bind() that
// follows decides whether the address can be had.
void setReuseAddress(int socket)
{
    int on = 1;
    if (setsockopt(socket, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on) < 0)
        SRLog("setsockopt failed!");
}

bool setBlocking(int socket, bool blocking)
{
    // F_SETFL replaces the whole set of status flags, so the current ones are read first and only
    // O_NONBLOCK is changed.
    int flags = fcntl(socket, F_GETFL);
    if (flags < 0)
        return false;
    return fcntl(socket, F_SETFL, blocking ? flags & ~O_NONBLOCK : flags | O_NONBLOCK) == 0;
}

// The given dotted IPv4 address, else the server bind address setting, as an IPv4 address; false
// (logged) when it is none.
bool serverBindAddress(const String* given, in_addr& address)
{
    // Only nil selects the setting; an empty string is taken as given and refused as no IPv4
    // address.
    const std::string text = given ? given->utf8() : SRSocketSettings::serverBindAddress()->utf8();
    if (inet_pton(AF_INET, text.c_str(), &address) == 1)
        return true;
    SRLog("The server bind address '%s' is no IPv4 address", text.c_str());
    return false;
}

// The multicast group as an IPv4 address (nil: the default group).
bool multicastGroup(const String* group, in_addr& address)
{
    std::string text = group ? group->utf8() : DefaultMulticastGroup;
    return inet_pton(AF_INET, text.c_str(), &address) == 1;
}

Ref<String> addressText(const addrinfo& entry)
{
    // Sized for the longer IPv6 form and zeroed, so that a failing inet_ntop() yields an empty
    // text. The family must choose the structure, because the address lies at a different offset
    // in each.
    char text[INET6_ADDRSTRLEN] = {};
    const void* address = entry.ai_family == AF_INET6
        ? static_cast<const void*>(&reinterpret_cast<const sockaddr_in6*>(entry.ai_addr)->sin6_addr)
        : static_cast<const void*>(&reinterpret_cast<const sockaddr_in*>(entry.ai_addr)->sin_addr);
    inet_ntop(entry.ai_family, address, text, sizeof text);
    return String::withUTF8(text);
}

// Takes the error as a parameter because it comes from SO_ERROR, not errno. Failures that
// connect() or poll() report directly are logged by connectWithinOneSecond itself.
void logConnectError(int error, const String& address, int port)
{
    if (error == ETIMEDOUT)
        SRLog("connect() timed out.");
    else if (error == ECONNREFUSED)
        SRLog("Connection refused (%@; %d)", &address, port);
    else
        SRLog("getsockopt() found error: %i", error);
}

// Connects the socket to the address, waiting at most one second; answers 0 or the error number.
int connectWithinOneSecond(int socket, const addrinfo& entry, int port)
{
    // These options do not limit the connect below, which runs non-blocking and is timed by
    // poll(). They stay on the socket after it returns to blocking, until they are set anew.
    timeval oneSecond {1, 0};
    setsockopt(socket, SOL_SOCKET, SO_RCVTIMEO, &oneSecond, sizeof oneSecond);
    setsockopt(socket, SOL_SOCKET, SO_SNDTIMEO, &oneSecond, sizeof oneSecond);
    // A blocking connect() could wait far longer for a silent host. The socket is left
    // non-blocking here; connectClient switches the one it keeps back.
    setBlocking(socket, false);
    if (::connect(socket, entry.ai_addr, entry.ai_addrlen) == 0)
        return 0;
    if (errno != EINPROGRESS) {
        // Saved first, since building the address text and logging may overwrite errno.
        int error = errno;
        SRLog("Schuess... address %@ port %d errno %d", addressText(entry), port, error);
        return error;
    }
    pollfd waiting {socket, POLLIN | POLLOUT, 0};
    int ready;
    do
        ready = poll(&waiting, 1, 1000);
    while (ready < 0 && errno == EINTR);
    // poll() sets no errno when time runs out, so the error number is supplied here and the caller
    // sees an ordinary failure.
    if (ready == 0) {
        SRLog("connect() attempt timed out!");
        return ETIMEDOUT;
    }
    if (ready < 0) {
        int error = errno;
        SRLog("Error in select(): %i", error);
        return error;
    }
    // Readiness only says that the attempt has ended, not how. SO_ERROR holds the outcome: 0 when
    // connected, or for example ECONNREFUSED.
    int pending = 0;
    socklen_t length = sizeof pending;
    if (getsockopt(socket, SOL_SOCKET, SO_ERROR, &pending, &length) < 0)
        pending = errno;
    if (pending != 0)
        logConnectError(pending, *addressText(entry), port);
    return pending;
}

// A UDP sender that cannot be set up is reported to the user: without it no change
// notifications go out. The reason is the current error number when withErrorNumber is set.
void reportSenderFailure(const char* step, const String* group, int port, bool withErrorNumber)
{
    // Reads errno, so callers must report before ::close(), which could change it. A group that
    // does not parse is reported without a number because inet_pton() sets none for malformed
    // text.
    auto message = String::format("UDP multicast sender for group %s port %d: %s failed%s%s",
        group ? group->utf8() : std::string(DefaultMulticastGroup), port, step,
        withErrorNumber ? ": " : "", withErrorNumber ? strerror(errno) : "");
    SRLog("%@", message);
    SRErrorManager::inputMessage(*message);
}

} // namespace

// Answers nil on any failure. Until the handle is created, each failing step must close the socket
// itself, or the descriptor would leak.
Ref<SRFileHandle> SRFileHandle::initAsServerAtAddress(const String* address, int port, int type, bool reusePort)
{
    int socketType = socketTypeFor(type);
    in_addr bindAddress;
    if (socketType < 0 || !isPortNumber(port) || !serverBindAddress(address, bindAddress))
        return nullptr;
    int protocol = type == TCP ? IPPROTO_TCP : IPPROTO_UDP;
    // SOCK_CLOEXEC keeps the socket out of programs started by this process; an inherited copy
    // would hold the port after this one is closed.
    int socket = ::socket(AF_INET, socketType | SOCK_CLOEXEC, protocol);
    if (socket < 0) {
        SRLog("Socket with socketType: %i and protocol: %i could not be created!", socketType, protocol);
        return nullptr;
    }
    if (reusePort)
        setReuseAddress(socket);
    sockaddr_in socketAddress {};
    socketAddress.sin_family = AF_INET;
    socketAddress.sin_port = htons(static_cast<uint16_t>(port));
    socketAddress.sin_addr = bindAddress;
    if (bind(socket, reinterpret_cast<sockaddr*>(&socketAddress), sizeof socketAddress) < 0) {
        SRLog("Socket could not be bound!");
        ::close(socket);
        return nullptr;
    }
    // UDP has no connections to queue, so a datagram server is ready once bound.
    if (type == TCP && listen(socket, ListenBacklog) < 0) {
        SRLog("listen() failed. Queue could not be created!");
        ::close(socket);
        return nullptr;
    }
    return adopt(new SRFileHandle(socket, defaultTimeout()));
}

Ref<SRFileHandle> SRFileHandle::initAsClientAtAddress(const String* address, int port, int type, double timeout)
{
    if (!address || address->length() == 0)
        return connectClient(*"localhost"_s, port, type, timeout, true);
    return connectClient(*address, port, type, timeout, true);
}

// Resolves the host and keeps the first address that connects. If none does, the database server
// alias may be looked up and tried once more; passing false for mayRetryAlias ends the recursion
// after that one retry.
Ref<SRFileHandle> SRFileHandle::connectClient(const String& host, int port, int type, double timeout, bool mayRetryAlias)
{
    int socketType = socketTypeFor(type);
    if (socketType < 0 || !isPortNumber(port))
        return nullptr;
    addrinfo hints {};
    // Admits IPv4 and IPv6 alike. The socket type is fixed so that an address is not listed again
    // for other types.
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = socketType;
    addrinfo* found = nullptr;
    int status = getaddrinfo(host.utf8().c_str(), std::to_string(port).c_str(), &hints, &found);
    if (status != 0) {
        SRLog("Host '%@' could not be resolved: %s", &host, gai_strerror(status));
        return nullptr;
    }
    // Frees the address list on every way out. The loop's entries point into it, so it must
    // outlive them.
    std::unique_ptr<addrinfo, decltype(&freeaddrinfo)> addresses(found, freeaddrinfo);

    // Each address is tried in turn, also after a refusal: "localhost" may resolve to an IPv6
    // address first that nothing listens on.
    int socket = -1;
    // Result of the latest connection attempt. An address for which no socket can be created
    // leaves it unchanged.
    int lastError = 0;
    for (const addrinfo* entry = found; entry; entry = entry->ai_next) {
        int candidate = ::socket(entry->ai_family, entry->ai_socktype | SOCK_CLOEXEC, entry->ai_protocol);
        if (candidate < 0)
            continue;
        // For UDP, connect() only fixes the peer and sends nothing, so it normally succeeds at
        // once and a missing server goes unnoticed here.
        lastError = connectWithinOneSecond(candidate, *entry, port);
        if (lastError == 0) {
            socket = candidate;
            break;
        }
        ::close(candidate);
    }
    if (socket < 0) {
        SRLog("%@ we got no socket!! _sock = %d", &host, socket);
        // The last attempt decides: a time-out on the first address followed by a refusal on the
        // second leads to the alias lookup, the reverse order answers nil.
        if (lastError != ECONNREFUSED || !mayRetryAlias || host.utf8() != SRDatabaseServerAlias)
            return nullptr;
        auto newAddress = addressForHostAlias(host);
        if (!newAddress)
            return nullptr;
        SRLog("newAddress: %@", newAddress);
        return connectClient(*newAddress, port, type, timeout, false);
    }
    // readChunk counts on recv() itself waiting for data; on a non-blocking socket it would have
    // to fall back to poll() for each wait.
    setBlocking(socket, true);
    return adopt(new SRFileHandle(socket, timeout));
}

Ref<SRFileHandle> SRFileHandle::initAsUDPSender(const String* group, int port)
{
    // Zero and negative ports select the default, so the range check below can only fail for ports
    // above 65535.
    port = port > 0 ? port : DefaultMulticastPort;
    SRLog("Sending UDP on port %d", port);
    in_addr groupAddress;
    if (!isPortNumber(port))
        return nullptr;
    if (!multicastGroup(group, groupAddress)) {
        reportSenderFailure("inet_aton()", group, port, false);
        return nullptr;
    }
    int socket = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (socket < 0) {
        SRLog("socket failed");
        return nullptr;
    }
    // The option takes a single byte. It counts router hops: the system default of 1 keeps
    // datagrams within the local network.
    auto timeToLive = static_cast<unsigned char>(SRSocketSettings::multicastTimeToLive());
    if (setsockopt(socket, IPPROTO_IP, IP_MULTICAST_TTL, &timeToLive, sizeof timeToLive) < 0) {
        reportSenderFailure("Increasing send TTL", group, port, true);
        ::close(socket);
        return nullptr;
    }
    sockaddr_in destination {};
    destination.sin_family = AF_INET;
    destination.sin_port = htons(static_cast<uint16_t>(port));
    destination.sin_addr = groupAddress;
    // Fixes the group as the destination, so that writeData can use plain send() without an
    // address.
    if (::connect(socket, reinterpret_cast<sockaddr*>(&destination), sizeof destination) < 0) {
        reportSenderFailure("connect()", group, port, true);
        ::close(socket);
        return nullptr;
    }
    return adopt(new SRFileHandle(socket, defaultTimeout()));
}

Ref<SRFileHandle> SRFileHandle::initAsUDPReceiver(const String* group, int port, const String* interfaceAddress)
{
    port = port > 0 ? port : DefaultMulticastPort;
    SRLog("initAsUDPReceiver ...");
    SRLog("Receiving UDP on port %d", port);
    in_addr groupAddress;
    // Without an interface address the system chooses the interface on which the group is joined.
    in_addr interface {htonl(INADDR_ANY)};
    if (!isPortNumber(port))
        return nullptr;
    if (!multicastGroup(group, groupAddress)) {
        SRLog("inet_aton failed");
        return nullptr;
    }
    if (interfaceAddress && inet_pton(AF_INET, interfaceAddress->utf8().c_str(), &interface) != 1) {
        SRLog("The multicast interface address '%@' is no IPv4 address", interfaceAddress);
        return nullptr;
    }
    int socket = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (socket < 0) {
        SRLog("socket failed");
        return nullptr;
    }
    // Must precede bind(); it lets several receivers on one machine share the same group and port.
    setReuseAddress(socket);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    // Binding to the group instead of any address keeps out, on Linux, datagrams sent to the same
    // port for other groups or for the host itself.
    address.sin_addr = groupAddress;
    if (bind(socket, reinterpret_cast<sockaddr*>(&address), sizeof address) < 0) {
        SRLog("bind failed with error: %s", strerror(errno));
        ::close(socket);
        return nullptr;
    }
    ip_mreq membership {};
    membership.imr_multiaddr = groupAddress;
    membership.imr_interface = interface;
    // Binding alone brings in no group traffic; the system has to join the group on the interface.
    // The membership ends when the socket is closed.
    if (setsockopt(socket, IPPROTO_IP, IP_ADD_MEMBERSHIP, &membership, sizeof membership) < 0) {
        SRLog("Joining the multicast group failed: %s", strerror(errno));
        ::close(socket);
        return nullptr;
    }
    Ref<SRFileHandle> receiver = adopt(new SRFileHandle(socket, defaultTimeout()));
    // Only this way of creating a handle sets the mark; the constructor receives just the socket
    // and the time limit, as for a sender.
    receiver->datagramReceiver_ = true;
    return receiver;
}
