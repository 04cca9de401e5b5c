#include "Baserik/Sockets/SRCompression.h"
#include "Baserik/Sockets/SRFileHandle.h"
#include "LogCapture.h"
#include "Platform/Core/tests/RefusingPort.h"
#include "SocketTestSupport.h"
#include "ValueTestSupport.h"

#include "Platform/Core/Values/Number.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <future>
#include <netinet/in.h>
#include <optional>
#include <sys/resource.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace {

Ref<Data> repetitiveText(size_t length)
{
    std::string text;
    while (text.size() < length)
        text += "remote messaging carries archives; ";
    text.resize(length);
    return Data::withString(text);
}

int boundPort(int socket)
{
    sockaddr_in address {};
    socklen_t length = sizeof address;
    getsockname(socket, reinterpret_cast<sockaddr*>(&address), &length);
    return ntohs(address.sin_port);
}

// A server (on the loopback address, where servers bind by default) at the first free port from
// 10000 upward, a client connected to it and the server's end of that connection, accepted in the
// background.
class SocketHandleTest : public ::testing::Test {
protected:
    void TearDown() override { closeAll(); }

    void closeAll()
    {
        for (const auto& handle : {server, client, accepted}) {
            if (handle)
                handle->closeFile();
        }
    }

    Ref<SRFileHandle> serverOnFirstFreePort()
    {
        for (port = 10000; port < 10500; ++port) {
            if (auto handle = SRFileHandle::initAsServerAtAddress(nullptr, port))
                return handle;
        }
        return nullptr;
    }

    void connect(const String* clientAddress = "127.0.0.1"_s.get())
    {
        server = serverOnFirstFreePort();
        ASSERT_TRUE(server);
        NotificationRecorder accepts(*server, {&SRFileHandleConnectionAcceptedNotification});
        server->acceptConnectionInBackgroundAndNotify();
        client = SRFileHandle::initAsClientAtAddress(clientAddress, port);
        ASSERT_TRUE(client);
        ASSERT_TRUE(accepts.waitFor(1));
        auto socket = as<Number>(Ref<Object>(accepts.received[0].userInfo->objectForKey(*SRFileHandleNotificationSocketItem)));
        ASSERT_TRUE(socket);
        accepted = SRFileHandle::initWithSocket(socket->intValue());
    }

    LogCapture log;
    int port = 0;
    Ref<SRFileHandle> server;
    Ref<SRFileHandle> client;
    Ref<SRFileHandle> accepted;
};

TEST_F(SocketHandleTest, FramedMessagesCrossTheConnectionUnchanged)
{
    ASSERT_NO_FATAL_FAILURE(connect());
    for (const auto& message : {dataOf(""), dataOf("hello"), repetitiveText(3 * 1024 * 1024)}) {
        client->sendMessage(*message);
        auto received = accepted->receiveData();
        ASSERT_TRUE(received) << message->length();
        EXPECT_TRUE(received->isEqual(message.get())) << message->length() << " bytes sent, " << received->length() << " received";
    }
}

TEST_F(SocketHandleTest, FrameIsTheBigEndianLengthFollowedByTheMessage)
{
    ASSERT_NO_FATAL_FAILURE(connect());
    client->sendMessage(*dataOf("abc"));
    // A positive ticket length reads exactly that many bytes without framing.
    accepted->setTicketLength(7);
    auto wire = accepted->receiveData();
    ASSERT_TRUE(wire);
    EXPECT_EQ(wire->view(), std::string_view("\0\0\0\3abc", 7));
    EXPECT_EQ(messageLengthFromData(*wire), 3u);
}

