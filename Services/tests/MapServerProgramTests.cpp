// The map server program serving a data folder of the generator's towns on 127.0.0.1 and a free
// port, asked through the map requests of the own engine.

#include "Mapestra/tests/MapServerProgramFixture.h"

#include "Baserik/Maps/SRMapLocation.h"
#include "Baserik/Maps/SRMapResponse.h"
#include "Baserik/tests/ScopedUserDefault.h"
#include "Baserik/tests/SocketTestSupport.h"
#include "Mapestra/Drawing/VIZVectorMapDrawing.h"
#include "Mapestra/Entities/Waybase.h"
#include "Mapestra/MapClient/VIZMapRequest.h"
#include "Mapestra/Routing/VIZNode.h"
#include "Mapestra/Tiles/VIZMapTile.h"
#include "Mapestra/tests/MapServerTestSupport.h"
#include "Mapestra/tests/OSMMapDocumentSupport.h"
#include "Mapestra/tests/RouteRequestTestSupport.h"
#include "Mapestra/tests/RouteServerCommandTestSupport.h"
#include "Services/tests/RouteServerProgramJob.h"
#include "Baserik/RemoteMessaging/SRConnection.h"
#include "Mapestra/MapServer/VIZMapServerController.h"
#include "Baserik/RemoteMessaging/SRProxy.h"
#include "Platform/Core/tests/FakeHTTPServer.h"
#include "Platform/Core/Notifications/Notification.h"
#include "Platform/Graphics/Images/BitmapImageRep.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <future>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

// The map server program over the configuration, its standard error kept in "log" of its folder.
ServiceProcess* startMapServer(const std::string& configuration)
{
    // The shell runs the program through exec, so the server takes over the shell's own process
    // and a kill of the started process reaches the server itself. The redirection appends, and it
    // must stand in the script text because the folder is known only once this function is called.
    return new ServiceProcess("/bin/sh", [configuration](int port, const std::string& portFile, const std::string& folder) {
        // The argument after the script becomes $0 and those behind it "$@", so the program path,
        // the port file, the port and the configuration reach exec as whole words, even with
        // spaces in them.
        return std::vector<std::string> {"-c", "exec \"$0\" \"$@\" 2>>\"" + folder + "/log\"", MAP_SERVER_PROGRAM, "--port-file", portFile,
            std::to_string(port), "serve", configuration};
    });
}

// Reads the file anew at each call, so a caller that polls sees what the server has added since. A
// file not there yet gives an empty string.
std::string logOf(const ServiceProcess& server)
{
    std::ifstream file(server.folder() / "log");
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

} // namespace

// One data folder and one server process serve the whole suite, as starting them for each test
// would be slow. A test that stops its server must therefore start one of its own, as the
// disconnect test does.
class MapServerProgram : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // The data folder comes first, for the server is started with its configuration path.
        data = new MapServerDataFolder(17, 2, 12);
        server = startMapServer(data->configPath()->utf8());
    }
    static void TearDownTestSuite()
    {
        // Taken down in the reverse order: the program ends before the folder it serves.
        delete server;
        delete data;
    }
    // Port 0 means that the server did not come up. A fatal failure in SetUp keeps the test body
    // from running, so no test asks a server that isn't there.
    void SetUp() override { ASSERT_NE(server->port(), 0); }

    // Builds a request for a fixed area with one marked location. Being static, it can be called
    // from a lambda that captures nothing, as the test with two clients does.
    static Ref<VIZMapRequest> townRequest(Size pixels = makeSize(400, 300))
    {
        // The server type belongs to the class and not to one request, so it is set to 3 just
        // while the request is made and put back before anything is checked. A failed creation
        // thus leaves no changed type to later tests.
        const int32_t savedType = SRMapRequest::serverType();
        SRMapRequest::setServerType(3);
        auto request = as<VIZMapRequest>(SRMapRequest::createMapRequest());
        SRMapRequest::setServerType(savedType);
        // ASSERT_TRUE returns without a value and does not compile in a function that returns one,
        // hence the expectation followed by a return of null.
        EXPECT_TRUE(request);
        if (!request)
            return nullptr;
        request->setImageSize(pixels);
        // The area runs from 8.5 to 8.54 and from 50.1 to 50.13, so the location at 8.52, 50.11
        // lies inside it. Its sides are 4 to 3, like the default picture of 400 by 300.
        request->setVisibleRect(makeRect(8.5, 50.1, 0.04, 0.03));
        request->addLocationAtLocation(makePoint(8.52, 50.11));
        return request;
    }

    // These are built anew for each test, after SetUpTestSuite has filled the server pointer whose
    // port they read.
    ScopedUserDefault host_ {"OSM_SERVER", "127.0.0.1"_s};
    ScopedUserDefault port_ {"OSM_PORT", Number::numberWithInt(server->port())};

    // Null until SetUpTestSuite runs, and owned by the suite: TearDownTestSuite deletes both.
    static inline MapServerDataFolder* data = nullptr;
    static inline ServiceProcess* server = nullptr;
};

