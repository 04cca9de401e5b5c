// Route, locate and map requests answered by the Map24 web service, against a stand-in HTTP
// server on the loopback interface that answers canned SOAP envelopes.

#include "Baserik/Data/SRDataExtension.h"
#include "Baserik/Locating/SRLocateResponseAddress.h"
#include "Baserik/MapServices/SRM24LocateRequest.h"
#include "Baserik/MapServices/SRM24MapRequest.h"
#include "Baserik/MapServices/SRM24RouteRequest.h"
#include "Baserik/Maps/SRMapLocation.h"
#include "Baserik/Maps/SRMapNode.h"
#include "Platform/Core/tests/FakeHTTPServer.h"
#include "LogCapture.h"
#include "MapTestSupport.h"
#include "ObjectAssertions.h"
#include "SocketTestSupport.h"

#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Defaults/UserDefaults.h"
#include "Platform/Core/Values/Data.h"
#include "Platform/Core/Values/Number.h"

#include <gtest/gtest.h>

namespace {

// The body is inserted as it is, so callers have to pass well-formed markup with any special
// characters already escaped.
std::string envelope(const std::string& body)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><soapenv:Envelope xmlns:soapenv=\"http://schemas.xmlsoap.org/soap/envelope/\">"
           "<soapenv:Body>"
        + body + "</soapenv:Body></soapenv:Envelope>";
}

// Coordinates travel in minutes of arc: 600 is 10 degrees and 3000 is 50 degrees. The time is in
// seconds and the length in metres, so the response should report 1.5 hours and 123.4 kilometres.
// The third longitude has no partner on purpose.
const std::string routeAnswer = envelope("<calculateRouteResponse><Route><TotalTime>5400</TotalTime><TotalLength>123400</TotalLength>"
                                         "<Polygon><Longitudes>600|660|720</Longitudes><Latitudes>3000|3060</Latitudes></Polygon>"
                                         "</Route></calculateRouteResponse>");

// Points the Map24 settings at the stand-in server and puts everything back afterwards.
class Map24Test : public ::testing::Test {
protected:
    // The defaults and the server type are shared by the whole process, so whatever a test leaves
    // there would steer the tests after it. The account key is removed here too, although
    // useServer does not set it.
    void TearDown() override
    {
        for (const char* key : {"SRM24Request_ROUTEHOST", "SRM24Request_MAPHOST", "SRM24Request_PORT", "SRM24Request_MID"})
            UserDefaults::standardUserDefaults().removeObjectForKey(*String::withUTF8(key));
        SRRouteRequest::setServerType(savedRouteServerType_);
    }

    // Route and map requests read separate host keys but share one port key, so both hosts are
    // pointed at the same server.
    void useServer(const FakeHTTPServer& server)
    {
        auto& defaults = UserDefaults::standardUserDefaults();
        defaults.setObjectForKey("127.0.0.1"_s.get(), *"SRM24Request_ROUTEHOST"_s);
        defaults.setObjectForKey("127.0.0.1"_s.get(), *"SRM24Request_MAPHOST"_s);
        defaults.setObjectForKey(Number::numberWithInt(server.port()).get(), *"SRM24Request_PORT"_s);
    }

    LogCapture log;

private:
    // Read when the fixture object is built, which is before the test body can change the type.
    // gtest builds a new fixture for each test.
    int32_t savedRouteServerType_ = SRRouteRequest::serverType();
};

} // namespace

