// Writing and reading bytes with time limits.

#include "Baserik/Sockets/SRFileHandle.h"

#include "Baserik/Logging/SRLog.h"
#include "Platform/Core/RunLoop/RunLoop.h"
#include "Platform/Core/Notifications/NotificationCenter.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <poll.h>
#include <sys/socket.h>

namespace {

constexpr size_t AvailableDataLength = 16384;
// One receive takes at most this much, so that a length announced by the peer allocates nothing
// before the bytes are there.
constexpr size_t LargestSingleReceive = 1024 * 1024;

const char* pollErrorName(int error)
{
    switch (error) {
    case EBADF:
        return "EBADF";
    case ENOMEM:
        return "ENOMEM";
    case EINVAL:
        return "EINVAL";
    default:
        return "not listed";
    }
}

// Waits in poll() for the events; 0 seconds waits without limit. Answers poll's result (0 on time-out)
// with interruptions resumed for the time left.
int pollFor(int socket, short events, double seconds)
{
    using Clock = std::chrono::steady_clock;
    auto deadline = Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
    pollfd waiting {socket, events, 0};
    while (true) {
        int milliseconds = -1;
        if (seconds > 0) {
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
            milliseconds = static_cast<int>(std::max<long long>(left, 0));
        }
        int ready = poll(&waiting, 1, milliseconds);
        if (ready >= 0 || errno != EINTR)
            return ready;
    }
}

} // namespace

void SRFileHandle::waitUntilWritable(int socket, const char* operation)
{
    double limit = defaultTimeout();
    int ready = pollFor(socket, POLLOUT, limit);
    if (ready == 0)
        throw SRFileHandleTimeoutException(String::format("poll() call in %s timed out after %u seconds.", operation, static_cast<unsigned>(limit))->utf8());
    if (ready < 0)
        throw SRFileHandleWriteException(String::format("poll() call in %s returned error: %i %s", operation, errno, pollErrorName(errno))->utf8());
}

void SRFileHandle::waitUntilReadable(int socket, double timeout, const char* operation)
{
    int ready = pollFor(socket, POLLIN, timeout);
    if (ready == 0)
        throw SRFileHandleTimeoutException(String::format("select() call in %s timed out after %u seconds.", operation, static_cast<unsigned>(timeout))->utf8());
    if (ready < 0) {
        int error = errno;
        SRLog("select return -1");
        throw SRFileHandleReadException(String::format("select() call in %s returned error: (%i) %s", operation, error, strerror(error))->utf8());
    }
}

void SRFileHandle::writeData(const Data& data)
{
    std::lock_guard guard(writeLock_);
    size_t written = 0;
    while (written < data.length()) {
        int socket = sock_.load();
        if (socket >= 0)
            waitUntilWritable(socket, "writeData:");
        ssize_t sent = socket < 0 ? -1 : ::send(socket, data.bytes() + written, data.length() - written, MSG_NOSIGNAL);
        if (sent < 0 && socket >= 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK))
            continue;
        if (sent < 0) {
            SRLog("send/write failed: %s", socket < 0 ? "no socket" : strerror(errno));
            SRLog("Could not send %lu bytes", data.length() - written);
            throw SRFileHandleWriteException(String::format("%@ Could not send bytes to socket!", this)->utf8());
        }
        written += static_cast<size_t>(sent);
    }
}

void SRFileHandle::writeString(const String& string)
{
    std::string bytes = string.utf8();
    writeData(*Data::withBytes(bytes.data(), bytes.size()));
}

Ref<Data> SRFileHandle::readChunk(size_t length, double timeout, bool& peerClosed, const char* operation)
{
    std::lock_guard guard(readLock_);
    int socket = sock_.load();
    if (socket < 0) {
        SRLog("No valid socket! We are leaving ...");
        return nullptr;
    }
    waitUntilReadable(socket, timeout, operation);
    std::vector<uint8_t> buffer(std::min(length, LargestSingleReceive));
    ssize_t received;
    do
        received = ::recv(socket, buffer.data(), buffer.size(), 0);
    while (received < 0 && errno == EINTR);
    if (received < 0) {
        int error = errno;
        throw SRFileHandleReadException(String::format("recv() call returned error: %i: %s: %i", error, strerror(error), 4)->utf8());
    }
    if (received == 0 && length > 0) {
        peerClosed = true;
        return nullptr;
    }
    buffer.resize(static_cast<size_t>(received));
    return Data::withBytes(std::move(buffer));
}

Ref<Data> SRFileHandle::readExactly(size_t count, double timeout, bool& peerClosed)
{
    std::lock_guard guard(readLock_);
    auto collected = MutableData::data();
    while (collected->length() < count) {
        auto piece = readChunk(count - collected->length(), timeout, peerClosed, "readDataOfLength:timeout:");
        if (!piece)
            return nullptr;
        collected->appendData(*piece);
    }
    return collected;
}

Ref<Data> SRFileHandle::readDataOfLength(size_t length, double timeout)
{
    bool peerClosed = false;
    auto data = readChunk(length, timeout, peerClosed, "readDataOfLength:timeout:");
    if (peerClosed)
        postPeerClosed();
    return data;
}

Ref<Data> SRFileHandle::readDataOfLength(size_t length)
{
    return readDataOfLength(length, 0);
}

Ref<Data> SRFileHandle::availableData()
{
    return readDataOfLength(AvailableDataLength, 0);
}

Ref<Data> SRFileHandle::readDataToEndOfFile()
{
    auto collected = MutableData::data();
    while (auto piece = availableData())
        collected->appendData(*piece);
    if (collected->length() == 0)
        return nullptr;
    return collected;
}

void SRFileHandle::post(const Ref<String>& name, Ref<Dictionary> userInfo, bool waitUntilDone)
{
    Ref<SRFileHandle> self(this);
    RunLoop::performOnMainThread([self, name, userInfo] {
        NotificationCenter::defaultCenter().postNotificationName(*name, self.get(), userInfo.get());
    }, waitUntilDone);
}

void SRFileHandle::postPeerClosed()
{
    // The readers that run on the caller's thread do not wait for the delivery: the caller may hold
    // a lock the main thread waits for (a client link's exchange lock), or the main thread may wait
    // for the caller, and neither would go on. On the main thread, queuing keeps observers from
    // running while the caller still holds its locks.
    post(SRFileHandleDisconnectNotification, nullptr, false);
}