// A frame read takes what has come at once; what lies behind the frame is what the next read gets,
// whichever kind of read it is.
TEST_F(SocketHandleTest, BytesBehindAFrameAreWhatTheNextReadGets)
{
    ASSERT_NO_FATAL_FAILURE(connect());
    client->writeData(*dataOf(std::string_view("\0\0\0\3abc\0\0\0\2de" "plain bytes", 24)));
    EXPECT_EQ(accepted->receiveData()->view(), "abc");
    EXPECT_EQ(accepted->receiveData()->view(), "de");
    EXPECT_EQ(accepted->readDataOfLength(5, 5)->view(), "plain");
    EXPECT_EQ(accepted->readDataOfLength(100, 5)->view(), " bytes");
    client->sendMessage(*repetitiveText(100000));
    client->writeString(*"after"_s);
    EXPECT_TRUE(accepted->receiveData()->isEqual(repetitiveText(100000).get()));
    EXPECT_EQ(accepted->readDataOfLength(100, 5)->view(), "after");
}

TEST(MessageLength, IsTheFirstFourBytesBigEndian)
{
    struct Case {
        std::vector<uint8_t> bytes;
        uint32_t expected;
    };
    for (const auto& [bytes, expected] : std::vector<Case> {
             {{}, 0},
             {{1, 2, 3}, 0},
             {{1, 2, 3, 4}, 0x01020304},
             {{0xff, 0xff, 0xff, 0xff, 9}, 0xffffffff},
         })
        EXPECT_EQ(messageLengthFromData(*Data::withBytes(bytes)), expected);
}

TEST_F(SocketHandleTest, ResponseForRequestAnswersTheNextMessageAndOneWayReadsNothing)
{
    ASSERT_NO_FATAL_FAILURE(connect());
    std::thread echo([peer = accepted] {
        for (int i = 0; i < 2; ++i) {
            auto request = peer->receiveData();
            peer->sendMessage(*Data::withString("answer to " + std::string(request->view())));
        }
    });
    EXPECT_EQ(client->responseForRequest(*dataOf("first"))->view(), "answer to first");
    EXPECT_FALSE(client->responseForRequest(*dataOf("one-way"), true));
    // The answer to the one-way message is still waiting and is what comes next.
    EXPECT_EQ(client->receiveData()->view(), "answer to one-way");
    echo.join();
}

TEST_F(SocketHandleTest, ReadingPastTheTimeLimitRaisesTheTimeoutException)
{
    ASSERT_NO_FATAL_FAILURE(connect());
    EXPECT_THROW(accepted->readDataOfLength(10, 0.2), SRFileHandleTimeoutException);
    // The connection is still usable afterwards.
    client->writeString(*"late"_s);
    EXPECT_EQ(accepted->readDataOfLength(10, 5)->view(), "late");
}

TEST_F(SocketHandleTest, UnansweredRequestTimesOutAndClosesTheConnection)
{
    server = serverOnFirstFreePort();
    ASSERT_TRUE(server);
    client = SRFileHandle::initAsClientAtAddress("127.0.0.1"_s.get(), port, SRFileHandle::TCP, 0.2);
    ASSERT_TRUE(client);
    EXPECT_EQ(client->timeout(), 0.2);
    try {
        client->responseForRequest(*dataOf("anyone?"));
        FAIL() << "no exception";
    } catch (const SRFileHandleTimeoutException& exception) {
        EXPECT_STREQ(exception.what(), "SRFileHandleTimeoutException: select() call in readDataOfLength:timeout: timed out after 0 seconds.");
    }
    // A late answer must not be taken for the answer of a later request.
    EXPECT_EQ(client->sock(), -1);
}

