// The ports of a server connection in this process: what they answer to well-formed, malformed
// and random messages, and how they serve thread-secure root objects and disconnecting clients.
// Clients run on threads of their own while the main thread serves.

#include "Baserik/Archiving/SRSerializer.h"
#include "Baserik/RemoteMessaging/SRConnection.h"
#include "Baserik/RemoteMessaging/SRMessage.h"
#include "Baserik/RemoteMessaging/SRPort.h"
#include "Baserik/RemoteMessaging/SRProxy.h"
#include "FixtureFiles.h"
#include "HandMadeArchives.h"
#include "LogCapture.h"
#include "Platform/Core/tests/LoopbackServer.h"
#include "SocketTestSupport.h"

#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Values/Number.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <future>
#include <random>
#include <thread>

// Publishes small root objects from a server in this process and calls them over sockets, through
// real proxies (connectRoot) or through RawClient, which builds length-prefixed frames by hand and
// decodes the answers. RemotePortTest::serve starts the server and stores its port number, which
// the clients then connect to. User defaults that set limits or time-outs are put in place before
// serve is called. BadFrames supplies damaged input, and the golden tests compare whole frames
// with fixture files. Most checks send a valid echo after the message under test, so a lost or
// surplus answer shows up as a wrong value.
class RemotePortEchoRoot : public Object {
    OBJECT_CLASS(RemotePortEchoRoot)
public:
    int echoInt(int value) { return value; }
};

DEFINE_CLASS(RemotePortEchoRoot, Object, c.method("echoInt:", &RemotePortEchoRoot::echoInt););

class RemotePortCopyingRoot : public Object, public SRThreadSecureCopying {
    OBJECT_CLASS(RemotePortCopyingRoot)
public:
    // Returns a fresh object instead of cloning this one, so a copy's count starts at 0 and the
    // first increment through it answers 1, whatever other clients have done.
    Ref<Object> threadSecureCopy() override
    {
        // Counted on the object that is asked for the copy, so the original root ends up knowing
        // how many were made.
        ++copies;
        return make<RemotePortCopyingRoot>();
    }
    int increment() { return ++count; }
    bool onMainThread() { return RunLoop::isMainThread(); }

    // Atomic so that copies made on another thread can be counted while the test holds the root on
    // the main thread.
    std::atomic<int> copies {0};
    // Grows on the object that receives the calls. On the original root it has to stay 0, which
    // shows that the calls went to copies.
    int count = 0;
};

DEFINE_CLASS(RemotePortCopyingRoot, Object,
    c.method("increment", &RemotePortCopyingRoot::increment);
    c.method("onMainThread", &RemotePortCopyingRoot::onMainThread););

// Closes its client's connection from inside a call, as a server that goes away mid-call does.
class RemotePortHangUpRoot : public Object, public SRConnectionPortAware {
    OBJECT_CLASS(RemotePortHangUpRoot)
public:
    // Keeps the port for hangUp, which uses it without a check; it therefore has to be set before
    // the first call arrives.
    void setConnectionPort(SRPort* port) override { port_ = port; }
    int hangUp()
    {
        // The connection is closed before the method returns, so the 0 below cannot reach the
        // client. The flag is set after the closing, so whoever polls hungUp and sees true knows
        // that the connection is already gone.
        port_->handle().closeFile();
        hungUp = true;
        return 0;
    }

    bool hungUp = false;

private:
    // Not owned: the port has to outlive any call of hangUp.
    SRPort* port_ = nullptr;
};

DEFINE_CLASS(RemotePortHangUpRoot, Object,
    c.adopts<SRConnectionPortAware>();
    c.method("hangUp", &RemotePortHangUpRoot::hangUp););

namespace {

constexpr const char* EchoProtocol = "RemotePortEchoProtocol";
constexpr const char* CopyingProtocol = "RemotePortCopyingProtocol";
constexpr const char* HangUpProtocol = "RemotePortHangUpProtocol";

// Scalar arguments travel as the serialized bytes of their C type, wrapped in Data.
// RawClient::echoed reverses this with the matching type code.
Ref<Data> intArgument(int value) { return SRSerializer::serializedValueOfObjCType(TypeCode::Int, &value); }

// Returns null when the connection or its root proxy cannot be had, so callers test the result
// before calling through it.
Ref<SRProxy> connectRoot(int port, const char* protocol)
{
    auto connection = SRConnection::initWithPort(port, *"127.0.0.1"_s);
    auto root = connection ? connection->rootProxy() : nullptr;
    if (root)
        root->setProtocolForProxy(SRProtocol::named(protocol));
    return root;
}

// A client that writes frames of its own making and reads each answer with a time limit.
class RawClient {
public:
    // A decoded answer. When the server answered with an exception, exceptionName holds its name
    // and parameter is not to be relied on; otherwise exceptionName stays empty.
    struct Answer {
        int command = 0;
        std::string exceptionName;
        Ref<Object> parameter;
    };

