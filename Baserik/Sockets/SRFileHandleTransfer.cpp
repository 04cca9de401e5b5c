// Writing and reading bytes with time limits.

#include "Baserik/Sockets/SRFileHandle.h"

#include "Baserik/Logging/SRLog.h"
#include "Platform/Core/RunLoop/RunLoop.h"
#include "Platform/Core/Notifications/NotificationCenter.h"
#include "Platform/Core/Values/Data.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>

namespace {

constexpr size_t AvailableDataLength = 16384;
// One receive takes at most this much, so that a length announced by the peer allocates nothing
// before the bytes are there.
constexpr size_t LargestSingleReceive = 1024 * 1024;
// Reads of frames shorter than this take what is there up to this length at once, so that the
// length and the body of a small frame (and the start of the next) come in one receive.
constexpr size_t ReadAheadLength = 16384;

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

[[noreturn]] void throwReadTimedOut(double timeout, const char* operation)
{
    throw SRFileHandleTimeoutException(String::format("select() call in %s timed out after %u seconds.", operation, static_cast<unsigned>(timeout)));
}

} // namespace

void SRFileHandle::waitUntilWritable(int socket, const char* operation)
{
    double limit = defaultTimeout();
    int ready = pollFor(socket, POLLOUT, limit);
    if (ready == 0)
        throw SRFileHandleTimeoutException(String::format("poll() call in %s timed out after %u seconds.", operation, static_cast<unsigned>(limit)));
    if (ready < 0)
        throw SRFileHandleWriteException(String::format("poll() call in %s returned error: %i %s", operation, errno, pollErrorName(errno)));
}

void SRFileHandle::waitUntilReadable(int socket, double timeout, const char* operation)
{
    int ready = pollFor(socket, POLLIN, timeout);
    if (ready == 0)
        throwReadTimedOut(timeout, operation);
    if (ready < 0) {
        int error = errno;
        SRLog("select return -1");
        throw SRFileHandleReadException(String::format("select() call in %s returned error: (%i) %s", operation, error, strerror(error)));
    }
}

bool SRFileHandle::isOpenWithNothingToRead()
{
    std::lock_guard guard(readLock_);
    int socket = sock_.load();
    if (socket < 0 || hasReadAhead())
        return false;
    // Readable means bytes or the peer's end; an error or an interruption counts as not open.
    pollfd waiting {socket, POLLIN, 0};
    return poll(&waiting, 1, 0) == 0;
}