TEST_F(SocketHandleTest, FrameLongerThanTheMaximumClosesTheConnection)
{
    struct Case {
        uint32_t announced;
        bool delivered;
    };
    ScopedUserDefault limit("SRMaximumMessageLength", Number::numberWithInt(16));
    for (const auto& [announced, delivered] : {Case {16, true}, Case {17, false}, Case {0xffffffff, false}}) {
        SCOPED_TRACE(announced);
        ASSERT_NO_FATAL_FAILURE(connect());
        uint8_t header[4] = {uint8_t(announced >> 24), uint8_t(announced >> 16), uint8_t(announced >> 8), uint8_t(announced)};
        client->writeData(*Data::withBytes(header, 4));
        client->writeData(*repetitiveText(16));
        // Nothing more comes, so a receive that waited for the announced length would end.
        ::shutdown(client->sock(), SHUT_WR);
        if (delivered) {
            EXPECT_EQ(accepted->receiveData()->length(), 16u);
        } else {
            EXPECT_THROW(accepted->receiveData(), SRFileHandleReadException);
            EXPECT_EQ(accepted->sock(), -1);
            EXPECT_FALSE(client->readDataOfLength(100, 5)) << "the client should see the connection end";
        }
        closeAll();
    }
    EXPECT_TRUE(log.contains("A frame of 17 bytes was announced, more than the maximum message length of 16 bytes; the connection is closed"));
}

TEST_F(SocketHandleTest, CompressedMessagesCrossWhenBothEndsCompress)
{
    {
        TestRootPrefix root;
        ASSERT_TRUE(loadCompressionBundle()) << "the bundle SRZlibBundle.bundle is built into " TEST_BINARY_DIR "/testroot/Library/Bundles";
    }
    ASSERT_NO_FATAL_FAILURE(connect());
    ASSERT_TRUE(client->setUseCompression(true));
    ASSERT_TRUE(accepted->setUseCompression(true));
    for (const auto& message : {dataOf(""), dataOf("x"), repetitiveText(1024 * 1024)}) {
        client->sendMessage(*message);
        auto received = accepted->receiveData();
        ASSERT_TRUE(received);
        EXPECT_TRUE(received->isEqual(message.get())) << message->length();
    }

    // The frame carries the compressed bytes and counts them.
    auto original = repetitiveText(100000);
    accepted->setUseCompression(false);
    client->sendMessage(*original);
    auto wire = accepted->receiveData();
    ASSERT_TRUE(wire);
    EXPECT_LT(wire->length(), original->length() / 10);
    EXPECT_TRUE(unzippedData(*wire)->isEqual(original.get()));
}

TEST_F(SocketHandleTest, BackgroundReadReportsOnTheMainThreadAndThenTheDisconnect)
{
    ASSERT_NO_FATAL_FAILURE(connect());
    NotificationRecorder recorder(*accepted, {&SRFileHandleReadCompletionNotification, &SRFileHandleDisconnectNotification});
    accepted->readInBackgroundAndNotify();
    client->writeString(*"ping"_s);
    ASSERT_TRUE(recorder.waitFor(1));
    EXPECT_EQ(recorder.received[0].name, "SRFileHandleReadCompletionNotification");
    EXPECT_TRUE(recorder.received[0].onMainThread);
    auto data = as<Data>(Ref<Object>(recorder.received[0].userInfo->objectForKey(*SRFileHandleNotificationDataItem)));
    ASSERT_TRUE(data);
    EXPECT_EQ(data->view(), "ping");
    EXPECT_FALSE(accepted->readInBackgroundAndNotifyThreadIsRunning());

    // The peer closes while the next read waits: a disconnect and an empty read, no exception.
    accepted->readInBackgroundAndNotify();
    client->closeFile();
    ASSERT_TRUE(recorder.waitFor(3));
    EXPECT_EQ(recorder.names(), (std::vector<std::string> {"SRFileHandleReadCompletionNotification", "SRFileHandleDisconnectNotification", "SRFileHandleReadCompletionNotification"}));
    EXPECT_FALSE(recorder.received[2].userInfo);
    for (const auto& notification : recorder.received)
        EXPECT_TRUE(notification.onMainThread);
}

