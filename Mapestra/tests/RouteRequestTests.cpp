/*
 * Checks how route requests are answered, from snapping points to road nodes through the search of
 * each segment to the error text or nodes of the response. Most tests archive a request, hand the
 * bytes to a controller and unarchive the answer, so reading and writing the archives is tested
 * along the way; two go through a loopback server and the client's own request instead. The
 * fixture's tests share one generated network and its folder of tiles, built before the first of
 * them and only read afterwards. The last two tests stand apart from it and cover the client's
 * settings and the server's command line.
 */
#include "Mapestra/tests/RouteRequestTestSupport.h"

#include "Baserik/tests/LogCapture.h"
#include "Baserik/tests/SocketTestSupport.h"
#include "Mapestra/RouteClient/SRESMRouteRequest.h"
#include "Mapestra/RouteServer/VIZRouteServerMaster.h"
#include "Platform/Core/Files/FileManager.h"
#include "Platform/Core/Processes/ProcessInfo.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <future>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace {

// Takes the request as a plain Object, so that something other than a route request could be sent
// too. A missing answer is recorded as a failure and returned as null, which lets the calling test
// go on to its own checks.
Ref<SRRouteResponse> responseOf(VIZRouteServerController& controller, const Object& request)
{
    Ref<Data> answer = controller.serializedRouteResponseForSerializedRouteRequest(SRSerializer::serializedObject(&request));
    EXPECT_TRUE(answer);
    return answer ? as<SRRouteResponse>(SRDeserializer::deserializedObjectFromData(*answer)) : nullptr;
}

} // namespace

// Writing the tiles is done once for the suite instead of once per test. Tests must therefore
// leave the map and the folder as they are, and change limits or searches only through scoped
// defaults or on a controller they hold.
class RouteRequestHandling : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // The folder's constructor writes its tiles from the map, so the map has to exist first;
        // the teardown deletes the two in the opposite order.
        map = new SyntheticMap(RouteRequestNetwork::map());
        folder = new RouteRequestFolder(*map);
    }
    static void TearDownTestSuite()
    {
        delete folder;
        delete map;
    }

    // Asks the folder for a controller on each call. Tests that need two requests to meet the same
    // controller, or a changed one, hold it themselves and call responseOf.
    Ref<SRRouteResponse> respond(const std::vector<Point>& points, int32_t kind = 0, uint32_t optimization = 31)
    {
        return responseOf(*folder->controller(), *routeRequestThrough(points, kind, optimization));
    }
    // Towns count from 0 to 11 in this network of 4 × 3. The default offset of pointNear keeps the
    // point off the node, so a route from it depends on snapping.
    static Point near(int town, int row = 1, int column = 0) { return pointNear(*map, syntheticTownNode(town, row, column)); }

    static inline SyntheticMap* map = nullptr;
    static inline RouteRequestFolder* folder = nullptr;
};