TEST_F(Map24Test, ARouteAnswerGivesTimeLengthAndNodes)
{
    FakeHTTPServer server({FakeHTTPServer::okReply(routeAnswer)});
    useServer(server);
    // The factory picks the class by this number, and 1 selects the Map24 request.
    SRRouteRequest::setServerType(1);
    Ref<SRRouteRequest> request = SRRouteRequest::create();
    ASSERT_TRUE(request->isMemberOf(SRM24RouteRequest::staticClass()));
    // Both setters have to be without effect here, as host and port come from the user defaults.
    // If they worked, the request below would not reach the server.
    request->setIPAddress("elsewhere"_s.get());
    request->setPort(1);
    EXPECT_EQ(request->ipaddress()->utf8(), "127.0.0.1") << "the Map24 host stays";
    EXPECT_EQ(request->port(), server.port());
    request->addNodeForPoint(makePoint(10, 50));
    request->addNodeForPoint(makePoint(11, 51));

    auto response = as<SRM24RouteResponse>(request->executeRequest());
    ASSERT_NE(response, nullptr);
    EXPECT_EQ(request->routeResponse(), response);
    EXPECT_DOUBLE_EQ(response->timeToDrive()->doubleValue(), 1.5);
    EXPECT_DOUBLE_EQ(response->distanceToDrive()->doubleValue(), 123.4);
    ASSERT_EQ(response->nodes()->count(), 2u) << "the third longitude has no latitude";
    EXPECT_EQ(as<SRMapNode>(response->nodes()->objectAtIndex(0))->point(), makePoint(10, 50));
    EXPECT_EQ(as<SRMapNode>(response->nodes()->objectAtIndex(1))->point(), makePoint(11, 51));

    // Parses the same answer a second time. If the parser appended to its arrays, there would be
    // six longitudes instead of three.
    response->setXMLString(response->xmlString().get());
    EXPECT_EQ(response->coorXArray()->count(), 3u) << "a second answer replaces the coordinates of the first";
    EXPECT_EQ(response->nodes()->count(), 2u);

    ASSERT_EQ(server.requests().size(), 1u);
    FakeHTTPServer::Request sent = server.requests()[0];
    EXPECT_EQ(sent.requestLine(), "POST /map24/webservices1.5?t=1163094479900&action=soap&mid=***&sid=0.264819936052847 HTTP/1.1");
    EXPECT_EQ(sent.header("Host"), "127.0.0.1");
    EXPECT_EQ(sent.header("Content-Type"), "application/x-www-form-urlencoded");
    EXPECT_EQ(sent.header("Content-Length"), std::to_string(sent.body.size()));
    // The nodes were added in degrees and are sent in minutes with six decimals: 10 * 60 gives
    // 600.000000 and 50 * 60 gives 3000.000000.
    EXPECT_NE(sent.body.find("<Start><Longitude>600.000000</Longitude><Latitude>3000.000000</Latitude></Start>"), std::string::npos)
        << sent.body;
    EXPECT_NE(sent.body.find("<Destination><Longitude>660.000000</Longitude>"), std::string::npos) << sent.body;
}