    // The handle can be null when connecting fails, and the methods below use it unchecked, so
    // most tests assert it first.
    explicit RawClient(int port) : handle(SRFileHandle::initAsClientAtAddress("127.0.0.1"_s.get(), port)) {}

    // Writes the messages as frames in one piece, so that the second does not wait for the
    // acknowledgement of the first.
    void sendMessages(std::initializer_list<Ref<Data>> messages)
    {
        auto frames = MutableData::data();
        for (const auto& message : messages) {
            // The length is sent as four bytes in network order and does not count those four
            // bytes: a message of 10 bytes is preceded by 00 00 00 0A.
            uint32_t length = htonl(static_cast<uint32_t>(message->length()));
            frames->appendBytes(&length, sizeof length);
            frames->appendData(*message);
        }
        handle->writeData(*frames);
    }

    // One frame as it came: its length, then the message.
    std::string readFrame()
    {
        // The header is read in a statement of its own because the length of the rest comes from
        // it. It is kept in the result, so that the frame can be compared byte for byte with a
        // golden file.
        auto header = readBytes(4);
        return std::string(header->view()) + std::string(readBytes(messageLengthFromData(*header))->view());
    }

    // Reads one frame and decodes it. An exception sent by the server comes out of extractCommand
    // as a throw, which is turned into an ordinary answer here, so tests can compare the name.
    // Reading happens outside the try block, so a time-out or a closed connection still reaches
    // the test as an exception.
    Answer readAnswer()
    {
        auto header = readBytes(4);
        auto body = readBytes(messageLengthFromData(*header));
        Answer answer;
        try {
            extractCommand(*body, answer.command, answer.parameter);
        } catch (const Exception& exception) {
            answer.command = SRInvokeAnswer;
            answer.exceptionName = exception.name();
        }
        return answer;
    }

    // Asks for the root object and takes the identifier from the first element of the answer's
    // array. An answer of another shape gives 0, which the tests treat as failure.
    uint64_t rootIdentifier()
    {
        handle->sendMessage(*messageWithCommand(SRRootProxyCommand, nullptr));
        auto answer = readAnswer();
        auto elements = as<Array>(answer.parameter);
        auto identifier = elements ? as<Data>(Ref<Object>(elements->firstObject())) : nullptr;
        return identifier ? decodeProxy(*identifier).value_or(0) : 0;
    }

    // Builds an invocation the way a proxy would: an array of the target, the selector and the
    // array of serialized arguments.
    static Ref<Data> echoMessage(uint64_t root, int value)
    {
        auto parameter = Array::withObjects({encodeProxy(root), "echoInt:"_s, Array::withObjects({intArgument(value)})});
        return messageWithCommand(SRInvokeCommand, parameter.get());
    }

    // The echoed value of an answer to echoMessage; nullopt for any other answer.
    static std::optional<int> echoed(const Answer& answer)
    {
        auto elements = as<Array>(answer.parameter);
        // The command is checked as well as the shape, because an answer to a root request also
        // carries an array starting with Data, and its identifier must not be taken for an echoed
        // number. An exception answer fails the array test.
        auto result = elements && answer.command == SRInvokeAnswer ? as<Data>(Ref<Object>(elements->firstObject())) : nullptr;
        if (!result)
            return std::nullopt;
        int value = 0;
        SRDeserializer::deserializedValueOfObjCType(TypeCode::Int, &value, *result);
        return value;
    }

