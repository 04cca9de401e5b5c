// Route requests and responses as objects: the server choice, what the request template reads,
// vehicle profiles, response texts and the archive forms.

#include "Baserik/Archiving/SRSerializer.h"
#include "Baserik/MapServices/SRM24RouteRequest.h"
#include "Baserik/Maps/SRMapNode.h"
#include "Baserik/Routing/SRRouteRequest.h"
#include "Baserik/Routing/SRRouteResponse.h"
#include "Baserik/Routing/SRVehicleProfile.h"
#include "MapTestSupport.h"
#include "ObjectAssertions.h"

#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Defaults/UserDefaults.h"
#include "Platform/Core/Values/Number.h"

#include <gtest/gtest.h>

namespace {

// Sets the class-wide route server type and the current vehicle profile for a test and puts
// them back afterwards.
class RouteRequestTest : public ::testing::Test {
protected:
    // Type 0 gives the plain request class, so a test that needs another type sets it in its own
    // body.
    void SetUp() override { SRRouteRequest::setServerType(0); }
    void TearDown() override
    {
        SRRouteRequest::setServerType(savedType_);
        SRVehicleProfile::setCurrentProfileKind(savedKind_);
        // New requests read host and port from these defaults, so both keys are removed after each
        // test, whether or not it stored them; otherwise one test's server would show up in the
        // next.
        UserDefaults::standardUserDefaults().removeObjectForKey(*"SRRouteRequest_IPADDRESS"_s);
        UserDefaults::standardUserDefaults().removeObjectForKey(*"SRRouteRequest_PORT"_s);
    }

    // Builds a request for the server type in force at the call. The type must be one for which
    // create() returns a request, since the result is used without a null check. A refused station
    // fails the test but does not stop it.
    Ref<SRRouteRequest> requestThrough(std::initializer_list<Point> stations)
    {
        Ref<SRRouteRequest> request = SRRouteRequest::create();
        for (Point station : stations)
            EXPECT_TRUE(request->addNodeForPoint(station));
        return request;
    }

private:
    // Both saved values are read while the fixture is constructed, which is before SetUp sets the
    // type to 0. Reading them in SetUp after that call would save the test's own value.
    int32_t savedType_ = SRRouteRequest::serverType();
    int32_t savedKind_ = SRVehicleProfile::currentProfile().kind();
};

} // namespace

TEST_F(RouteRequestTest, ServerTypeChoosesTheClassOfNewAndReadRequests)
{
    EXPECT_TRUE(SRRouteRequest::create()->isMemberOf(SRRouteRequest::staticClass()));
    // Type 2 uses the same plain class as type 0; only the station server behind it can differ.
    SRRouteRequest::setServerType(2);
    EXPECT_TRUE(SRRouteRequest::create()->isMemberOf(SRRouteRequest::staticClass()));

    SRRouteRequest::setServerType(0);
    // The plain request has to exist before the type changes to 1, so that the archive is written
    // by one class and read back as another.
    Ref<SRRouteRequest> plain = requestThrough({makePoint(8.5, 50), makePoint(9, 51)});
    SRRouteRequest::setServerType(1);
    EXPECT_TRUE(SRRouteRequest::create()->isMemberOf(SRM24RouteRequest::staticClass()));
    // The class of the read object follows the server type at reading time, not the class that was
    // archived; the two stations still come across.
    auto read = as<SRRouteRequest>(copyThroughArchive(*plain));
    ASSERT_NE(read, nullptr);
    EXPECT_TRUE(read->isMemberOf(SRM24RouteRequest::staticClass())) << "a read request is made anew for the server type";
    EXPECT_EQ(read->nodes()->count(), 2u);

    // With type 3 create() returns null, so callers have to check its result before using it.
    SRRouteRequest::setServerType(3);
    EXPECT_EQ(SRRouteRequest::create(), nullptr) << "without the own route engine there is no request";
    EXPECT_TRUE(make<SRM24RouteRequest>()->isMemberOf(SRM24RouteRequest::staticClass())) << "a subclass is never replaced";
    SRRouteRequest::setDefaultServerType();
    EXPECT_EQ(SRRouteRequest::serverType(), 3);
}