// A reader on a thread of its own may hold a lock the main thread waits for, or be waited for by the
// main thread: it reports the disconnect without waiting for the main thread to deliver it.
TEST_F(SocketHandleTest, ReaderOffTheMainThreadSeesTheDisconnectWithoutWaitingForTheMainThread)
{
    ASSERT_NO_FATAL_FAILURE(connect());
    NotificationRecorder recorder(*client, {&SRFileHandleDisconnectNotification});
    accepted->closeFile();
    auto read = std::async(std::launch::async, [&] { return client->readDataOfLength(100, 5); });
    EXPECT_TRUE(endsWithoutTheMainLoop(read)) << "the read waited for the main thread";
    EXPECT_FALSE(read.get());
    ASSERT_TRUE(recorder.waitFor(1));
    EXPECT_TRUE(recorder.received[0].onMainThread);
}

TEST_F(SocketHandleTest, BackgroundReceiveDeliversOneFramedMessage)
{
    ASSERT_NO_FATAL_FAILURE(connect());
    NotificationRecorder recorder(*accepted, {&SRFileHandleDataReadCompletionNotification, &SRFileHandleDisconnectNotification});
    accepted->receiveDataInBackgroundAndNotify();
    // Written in two pieces: the receive waits for the whole frame.
    client->writeData(*dataOf(std::string_view("\0\0\0\x0b" "hello", 9)));
    client->writeData(*dataOf(" world"));
    ASSERT_TRUE(recorder.waitFor(1));
    EXPECT_EQ(recorder.names(), std::vector<std::string> {"SRFileHandleDataReadCompletionNotification"});
    auto message = as<Data>(Ref<Object>(recorder.received[0].userInfo->objectForKey(*SRFileHandleNotificationDataItem)));
    ASSERT_TRUE(message);
    EXPECT_EQ(message->view(), "hello world");

    accepted->receiveDataInBackgroundAndNotify();
    client->closeFile();
    ASSERT_TRUE(recorder.waitFor(2));
    EXPECT_EQ(recorder.received[1].name, "SRFileHandleDisconnectNotification");
}

// A modal panel's run and a mouse-tracking loop run the main loop in their own modes: messages
// keep arriving meanwhile.
TEST_F(SocketHandleTest, BackgroundReceiveIsServedInModalAndTrackingRuns)
{
    ASSERT_NO_FATAL_FAILURE(connect());
    NotificationRecorder recorder(*accepted, {&SRFileHandleDataReadCompletionNotification});
    for (const Key* mode : {&ModalPanelRunLoopMode, &EventTrackingRunLoopMode}) {
        size_t before = recorder.received.size();
        accepted->receiveDataInBackgroundAndNotify();
        client->writeData(*dataOf(std::string_view("\0\0\0\x02" "hi", 6)));
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (recorder.received.size() == before && std::chrono::steady_clock::now() < deadline)
            RunLoop::main().runOnce(0.05, *mode);
        EXPECT_EQ(recorder.received.size(), before + 1) << mode->utf8();
    }
}

// Closing the handle ends a receive under way as the peer's closing would, also from another thread.
TEST_F(SocketHandleTest, ClosingTheHandleEndsItsBackgroundReceive)
{
    ASSERT_NO_FATAL_FAILURE(connect());
    NotificationRecorder recorder(*accepted, {&SRFileHandleDataReadCompletionNotification, &SRFileHandleDisconnectNotification, &SRFileHandleTimeoutNotification});
    accepted->receiveDataInBackgroundAndNotify();
    client->writeData(*dataOf(std::string_view("\0\0\0\x0b" "hel", 7)));
    RunLoop::main().runOnce(0.1);
    std::thread([handle = accepted] { handle->closeFile(); }).join();
    ASSERT_TRUE(recorder.waitFor(1));
    EXPECT_EQ(recorder.names(), std::vector<std::string> {"SRFileHandleDisconnectNotification"});
    EXPECT_TRUE(recorder.received[0].onMainThread);
}

