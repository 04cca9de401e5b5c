#pragma once

// The route server's one-shot commands on a map database: the synthetic road network stored in an
// SQLite file that a configuration names by database name, and an empty "RouteNet" folder.

#include "Mapestra/tests/MapDatabaseTestSupport.h"
#include "Mapestra/tests/SyntheticRouteGraphSupport.h"

#include "Mapestra/RouteServer/VIZRouteServerController.h"
#include "Mapestra/RouteServer/VIZRouteServerMaster.h"
#include "Mapestra/RouteTiles/VIZRouteTile.h"
#include "Platform/Core/Files/FileManager.h"
#include "Platform/Core/Values/Data.h"

#include <optional>
#include <set>
#include <string>

inline std::set<int64_t> publicIDsOf(const VIZRouteTile& tile)
{
    std::set<int64_t> ids;
    for (const VIZRouteNode node : tile.nodes())
        ids.insert(node.publicID());
    return ids;
}

// "8.5,49.1,0.01,0.01" for the key "8.5_49.1": a small square inside the tile.
inline std::string smallRectInTile(const std::string& key)
{
    std::string rect = key;
    rect[rect.find('_')] = ',';
    return rect + ",0.01,0.01";
}

// A text route tile of nodes alone, just larger than the tiles the warm-up reads in advance.
inline std::string bigTextRouteTile()
{
    std::string text = "<VIZNode,nodes>20000#{n}#\nx#{t}#y#{t}#publicID#{t}#nodeId#{n}#\n";
    for (int index = 1; text.size() <= 1250000; ++index)
        text += "!f#1.51#{t}#!f#2.51#{t}#!q#" + std::to_string(900000000 + index) + "#{t}#!i#" + std::to_string(index) + "#{n}#\n";
    return text;
}

// The one-shot commands on a map database in an SQLite file that the configuration names: the
// test's folder becomes the root prefix, and the file lies in its database folder, where a log-on
// by name finds it.
class RouteServerCommandTest : public MapDatabaseTest {
protected:
    void SetUp() override
    {
        MapDatabaseTest::SetUp();
        root.emplace(*folder.path);
        map = generateSyntheticRoadNetwork(11, 3, 3, 4);
        storeSyntheticMap(*context, map);
        context->saveChanges();
        dataPath = folder / "data";
        FileManager::defaultManager().createDirectoryAtPath(*(folder / "data/RouteNet"), true);
        configPath = folder / "VIZMapServer.conf";
        Data::withString(String::format("{ path = \"%@\"; database = \"VIZ.sqlite\"; host = localhost; user = root; password = \"\"; }",
                             dataPath.get())
                             ->utf8())
            ->writeToFile(*configPath, true);
    }
    Ref<String> databaseFile() override
    {
        std::filesystem::create_directories(folder.path->utf8() + "/Library/SQLite/Databases");
        return folder / "Library/SQLite/Databases/VIZ.sqlite";
    }

    bool run(const std::string& command)
    {
        return VIZRouteServerController::initWithOption(*String::withUTF8(command), configPath.get(), *master) != nullptr;
    }
    std::string writeTilesCommand(const std::string& key) const { return "writeTiles:" + dataPath->utf8() + "@" + smallRectInTile(key); }
    Ref<String> tileFile(const std::string& key) const { return dataPath->stringByAppendingPathComponent(*String::format("RouteNet/%s.ntf", key.c_str())); }
    Ref<VIZRouteTile> readTile(const std::string& key) const
    {
        auto tile = VIZRouteTile::routeTileWithKey(*String::withUTF8(key));
        auto data = Data::withContentsOfFile(*tileFile(key));
        if (data)
            tile->setFileData(*data);
        return tile;
    }

    std::optional<ScratchRoot> root;
    SyntheticMap map;
    Ref<String> dataPath;
    Ref<String> configPath;
    Ref<VIZRouteServerMaster> master = make<VIZRouteServerMaster>();
};

