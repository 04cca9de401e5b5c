#pragma once

#include "Baserik/Sockets/SRSerialThread.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Notifications/NotificationName.h"
#include "Platform/Core/Runtime/Exception.h"
#include "Platform/Core/Values/Data.h"
#include "Platform/Core/Values/String.h"

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

DECLARE_EXCEPTION(SRFileHandleWriteException);
DECLARE_EXCEPTION(SRFileHandleTimeoutException);
DECLARE_EXCEPTION(SRFileHandleReadException);

// Notifications of a handle, posted on the main thread with the handle as object.
// A server socket accepted a client; user info SRFileHandleNotificationSocketItem: the socket number.
DECLARE_NOTIFICATION_NAME(SRFileHandleConnectionAcceptedNotification);
// Accepting failed; user info "errno": the error number.
DECLARE_NOTIFICATION_NAME(SRFileHandleErrorNotification);
// A background read finished; user info SRFileHandleNotificationDataItem: the bytes (none when
// nothing was read).
DECLARE_NOTIFICATION_NAME(SRFileHandleReadCompletionNotification);
// A background framed receive delivered a message; user info SRFileHandleNotificationDataItem.
DECLARE_NOTIFICATION_NAME(SRFileHandleDataReadCompletionNotification);
// A background read or receive timed out.
DECLARE_NOTIFICATION_NAME(SRFileHandleTimeoutNotification);
// The peer closed the connection, or a background read or receive failed.
DECLARE_NOTIFICATION_NAME(SRFileHandleDisconnectNotification);
extern const Ref<String> SRFileHandleNotificationSocketItem;
extern const Ref<String> SRFileHandleNotificationDataItem;
// A background read of a UDP receiver: the sender's address as dotted text.
extern const Ref<String> SRFileHandleNotificationSenderItem;

// One BSD socket: a TCP server that accepts clients, a TCP or UDP client, or a UDP multicast
// sender or receiver. It adds time limits, background work that accepts, reads or receives once
// per start and reports by notification on the main thread, the framing of remote messaging (a
// 4-byte big-endian length, then that many bytes, compressed when compression is on) and readers
// for the HTTP and SOAP answers of outside services. Its limits are SRSocketSettings.
//
// The handle owns its socket until closeFile or its release. A background receive runs on the
// main run loop, which reads whenever the socket is readable; accepting and background reads
// each have one thread, made on their first start and ended with the handle. Background work
// keeps the handle alive while it runs, and closeFile ends it. Writers are serialised by one
// lock, readers (and the accept) by another, so one read and one write may run at once.
//
// The creation operations are class operations answering a new handle, or nil when the socket
// cannot be set up.
class SRFileHandle : public Object {
    OBJECT_CLASS(SRFileHandle)
public:
    enum ConnectionType { TCP = 0, UDP = 1 };

    // A handle without a socket.
    SRFileHandle() = default;
    ~SRFileHandle() override;

    // Listens on the port (UDP sockets only bind) at the dotted IPv4 address, nil meaning
    // SRSocketSettings::serverBindAddress(). reusePort sets address reuse.
    static Ref<SRFileHandle> initAsServerAtAddress(const String* address, int port, int type = TCP, bool reusePort = true);
    // Connects to the host (nil or empty: "localhost"), trying each resolved address for one
    // second. The timeout becomes the handle's timeout.
    static Ref<SRFileHandle> initAsClientAtAddress(const String* address, int port, int type = TCP, double timeout = defaultTimeout());
    // Multicast on the group (dotted text; nil: "224.1.2.3") and port (0 or below: 9933). Sent
    // datagrams go out on the default interface and live for the hops of the setting
    // "SRMulticastTimeToLive" (1: the local network). A receiver is bound to the group, so
    // datagrams sent to its port at another address are not taken, and takes the group's
    // datagrams arriving on the interface of the dotted IPv4 address (nil or "0.0.0.0": the
    // interface the system picks for the group). Its background reads name each datagram's sender.
    static Ref<SRFileHandle> initAsUDPSender(const String* group, int port);
    static Ref<SRFileHandle> initAsUDPReceiver(const String* group, int port, const String* interfaceAddress = nullptr);
    // Wraps an accepted socket.
    static Ref<SRFileHandle> initWithSocket(int socket);

    // Waiting limit of the process: 290 seconds in an application, 960 in a tool.
    static double defaultTimeout();

    // The socket descriptor; -1 when there is none or after closeFile.
    int sock() const noexcept { return sock_.load(); }
    // The limit, in seconds, of waiting for the answer of responseForRequest.
    double timeout() const noexcept { return timeout_.load(); }
    // Also sets the socket's receive and send time-outs.
    void setTimeout(double seconds);
    // How receiveData reads: -1 whatever is available, 0 (or below 1) one framed message, above 0
    // exactly that many bytes.
    int ticketLength() const noexcept { return ticketLength_.load(); }
    void setTicketLength(int ticketLength) { ticketLength_ = ticketLength; }
    // Limits of background receives in seconds, 0 (the default) for none: how long to wait for
    // the next message to begin, and for a begun one to end. A receive that runs out posts
    // SRFileHandleTimeoutNotification once they have passed.
    void setReceiveTimeouts(double idle, double frame);

