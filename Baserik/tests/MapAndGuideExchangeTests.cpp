// Map, route and locate requests against a stand-in map&guide server on the loopback interface:
// the waiting exchanges, and the notifying ones, whose answers arrive in chunks and are reported
// on the main thread.

#include "Baserik/Locating/SRLocateRequest.h"
#include "Baserik/Locating/SRLocateResponse.h"
#include "Baserik/Locating/SRLocateResponseAddress.h"
#include "Baserik/Locating/SRLocateReverseRequest.h"
#include "Baserik/Maps/SRMapLocation.h"
#include "Baserik/Maps/SRMapPresentableObject.h"
#include "Baserik/Maps/SRMapRequest.h"
#include "Baserik/Maps/SRMapResponse.h"
#include "Baserik/Routing/SRRouteRequest.h"
#include "Baserik/Routing/SRRouteResponse.h"
#include "FakeMapAndGuideServer.h"
#include "LogCapture.h"
#include "MapTestSupport.h"
#include "Platform/Core/tests/RefusingPort.h"
#include "SocketTestSupport.h"

#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Defaults/UserDefaults.h"
#include "Platform/Core/Values/Data.h"
#include "Platform/Core/Values/Number.h"

#include <gtest/gtest.h>

#include <fmt/format.h>

namespace {

// Checks how map, route and locate requests behave when the server answers well, answers badly,
// breaks off or cannot be reached. A canned answer is framed and handed to a fake server, a
// request is pointed at that server's port, and the test then looks at the response and at the
// text the server received. Waiting exchanges are judged by what executeRequest() returns,
// notifying ones by the names RequestNotifications gathers while the main loop runs, so observers
// must be registered before sending. Map requests find the server through the shared user
// defaults, route and locate requests through their own setters.
const std::string mapAnswerText = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Response Status=\"0\">"
                                  "<VisibleMapSection left=\"848000\" top=\"5002000\" right=\"852000\" bottom=\"4998000\"/></Response>";
// Distance counts thousandths of the reported unit and Time counts seconds: 12345 is read as
// 12.345 and 5400 as 1.5 hours. The four numbers of the list pair up into two nodes.
const std::string routeAnswerText = "<?xml version=\"1.0\"?><Response Status=\"0\"><Route Distance=\"12345\" Time=\"5400\">"
                                    "<List>850000 5000000 851000 5001000</List></Route></Response>";

// Reads the file as raw bytes, zero bytes included, so that it can be compared with a received
// picture. Yields an empty string when no data could be loaded.
std::string mapFixtureBytes(const char* name)
{
    Ref<Data> data = Data::withContentsOfFile(*String::withUTF8(std::string(TEST_FIXTURES_DIR "/maps/") + name));
    return data ? std::string(data->view()) : std::string();
}

// Text and picture each get a frame of their own, text first. The length in front of the text
// therefore does not cover the picture, and the request has to notice that more follows.
std::string mapAnswerWithPicture(const std::string& text, const std::string& picture)
{
    return FakeMapAndGuideServer::framed(text) + FakeMapAndGuideServer::framed(picture);
}

// Records the notifications of a request with the thread they came on.
class RequestNotifications {
public:
    // Observes only notifications sent by this very request, so other requests alive in the same
    // test do not mix in. The callbacks capture this, so the recorder has to stay at its address
    // for as long as the tokens are registered.
    RequestNotifications(Object& request, const std::vector<const Key*>& names)
    {
        for (const Key* name : names) {
            tokens_.push_back(NotificationCenter::defaultCenter().addObserverForName(name, &request, [this](Notification& notification) {
                names_.push_back(notification.name()->utf8());
                // Once a notification has come on another thread the flag stays false. It starts
                // out true, so it says something only after at least one notification was
                // recorded.
                allOnMainThread_ = allOnMainThread_ && RunLoop::isMainThread();
            }));
        }
    }
    // Removes the observers before the members go away; a later notification would otherwise call
    // into a destroyed recorder.
    ~RequestNotifications()
    {
        for (const Ref<Object>& token : tokens_)
            NotificationCenter::defaultCenter().removeObserver(token.get());
    }