// The same request is sent twice, and the OSM_USEVECTOR default alone decides whether the response
// carries image data or shape data.
TEST_F(MapServerProgram, AnswersPicturesAndVectorMaps)
{
    {
        // The inner block ends this override before the one for vector maps begins, so the two
        // never overlap.
        ScopedUserDefault pictures("OSM_USEVECTOR", "NO"_s);
        auto request = townRequest();
        Ref<SRMapResponse> response = request->executeRequest();
        ASSERT_TRUE(response);
        EXPECT_FALSE(response->errorMessage());
        ASSERT_TRUE(response->imageData());
        auto picture = BitmapImageRep::imageRepWithData(*response->imageData());
        ASSERT_TRUE(picture);
        EXPECT_EQ(picture->pixelsWide(), 400U);
        EXPECT_EQ(picture->pixelsHigh(), 300U);
        // The picture has the proportions of the area asked for, so the height is expected back as
        // it was sent.
        EXPECT_NEAR(response->visibleMapSection().size.height, 0.03, 1e-6);
    }
    ScopedUserDefault vectors("OSM_USEVECTOR", "YES"_s);
    auto request = townRequest();
    Ref<SRMapResponse> response = request->executeRequest();
    ASSERT_TRUE(response);
    EXPECT_FALSE(response->imageData());
    ASSERT_TRUE(response->shapeData());
    // Decodes the answer as a client would: the drawing gets the section that the response names,
    // then the shape data, and both are in place before decodeShapeData is called with the picture
    // size.
    auto drawing = make<VIZVectorMapDrawing>();
    drawing->setVisibleMapSection(response->visibleMapSection());
    drawing->setShapeData(response->shapeData());
    drawing->decodeShapeData(makeSize(400, 300));
    EXPECT_GT(drawing->mapPaths().count(), 5U) << "the town's streets";
    // The one location is the one that townRequest added.
    EXPECT_EQ(drawing->mapLocs().count(), 1U);
}

TEST_F(MapServerProgram, TwoClientsAtOnceAreBothAnswered)
{
    ScopedUserDefault pictures("OSM_USEVECTOR", "NO"_s);
    auto ask = [] { return townRequest(makeSize(1024, 768))->executeRequest(); };
    // Without the async policy the library may put the call off until get(), and the two requests
    // would then run one after the other.
    auto first = std::async(std::launch::async, ask);
    auto second = std::async(std::launch::async, ask);
    for (Ref<SRMapResponse> response : {first.get(), second.get()}) {
        ASSERT_TRUE(response);
        EXPECT_FALSE(response->errorMessage());
        EXPECT_TRUE(response->imageData());
    }
}

// A picture that the server declines to make still yields a response, with an error text and no
// image. This differs from a lost server, which is reported through a notification.
TEST_F(MapServerProgram, AServerAnsweringNilGivesAnError)
{
    ScopedUserDefault pictures("OSM_USEVECTOR", "NO"_s);
    // Wider than the largest picture the server makes.
    auto request = townRequest(makeSize(9000, 300));
    Ref<SRMapResponse> response = request->executeRequest();
    ASSERT_TRUE(response);
    EXPECT_EQ(response->errorMessage()->utf8(), "OSM Server returned nil!");
    EXPECT_FALSE(response->imageData());
}