TEST_F(SocketHandleTest, ClosingAListeningHandleEndsItsWaitingAccept)
{
    server = serverOnFirstFreePort();
    ASSERT_TRUE(server);
    NotificationRecorder recorder(*server, {&SRFileHandleErrorNotification, &SRFileHandleConnectionAcceptedNotification});
    server->acceptConnectionInBackgroundAndNotify();
    server->closeFile();
    ASSERT_TRUE(recorder.waitFor(1));
    EXPECT_EQ(recorder.received[0].name, "SRFileHandleErrorNotification");
    EXPECT_TRUE(recorder.received[0].userInfo->objectForKey("errno"));
    EXPECT_EQ(server->sock(), -1);
}

// closeFile returns only once the accept it ended has reported, so that no accept thread is still
// at work after the owner of a closed server has gone on, as a process does that exits.
TEST_F(SocketHandleTest, ClosingAListeningHandleReturnsOnceItsAcceptHasReported)
{
    for (int round = 0; round < 20; ++round) {
        SCOPED_TRACE(round);
        auto listening = SRFileHandle::initAsServerAtAddress(nullptr, 0);
        ASSERT_TRUE(listening);
        NotificationRecorder recorder(*listening, {&SRFileHandleErrorNotification});
        listening->acceptConnectionInBackgroundAndNotify();
        listening->closeFile();
        // A pass that waits for nothing delivers only what was queued when it began.
        RunLoop::main().runOnce(0);
        EXPECT_EQ(recorder.received.size(), 1u) << "closeFile returned before the accept reported";
        EXPECT_TRUE(recorder.waitFor(1));
    }
}

TEST_F(SocketHandleTest, ClientWithoutAddressConnectsToLocalhost)
{
    for (const Ref<String>& address : {Ref<String>(), ""_s}) {
        ASSERT_NO_FATAL_FAILURE(connect(address.get()));
        client->writeString(*"via localhost"_s);
        EXPECT_EQ(accepted->readDataOfLength(100, 5)->view(), "via localhost");
        closeAll();
    }
}

TEST_F(SocketHandleTest, ClientThatCannotConnectIsNil)
{
    RefusingPort refusing;
    port = refusing.port();
    EXPECT_FALSE(SRFileHandle::initAsClientAtAddress("127.0.0.1"_s.get(), port));
    EXPECT_FALSE(SRFileHandle::initAsClientAtAddress("no-such-host.invalid"_s.get(), port));
    EXPECT_FALSE(SRFileHandle::initAsClientAtAddress("127.0.0.1"_s.get(), port, 7));
    EXPECT_TRUE(log.contains("Connection type: 7 not supported!"));
}

TEST_F(SocketHandleTest, WritingToAGonePeerRaisesTheWriteException)
{
    ASSERT_NO_FATAL_FAILURE(connect());
    accepted->closeFile();
    auto chunk = repetitiveText(256 * 1024);
    // The first writes may still be buffered; the broken pipe must end in the exception, not in
    // a signal that ends the process.
    EXPECT_THROW(
        for (int attempt = 0; attempt < 100; ++attempt) client->writeData(*chunk),
        SRFileHandleWriteException);
    EXPECT_THROW(accepted->writeData(*chunk), SRFileHandleWriteException);
}

TEST_F(SocketHandleTest, ServersBindTheLoopbackAddressUnlessASettingNamesAnother)
{
    struct Case {
        const char* setting;
        uint32_t bound;
    };
    for (const auto& [setting, bound] : {Case {nullptr, INADDR_LOOPBACK}, Case {"0.0.0.0", INADDR_ANY}, Case {"127.0.0.1", INADDR_LOOPBACK}}) {
        SCOPED_TRACE(setting ? setting : "no setting");
        std::optional<ScopedUserDefault> configured;
        if (setting)
            configured.emplace("SRServerBindAddress", String::withUTF8(setting));
        auto listening = SRFileHandle::initAsServerAtAddress(nullptr, 0);
        ASSERT_TRUE(listening);
        sockaddr_in address {};
        socklen_t length = sizeof address;
        getsockname(listening->sock(), reinterpret_cast<sockaddr*>(&address), &length);
        EXPECT_EQ(address.sin_addr.s_addr, htonl(bound));
    }

    ScopedUserDefault broken("SRServerBindAddress", "not an address"_s);
    EXPECT_FALSE(SRFileHandle::initAsServerAtAddress(nullptr, 0));
    EXPECT_TRUE(log.contains("The server bind address 'not an address' is no IPv4 address"));
}

