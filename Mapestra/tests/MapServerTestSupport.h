#pragma once

// A map data folder of the generator's towns as the map server reads it: map tiles of the three
// detail levels ("S_2.0", "S_0.2", "S_0.1"; each tile holds the ways that meet its square and the
// places in it), the land outlines "worldland-high" (around each town) and "worldland-low" (one
// outline around all of them), written with pyshp, and a configuration naming the folder. Map
// requests of the server's dictionary form for sections of it.

#include "Mapestra/tests/ShapefileTestSupport.h"

#include "Entavo/tests/ChannelTestSupport.h"
#include "Mapestra/Tiles/VIZMapTile.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Files/FileManager.h"
#include "Platform/Core/Processes/ProcessInfo.h"
#include "Platform/Core/Values/Number.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

// The extent of all nodes and places of the map.
inline Rect syntheticMapExtent(const SyntheticMap& map)
{
    double left = 1e9, bottom = 1e9, right = -1e9, top = -1e9;
    auto take = [&](double x, double y) {
        left = std::min(left, x);
        right = std::max(right, x);
        bottom = std::min(bottom, y);
        top = std::max(top, y);
    };
    for (const SyntheticNode& node : map.nodes)
        take(node.x, node.y);
    for (const SyntheticPlace& place : map.places)
        take(place.x, place.y);
    return makeRect(left, bottom, right - left, top - bottom);
}

// Writes the tiles of the level into the folder: one per square of the tile grid that a way meets
// or a place lies in.
inline void writeSyntheticTiles(const SyntheticMap& map, int32_t detailLevel, const String& folder)
{
    const double edge = detailLevel == 0 ? 2.0 : detailLevel == 1 ? 0.2 : 0.1;
    const Rect extent = syntheticMapExtent(map);
    FileManager::defaultManager().createDirectoryAtPath(folder, true);
    for (double column = std::floor(extent.minX() / edge); column * edge <= extent.maxX(); ++column) {
        for (double row = std::floor(extent.minY() / edge); row * edge <= extent.maxY(); ++row) {
            const Rect square = makeRect(column * edge, row * edge, edge, edge);
            SyntheticMap part;
            part.nodes = map.nodes;
            part.indexOfNode = map.indexOfNode;
            for (const SyntheticWay& way : map.ways) {
                double left = 1e9, bottom = 1e9, right = -1e9, top = -1e9;
                for (int64_t id : way.nodes) {
                    const SyntheticNode& node = map.node(id);
                    left = std::min(left, node.x);
                    right = std::max(right, node.x);
                    bottom = std::min(bottom, node.y);
                    top = std::max(top, node.y);
                }
                if (left < square.maxX() && right >= square.minX() && bottom < square.maxY() && top >= square.minY())
                    part.ways.push_back(way);
            }
            for (const SyntheticPlace& place : map.places) {
                if (place.x >= square.minX() && place.x < square.maxX() && place.y >= square.minY() && place.y < square.maxY())
                    part.places.push_back(place);
            }
            if (part.ways.empty() && part.places.empty())
                continue;
            const Ref<String> key = VIZMapTile::mapTileKeyForPoint({square.midX(), square.midY()}, detailLevel);
            syntheticMapTile(part, key->utf8().c_str(), detailLevel)->writeToDirectory(folder);
        }
    }
}

// Writes the map data of the map into the folder as the map server reads it: the tiles of the three
// levels and, when pyshp is there, the land outlines around its towns (towns of grid × grid
// streets) and one around all of them. Answers whether the land outlines were written.
inline bool writeMapServerData(const SyntheticMap& map, const String& data, int towns, int grid)
{
    writeSyntheticTiles(map, 0, *data.stringByAppendingPathComponent(*"S_2.0"_s));
    writeSyntheticTiles(map, 1, *data.stringByAppendingPathComponent(*"S_0.2"_s));
    writeSyntheticTiles(map, 2, *data.stringByAppendingPathComponent(*"S_0.1"_s));
    if (!pyshpAvailable())
        return false;
    const Rect extent = syntheticMapExtent(map);
    return writeLandOutlinesAroundTowns(data.utf8() + "/worldland-high.shp", map, towns, grid, 0.006)
        && writeShapefileWithPyshp(data.utf8() + "/worldland-low.shp", 5,
            {pyshpPolygon({{{extent.minX() - 0.1, extent.minY() - 0.1}, {extent.minX() - 0.1, extent.maxY() + 0.1},
                {extent.maxX() + 0.1, extent.maxY() + 0.1}, {extent.maxX() + 0.1, extent.minY() - 0.1},
                {extent.minX() - 0.1, extent.minY() - 0.1}}})});
}

// The configuration of the map server (and of the route server) naming the data folder.
inline void writeMapServerConfiguration(const String& data, const String& path)
{
    Data::withString(String::format("{ path = \"%@\"; }", &data)->utf8())->writeToFile(path, true);
}