// A point's position decides the message when it cannot be snapped: the first is the startNode,
// the last the stopNode and one between them the middleNode.
TEST_F(RouteRequestHandling, RequestsThatFindNoRoute)
{
    const Point nowhere {1.0, 1.0};
    // The offset is smaller than pointNear's default, which keeps the point close to the junction
    // that can be left but not entered.
    const Point sink = pointNear(*map, RouteRequestNetwork::sink, 0.00005, 0);
    struct Case {
        const char* name;
        std::vector<Point> points;
        // The exact text expected, compared as a whole.
        std::string error;
    } cases[] = {
        {"one point", {near(0)}, "Cannot calculate route for only 1 node(s)!"},
        {"no point", {}, "Cannot calculate route for only 0 node(s)!"},
        {"unsnappable start", {nowhere, near(0), near(1)}, "startNode could not be determined"},
        {"unsnappable middle", {near(0), nowhere, near(1)}, "middleNode could not be determined"},
        {"unsnappable end", {near(0), near(1), nowhere}, "stopNode could not be determined"},
        {"outside the world box", {near(0), Point {200, 95}}, "stopNode could not be determined"},
    };
    for (const Case& request : cases)
        EXPECT_EQ(errorOf(respond(request.points).get()), request.error) << request.name;

    // Nothing reaches the sink: a route into it fails, a route out of it does not, and a route of
    // four points whose second segment goes into it answers that segment's error.
    const std::string intoTheSink = errorOf(respond({near(1), sink}).get());
    // rfind with position 0 tests for a beginning. The search may give up in either of two ways,
    // and what follows these beginnings is left open.
    EXPECT_TRUE(intoTheSink.rfind("DESPERATIONCOUNT reached!", 0) == 0 || intoTheSink.rfind("Retry counter reached max number of attempts", 0) == 0)
        << intoTheSink;
    EXPECT_EQ(errorOf(respond({sink, near(2)}).get()), "");
    // Four points make three segments: 0 to 1, 1 to the sink, and the sink to 2. Only the middle
    // one has no route.
    auto failed = respond({near(0), near(1), sink, near(2)});
    EXPECT_EQ(errorOf(failed.get()), intoTheSink);
    // The segments that could be found leave no partial route in the failed response.
    EXPECT_EQ(failed->nodes()->count(), 0U);
    // The next request of the same controller meets none of those results.
    auto controller = folder->controller();
    // The answer is dropped on purpose: this request is here only to leave a failure behind it in
    // the controller.
    responseOf(*controller, *routeRequestThrough({near(0), near(1), sink, near(2)}));
    EXPECT_EQ(errorOf(responseOf(*controller, *routeRequestThrough({near(0), near(5), near(2)})).get()), "");
}

TEST_F(RouteRequestHandling, RequestsBeyondThePointLimitAreRefused)
{
    // One point more than the limit that holds without a setting. That all of them are the same
    // point does not matter, since they are counted and not compared.
    std::vector<Point> points(201, near(0));
    EXPECT_EQ(errorOf(respond(points).get()), "A route request may hold at most 200 points, not 201");
    // The limit itself is still allowed: with 3 set, four points are refused and three are routed.
    ScopedUserDefault limit("VIZRouteMaximumPoints", Number::numberWithInt(3));
    EXPECT_EQ(errorOf(respond({near(0), near(1), near(2), near(3)}).get()), "A route request may hold at most 3 points, not 4");
    EXPECT_EQ(errorOf(respond({near(0), near(1), near(2)}).get()), "");
}

TEST_F(RouteRequestHandling, OnlyRouteRequestsOfMapNodesAreRead)
{
    auto controller = folder->controller();
    // Takes the archive as it is, unlike responseOf, so that null, foreign bytes and damaged
    // archives can be sent. The cast is needed because the controller's method takes a pointer to
    // non-const data.
    auto errorFor = [&](const Data* archive) {
        Ref<Data> answer = controller->serializedRouteResponseForSerializedRouteRequest(const_cast<Data*>(archive));
        return errorOf(as<SRRouteResponse>(SRDeserializer::deserializedObjectFromData(*answer)).get());
    };
    // An archive that reads well but holds another class is answered with that class's name; null
    // and bytes that are no archive both count as nothing.
    EXPECT_EQ(errorFor(SRSerializer::serializedObject("a text"_s.get()).get()), "No route request was sent but String");
    EXPECT_EQ(errorFor(nullptr), "No route request was sent but nothing");
    EXPECT_EQ(errorFor(Data::withString("no archive").get()), "No route request was sent but nothing");
    auto request = routeRequestThrough({near(0), near(1)});
    // Added to the request's own array after it was built, so the archive is a proper route
    // request with two map nodes and one String.
    request->nodes()->addObject("not a node"_s.get());
    EXPECT_EQ(errorFor(SRSerializer::serializedObject(request.get()).get()), "The route request holds a String where a map node belongs");
    // Half an archive holds no request.
    Ref<Data> whole = SRSerializer::serializedObject(routeRequestThrough({near(0), near(1)}).get());
    EXPECT_EQ(errorFor(Data::withBytes(whole->bytes(), whole->length() / 2).get()), "No route request was sent but nothing");
    // An archive whose class index is damaged cannot be read.
    std::vector<uint8_t> damaged = whole->vector();
    const std::string_view text(reinterpret_cast<const char*>(damaged.data()), damaged.size());
    // Must stop the test when the text is missing, because the next line uses the position as an
    // index and npos would write far outside the vector.
    ASSERT_NE(text.find("{NSArray"), std::string_view::npos);
    // Replaces one byte and keeps the length, so the archive is damaged without being cut short as
    // in the case before.
    damaged[text.find("{NSArray")] = '(';
    // The view into the bytes is not used after this move, which takes the vector's storage away.
    const std::string unreadable = errorFor(Data::withBytes(std::move(damaged)).get());
    EXPECT_EQ(unreadable.rfind("The route request could not be read: ", 0), 0U) << unreadable;
}