    // Returns false if the limit passes first. More notifications than asked for also satisfy it,
    // so a test that cares about surplus ones has to compare names() afterwards.
    bool waitFor(size_t count) { return runMainLoopUntil([&] { return names_.size() >= count; }, 20); }
    // Runs the main loop a little longer, so that a notification that should not come would.
    void settle() { runMainLoopUntil([] { return false; }, 0.3); }
    const std::vector<std::string>& names() const { return names_; }
    bool allOnMainThread() const { return allOnMainThread_; }

private:
    std::vector<Ref<Object>> tokens_;
    std::vector<std::string> names_;
    bool allOnMainThread_ = true;
};

// Both outcomes are watched, although a test usually expects just one, so that the wrong one shows
// up in the recorded names instead of going unnoticed. Locate requests are observed with these
// names too.
std::vector<const Key*> routeNotificationNames()
{
    return {&SRRouteRequestResponseAvailableNotificationName, &SRRouteRequestServerDidDisconnectNotificationName};
}

std::vector<const Key*> mapNotificationNames()
{
    return {&SRMapRequestResponseAvailableNotificationName, &SRMapRequestServerDidDisconnectNotificationName};
}

// Sends the request and answers the names of the notifications it posts, once as many came as
// expected and a little more time passed; they must all come on the main thread.
template <class Request>
std::vector<std::string> notificationsOfSending(Request& request, const std::vector<const Key*>& names, size_t expected = 1)
{
    // Has to exist before sendRequest(), or a notification posted early would be missed.
    RequestNotifications notifications(request, names);
    EXPECT_TRUE(request.sendRequest());
    // EXPECT rather than ASSERT, because the ASSERT macros of GoogleTest return without a value
    // and cannot be used in a function that returns one. After a timeout the caller still gets the
    // names recorded so far.
    EXPECT_TRUE(notifications.waitFor(expected));
    notifications.settle();
    EXPECT_TRUE(notifications.allOnMainThread());
    return notifications.names();
}

// Points the map&guide settings at the stand-in server and puts them back afterwards.
class MapAndGuideExchangeTest : public ::testing::Test {
protected:
    // The defaults outlive the fixture, so without this a later test in the same process would
    // start with the port of a server that is gone. The keys have to match those written by
    // mapRequestFor().
    void TearDown() override
    {
        for (const char* key : {"SRMapRequest_IPADDRESS", "SRMapRequest_PORT", "SRMapRequest_MAPNAME"})
            UserDefaults::standardUserDefaults().removeObjectForKey(*String::withUTF8(key));
    }

    // A map request with one location, whose settings name the server.
    Ref<SRMapRequest> mapRequestFor(int port, const char* mark = "Depot")
    {
        // The settings are written before the request is made, so they are in place whenever it
        // looks them up. They are shared: a second call with another port replaces the first, so
        // finish one map exchange before preparing the next.
        auto& defaults = UserDefaults::standardUserDefaults();
        defaults.setObjectForKey("127.0.0.1"_s.get(), *"SRMapRequest_IPADDRESS"_s);
        defaults.setObjectForKey(Number::numberWithInt(port).get(), *"SRMapRequest_PORT"_s);
        defaults.setObjectForKey("Europe"_s.get(), *"SRMapRequest_MAPNAME"_s);
        auto request = make<SRMapRequest>();
        // This location is what the visible rectangle gets fitted around. At 8.5, 50 it matches
        // the section in mapAnswerText, which reaches 0.02 degrees to each side.
        Ref<SRMapPresentableObject> depot = SRMapPresentableObject::initWithPoint(makePoint(8.5, 50));
        depot->setMark(String::withUTF8(mark).get());
        request->addPresentableObject(depot.get());
        return request;
    }

    // Address and port belong to the request itself, so several route requests with different
    // servers can exist side by side. The two points are those of the list in routeAnswerText; a
    // request with a single node is not carried out.
    Ref<SRRouteRequest> routeRequestFor(int port)
    {
        auto request = make<SRRouteRequest>();
        request->setIPAddress("127.0.0.1"_s.get());
        request->setPort(port);
        request->addNodeForPoint(makePoint(8.5, 50));
        request->addNodeForPoint(makePoint(8.51, 50.01));
        return request;
    }

    // GoogleTest builds a new fixture for each test, so a test finds only its own messages here.
    LogCapture log;
};

} // namespace