TEST_F(Map24Test, RouteTemplateAnswers)
{
    auto request = make<SRM24RouteRequest>();
    // Without any node there is neither a start nor a destination, and both keys give nil.
    EXPECT_EQ(request->valueForKey(*"start.x"_s), nullptr);
    EXPECT_EQ(request->valueForKey(*"destination.x"_s), nullptr) << "the base class's answer";
    for (Point point : {makePoint(8, 50), makePoint(8.5, 50), makePoint(9, 50), makePoint(9.5, 50), makePoint(10, 50)})
        request->addNodeForPoint(point);
    // Of the five nodes the first is the start and the last the destination; the three between
    // them are the stations on the way, beginning with 8.5.
    auto via = as<Array>(request->valueForKey(*"viaStations"_s));
    ASSERT_NE(via, nullptr);
    ASSERT_EQ(via->count(), 3u);
    EXPECT_EQ(as<SRMapNode>(via->objectAtIndex(0))->point(), makePoint(8.5, 50));
    EXPECT_EQ(mapTextOf(request->valueForKey(*"destination.x"_s)), "600.000000");
    // The vehicle kind decides the speeds written into the request: kind 2 gets 75 and 60 on
    // motorways and country roads, kind 0 gets 140 and 80. Both keep 40 in towns.
    request->setVehicleKind(2);
    EXPECT_EQ(mapTextOf(request->valueForKey(*"speedProfile"_s)), "<Motorway>75</Motorway><CountryRoad>60</CountryRoad><CityRoad>40</CityRoad>");
    request->setVehicleKind(0);
    EXPECT_EQ(mapTextOf(request->valueForKey(*"speedProfile"_s)), "<Motorway>140</Motorway><CountryRoad>80</CountryRoad><CityRoad>40</CityRoad>");
    EXPECT_EQ(mapTextOf(request->valueForKey(*"doNotGenerateNodes"_s)), "false");
    EXPECT_EQ(mapTextOf(request->valueForKey(*"doNotGenerateDescription"_s)), "true");
    EXPECT_EQ(mapTextOf(request->valueForKey(*"routeDetail"_s)), "false");
    EXPECT_EQ(mapTextOf(request->valueForKey(*"profile"_s)), "CarFast") << "other keys are the base class's";

    // Needed because nodes add up: without it the two new points would make seven nodes. With just
    // a start and a destination the key gives nil and not an empty array.
    request->clear();
    request->addNodeForPoint(makePoint(8, 50));
    request->addNodeForPoint(makePoint(9, 50));
    EXPECT_EQ(request->valueForKey(*"viaStations"_s), nullptr);
}

TEST_F(Map24Test, FaultsAndAnswersWithoutEnvelope)
{
    // A SOAP fault still gives a response object, which carries the fault text as its error
    // message. An answer without an envelope gives nil instead, so callers have to check for both.
    FakeHTTPServer server({FakeHTTPServer::okReply(envelope("<soapenv:Fault><faultstring>no route</faultstring></soapenv:Fault>"))});
    useServer(server);
    auto request = make<SRM24RouteRequest>();
    Ref<SRRouteResponse> response = request->executeRequest();
    ASSERT_NE(response, nullptr);
    EXPECT_EQ(mapTextOf(response->errorMessage()), "no route");

    server.setReply(FakeHTTPServer::okReply("<html>maintenance</html>"));
    EXPECT_EQ(request->executeRequest(), nullptr);
    // The map host is still set at this point, so a route request does not fall back on it. The
    // log line names both keys all the same.
    UserDefaults::standardUserDefaults().removeObjectForKey(*"SRM24Request_ROUTEHOST"_s);
    EXPECT_EQ(make<SRM24RouteRequest>()->executeRequest(), nullptr);
    EXPECT_TRUE(log.contains("No Map24 host is set (user defaults SRM24Request_ROUTEHOST, SRM24Request_MAPHOST)"));
}

