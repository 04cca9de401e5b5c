// The map server program serving a data folder of the generator's towns on 127.0.0.1 and a free
// port, asked through the map requests of the own engine.

#include "Services/tests/MapServerProgramFixture.h"

#include "Baserik/Maps/SRMapLocation.h"
#include "Baserik/Maps/SRMapResponse.h"
#include "Baserik/tests/ScopedUserDefault.h"
#include "Baserik/tests/SocketTestSupport.h"
#include "Mapestra/Drawing/VIZVectorMapDrawing.h"
#include "Mapestra/MapClient/VIZMapRequest.h"
#include "Mapestra/tests/MapServerTestSupport.h"
#include "Mapestra/tests/OSMMapDocumentSupport.h"
#include "Mapestra/tests/RouteServerCommandTestSupport.h"
#include "Baserik/RemoteMessaging/SRConnection.h"
#include "Mapestra/MapServer/VIZMapServerController.h"
#include "Baserik/RemoteMessaging/SRProxy.h"
#include "Platform/Core/tests/FakeHTTPServer.h"
#include "Platform/Core/Notifications/Notification.h"
#include "Platform/Graphics/Images/BitmapImageRep.h"

#include <gtest/gtest.h>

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
    return new ServiceProcess("/bin/sh", [configuration](int port, const std::string& portFile, const std::string& folder) {
        return std::vector<std::string> {"-c", "exec \"$0\" \"$@\" 2>>\"" + folder + "/log\"", MAP_SERVER_PROGRAM, "--port-file", portFile,
            std::to_string(port), "serve", configuration};
    });
}

std::string logOf(const ServiceProcess& server)
{
    std::ifstream file(server.folder() / "log");
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

} // namespace

class MapServerProgram : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        data = new MapServerDataFolder(17, 2, 12);
        server = startMapServer(data->configPath()->utf8());
    }
    static void TearDownTestSuite()
    {
        delete server;
        delete data;
    }
    void SetUp() override { ASSERT_NE(server->port(), 0); }

    static Ref<VIZMapRequest> townRequest(Size pixels = makeSize(400, 300))
    {
        const int32_t savedType = SRMapRequest::serverType();
        SRMapRequest::setServerType(3);
        auto request = as<VIZMapRequest>(SRMapRequest::createMapRequest());
        SRMapRequest::setServerType(savedType);
        EXPECT_TRUE(request);
        if (!request)
            return nullptr;
        request->setImageSize(pixels);
        request->setVisibleRect(makeRect(8.5, 50.1, 0.04, 0.03));
        request->addLocationAtLocation(makePoint(8.52, 50.11));
        return request;
    }

    ScopedUserDefault host_ {"OSM_SERVER", "127.0.0.1"_s};
    ScopedUserDefault port_ {"OSM_PORT", Number::numberWithInt(server->port())};

    static inline MapServerDataFolder* data = nullptr;
    static inline ServiceProcess* server = nullptr;
};

TEST_F(MapServerProgram, AnswersPicturesAndVectorMaps)
{
    {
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
        EXPECT_NEAR(response->visibleMapSection().size.height, 0.03, 1e-6);
    }
    ScopedUserDefault vectors("OSM_USEVECTOR", "YES"_s);
    auto request = townRequest();
    Ref<SRMapResponse> response = request->executeRequest();
    ASSERT_TRUE(response);
    EXPECT_FALSE(response->imageData());
    ASSERT_TRUE(response->shapeData());
    auto drawing = make<VIZVectorMapDrawing>();
    drawing->setVisibleMapSection(response->visibleMapSection());
    drawing->setShapeData(response->shapeData());
    drawing->decodeShapeData(makeSize(400, 300));
    EXPECT_GT(drawing->mapPaths().count(), 5U) << "the town's streets";
    EXPECT_EQ(drawing->mapLocs().count(), 1U);
}

