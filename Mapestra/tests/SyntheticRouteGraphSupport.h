#pragma once

// Route graphs of synthetic maps without a database: a road network of towns joined by country
// roads and motorways, and an irregular one of crossings joined by ways of random kinds; their
// route tiles built by the rules the map database follows (junctions, edges from junction to
// junction, route tiles of junction rows); and the exact reference route over those tiles
// (Dijkstra), for tests and benchmarks alike.

#include "Mapestra/tests/SyntheticMapSupport.h"

#include "Baserik/Collections/ScalarValues.h"
#include "Baserik/Numbers/SRNumberExtension.h"
#include "Baserik/Routing/SRVehicleProfile.h"
#include "Mapestra/RouteServer/VIZRoutePath.h"
#include "Mapestra/RouteTiles/VIZRouteTile.h"
#include "Mapestra/Routing/VIZEdge.h"
#include "Mapestra/Routing/VIZNode.h"
#include "Platform/Core/Values/DecimalNumber.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <map>
#include <queue>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

// columns × rows towns of grid × grid streets (addSyntheticTown) from (8.0, 49.0), at least 0.05°
// apart: neighbours in a row are joined by a secondary road from the east end of the middle
// street, neighbours in a column by a primary road from the top of the primary arterial, each
// with three points between. Below every second row of towns (rows 1, 3, ...) runs a two-way
// motorway with a junction under every column, a motorway link up to the next town's arterial.
// The row road from town 1 to town 2 passes a bridge of 3.8 m; the column road up from town 1 is
// limited to 7.5 t.
inline SyntheticMap generateSyntheticRoadNetwork(uint64_t seed, int columns, int rows, int grid)
{
    constexpr int64_t roadBase = int64_t {1} << 40;
    SyntheticRandom random(seed);
    SyntheticMap map;
    int64_t nextWayID = int64_t {1} << 41;
    int64_t nextNodeID = roadBase;
    const double spacing = std::max(0.05, (grid - 1) * 0.002 + 0.03);
    std::vector<std::pair<double, double>> origins;
    for (int row = 0; row < rows; ++row) {
        for (int column = 0; column < columns; ++column) {
            const int town = row * columns + column;
            origins.emplace_back(8.0 + column * spacing + random.jitter(0.004), 49.0 + row * spacing + random.jitter(0.004));
            addSyntheticTown(map, random, nextWayID, town, origins.back().first, origins.back().second, grid);
        }
    }
    auto addWay = [&](SyntheticWay way) {
        way.id = nextWayID++;
        map.ways.push_back(std::move(way));
    };
    // A road from one node to another through three new points between them.
    auto road = [&](const char* kind, int64_t from, int64_t to, std::string name) {
        SyntheticWay way = syntheticHighway(kind, {from}, std::move(name));
        const SyntheticNode start = map.node(from), end = map.node(to);
        for (int step = 1; step <= 3; ++step) {
            map.addNode(nextNodeID, start.x + (end.x - start.x) * step / 4 + random.jitter(0.0005), start.y + (end.y - start.y) * step / 4);
            way.nodes.push_back(nextNodeID++);
        }
        way.nodes.push_back(to);
        return way;
    };
    const int middle = grid / 2;
    for (int row = 0; row < rows; ++row) {
        for (int column = 0; column < columns; ++column) {
            const int town = row * columns + column;
            if (column + 1 < columns) {
                SyntheticWay way = road("secondary", syntheticTownNode(town, middle, grid - 1), syntheticTownNode(town + 1, middle, 0),
                    "Road " + std::to_string(town) + "-" + std::to_string(town + 1));
                if (town == 1)
                    way.maxheight = 3.8;
                addWay(std::move(way));
            }
            if (row + 1 < rows) {
                SyntheticWay way = road("primary", syntheticTownNode(town, grid - 1, 0), syntheticTownNode(town + columns, 0, 0),
                    "Road " + std::to_string(town) + "-" + std::to_string(town + columns));
                if (town == 1)
                    way.maxweight = 7.5;
                addWay(std::move(way));
            }
        }
    }
    for (int row = 1; row + 1 < rows; row += 2) {
        SyntheticWay motorway = syntheticHighway("motorway", {}, {}, "A " + std::to_string(row));
        const double y = (origins[static_cast<size_t>(row * columns)].second + (grid - 1) * 0.002 + origins[static_cast<size_t>((row + 1) * columns)].second) / 2;
        for (int column = 0; column < columns; ++column) {
            const double x = origins[static_cast<size_t>((row + 1) * columns + column)].first;
            if (column > 0) {
                const double previous = origins[static_cast<size_t>((row + 1) * columns + column - 1)].first;
                for (int step = 1; step <= 3; ++step) {
                    map.addNode(nextNodeID, previous + (x - previous) * step / 4, y + random.jitter(0.0005));
                    motorway.nodes.push_back(nextNodeID++);
                }
            }
            const int64_t junction = nextNodeID++;
            map.addNode(junction, x, y);
            motorway.nodes.push_back(junction);
            addWay(road("motorway_link", junction, syntheticTownNode((row + 1) * columns + column, 0, 0), {}));
        }
        addWay(std::move(motorway));
    }
    return map;
}