void SRFileHandle::writeData(const Data& data)
{
    std::lock_guard guard(writeLock_);
    size_t written = 0;
    while (written < data.length()) {
        // The wait with its time limit is needed only once the socket's buffer is full.
        int socket = sock_.load();
        ssize_t sent = socket < 0 ? -1 : ::send(socket, data.bytes() + written, data.length() - written, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (sent < 0 && socket >= 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            waitUntilWritable(socket, "writeData:");
            continue;
        }
        if (sent < 0 && socket >= 0 && errno == EINTR)
            continue;
        if (sent < 0) {
            SRLog("send/write failed: %s", socket < 0 ? "no socket" : strerror(errno));
            SRLog("Could not send %lu bytes", data.length() - written);
            throw SRFileHandleWriteException(String::format("%@ Could not send bytes to socket!", this));
        }
        written += static_cast<size_t>(sent);
    }
}

void SRFileHandle::writeString(const String& string)
{
    std::string bytes = string.utf8();
    writeData(*Data::withBytes(bytes.data(), bytes.size()));
}

// The receive itself waits, by the socket's receive time-out, which saves a poll() before every
// read. One that ends without bytes before its time (a socket that does not block) waits in poll()
// for the rest.
Ref<Data> SRFileHandle::readChunk(size_t length, double timeout, bool& peerClosed, const char* operation, bool mayReadAhead)
{
    std::lock_guard guard(readLock_);
    if (hasReadAhead())
        return takeReadAhead(length);
    int socket = sock_.load();
    if (socket < 0) {
        SRLog("No valid socket! We are leaving ...");
        return nullptr;
    }
    const auto started = std::chrono::steady_clock::now();
    setSocketReceiveWait(socket, timeout);
    if (auto piece = receivePiece(socket, length, 0, peerClosed, mayReadAhead); piece || peerClosed)
        return piece;
    const double waited = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    if (timeout > 0 && waited >= timeout)
        throwReadTimedOut(timeout, operation);
    waitUntilReadable(socket, timeout > 0 ? timeout - waited : 0, operation);
    return receivePiece(socket, length, 0, peerClosed, mayReadAhead);
}

Ref<Data> SRFileHandle::receiveDatagram(Ref<String>& sender)
{
    std::lock_guard guard(readLock_);
    int socket = sock_.load();
    if (socket < 0)
        return nullptr;
    setSocketReceiveWait(socket, 0);
    uint8_t buffer[16384];
    sockaddr_in from {};
    socklen_t fromLength = sizeof from;
    ssize_t received;
    do
        received = ::recvfrom(socket, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr*>(&from), &fromLength);
    while (received < 0 && errno == EINTR);
    if (received < 0)
        throw SRFileHandleReadException(String::format("recvfrom() call returned error: %i: %s", errno, strerror(errno)));
    if (received == 0)
        return nullptr;
    char address[INET_ADDRSTRLEN] = {};
    if (from.sin_family == AF_INET && inet_ntop(AF_INET, &from.sin_addr, address, sizeof address))
        sender = String::withUTF8(address);
    return Data::withBytes(buffer, static_cast<size_t>(received));
}

Ref<Data> SRFileHandle::readAvailable(size_t length, bool& peerClosed, bool mayReadAhead)
{
    std::lock_guard guard(readLock_);
    if (hasReadAhead())
        return takeReadAhead(length);
    int socket = sock_.load();
    if (socket < 0)
        return nullptr;
    return receivePiece(socket, length, MSG_DONTWAIT, peerClosed, mayReadAhead);
}

// One receive; nil when the peer closed (peerClosed) or when nothing came: without waiting
// (MSG_DONTWAIT), or within the socket's receive time-out.
Ref<Data> SRFileHandle::receivePiece(int socket, size_t length, int flags, bool& peerClosed, bool mayReadAhead)
{
    bool readsAhead = mayReadAhead && length < ReadAheadLength;
    std::vector<uint8_t> buffer;
    if (readsAhead && !readAheadBuffer_)
        readAheadBuffer_ = std::make_unique_for_overwrite<uint8_t[]>(ReadAheadLength);
    else if (!readsAhead)
        buffer.resize(std::min(length, LargestSingleReceive));
    uint8_t* target = readsAhead ? readAheadBuffer_.get() : buffer.data();
    size_t capacity = readsAhead ? ReadAheadLength : buffer.size();
    ssize_t received;
    do
        received = ::recv(socket, target, capacity, flags);
    while (received < 0 && errno == EINTR);
    int error = received < 0 ? errno : 0;
    if (received < 0 && (error == EAGAIN || error == EWOULDBLOCK))
        return nullptr;
    if (received < 0) {
        throw SRFileHandleReadException(String::format("recv() call returned error: %i: %s: %i", error, strerror(error), 4));
    }
    if (received == 0 && length > 0) {
        peerClosed = true;
        return nullptr;
    }
    if (readsAhead) {
        readAheadStart_ = 0;
        readAheadEnd_ = static_cast<size_t>(received);
        return takeReadAhead(length);
    }
    buffer.resize(static_cast<size_t>(received));
    return Data::withBytes(std::move(buffer));
}

Ref<Data> SRFileHandle::takeReadAhead(size_t length)
{
    size_t count = std::min(length, readAheadEnd_ - readAheadStart_);
    auto piece = Data::withBytes(readAheadBuffer_.get() + readAheadStart_, count);
    readAheadStart_ += count;
    if (readAheadStart_ == readAheadEnd_)
        readAheadStart_ = readAheadEnd_ = 0;
    return piece;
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

void SRFileHandle::post(const Key& name, Ref<Dictionary> userInfo, bool waitUntilDone)
{
    Ref<SRFileHandle> self(this);
    RunLoop::performOnMainThread([self, &name, userInfo] {
        NotificationCenter::defaultCenter().postNotificationName(name, self.get(), userInfo.get());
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
