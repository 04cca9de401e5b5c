#pragma once

// A synthetic map in the shape of OpenStreetMap data, made from a seed: towns on a grid of
// residential streets (every third one one-way) crossed by arterials, a motorway ring around them
// with links into the first town, a bridge with maxheight 3.8, a road limited to 7.5 t, a ferry,
// named places, land use and water, and a multipolygon of two outer ways. Public IDs lie above
// 2^32. The same seed gives the same data, to the byte.
//
// It is given as plain nodes and ways (for benchmark sizes), as a map tile of unsaved map objects,
// or stored in a VIZ database through the object framework. Tests make small maps by hand in the
// same form.

#include "Entavo/EditingContexts/OVEditingContext.h"
#include "Entavo/Model/OVModel.h"
#include "Mapestra/Drawing/VIZMapLabel.h"
#include "Mapestra/Drawing/VIZMapPath.h"
#include "Mapestra/Entities/Highway.h"
#include "Mapestra/Entities/KindNode.h"
#include "Mapestra/Entities/Node.h"
#include "Mapestra/Entities/Relation.h"
#include "Mapestra/Entities/VIZNodeList.h"
#include "Mapestra/Entities/Way.h"
#include "Mapestra/Tiles/VIZMapTile.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Runtime/Key.h"
#include "Platform/Core/Values/Null.h"
#include "Platform/Core/Values/Number.h"
#include "Platform/Core/Values/String.h"

#include <charconv>
#include <cstdint>
#include <algorithm>
#include <map>
#include <string>
#include <vector>

struct SyntheticNode {
    int64_t id = 0;
    double x = 0;
    double y = 0;
};

struct SyntheticWay {
    int64_t id = 0;
    bool highway = false;
    // The way kind name: "highway" of a highway, "kind" of another way.
    std::string kind;
    std::string name;
    std::string ref;
    bool oneway = false;
    double maxheight = 0;
    double maxweight = 0;
    // km/h; 0 for none.
    int maxspeed = 0;
    int streetCategory = 0;
    bool hasStreetCategory = false;
    std::vector<int64_t> nodes;
    std::string info;
};

inline SyntheticWay syntheticHighway(std::string kind, std::vector<int64_t> nodes, std::string name = {}, std::string ref = {})
{
    SyntheticWay way;
    way.highway = true;
    way.kind = std::move(kind);
    way.nodes = std::move(nodes);
    way.name = std::move(name);
    way.ref = std::move(ref);
    return way;
}

inline SyntheticWay syntheticArea(std::string kind, std::vector<int64_t> nodes, std::string info)
{
    SyntheticWay way;
    way.kind = std::move(kind);
    way.nodes = std::move(nodes);
    way.info = std::move(info);
    return way;
}

struct SyntheticPlace {
    int64_t id = 0;
    std::string kind;
    std::string name;
    double x = 0;
    double y = 0;
};

struct SyntheticRelation {
    int64_t id = 0;
    std::string kind;
    std::vector<int64_t> outerWays;
};

struct SyntheticMap {
    std::vector<SyntheticNode> nodes;
    std::vector<SyntheticWay> ways;
    std::vector<SyntheticPlace> places;
    std::vector<SyntheticRelation> relations;

    void addNode(int64_t id, double x, double y)
    {
        indexOfNode[id] = nodes.size();
        nodes.push_back({id, x, y});
    }
    const SyntheticNode& node(int64_t id) const { return nodes.at(indexOfNode.at(id)); }

    // "id;x;y" entries joined by ",", coordinates with seven decimals whatever the locale.
    std::string nodeList(const SyntheticWay& way) const
    {
        std::string list;
        for (int64_t id : way.nodes) {
            if (!list.empty())
                list += ',';
            const SyntheticNode& point = node(id);
            list += std::to_string(id) + ';' + coordinateText(point.x) + ';' + coordinateText(point.y);
        }
        return list;
    }

    static std::string coordinateText(double value)
    {
        char buffer[32];
        auto end = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 7).ptr;
        return std::string(buffer, end);
    }

    std::map<int64_t, size_t> indexOfNode;
};

// A small deterministic generator (SplitMix64), the same on every platform.
class SyntheticRandom {
public:
    explicit SyntheticRandom(uint64_t seed) : state_(seed) {}
    uint64_t next()
    {
        uint64_t z = (state_ += 0x9E3779B97F4A7C15ULL);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
        return z ^ (z >> 31);
    }
    // An integer in [0, bound).
    uint32_t below(uint32_t bound) { return static_cast<uint32_t>(next() % bound); }
    // A multiple of 1e-5 degrees in [0, span).
    double jitter(double span) { return static_cast<double>(below(static_cast<uint32_t>(span * 100000))) / 100000; }

private:
    uint64_t state_;
};