// The ID of a crossing of the irregular network (row and column from 0).
inline int64_t irregularCrossing(int columns, int row, int column) { return (int64_t {1} << 40) + int64_t {row} * columns + column; }

// A road network without the towns' order: columns × rows crossings about 220 m apart from
// (8.0, 49.0), each moved by up to a third of that at random. Each row and column of crossings is
// cut into ways of one to six steps, a step in ten left out, and one crossing in twenty has a
// diagonal way to the next one up and right; a third of the steps bend through a point between
// their crossings. Every way's kind is drawn at random, mostly minor roads, and on one row or
// column in eight mostly major ones (motorways, trunk and primary roads); a way in eight is one-way,
// one in ten has a speed limit, one in twenty-five a height limit (3.0 to 4.4 m) and about as many
// a weight limit (3.5 to 12 t). Some ways are footways, which cars cannot take.
inline SyntheticMap generateIrregularRoadNetwork(uint64_t seed, int columns, int rows)
{
    static const char* const minorKinds[] = {"residential", "residential", "residential", "residential", "residential", "residential",
        "unclassified", "unclassified", "tertiary", "tertiary", "tertiary", "secondary", "secondary", "service", "living_street", "track",
        "footway"};
    static const char* const majorKinds[] = {"motorway", "motorway", "trunk", "trunk", "primary", "primary", "primary", "secondary"};
    static const int speeds[] = {30, 50, 70, 100};
    SyntheticRandom random(seed);
    SyntheticMap map;
    const double stepX = 0.003, stepY = 0.002;
    for (int row = 0; row < rows; ++row) {
        for (int column = 0; column < columns; ++column) {
            map.addNode(irregularCrossing(columns, row, column), 8.0 + column * stepX + random.jitter(stepX * 2 / 3) - stepX / 3,
                49.0 + row * stepY + random.jitter(stepY * 2 / 3) - stepY / 3);
        }
    }
    int64_t nextNodeID = irregularCrossing(columns, rows, 0);
    int64_t nextWayID = int64_t {1} << 41;
    auto addWay = [&](const std::vector<int64_t>& crossings, bool major) {
        const char* kind = major && random.below(4) != 0 ? majorKinds[random.below(std::size(majorKinds))]
                                                         : minorKinds[random.below(std::size(minorKinds))];
        SyntheticWay way = syntheticHighway(kind, {crossings.front()});
        way.id = nextWayID++;
        for (size_t index = 1; index < crossings.size(); ++index) {
            if (random.below(3) == 0) {
                const SyntheticNode from = map.node(crossings[index - 1]), to = map.node(crossings[index]);
                map.addNode(nextNodeID, (from.x + to.x) / 2 + random.jitter(0.0006) - 0.0003, (from.y + to.y) / 2 + random.jitter(0.0004) - 0.0002);
                way.nodes.push_back(nextNodeID++);
            }
            way.nodes.push_back(crossings[index]);
        }
        way.oneway = random.below(8) == 0;
        if (random.below(10) == 0)
            way.maxspeed = speeds[random.below(std::size(speeds))];
        if (random.below(25) == 0)
            way.maxheight = 3.0 + random.below(15) * 0.1;
        else if (random.below(25) == 0)
            way.maxweight = 3.5 + random.below(86) * 0.1;
        map.ways.push_back(std::move(way));
    };
    // Ways along a line of crossings, the crossing at a position given by the lambda.
    auto cutIntoWays = [&](int length, const std::function<int64_t(int)>& crossingAt) {
        const bool major = random.below(8) == 0;
        for (int at = 0; at + 1 < length;) {
            if (random.below(10) == 0) {
                ++at;
                continue;
            }
            const int steps = std::min(1 + static_cast<int>(random.below(6)), length - 1 - at);
            std::vector<int64_t> crossings;
            for (int index = at; index <= at + steps; ++index)
                crossings.push_back(crossingAt(index));
            addWay(crossings, major);
            at += steps;
        }
    };
    for (int row = 0; row < rows; ++row)
        cutIntoWays(columns, [&](int column) { return irregularCrossing(columns, row, column); });
    for (int column = 0; column < columns; ++column)
        cutIntoWays(rows, [&](int row) { return irregularCrossing(columns, row, column); });
    for (int row = 0; row + 1 < rows; ++row) {
        for (int column = 0; column + 1 < columns; ++column) {
            if (random.below(20) == 0)
                addWay({irregularCrossing(columns, row, column), irregularCrossing(columns, row + 1, column + 1)}, false);
        }
    }
    return map;
}