TEST_F(MapServerProgram, TwoClientsAtOnceAreBothAnswered)
{
    ScopedUserDefault pictures("OSM_USEVECTOR", "NO"_s);
    auto ask = [] { return townRequest(makeSize(1024, 768))->executeRequest(); };
    auto first = std::async(std::launch::async, ask);
    auto second = std::async(std::launch::async, ask);
    for (Ref<SRMapResponse> response : {first.get(), second.get()}) {
        ASSERT_TRUE(response);
        EXPECT_FALSE(response->errorMessage());
        EXPECT_TRUE(response->imageData());
    }
}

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
    std::unique_ptr<ServiceProcess> stopping(startMapServer(data->configPath()->utf8()));
    ASSERT_NE(stopping->port(), 0);
    ScopedUserDefault port("OSM_PORT", Number::numberWithInt(stopping->port()));
    ScopedUserDefault pictures("OSM_USEVECTOR", "NO"_s);
    auto request = townRequest(makeSize(4000, 3000));
    std::vector<std::string> posted;
    std::vector<ObserverToken> observing;
    for (const Key* name : {&SRMapRequestResponseAvailableNotificationName, &SRMapRequestServerDidDisconnectNotificationName}) {
        observing.push_back(NotificationCenter::defaultCenter().observe(name, request.get(),
            [&posted](Notification& notification) { posted.push_back(notification.name()->utf8()); }));
    }
    // The server goes away as soon as it has begun to draw.
    std::thread stopper([&] {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (logOf(*stopping).find("PNGForMapRequestDic hintPaths") == std::string::npos && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        stopping->kill();
    });
    EXPECT_TRUE(request->sendRequest());
    stopper.join();
    EXPECT_TRUE(posted.empty()) << "posted on the next pass of the run loop";
    EXPECT_TRUE(runMainLoopUntil([&] { return !posted.empty(); }));
    EXPECT_EQ(posted, std::vector<std::string> {"SRMapRequestServerDidDisconnectNotificationName"});
}

TEST_F(MapServerProgramUpkeep, CachesTilePicturesInsideThePictureFolderOnly)
{
    startServer("http://127.0.0.1:1");
    auto png = Data::withString(std::string("\x89PNG\r\n\x1a\n", 8) + "picture");
    call("setTileData:forPath:", {png, "a/b/c"_s});
    auto written = Data::withContentsOfFile(*(folder / "pictures/a/b/c.png"));
    ASSERT_TRUE(written);
    EXPECT_EQ(std::string(written->view()), std::string(png->view()));
    call("setTileData:forPath:", {Data::withString(std::string("\x89PNG\r\n\x1a\n", 8) + "other"), "a/b/c"_s});
    EXPECT_EQ(std::string(Data::withContentsOfFile(*(folder / "pictures/a/b/c.png"))->view()), std::string(png->view())) << "an existing picture is kept";
    for (const char* path : {"../x", "/etc/x", "a//b", "a/../../x"})
        call("setTileData:forPath:", {png, String::withUTF8(path)});
    call("setTileData:forPath:", {Data::withString("GIF89a"), "gif"_s});
    EXPECT_FALSE(FileManager::defaultManager().fileExistsAtPath(*(folder / "x.png")));
    EXPECT_FALSE(FileManager::defaultManager().fileExistsAtPath(*(folder / "pictures/gif.png")));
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
    request->updateDatabaseData();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(2);
    while (!(existsInData("S_0.1/8.5_50.1.ntf") && existsInData("S_0.2/8.4_50.0.ntf")) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_TRUE(existsInData("S_0.1/8.5_50.1.ntf"));
    EXPECT_TRUE(existsInData("S_0.2/8.4_50.0.ntf"));
    ASSERT_EQ(api.requests().size(), 1U);
    EXPECT_EQ(api.requests()[0].requestLine().substr(0, 34), "GET /api/0.6/map?bbox=8.500000,50.");
    EXPECT_TRUE(existsInData("LatestDownloaded.osm"));
    context->refetch();
    EXPECT_EQ(fetch("Highway", keyEquals("publicID", Number::numberWithLongLong(1000010)))->count(), 1U);
}
