#include "Baserik/Sockets/SRFileHandle.h"

#include "Baserik/Collections/NSProcessInfoExtension.h"
#include "Baserik/Logging/SRLog.h"
#include "Baserik/Sockets/SRBytesInFlight.h"
#include "Baserik/Sockets/SRCompression.h"
#include "Platform/Core/RunLoop/RunLoop.h"
#include "Platform/Core/Runtime/ClassBuilder.h"

#include <arpa/inet.h>
#include <cmath>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

DEFINE_NOTIFICATION_NAME(SRFileHandleConnectionAcceptedNotification);
DEFINE_NOTIFICATION_NAME(SRFileHandleErrorNotification);
DEFINE_NOTIFICATION_NAME(SRFileHandleReadCompletionNotification);
DEFINE_NOTIFICATION_NAME(SRFileHandleDataReadCompletionNotification);
DEFINE_NOTIFICATION_NAME(SRFileHandleTimeoutNotification);
DEFINE_NOTIFICATION_NAME(SRFileHandleDisconnectNotification);
const Ref<String> SRFileHandleNotificationSocketItem = "SRFileHandleNotificationSocketItem"_s;
const Ref<String> SRFileHandleNotificationDataItem = "SRFileHandleNotificationDataItem"_s;
const Ref<String> SRFileHandleNotificationSenderItem = "SRFileHandleNotificationSenderItem"_s;

DEFINE_CLASS(SRFileHandle, Object);

SRFileHandle::SRFileHandle(int socket, double timeout) : sock_(socket), timeout_(timeout) {}

SRFileHandle::~SRFileHandle()
{
    if (int socket = sock_.load(); socket >= 0)
        ::close(socket);
}

Ref<SRFileHandle> SRFileHandle::initWithSocket(int socket)
{
    return adopt(new SRFileHandle(socket, defaultTimeout()));
}

double SRFileHandle::defaultTimeout()
{
    return isTool() ? 960 : 290;
}

namespace {

// A socket time-out of zero waits without limit, so a positive one waits at least a microsecond.
timeval socketTimeout(double seconds)
{
    double whole = std::floor(seconds);
    timeval limit {static_cast<time_t>(whole), static_cast<suseconds_t>((seconds - whole) * 1e6)};
    if (seconds > 0 && limit.tv_sec == 0 && limit.tv_usec == 0)
        limit.tv_usec = 1;
    return limit;
}

} // namespace

void SRFileHandle::setTimeout(double seconds)
{
    timeout_ = seconds;
    int socket = sock_.load();
    if (socket < 0)
        return;
    setSocketReceiveWait(socket, seconds);
    timeval limit = socketTimeout(seconds);
    setsockopt(socket, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
}

void SRFileHandle::setSocketReceiveWait(int socket, double seconds)
{
    if (socketReceiveWait_.exchange(seconds) == seconds)
        return;
    timeval limit = socketTimeout(seconds);
    if (setsockopt(socket, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit) != 0)
        socketReceiveWait_ = -1;
}

void SRFileHandle::setReceiveTimeouts(double idle, double frame)
{
    idleTimeout_ = idle;
    frameTimeout_ = frame;
}

void SRFileHandle::shutdown()
{
    std::lock_guard closing(closeLock_);
    if (int socket = sock_.load(); socket >= 0)
        ::shutdown(socket, SHUT_RD);
}

void SRFileHandle::closeFile()
{
    // Shutting down wakes readers, writers and the accept thread waiting on the socket; the
    // descriptor is closed only once none uses it, so that its number cannot be reused under them.
    // The close lock is not held while waiting for them: a reader may itself be closing.
    int socket;
    {
        std::lock_guard closing(closeLock_);
        socket = sock_.load();
        if (socket < 0)
            return;
        closing_ = true;
        ::shutdown(socket, SHUT_RDWR);
    }
    // A receive may be waiting for its frame's bytes in flight rather than on the socket.
    SRBytesInFlight::wakeWaiters();
    {
        std::scoped_lock users(readLock_, writeLock_);
        std::lock_guard closing(closeLock_);
        if (sock_.load() != socket)
            return;
        // The run loop must not watch the number once another socket may get it.
        watchSocket(false);
        sock_ = -1;
        ::close(socket);
    }
    waitUntilReported(accepting_);
    // A background receive under way ends as the peer's closing would end it.
    if (receivesOnMainLoop_) {
        Ref<SRFileHandle> self(this);
        RunLoop::performOnMainThread([self] { self->finishMainLoopReceive(SRFileHandleDisconnectNotification); }, false);
    }
}

Ref<String> SRFileHandle::remoteIPAddress() const
{
    sockaddr_storage address {};
    socklen_t length = sizeof address;
    char text[INET6_ADDRSTRLEN] = {};
    int socket = sock_.load();
    bool known = socket >= 0 && getpeername(socket, reinterpret_cast<sockaddr*>(&address), &length) == 0;
    if (known && address.ss_family == AF_INET)
        known = inet_ntop(AF_INET, &reinterpret_cast<sockaddr_in&>(address).sin_addr, text, sizeof text);
    else if (known && address.ss_family == AF_INET6)
        known = inet_ntop(AF_INET6, &reinterpret_cast<sockaddr_in6&>(address).sin6_addr, text, sizeof text);
    else
        known = false;
    if (!known) {
        SRLog("SOCKET_ERROR");
        return nullptr;
    }
    return String::withUTF8(text);
}

bool SRFileHandle::setUseCompression(bool useCompression)
{
    if (useCompression && !dataCanCompress())
        return false;
    useCompression_ = useCompression;
    return true;
}

uint32_t messageLengthFromData(const Data& self)
{
    if (self.length() < 4)
        return 0;
    const uint8_t* bytes = self.bytes();
    return uint32_t(bytes[0]) << 24 | uint32_t(bytes[1]) << 16 | uint32_t(bytes[2]) << 8 | uint32_t(bytes[3]);
}
