// The map request answered by a remote map-server object, served in this process by a stand-in
// root object over remote messaging. The main thread serves; waiting requests run on a thread of
// their own.

#include "Baserik/Archiving/ExceptionObject.h"
#include "Baserik/MapServices/SRUMNMapRequest.h"
#include "Baserik/Maps/SRHintPath.h"
#include "Baserik/Maps/SRMapLocation.h"
#include "Baserik/Maps/SRMapResponse.h"
#include "Baserik/RemoteMessaging/SRConnection.h"
#include "Baserik/RemoteMessaging/SRProtocol.h"
#include "LogCapture.h"
#include "ObjectAssertions.h"
#include "SocketTestSupport.h"

#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Defaults/UserDefaults.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Values/Data.h"
#include "Platform/Core/Values/Number.h"
#include "Platform/Core/Colors/Color.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

// What the remote map server answers; it keeps the dictionary it was given.
class UMNTestMapServer : public Object {
    OBJECT_CLASS(UMNTestMapServer)
public:
    enum class Behaviour { MakesMaps, MakesNone, Raises };

    Ref<Object> mapWithDictionary(Dictionary* dictionary)
    {
        // Stored before the behaviour is looked at, so a test can see that the request arrived
        // even if the answer is null or an exception. A null value here means that no map was
        // asked for.
        received = dictionary;
        if (behaviour == Behaviour::Raises)
            throw InvalidArgumentException("the map server has no data for this area");
        // The answer only tells whether a map was made. Image, path and visible section are
        // separate messages.
        return behaviour == Behaviour::MakesMaps ? Ref<Object>(Number::numberWithBool(true)) : nullptr;
    }
    Ref<Data> imageData() { return Data::withString("PNG bytes"); }
    Ref<String> imagePath() { return "/tmp/maps/1.png"_s; }
    // The rectangle travels as four flat entries, with integers and doubles mixed, so the reader
    // has to accept either kind of number.
    Ref<Dictionary> visibleMapSection()
    {
        return Dictionary::withEntries({{"rect.origin.x"_s, Number::numberWithDouble(7.5)}, {"rect.origin.y"_s, Number::numberWithDouble(50.25)},
            {"rect.size.width"_s, Number::numberWithInt(1)}, {"rect.size.height"_s, Number::numberWithDouble(0.5)}});
    }

    Behaviour behaviour = Behaviour::MakesMaps;
    Ref<Dictionary> received;
};

// Makes the methods callable by message name. The names have to match the ones the client sends,
// including the colon that stands for the argument.
DEFINE_CLASS(UMNTestMapServer, Object,
    c.method("mapWithDictionary:", &UMNTestMapServer::mapWithDictionary);
    c.method("imageData", &UMNTestMapServer::imageData);
    c.method("imagePath", &UMNTestMapServer::imagePath);
    c.method("visibleMapSection", &UMNTestMapServer::visibleMapSection););