TEST_F(RouteRequestHandling, TwoPointsOnOneKnoteMakeAStraightLine)
{
    // The two points lie 0.00002 degrees east and west of the same node, so both snap to it and no
    // road lies between them.
    const Point first = pointNear(*map, syntheticTownNode(5, 1, 0), 0.00002, 0);
    const Point second = pointNear(*map, syntheticTownNode(5, 1, 0), -0.00002, 0.00001);
    auto response = respond({first, second});
    ASSERT_EQ(errorOf(response.get()), "");
    // The response holds the points as they were asked for, not the node they snapped to.
    EXPECT_EQ(pointsOf(*response), (std::vector<Point> {first, second}));
    const float straight = VIZNode::distanceBetweenPoint(first, second);
    EXPECT_EQ(response->distanceToDrive()->floatValue(), straight);
    // The time is the distance divided by 10: a distance of 3 would take 0.3.
    EXPECT_EQ(response->timeToDrive()->floatValue(), straight / 10);
}

TEST_F(RouteRequestHandling, APointOnAStreetBetweenJunctionsSnapsToTheNearerOneAlongIt)
{
    // Row 1 of a town is a street with junctions at columns 0 and 3 only.
    auto controller = folder->controller();
    // Column 1 is one step from junction 0 and two from junction 3, so it belongs to 0; column 2
    // belongs to 3 for the same reason.
    for (const auto& [column, knoteColumn] : {std::pair {1, 0}, std::pair {2, 3}}) {
        SCOPED_TRACE("column " + std::to_string(column));
        const Point point = pointNear(*map, syntheticTownNode(5, 1, column), 0.00001, 0.00001);
        std::vector<Point> walked;
        // The loop ends one step past the junction so that the junction is included: column 1 runs
        // down to 0 and gives 1, 0, while column 2 runs up and gives 2, 3.
        const int step = knoteColumn > column ? 1 : -1;
        for (int along = column; along != knoteColumn + step; along += step)
            walked.push_back(pointNear(*map, syntheticTownNode(5, 1, along), 0, 0));
        for (bool forward : {true, false}) {
            std::vector<Point> points;
            const VIZKnote knote = controller->knoteForPoint(point, &points, forward, SRVehicleProfile::PKWProfile());
            ASSERT_TRUE(knote);
            EXPECT_EQ(knote.node->publicID(), syntheticTownNode(5, 1, knoteColumn));
            // From the street's node nearest to the point to the knote; backward the other way.
            std::vector<Point> expected = walked;
            if (!forward)
                std::reverse(expected.begin(), expected.end());
            // Sizes must agree before the loop, which indexes both lists by the length of the
            // first.
            ASSERT_EQ(points.size(), expected.size()) << (forward ? "forward" : "backward");
            for (size_t index = 0; index < points.size(); ++index) {
                EXPECT_NEAR(points[index].x, expected[index].x, 1e-5) << index;
                EXPECT_NEAR(points[index].y, expected[index].y, 1e-5) << index;
            }
        }
    }
}

