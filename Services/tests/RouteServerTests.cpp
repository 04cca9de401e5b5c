/*
 * Runs the route/tile program as a real process, both as a lasting server and as a job that does
 * one thing and ends. The server tests share one process for the suite and reach it through user
 * defaults naming its host and port, so the client code takes its usual way over the network. The
 * job tests judge a run by its exit status and by the tile files and database rows it leaves
 * behind. Where a peer must be missing, a port that refuses connections takes its place, and a
 * loopback HTTP server plays the OSM API.
 */
#include "Baserik/tests/ServiceProcess.h"

#include "Baserik/tests/SocketTestSupport.h"
#include "Mapestra/RouteClient/SRESMRouteRequest.h"
#include "Mapestra/tests/RouteRequestTestSupport.h"
#include "Mapestra/tests/OSMMapDocumentSupport.h"
#include "Mapestra/tests/RouteServerCommandTestSupport.h"
#include "Services/tests/RouteServerProgramJob.h"
#include "Platform/Core/tests/FakeHTTPServer.h"
#include "Platform/Core/Notifications/Notification.h"

#include <gtest/gtest.h>

#include <future>
#include <netinet/in.h>
#include <string>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace {

// A TCP port on 127.0.0.1 that refuses connections: bound, never listening, for the object's life.
class RefusingPort {
public:
    // The address is zeroed, so bind is asked for port 0 and the system picks a free one.
    RefusingPort() : socket_(::socket(AF_INET, SOCK_STREAM, 0))
    {
        sockaddr_in address {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        // getsockname reads back the port that was picked. If the socket, the bind or this call
        // fails, the port stays 0, which a caller can test for.
        if (::bind(socket_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0
            && ::getsockname(socket_, reinterpret_cast<sockaddr*>(&address), &length) == 0)
            port = ntohs(address.sin_port);
    }
    // The port is held by the open socket. Once it is closed another process may take the port and
    // answer there, so the object must outlive the calls that count on a refusal.
    ~RefusingPort() { ::close(socket_); }
    // A copy would close the same descriptor a second time.
    RefusingPort(const RefusingPort&) = delete;
    RefusingPort& operator=(const RefusingPort&) = delete;

    int port = 0;

private:
    int socket_;
};

} // namespace

// The route/tile server program serving the map engine's route server on 127.0.0.1 and a free
// port, asked through route requests of route server type 3.
class RouteServerProgram : public ::testing::Test {
protected:
    // Each step needs the one before: the folder is filled from the map, and the server is started
    // with the folder's configuration.
    static void SetUpTestSuite()
    {
        map = new SyntheticMap(RouteRequestNetwork::map());
        folder = new RouteRequestFolder(*map);
        const std::string configuration = folder->configPath()->utf8();
        server = new ServiceProcess(ROUTE_SERVER_PROGRAM, [configuration](int port, const std::string& portFile, const std::string&) {
            return std::vector<std::string> {"--port-file", portFile, std::to_string(port), "serve", configuration};
        });
    }
    static void TearDownTestSuite()
    {
        // The server ends before the folder and the map it was built on go away.
        delete server;
        delete folder;
        delete map;
    }
    // Without a port the test body is skipped. The server type is shared by the whole process, so
    // it is set again before each test and doesn't depend on what ran earlier.
    void SetUp() override
    {
        ASSERT_NE(server->port(), 0);
        SRRouteRequest::setServerType(3);
    }

    // Sends the request and waits for its answer. The cast checks that server type 3 really
    // produced the engine's own kind of request, without which the test would ask something else.
    Ref<SRRouteResponse> ask(const std::vector<Point>& points, int32_t vehicleKind = 0, uint32_t optimization = 31)
    {
        auto request = routeRequestThrough(points, vehicleKind, optimization);
        EXPECT_TRUE(as<SRESMRouteRequest>(request.get()));
        return request->executeRequest();
    }
    static Point near(int town, int row = 1, int column = 0) { return pointNear(*map, syntheticTownNode(town, row, column)); }

    // Read by the client when it looks for the route server. Both are set anew for each test, when
    // the shared server already has its port.
    ScopedUserDefault host_ {"OSM_SERVER", "127.0.0.1"_s};
    ScopedUserDefault port_ {"OSM_ROUTE_PORT", Number::numberWithInt(server->port())};