TEST_F(Map24Test, ALocateAnswerGivesAddressesAtThePrecedingCoordinate)
{
    // City and District are joined to "Köln Deutz", and the address takes the coordinate that came
    // before it, 600 and 3000 minutes or 10 and 50 degrees. The second result has a zip but no
    // city, so it adds no address, yet its coordinate still becomes the location of the response.
    FakeHTTPServer server({FakeHTTPServer::okReply(envelope(
        "<searchFreeResponse><Result><Coordinate><Longitude>600</Longitude><Latitude>3000</Latitude></Coordinate>"
        "<PropertiesMajor><item><Key>City</Key><Value>Köln</Value></item><item><Key>District</Key><Value>Deutz</Value></item>"
        "<item><Key>Zip</Key><Value>50679</Value></item><item><Key>Ctry</Key><Value>D</Value></item></PropertiesMajor>"
        "<PropertiesMinor><item><Key>Note</Key><Value>x</Value></item></PropertiesMinor></Result>"
        "<Result><Coordinate><Longitude>660</Longitude><Latitude>3060</Latitude></Coordinate>"
        "<PropertiesMajor><item><Key>Zip</Key><Value>1</Value></item></PropertiesMajor></Result></searchFreeResponse>"))});
    useServer(server);
    // The ampersand and the equals sign would split the query string if they were sent as they
    // are; they have to arrive as %26 and %3D.
    UserDefaults::standardUserDefaults().setObjectForKey("acc&ount=1"_s.get(), *"SRM24Request_MID"_s);
    auto request = make<SRM24LocateRequest>();
    request->setCity("Łódź & Köln"_s.get());
    Ref<SRLocateResponse> response = request->executeRequest();
    ASSERT_NE(response, nullptr);
    EXPECT_TRUE(response->isMemberOf(SRM24LocateResponse::staticClass()));
    ASSERT_EQ(response->resultAddresses()->count(), 1u) << "properties without a city give no address";
    auto* address = as<SRLocateResponseAddress>(response->resultAddresses()->objectAtIndex(0));
    EXPECT_EQ(address->city()->utf8(), "Köln Deutz");
    EXPECT_EQ(address->zip()->utf8(), "50679");
    EXPECT_EQ(address->countryCode()->utf8(), "D");
    EXPECT_EQ(address->location(), makePoint(10, 50));
    EXPECT_EQ(response->location(), makePoint(11, 51)) << "the last coordinate met";

    ASSERT_EQ(server.requests().size(), 1u);
    FakeHTTPServer::Request sent = server.requests()[0];
    EXPECT_NE(sent.requestLine().find("&mid=acc%26ount%3D1&sid="), std::string::npos) << sent.requestLine();
    EXPECT_EQ(sent.header("Content-Length"), std::to_string(sent.body.size()));
    // Ł and ź are not in Latin-1 and become the references 321 and 378, while ó and ö are sent as
    // the single bytes F3 and F6. The literal is broken after \xF3 because the d that follows
    // would otherwise be read as part of the hexadecimal escape.
    EXPECT_NE(sent.body.find("<City>&#321;\xF3" "d&#378; &amp; K\xF6" "ln</City>"), std::string::npos)
        << "Latin-1 with character references beyond it, quoted for XML: " << sent.body;
}

TEST_F(Map24Test, AMapAnswerGivesSectionAndPicture)
{
    const std::string picture = "\x89PNG\r\n\x1a\npicture bytes";
    Ref<String> encoded = base64EncodingWithLineLength(*Data::withString(picture), 0);
    FakeHTTPServer server({FakeHTTPServer::okReply(
        envelope("<renderMapResponse><NorthWest><Longitude>600</Longitude><Latitude>3060</Latitude></NorthWest>"
                 "<SouthEast><Longitude>660</Longitude><Latitude>3000</Latitude></SouthEast><BitmapData>"
            + encoded->utf8() + "</BitmapData></renderMapResponse>"))});
    useServer(server);
    auto request = make<SRM24MapRequest>();
    // The rectangle spans 29.5 to 30.5 degrees in height, so its top is 30.5 * 60 = 1830 minutes
    // and its centre 30 * 60 = 1800. The left edge at 10 degrees gives 600.
    request->setVisibleRect(makeRect(10, 29.5, 1, 1));
    EXPECT_TRUE(equalObjects(request->valueForKey(*"visibleRectLeftInMinutes"_s), Number::numberWithFloat(600)));
    EXPECT_TRUE(equalObjects(request->valueForKey(*"visibleRectTopInMinutes"_s), Number::numberWithFloat(1830)));
    EXPECT_TRUE(equalObjects(request->valueForKey(*"centerOfMapYInMinutes"_s), Number::numberWithFloat(1800)));
    EXPECT_TRUE(equalObjects(request->valueForKey(*"mapWidthsInM"_s), Number::numberWithInt(57028)))
        << "one degree at a centre of 30 degrees north, as the service reckons it";
    EXPECT_EQ(mapTextOf(request->valueForKey(*"coordinateFormat"_s)), "GeoDecimal") << "other keys are the base class's";

    Ref<SRMapResponse> response = request->executeRequest();
    ASSERT_NE(response, nullptr);
    EXPECT_EQ(response->imageData()->view(), picture);
    // The section starts at the north-west corner, 600 and 3060 minutes or 10 and 51 degrees. The
    // height is the southern latitude less the northern one, 50 - 51 = -1, so code that uses this
    // rectangle has to expect a negative height.
    EXPECT_EQ(response->visibleMapSection(), makeRect(10, 51, 1, -1));
    EXPECT_EQ(request->visibleMapSection(), makeRect(10, 51, 1, -1));
    EXPECT_NE(server.requests()[0].body.find("<MapWidth>57028</MapWidth>"), std::string::npos);
}