TEST_F(RouteRequestHandling, VehiclesAndOptimizationsOutsideTheirRange)
{
    // From town 1 to town 2 the car takes the low bridge; an unknown vehicle kind routes as the
    // heaviest truck, which keeps off it.
    const std::vector<Point> points {near(1, 2, 3), near(2, 2, 0)};
    const auto bridge = RouteRequestNetwork::bridgePoints(*map);
    auto car = respond(points, 0);
    ASSERT_EQ(errorOf(car.get()), "");
    // Also proves that the list of bridge points is not empty; with an empty one the check below,
    // that the bridge is avoided, would hold for any route.
    EXPECT_TRUE(passesAnyOf(pointsOf(*car), bridge));
    auto unknown = respond(points, 7);
    auto truck = respond(points, 3);
    ASSERT_EQ(errorOf(unknown.get()), "");
    EXPECT_FALSE(passesAnyOf(pointsOf(*unknown), bridge));
    // Kind 7 must give the very points of kind 3, not merely some route that avoids the bridge.
    EXPECT_EQ(pointsOf(*unknown), pointsOf(*truck));
    // An optimization above 100 counts as 100.
    const std::vector<Point> across {near(0), near(11)};
    EXPECT_EQ(pointsOf(*respond(across, 0, 250)), pointsOf(*respond(across, 0, 100)));
    EXPECT_EQ(respond(across, 0, 250)->distanceToDrive()->floatValue(), respond(across, 0, 100)->distanceToDrive()->floatValue());
}

TEST_F(RouteRequestHandling, ASegmentThatThrowsAnswersItsFailure)
{
    // The controller served over remote messaging, a copy per connection, with a segment search
    // that fails for every segment after the first.
    auto controller = folder->controller();
    // The search is called with the controller that is serving the request, and the real search
    // has to run on that one rather than on the controller configured here.
    controller->setSegmentSearch([](VIZRouteServerController& copy, const VIZKnote& first, const VIZKnote& second, uint32_t optimization,
                                     const SRVehicleProfile& profile) -> VIZRouteSearchResult {
        // Segments are told apart by their starting knote. The request therefore begins exactly on
        // node (0, 1, 0), without an offset, so that its first segment is recognized and searched
        // normally.
        if (first.node && first.node->publicID() != syntheticTownNode(0, 1, 0))
            throw std::runtime_error("no memory left");
        return copy.calculatePair(first, second, optimization, profile);
    });
    // The server has to be running before the port is set below, since the port is read from it;
    // the request is created last, when both settings are in place.
    LoopbackRootServer server(controller, vizRouteServerProtocol());
    ScopedUserDefault host("OSM_SERVER", "127.0.0.1"_s);
    ScopedUserDefault port("OSM_ROUTE_PORT", Number::numberWithInt(server.port()));
    Ref<SRRouteResponse> response;
    runClient([&] { response = routeRequestThrough({pointNear(*map, syntheticTownNode(0, 1, 0), 0, 0), near(1), near(2)})->executeRequest(); });
    ASSERT_TRUE(response);
    // Segments count from 0, so the one that throws, from the second point to the third, is number
    // 1.
    EXPECT_EQ(errorOf(response.get()), "The route segment 1 failed: no memory left");
}