    Ref<SRFileHandle> handle;

private:
    // Collects pieces until count bytes are there, since one read may deliver fewer. The time
    // limit applies to a single read, not to the sum. A count of 0 gives empty data without
    // touching the socket, which is what an empty body needs.
    Ref<Data> readBytes(size_t count)
    {
        auto collected = MutableData::data();
        while (collected->length() < count) {
            // Asks for the missing bytes alone, so the start of the next frame stays in the
            // socket: with 1 of 4 header bytes received, the next read asks for 3.
            auto piece = handle->readDataOfLength(count - collected->length(), 10);
            if (!piece)
                throw SRFileHandleReadException("the port closed the connection");
            collected->appendData(*piece);
        }
        return collected;
    }
};

// The frames of "echoInt:" with 7 to the root object (identifier 1) and of its answer, as peers and
// earlier versions send them. To replace the golden files with what this version sends:
// INVOKE_GOLDEN_REGENERATE=1 bin/BaserikTests --gtest_filter='*GoldenInvoke*'
std::string invokeFixturePath(const char* name) { return std::string(TEST_FIXTURES_DIR) + "/remote/" + name; }

// The golden file's bytes, replaced by the written ones first when regenerating.
std::string goldenFrame(const char* name, const std::optional<std::string>& written = std::nullopt)
{
    // Both conditions are needed: a caller that passes no bytes just reads the file, even while
    // regenerating. After a replacement the file is read back, so the comparison that follows
    // holds trivially in such a run.
    if (written && std::getenv("INVOKE_GOLDEN_REGENERATE"))
        std::ofstream(invokeFixturePath(name), std::ios::binary) << *written;
    // A missing file becomes a text naming its path, so the failing comparison tells which fixture
    // is absent.
    return readFileContents(invokeFixturePath(name)).value_or("(missing " + invokeFixturePath(name) + ")");
}

// The same layout as RawClient::sendMessages writes, as a string for a peer that works on a bare
// socket.
std::string framed(const Data& message) { return bigEndian(message.length()) + std::string(message.view()); }

class RemotePortTest : public ::testing::Test {
protected:
    // Google Test can set a suite up more than once in a process, for instance when repeating
    // tests. The static local makes sure the protocols are defined a single time.
    static void SetUpTestSuite()
    {
        static const bool defined = [] {
            SRProtocol::define(EchoProtocol, {SRProtocol::method<int(int)>("echoInt:")});
            SRProtocol::define(CopyingProtocol, {SRProtocol::method<int()>("increment"), SRProtocol::method<bool()>("onMainThread")});
            SRProtocol::define(HangUpProtocol, {SRProtocol::method<int()>("hangUp")});
            return true;
        }();
        (void)defined;
    }
    // Runs even when a test returned early from a fatal assertion, so the server is released in
    // that case too.
    void TearDown() override { server = nullptr; }

    // Publishes the root and leaves the chosen port number in the port member. A failing ASSERT
    // returns from this helper alone, which is why the tests wrap the call in
    // ASSERT_NO_FATAL_FAILURE.
    void serve(Ref<Object> root, const char* protocol)
    {
        server = SRConnection::createConnectionForObject(std::move(root), SRProtocol::named(protocol), port);
        ASSERT_TRUE(server);
        ASSERT_GE(port, SRConnection::FirstServerPort);
    }

    // Declared before the server, so it is destroyed after it and outlives what the server may
    // still log.
    LogCapture log;
    Ref<SRConnection> server;
    // Stays 0 until serve has created the connection, which writes the number through a reference.
    int port = 0;
};

// Sends each case and a valid echo in one write. An answer missing, or one too many, shifts the
// sequence, and the echo then no longer matches.
TEST_F(RemotePortTest, EveryMessageGetsExactlyItsOwnAnswer)
{
    ASSERT_NO_FATAL_FAILURE(serve(make<RemotePortEchoRoot>(), EchoProtocol));
    runClient([&] {
        RawClient client(port);
        ASSERT_TRUE(client.handle);
        uint64_t root = client.rootIdentifier();
        ASSERT_NE(root, 0u);
        auto rootData = encodeProxy(root);
        auto invoke = [](Ref<Object> parameter) { return messageWithCommand(SRInvokeCommand, parameter.get()); };
        // A message whose parameter is a dictionary that is its own key, which no reader accepts
        // (and no writer writes): the command, kind "p", then identifier 2 as the first key of 2.
        auto ownKeyMessage = [](int command) {
            return versionedArchive("(0,1,2,3,2)", "{NSDictionary=1;NSString=0;}",
                "({c=0;i=0;l=1;},{c=0;i=1;l=1;},{c=0;i=3;l=1;},{c=1;i=2;})", std::to_string(command) + "p1");
        };

        // One message with the answer it must get. An empty exceptionName means that the answer
        // must not be an exception.
        struct Case {
            const char* what;
            Ref<Data> message;
            // 0: no answer.
            int answer;
            std::string exceptionName;
        };
        // The root is released partway through the list, yet the later cases and the echoes still
        // address it: a client's release must not take the root object away. Adding 1000 to the
        // root's identifier gives one that this server has not handed out here.
        std::vector<Case> cases {
            {"command 2", messageWithCommand(2, nullptr), SRUnknownCommandAnswer, ""},
            {"command 9", messageWithCommand(9, "x"_s.get()), SRUnknownCommandAnswer, ""},
            {"the root identifier", messageWithCommand(SRRootProxyCommand, nullptr), SRRootProxyAnswer, ""},
            {"a signature request", messageWithCommand(SRSignatureRequestCommand, nullptr), 0, ""},
            {"compression off while it is off", messageWithCommand(SRCompressionOffCommand, nullptr), 0, ""},
            {"a release of an unknown identifier", messageWithCommand(SRReleaseCommand, Array::withObjects({encodeProxy(root + 1000)}).get()), 0, ""},
            {"a release of the root", messageWithCommand(SRReleaseCommand, Array::withObjects({rootData}).get()), 0, ""},
            {"a release without identifier", messageWithCommand(SRReleaseCommand, "junk"_s.get()), 0, ""},
            {"a release of a dictionary that is its own key", ownKeyMessage(SRReleaseCommand), 0, ""},
            {"a message of kind e", messageWithCommand(SRInvokeCommand, Exception("SRTestException", "sent by a client")), 0, ""},
            {"bytes that are no archive", Data::withString("no archive at all"), 0, ""},
            {"an empty frame", Data::data(), 0, ""},
            {"an invoke without array", invoke("echoInt:"_s), SRInvokeAnswer, "SRGeneralException"},
            {"an invoke of a dictionary that is its own key", ownKeyMessage(SRInvokeCommand), 0, ""},
            {"an unknown target", invoke(Array::withObjects({encodeProxy(root + 1000), "echoInt:"_s, Array::withObjects({intArgument(1)})})), SRInvokeAnswer, "SRGeneralException"},
            {"a four-byte target", invoke(Array::withObjects({Data::withString("1234"), "echoInt:"_s, Array::withObjects({intArgument(1)})})), SRInvokeAnswer, "SRGeneralException"},
            {"a selector no class has", invoke(Array::withObjects({rootData, "noSuchSelectorAnywhere:"_s, Array::withObjects({intArgument(1)})})), SRInvokeAnswer, "UnrecognizedSelectorException"},
            {"a selector outside the protocol", invoke(Array::withObjects({rootData, "description"_s, Array::array()})), SRInvokeAnswer, "UnrecognizedSelectorException"},
            {"too few arguments", invoke(Array::withObjects({rootData, "echoInt:"_s, Array::array()})), SRInvokeAnswer, "SRGeneralException"},
            {"a scalar argument as text", invoke(Array::withObjects({rootData, "echoInt:"_s, Array::withObjects({"<nil>"_s})})), SRInvokeAnswer, "SRGeneralException"},
        };
        // The echoed number grows with the cases, 101 for the first and 102 for the second, so a
        // late answer to an earlier echo cannot pass for the current one.
        int value = 100;
        for (const auto& [what, message, answer, exceptionName] : cases) {
            SCOPED_TRACE(what);
            client.sendMessages({message, RawClient::echoMessage(root, ++value)});
            auto first = client.readAnswer();
            // For a case without an answer this block is skipped, and the answer already read must
            // be the echo itself.
            if (answer != 0) {
                EXPECT_EQ(first.command, answer);
                EXPECT_EQ(first.exceptionName, exceptionName);
                first = client.readAnswer();
            }
            EXPECT_EQ(RawClient::echoed(first), value);
        }
    });
}

// Messages that a port must survive: random bytes, a good message cut short or with flipped
// bytes, and archives of the right shape holding the wrong things.
class BadFrames {
public:
    // The reference message echoes a negative number while the rounds count up from 0, so an
    // answer to it in unchanged form would not be mistaken for the echo of a round.
    BadFrames(uint64_t root) : root_(root), reference_(RawClient::echoMessage(root, -12345)) {}