TEST_F(Map24Test, TheBackgroundMapExchangeReportsOnTheMainThread)
{
    FakeHTTPServer server({FakeHTTPServer::okReply(envelope("<renderMapResponse/>"))});
    useServer(server);
    auto request = make<SRM24MapRequest>();
    request->setVisibleRect(makeRect(10, 50, 1, 1));
    std::vector<std::string> names;
    // Once a notification arrives on another thread this stays false, whatever comes later.
    bool onMainThread = true;
    // Each observer is tied to one request object, so the two requests of this test cannot be
    // mistaken for each other. The blocks capture local variables by reference, which is why the
    // tokens have to be removed before the test returns.
    auto observe = [&](const Key& name) {
        return NotificationCenter::defaultCenter().addObserverForName(&name, request.get(), [&](Notification& notification) {
            names.push_back(notification.name()->utf8());
            onMainThread = onMainThread && RunLoop::isMainThread();
        });
    };
    Ref<Object> available = observe(SRMapRequestResponseAvailableNotificationName);
    Ref<Object> disconnected = observe(SRMapRequestServerDidDisconnectNotificationName);
    EXPECT_TRUE(request->sendRequest());
    // The notifications are delivered while the main loop runs, so the test has to turn the loop
    // and cannot simply sleep. The 20 bounds the wait if nothing arrives.
    EXPECT_TRUE(runMainLoopUntil([&] { return names.size() == 1; }, 20));
    // Removed after the first exchange has reported, so that the missing host affects the second
    // request alone.
    UserDefaults::standardUserDefaults().removeObjectForKey(*"SRM24Request_MAPHOST"_s);
    auto unreachable = make<SRM24MapRequest>();
    unreachable->setVisibleRect(makeRect(10, 50, 1, 1));
    // Registered before sendRequest, so that a quick failure is not missed. The prefix tells this
    // notification from one that the first request might post.
    Ref<Object> unreachableDisconnected = NotificationCenter::defaultCenter().addObserverForName(
        &SRMapRequestServerDidDisconnectNotificationName, unreachable.get(),
        [&](Notification& notification) { names.push_back("unreachable " + notification.name()->utf8()); });
    // Sending still returns true without a host; the failure is reported later through the
    // notification.
    EXPECT_TRUE(unreachable->sendRequest());
    EXPECT_TRUE(runMainLoopUntil([&] { return names.size() == 2; }, 20));
    for (const Ref<Object>& token : {available, disconnected, unreachableDisconnected})
        NotificationCenter::defaultCenter().removeObserver(token.get());
    // The exact list also shows that the first request, whose answer was complete, posted no
    // disconnect.
    EXPECT_EQ(names, (std::vector<std::string> {"SRMapRequestResponseAvailableNotificationName",
                         "unreachable SRMapRequestServerDidDisconnectNotificationName"}));
    EXPECT_TRUE(onMainThread);
    EXPECT_NE(request->mapResponse(), nullptr);
    // An exchange keeps its request alive while it runs, and may still do so shortly after the
    // notification. A count of 1 means that the test's own reference is the last one left.
    EXPECT_TRUE(runMainLoopUntil([&] { return request->retainCount() == 1 && unreachable->retainCount() == 1; }))
        << "the exchange threads let the requests go";
}