TEST_F(RouteRequestHandling, ASegmentBeyondTheTimeLimitEndsTheWait)
{
    // Every segment after the first waits until the test ends; the request answers when the time
    // limit is up.
    std::promise<void> release;
    // A shared future can be copied into the search and waited on by more than one call; the
    // search holds its own copy and needs no reference to this test's variables.
    std::shared_future<void> released = release.get_future().share();
    auto controller = folder->controller();
    controller->setSegmentSearch([released](VIZRouteServerController& copy, const VIZKnote& first, const VIZKnote& second, uint32_t optimization,
                                     const SRVehicleProfile& profile) -> VIZRouteSearchResult {
        if (first.node && first.node->publicID() != syntheticTownNode(0, 1, 0)) {
            released.wait();
            return {nullptr, "released"_s, nullptr};
        }
        return copy.calculatePair(first, second, optimization, profile);
    });
    ScopedUserDefault limit("VIZRouteSegmentTimeLimit", Number::numberWithInt(1));
    const auto started = std::chrono::steady_clock::now();
    auto response = responseOf(*controller, *routeRequestThrough({pointNear(*map, syntheticTownNode(0, 1, 0), 0, 0), near(1), near(2)}));
    // Taken before the release, so the time covers only the request's own wait.
    const auto waited = std::chrono::steady_clock::now() - started;
    // Lets the blocked search return; without it that search would wait forever.
    release.set_value();
    EXPECT_EQ(errorOf(response.get()), "Only 1 of 2 route segments were found within 1 seconds");
    EXPECT_GE(waited, std::chrono::seconds(1));
    // A wide margin for slow machines; the lower bound above shows that the limit was really
    // waited for.
    EXPECT_LT(waited, std::chrono::seconds(20)) << "the request does not wait for the segment";
}

TEST_F(RouteRequestHandling, TheServerLeavesEdgeQuestionsUnansweredAndGoesOnServing)
{
    LoopbackRootServer server(folder->controller(), vizRouteServerProtocol());
    ScopedUserDefault host("OSM_SERVER", "127.0.0.1"_s);
    ScopedUserDefault port("OSM_ROUTE_PORT", Number::numberWithInt(server.port()));
    // Starts as something other than null, so that null afterwards shows the question was asked
    // and came back without an answer.
    Ref<Object> edges = "not asked"_s;
    Ref<SRRouteResponse> response;
    runClient([&] {
        auto request = as<SRESMRouteRequest>(routeRequestThrough({near(0), near(1)}));
        edges = request->showEdgesForRect(Rect {{8.5, 49.1}, {0.01, 0.01}});
        // Sent by the same request object after the unanswered question, which shows that the
        // question did not spoil it for routing.
        response = request->executeRequest();
    });
    EXPECT_EQ(edges, nullptr);
    ASSERT_TRUE(response);
    EXPECT_EQ(errorOf(response.get()), "");
}

TEST(RouteRequestClient, ServerAddressPortAndDefaultOptimization)
{
    SRRouteRequest::setServerType(3);
    auto request = SRRouteRequest::create();
    ASSERT_TRUE(as<SRESMRouteRequest>(request.get())) << "route server type 3 makes the engine's requests";
    EXPECT_EQ(request->ipaddress()->utf8(), "127.0.0.1");
    EXPECT_EQ(request->port(), 47005);
    {
        // These settings last only for this block, and each request created inside it picks them
        // up.
        ScopedUserDefault host("OSM_SERVER", "routes.example.org"_s);
        ScopedUserDefault port("OSM_ROUTE_PORT", Number::numberWithInt(47105));
        auto configured = SRRouteRequest::create();
        EXPECT_EQ(configured->ipaddress()->utf8(), "routes.example.org");
        EXPECT_EQ(configured->port(), 47105);
    }

    ScratchFolder root;
    // The root prefix is shared by the whole process, so it is put back at the end of the test.
    const Ref<String> savedRoot = ProcessInfo::rootPrefix();
    ProcessInfo::setRootPrefix(*root.path);
    FileManager::defaultManager().createDirectoryAtPath(*(root / "etc"), true);
    // The file is rewritten between the calls below and each new request must show its current
    // value, so the default may not be remembered from an earlier one. A missing file, a missing
    // key and a negative number all fall back to 31.
    EXPECT_EQ(SRRouteRequest::create()->optimization(), 31U) << "without the file";
    Data::withString("{ defaultOptimization = 100; }")->writeToFile(*(root / "etc/OSMService.conf"), true);
    EXPECT_EQ(SRRouteRequest::create()->optimization(), 100U);
    Data::withString("{ other = 1; }")->writeToFile(*(root / "etc/OSMService.conf"), true);
    EXPECT_EQ(SRRouteRequest::create()->optimization(), 31U) << "without the key";
    Data::withString("{ defaultOptimization = -5; }")->writeToFile(*(root / "etc/OSMService.conf"), true);
    EXPECT_EQ(SRRouteRequest::create()->optimization(), 31U) << "a negative value";
    ProcessInfo::setRootPrefix(*savedRoot);
}