    // Cycles through the kinds of damage by round: rounds 0, 4 and 8 give random bytes, while
    // round 7 has remainder 3 and gives a misshapen archive.
    Ref<Data> next(int round)
    {
        switch (round % 4) {
        case 0:
            // Lengths run from 0 to 256, so an empty frame can occur too.
            return randomBytes(random_() % 257);
        case 1:
            // The length drawn is below that of the reference, so the result is a true prefix,
            // possibly empty, and not the whole message.
            return reference_->subdataWithRange(Range {0, random_() % reference_->length()});
        case 2:
            return flipped();
        default:
            return misshapen();
        }
    }

private:
    Ref<Data> randomBytes(size_t length)
    {
        std::vector<uint8_t> bytes(length);
        for (auto& byte : bytes)
            byte = static_cast<uint8_t>(random_());
        return Data::withBytes(std::move(bytes));
    }

    // One to four bytes changed; never into a request to compress, after which the client would
    // have to compress too.
    Ref<Data> flipped()
    {
        while (true) {
            auto copy = MutableData::withData(*reference_);
            // The byte is XORed with 1 to 255. Zero is left out because it would leave the byte as
            // it was.
            for (int flips = 1 + random_() % 4; flips > 0; --flips)
                copy->mutableBytes()[random_() % copy->length()] ^= static_cast<uint8_t>(1 + random_() % 255);
            // A rejected copy is thrown away and the next attempt starts from the undamaged
            // reference, so changes do not pile up.
            if (!asksForCompression(*copy))
                return copy;
        }
    }

    static bool asksForCompression(const Data& message)
    {
        // A damaged message may make extractCommand throw. A message that cannot be read cannot
        // switch compression on either, so a throw counts as no.
        try {
            int command = 0;
            Ref<Object> parameter;
            return extractCommand(message, command, parameter) && command == SRCompressionOnCommand;
        } catch (const std::exception&) {
            return false;
        }
    }