    // Writes all bytes, waiting at most defaultTimeout() each time the socket is not writable.
    // Raises SRFileHandleTimeoutException or SRFileHandleWriteException.
    void writeData(const Data& data);
    void writeString(const String& string);

    // At most length bytes; waits up to timeout seconds (0: without limit) until something is
    // readable. Raises SRFileHandleTimeoutException or SRFileHandleReadException. When the peer
    // closed, queues SRFileHandleDisconnectNotification for the main thread and answers nil.
    Ref<Data> readDataOfLength(size_t length, double timeout);
    Ref<Data> readDataOfLength(size_t length);
    // Up to 16384 bytes, without time limit.
    Ref<Data> availableData();
    // Everything until the peer closes; nil when nothing came.
    Ref<Data> readDataToEndOfFile();

    // Each starts one operation of its kind in the background unless one runs already. Errors of
    // accepting that pass (an interruption, an aborted client, no descriptor left) are retried,
    // with a growing pause while descriptors are short; the others are reported. A receive needs
    // the main run loop to run.
    void acceptConnectionInBackgroundAndNotify();
    void readInBackgroundAndNotify();
    bool readInBackgroundAndNotifyThreadIsRunning();
    void receiveDataInBackgroundAndNotify();

    // Stops receiving.
    void shutdown();
    // Shuts both directions, waits until no read or write uses the socket, closes it. Waits, too,
    // until a background accept has posted its report.
    void closeFile();
    // The peer's address as text; nil when it cannot be read.
    Ref<String> remoteIPAddress() const;
    // Without waiting: the socket is open, the peer has not closed it and nothing unread waits
    // (on the socket or read ahead), so that the answer to a request sent now is the next message.
    bool isOpenWithNothingToRead();

    bool useCompression() const noexcept { return useCompression_.load(); }
    // Only changes the flag; switching on answers NO and keeps compression off when data objects
    // cannot compress (the bundle of SRCompression.h is not loaded).
    bool setUseCompression(bool useCompression);
    // Writes the message as one frame. Raises SRFileHandleWriteException for a message longer
    // than the maximum message length.
    void sendMessage(const Data& message);
    // One message by the ticket length. A frame longer than the maximum message length or the
    // limit of bytes in flight closes the handle and raises SRFileHandleReadException; a frame
    // waits until its bytes fit within that limit. nil when the peer closed or a compressed
    // message cannot be decompressed.
    Ref<Data> receiveData();
    // Sends the request and answers the next message, waiting at most timeout() for each part of
    // it; nil without reading for a one-way message. A wait that runs out closes the handle (so
    // that a late answer cannot be taken for that of a later request) and raises
    // SRFileHandleTimeoutException.
    Ref<Data> responseForRequest(const Data& request, bool onewayMessage = false);

    // A 4-byte big-endian length and the message, then, with a payload, its length and bytes.
    void sendLengthPrefixedMessage(const Data& message, const Data* payload = nullptr);
    // Reads what is available and splits it like sendLengthPrefixedMessage wrote it; NO when
    // fewer than 4 bytes came. The payload stays nil when none came.
    bool receiveLengthPrefixedResponse(Ref<Data>& message, Ref<Data>& payload);
    // One datagram of at most 549 bytes.
    Ref<Data> waitForUDPResponse();

    // Readers of HTTP and SOAP answers; each read waits at most 15 seconds and a time-out ends
    // the reading instead of raising. An answer longer than the maximum message length closes the
    // handle and raises SRFileHandleReadException.
    Ref<Data> readSoapDataOfLength(size_t length);
    // The head and the body of the length its Content-Length announces (without one: until the
    // peer closes or a read times out).
    Ref<Data> readDataToEndOfSoap();
    // The body of a chunked answer, decoded; the chunks decoded so far when reading ends early.
    Ref<Data> readChunkedDataToEndOfSoap();
    // Until the bytes contain "</S:Envelope>".
    Ref<Data> readDataToEndOfEnvelope();
    // Takes the hexadecimal chunk length from the first line of the buffer and removes that line
    // and its break; -1 (buffer unchanged) while the buffer holds no line break.
    static long long expectedChunkLengthFromData(MutableData& buffer);

private:
    struct BackgroundFlag {
        std::mutex lock;
        std::condition_variable reported;
        // Started and not finished: another start is refused.
        bool running = false;
        // Started and not yet done with its report.
        int unreported = 0;
    };
    // How long a framed receive waits, in seconds (0: without limit): for its first byte, for each
    // later read, and for the whole frame from its first byte.
    struct FrameWaits {
        double begin = 0;
        double eachRead = 0;
        double whole = 0;
    };
    class FrameClock;
    class FrameReader;
    // The background receive under way on the main run loop.
    struct MainLoopReceive;