TEST_F(RouteRequestTest, NewRequestsTakeProfileAndServerFromTheSettings)
{
    // Host, port and profile are all set before create(), because a new request takes them over at
    // that moment.
    UserDefaults::standardUserDefaults().setObjectForKey("routes.example"_s.get(), *"SRRouteRequest_IPADDRESS"_s);
    UserDefaults::standardUserDefaults().setObjectForKey(Number::numberWithInt(4711).get(), *"SRRouteRequest_PORT"_s);
    SRVehicleProfile::setCurrentProfileKind(1);
    Ref<SRRouteRequest> request = SRRouteRequest::create();
    EXPECT_EQ(request->ipaddress()->utf8(), "routes.example");
    EXPECT_EQ(request->port(), 4711);
    EXPECT_EQ(request->vehicleKind(), 1);
    EXPECT_EQ(request->optimization(), 31u);
    EXPECT_EQ(request->routeDetail(), 0);
    EXPECT_FALSE(request->generateSegments());
    EXPECT_TRUE(request->generateNodes());
    // The point's first coordinate is a longitude, and 181 is past the limit of 180. The request
    // refuses it and its station list stays empty.
    EXPECT_FALSE(request->addNodeForPoint(makePoint(181, 50)));
    EXPECT_EQ(request->nodes()->count(), 0u);
}

TEST_F(RouteRequestTest, TemplateAnswers)
{
    Ref<SRRouteRequest> request = requestThrough({makePoint(8.5, 50), makePoint(9, 51), makePoint(10, 52)});
    // Vehicle kind and optimization are set explicitly, so the expected answers do not depend on
    // the profile that happens to be current.
    request->setVehicleKind(0);
    request->setTimeOptimized(false);
    request->setGenerateSegments(true);
    request->setRouteDetail(2);
    struct Case {
        const char* key;
        Ref<Object> expected;
    };
    // The type of an answer matters as well as its value: counts and levels are numbers, switches
    // are the text "true", and vehicle measures are text with six decimals. Switching time
    // optimization off is answered as 0, and switching it on further down as 100.
    const Case cases[] = {
        {"numberOfStations", Number::numberWithInt(3)},
        {"routeDetail", Number::numberWithInt(2)},
        {"segments", "true"_s},
        {"nodes", "true"_s},
        {"optimization", Number::numberWithInt(0)},
        {"profile", "CarFast"_s},
        {"maxWidth", "3.000000"_s},
        {"maxHeight", "2.500000"_s},
        {"maxLength", "12.000000"_s},
        {"axleWeight", "16.000000"_s},
        {"totalWeight", "16.000000"_s},
        {"ipaddress", nullptr},
    };
    for (const Case& testCase : cases)
        EXPECT_TRUE(equalObjects(request->valueForKey(*String::withUTF8(testCase.key)), testCase.expected)) << testCase.key;
    EXPECT_EQ(request->valueForKey(*"stations"_s), request->nodes());
    // The same request is changed and asked again, which shows that answers follow its present
    // state and are not fixed at the first query.
    request->setVehicleKind(2);
    request->setTimeOptimized(true);
    EXPECT_EQ(mapTextOf(request->valueForKey(*"profile"_s)), "TruckSlow");
    EXPECT_TRUE(equalObjects(request->valueForKey(*"optimization"_s), Number::numberWithInt(100)));
}

TEST_F(RouteRequestTest, ACopyKeepsStationsKindAndOptimisationOnly)
{
    Ref<SRRouteRequest> request = requestThrough({makePoint(8.5, 50), makePoint(9, 51)});
    request->setVehicleKind(2);
    // 77 is neither the 31 of a new request nor the 0 or 100 that setTimeOptimized gives, so it
    // can reach the copy only by being copied.
    request->setOptimization(77);
    // Each field from here on gets a value other than the one expected in the copy, so a field
    // carried over by mistake would show: port 99 against 0, detail 3 against 0, node generation
    // off against on.
    request->setIPAddress("elsewhere"_s.get());
    request->setPort(99);
    request->setRouteDetail(3);
    request->setGenerateNodes(false);
    auto copied = as<SRRouteRequest>(request->copy());
    ASSERT_NE(copied, nullptr);
    ASSERT_EQ(copied->nodes()->count(), 2u);
    EXPECT_EQ(as<SRMapNode>(copied->nodes()->objectAtIndex(1))->point(), makePoint(9, 51));
    EXPECT_EQ(copied->vehicleKind(), 2);
    EXPECT_EQ(copied->optimization(), 77u);
    EXPECT_EQ(copied->ipaddress(), nullptr);
    EXPECT_EQ(copied->port(), 0);
    EXPECT_EQ(copied->routeDetail(), 0);
    EXPECT_TRUE(copied->generateNodes());
}