// One plain route graph with its route tiles, built from a synthetic map as the map database
// builds them: a node's junction count is its number of highway positions (99 for the end of a
// single way), edges run from junction to junction in both directions (one-way roads forward
// only) with the length in hundredths of a km, and the route tile of a key holds its junctions
// with their edges and those end nodes that lie in the tile or end a way. Nodes are numbered
// (their "nodeId") in the order they first appear on a highway.
class SyntheticRouteGraph {
public:
    explicit SyntheticRouteGraph(const SyntheticMap& map) : map_(map)
    {
        for (size_t wayIndex = 0; wayIndex < map.ways.size(); ++wayIndex) {
            const SyntheticWay& way = map.ways[wayIndex];
            if (!way.highway)
                continue;
            for (size_t position = 0; position < way.nodes.size(); ++position)
                positionsOf(way.nodes[position]).emplace_back(wayIndex, position);
        }
        for (size_t index = 0; index < nodes_.size(); ++index) {
            NodeFacts& facts = nodes_[index];
            facts.count = static_cast<int>(facts.positions.size());
            if (facts.count == 1) {
                const SyntheticWay& way = map.ways[facts.positions[0].first];
                if (way.nodes.size() >= 2 && (way.nodes.front() == facts.id || way.nodes.back() == facts.id))
                    facts.count = 99;
            }
            const SyntheticNode& node = map.node(facts.id);
            facts.point = Point {static_cast<float>(node.x), static_cast<float>(node.y)};
            facts.fineTile = VIZMapTile::mapTileKeyForPoint(facts.point, 2)->utf8();
        }
        for (size_t index = 0; index < nodes_.size(); ++index) {
            if (nodes_[index].count > 1)
                generateEdges(index);
        }
    }

    // The keys of the tiles that hold junctions, in order.
    std::vector<std::string> tileKeys() const
    {
        std::vector<std::string> keys;
        for (const NodeFacts& facts : nodes_) {
            if (facts.count > 1)
                keys.push_back(facts.fineTile);
        }
        std::sort(keys.begin(), keys.end());
        keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
        return keys;
    }

    // The route tile of the key, as insertNode builds it from the junction rows of the key, each
    // junction with its stored hyper mark.
    Ref<VIZRouteTile> routeTile(const std::string& key) const
    {
        auto tile = VIZRouteTile::routeTileWithKey(*String::withUTF8(key));
        for (size_t index = 0; index < nodes_.size(); ++index) {
            if (nodes_[index].count > 1 && nodes_[index].fineTile == key)
                insert(*tile, key, index)->setIsHyperNode(isHyperNode(index));
        }
        return tile;
    }

    std::map<std::string, Ref<VIZRouteTile>> routeTiles() const
    {
        std::map<std::string, Ref<VIZRouteTile>> tiles;
        for (const std::string& key : tileKeys())
            tiles.emplace(key, routeTile(key));
        return tiles;
    }

    // Writes every route tile as "<key>.ntf" into the folder.
    void writeRouteTiles(const std::string& folder) const
    {
        for (const std::string& key : tileKeys())
            routeTile(key)->writeToPath(*String::withUTF8(folder + "/" + key + ".ntf"));
    }

    size_t numberOfJunctions() const
    {
        return static_cast<size_t>(std::count_if(nodes_.begin(), nodes_.end(), [](const NodeFacts& facts) { return facts.count > 1; }));
    }
    uint32_t nodeIdOf(int64_t publicID) const { return static_cast<uint32_t>(indexOfID_.at(publicID) + 1); }
    int junctionCountOf(int64_t publicID) const { return nodes_[indexOfID_.at(publicID)].count; }

private:
    struct PlainEdge {
        size_t end = 0;
        float km = 0;
        int32_t kind = 0;
        bool oneway = false;
        const SyntheticWay* way = nullptr;
        std::vector<int64_t> passed;
    };
    struct NodeFacts {
        int64_t id = 0;
        int count = 0;
        Point point;
        std::string fineTile;
        std::vector<std::pair<size_t, size_t>> positions;
        std::vector<PlainEdge> edges;
    };