TEST_F(MapServerProgram, AServerThatStopsDuringTheCallPostsTheDisconnectNotification)
{
    // A server of this test's own, since it is killed below and the shared one has to live on for
    // the other tests.
    std::unique_ptr<ServiceProcess> stopping(startMapServer(data->configPath()->utf8()));
    ASSERT_NE(stopping->port(), 0);
    // Takes the place of the fixture's port while this test runs, so the request goes to the
    // server that will be stopped.
    ScopedUserDefault port("OSM_PORT", Number::numberWithInt(stopping->port()));
    ScopedUserDefault pictures("OSM_USEVECTOR", "NO"_s);
    // A picture this large keeps the server drawing for a while. The poll of the log, every 2 ms,
    // needs that time to see the line and kill the server before the answer is sent.
    auto request = townRequest(makeSize(4000, 3000));
    std::vector<std::string> posted;
    std::vector<ObserverToken> observing;
    // Both notifications are observed, so a wrong or additional one would show up in the list as
    // well. The observers are in place before the request is sent.
    for (const Key* name : {&SRMapRequestResponseAvailableNotificationName, &SRMapRequestServerDidDisconnectNotificationName}) {
        // The handler writes to the list by reference. The tokens are declared after the list and
        // so are destroyed before it.
        observing.push_back(NotificationCenter::defaultCenter().observe(name, request.get(),
            [&posted](Notification& notification) { posted.push_back(notification.name()->utf8()); }));
    }
    // The server goes away as soon as it has begun to draw.
    std::thread stopper([&] {
        // The deadline bounds the wait: if the line never turns up, the server is killed after 60
        // seconds all the same and the join below returns.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (logOf(*stopping).find("PNGForMapRequestDic hintPaths") == std::string::npos && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        stopping->kill();
    });
    // An expectation and not an assertion: returning from here with the thread still joinable
    // would end the whole test program. The result is true although the server dies, as the
    // failure is reported by notification.
    EXPECT_TRUE(request->sendRequest());
    stopper.join();
    EXPECT_TRUE(posted.empty()) << "posted on the next pass of the run loop";
    EXPECT_TRUE(runMainLoopUntil([&] { return !posted.empty(); }));
    // Comparing the whole list shows that the disconnect came alone, with no notification of an
    // available response beside it.
    EXPECT_EQ(posted, std::vector<std::string> {"SRMapRequestServerDidDisconnectNotificationName"});
}

TEST_F(MapServerProgramUpkeep, CachesTilePicturesInsideThePictureFolderOnly)
{
    // Nothing of the test answers at this address, and no download is needed here.
    startServer("http://127.0.0.1:1");
    // The PNG signature followed by plain text. The data is no real picture, so what is stored
    // depends on the signature and not on a decodable image.
    auto png = Data::withString(std::string("\x89PNG\r\n\x1a\n", 8) + "picture");
    // The path is taken below the picture folder and gets its extension there: a/b/c becomes
    // pictures/a/b/c.png, with the folders between created on the way.
    call("setTileData:forPath:", {png, "a/b/c"_s});
    auto written = Data::withContentsOfFile(*(folder / "pictures/a/b/c.png"));
    ASSERT_TRUE(written);
    EXPECT_EQ(std::string(written->view()), std::string(png->view()));
    call("setTileData:forPath:", {Data::withString(std::string("\x89PNG\r\n\x1a\n", 8) + "other"), "a/b/c"_s});
    EXPECT_EQ(std::string(Data::withContentsOfFile(*(folder / "pictures/a/b/c.png"))->view()), std::string(png->view())) << "an existing picture is kept";
    // Two of these climb out of the picture folder: from pictures, both ../x and a/../../x lead to
    // x.png beside it, which is the file looked for below. The others are an absolute path and one
    // with an empty component.
    for (const char* path : {"../x", "/etc/x", "a//b", "a/../../x"})
        call("setTileData:forPath:", {png, String::withUTF8(path)});
    // A valid path this time, but data without the PNG signature.
    call("setTileData:forPath:", {Data::withString("GIF89a"), "gif"_s});
    EXPECT_FALSE(FileManager::defaultManager().fileExistsAtPath(*(folder / "x.png")));
    EXPECT_FALSE(FileManager::defaultManager().fileExistsAtPath(*(folder / "pictures/gif.png")));
    // The one entry is the folder "a" of the first call.
    EXPECT_EQ(FileManager::defaultManager().contentsOfDirectoryAtPath(*(folder / "pictures"))->count(), 1U);
}