namespace {

class UMNMapRequestTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Port 0 lets the system choose a free port, so runs do not collide; requests must then
        // ask the server for the number. A fatal failure here keeps the test body from running.
        server = SRConnection::initWithPort(0);
        ASSERT_NE(server, nullptr);
        server->setRootObject(root, &umnMapServerProtocol());
    }
    // Also runs after a failed test. The settings belong to the whole process, so a leftover host
    // or port would become the starting value of requests in later tests.
    void TearDown() override
    {
        server = nullptr;
        UserDefaults::standardUserDefaults().removeObjectForKey(*"Durozuzo_IPADDRESS"_s);
        UserDefaults::standardUserDefaults().removeObjectForKey(*"Durozuzo_PORT"_s);
    }

    // The location is not decoration: a request with nothing to fit a rectangle around is never
    // sent to the server.
    Ref<SRUMNMapRequest> requestToServer()
    {
        auto request = make<SRUMNMapRequest>();
        request->setIPAddress("127.0.0.1"_s.get());
        request->setPort(server->port());
        request->addLocationAtLocation(makePoint(8.5, 50));
        return request;
    }

    // Runs the waiting exchange on a thread of its own while this thread serves.
    Ref<SRMapResponse> executeOnClientThread(SRUMNMapRequest& request)
    {
        // The client waits inside executeRequest for answers that only this thread's run loop can
        // give, so the call must not be made here directly. The locals are shared by reference,
        // which is sound because the thread is joined before they go out of scope.
        std::atomic<bool> done {false};
        Ref<SRMapResponse> response;
        std::exception_ptr failure;
        std::thread client([&] {
            try {
                // An exception leaving a thread function would end the process. It is stored
                // instead and thrown again on the calling thread after the join.
                response = request.executeRequest();
            } catch (...) {
                failure = std::current_exception();
            }
            // Set last, after the response or the failure has been written, so whoever sees true
            // also sees the result.
            done = true;
        });
        bool finished = runMainLoopUntil([&] { return done.load(); }, 30);
        // After a timeout the loop keeps serving for up to ten more minutes. The client can only
        // finish while it is being served, and joining straight away could block for good. The
        // test still fails, since the first result is what gets checked.
        if (!finished)
            runMainLoopUntil([&] { return done.load(); }, 600);
        client.join();
        EXPECT_TRUE(finished) << "the exchange did not end within 30 seconds";
        if (failure)
            std::rethrow_exception(failure);
        return response;
    }

    // Held by the fixture as well as handed to the server, so the tests can change its behaviour
    // and read what it received.
    Ref<UMNTestMapServer> root = make<UMNTestMapServer>();
    Ref<SRConnection> server;
};

} // namespace

TEST_F(UMNMapRequestTest, TheRemoteObjectDrawsTheMapDescribedByTheDictionary)
{
    Ref<SRUMNMapRequest> request = requestToServer();
    // The fractions are there on purpose: the dictionary must carry 640 and 480, cut off and not
    // rounded, as 640.7 would otherwise give 641.
    request->setImageSize(makeSize(640.7, 480.2));
    auto nodes = Array::withObjects({SRMapNode::nodeWithPoint(makePoint(8.5, 50)), SRMapNode::nodeWithPoint(makePoint(8.75, 50.5))});
    // The second path has neither nodes nor colour and must still arrive as a track, so tracks
    // keep matching paths by index.
    request->addHintPaths(Array::withObjects({SRHintPath::pathWithArray(nodes, Color::colorWithDeviceRed(1, 0, 0, 1).get()),
                                                 SRHintPath::pathWithArray(Array::array(), nullptr)})
                              .get());

    Ref<SRMapResponse> response = executeOnClientThread(*request);
    ASSERT_NE(response, nullptr);
    EXPECT_EQ(request->mapResponse(), response);
    EXPECT_EQ(response->imageData()->view(), "PNG bytes");
    EXPECT_EQ(response->imagePath()->utf8(), "/tmp/maps/1.png");
    EXPECT_EQ(response->visibleMapSection(), makeRect(7.5, 50.25, 1, 0.5));
    EXPECT_EQ(request->visibleMapSection(), makeRect(7.5, 50.25, 1, 0.5));

    Ref<Dictionary> sent = root->received;
    ASSERT_NE(sent, nullptr);
    const Rect& visible = request->visibleRect();
    // Both sides are narrowed to float before comparing, so digits lost by sending
    // single-precision numbers do not fail the test.
    auto singlePrecisionOf = [&](const char* key) { return as<Number>(sent->objectForKey(key))->floatValue(); };
    EXPECT_EQ(singlePrecisionOf("lowerLeftX"), static_cast<float>(visible.minX()));
    EXPECT_EQ(singlePrecisionOf("lowerLeftY"), static_cast<float>(visible.minY()));
    EXPECT_EQ(singlePrecisionOf("upperRightX"), static_cast<float>(visible.maxX()));
    EXPECT_EQ(singlePrecisionOf("upperRightY"), static_cast<float>(visible.maxY()));
    EXPECT_TRUE(equalObjects(sent->objectForKey("width"), Number::numberWithInt(640).get()));
    EXPECT_TRUE(equalObjects(sent->objectForKey("height"), Number::numberWithInt(480).get()));
    auto* tracks = as<Array>(sent->objectForKey("tracks"));
    ASSERT_NE(tracks, nullptr);
    ASSERT_EQ(tracks->count(), 2u);
    auto* track = as<Dictionary>(tracks->objectAtIndex(0));
    // The colour components are scaled from 0..1 to 0..255 and joined as red, green, blue and
    // alpha, so opaque red gives 255_0_0_255.
    EXPECT_TRUE(equalObjects(track->objectForKey("colorString"), "255_0_0_255"_s.get()));
    EXPECT_TRUE(equalObjects(track->objectForKey("dominantColorName"), "red"_s.get()));
    auto* points = as<Array>(track->objectForKey("points"));
    ASSERT_EQ(points->count(), 2u);
    EXPECT_TRUE(equalObjects(points->objectAtIndex(1),
        Dictionary::withEntries({{"x"_s, Number::numberWithDouble(8.75)}, {"y"_s, Number::numberWithDouble(50.5)}}).get()));
    auto* withoutNodes = as<Dictionary>(tracks->objectAtIndex(1));
    EXPECT_EQ(as<Array>(withoutNodes->objectForKey("points"))->count(), 0u) << "a path without nodes still gives a track";
    EXPECT_EQ(withoutNodes->objectForKey("colorString"), nullptr) << "a path without colour has none";
    auto* locations = as<Array>(sent->objectForKey("locations"));
    ASSERT_NE(locations, nullptr);
    ASSERT_EQ(locations->count(), 1u);
    // A location arrives as an SRMapLocation object, whereas the points of a track arrive as plain
    // dictionaries with x and y.
    EXPECT_EQ(as<SRMapLocation>(locations->objectAtIndex(0))->point(), makePoint(8.5, 50));
}