// Lays out the root prefix as a machine with local map data: "/VIZ/Data" the data folder,
// "/etc/VIZMapServer.conf" naming it, and the bundles of the current root.
inline void layOutLocalMapDataRoot(const std::string& root, const String& data)
{
    std::filesystem::create_directories(root + "/VIZ");
    std::filesystem::create_directory_symlink(data.utf8(), root + "/VIZ/Data");
    std::filesystem::create_directories(root + "/etc");
    writeMapServerConfiguration(data, *String::withUTF8(root + "/etc/VIZMapServer.conf"));
    std::filesystem::create_directories(root + "/Library");
    std::filesystem::create_directory_symlink(ProcessInfo::pathUnderRoot(*"/Library/Bundles"_s)->utf8(), root + "/Library/Bundles");
}

class MapServerDataFolder {
public:
    // towns towns of grid × grid streets (generateSyntheticMap with the seed).
    MapServerDataFolder(uint64_t seed, int towns, int grid) : map(generateSyntheticMap(seed, towns, grid))
    {
        landOutlines = writeMapServerData(map, *path(), towns, grid);
        writeMapServerConfiguration(*path(), *configPath());
    }

    Ref<String> path() const { return folder / "data"; }
    Ref<String> configPath() const { return folder / "VIZMapServer.conf"; }

    ScratchFolder folder;
    SyntheticMap map;
    // Whether the land outlines could be written (pyshp).
    bool landOutlines = false;
};

// The root prefix for the life of the object.
class RootPrefixScope {
public:
    explicit RootPrefixScope(const String& root) : saved_(ProcessInfo::rootPrefix()) { ProcessInfo::setRootPrefix(root); }
    ~RootPrefixScope() { ProcessInfo::setRootPrefix(*saved_); }
    RootPrefixScope(const RootPrefixScope&) = delete;
    RootPrefixScope& operator=(const RootPrefixScope&) = delete;

private:
    Ref<String> saved_;
};

// A root prefix holding map data of the generator's towns as a machine with local map data holds
// them: "/VIZ/Data" with the tile folders and land outlines, "/etc/VIZMapServer.conf" naming it, and
// the bundles of the current root.
class LocalMapDataRoot {
public:
    LocalMapDataRoot(uint64_t seed, int towns, int grid) : data_(seed, towns, grid) { layOutLocalMapDataRoot(data_.folder.path->utf8(), *data_.path()); }

    const Ref<String>& root() const { return data_.folder.path; }

private:
    MapServerDataFolder data_;
};

// A map request dictionary for the section (degrees) in a picture of the size, with the extra
// entries (locations, hint paths, switches).
inline Ref<MutableDictionary> mapRequestDictionary(Rect section, Size pixels, const std::vector<Dictionary::Entry>& extra = {})
{
    auto request = MutableDictionary::dictionary();
    auto single = [](double value) { return Number::numberWithFloat(static_cast<float>(value)); };
    request->setObjectForKey(single(section.origin.x).get(), "x");
    request->setObjectForKey(single(section.origin.y).get(), "y");
    request->setObjectForKey(single(section.size.width).get(), "width");
    request->setObjectForKey(single(section.size.height).get(), "height");
    request->setObjectForKey(single(pixels.width).get(), "pixelWidth");
    request->setObjectForKey(single(pixels.height).get(), "pixelHeight");
    for (const auto& [key, value] : extra)
        request->setObjectForKey(value.get(), *key);
    return request;
}

// The section an answer names.
inline Rect answeredSection(const Dictionary& answer)
{
    auto value = [&](const char* key) {
        auto* number = as<Number>(answer.objectForKey(key));
        return number ? number->doubleValue() : std::nan("");
    };
    return makeRect(value("visibleMapSection.origin.x"), value("visibleMapSection.origin.y"), value("visibleMapSection.size.width"),
        value("visibleMapSection.size.height"));
}

// A location dictionary of the request ("mark", "bitmap", "x", "y").
inline Ref<Dictionary> requestLocation(Point point, const char* mark, const char* bitmap)
{
    return Dictionary::withEntries({{"x"_s, Number::numberWithDouble(point.x)}, {"y"_s, Number::numberWithDouble(point.y)},
        {"mark"_s, String::withUTF8(mark)}, {"bitmap"_s, String::withUTF8(bitmap)}});
}

// A hint path dictionary of the request through the points.
inline Ref<Dictionary> requestHintPath(const std::vector<Point>& points, const char* colorString, bool arrows)
{
    auto nodes = MutableArray::array();
    for (const Point& point : points)
        nodes->addObject(Dictionary::withEntries({{"x"_s, Number::numberWithDouble(point.x)}, {"y"_s, Number::numberWithDouble(point.y)}}).get());
    return Dictionary::withEntries({{"colorString"_s, String::withUTF8(colorString)}, {"nodes"_s, nodes}, {"drawArrows"_s, arrows ? "YES"_s : "NO"_s}});
}
