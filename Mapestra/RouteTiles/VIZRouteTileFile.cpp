// The binary route tile file (".ntf", and ".hntf" for hyper route tiles): a plain sequence of
// records without header or padding, little-endian, floats in single precision. A node record is
// tag 0, x, y, publicID (64 bits), nodeId (32 bits) and the stored hyper mark (22 bytes); an edge
// record is tag 1, km, maxspeed (km/h), maxheight and maxweight (tenths), way kind, the nodeIds of
// its start and stop node (0: the end lies in another tile), the byte length L of destIdent and
// the number N of intermediate points, then destIdent and the points (20 + L + 8N bytes). All node
// records come first, so every edge follows the nodes it names.

#include "Mapestra/RouteTiles/VIZRouteTile.h"
#include "Mapestra/RouteTiles/VIZRouteTileContent.h"

#include "Baserik/Logging/SRLog.h"
#include "Mapestra/Routing/VIZEdge.h"
#include "Mapestra/Tiles/VIZRecordBytes.h"
#include "Platform/Core/Values/Data.h"
#include "Platform/Core/Values/String.h"

#include <cmath>
#include <memory>
#include <string>
#include <string_view>

namespace {

constexpr size_t nodeRecordBody = 21;
constexpr size_t edgeRecordHeader = 19;
constexpr size_t maxPointsPerEdge = 65535;

// A limit as the byte the file holds: the value as it stands (speed) or in tenths (height,
// weight), truncated toward zero and kept within 0 to 255, so that 30 t becomes 25.5 and never
// wraps to 4.4. A value that does not fit is logged.
uint8_t limitByte(float value, const VIZEdge& edge, const char* what)
{
    if (!(value > 0))
        return 0;
    if (value >= 256) {
        SRLog("%@: %s %f written as 255", edge.description(), what, value);
        return 255;
    }
    return static_cast<uint8_t>(value);
}

// The edge's intermediate points, at most what one record can count.
std::vector<float> intermediatePoints(const VIZEdge& edge)
{
    std::vector<float> pairs = edge.otherNodesPairs();
    if (pairs.size() / 2 > maxPointsPerEdge) {
        SRLog("%@ has %lu intermediate points: only the first %lu are written", edge.description(),
            static_cast<unsigned long>(pairs.size() / 2), static_cast<unsigned long>(maxPointsPerEdge));
        pairs.resize(2 * maxPointsPerEdge);
    }
    return pairs;
}

void writeEdge(VIZRecordWriter& writer, const VIZEdge& edge)
{
    const VIZNode* start = edge.startNode();
    const VIZNode* stop = edge.stopNode();
    const std::string destIdent = utf8WithinBytes(edge.destIdent().get(), 255, "destIdent");
    const std::vector<float> points = intermediatePoints(edge);
    writer.u8(1);
    writer.f32(edge.km());
    writer.u8(limitByte(static_cast<float>(edge.maxspeed()), edge, "maxspeed"));
    // In single precision, as the edge keeps the limits: 3.8 × 10 is 38 there, 37.99… in double.
    writer.u8(limitByte(edge.maxheight() * 10.0f, edge, "maxheight × 10"));
    writer.u8(limitByte(edge.maxweight() * 10.0f, edge, "maxweight × 10"));
    writer.u8(static_cast<uint8_t>(edge.kind()));
    writer.u32(start && start->hasPrimaryKey() ? start->primaryKey() : 0);
    writer.u32(stop && stop->hasPrimaryKey() ? stop->primaryKey() : 0);
    writer.u8(static_cast<uint8_t>(destIdent.size()));
    writer.u16(static_cast<uint16_t>(points.size() / 2));
    writer.text(destIdent);
    for (float coordinate : points)
        writer.f32(coordinate);
}

// ".tile" → ".ntf", ".htile" → ".hntf"; other paths as they are.
Ref<String> binaryTilePath(const String& path)
{
    if (path.hasSuffix(*"ntf"_s))
        return as<String>(path.copy());
    if (path.hasSuffix(*".htile"_s))
        return String::format("%@.hntf", path.substringToIndex(path.length() - 6));
    if (path.hasSuffix(*".tile"_s))
        return String::format("%@.ntf", path.substringToIndex(path.length() - 5));
    return as<String>(path.copy());
}

} // namespace