TEST_F(UMNMapRequestTest, SuppressedLocationsAndPortsFromTheSettings)
{
    // Zero and negative ports both mean "use the setting". The real port of the server is stored
    // there, so an answer proves that the setting was used.
    UserDefaults::standardUserDefaults().setObjectForKey(Number::numberWithInt(server->port()).get(), *"Durozuzo_PORT"_s);
    for (int32_t port : {0, -5}) {
        Ref<SRUMNMapRequest> request = requestToServer();
        request->setPort(port);
        request->setSuppressLocations(true);
        // Cleared in each round, so the second one cannot pass on the dictionary left by the
        // first.
        root->received = nullptr;
        EXPECT_NE(executeOnClientThread(*request), nullptr) << "port " << port << " stands for the setting";
        ASSERT_NE(root->received, nullptr);
        EXPECT_EQ(root->received->objectForKey("locations"), nullptr);
    }
}

TEST_F(UMNMapRequestTest, HostAndPortOfANewRequest)
{
    // Created before the settings exist, so it starts with the default host. The second request
    // reads them when it is created, and the first one takes them over only when
    // updateRequestVector is called.
    auto unset = make<SRUMNMapRequest>();
    EXPECT_EQ(unset->ipaddress()->utf8(), "localhost");
    UserDefaults::standardUserDefaults().setObjectForKey("maps.example"_s.get(), *"Durozuzo_IPADDRESS"_s);
    // Stored as a string, unlike the number in the previous test; the request must turn it into
    // 4711 all the same.
    UserDefaults::standardUserDefaults().setObjectForKey("4711"_s.get(), *"Durozuzo_PORT"_s);
    auto request = make<SRUMNMapRequest>();
    EXPECT_EQ(request->ipaddress()->utf8(), "maps.example");
    EXPECT_EQ(request->port(), 4711);
    unset->updateRequestVector();
    EXPECT_EQ(unset->ipaddress()->utf8(), "maps.example");
}