TEST_F(MapAndGuideExchangeTest, AMapRequestYieldsTheSectionAndThePicture)
{
    const std::string picture = mapFixtureBytes("red-pixel.png");
    // Bytes 1 to 3 of a PNG file spell its name. Checking them first keeps a wrong fixture from
    // looking like a fault of the exchange.
    ASSERT_EQ(picture.substr(1, 3), "PNG");
    FakeMapAndGuideServer server(mapAnswerWithPicture(mapAnswerText, picture));
    Ref<SRMapRequest> request = mapRequestFor(server.port(), "A & B <C>");
    Ref<SRMapResponse> response = request->executeRequest();
    ASSERT_NE(response, nullptr);
    EXPECT_TRUE(response->requestSucceeded());
    EXPECT_EQ(request->mapResponse(), response);
    Rect section = response->visibleMapSection();
    // Coordinates travel as hundred-thousandths of a degree: left 848000 is 8.48, bottom 4998000
    // is 49.98, and the width is (852000 - 848000) / 100000 = 0.04. The origin is the left bottom
    // corner.
    EXPECT_NEAR(section.origin.x, 8.48, 1e-5);
    EXPECT_NEAR(section.origin.y, 49.98, 1e-5);
    EXPECT_NEAR(section.size.width, 0.04, 1e-5);
    // A successful answer also replaces the section held by the request itself.
    EXPECT_EQ(request->visibleMapSection(), section);
    ASSERT_NE(response->imageData(), nullptr);
    EXPECT_EQ(response->imageData()->view(), picture);

    ASSERT_EQ(server.requests().size(), 1u);
    const std::string sent = server.requests()[0];
    EXPECT_NE(sent.find("MapName=\"Europe\""), std::string::npos) << sent;
    // 8.5 becomes 850000 and 50 becomes 5000000; 2000 units are added on each side, giving 848000
    // to 852000 and 4998000 to 5002000.
    EXPECT_NE(sent.find("<VisibleMapSection left=\"848000\" top=\"5002000\" right=\"852000\" bottom=\"4998000\"/>"), std::string::npos)
        << "the rectangle was fitted around the location: " << sent;
    EXPECT_NE(sent.find("Text=\"A &amp; B &lt;C&gt;\""), std::string::npos) << "texts are quoted for XML: " << sent;
}

TEST_F(MapAndGuideExchangeTest, MapAnswersWithoutPictureOrWithoutText)
{
    {
        FakeMapAndGuideServer textOnly(FakeMapAndGuideServer::framed(mapAnswerText));
        Ref<SRMapResponse> response = mapRequestFor(textOnly.port())->executeRequest();
        ASSERT_NE(response, nullptr);
        EXPECT_EQ(response->imageData(), nullptr) << "an answer of exactly the announced text";
    }
    {
        // Picture bytes do follow here, but the nonzero status decides: the response carries the
        // server's description, the picture is dropped and the request's section becomes empty.
        FakeMapAndGuideServer failing(mapAnswerWithPicture("<Response Status=\"3\" Descr=\"no map\"/>", "PICTURE"));
        Ref<SRMapRequest> request = mapRequestFor(failing.port());
        Ref<SRMapResponse> response = request->executeRequest();
        ASSERT_NE(response, nullptr);
        EXPECT_EQ(response->errorMessage()->utf8(), "no map");
        EXPECT_EQ(response->imageData(), nullptr) << "a failed answer gets no picture";
        EXPECT_EQ(request->visibleMapSection(), Rect {});
    }
    // Two ways of being cut short: two bytes, which do not even complete the length in front, and
    // a frame ending within its text. The explicit size of 2 is needed because the literal
    // contains a zero byte.
    for (const std::string& answer : {std::string("\x02\x00", 2), FakeMapAndGuideServer::framed(mapAnswerText).substr(0, 20)}) {
        FakeMapAndGuideServer truncated(answer);
        Ref<SRMapRequest> request = mapRequestFor(truncated.port());
        // A recognisable section is set beforehand, so that one left alone can be told from one
        // that was reset.
        request->setVisibleMapSection(makeRect(1, 2, 3, 4));
        EXPECT_EQ(request->executeRequest(), nullptr);
        EXPECT_EQ(request->visibleMapSection(), makeRect(1, 2, 3, 4)) << "a short answer leaves the section";
    }
    RefusingPort refusing;
    Ref<SRMapRequest> unreachable = mapRequestFor(refusing.port());
    unreachable->setVisibleMapSection(makeRect(1, 2, 3, 4));
    EXPECT_EQ(unreachable->executeRequest(), nullptr);
    // Unlike a short answer, a refused connection clears the section, although both return null.
    EXPECT_EQ(unreachable->visibleMapSection(), Rect {});
    EXPECT_EQ(make<SRMapRequest>()->executeRequest(), nullptr) << "nothing to fit the rectangle around";
}