TEST_F(MapServerProgramUpkeep, TheMapRequestsUpdateRefreshesTheVisibleArea)
{
    OSMMapDocumentOptions options;
    options.blocks = 2;
    const std::string osm = generatedOSMMapDocument(options);
    FakeHTTPServer api({FakeHTTPServer::okReply(osm)});
    startServer("http://127.0.0.1:" + std::to_string(api.port()));
    ScopedUserDefault host("OSM_SERVER", "127.0.0.1"_s);
    ScopedUserDefault port("OSM_PORT", Number::numberWithInt(server->port()));
    const int32_t savedType = SRMapRequest::serverType();
    SRMapRequest::setServerType(3);
    auto request = as<VIZMapRequest>(SRMapRequest::createMapRequest());
    SRMapRequest::setServerType(savedType);
    ASSERT_TRUE(request);
    request->setVisibleRect(makeRect(8.5, 50.1, 0.01, 0.01));
    // The call gives no result to wait for, so the test watches for the tile files.
    request->updateDatabaseData();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(2);
    // Each level names a tile by its lower corner, a multiple of the tile size: with 0.1 the point
    // 8.5, 50.1 is a corner itself, with 0.2 it falls into the tile at 8.4, 50.0.
    while (!(existsInData("S_0.1/8.5_50.1.ntf") && existsInData("S_0.2/8.4_50.0.ntf")) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    // The loop also ends at the deadline, so the files are checked again.
    EXPECT_TRUE(existsInData("S_0.1/8.5_50.1.ntf"));
    EXPECT_TRUE(existsInData("S_0.2/8.4_50.0.ntf"));
    // One download serves both levels. The assertion also guards the index used next.
    ASSERT_EQ(api.requests().size(), 1U);
    // The 34 characters reach up to "50.", which leaves the decimals of the latitude open.
    EXPECT_EQ(api.requests()[0].requestLine().substr(0, 34), "GET /api/0.6/map?bbox=8.500000,50.");
    EXPECT_TRUE(existsInData("LatestDownloaded.osm"));
    // The import was done by the server's process, so this context has to fetch afresh to see the
    // new rows.
    context->refetch();
    EXPECT_EQ(fetch("Highway", keyEquals("publicID", Number::numberWithLongLong(1000010)))->count(), 1U);
}

TEST_F(MapServerProgramUpkeep, AHeightLimitSetOnAWayTurnsTheHeavyTruckAwayOnceItsTileIsRewritten)
{
    // Road 3-4 joins two towns of the middle row; the truck goes round through the towns above.
    const auto road = std::find_if(map.ways.begin(), map.ways.end(), [](const SyntheticWay& way) { return way.name == "Road 3-4"; });
    ASSERT_NE(road, map.ways.end());
    std::vector<Point> between;
    // Takes the inner nodes only, as a detour may well pass the road's ends. A road of five nodes
    // gives those at 1, 2 and 3. There must be at least one, since the tile key below is taken
    // from the first.
    for (size_t index = 1; index + 1 < road->nodes.size(); ++index)
        between.push_back(Point {static_cast<float>(map.node(road->nodes[index]).x), static_cast<float>(map.node(road->nodes[index]).y)});
    const std::string roadTile = VIZMapTile::mapTileKeyForPoint(between.front(), 2)->utf8();
    auto runJob = [&](const std::string& command) {
        auto job = startRouteServerJob(command, *configPath, *root);
        EXPECT_TRUE(job->waitUntilExitWithin(300)) << command;
        return job->terminationStatus();
    };
    // The route tiles have to exist before the route server is asked for the first route.
    ASSERT_EQ(runJob("writeTiles:" + dataPath->utf8() + "@8.0,49.0,0.2,0.2"), 0);

    // Set in this process before the route server starts, which gets no environment of its own
    // here, unlike the jobs.
    ScopedEnvironmentVariable rootPrefix("TESSARINE_ROOT", *folder.path);
    const std::string configuration = configPath->utf8();
    ServiceProcess routes(ROUTE_SERVER_PROGRAM, [configuration](int port, const std::string& portFile, const std::string&) {
        return std::vector<std::string> {"--port-file", portFile, std::to_string(port), "serve", configuration};
    });
    ASSERT_NE(routes.port(), 0);
    SRRouteRequest::setServerType(3);
    ScopedUserDefault host("OSM_SERVER", "127.0.0.1"_s);
    ScopedUserDefault port("OSM_ROUTE_PORT", Number::numberWithInt(routes.port()));
    // Sends a new request at each call, so the three calls below show the route before the limit,
    // after it is stored and after the tile is rewritten. No response gives an empty list.
    auto truckRoute = [&] {
        auto response = routeRequestThrough({pointNear(map, syntheticTownNode(3, 2, 3)), pointNear(map, syntheticTownNode(4, 2, 0))}, 3)->executeRequest();
        EXPECT_TRUE(response);
        EXPECT_EQ(errorOf(response.get()), "");
        return response ? pointsOf(*response) : std::vector<Point> {};
    };
    ASSERT_TRUE(passesAnyOf(truckRoute(), between)) << "without a limit the truck takes the road";

    startServer("http://127.0.0.1:1");
    const Ref<Object> wayID = Number::numberWithLongLong(road->id);
    auto info = as<Dictionary>(call("infoDicForWayWithPublicID:", {wayID}));
    ASSERT_TRUE(info);
    // The setter takes all the values of the way at once. The present ones are passed back so that
    // the height alone changes, and Null fills the place of a missing one.
    auto valueOf = [&](const char* key) -> Ref<Object> {
        Ref<Object> value = info->objectForKey(*String::withUTF8(key));
        return value ? value : Ref<Object>(Null::null());
    };
    call("setName:maxHeight:maxSpeed:maxWeight:streetCategory:forWayWithPublicID:",
        {valueOf("name"), "3.0"_s, valueOf("maxSpeed"), valueOf("maxWeight"), valueOf("streetCategory"), wayID});
    // Read from the database file itself, past the object layer, to show that the limit was saved.
    // It is compared as a number, so "3" and "3.0" would both do.
    const std::string stored = rowsInFile(*file, ("SELECT MAXHEIGHT FROM HIGHWAY WHERE PUBLICID = " + std::to_string(road->id)).c_str()).at(0).at(0);
    EXPECT_EQ(std::stod(stored), 3.0);
    EXPECT_TRUE(passesAnyOf(truckRoute(), between)) << "the route tile is not yet rebuilt";

    // The serving program reads the rebuilt tile for its next request.
    ASSERT_EQ(runJob("rewriteTiles:" + dataPath->utf8() + "@" + smallRectInTile(roadTile)), 0);
    const std::vector<Point> detour = truckRoute();
    // An empty route passes none of the points either, and would meet the last expectation without
    // any detour.
    ASSERT_FALSE(detour.empty());
    EXPECT_FALSE(passesAnyOf(detour, between));
}

TEST_F(MapServerProgramUpkeep, ADrawnWayJoinsTheFineTileFilesOfItsEndsAndIsFoundThere)
{
    // The fine map tiles of the network, written by the program's one-shot option.
    auto writing = make<Task>();
    writing->setLaunchPath(String::withUTF8(MAP_SERVER_PROGRAM));
    writing->setArguments(Array::withObjects({"0"_s, String::withUTF8("writeTiles:S_0.1:" + dataPath->utf8() + "@8.0,48.9,0.3,0.3"), configPath}));
    writing->setEnvironment(root->rootEnvironment());
    std::string error;
    ASSERT_TRUE(writing->launch(&error)) << error;
    ASSERT_TRUE(writing->waitUntilExitWithin(300));
    ASSERT_EQ(writing->terminationStatus(), 0);

    // From a street node of the first town to a point beside a node whose fine tile is another
    // one that has a file.
    const SyntheticNode& start = map.node(syntheticTownNode(0, 1, 1));
    const std::string startKey = VIZMapTile::mapTileKeyForPoint(makePoint(start.x, start.y), 2)->utf8();
    // The end lies 0.0003 east of an existing node, so it is a place of its own. The tile key is
    // taken for the moved point, not for the node, as the shift may cross a tile border.
    auto other = std::find_if(map.nodes.begin(), map.nodes.end(), [&](const SyntheticNode& node) {
        const std::string key = VIZMapTile::mapTileKeyForPoint(makePoint(node.x + 0.0003, node.y), 2)->utf8();
        return key != startKey && existsInData(("S_0.1/" + key + ".ntf").c_str());
    });
    ASSERT_NE(other, map.nodes.end());
    const Point end = makePoint(other->x + 0.0003, other->y);
    const std::string endKey = VIZMapTile::mapTileKeyForPoint(end, 2)->utf8();
    ASSERT_TRUE(existsInData(("S_0.1/" + startKey + ".ntf").c_str()));

    startServer("http://127.0.0.1:1");
    // Points are written as x,y and parted by "#". Seven decimals keep the rounding far below the
    // 1e-5 allowed further down.
    const std::string drawn = fmt::format("{:.7f},{:.7f}#{:.7f},{:.7f}", start.x, start.y, end.x, end.y);
    auto publicID = as<Number>(call("createNewWayWithStringRepresentation:kind:", {String::withUTF8(drawn), "residential"_s}));
    ASSERT_TRUE(publicID);
    // New objects count down from -1, ways and nodes each for themselves: the way is -1 and its
    // two new nodes are -1 and -2.
    EXPECT_EQ(publicID->longLongValue(), -1);

    // Both files hold the road through the snapped node and the two new ones (the files keep the
    // nodes' public IDs, not the road's).
    for (const std::string& key : {startKey, endKey}) {
        SCOPED_TRACE(key);
        auto tile = VIZMapTile::mapTileWithKey(String::withUTF8(key).get(), 2);
        auto data = Data::withContentsOfFile(*dataPath->stringByAppendingPathComponent(*String::withUTF8("S_0.1/" + key + ".ntf")));
        ASSERT_TRUE(data && tile->setFileData(*data));
        const auto& highways = tile->highways();
        auto drawnRoad = std::find_if(highways.begin(), highways.end(), [&](const Ref<Object>& element) {
            const auto& nodes = as<Waybase>(element.get())->nodesArray();
            // The count is compared first, so the indexes 1 and 2 are read only where there are
            // three nodes.
            return nodes.size() == 3 && nodes[0]->publicID() == start.id && nodes[1]->publicID() == -1 && nodes[2]->publicID() == -2;
        });
        ASSERT_NE(drawnRoad, highways.end());
        const VIZNode* last = as<Waybase>(drawnRoad->get())->lastNode();
        EXPECT_NEAR(last->point().x, end.x, 1e-5);
        EXPECT_NEAR(last->point().y, end.y, 1e-5);
    }

    // The serving program finds the road through the new end node.
    auto around = [&](Point point, bool withHeight) {
        auto area = MutableDictionary::dictionary();
        area->setObjectForKey(Number::numberWithDouble(point.x - 0.00005).get(), "x");
        area->setObjectForKey(String::format("%f", point.y - 0.00005).get(), "y");
        area->setObjectForKey(Number::numberWithDouble(0.0001).get(), "width");
        if (withHeight)
            area->setObjectForKey(Number::numberWithDouble(0.0001).get(), "height");
        return as<Array>(call("referencedWaysForGPSRectDic:", {area}));
    };
    auto ways = around(end, true);
    ASSERT_TRUE(ways);
    // The square reaches 0.00005 from the end, and the node beside it is 0.0003 away, so the new
    // end node alone brings in a way.
    ASSERT_EQ(ways->count(), 1U);
    auto* way = as<Dictionary>(ways->objectAtIndex(0));
    ASSERT_TRUE(way);
    EXPECT_TRUE(::isEqual(way->objectForKey("publicID"), publicID.get()));
    auto* points = as<Array>(way->objectForKey("nodes"));
    ASSERT_TRUE(points);
    ASSERT_EQ(points->count(), 3U);
    // The nodes come in the order drawn, with the snapped start first.
    auto* first = as<Dictionary>(points->objectAtIndex(0));
    EXPECT_NEAR(as<Number>(first->objectForKey("x"))->doubleValue(), start.x, 1e-5);
    EXPECT_NEAR(as<Number>(first->objectForKey("y"))->doubleValue(), start.y, 1e-5);
    auto lacking = around(end, false);
    ASSERT_TRUE(lacking);
    EXPECT_EQ(lacking->count(), 0U) << "an area lacking its height";
    auto empty = around(makePoint(end.x + 0.02, end.y + 0.02), true);
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->count(), 0U) << "no node in the area";
}