TEST_F(RouteRequestTest, TurnOrientationTexts)
{
    EXPECT_EQ(SRRouteRequest::stringForTurnOrient(0)->utf8(), "Continue straight on");
    EXPECT_EQ(SRRouteRequest::stringForTurnOrient(2)->utf8(), "Turn right");
    // Numbers without a text, negative ones included, give an empty string and not null, so the
    // result can be used directly.
    EXPECT_EQ(SRRouteRequest::stringForTurnOrient(3)->utf8(), "");
    EXPECT_EQ(SRRouteRequest::stringForTurnOrient(-1)->utf8(), "");
}

TEST_F(RouteRequestTest, VehicleProfiles)
{
    // Profiles are compared by address: repeated calls return one shared object, and the current
    // profile is that same object.
    EXPECT_EQ(&SRVehicleProfile::PKWProfile(), &SRVehicleProfile::PKWProfile());
    SRVehicleProfile::setCurrentProfileKind(0);
    EXPECT_EQ(&SRVehicleProfile::currentProfile(), &SRVehicleProfile::PKWProfile());
    SRVehicleProfile::setCurrentProfileKind(7);
    EXPECT_EQ(SRVehicleProfile::currentProfile().kind(), 0) << "an unknown kind keeps the current profile";

    struct Case {
        int32_t wayKind;
        float car;
        float truck;
    };
    // Kinds 0 and 20 lie on either side of the other kinds listed and share the speeds 30 and 25.
    // Kind 6 is the one row where car and truck are equally fast.
    const Case cases[] = {{0, 30, 25}, {20, 30, 25}, {1, 130, 95}, {6, 10, 10}, {13, 40, 35}, {19, 95, 60}};
    for (const Case& testCase : cases) {
        EXPECT_EQ(SRVehicleProfile::PKWProfile()._velocityForWayKind(testCase.wayKind), testCase.car) << testCase.wayKind;
        EXPECT_EQ(SRVehicleProfile::LKW7_5tProfile()._velocityForWayKind(testCase.wayKind), testCase.truck) << testCase.wayKind;
    }
}

TEST(RouteResponse, DrivingTimeTexts)
{
    struct Case {
        float hours;
        const char* text;
    };
    // Minutes are cut off, not rounded: 0.999 hours is 59.94 minutes and gives 00:59, where
    // rounding would give 60 minutes. Hours run on past 24, so 27.5 stays 27:30.
    const Case cases[] = {{1.75f, "01:45"}, {0.999f, "00:59"}, {27.5f, "27:30"}, {0, "00:00"}};
    for (const Case& testCase : cases)
        EXPECT_EQ(SRRouteResponse::stringFromTimeToDrive(testCase.hours)->utf8(), testCase.text) << testCase.hours;
    auto response = make<SRRouteResponse>();
    // Without a driving time there is no text at all, which keeps "unknown" apart from the "00:00"
    // of a zero time.
    EXPECT_EQ(response->timeToDriveString(), nullptr);
    response->setTimeToDrive(Number::numberWithDouble(1.5).get());
    EXPECT_EQ(response->timeToDriveString()->utf8(), "01:30");
    EXPECT_EQ(timeToDriveString(*Number::numberWithDouble(2.25))->utf8(), "02:15");
}

TEST(RouteResponse, TollAndFailure)
{
    auto response = make<SRRouteResponse>();
    EXPECT_EQ(response->totalTollDistance(), nullptr);
    // The total is the added distance divided by 1000, so 12500 becomes 12.5.
    response->addTollDist(Number::numberWithInt(12500).get());
    EXPECT_DOUBLE_EQ(response->totalTollDistance()->doubleValue(), 12.5);
    // Clearing the toll brings back null and not 0, the same state as in a new response.
    response->setTollDistance(nullptr);
    EXPECT_EQ(response->totalTollDistance(), nullptr);

    // A new response counts as successful. Setting a null answer text is what turns it into a
    // failure and supplies the message.
    EXPECT_TRUE(response->requestSucceeded());
    response->setXMLString(nullptr);
    EXPECT_FALSE(response->requestSucceeded());
    EXPECT_EQ(response->errorMessage()->utf8(), "No response received!");
}