TEST_F(MapAndGuideExchangeTest, ARouteAnswerGivesDistanceTimeAndNodes)
{
    FakeMapAndGuideServer server(FakeMapAndGuideServer::framed(routeAnswerText));
    Ref<SRRouteRequest> request = routeRequestFor(server.port());
    Ref<SRRouteResponse> response = request->executeRequest();
    ASSERT_NE(response, nullptr);
    EXPECT_EQ(request->routeResponse(), response);
    EXPECT_DOUBLE_EQ(response->distanceToDrive()->doubleValue(), 12.345);
    EXPECT_DOUBLE_EQ(response->timeToDrive()->doubleValue(), 1.5);
    EXPECT_EQ(response->nodes()->count(), 2u);
    // The response keeps the XML as received, without the length in front.
    EXPECT_EQ(response->xmlString()->utf8(), routeAnswerText);
    ASSERT_EQ(server.requests().size(), 1u);
    EXPECT_NE(server.requests()[0].find("<Station x=\"851000\" y=\"5001000\"/>"), std::string::npos) << server.requests()[0];

    // Announces one byte of text and sends none. A route request answers this with a response that
    // carries an error message, where a map request returns null; only a failed connection or too
    // few nodes give null here.
    FakeMapAndGuideServer tooShort(std::string("\x01\x00\x00\x00", 4));
    Ref<SRRouteResponse> failed = routeRequestFor(tooShort.port())->executeRequest();
    ASSERT_NE(failed, nullptr);
    EXPECT_EQ(failed->errorMessage()->utf8(), "No response received!");
    EXPECT_TRUE(log.contains("Response is invalid!"));

    // The server is still listening, so the null below comes from the single node and not from the
    // connection.
    Ref<SRRouteRequest> oneStation = routeRequestFor(server.port());
    oneStation->clear();
    oneStation->addNodeForPoint(makePoint(8, 50));
    EXPECT_EQ(oneStation->executeRequest(), nullptr);
    RefusingPort refusing;
    EXPECT_EQ(routeRequestFor(refusing.port())->executeRequest(), nullptr);
}