    Ref<Data> misshapen()
    {
        // The value 4 is listed three times among twelve entries, so it is drawn about once in
        // four.
        static const int commands[] = {-4, -1, 0, 1, 2, 3, 4, 4, 4, 5, 8, 12};
        auto target = encodeProxy(root_);
        // The parameters range from none at all to an invocation with a single wrong part, such as
        // a number in place of the selector or the selector and target swapped. Command and
        // parameter are drawn independently, so one shape meets different commands.
        std::vector<Ref<Object>> parameters {
            nullptr,
            "x"_s,
            Data::withString("abc"),
            Number::numberWithInt(5),
            Array::array(),
            Array::withObjects({target}),
            Array::withObjects({target, "echoInt:"_s}),
            Array::withObjects({target, "echoInt:"_s, Array::withObjects({Data::withString("junk")})}),
            Array::withObjects({target, "echoInt:"_s, Array::withObjects({Array::array()})}),
            Array::withObjects({target, "echoInt:"_s, Array::withObjects({"12"_s})}),
            Array::withObjects({target, Number::numberWithInt(4), Array::array()}),
            Array::withObjects({"echoInt:"_s, target, Array::array()}),
            Array::withObjects({Array::withObjects({target, "echoInt:"_s, Array::array()})}),
        };
        int command = commands[random_() % std::size(commands)];
        return messageWithCommand(command, parameters[random_() % parameters.size()].get());
    }

