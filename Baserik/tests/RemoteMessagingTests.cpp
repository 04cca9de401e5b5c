// Remote messaging between two processes: this test process is the client, the program
// RemoteTestServer (tests/server) the server.

#include "server/RemoteTestProtocols.h"

#include "Baserik/Archiving/SRArchiver.h"
#include "Baserik/RemoteMessaging/SRConnection.h"
#include "Baserik/RemoteMessaging/SRMessage.h"
#include "Baserik/RemoteMessaging/SRProxy.h"
#include "HandMadeArchives.h"
#include "LogCapture.h"
#include "SocketTestSupport.h"

#include "Platform/Core/Collections/Set.h"
#include "Platform/Core/Processes/Task.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>
#include <unistd.h>

namespace {

// An invoke of the shared array this deep is 859 bytes; described in full it took 245 MB.
constexpr int SharedArrayDepth = 20;

Ref<Object> intNumber(int value) { return Number::numberWithInt(value); }

std::string stringText(const Ref<Object>& object)
{
    // The cast gives null for a missing object as well as for another type, so a wrong answer
    // shows up as readable text in the failed comparison.
    auto text = as<String>(object);
    return text ? text->utf8() : "(not a string)";
}

// The server program, started for one test and ended with it.
class RemoteServerProcess {
public:
    // The server finds its bundles (the compression bundle) under the root prefix.
    explicit RemoteServerProcess(const std::string& rootPrefix = TEST_BINARY_DIR "/testroot")
    {
        // The process identifier keeps test programs running side by side apart, and the counter
        // does so for several servers in one program: the second server of process 4711 gets
        // RemoteTestServer-4711-2.
        portFile_ = std::filesystem::temp_directory_path() / ("RemoteTestServer-" + std::to_string(getpid()) + "-" + std::to_string(++started_));
        // A file left over from an earlier process with the same identifier would otherwise be
        // read by launch() as this server's port.
        std::filesystem::remove(portFile_);
        auto environment = MutableDictionary::withDictionary(*ProcessInfo::processInfo().environment());
        // The server inherits the test's whole environment; only the root prefix is replaced, and
        // only in this copy.
        environment->setObjectForKey(String::withUTF8(rootPrefix).get(), "TESSARINE_ROOT");
        task_ = make<Task>();
        task_->setLaunchPath(String::withUTF8(REMOTE_TEST_SERVER));
        task_->setArguments(Array::withObjects({String::withUTF8(portFile_.string())}));
        task_->setEnvironment(environment);
        task_->setCapturesStandardOutput(true);
    }
    ~RemoteServerProcess()
    {
        if (task_->isRunning())
            task_->terminate();
        // The wait comes before the file is removed, so that a server still shutting down cannot
        // write it again afterwards.
        task_->waitUntilExit();
        std::filesystem::remove(portFile_);
    }
    // A copy would share the task and the port file, and its destructor would end the server while
    // the first object still needs it.
    RemoteServerProcess(const RemoteServerProcess&) = delete;
    RemoteServerProcess& operator=(const RemoteServerProcess&) = delete;

    // The server's port; 0 when it did not start within ten seconds.
    int launch()
    {
        std::string error;
        if (!task_->launch(&error)) {
            ADD_FAILURE() << "cannot start " REMOTE_TEST_SERVER ": " << error;
            return 0;
        }
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (std::chrono::steady_clock::now() < deadline && task_->isRunning()) {
            int port = 0;
            // The server announces its port through the file. Reading a number fails while the
            // file is missing or empty, and the loop then tries again after 10 ms. It also stops
            // early when the server has exited, instead of waiting out the ten seconds.
            if (std::ifstream(portFile_) >> port)
                return port;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return 0;
    }

    bool hasEnded() const { return !task_->isRunning(); }

private:
    static inline int started_ = 0;
    std::filesystem::path portFile_;
    Ref<Task> task_;
};

// Each test gets a fresh server process, one connection to it and the proxy of its root object.
// Counts kept in the server therefore start anew in every test.
class RemoteMessagingTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { defineRemoteTestProtocols(); }

    void SetUp() override
    {
        port = server.launch();
        // A failed ASSERT in SetUp makes GoogleTest skip the test body, so the tests can use
        // connection and root without checking them.
        ASSERT_GE(port, SRConnection::FirstServerPort);
        connection = SRConnection::initWithPort(port, *"localhost"_s);
        ASSERT_TRUE(connection);
        root = connection->rootProxy();
        ASSERT_TRUE(root);
        root->setProtocolForProxy(SRProtocol::named(RemoteTestProtocolName));
    }