// Lowers the limit of open descriptors to those open now, so that no new one can be opened, while
// it lives.
class NoFreeDescriptors {
public:
    explicit NoFreeDescriptors(int anyOpenDescriptor)
    {
        getrlimit(RLIMIT_NOFILE, &saved_);
        int lowestFree = fcntl(anyOpenDescriptor, F_DUPFD_CLOEXEC, 0);
        ::close(lowestFree);
        rlimit lowered = saved_;
        lowered.rlim_cur = static_cast<rlim_t>(lowestFree);
        setrlimit(RLIMIT_NOFILE, &lowered);
    }
    ~NoFreeDescriptors() { setrlimit(RLIMIT_NOFILE, &saved_); }
    NoFreeDescriptors(const NoFreeDescriptors&) = delete;
    NoFreeDescriptors& operator=(const NoFreeDescriptors&) = delete;

private:
    rlimit saved_ {};
};

// A client that arrives while the process has no descriptor left waits in the queue; the server
// accepts it once descriptors are free again.
TEST_F(SocketHandleTest, AcceptingResumesWhenDescriptorsAreFreeAgain)
{
    server = SRFileHandle::initAsServerAtAddress(nullptr, 0);
    ASSERT_TRUE(server);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<uint16_t>(boundPort(server->sock())));
    int waiting = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(waiting, 0);
    NotificationRecorder recorder(*server, {&SRFileHandleConnectionAcceptedNotification, &SRFileHandleErrorNotification});
    // The run loop makes its wake-up descriptor on first use.
    RunLoop::main().runOnce(0);
    {
        NoFreeDescriptors exhausted(waiting);
        server->acceptConnectionInBackgroundAndNotify();
        ASSERT_EQ(::connect(waiting, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        EXPECT_TRUE(runMainLoopUntil([&] { return log.containsText("Cannot open a file"); })) << "the accept did not run out of descriptors";
    }
    ASSERT_TRUE(recorder.waitFor(1));
    EXPECT_EQ(recorder.names(), std::vector<std::string> {"SRFileHandleConnectionAcceptedNotification"});
    if (auto socket = as<Number>(Ref<Object>(recorder.received[0].userInfo->objectForKey(*SRFileHandleNotificationSocketItem))))
        ::close(socket->intValue());
    ::close(waiting);
}

// Multicast needs a route for 224.0.0.0/4; containers often have none.
bool hasMulticastRoute(int port)
{
    int probe = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in group {};
    group.sin_family = AF_INET;
    group.sin_port = htons(static_cast<uint16_t>(port));
    inet_pton(AF_INET, "224.1.2.3", &group.sin_addr);
    bool routed = ::connect(probe, reinterpret_cast<sockaddr*>(&group), sizeof group) == 0;
    close(probe);
    return routed;
}

int freeUDPPort()
{
    int probe = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof address);
    int port = boundPort(probe);
    close(probe);
    return port;
}

constexpr const char* NoMulticastRoute = "this machine has no route for the multicast group 224.1.2.3; add one with: ip route add 224.0.0.0/4 dev lo";