TEST_F(MapAndGuideExchangeTest, ALocateAnswerGivesAddressAndPosition)
{
    FakeMapAndGuideServer server(FakeMapAndGuideServer::framed(fmt::format(
        "<Response Status=\"0\"><ResultAddress {} PostCode=\"50667\" City=\"Köln\" Street=\"Domkloster\" HouseNumber=\"4\" "
        "Country=\"D\"/></Response>",
        mercatorAttributes(makePoint(6.958, 50.941)))));
    auto request = make<SRLocateRequest>();
    request->setIPAddress("127.0.0.1"_s.get());
    request->setPort(server.port());
    // The trailing number is split off and sent as HouseNumber, and the rest is quoted for XML, as
    // the check of the sent text below shows.
    request->setStreet("Rue <A&B> 4"_s.get());
    request->setCity("Köln"_s.get());
    Ref<SRLocateResponse> response = request->executeRequest();
    ASSERT_NE(response, nullptr);
    EXPECT_TRUE(response->requestSucceeded());
    EXPECT_EQ(request->locateResponse(), response);
    ASSERT_EQ(response->resultAddresses()->count(), 1u);
    auto* address = as<SRLocateResponseAddress>(response->resultAddresses()->objectAtIndex(0));
    EXPECT_EQ(address->street()->utf8(), "Domkloster");
    EXPECT_EQ(address->city()->utf8(), "Köln");
    EXPECT_NEAR(address->location().x, 6.958, 1e-4);
    EXPECT_NEAR(response->location().y, 50.941, 1e-4);
    ASSERT_EQ(server.requests().size(), 1u);
    EXPECT_NE(server.requests()[0].find("Street=\"Rue &lt;A&amp;B&gt;\" HouseNumber=\"4\""), std::string::npos) << server.requests()[0];

    // A reverse answer is read from Address elements, while the plain locate answer above uses
    // ResultAddress.
    FakeMapAndGuideServer reverseServer(FakeMapAndGuideServer::framed(
        fmt::format("<Response Status=\"0\"><Address {} City=\"Bonn\"/></Response>", mercatorAttributes(makePoint(7.1, 50.7)))));
    auto reverse = make<SRLocateReverseRequest>();
    reverse->setIPAddress("127.0.0.1"_s.get());
    reverse->setPort(reverseServer.port());
    reverse->setPoint(makePoint(7.1, 50.7));
    Ref<SRLocateReverseResponse> reverseResponse = reverse->executeRequest();
    ASSERT_NE(reverseResponse, nullptr);
    ASSERT_EQ(reverseResponse->resultAddresses()->count(), 1u);
    // The point 7.1, 50.7 is sent as 710000 and 5070000. The radius of 100 is sent although the
    // test sets none.
    EXPECT_NE(reverseServer.requests()[0].find("x=\"710000\" y=\"5070000\" Radius=\"100\""), std::string::npos) << reverseServer.requests()[0];

    auto unreachable = make<SRLocateRequest>();
    unreachable->setIPAddress("127.0.0.1"_s.get());
    RefusingPort refusing;
    unreachable->setPort(refusing.port());
    EXPECT_EQ(unreachable->executeRequest(), nullptr);
}

TEST_F(MapAndGuideExchangeTest, NotifyingRouteAndLocateExchangesReportOnTheMainThread)
{
    // The answer comes in pieces, so the request has to collect them up to the announced length
    // and report once, not once per piece.
    FakeMapAndGuideServer server(FakeMapAndGuideServer::framed(routeAnswerText), 7);
    Ref<SRRouteRequest> request = routeRequestFor(server.port());
    EXPECT_EQ(notificationsOfSending(*request, routeNotificationNames()),
        std::vector<std::string> {"SRRouteRequestResponseAvailableNotificationName"});
    ASSERT_NE(request->routeResponse(), nullptr);
    EXPECT_DOUBLE_EQ(request->routeResponse()->distanceToDrive()->doubleValue(), 12.345);
    EXPECT_EQ(request->routeResponse()->nodes()->count(), 2u);

    FakeMapAndGuideServer locateServer(FakeMapAndGuideServer::framed(fmt::format(
                                           "<Response Status=\"0\"><ResultAddress {} City=\"Bonn\"/></Response>", mercatorAttributes(makePoint(7.1, 50.7)))),
        5);
    auto locate = make<SRLocateRequest>();
    locate->setIPAddress("127.0.0.1"_s.get());
    locate->setPort(locateServer.port());
    // A locate request posts under the route request's notification names. Anything that observes
    // both has to tell them apart by the sender.
    EXPECT_EQ(notificationsOfSending(*locate, routeNotificationNames()),
        std::vector<std::string> {"SRRouteRequestResponseAvailableNotificationName"});
    ASSERT_NE(locate->locateResponse(), nullptr);
    EXPECT_EQ(locate->locateResponse()->resultAddresses()->count(), 1u);
}

TEST_F(MapAndGuideExchangeTest, ARouteServerThatHangsUpEarlyIsReported)
{
    // The connection ends before the announced length is reached. A route request then posts only
    // the disconnect and keeps no response.
    FakeMapAndGuideServer server(FakeMapAndGuideServer::framed(routeAnswerText).substr(0, 30), 7);
    Ref<SRRouteRequest> request = routeRequestFor(server.port());
    EXPECT_EQ(notificationsOfSending(*request, routeNotificationNames()),
        std::vector<std::string> {"SRRouteRequestServerDidDisconnectNotificationName"});
    EXPECT_EQ(request->routeResponse(), nullptr);
}