    static inline SyntheticMap* map = nullptr;
    static inline RouteRequestFolder* folder = nullptr;
    static inline ServiceProcess* server = nullptr;
};

TEST_F(RouteServerProgram, ARouteOfFourPoints)
{
    // The fastest route: the last stretch runs on the motorway.
    const std::vector<Point> points {near(0), near(5), near(8), near(11)};
    auto response = ask(points, 0, 100);
    ASSERT_TRUE(response);
    ASSERT_EQ(errorOf(response.get()), "");
    const float distance = response->distanceToDrive()->floatValue();
    // A response without a toll distance counts as 0, so the next line fails plainly instead of
    // reading a null.
    const float toll = response->totalTollDistance() ? response->totalTollDistance()->floatValue() : 0;
    EXPECT_GT(toll, 0);
    EXPECT_GT(distance, toll);
    // The toll stretch is part of the distance and is driven at 70, the rest at 50. With a
    // distance of 100 and 30 of it toll, the time would be 70 / 50 + 30 / 70, about 1.83.
    EXPECT_FLOAT_EQ(response->timeToDrive()->floatValue(), (distance - toll) / 50 + toll / 70);
    const std::vector<Point> route = pointsOf(*response);
    // More points than the four asked for, so the route is not just the straight lines between
    // them.
    ASSERT_GT(route.size(), 4U);
    for (size_t index = 1; index < route.size(); ++index)
        EXPECT_LT(VIZNode::distanceBetweenPoint(route[index - 1], route[index]), 2.0) << "the points follow the roads, at " << index;
    // The program answers what the engine answers in this process.
    auto here = folder->controller();
    // The same request goes to an engine in this process over the same folder. Points and distance
    // must then agree exactly, with no tolerance.
    Ref<Data> answer = here->serializedRouteResponseForSerializedRouteRequest(SRSerializer::serializedObject(routeRequestThrough(points, 0, 100).get()));
    auto expected = as<SRRouteResponse>(SRDeserializer::deserializedObjectFromData(*answer));
    EXPECT_EQ(route, pointsOf(*expected));
    EXPECT_EQ(distance, expected->distanceToDrive()->floatValue());
}

TEST_F(RouteServerProgram, RequestsWithoutARoute)
{
    // The sink can be left but not reached, as the requests below show.
    const Point sink = pointNear(*map, RouteRequestNetwork::sink, 0.00005, 0);
    EXPECT_EQ(errorOf(ask({near(0)}).get()), "Cannot calculate route for only 1 node(s)!");
    // The point 1, 1 lies far from the network, so no node is found for the middle one.
    EXPECT_EQ(errorOf(ask({near(0), Point {1, 1}, near(2)}).get()), "middleNode could not be determined");
    // Two points at one knote: their straight line.
    const Point first = pointNear(*map, syntheticTownNode(5, 1, 0), 0.00002, 0);
    const Point second = pointNear(*map, syntheticTownNode(5, 1, 0), -0.00002, 0.00001);
    // Both points lie within 0.00002 of the same node, so no road is left to search. The answer is
    // the two points as given, and its distance is the one between them.
    auto straight = ask({first, second});
    ASSERT_EQ(errorOf(straight.get()), "");
    EXPECT_EQ(pointsOf(*straight), (std::vector<Point> {first, second}));
    EXPECT_EQ(straight->distanceToDrive()->floatValue(), VIZNode::distanceBetweenPoint(first, second));
    // The second of three segments cannot reach its end: the answer is its error, the third's
    // success notwithstanding.
    const std::string intoTheSink = errorOf(ask({near(1), sink}).get());
    EXPECT_FALSE(intoTheSink.empty());
    EXPECT_EQ(errorOf(ask({sink, near(2)}).get()), "");
    // The segments are 0 to 1, 1 to the sink and the sink to 2. The first and last succeed, yet
    // the whole request gives the same error as the middle one asked alone.
    EXPECT_EQ(errorOf(ask({near(0), near(1), sink, near(2)}).get()), intoTheSink);
}

TEST_F(RouteServerProgram, ACarAndATruckAtOnce)
{
    // From town 1 to town 2 the car takes the low bridge, the truck keeps off it.
    const std::vector<Point> points {near(1, 2, 3), near(2, 2, 0)};
    const auto bridge = RouteRequestNetwork::bridgePoints(*map);
    // The async policy starts both requests at once on threads of their own. The lambdas hold the
    // points by reference, which lasts because the future of std::async waits for its thread when
    // it is destroyed.
    auto car = std::async(std::launch::async, [&] { return ask(points, 0); });
    auto truck = std::async(std::launch::async, [&] { return ask(points, 3); });
    auto carRoute = car.get();
    auto truckRoute = truck.get();
    ASSERT_TRUE(carRoute && truckRoute);
    ASSERT_EQ(errorOf(carRoute.get()), "");
    ASSERT_EQ(errorOf(truckRoute.get()), "");
    EXPECT_TRUE(passesAnyOf(pointsOf(*carRoute), bridge));
    EXPECT_FALSE(passesAnyOf(pointsOf(*truckRoute), bridge));
    // Keeping off the bridge costs the truck a longer way.
    EXPECT_GT(truckRoute->distanceToDrive()->floatValue(), carRoute->distanceToDrive()->floatValue());
}

TEST(RouteServerClient, WithoutAServerTheRequestReportsTheDisconnect)
{
    SRRouteRequest::setServerType(3);
    RefusingPort refusing;
    // A port of 0 would mean that there is no refusing socket, and the test would prove nothing.
    ASSERT_NE(refusing.port, 0);
    ScopedUserDefault host("OSM_SERVER", "127.0.0.1"_s);
    ScopedUserDefault port("OSM_ROUTE_PORT", Number::numberWithInt(refusing.port));
    auto request = routeRequestThrough({Point {8.0, 49.0}, Point {8.1, 49.1}});
    // The direct call reports the refused connection by returning null. It runs before the
    // observers are registered, so the list below holds what sendRequest causes.
    EXPECT_FALSE(request->executeRequest());
    std::vector<std::string> received;
    std::vector<ObserverToken> observing;
    // The name for an available response is observed too, so that the final comparison would catch
    // it.
    for (const Key* name : {&SRRouteRequestResponseAvailableNotificationName, &SRRouteRequestServerDidDisconnectNotificationName}) {
        observing.push_back(NotificationCenter::defaultCenter().observe(name, request.get(),
            [&received](Notification& notification) { received.push_back(notification.name()->utf8()); }));
    }
    // True means here that the request was sent off, not that it was answered. The refusal arrives
    // as a notification once the main loop runs.
    EXPECT_TRUE(request->sendRequest());
    EXPECT_TRUE(runMainLoopUntil([&] { return !received.empty(); }, 30));
    EXPECT_EQ(received, (std::vector<std::string> {"SRRouteRequestServerDidDisconnectNotificationName"}));
}

// One-shot jobs of the route/tile program: the program does its job on the map database and ends.
class RouteServerProgramJobs : public RouteServerCommandTest {
protected:
    Ref<Task> start(const std::string& command) { return startRouteServerJob(command, *configPath, *root); }
};

TEST_F(RouteServerProgramJobs, WriteTilesBuildsTheTileAndEnds)
{
    // The expected tile is worked out in this process from the same synthetic map, independent of
    // the job.
    const SyntheticRouteGraph plain(map);
    const std::string key = plain.tileKeys().front();
    auto task = start(writeTilesCommand(key));
    // The exit status has a meaning only after the job has ended, hence the assertion.
    ASSERT_TRUE(task->waitUntilExitWithin(120));
    EXPECT_EQ(task->terminationStatus(), 0);
    EXPECT_EQ(publicIDsOf(*readTile(key)), publicIDsOf(*plain.routeTile(key)));
}

TEST_F(RouteServerProgramJobs, GenerateEdgesKeepsFixingRowsUntilStopped)
{
    // A node row whose tile key went wrong in the file: fetching the row sets the key right again.
    const SyntheticNode& node = map.nodes.front();
    const std::string rightKey = VIZMapTile::mapTileKeyForPoint(Point {static_cast<float>(node.x), static_cast<float>(node.y)}, 2)->utf8();
    const std::string publicID = std::to_string(node.id);
    // Written straight into the database file, so that the object layer cannot put the key right
    // on the way.
    runInFile(*file, "UPDATE NODE SET FINETILE = '0.0_0.0' WHERE PUBLICID = " + publicID);
    const std::string query = "SELECT FINETILE FROM NODE WHERE PUBLICID = " + publicID;
    auto storedKey = [&] { return rowsInFile(*file, query.c_str()).at(0).at(0); };
    // Shows that the wrong key is really in the file. Otherwise the loop below could end at once
    // without the job having done anything.
    ASSERT_EQ(storedKey(), "0.0_0.0");

    auto task = start("generateEdges:0");
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    // Ends when the key is right, when the job has stopped or after 60 seconds, so a broken job
    // cannot hang the test.
    while (storedKey() != rightKey && task->isRunning() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(storedKey(), rightKey);
    EXPECT_TRUE(task->isRunning()) << "the job goes on through the later blocks";
    // The job would not stop by itself here. Waiting after the signal makes sure it is gone before
    // the fixture clears away the database it works on.
    task->terminate();
    task->waitUntilExit();
}

TEST(RouteServerWarmUpProgram, TheBigTilesOfTheServiceAreaAreReadBeforeServing)
{
    const SyntheticMap map = RouteRequestNetwork::map();
    RouteRequestFolder routes(map);
    // The tile has to lie in the route folder before the program starts, as it is read during the
    // start.
    Data::withString(bigTextRouteTile())->writeToFile(*(routes.folder / "RouteNet/1.5_2.5.tile"), true);
    ScratchFolder rootFolder;
    ScratchRoot root(*rootFolder.path);
    // The area starts at 1.5, 2.5, the corner that gives the tile its name, so the tile belongs to
    // it.
    Data::withString("{ rect = \"1.5,2.5,0.15,0.05\"; }")->writeToFile(*(rootFolder / "etc/VIZService.conf"), true);

    const std::string portFile = rootFolder.path->utf8() + "/port";
    auto task = make<Task>();
    task->setLaunchPath(String::withUTF8(ROUTE_SERVER_PROGRAM));
    // With port 0 the program picks a free port and writes the number to the port file.
    task->setArguments(Array::withObjects({"--port-file"_s, String::withUTF8(portFile), "0"_s, "serve"_s, routes.configPath()}));
    task->setEnvironment(root.rootEnvironment());
    task->setCapturesStandardError(true);
    ASSERT_TRUE(task->launch());
    int port = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    // The file is opened afresh on each pass. While it is missing or still empty, the read fails
    // and the port stays 0.
    while (!(std::ifstream(portFile) >> port) && task->isRunning() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_GT(port, 0) << "the program serves after its warm-up";
    task->terminate();
    // The program must have ended before its standard error is read, so that the log is complete.
    task->waitUntilExit();
    const std::string log(task->standardErrorData()->view());
    // The first line names the tile that was read, the second gives the count: the tile written
    // above and no other.
    EXPECT_NE(log.find("Preloading mapTileKey 1.5_2.5"), std::string::npos);
    EXPECT_NE(log.find("Preloaded 1 tiles!"), std::string::npos);
}

// "updateRect": the program downloads the area from an OSM API server (a loopback server of the
// test's), keeps the answer, imports it and rebuilds the area's route and map tiles through the
// route/tile and map server programs, then exits with the job's status.
class RouteServerProgramAreaUpdate : public RouteServerProgramJobs {
protected:
    // The base comes first, since it provides the data path under which the folders of the three
    // map tile levels are made.
    void SetUp() override
    {
        RouteServerProgramJobs::SetUp();
        for (const char* kind : {"S_0.1", "S_0.2", "S_2.0"})
            FileManager::defaultManager().createDirectoryAtPath(*dataPath->stringByAppendingPathComponent(*String::withUTF8(kind)), true);
    }
    // The program's status after updating the area, with the OSM API at the base URL.
    int updateArea(const std::string& baseURL)
    {
        // A home folder inside the test's own, so the program reads the defaults written here and
        // not those of the user running the tests.
        auto home = folder / "home";
        FileManager::defaultManager().createDirectoryAtPath(*home, true);
        // The doubled braces are how fmt writes single ones. The defaults name the API address and
        // the two programs that the job starts to rebuild the tiles.
        Data::withString(fmt::format("{{ VIZOSMAPIBaseURL = \"{}\"; VIZRouteServerProgram = \"{}\"; VIZMapServerProgram = \"{}\"; }}", baseURL,
                             ROUTE_SERVER_PROGRAM, MAP_SERVER_PROGRAM))
            ->writeToFile(*home->stringByAppendingPathComponent(*"SRUserDefaults"_s), true);
        // HOME is added to a mutable copy, which leaves the environment of the root as it was.
        auto environment = as<MutableDictionary>(root->rootEnvironment()->mutableCopy());
        environment->setObjectForKey(home.get(), "HOME");
        auto task = make<Task>();
        task->setLaunchPath(String::withUTF8(ROUTE_SERVER_PROGRAM));
        task->setArguments(Array::withObjects({"0"_s, String::withUTF8("updateRect:" + dataPath->utf8() + "@8.5,50.1,0.01,0.01"), configPath}));
        task->setEnvironment(environment);
        task->setCapturesStandardOutput(true);
        task->setCapturesStandardError(true);
        std::string error;
        // The function returns the status, so the checks are expectations, as an assertion cannot
        // return a value.
        EXPECT_TRUE(task->launch(&error)) << error;
        EXPECT_TRUE(task->waitUntilExitWithin(300));
        return task->terminationStatus();
    }
    bool exists(const char* relativePath) const
    {
        return FileManager::defaultManager().fileExistsAtPath(*dataPath->stringByAppendingPathComponent(*String::withUTF8(relativePath)));
    }
};

TEST_F(RouteServerProgramAreaUpdate, DownloadsImportsAndRebuildsTheArea)
{
    OSMMapDocumentOptions options;
    options.blocks = 2;
    const std::string osm = generatedOSMMapDocument(options);
    FakeHTTPServer api({FakeHTTPServer::okReply(osm)});
    EXPECT_EQ(updateArea("http://127.0.0.1:" + std::to_string(api.port())), 0);
    ASSERT_EQ(api.requests().size(), 1U);
    // The area asked for is 0.01 wide and high, but the download covers the whole tile of 0.1
    // around it: from 8.5 to 8.6 and from 50.1 to 50.2.
    EXPECT_EQ(api.requests()[0].requestLine(), "GET /api/0.6/map?bbox=8.500000,50.100000,8.600000,50.200000 HTTP/1.1");
    auto kept = Data::withContentsOfFile(*dataPath->stringByAppendingPathComponent(*"LatestDownloaded.osm"_s));
    ASSERT_TRUE(kept);
    // The answer is kept byte for byte as it was served.
    EXPECT_EQ(std::string(kept->view()), osm);
    // The rows were written by another process, so the context must drop its own view before
    // fetching.
    context->refetch();
    EXPECT_TRUE(fetch("Highway", keyEquals("publicID", Number::numberWithLongLong(1000010))));
    EXPECT_EQ(fetch("Highway", keyEquals("publicID", Number::numberWithLongLong(1000010)))->count(), 1U);
    // The route tile and the map tiles of the three levels of the area.
    EXPECT_TRUE(publicIDsOf(*readTile("8.5_50.1")).contains(1000000)) << "the first street's end is a knote of the route tile";
    // The lower corners are multiples of the tile size: 8.5, 50.1 for 0.1, then 8.4, 50.0 for 0.2
    // and 8.0, 50.0 for 2.0.
    EXPECT_TRUE(exists("S_0.1/8.5_50.1.ntf"));
    EXPECT_TRUE(exists("S_0.2/8.4_50.0.ntf"));
    EXPECT_TRUE(exists("S_2.0/8.0_50.0.ntf"));
}

TEST_F(RouteServerProgramAreaUpdate, AFailedOrEmptyDownloadRebuildsNothing)
{
    // It stays in scope for the whole test, so the port keeps refusing while the program tries to
    // connect.
    RefusingPort refusing;
    EXPECT_EQ(updateArea("http://127.0.0.1:" + std::to_string(refusing.port)), 1);
    // A successful reply with an empty body counts as a failed download and gives the same status
    // 1.
    FakeHTTPServer empty({FakeHTTPServer::okReply("")});
    EXPECT_EQ(updateArea("http://127.0.0.1:" + std::to_string(empty.port())), 1);
    // The program asked once and did not try again after the empty answer.
    EXPECT_EQ(empty.requests().size(), 1U);
    // Neither the route tile nor the finest map tile was written, so both runs stopped before the
    // rebuild.
    EXPECT_FALSE(exists("RouteNet/8.5_50.1.ntf"));
    EXPECT_FALSE(exists("S_0.1/8.5_50.1.ntf"));
}