TEST_F(SocketHandleTest, MulticastDatagramReachesAReceiverOnThisHost)
{
    int udpPort = freeUDPPort();
    if (!hasMulticastRoute(udpPort))
        GTEST_SKIP() << NoMulticastRoute;
    auto receiver = SRFileHandle::initAsUDPReceiver(nullptr, udpPort);
    ASSERT_TRUE(receiver);
    auto sender = SRFileHandle::initAsUDPSender(nullptr, udpPort);
    ASSERT_TRUE(sender);
    // A time-to-live of 0 keeps the test datagram on this host; local members still get it.
    unsigned char timeToLive = 0;
    setsockopt(sender->sock(), IPPROTO_IP, IP_MULTICAST_TTL, &timeToLive, sizeof timeToLive);
    sender->writeString(*"ticket 42"_s);
    auto datagram = receiver->readDataOfLength(549, 5);
    ASSERT_TRUE(datagram);
    EXPECT_EQ(datagram->view(), "ticket 42");
}

// Sends the text to the address and port from a socket whose multicast datagrams leave through
// the loopback interface.
void sendDatagramThroughLoopback(const char* address, int port, std::string_view text)
{
    int sender = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    in_addr loopback {htonl(INADDR_LOOPBACK)};
    setsockopt(sender, IPPROTO_IP, IP_MULTICAST_IF, &loopback, sizeof loopback);
    sockaddr_in destination {};
    destination.sin_family = AF_INET;
    destination.sin_port = htons(static_cast<uint16_t>(port));
    inet_pton(AF_INET, address, &destination.sin_addr);
    EXPECT_EQ(sendto(sender, text.data(), text.size(), 0, reinterpret_cast<sockaddr*>(&destination), sizeof destination),
        static_cast<ssize_t>(text.size()));
    close(sender);
}

// A receiver on the loopback interface is bound to the group, not to every address: a datagram
// sent to its port at a plain address is not taken, the group's datagram through loopback is.
TEST_F(SocketHandleTest, AReceiverTakesOnlyItsGroupsDatagramsOnItsInterface)
{
    const int udpPort = freeUDPPort();
    auto receiver = SRFileHandle::initAsUDPReceiver(nullptr, udpPort, "127.0.0.1"_s.get());
    ASSERT_TRUE(receiver);
    sockaddr_in bound {};
    socklen_t length = sizeof bound;
    getsockname(receiver->sock(), reinterpret_cast<sockaddr*>(&bound), &length);
    char boundText[INET_ADDRSTRLEN] = {};
    inet_ntop(AF_INET, &bound.sin_addr, boundText, sizeof boundText);
    EXPECT_STREQ(boundText, "224.1.2.3");

    sendDatagramThroughLoopback("127.0.0.1", udpPort, "to the plain address");
    sendDatagramThroughLoopback("224.1.2.3", udpPort, "to the group");
    auto datagram = receiver->readDataOfLength(549, 5);
    ASSERT_TRUE(datagram);
    EXPECT_EQ(datagram->view(), "to the group");

    EXPECT_FALSE(SRFileHandle::initAsUDPReceiver(nullptr, udpPort, "loopback"_s.get()));
    EXPECT_TRUE(log.contains("The multicast interface address 'loopback' is no IPv4 address"));
}

TEST_F(SocketHandleTest, UDPReceiverWithoutPortListensOn9933)
{
    if (!hasMulticastRoute(9933))
        GTEST_SKIP() << NoMulticastRoute;
    auto receiver = SRFileHandle::initAsUDPReceiver(nullptr, 0);
    ASSERT_TRUE(receiver);
    EXPECT_EQ(boundPort(receiver->sock()), 9933);
    EXPECT_TRUE(log.contains("Receiving UDP on port 9933"));
}

TEST_F(SocketHandleTest, UDPEndsRejectAGroupThatIsNoIPv4Address)
{
    EXPECT_FALSE(SRFileHandle::initAsUDPReceiver("224.1.2"_s.get(), 0));
    EXPECT_TRUE(log.contains("inet_aton failed"));
    // The sender reports the failure and answers nil; the process goes on.
    EXPECT_FALSE(SRFileHandle::initAsUDPSender("group"_s.get(), 0));
    EXPECT_TRUE(log.contains("UDP multicast sender for group group port 9933: inet_aton() failed"));
}

} // namespace