    std::vector<std::pair<size_t, size_t>>& positionsOf(int64_t id)
    {
        auto [entry, isNew] = indexOfID_.emplace(id, nodes_.size());
        if (isNew) {
            NodeFacts facts;
            facts.id = id;
            nodes_.push_back(std::move(facts));
        }
        return nodes_[entry->second].positions;
    }

    void generateEdges(size_t index)
    {
        NodeFacts& facts = nodes_[index];
        for (const auto& [wayIndex, position] : facts.positions) {
            const SyntheticWay& way = map_.ways[wayIndex];
            if (way.hasStreetCategory && way.streetCategory == -1)
                continue;
            const int32_t kind = VIZMapPath::waykindForString(*String::withUTF8(way.kind));
            if (kind < 0 || way.nodes.size() < 2)
                continue;
            if (position + 1 != way.nodes.size())
                facts.edges.push_back(walk(index, way, position, 1, kind));
            if (!way.oneway && position > 0)
                facts.edges.push_back(walk(index, way, position, -1, kind));
        }
    }

    PlainEdge walk(size_t start, const SyntheticWay& way, size_t position, int step, int32_t kind) const
    {
        PlainEdge edge {start, 0, kind, step > 0 && way.oneway, &way, {}};
        double length = 0;
        size_t previous = start;
        for (long at = static_cast<long>(position); at >= 0 && at < static_cast<long>(way.nodes.size()); at += step) {
            const size_t passed = indexOfID_.at(way.nodes[static_cast<size_t>(at)]);
            if (at != static_cast<long>(position))
                length += VIZNode::distanceBetweenPoint(nodes_[previous].point, nodes_[passed].point);
            edge.passed.push_back(nodes_[passed].id);
            edge.end = passed;
            previous = passed;
            if (passed != start && nodes_[passed].count > 1)
                break;
        }
        edge.km = floatValueOf(decimalWithDouble(length).get()).value_or(0);
        return edge;
    }

    // Among the hyper edges, more than one one-way or more than two.
    bool isHyperNode(size_t index) const
    {
        int hyperEdges = 0, oneWayHyperEdges = 0;
        for (const PlainEdge& edge : nodes_[index].edges) {
            if (!VIZEdge::isHyperEdgeWayKind(edge.kind))
                continue;
            ++hyperEdges;
            oneWayHyperEdges += edge.oneway ? 1 : 0;
        }
        return oneWayHyperEdges > 1 || hyperEdges > 2;
    }

    VIZRouteNode insert(VIZRouteTile& tile, const std::string& key, size_t index) const
    {
        const NodeFacts& facts = nodes_[index];
        const auto nodeId = static_cast<uint32_t>(index + 1);
        VIZRouteNode node = tile.nodeForNodeId(nodeId);
        if (!node) {
            VIZNode made(facts.point);
            made.setPublicID(facts.id);
            made.setPrimaryKey(nodeId);
            node = tile.insertVIZNode(made);
        }
        if (node.isKnote())
            return node;
        for (const PlainEdge& plain : facts.edges) {
            VIZEdge values;
            values.setKm(plain.km);
            values.setKind(plain.kind);
            if (plain.way->maxheight > 0)
                values.setMaxheight(static_cast<float>(plain.way->maxheight));
            if (plain.way->maxweight > 0)
                values.setMaxweight(static_cast<float>(plain.way->maxweight));
            if (plain.way->maxspeed > 0)
                values.setMaxspeed(plain.way->maxspeed);
            if (plain.passed.size() >= 3) {
                Ref<MutableString> text = MutableString::string();
                for (size_t step = 1; step + 1 < plain.passed.size(); ++step) {
                    const SyntheticNode& passed = map_.node(plain.passed[step]);
                    if (text->length())
                        text->appendString(*","_s);
                    text->appendString(*String::format("%@;%@", Number::numberWithDouble(passed.x), Number::numberWithDouble(passed.y)));
                }
                values.setOtherNodesString(as<String>(text->copy()));
            }
            const NodeFacts& end = nodes_[plain.end];
            const bool endInTile = end.fineTile == key || end.count == 99;
            if (!endInTile)
                values.setDestIdentWithNodeId(static_cast<uint32_t>(plain.end + 1), *String::withUTF8(end.fineTile));
            const VIZRouteEdge edge = node.addStartEdge(values);
            if (endInTile)
                edge.setStopNode(insert(tile, key, plain.end));
        }
        return node;
    }