    explicit SRFileHandle(int socket, double timeout);

    static Ref<SRFileHandle> connectClient(const String& host, int port, int type, double timeout, bool mayRetryAlias);

    // Reads without posting; peerClosed tells that the peer closed. Bytes read ahead come first;
    // mayReadAhead (reads of a stream's frames) takes what is there beyond the length as well.
    Ref<Data> readChunk(size_t length, double timeout, bool& peerClosed, const char* operation, bool mayReadAhead = false);
    // Like readChunk without waiting: nil also when nothing is there.
    Ref<Data> readAvailable(size_t length, bool& peerClosed, bool mayReadAhead);
    Ref<Data> receivePiece(int socket, size_t length, int flags, bool& peerClosed, bool mayReadAhead);
    // Sets the socket's receive time-out unless it is set to that already.
    void setSocketReceiveWait(int socket, double seconds);
    Ref<Data> takeReadAhead(size_t length);
    Ref<Data> receiveFrame(const FrameWaits& waits, bool& peerClosed);
    // Closes the handle and raises SRFileHandleReadException with the reason, for input whose rest
    // cannot be trusted.
    [[noreturn]] void refuseInput(const Ref<String>& reason);
    void waitUntilReadable(int socket, double timeout, const char* operation);
    void waitUntilWritable(int socket, const char* operation);

    static bool startBackground(BackgroundFlag& flag);
    // The work may be started again; its report may still be on its way.
    static void finishBackground(BackgroundFlag& flag);
    // The work has posted its report and uses the handle no more.
    static void endBackground(BackgroundFlag& flag);
    static void waitUntilReported(BackgroundFlag& flag);
    void acceptOnce();
    void readOnce();
    // One datagram of a UDP receiver, at most 16384 bytes, with its sender's address.
    Ref<Data> receiveDatagram(Ref<String>& sender);
    void reportAcceptError(int error);
    // The background receive, on the main thread: it reads what has come whenever the socket is
    // readable, and checks its time limits and waiting reservation in a sweep over all such
    // receives of the process, due at the nearest of those checks.
    void beginMainLoopReceive();
    void continueMainLoopReceive();
    // Waits for the socket or (watchingSocket NO) for the sweep's retry of the bytes in flight.
    void awaitMainLoopReceive(MainLoopReceive& receive, bool watchingSocket);
    // Has the sweep due by the receive's next check.
    static void scheduleSweep(MainLoopReceive& receive);
    void checkMainLoopReceive();
    void finishMainLoopReceive(const Key& outcome, Ref<Dictionary> userInfo = nullptr);
    void watchSocket(bool watching);
    static void sweepMainLoopReceives();
    void post(const Key& name, Ref<Dictionary> userInfo, bool waitUntilDone);
    void postPeerClosed();

    std::atomic<int> sock_ {-1};
    std::atomic<double> timeout_ {0};
    std::atomic<double> idleTimeout_ {0};
    std::atomic<double> frameTimeout_ {0};
    BackgroundFlag receiving_;
    BackgroundFlag reading_;
    BackgroundFlag accepting_;
    SRSerialThread readThread_;
    SRSerialThread acceptThread_;
    // Main thread only.
    std::shared_ptr<MainLoopReceive> mainLoopReceive_;
    // A background receive was started: closing must end it on the main thread.
    std::atomic<bool> receivesOnMainLoop_ {false};
    std::mutex writeLock_;
    // Recursive so that a framed receive holds it across its partial reads.
    std::recursive_mutex readLock_;
    // Bytes received beyond what a frame read asked for: readAheadStart_ to readAheadEnd_ of the
    // buffer, which is made on the first read ahead and never cleared; under readLock_.
    std::unique_ptr<uint8_t[]> readAheadBuffer_;
    size_t readAheadStart_ = 0;
    size_t readAheadEnd_ = 0;
    bool hasReadAhead() const noexcept { return readAheadStart_ < readAheadEnd_; }
    // The receive time-out set on the socket (SO_RCVTIMEO) in seconds, -1 while unknown.
    std::atomic<double> socketReceiveWait_ {-1};
    // The socket as the main run loop watches it, -1 when it does not; under readLock_.
    int watchedSocket_ = -1;
    // Serialises closing, so that no one shuts down a descriptor number closed meanwhile.
    std::mutex closeLock_;
    // Set when closeFile shuts the socket down, so the accept it wakes is not logged as an error.
    std::atomic<bool> closing_ {false};
    std::atomic<bool> useCompression_ {false};
    std::atomic<int> ticketLength_ {0};
    // A UDP receiver reads datagrams with their senders.
    bool datagramReceiver_ = false;
};

// The first four bytes as an unsigned big-endian number; 0 for shorter data.
uint32_t messageLengthFromData(const Data& self);