TEST(RouteResponse, NodesInARectangleIncludeOnlyItsWestAndSouthEdges)
{
    auto response = make<SRRouteResponse>();
    // The rectangle runs from 8 to 9 and from 50 to 51. The points at 9 and at 51 lie on its far
    // edges and are left out, and 7.9 is outside. With half-open edges a node on the border of two
    // adjoining rectangles is found in one of them, not in both.
    for (Point point : {makePoint(8, 50), makePoint(9, 50), makePoint(8.5, 51), makePoint(8.5, 50.5), makePoint(7.9, 50.5)})
        response->addNode(SRMapNode::nodeWithPoint(point).get());
    Ref<Array> inside = response->nodesInRect(makeRect(8, 50, 1, 1));
    ASSERT_EQ(inside->count(), 2u);
    // The nodes found keep the order in which they were added.
    EXPECT_EQ(as<SRMapNode>(inside->objectAtIndex(0))->point(), makePoint(8, 50));
    EXPECT_EQ(as<SRMapNode>(inside->objectAtIndex(1))->point(), makePoint(8.5, 50.5));
}

TEST(RouteResponse, RouteItemAndSegmentAreClassesFoundByName)
{
    for (const char* name : {"SRRouteItem", "SRRouteSegment"}) {
        // The classes are looked up by text, so renaming one breaks this lookup at run time and
        // not when compiling.
        const Class* found = Class::named(name);
        ASSERT_NE(found, nullptr) << name;
        EXPECT_EQ(found->superclass(), &Object::staticClass()) << name;
        Ref<Object> instance = found->createInstance();
        ASSERT_TRUE(instance) << name;
        // Class objects are compared by address, so the instance must point to the very class that
        // the lookup returned.
        EXPECT_EQ(&instance->objectClass(), found) << name;
    }
}

TEST(RouteResponse, ArchiveKeepsEverythingButTheAnswerText)
{
    auto response = make<SRRouteResponse>();
    response->setXMLString("<Response/>"_s.get());
    response->setErrorMessage("partly"_s.get());
    response->setDistanceToDrive(Number::numberWithDouble(12.345).get());
    response->setTimeToDrive(Number::numberWithDouble(1.5).get());
    response->addNode(SRMapNode::nodeWithPoint(makePoint(8.5, 50)).get());
    response->addRouteItemDic(Dictionary::withEntries({{"Street"_s, "Hauptstr."_s}}).get());
    response->addSegmentDic(Dictionary::withEntries({{"segId"_s, "s1"_s}}).get());
    // 8.5, 0.25 and 0.125 are exact in binary, so the rectangle can be compared for equality after
    // the round trip.
    response->setTotalRect(makeRect(8.5, 50, 0.25, 0.125));
    response->addTollDist(Number::numberWithInt(1500).get());

    auto read = as<SRRouteResponse>(copyThroughArchive(*response));
    ASSERT_NE(read, nullptr);
    // The message survives even though the read response has no answer text; reading does not put
    // the "No response received!" text in its place.
    EXPECT_EQ(read->errorMessage()->utf8(), "partly");
    EXPECT_DOUBLE_EQ(read->distanceToDrive()->doubleValue(), 12.345);
    EXPECT_DOUBLE_EQ(read->timeToDrive()->doubleValue(), 1.5);
    ASSERT_EQ(read->nodes()->count(), 1u);
    EXPECT_EQ(as<SRMapNode>(read->nodes()->objectAtIndex(0))->point(), makePoint(8.5, 50));
    EXPECT_TRUE(equalObjects(read->routeItems(), response->routeItems()));
    EXPECT_TRUE(equalObjects(read->segments(), response->segments()));
    EXPECT_EQ(read->totalRect(), makeRect(8.5, 50, 0.25, 0.125));
    // 1500 was added and 1.5 is read, so the division by 1000 happens once and is not repeated by
    // archiving.
    EXPECT_DOUBLE_EQ(read->totalTollDistance()->doubleValue(), 1.5);
    EXPECT_EQ(read->xmlString(), nullptr);
}