    const SyntheticMap& map_;
    std::vector<NodeFacts> nodes_;
    std::unordered_map<int64_t, size_t> indexOfID_;
};

// The route graph of tiles as plain arrays for one profile: every node once (by nodeId), the
// edges the profile may drive, ends in other tiles resolved. The exact reference for searches.
class ReferenceRouteGraph {
public:
    ReferenceRouteGraph(const std::map<std::string, Ref<VIZRouteTile>>& tiles, const SRVehicleProfile& profile)
    {
        std::vector<VIZRouteNode> withEdges;
        for (const auto& [key, tile] : tiles) {
            for (const VIZRouteNode node : tile->nodes()) {
                const uint32_t index = indexFor(node.primaryKey(), node.point());
                if (node.isKnote() && !hasEdges_[index]) {
                    hasEdges_[index] = true;
                    withEdges.push_back(node);
                }
            }
        }
        std::vector<std::vector<Arc>> arcs(points.size());
        for (const VIZRouteNode node : withEdges) {
            for (const VIZRouteEdge edge : node.startEdges()) {
                const float hours = edge.drivingTime(profile);
                if (hours < 0)
                    continue;
                const VIZRouteNode stop = edge.stopNode();
                const std::optional<uint32_t> end = stop ? std::optional<uint32_t>(stop.primaryKey()) : edge.idOfDestNode();
                auto target = end ? indexOfNodeId.find(*end) : indexOfNodeId.end();
                if (target != indexOfNodeId.end())
                    arcs[indexOfNodeId.at(node.primaryKey())].push_back({target->second, edge.km(), hours});
            }
        }
        offsets.push_back(0);
        for (const auto& list : arcs) {
            for (const Arc& arc : list) {
                targets.push_back(arc.target);
                km.push_back(arc.km);
                hours.push_back(arc.hours);
            }
            offsets.push_back(static_cast<uint32_t>(targets.size()));
        }
    }

    // (1 − o) × km + o × 50 × hours of the cheapest route, o the optimization over 100; infinity
    // when the target cannot be reached.
    double cost(uint32_t fromNodeId, uint32_t toNodeId, uint32_t optimization) const
    {
        const double weight = std::min(optimization, 100U) / 100.0;
        const uint32_t from = indexOfNodeId.at(fromNodeId), to = indexOfNodeId.at(toNodeId);
        std::vector<double> best(points.size(), std::numeric_limits<double>::infinity());
        using Entry = std::pair<double, uint32_t>;
        std::priority_queue<Entry, std::vector<Entry>, std::greater<Entry>> queue;
        best[from] = 0;
        queue.push({0, from});
        while (!queue.empty()) {
            auto [cost, node] = queue.top();
            queue.pop();
            if (node == to)
                return cost;
            if (cost > best[node])
                continue;
            for (uint32_t arc = offsets[node]; arc < offsets[node + 1]; ++arc) {
                const double next = cost + arcCost(arc, weight);
                if (next < best[targets[arc]]) {
                    best[targets[arc]] = next;
                    queue.push({next, targets[arc]});
                }
            }
        }
        return std::numeric_limits<double>::infinity();
    }

    double arcCost(uint32_t arc, double weight) const { return (1 - weight) * km[arc] + weight * 50 * hours[arc]; }

    std::unordered_map<uint32_t, uint32_t> indexOfNodeId;
    std::vector<Point> points;
    std::vector<uint32_t> offsets;
    std::vector<uint32_t> targets;
    std::vector<float> km;
    std::vector<float> hours;

private:
    struct Arc {
        uint32_t target;
        float km;
        float hours;
    };

    uint32_t indexFor(uint32_t nodeId, Point point)
    {
        auto [entry, isNew] = indexOfNodeId.emplace(nodeId, static_cast<uint32_t>(points.size()));
        if (isNew) {
            points.push_back(point);
            hasEdges_.push_back(false);
        }
        return entry->second;
    }

    std::vector<bool> hasEdges_;
};

// What a found route costs as the reference counts: (1 − o) × km + o × 50 × hours.
inline double costOf(const VIZRoutePath& route, uint32_t optimization)
{
    const double weight = optimization / 100.0;
    return (1 - weight) * route.km() + weight * 50 * route.drivingTime();
}