// The ID of a town's street node: towns are numbered, rows and columns below 300.
inline int64_t syntheticTownNode(int town, int row, int column)
{
    constexpr int64_t base = (int64_t {1} << 32) + 1000;
    return base + int64_t {town} * 100000 + row * 300 + column;
}

// A town of grid × grid street nodes 0.002° apart from the origin: rows of residential and living
// streets (every third one one-way), a primary arterial on column 0 and secondary ones on every
// third column, a place in its middle and residential land around it.
inline void addSyntheticTown(SyntheticMap& map, SyntheticRandom& random, int64_t& nextWayID, int town, double originX, double originY, int grid)
{
    constexpr double spacing = 0.002;
    auto addWay = [&](SyntheticWay way) {
        way.id = nextWayID++;
        map.ways.push_back(std::move(way));
    };
    for (int row = 0; row < grid; ++row)
        for (int column = 0; column < grid; ++column)
            map.addNode(syntheticTownNode(town, row, column), originX + column * spacing + random.jitter(0.0002), originY + row * spacing + random.jitter(0.0002));
    const std::string townName = "Town " + std::to_string(town);
    for (int row = 0; row < grid; ++row) {
        SyntheticWay street = syntheticHighway(row % 4 == 1 ? "living_street" : "residential", {}, townName + " Street " + std::to_string(row));
        street.oneway = row % 3 == 2;
        for (int column = 0; column < grid; ++column)
            street.nodes.push_back(syntheticTownNode(town, row, column));
        addWay(std::move(street));
    }
    for (int column = 0; column < grid; column += 3) {
        SyntheticWay arterial = syntheticHighway(column == 0 ? "primary" : "secondary", {}, townName + " Avenue " + std::to_string(column),
            "B " + std::to_string(100 + random.below(900)));
        for (int row = 0; row < grid; ++row)
            arterial.nodes.push_back(syntheticTownNode(town, row, column));
        addWay(std::move(arterial));
    }
    map.places.push_back({syntheticTownNode(town, grid, 0), town % 5 == 0 ? "place_town" : "place_village", townName,
        originX + grid * spacing / 2, originY + grid * spacing / 2});
    // Residential land around the town, closed.
    const int64_t corner = syntheticTownNode(town, grid + 1, 0);
    const double edge = (grid - 1) * spacing;
    map.addNode(corner, originX - 0.0005, originY - 0.0005);
    map.addNode(corner + 1, originX + edge + 0.0005, originY - 0.0005);
    map.addNode(corner + 2, originX + edge + 0.0005, originY + edge + 0.0005);
    map.addNode(corner + 3, originX - 0.0005, originY + edge + 0.0005);
    addWay(syntheticArea("landuse_residential", {corner, corner + 1, corner + 2, corner + 3, corner}, "name=" + townName + "!#!landuse=residential"));
}

