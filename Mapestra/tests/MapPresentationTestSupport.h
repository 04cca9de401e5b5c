#pragma once

// Map presentations on the synthetic map: its VIZ database in an SQLite file that a log-on finds by
// name (the test's folder is the root prefix), and the tile folders "S_0.1", "S_0.2" and "S_2.0"
// written from it through database-mode presentations.

#include "Mapestra/tests/MapDatabaseTestSupport.h"

#include "Mapestra/Presentation/VIZMapPresentation.h"
#include "Mapestra/Routing/VIZNode.h"
#include "Platform/Core/Files/FileManager.h"

#include <optional>
#include <set>
#include <string>

class MapPresentationTest : public MapDatabaseTest {
protected:
    void SetUp() override
    {
        MapDatabaseTest::SetUp();
        root.emplace(*folder.path);
    }
    Ref<String> databaseFile() override
    {
        std::filesystem::create_directories(folder.path->utf8() + "/Library/SQLite/Databases");
        return folder / "Library/SQLite/Databases/VIZ.sqlite";
    }

    Ref<VIZMapPresentation> databasePresentation(int32_t level) const
    {
        return VIZMapPresentation::presentationWithDatabase(&*"VIZ.sqlite"_s, &*"localhost"_s, &*"root"_s, &*""_s, level);
    }

    // The tile folders of all three levels below `data`, written from the database for the
    // rectangle (degrees).
    Ref<String> writeTileFolders(Rect extent)
    {
        const Ref<String> data = folder / "data";
        for (int32_t level = 0; level <= 2; ++level) {
            auto presentation = databasePresentation(level);
            EXPECT_TRUE(presentation);
            if (!presentation)
                break;
            const Ref<String> tileFolder = data->stringByAppendingPathComponent(*presentation->kind());
            FileManager::defaultManager().createDirectoryAtPath(*tileFolder, true);
            Ref<Array> tiles = presentation->mapTilesForVisibleMapSection(extent, nullptr, nullptr, nullptr);
            for (const auto& tile : tiles->elements())
                static_cast<VIZMapTile*>(tile.get())->writeNewTileToDirectory(*tileFolder);
        }
        return data;
    }

    std::optional<ScratchRoot> root;
};

// The public IDs of the nodes of the ways of a list (tile files keep those of highway nodes).
inline std::set<long long> nodePublicIDsOf(const Array& ways)
{
    std::set<long long> ids;
    for (const auto& way : ways.elements()) {
        for (const VIZNode* node : static_cast<Waybase*>(way.get())->nodesArray())
            ids.insert(node->hasPublicID() ? node->publicID() : -1);
    }
    return ids;
}

// Kind and point count of each way of a list.
inline std::multiset<std::pair<int, size_t>> shapesOf(const Array& ways)
{
    std::multiset<std::pair<int, size_t>> shapes;
    for (const auto& way : ways.elements())
        shapes.insert({static_cast<Waybase*>(way.get())->kindCode(), static_cast<Waybase*>(way.get())->nodesArray().size()});
    return shapes;
}