std::vector<uint8_t> VIZRouteTile::fileBytes() const
{
    std::vector<uint8_t> bytes;
    VIZRecordWriter writer(bytes);
    std::vector<const VIZEdge*> edges;
    for (const VIZNode* node : content_->nodes) {
        writer.u8(0);
        writer.f32(static_cast<float>(node->point().x));
        writer.f32(static_cast<float>(node->point().y));
        writer.i64(node->publicID());
        writer.u32(node->primaryKey());
        writer.u8(node->storedIsHyperNode() ? 1 : 0);
        for (const VIZEdge* edge : node->startEdges())
            edges.push_back(edge);
    }
    for (const VIZEdge* edge : edges)
        writeEdge(writer, *edge);
    return bytes;
}

bool VIZRouteTile::writeToPath(const String& path) const { return writeNewTileToPath(path); }

bool VIZRouteTile::writeNewTileToPath(const String& path) const
{
    return writeTileFile(fileBytes(), *binaryTilePath(path), "Ouch, could not write %@");
}

namespace {

// Reads the records of a route tile file into a tile. A record is read whole or not at all.
class RouteTileFileReader {
public:
    RouteTileFileReader(VIZRouteTile::Content& content, VIZRouteTile& tile, const Data& data, size_t numberOfPoints)
        : content_(content), tile_(tile), reader_(data.bytes(), data.length())
    {
        content_.otherNodePairs.emplace_back().reserve(2 * numberOfPoints);
    }

    void read()
    {
        bool sawEdge = false;
        while (!reader_.atEnd()) {
            const size_t recordOffset = reader_.offset();
            uint8_t tag = 0;
            reader_.u8(tag);
            if (tag > 1)
                continue;
            if (!(tag == 0 ? readNode() : readEdge())) {
                const size_t recordBytes = reader_.offset() + reader_.left() - recordOffset;
                SRLog("route tile %@ ends inside the record of tag %d at byte %lu (%lu bytes left)", tile_.mapTileKey(),
                    static_cast<int>(tag), static_cast<unsigned long>(recordOffset), static_cast<unsigned long>(recordBytes));
                break;
            }
            sawEdge = sawEdge || tag == 1;
        }
        if (!sawEdge)
            SRLog("ATTENTION: Loaded ntf data for %@ and got no edges! Please rebuild the tile!", tile_.mapTileKey());
        handEdgesToStartNodes();
    }

private:
    bool readNode()
    {
        if (!reader_.fits(nodeRecordBody))
            return false;
        float x = 0, y = 0;
        int64_t publicID = 0;
        uint32_t nodeId = 0;
        uint8_t hyperMark = 0;
        reader_.f32(x);
        reader_.f32(y);
        reader_.i64(publicID);
        reader_.u32(nodeId);
        reader_.u8(hyperMark);
        VIZNode& node = content_.madeNodes.emplace_back(Point {x, y});
        node.setPublicID(publicID);
        node.setPrimaryKey(nodeId);
        node.setIsHyperNode(hyperMark != 0);
        content_.index(&node);
        return true;
    }

    bool readEdge()
    {
        if (!reader_.fits(edgeRecordHeader))
            return false;
        float km = 0;
        uint8_t speed = 0, height = 0, weight = 0, kind = 0, identLength = 0;
        uint32_t startId = 0, stopId = 0;
        uint16_t numberOfPoints = 0;
        reader_.f32(km);
        reader_.u8(speed);
        reader_.u8(height);
        reader_.u8(weight);
        reader_.u8(kind);
        reader_.u32(startId);
        reader_.u32(stopId);
        reader_.u8(identLength);
        reader_.u16(numberOfPoints);
        if (!reader_.fits(identLength + 8 * size_t {numberOfPoints}))
            return false;
        // Made in the tile's edge store; one without start node stays there unused.
        VIZEdge* edge = &content_.madeEdges.emplace_back();
        edge->setKm(km);
        edge->setMaxspeed(speed);
        edge->setMaxheightTenths(height);
        edge->setMaxweightTenths(weight);
        edge->setKind(kind);
        const int64_t startPosition = content_.positionOfNodeId(startId);
        if (stopId != 0) {
            if (VIZNode* stop = tile_.nodeForNodeId(stopId)) {
                if (tile_.isHyperRouteTile())
                    edge->setHyperStopNode(stop);
                else
                    edge->setStopNode(stop);
            }
        }
        std::string_view destIdent;
        reader_.text(identLength, destIdent);
        if (!destIdent.empty())
            edge->setDestIdent(String::withUTF8(destIdent));
        if (numberOfPoints > 0)
            readPoints(*edge, numberOfPoints);
        if (startPosition < 0) {
            SRLog("Ganz uebel: %@ should have a node for %u", edge->description(), startId);
            return true;
        }
        edgesRead_.push_back({static_cast<uint32_t>(startPosition), edge});
        return true;
    }