// towns towns of grid × grid street nodes, 0.002° apart, laid out in rows of 10 towns 0.05° apart
// from (8.50, 50.10).
inline SyntheticMap generateSyntheticMap(uint64_t seed, int towns, int grid)
{
    constexpr int64_t base = (int64_t {1} << 32) + 1000;
    SyntheticRandom random(seed);
    SyntheticMap map;
    int64_t nextWayID = base;
    auto townNode = syntheticTownNode;
    auto addWay = [&](SyntheticWay way) {
        way.id = nextWayID++;
        map.ways.push_back(std::move(way));
        return map.ways.back().id;
    };
    std::vector<std::pair<double, double>> origins;
    for (int town = 0; town < towns; ++town) {
        const double originX = 8.50 + (town % 10) * 0.05 + random.jitter(0.004);
        const double originY = 50.10 + (town / 10) * 0.05 + random.jitter(0.004);
        origins.emplace_back(originX, originY);
        addSyntheticTown(map, random, nextWayID, town, originX, originY, grid);
    }
    if (towns == 0)
        return map;

    // The motorway ring around all towns, with links into the first town.
    const double left = 8.49, bottom = 50.09;
    const double right = 8.50 + std::min(towns, 10) * 0.05, top = 50.10 + ((towns - 1) / 10 + 1) * 0.05;
    const int64_t ringBase = base + 900000000;
    SyntheticWay ring = syntheticHighway("motorway", {}, {}, "A 7");
    const int perSide = 8;
    int64_t ringID = ringBase;
    for (int side = 0; side < 4; ++side) {
        for (int step = 0; step < perSide; ++step) {
            const double t = static_cast<double>(step) / perSide;
            const double x = side == 0 ? left + t * (right - left) : side == 1 ? right : side == 2 ? right - t * (right - left) : left;
            const double y = side == 0 ? bottom : side == 1 ? bottom + t * (top - bottom) : side == 2 ? top : top - t * (top - bottom);
            map.addNode(ringID, x, y);
            ring.nodes.push_back(ringID++);
        }
    }
    ring.nodes.push_back(ringBase);
    addWay(ring);
    for (auto link : {std::vector<int64_t> {ringBase, townNode(0, 0, 0)}, std::vector<int64_t> {townNode(0, 0, 0), ringBase + 1}}) {
        SyntheticWay way = syntheticHighway("motorway_link", link);
        way.oneway = true;
        addWay(std::move(way));
    }

    // A bridge with a height limit, a road with a weight limit and a ferry.
    const int64_t special = base + 950000000;
    const int last = towns - 1;
    map.addNode(special, origins[0].first - 0.004, origins[0].second + 0.003);
    SyntheticWay bridge = syntheticHighway("primary", {townNode(0, 1, 0), special}, "Low Bridge");
    bridge.maxheight = 3.8;
    addWay(std::move(bridge));
    map.addNode(special + 1, origins[0].first - 0.006, origins[0].second + 0.006);
    SyntheticWay weakRoad = syntheticHighway("tertiary", {special, special + 1}, "Weak Road");
    weakRoad.maxweight = 7.5;
    addWay(std::move(weakRoad));
    map.addNode(special + 2, origins[last].first - 0.01, origins[last].second - 0.008);
    addWay(syntheticHighway("ferry", {townNode(last, 0, 0), special + 2}, "Ferry " + std::to_string(last)));

    // Water, a peak and a forest multipolygon of two outer ways.
    map.addNode(special + 3, origins[0].first + 0.001, origins[0].second - 0.006);
    map.addNode(special + 4, origins[0].first + 0.005, origins[0].second - 0.006);
    map.addNode(special + 5, origins[0].first + 0.003, origins[0].second - 0.003);
    addWay(syntheticArea("natural_water", {special + 3, special + 4, special + 5, special + 3}, "name=Lake!#!natural=water"));
    map.places.push_back({special + 6, "natural_peak", "Peak", origins[0].first + 0.002, origins[0].second + 0.012});
    for (int64_t index = 0; index < 4; ++index)
        map.addNode(special + 10 + index, origins[0].first + 0.010 + (index == 1 || index == 2 ? 0.004 : 0), origins[0].second - 0.010 + (index >= 2 ? 0.004 : 0));
    const int64_t outerA = addWay(syntheticArea("landuse_forest", {special + 10, special + 11, special + 12}, "note=forest"));
    const int64_t outerB = addWay(syntheticArea("landuse_forest", {special + 12, special + 13, special + 10}, "note=forest"));
    map.relations.push_back({base + 990000000, "landuse_forest", {outerA, outerB}});
    return map;
}

// The map's objects, unsaved, in a new tile of the key and level: places, highways and ways, with
// node lists built against the tile.
inline Ref<VIZMapTile> syntheticMapTile(const SyntheticMap& map, const char* key = "8.5_50.1", int32_t detailLevel = 2)
{
    auto tile = VIZMapTile::mapTileWithKey(String::withUTF8(key).get(), detailLevel);
    OVModel* model = VIZMapTile::model();
    auto entity = [model](const char* name) { return model ? model->entityNamed(*String::withUTF8(name)) : nullptr; };
    for (const auto& place : map.places) {
        auto node = make<KindNode>();
        node->initWithEntity(entity("KindNode").get());
        node->takeValue(String::withUTF8(place.kind).get(), "kind"_key, tile.get());
        node->takeValue(String::withUTF8(place.name).get(), "name"_key, tile.get());
        node->takeValue(Number::numberWithDouble(place.x).get(), "x"_key, tile.get());
        node->takeValue(Number::numberWithDouble(place.y).get(), "y"_key, tile.get());
        tile->namedNodes().addObject(node.get());
    }
    for (const auto& way : map.ways) {
        Ref<Waybase> object = way.highway ? Ref<Waybase>(make<Highway>()) : Ref<Waybase>(make<Way>());
        object->initWithEntity(entity(way.highway ? "Highway" : "Way").get());
        object->takeValue(Number::numberWithLongLong(way.id).get(), "publicID"_key, tile.get());
        object->takeValue(String::withUTF8(way.kind).get(), way.highway ? "highway"_key : "kind"_key, tile.get());
        if (!way.name.empty())
            object->takeValue(String::withUTF8(way.name).get(), "name"_key, tile.get());
        if (!way.ref.empty())
            object->takeValue(String::withUTF8(way.ref).get(), "ref"_key, tile.get());
        if (!way.info.empty())
            object->takeValue(String::withUTF8(way.info).get(), "info"_key, tile.get());
        object->takeValue(String::withUTF8(map.nodeList(way)).get(), "commaSeparatedNodes"_key, tile.get());
        object->createNodesArrayWithMapTile(*tile);
        (way.highway ? tile->highways() : tile->ways()).addObject(object.get());
    }
    return tile;
}