TEST_F(MapAndGuideExchangeTest, NotifyingMapExchangeAssemblesTextAndPicture)
{
    const std::string picture = mapFixtureBytes("red-pixel.png");
    FakeMapAndGuideServer server(mapAnswerWithPicture(mapAnswerText, picture), 16);
    Ref<SRMapRequest> request = mapRequestFor(server.port());
    // The steps of notificationsOfSending() are written out here because hasRunningRequest() has
    // to be checked between sending and running the main loop.
    RequestNotifications notifications(*request, mapNotificationNames());
    EXPECT_TRUE(request->sendRequest());
    // The main loop has not run since sending, so the answer cannot have been reported yet and the
    // request still counts as running.
    EXPECT_TRUE(request->hasRunningRequest());
    ASSERT_TRUE(notifications.waitFor(1));
    EXPECT_EQ(notifications.names()[0], "SRMapRequestResponseAvailableNotificationName");
    EXPECT_TRUE(notifications.allOnMainThread());
    Ref<SRMapResponse> response = request->mapResponse();
    ASSERT_NE(response, nullptr);
    ASSERT_NE(response->imageData(), nullptr);
    EXPECT_EQ(response->imageData()->view(), picture);
    EXPECT_NEAR(request->visibleMapSection().origin.x, 8.48, 1e-5);
    EXPECT_FALSE(request->hasRunningRequest());
}

TEST_F(MapAndGuideExchangeTest, AMapAnswerWithoutPictureIsHandledAsSoonAsItsTextIsIn)
{
    // A failed status means that no picture follows, so the request has to finish on the text
    // alone and not wait for more bytes. If it waited for the connection to end, a different list
    // of names would come out.
    FakeMapAndGuideServer server(FakeMapAndGuideServer::framed("<Response Status=\"3\" Descr=\"no map\"/>"), 0, true);
    Ref<SRMapRequest> request = mapRequestFor(server.port());
    EXPECT_EQ(notificationsOfSending(*request, mapNotificationNames()),
        std::vector<std::string> {"SRMapRequestResponseAvailableNotificationName"})
        << "handled before the server closed the connection";
    ASSERT_NE(request->mapResponse(), nullptr);
    EXPECT_EQ(request->mapResponse()->errorMessage()->utf8(), "no map");
}

TEST_F(MapAndGuideExchangeTest, AGarbledMapAnswerIsAskedForAgainAFewTimesOnly)
{
    // A second XML declaration and a second Response inside the first make the text unusable,
    // although its frame is complete.
    std::string garbled = "<Response Status=\"0\"><?xml version=\"1.0\"?><Response Status=\"0\"/></Response>";
    FakeMapAndGuideServer server(mapAnswerWithPicture(garbled, "PICTURE"), 8);
    Ref<SRMapRequest> request = mapRequestFor(server.port());
    // The resends in between post nothing; the observer hears only of the final giving up, as a
    // disconnect.
    EXPECT_EQ(notificationsOfSending(*request, mapNotificationNames()),
        std::vector<std::string> {"SRMapRequestServerDidDisconnectNotificationName"});
    // Every attempt opens a connection of its own: 1 + 3 = 4. The limit keeps a server that always
    // answers badly from being asked forever.
    EXPECT_EQ(server.connectionCount(), 4) << "the request and three resends";
    EXPECT_TRUE(log.contains("Something went wrong, we resend the request ..."));
    EXPECT_EQ(request->mapResponse(), nullptr);
}

TEST_F(MapAndGuideExchangeTest, AMapServerThatHangsUpEarly)
{
    FakeMapAndGuideServer server(FakeMapAndGuideServer::framed(mapAnswerText).substr(0, 40), 16);
    Ref<SRMapRequest> request = mapRequestFor(server.port());
    // Two notifications are expected, in this order. The first does not promise a response: with
    // an incomplete text mapResponse() stays null, so observers have to check it. A route request
    // in the same situation posts the disconnect alone.
    EXPECT_EQ(notificationsOfSending(*request, mapNotificationNames(), 2),
        (std::vector<std::string> {"SRMapRequestResponseAvailableNotificationName", "SRMapRequestServerDidDisconnectNotificationName"}));
    EXPECT_EQ(request->mapResponse(), nullptr) << "an incomplete text makes no response";

    RefusingPort refusing;
    Ref<SRMapRequest> unreachable = mapRequestFor(refusing.port());
    // A refused connection is reported by the return value at once, without running the main loop.
    EXPECT_FALSE(unreachable->sendRequest());
}