    // Into the tile's array of this file's points, whose room was made before reading, so that the
    // pairs stay in place; should the count have missed some, into a buffer of the edge's own.
    void readPoints(VIZEdge& edge, uint16_t numberOfPoints)
    {
        const size_t values = 2 * size_t {numberOfPoints};
        std::vector<float>& pairs = content_.otherNodePairs.back();
        if (pairs.size() + values > pairs.capacity()) {
            auto owned = std::make_unique<float[]>(values);
            for (size_t index = 0; index < values; ++index)
                reader_.f32(owned[index]);
            edge.setOtherNodesBuffer(std::move(owned), numberOfPoints);
            return;
        }
        const size_t first = pairs.size();
        for (size_t index = 0; index < values; ++index)
            reader_.f32(pairs.emplace_back());
        edge.setOtherNodePairs(pairs.data() + first, numberOfPoints);
    }

    // Each node gets the edges that start there in one list of the tile, in the order of the file;
    // a node that had edges before keeps its list and takes the new ones into it.
    void handEdgesToStartNodes()
    {
        const std::vector<VIZNode*>& nodes = content_.nodes;
        std::vector<uint32_t> firstOfNode(nodes.size() + 1, 0);
        for (const EdgeRead& read : edgesRead_)
            ++firstOfNode[read.startPosition + 1];
        for (size_t position = 0; position < nodes.size(); ++position)
            firstOfNode[position + 1] += firstOfNode[position];
        std::vector<VIZEdge*>& list = content_.startEdgeLists.emplace_back(edgesRead_.size());
        std::vector<uint32_t> next(firstOfNode.begin(), firstOfNode.end() - 1);
        for (const EdgeRead& read : edgesRead_)
            list[next[read.startPosition]++] = read.edge;
        for (size_t position = 0; position < nodes.size(); ++position) {
            const uint32_t first = firstOfNode[position];
            const uint32_t count = firstOfNode[position + 1] - first;
            if (count == 0)
                continue;
            VIZNode& node = *nodes[position];
            if (node.startEdges().empty()) {
                node.setTileStartEdges(list.data() + first, count);
                continue;
            }
            for (uint32_t index = first; index < first + count; ++index)
                node.addTileEdge(*list[index]);
        }
    }

    struct EdgeRead {
        uint32_t startPosition;
        VIZEdge* edge;
    };

    VIZRouteTile::Content& content_;
    VIZRouteTile& tile_;
    VIZRecordReader reader_;
    std::vector<EdgeRead> edgesRead_;
};

} // namespace

namespace {

struct RouteRecordCounts {
    size_t nodes = 0;
    size_t edges = 0;
    size_t points = 0;
};

// The node and edge records the data holds, counted over their headers only, so that the tile
// keeps its nodes, edges and indexes at the size they need.
RouteRecordCounts countRouteRecords(const Data& data)
{
    VIZRecordReader reader(data.bytes(), data.length());
    RouteRecordCounts counts;
    while (!reader.atEnd()) {
        uint8_t tag = 0;
        reader.u8(tag);
        if (tag == 0) {
            if (!reader.skip(nodeRecordBody))
                break;
            ++counts.nodes;
        } else if (tag == 1) {
            uint8_t identLength = 0;
            uint16_t numberOfPoints = 0;
            if (!reader.skip(edgeRecordHeader - 3) || !reader.u8(identLength) || !reader.u16(numberOfPoints)
                || !reader.skip(identLength + 8 * size_t {numberOfPoints}))
                break;
            ++counts.edges;
            counts.points += numberOfPoints;
        }
    }
    return counts;
}

} // namespace

bool VIZRouteTile::setFileData(const Data& data)
{
    const RouteRecordCounts counts = countRouteRecords(data);
    content_->madeNodes.reserve(counts.nodes);
    content_->madeEdges.reserve(counts.edges);
    content_->reserveNodes(counts.nodes);
    RouteTileFileReader(*content_, *this, data, counts.points).read();
    return true;
}