// Stores the map in the context's VIZ database: nodes, highways with their highway nodes, ways,
// named places and relations, then saves. Answers the Node objects by public ID.
inline std::map<int64_t, Ref<Node>> storeSyntheticMap(OVEditingContext& context, const SyntheticMap& map)
{
    OVModel* model = context.model();
    auto inserted = [&](const char* entityName) {
        auto object = context.createObjectForEntity(model->entityNamed(*String::withUTF8(entityName)).get());
        context.insertObject(*object);
        return object;
    };
    std::map<int64_t, Ref<Node>> nodes;
    auto nodeOf = [&](int64_t id) {
        auto& node = nodes[id];
        if (!node) {
            node = as<Node>(inserted("Node"));
            const SyntheticNode& point = map.node(id);
            node->takeValueForKey(Number::numberWithLongLong(id).get(), &"publicID"_key);
            node->takeValueForKey(Number::numberWithDouble(point.x).get(), &"x"_key);
            node->takeValueForKey(Number::numberWithDouble(point.y).get(), &"y"_key);
        }
        return node;
    };
    for (const auto& way : map.ways) {
        auto object = inserted(way.highway ? "Highway" : "Way");
        object->takeValueForKey(Number::numberWithLongLong(way.id).get(), &"publicID"_key);
        object->takeValueForKey(String::withUTF8(way.kind).get(), way.highway ? &"highway"_key : &"kind"_key);
        if (!way.name.empty())
            object->takeValueForKey(String::withUTF8(way.name).get(), &"name"_key);
        if (!way.ref.empty())
            object->takeValueForKey(String::withUTF8(way.ref).get(), &"ref"_key);
        if (!way.info.empty())
            object->takeValueForKey(String::withUTF8(way.info).get(), &"info"_key);
        if (way.highway) {
            if (way.oneway)
                object->takeValueForKey(Number::numberWithInt(1).get(), &"oneway"_key);
            if (way.maxheight > 0)
                object->takeValueForKey(Number::numberWithDouble(way.maxheight).get(), &"maxheight"_key);
            if (way.maxweight > 0)
                object->takeValueForKey(Number::numberWithDouble(way.maxweight).get(), &"maxweight"_key);
            if (way.hasStreetCategory)
                object->takeValueForKey(Number::numberWithInt(way.streetCategory).get(), &"streetCategory"_key);
        }
        object->takeValueForKey(String::withUTF8(map.nodeList(way)).get(), &"commaSeparatedNodes"_key);
        if (!way.highway)
            continue;
        for (size_t index = 0; index < way.nodes.size(); ++index) {
            auto intermediate = inserted("HighwayNode");
            intermediate->takeValueForKey(Number::numberWithInt(static_cast<int>(index)).get(), &"sortIndex"_key);
            object->addObjectToBothSidesOfRelationshipWithKey(intermediate.get(), "intermediates"_key, false, false);
            nodeOf(way.nodes[index])->addObjectToBothSidesOfRelationshipWithKey(intermediate.get(), "intermediates"_key, false, false);
        }
    }
    for (const auto& place : map.places) {
        auto node = inserted("KindNode");
        node->takeValueForKey(Number::numberWithLongLong(place.id).get(), &"publicID"_key);
        node->takeValueForKey(String::withUTF8(place.kind).get(), &"kind"_key);
        node->takeValueForKey(String::withUTF8(place.name).get(), &"name"_key);
        node->takeValueForKey(Number::numberWithDouble(place.x).get(), &"x"_key);
        node->takeValueForKey(Number::numberWithDouble(place.y).get(), &"y"_key);
    }
    for (const auto& relation : map.relations) {
        auto object = inserted("Relation");
        object->takeValueForKey(Number::numberWithLongLong(relation.id).get(), &"publicID"_key);
        object->takeValueForKey(String::withUTF8(relation.kind).get(), &"kind"_key);
        std::string outer;
        for (int64_t id : relation.outerWays)
            outer += (outer.empty() ? "" : ",") + std::to_string(id);
        object->takeValueForKey(String::withUTF8(outer).get(), &"outerWayIds"_key);
    }
    context.saveChanges();
    return nodes;
}