TEST_F(UMNMapRequestTest, NoMapAndNoRectangleGiveNoResponse)
{
    LogCapture log;
    root->behaviour = UMNTestMapServer::Behaviour::MakesNone;
    Ref<SRUMNMapRequest> request = requestToServer();
    EXPECT_EQ(executeOnClientThread(*request), nullptr);

    root->behaviour = UMNTestMapServer::Behaviour::MakesMaps;
    root->received = nullptr;
    // Built by hand, since requestToServer would add a location. Without one there is no
    // rectangle, and the server must not be contacted at all, which the null in received shows.
    auto empty = make<SRUMNMapRequest>();
    empty->setIPAddress("127.0.0.1"_s.get());
    empty->setPort(server->port());
    EXPECT_EQ(executeOnClientThread(*empty), nullptr) << "nothing to fit the rectangle around";
    EXPECT_EQ(root->received, nullptr);
}

TEST_F(UMNMapRequestTest, TheBackgroundExchangeReportsOnTheMainThread)
{
    struct Outcome {
        UMNTestMapServer::Behaviour behaviour;
        const char* notification;
        bool exception;
    };
    // A null answer and an exception end in the same notification. Only the "exception" entry in
    // the user info tells them apart.
    for (const Outcome& outcome : {Outcome {UMNTestMapServer::Behaviour::MakesMaps, "SRMapRequestResponseAvailableNotificationName", false},
             Outcome {UMNTestMapServer::Behaviour::MakesNone, "SRMapRequestServerDidDisconnectNotificationName", false},
             Outcome {UMNTestMapServer::Behaviour::Raises, "SRMapRequestServerDidDisconnectNotificationName", true}}) {
        root->behaviour = outcome.behaviour;
        Ref<SRUMNMapRequest> request = requestToServer();
        std::vector<std::string> names;
        Ref<Dictionary> userInfo;
        bool onMainThread = false;
        std::vector<Ref<Object>> tokens;
        // Both names are observed before the request is sent, so neither notification can be
        // missed and a wrong one shows up in the list. Passing the request as the object limits
        // the observers to this round's notifications.
        for (const Key* name : {&SRMapRequestResponseAvailableNotificationName, &SRMapRequestServerDidDisconnectNotificationName}) {
            tokens.push_back(NotificationCenter::defaultCenter().addObserverForName(name, request.get(), [&](Notification& notification) {
                names.push_back(notification.name()->utf8());
                userInfo = notification.userInfo();
                onMainThread = RunLoop::isMainThread();
            }));
        }
        EXPECT_TRUE(request->sendRequest());
        // The wait also does the work: this loop serves the remote calls of the exchange and
        // delivers the notification.
        EXPECT_TRUE(runMainLoopUntil([&] { return !names.empty(); }, 30));
        // The blocks capture locals of this round by reference, so they must be removed before the
        // round ends.
        for (const Ref<Object>& token : tokens)
            NotificationCenter::defaultCenter().removeObserver(token.get());
        EXPECT_EQ(names, std::vector<std::string> {outcome.notification});
        EXPECT_TRUE(onMainThread);
        // The user info may be missing altogether, so it is tested before the lookup.
        auto* exception = userInfo ? as<ExceptionObject>(userInfo->objectForKey("exception")) : nullptr;
        EXPECT_EQ(exception != nullptr, outcome.exception) << outcome.notification;
        if (exception) {
            EXPECT_EQ(exception->reason()->utf8(), "the map server has no data for this area");
        }
        // One remaining reference is the local one. The exchange thread may hold its own a little
        // longer than the notification takes to arrive, hence a wait instead of a single check.
        EXPECT_TRUE(runMainLoopUntil([&] { return request->retainCount() == 1; })) << "the exchange thread lets the request go";
    }
}