// A serve command yields a controller to run, while the other commands here and refused ones yield
// null. For the path, one given in the command wins over the configuration file, and the file over
// the default data path; RouteNet is appended in each case.
TEST(RouteServerCommands, ServeAndOneShotCommands)
{
    auto master = make<VIZRouteServerMaster>();
    ScratchFolder scratch;
    auto withoutFile = VIZRouteServerController::initWithOption(*"serve"_s, nullptr, *master);
    ASSERT_TRUE(withoutFile);
    EXPECT_EQ(withoutFile->path()->utf8(), VIZMapTile::VIZDataPath()->utf8() + "/RouteNet");
    Data::withString(String::format("{ path = \"%@\"; }", scratch.path.get())->utf8())->writeToFile(*(scratch / "route.conf"), true);
    // The capital letter is deliberate: the command is recognized whatever its case.
    auto fromFile = VIZRouteServerController::initWithOption(*"Serve"_s, (scratch / "route.conf").get(), *master);
    ASSERT_TRUE(fromFile);
    EXPECT_EQ(fromFile->path()->utf8(), scratch.path->utf8() + "/RouteNet");
    auto given = VIZRouteServerController::initWithOption(*"serve:/srv/maps"_s, (scratch / "route.conf").get(), *master);
    ASSERT_TRUE(given);
    EXPECT_EQ(given->path()->utf8(), "/srv/maps/RouteNet");
    // A copy made for another thread keeps the path given in the command.
    EXPECT_EQ(as<VIZRouteServerController>(given->threadSecureCopy())->path()->utf8(), "/srv/maps/RouteNet");

    LogCapture log;
    // Pairs a command with the log line it must leave; null means that only the missing controller
    // is checked.
    const std::pair<const char*, const char*> refused[] = {
        {"serve:srv/maps", "serve needs a path beginning with \"/\", not srv/maps"},
        {"writeHyperTiles:srv@1,2,3,4", "writeHyperTiles needs a path beginning with \"/\", not srv@1,2,3,4"},
        {"writeHyperTiles:/nonexistent@1,2,3,4", "/nonexistent/RouteNet is not a directory!"},
        {"rewriteTiles:/VIZ/Data@8.5,49.1,0.01,0.01", nullptr},
        {"updateRect:/VIZ/Data@8.5,49.1,0.01,0.01", "updateRect: no map database to import into"},
        {"anything", nullptr},
    };
    for (const auto& [command, line] : refused) {
        EXPECT_FALSE(VIZRouteServerController::initWithOption(*String::withUTF8(command), nullptr, *master)) << command;
        if (line) {
            EXPECT_TRUE(log.contains(line)) << command;
        }
    }
    // With this directory there, the command is not turned away for a missing RouteNet, as
    // /nonexistent was above, and its rectangle gets read.
    FileManager::defaultManager().createDirectoryAtPath(*(scratch / "RouteNet"), true);
    // The first @ belongs to the %@ placeholder and the second is the separator, giving the
    // scratch path followed by "@everywhere".
    auto badRect = String::format("writeHyperTiles:%@@everywhere", scratch.path.get());
    EXPECT_FALSE(VIZRouteServerController::initWithOption(*badRect, nullptr, *master));
    EXPECT_TRUE(log.contains("Bad rectString!")) << "without a map database only four numbers make a rectangle";
}