    uint64_t root_;
    Ref<Data> reference_;
    // The fixed seed repeats the same draws in each run, so the round number printed by a failing
    // assertion leads back to the same kind of frame.
    std::mt19937 random_ {20240511};
};

TEST_F(RemotePortTest, RandomAndTruncatedFramesLeaveThePortServing)
{
    ASSERT_NO_FATAL_FAILURE(serve(make<RemotePortEchoRoot>(), EchoProtocol));
    runClient([&] {
        RawClient fuzzer(port);
        ASSERT_TRUE(fuzzer.handle);
        uint64_t root = fuzzer.rootIdentifier();
        ASSERT_NE(root, 0u);
        BadFrames frames(root);
        // Bad frame and echo share one connection, so a port that lost track of where frames begin
        // would fail in that round.
        for (int round = 0; round < 400; ++round) {
            fuzzer.sendMessages({frames.next(round), RawClient::echoMessage(root, round)});
            // A bad frame gets at most one answer, before the answer to the echo.
            auto answer = fuzzer.readAnswer();
            // A non-echo answer decodes to nullopt, which is unequal to any round. Whatever came
            // first is then taken as the answer to the bad frame, and the next one has to be the
            // echo.
            if (RawClient::echoed(answer) != round)
                answer = fuzzer.readAnswer();
            ASSERT_EQ(RawClient::echoed(answer), round) << "round " << round;
        }

        // Clients that end inside a frame, or announce one longer than any message.
        for (std::string_view start : {std::string_view("\0\0\0\x64" "ten bytes!", 14), std::string_view("\xff\xff\xff\xff", 4)}) {
            // The explicit lengths are needed because the first text contains zero bytes, at which
            // a plain C string would end. It announces 100 bytes (hex 64) and delivers 10.
            RawClient broken(port);
            broken.handle->writeData(*Data::withString(start));
            broken.handle->closeFile();
        }

        // A new client must still be accepted after the broken ones, and below the connection that
        // carried the bad frames must still answer.
        auto proxy = connectRoot(port, EchoProtocol);
        ASSERT_TRUE(proxy);
        EXPECT_EQ(intOf(proxy->forwardInvocation(Selector("echoInt:"), {Number::numberWithInt(42)})), 42);
        fuzzer.handle->sendMessage(*RawClient::echoMessage(root, 43));
        EXPECT_EQ(RawClient::echoed(fuzzer.readAnswer()), 43);
    });
    // The server notices closed clients while its loop runs, so the loop is run until the ports
    // are gone instead of checking at once.
    EXPECT_TRUE(runMainLoopUntil([&] { return server->ports().empty(); })) << server->ports().size() << " ports left";
}

// Interleaves two clients. With separate copies the first counts 1, 2, 3 and the second starts at
// 1; a shared object would have given the second client 3.
TEST_F(RemotePortTest, ThreadSecureRootObjectsServeEachClientWithACopy)
{
    auto root = make<RemotePortCopyingRoot>();
    ASSERT_NO_FATAL_FAILURE(serve(root, CopyingProtocol));
    runClient([&] {
        auto first = connectRoot(port, CopyingProtocol);
        auto second = connectRoot(port, CopyingProtocol);
        ASSERT_TRUE(first && second);
        auto increment = [](SRProxy& proxy) { return intOf(proxy.forwardInvocation(Selector("increment"))); };
        EXPECT_EQ(increment(*first), 1);
        EXPECT_EQ(increment(*first), 2);
        EXPECT_EQ(increment(*second), 1);
        EXPECT_EQ(increment(*first), 3);
        // The 0 is a false from onMainThread: the copy is called on a thread other than the main
        // one.
        EXPECT_EQ(intOf(second->forwardInvocation(Selector("onMainThread"))), 0);
    });
    // Two connections made two copies, and calling again through the first did not make another.
    EXPECT_EQ(root->copies, 2);
    EXPECT_EQ(root->count, 0);
}

TEST_F(RemotePortTest, ADisconnectingClientsPortIsRemoved)
{
    ASSERT_NO_FATAL_FAILURE(serve(make<RemotePortEchoRoot>(), EchoProtocol));
    int disconnects = 0;
    // Registered before the client connects, so that its disconnect cannot be missed.
    ObserverToken token = NotificationCenter::defaultCenter().observe(&SRClientDidDisconnectNotification, server.get(), [&](Notification&) { ++disconnects; });
    runClient([&] {
        auto proxy = connectRoot(port, EchoProtocol);
        ASSERT_TRUE(proxy);
        EXPECT_EQ(intOf(proxy->forwardInvocation(Selector("echoInt:"), {Number::numberWithInt(5)})), 5);
    });
    // Waiting for the empty list comes first. The count afterwards must be exactly 1, so a port
    // that reports its end twice fails as well.
    EXPECT_TRUE(runMainLoopUntil([&] { return server->ports().empty(); }));
    EXPECT_EQ(disconnects, 1);
}

// A call holds its connection until the answer comes; one that ends because the server closed
// must not wait for the main thread, which may itself be waiting for that connection.
TEST_F(RemotePortTest, ACallWhoseServerClosesEndsWithoutTheMainThread)
{
    auto root = make<RemotePortHangUpRoot>();
    ASSERT_NO_FATAL_FAILURE(serve(root, HangUpProtocol));
    // The client runs as a bare async task so that the test itself decides when the main loop
    // runs. The text returned tells apart the ways the call can end.
    auto call = std::async(std::launch::async, [&]() -> std::string {
        auto proxy = connectRoot(port, HangUpProtocol);
        if (!proxy)
            return "no root proxy";
        try {
            proxy->forwardInvocation(Selector("hangUp"));
            return "answered";
        } catch (const SRFileHandleReadException&) {
            return "connection lost";
        }
    });
    // The main loop serves the connection until the method has closed it. From then on the loop is
    // left idle, and the client has to find out about the loss by itself.
    ASSERT_TRUE(runMainLoopUntil([&] { return root->hungUp; }));
    EXPECT_TRUE(endsWithoutTheMainLoop(call)) << "the call waited for the main thread";
    EXPECT_EQ(call.get(), "connection lost");
}

// A client that says nothing, or announces a frame and stops inside it, loses its connection once
// the idle or the frame time-out has passed; a client that keeps talking stays.
TEST_F(RemotePortTest, SilentAndStalledClientsAreDroppedAfterTheirTimeOuts)
{
    // Both time-outs are cut to one second before the server starts.
    ScopedUserDefault idle("SRConnectionIdleTimeout", Number::numberWithDouble(1));
    ScopedUserDefault frame("SRFrameTimeout", Number::numberWithDouble(1));
    ASSERT_NO_FATAL_FAILURE(serve(make<RemotePortEchoRoot>(), EchoProtocol));
    runClient([&] {
        RawClient silent(port);
        RawClient stalled(port);
        RawClient talking(port);
        ASSERT_TRUE(silent.handle && stalled.handle && talking.handle);
        stalled.handle->writeData(*Data::withString(std::string_view("\0\0\0\x64" "ten bytes!", 14)));
        uint64_t root = talking.rootIdentifier();
        // Eight calls 250 milliseconds apart last two seconds, twice the idle time-out, while a
        // single pause stays well below it. The talking client survives only if its traffic
        // restarts the time, and by the end the other two are overdue.
        for (int call = 0; call < 8; ++call) {
            std::this_thread::sleep_for(std::chrono::milliseconds(250));
            talking.sendMessages({RawClient::echoMessage(root, call)});
            ASSERT_EQ(RawClient::echoed(talking.readAnswer()), call);
        }
        // A null result means that the connection has ended. If the port had kept it open, the
        // read would run into its own limit and throw instead.
        for (auto* dropped : {&silent, &stalled})
            EXPECT_FALSE(dropped->handle->readDataOfLength(100, 5)) << "the port kept the connection";
    });
}

// A frame's time-out counts from its first byte, however far off the idle time-out is.
TEST_F(RemotePortTest, AClientStoppingInsideAFrameIsDroppedByTheFrameTimeOutAlone)
{
    // With an idle time-out of 600 seconds, a connection lost within the 8 seconds waited below
    // can only have met the frame time-out.
    ScopedUserDefault idle("SRConnectionIdleTimeout", Number::numberWithDouble(600));
    ScopedUserDefault frame("SRFrameTimeout", Number::numberWithDouble(1));
    ASSERT_NO_FATAL_FAILURE(serve(make<RemotePortEchoRoot>(), EchoProtocol));
    runClient([&] {
        RawClient stalled(port);
        // A complete exchange comes first, so the stalled frame is not the first thing the port
        // sees on this connection.
        ASSERT_NE(stalled.rootIdentifier(), 0u);
        stalled.handle->writeData(*Data::withString(std::string_view("\0\0\0\x64" "ten bytes!", 14)));
        EXPECT_FALSE(stalled.handle->readDataOfLength(100, 8)) << "the port kept the connection";
    });
}

// While its clients are connected and silent, a server has nothing to do before their time-outs:
// its main loop sleeps.
TEST_F(RemotePortTest, SilentClientsLeaveTheServersLoopAsleep)
{
    ASSERT_NO_FATAL_FAILURE(serve(make<RemotePortEchoRoot>(), EchoProtocol));
    // Raised on the client thread and polled by the main loop, hence atomic.
    std::atomic<int> served {0};
    std::promise<void> hangUp;
    // The clients stay connected, without sending, until the promise is fulfilled. The future is
    // moved into the task, which waits on it.
    auto clients = std::async(std::launch::async, [&, done = hangUp.get_future()] {
        RawClient first(port);
        RawClient second(port);
        served += first.rootIdentifier() != 0;
        served += second.rootIdentifier() != 0;
        done.wait();
    });
    // Both conditions are needed before measuring: the clients have their answers, and the server
    // lists both ports. Otherwise work left from connecting would be counted as activity.
    bool bothServed = runMainLoopUntil([&] { return served == 2 && server->ports().size() == 2; });
    int busyPasses = 0;
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(1500);
    // Each pass may sleep for the rest of the 1.5 seconds and adds 1 if it found work. A loop that
    // polls its clients would wake early and make the sum positive.
    while (bothServed && std::chrono::steady_clock::now() < end)
        busyPasses += RunLoop::main().runOnce(std::chrono::duration<double>(end - std::chrono::steady_clock::now()).count());
    // Releases the clients before the assertions. A fatal assertion above this point would return
    // while the task still waits, and the destructor of an async future blocks until its task
    // ends, so the test would hang.
    hangUp.set_value();
    clients.get();
    ASSERT_TRUE(bothServed);
    EXPECT_EQ(busyPasses, 0) << "the main loop had work while the clients were silent";
}

TEST_F(RemotePortTest, AClientAtTheConnectionLimitIsServedByClosingTheOneSilentLongest)
{
    // With room for two clients, the third connection forces a choice.
    ScopedUserDefault limit("SRServerConnectionLimit", Number::numberWithInt(2));
    ASSERT_NO_FATAL_FAILURE(serve(make<RemotePortEchoRoot>(), EchoProtocol));
    runClient([&] {
        // The first client speaks before the second even connects, which makes it the one silent
        // longest when the third arrives.
        RawClient first(port);
        ASSERT_NE(first.rootIdentifier(), 0u);
        RawClient second(port);
        ASSERT_NE(second.rootIdentifier(), 0u);
        RawClient third(port);
        EXPECT_NE(third.rootIdentifier(), 0u) << "the third client is served";
        bool closed = false;
        try {
            // The loss may show as an empty read or as a read exception, depending on how the
            // closing reaches this socket. Both count as closed.
            closed = !first.handle->readDataOfLength(100, 5);
        } catch (const SRFileHandleReadException&) {
            closed = true;
        }
        EXPECT_TRUE(closed) << "the client silent longest was closed";
        RawClient fourth(port);
        EXPECT_NE(fourth.rootIdentifier(), 0u);
    });
    EXPECT_TRUE(log.containsText("is closed: the limit of clients is reached"));
}

// Frames are read only while the bytes of all frames being received stay within the limit: the
// second client's frame waits until the first client's frame is complete.
TEST_F(RemotePortTest, FramesWaitWhileTheBytesInFlightAreAtTheirLimit)
{
    // The length without the four-byte header. It also serves as the announced length further
    // down, which requires that a message for the real root is just as long.
    size_t frameLength = RawClient::echoMessage(1, 1)->length();
    // One and a half frames: one fits, two do not. With a frame of 200 bytes the limit is 300, and
    // the 100 left over are too few for the second frame.
    ScopedUserDefault limit("SRBytesInFlightLimit", Number::numberWithLongLong(static_cast<long long>(frameLength * 3 / 2)));
    ASSERT_NO_FATAL_FAILURE(serve(make<RemotePortEchoRoot>(), EchoProtocol));
    runClient([&] {
        RawClient first(port);
        RawClient second(port);
        uint64_t root = first.rootIdentifier();
        ASSERT_NE(root, 0u);
        ASSERT_EQ(second.rootIdentifier(), root);
        auto firstFrame = MutableData::data();
        uint32_t length = htonl(static_cast<uint32_t>(frameLength));
        firstFrame->appendBytes(&length, sizeof length);
        firstFrame->appendData(*RawClient::echoMessage(root, 1));
        // The half includes the length header, so the port already knows the full size of the
        // frame it is waiting for.
        size_t half = firstFrame->length() / 2;
        first.handle->writeData(*firstFrame->subdataWithRange(Range {0, half}));
        // Gives the server time to begin the first frame. Without the pause the second frame might
        // be taken first, and nothing would have to wait.
        std::this_thread::sleep_for(std::chrono::milliseconds(100));

        second.sendMessages({RawClient::echoMessage(root, 2)});
        EXPECT_THROW(second.handle->readDataOfLength(4, 0.5), SRFileHandleTimeoutException) << "the second frame was read while the first held the bytes in flight";
        // Completing the first frame frees its share of the limit, after which the second, sent
        // long before, is read and answered too.
        first.handle->writeData(*firstFrame->subdataWithRange(Range {half, firstFrame->length() - half}));
        EXPECT_EQ(RawClient::echoed(first.readAnswer()), 1);
        EXPECT_EQ(RawClient::echoed(second.readAnswer()), 2);
    });
}

// A hand-written peer plays the server: it answers the root request, records the invocation,
// replies with the stored answer and then waits for the release.
TEST_F(RemotePortTest, AProxySendsTheGoldenInvokeAndReadsTheGoldenAnswer)
{
    std::string sent;
    const std::string answer = goldenFrame("echo-int-7-answer.frame");
    {
        LoopbackServer peer([&](int socket) {
            // The inner read takes the four length bytes, the outer one as many bytes as they
            // announce.
            auto rootRequest = LoopbackServer::readExactly(socket, messageLengthFromData(*Data::withString(LoopbackServer::readExactly(socket, 4).value_or(""))));
            if (!rootRequest)
                return;
            // The identifier has to be 1 because the golden invocation contains its target, and
            // another number would change the bytes compared.
            LoopbackServer::writeAll(socket, framed(*messageWithCommand(SRRootProxyAnswer, Array::withObjects({encodeProxy(1)}).get())));
            auto header = LoopbackServer::readExactly(socket, 4);
            auto body = header ? LoopbackServer::readExactly(socket, messageLengthFromData(*Data::withString(*header))) : std::nullopt;
            // Header and body are joined again, so the comparison covers the length field as well.
            sent = header.value_or("") + body.value_or("");
            LoopbackServer::writeAll(socket, answer);
            // The proxy's release, once it goes.
            LoopbackServer::readExactly(socket, 4);
        });
        auto proxy = connectRoot(peer.port(), EchoProtocol);
        ASSERT_TRUE(proxy);
        EXPECT_EQ(intOf(proxy->forwardInvocation(Selector("echoInt:"), {Number::numberWithInt(7)})), 7);
        // Dropped while the peer is still alive, so that the peer's last read receives the release
        // and its thread can finish.
        proxy = nullptr;
    }
    // Read once the peer's thread has ended.
    EXPECT_EQ(sent, goldenFrame("echo-int-7-invoke.frame", sent));
}

TEST_F(RemotePortTest, APortAnswersTheGoldenInvokeWithTheGoldenAnswer)
{
    ASSERT_NO_FATAL_FAILURE(serve(make<RemotePortEchoRoot>(), EchoProtocol));
    runClient([&] {
        RawClient client(port);
        // The stored invocation addresses identifier 1, so the server must have given exactly that
        // number to its root.
        ASSERT_EQ(client.rootIdentifier(), 1u);
        // The golden file already holds the length header, so it is written as it is and not
        // through sendMessages, which would add a second one.
        client.handle->writeData(*Data::withString(goldenFrame("echo-int-7-invoke.frame")));
        auto answer = client.readFrame();
        EXPECT_EQ(answer, goldenFrame("echo-int-7-answer.frame", answer));
    });
}

TEST_F(RemotePortTest, ServersSkipPortsThatAreTaken)
{
    ASSERT_NO_FATAL_FAILURE(serve(make<RemotePortEchoRoot>(), EchoProtocol));
    // Serving on the exact port that is already taken must give null.
    EXPECT_FALSE(SRConnection::initWithPort(port));
    int nextPort = 0;
    // The first server is still running here, so the search for a free port has to step past it.
    // The number found comes back through nextPort and must agree with what the connection itself
    // reports.
    auto next = SRConnection::createConnectionForObject(make<RemotePortEchoRoot>(), SRProtocol::named(EchoProtocol), nextPort);
    ASSERT_TRUE(next);
    EXPECT_GE(nextPort, SRConnection::FirstServerPort);
    EXPECT_NE(nextPort, port);
    EXPECT_EQ(next->port(), nextPort);
}

} // namespace