    // Sends a selector to the server's root object. A null argument is allowed and arrives as nil;
    // a one-way call returns null.
    Ref<Object> call(const char* selector, const std::vector<Ref<Object>>& arguments = {})
    {
        return root->forwardInvocation(Selector(selector), arguments);
    }

    // The exception name the call raises; empty when it raises none.
    std::string raisedName(const std::function<void()>& call)
    {
        // Only the platform's Exception is turned into a name; anything else that is thrown goes
        // on to GoogleTest and fails the test.
        try {
            call();
        } catch (const Exception& exception) {
            return exception.name();
        }
        return {};
    }

    // Members are destroyed in reverse order, so the proxy and the connection go before the server
    // process is ended. Keep the server first.
    RemoteServerProcess server;
    int port = 0;
    Ref<SRConnection> connection;
    Ref<SRProxy> root;
};

TEST_F(RemoteMessagingTest, CallsCrossIntactWithAndWithoutCompression)
{
    // The uncompressed pass must come first: both passes share one connection, and compression is
    // switched on for it but never off again.
    for (bool compressed : {false, true}) {
        SCOPED_TRACE(compressed ? "compressed" : "uncompressed");
        if (compressed) {
            TestRootPrefix bundles;
            connection->setUseCompression(true);
            ASSERT_TRUE(connection->useCompression()) << "SRZlibBundle.bundle is built into " TEST_BINARY_DIR "/testroot/Library/Bundles";
        }
        EXPECT_EQ(connection->remotePointerSize(), 8);

        EXPECT_EQ(stringText(call("describeInt:char:", {intNumber(-7), Number::numberWithChar('x')})), "-7 x");
        EXPECT_EQ(intOf(call("isNil:", {nullptr})), 1);
        EXPECT_EQ(intOf(call("isNil:", {"text"_s})), 0);

        auto reversed = as<Array>(call("reversedStrings:", {Array::withObjects({"eins"_s, "zwei"_s, "drei ü"_s})}));
        ASSERT_TRUE(reversed);
        EXPECT_TRUE(reversed->isEqual(Array::withObjects({"drei ü"_s, "zwei"_s, "eins"_s}).get())) << descriptionOf(reversed.get())->utf8();

        // A result that cannot be archived arrives as a proxy whose messages reach the server's
        // object; passed back, it names that object again.
        auto counter = as<SRProxy>(call("counter"));
        ASSERT_TRUE(counter && counter->isRemoteProxy());
        // Both passes expect 1 and then 2, so the second pass must be given a new counter and not
        // the one already raised to 3.
        EXPECT_EQ(intOf(counter->forwardInvocation(Selector("increment"))), 1);
        EXPECT_EQ(intOf(counter->forwardInvocation(Selector("increment"))), 2);
        // The proxy goes back as an argument and the server raises the same counter, so the count
        // continues from 2 to 3.
        EXPECT_EQ(intOf(call("incrementCounter:", {counter})), 3);

        try {
            call("failWithName:reason:", {"RemoteTestFailure"_s, "raised on purpose in the server"_s});
            ADD_FAILURE() << "the server's exception was not raised again";
        } catch (const Exception& exception) {
            EXPECT_EQ(exception.name(), "RemoteTestFailure");
            EXPECT_EQ(exception.reason().utf8(), "raised on purpose in the server");
        }

        // A one-way call gets no answer, so the next call reads its own.
        EXPECT_FALSE(call("noteValue:", {intNumber(compressed ? 31 : 13)}));
        // The two passes note different values, so a value left from the first pass cannot satisfy
        // the second.
        EXPECT_EQ(intOf(call("lastNotedValue")), compressed ? 31 : 13);
    }
}

TEST_F(RemoteMessagingTest, CompressionStaysOffWhenTheServerCannotCompress)
{
    // With the temporary folder as its root prefix, this server does not find the compression
    // bundle. The server of the fixture runs beside it unused.
    RemoteServerProcess serverWithoutBundles(std::filesystem::temp_directory_path().string());
    int otherPort = serverWithoutBundles.launch();
    ASSERT_GE(otherPort, SRConnection::FirstServerPort);
    auto other = SRConnection::initWithPort(otherPort, *"127.0.0.1"_s);
    ASSERT_TRUE(other);
    // The client gets the test prefix with the bundle, so it is the server's side that keeps
    // compression off.
    TestRootPrefix bundles;
    LogCapture log;
    other->setUseCompression(true);
    EXPECT_FALSE(other->useCompression());
    EXPECT_TRUE(log.contains("use compression: 0"));
    auto otherRoot = other->rootProxy();
    ASSERT_TRUE(otherRoot);
    otherRoot->setProtocolForProxy(SRProtocol::named(RemoteTestProtocolName));
    // The refused switch must leave the connection usable: both ends have to agree on plain
    // messages for this answer to be readable.
    EXPECT_EQ(stringText(otherRoot->forwardInvocation(Selector("describeInt:char:"), {intNumber(0), Number::numberWithChar('z')})), "0 z");
}

TEST_F(RemoteMessagingTest, SelectorsOutsideTheProtocolAreRefused)
{
    // Refused in the client: its protocol lacks the selector, nothing is sent.
    EXPECT_EQ(raisedName([&] { call("notServed"); }), "UnrecognizedSelectorException");
    // Refused by the server: the object is not served under a protocol with that selector.
    root->setProtocolForProxy(SRProtocol::named(RemoteTestWideProtocolName));
    // The wider protocol lets the selector pass the client's own check, so this time the refusal
    // comes back from the server under the same exception name.
    EXPECT_EQ(raisedName([&] { call("notServed"); }), "UnrecognizedSelectorException");
    // The root proxy still carries the wider protocol here, so that protocol has to list
    // refusedCalls too. The 0 shows that the refused operation was not run.
    EXPECT_EQ(intOf(call("refusedCalls")), 0);
}

TEST_F(RemoteMessagingTest, ArgumentsThatCannotCrossRaiseBeforeAnythingIsSent)
{
    // A second connection to the same server: its counter lives in the right process, yet its
    // proxy must be refused on the first connection.
    auto other = SRConnection::initWithPort(port, *"127.0.0.1"_s);
    ASSERT_TRUE(other);
    auto otherRoot = other->rootProxy();
    ASSERT_TRUE(otherRoot);
    otherRoot->setProtocolForProxy(SRProtocol::named(RemoteTestProtocolName));
    auto counterOfOtherConnection = otherRoot->forwardInvocation(Selector("counter"));

    struct Case {
        const char* what;
        Ref<Object> argument;
    };
    for (const auto& [what, argument] : std::vector<Case> {
             {"an object that is not archivable", make<Object>()},
             {"a set", Set::withObjects({"a"_s})},
             {"a proxy of another connection", counterOfOtherConnection},
         }) {
        LogCapture log;
        EXPECT_EQ(raisedName([&] { call("isNil:", {argument}); }), "SRGeneralException") << what;
    }
    // Had part of a refused call been sent, the stream would be out of step and this call would
    // not get its own answer.
    EXPECT_EQ(stringText(call("describeInt:char:", {intNumber(5), Number::numberWithChar('y')})), "5 y");
}

TEST_F(RemoteMessagingTest, ReleasesDropTheServersRegistrationAfterTheLastProxy)
{
    auto first = as<SRProxy>(call("counter"));
    ASSERT_TRUE(first);
    // The same object handed out again crosses under the same identifier.
    auto second = as<SRProxy>(call("echoCounter:", {first}));
    ASSERT_TRUE(second);
    EXPECT_TRUE(second->remoteObjectAsData()->isEqual(first->remoteObjectAsData().get()));
    // Two proxies now stand for one server object, so it is counted once.
    EXPECT_EQ(intOf(call("liveCounters")), 1);

    // Dropping one of two proxies must not release the object, since the other still reaches it.
    // Only when second goes as well does the count fall to 0.
    first = nullptr;
    EXPECT_EQ(intOf(second->forwardInvocation(Selector("increment"))), 1);
    EXPECT_EQ(intOf(call("liveCounters")), 1);
    second = nullptr;
    EXPECT_EQ(intOf(call("liveCounters")), 0);

    // A proxy whose remote object was cleared sends no release.
    auto kept = as<SRProxy>(call("counter"));
    kept->clearRemoteObject();
    kept = nullptr;
    // The server was not told that the proxy is gone, so its counter stays registered.
    EXPECT_EQ(intOf(call("liveCounters")), 1);
}

TEST_F(RemoteMessagingTest, RegisteringAProcessTellsTheApplicationItsPort)
{
    // This process becomes a server on a port of its own and reports it to the one already
    // listening at the given port. The application path and the new port arrive there as one text,
    // path=port.
    auto registered = SRConnection::registerProcessAtPort(port, *"localhost"_s, *"/Applications/Editor.app"_s, make<Object>(), nullptr);
    ASSERT_TRUE(registered);
    EXPECT_TRUE(registered->isServer());
    EXPECT_GE(registered->port(), SRConnection::FirstServerPort);
    EXPECT_NE(registered->port(), port);
    EXPECT_EQ(stringText(call("registeredApplication")), "/Applications/Editor.app=" + std::to_string(registered->port()));
}

TEST_F(RemoteMessagingTest, AConnectionLostDuringACallRaisesInTheCaller)
{
    LogCapture log;
    // The server quits while the client waits for the answer, so the failed read must surface as
    // an exception and not as a null result.
    EXPECT_EQ(raisedName([&] { call("quitWithoutAnswer"); }), "SRFileHandleReadException");
    // The connection can close before the process is seen to have ended, hence the wait instead of
    // a single check.
    EXPECT_TRUE(runMainLoopUntil([&] { return server.hasEnded(); }));
}

// An array whose two elements are one array, and so on down: archived, each level is written
// once, so the message stays small, but a description of it lists every path.
Ref<Object> deeplySharedArray(int depth)
{
    Ref<Object> level = "leaf"_s;
    // Each step wraps the previous level twice. Depth 20 makes 20 arrays and one string, but 2^20
    // = 1,048,576 paths to the leaf, which is what a full description would walk. Depth 0 returns
    // the leaf itself.
    for (int step = 0; step < depth; ++step)
        level = Array::withObjects({level, level});
    return level;
}

// A message that is small on the wire but would describe itself to hundreds of megabytes is
// answered at once, in bounded memory, in every place where a port reports what it cannot use.
TEST_F(RemoteMessagingTest, AParameterThatWouldDescribeItselfToMegabytesIsAnsweredAtOnce)
{
    auto shared = deeplySharedArray(SharedArrayDepth);
    // Built by hand in the order in which a message is read: command, kind, parameter. Kind 'e'
    // announces an exception, while the parameter is an array, a mix that messageWithCommand is
    // not used for here.
    SRArchiver exceptionKind;
    exceptionKind.encodeInt(SRInvokeCommand);
    exceptionKind.encodeChar('e');
    exceptionKind.encodeObject(shared);
    struct Case {
        const char* what;
        Ref<Data> message;
        // False where the server sends nothing back; waiting for an answer to such a message would
        // block the test.
        bool answered;
    };
    std::vector<Case> cases {
        {"an invoke", messageWithCommand(SRInvokeCommand, shared.get()), true},
        {"a release", messageWithCommand(SRReleaseCommand, shared.get()), false},
        {"an exception message carrying no exception", exceptionKind.serializedRepresentation(), false},
    };
    // A process's peak never falls, so the difference from this first reading shows what the
    // messages below cost the server, even if it frees the memory again.
    int peakBefore = intOf(call("peakResidentKilobytes"));
    // A bare socket sends the prepared messages as they are, without the checks that a proxy makes
    // before a call.
    auto peer = SRFileHandle::initAsClientAtAddress("127.0.0.1"_s.get(), port, SRFileHandle::TCP, 10);
    ASSERT_TRUE(peer);
    for (const auto& [what, message, answered] : cases) {
        SCOPED_TRACE(what);
        EXPECT_LT(message->length(), 1024u);
        // The second argument says that no answer is expected, so it is the opposite of answered.
        auto answer = peer->responseForRequest(*message, !answered);
        if (!answered)
            continue;
        ASSERT_TRUE(answer);
        try {
            int command = 0;
            Ref<Object> parameter;
            // The answer carries an exception, which extractCommand raises here; reaching the next
            // line means that the server accepted the parameter.
            extractCommand(*answer, command, parameter);
            ADD_FAILURE() << "answered without an exception";
        } catch (const Exception& exception) {
            EXPECT_EQ(exception.name(), "SRGeneralException");
            // The reason must stay short too, since a full description placed in it would travel
            // back over the wire.
            EXPECT_LT(exception.reason().utf8().size(), 1024u) << exception.reason().utf8().substr(0, 200);
        }
    }
    // The port has read every message and goes on answering.
    auto rootAnswer = peer->responseForRequest(*messageWithCommand(SRRootProxyCommand, nullptr));
    int command = 0;
    Ref<Object> parameter;
    // This answer also proves that the unanswered messages were read to their end: a leftover byte
    // or an unexpected answer would spoil the exchange.
    ASSERT_TRUE(rootAnswer && extractCommand(*rootAnswer, command, parameter));
    EXPECT_EQ(command, SRRootProxyAnswer);
    // The limit is 65,536 kB, or 64 MB: room for ordinary growth, but far below the 245 MB that
    // one full description took.
    EXPECT_LT(intOf(call("peakResidentKilobytes")) - peakBefore, 64 * 1024) << "kilobytes more at the server's peak";
}

TEST_F(RemoteMessagingTest, ArraysThatContainThemselvesAreRefusedAndTheServerServesOn)
{
    // An array that contains itself: identifier 0, its count "1", then identifier 0 again.
    auto selfContaining = versionedArchive("(0,1,0)", "{NSArray=1;NSString=0;}", "({c=0;i=1;l=1;},{c=1;i=0;})", "1");
    // The same array as the parameter of an invoke message (command "4", kind "p").
    auto selfContainingMessage = versionedArchive("(0,1,2,3,2)", "{NSArray=1;NSString=0;}",
        "({c=0;i=0;l=1;},{c=0;i=1;l=1;},{c=0;i=3;l=1;},{c=1;i=2;})", "4p1");
    int command = 0;
    Ref<Object> parameter;
    // Reading is refused in this process first, with no server involved; the same exception name
    // is expected from the server below.
    EXPECT_EQ(raisedName([&] { extractCommand(*selfContainingMessage, command, parameter); }), "SRArchiveException");

    // As an argument, the server's reader refuses it and answers with the exception.
    auto invoke = messageWithCommand(SRInvokeCommand,
        Array::withObjects({root->remoteObjectAsData(), "isNil:"_s, Array::withObjects({selfContaining})}).get());
    // The message goes straight to the link because a normal call would have its arguments
    // archived by the writer, which refuses such an array. The outer invoke is sound and only the
    // archived argument inside it is circular, so the server knows the command and can answer.
    auto answer = root->link()->exchange(*invoke, false);
    ASSERT_TRUE(answer);
    EXPECT_EQ(raisedName([&] { extractCommand(*answer, command, parameter); }), "SRArchiveException");

    // As the whole message, the server drops it unanswered and goes on reading.
    root->link()->exchange(*selfContainingMessage, true);
    // If the server had answered the dropped message, this call would read that answer instead of
    // its own.
    EXPECT_EQ(stringText(call("describeInt:char:", {intNumber(3), Number::numberWithChar('c')})), "3 c");
    EXPECT_FALSE(server.hasEnded());

    // The writer refuses such an array before anything is sent.
    auto array = MutableArray::array();
    array->addObject(array.get());
    EXPECT_EQ(raisedName([&] { call("isNil:", {array}); }), "SRArchiveException");
    // Emptied, the very same array crosses without trouble: it is refused for what it contains,
    // and the refusal leaves nothing behind on the connection.
    array->removeAllObjects();
    EXPECT_EQ(intOf(call("isNil:", {array})), 0);
}

TEST(RemoteMessage, IsAnArchiveOfCommandKindAndParameter)
{
    // Ident text, class index and content text of an archive with the strings "8" and "p" and
    // a missing object.
    auto expected = versionedArchive("(0,1,\"<nil>\")", "{NSString=0;}",
        "({c=0;i=0;l=1;},{c=0;i=1;l=1;},{className=\"<nil>\";})", "8p");

    auto message = messageWithCommand(SRUnknownCommandAnswer, nullptr);
    // The comparison is byte for byte because both processes must agree on this form. A change in
    // the order of entries or in the text of a missing object fails here.
    EXPECT_EQ(message->view(), expected->view());

    int command = 0;
    // Starts out non-null so that the check below can tell a parameter set to null from one left
    // untouched.
    Ref<Object> parameter = "unchanged"_s;
    EXPECT_TRUE(extractCommand(*message, command, parameter));
    EXPECT_EQ(command, 8);
    EXPECT_FALSE(parameter);
}

TEST(RemoteMessage, ExceptionsTravelAndNonArchivesRaiseCannotUnarchive)
{
    int command = 0;
    Ref<Object> parameter;
    try {
        // An exception given as the parameter is not handed back through parameter; extractCommand
        // raises it with its name and reason intact.
        extractCommand(*messageWithCommand(SRInvokeAnswer, Exception("SRTestException", "the reason")), command, parameter);
        ADD_FAILURE() << "no exception raised";
    } catch (const Exception& exception) {
        EXPECT_EQ(exception.name(), "SRTestException");
        EXPECT_EQ(exception.reason().utf8(), "the reason");
    }
    LogCapture log;
    // The text "no archive" has ten characters, which is the length expected in the log line.
    EXPECT_THROW(extractCommand(*Data::withString("no archive"), command, parameter), CANNOTUNARCHIVEEXCEPTION);
    EXPECT_TRUE(log.contains("We could not unarchive data of length 10! Raising CANNOTUNARCHIVEEXCEPTION ..."));
}

TEST(RemoteMessage, DataArchivesAndUnarchivesObjects)
{
    auto array = Array::withObjects({"eins"_s, Number::numberWithInt(2), Data::withString("drei")});
    auto archive = archivedObject(array.get());
    ASSERT_TRUE(archive);
    auto read = unarchivedObject(*archive);
    EXPECT_TRUE(read && read->isEqual(array.get())) << (read ? descriptionOf(read.get())->utf8() : "nil");
    EXPECT_FALSE(archivedObject(nullptr));
    // Unlike extractCommand, unarchivedObject answers unreadable data with null and does not
    // raise, so its callers have to check the result.
    EXPECT_FALSE(unarchivedObject(*Data::withString("no archive")));
}

TEST(RemoteMessage, LocalObjectIdentifiersNameObjectsOfThisProcess)
{
    auto object = make<Object>();
    auto other = make<Object>();
    auto proxy = SRProxy::initWithLocal(object, nullptr);
    ASSERT_TRUE(proxy->localObjectIdentifier());
    // The identifier depends on the object alone: the proxy, made here without a connection, and
    // the static function must agree on it.
    EXPECT_EQ(proxy->localObjectIdentifier(), SRProxy::localObjectIdentifierForObject(object.get()));
    EXPECT_NE(SRProxy::localObjectIdentifierForObject(object.get()), SRProxy::localObjectIdentifierForObject(other.get()));
    EXPECT_EQ(SRProxy::localObjectIdentifierForObject(nullptr), std::nullopt);
}

TEST(RemoteMessage, IdentifiersAreEightBytesLittleEndian)
{
    // All eight bytes differ, so any swap would show. The lowest byte, 0x08, goes first.
    auto bytes = encodeProxy(0x0102030405060708ull);
    EXPECT_EQ(bytes->view(), std::string_view("\x08\x07\x06\x05\x04\x03\x02\x01", 8));
    EXPECT_EQ(decodeProxy(*bytes), 0x0102030405060708ull);
    // Four bytes are no identifier, so decoding yields nothing instead of a number padded with
    // zeros.
    EXPECT_EQ(decodeProxy(*Data::withString("1234")), std::nullopt);
}

TEST(RemoteProtocol, RefusesOperationsThatCannotCross)
{
    struct Case {
        const char* what;
        SRProtocol::MethodDescription method;
    };
    // The signature is derived from the C++ function type in the template argument. That is why a
    // type that cannot cross, or one int for the two colons of "take:and:", is already known when
    // the protocol is defined.
    for (const auto& [what, method] : std::vector<Case> {
             {"a double argument", SRProtocol::method<void(double)>("takeDouble:")},
             {"a 64-bit result", SRProtocol::method<long long()>("longLongResult")},
             {"a selector argument", SRProtocol::method<void(Selector)>("takeSelector:")},
             {"fewer arguments than the selector has", SRProtocol::method<void(int)>("take:and:")},
             {"a one-way operation with a result", [] {
                  auto oneway = SRProtocol::method<int()>("answerOneway");
                  // The function type cannot express one-way, so the flag is set by hand; together
                  // with the int result it makes the contradiction to be refused.
                  oneway.signature.oneway = true;
                  return oneway;
              }()},
         })
        EXPECT_THROW(SRProtocol::define(std::string("RefusedProtocol ") + what, {method}), InvalidArgumentException) << what;

    // Named afresh in each run, since definitions live as long as the process.
    static int runs = 0;
    std::string name = "AcceptedProtocol" + std::to_string(++runs);
    const auto& accepted = SRProtocol::define(name, {SRProtocol::method<float(bool, unsigned char, short, unsigned)>("a:b:c:d:")});
    // Comparing addresses shows that define returns the registered protocol itself and that a
    // lookup by name finds that one object.
    EXPECT_EQ(SRProtocol::named(name), &accepted);
    EXPECT_TRUE(accepted.signatureForSelector(Selector("a:b:c:d:")));
    EXPECT_FALSE(accepted.signatureForSelector(Selector("description")));
    // The name is taken by now, so a second definition raises and does not replace the first.
    EXPECT_THROW(SRProtocol::define(name, {}), InvalidArgumentException);
}

} // namespace
