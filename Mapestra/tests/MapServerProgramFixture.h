#pragma once

// The map server program with editing allowed over a map database in an SQLite file (the
// route-server command tests' synthetic network), started by a test with an OSM API server of its
// own. The including test target defines MAP_SERVER_PROGRAM and ROUTE_SERVER_PROGRAM.

#include "Baserik/tests/ServiceProcess.h"
#include "Entavo/tests/ChannelTestSupport.h"
#include "Mapestra/tests/RouteServerCommandTestSupport.h"

#include "Baserik/RemoteMessaging/SRConnection.h"
#include "Baserik/RemoteMessaging/SRProxy.h"
#include "Mapestra/MapServer/VIZMapServerController.h"

#include <fmt/format.h>

#include <optional>
#include <string>
#include <vector>

// The map server program with editing allowed, over a map database: tile pictures of clients are
// cached in the picture folder, and an area asked for through the map request's update is
// downloaded from an OSM API server of the test's own, imported and its map tiles written.
class MapServerProgramUpkeep : public RouteServerCommandTest {
protected:
    void SetUp() override
    {
        RouteServerCommandTest::SetUp();
        for (const char* kind : {"S_0.1", "S_0.2", "S_2.0"})
            FileManager::defaultManager().createDirectoryAtPath(*dataPath->stringByAppendingPathComponent(*String::withUTF8(kind)), true);
        FileManager::defaultManager().createDirectoryAtPath(*(folder / "home"), true);
        FileManager::defaultManager().createDirectoryAtPath(*(folder / "pictures"), true);
    }
    void startServer(const std::string& osmAPI)
    {
        Data::withString(fmt::format("{{ VIZOSMAPIBaseURL = \"{}\"; VIZPictureFolder = \"{}\"; VIZRouteServerProgram = \"{}\"; }}", osmAPI,
                             (folder / "pictures")->utf8(), ROUTE_SERVER_PROGRAM))
            ->writeToFile(*(folder / "home/SRUserDefaults"), true);
        ScopedEnvironmentVariable home("HOME", *(folder / "home"));
        ScopedEnvironmentVariable root("TESSARINE_ROOT", *folder.path);
        const std::string configuration = configPath->utf8();
        server.emplace("/bin/sh", [configuration](int port, const std::string& portFile, const std::string& logFolder) {
            return std::vector<std::string> {"-c", "exec \"$0\" \"$@\" 2>>\"" + logFolder + "/log\"", MAP_SERVER_PROGRAM, "--allow-editing",
                "--port-file", portFile, std::to_string(port), "serve", configuration};
        });
        ASSERT_NE(server->port(), 0);
    }
    Ref<Object> call(const char* selector, const std::vector<Ref<Object>>& arguments)
    {
        auto connection = SRConnection::initWithPort(server->port(), *"127.0.0.1"_s);
        EXPECT_TRUE(connection);
        auto proxy = connection ? connection->rootProxy() : nullptr;
        if (!proxy)
            return nullptr;
        proxy->setProtocolForProxy(&vizMapServerProtocol());
        return proxy->forwardInvocation(Selector(selector), arguments);
    }
    bool existsInData(const char* relativePath) const
    {
        return FileManager::defaultManager().fileExistsAtPath(*dataPath->stringByAppendingPathComponent(*String::withUTF8(relativePath)));
    }

    std::optional<ServiceProcess> server;
};
