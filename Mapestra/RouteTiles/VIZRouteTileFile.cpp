// The binary route tile file (".ntf", and ".hntf" for hyper route tiles): a sequence of records
// without padding, little-endian, floats in single precision. A node record is tag 0, x, y,
// publicID (64 bits), nodeId (32 bits) and the stored hyper mark (22 bytes); an edge record is
// tag 1, km, maxspeed (km/h), maxheight and maxweight (tenths), way kind, the nodeIds of its start
// and stop node (0: the end lies in another tile), the byte length L of destIdent and the number N
// of intermediate points, then destIdent and the points (20 + L + 8N bytes). All node records come
// first, so every edge follows the nodes it names.
//
// Layout 2, for tiles whose edges carry a driving time of their own (hyper edges), begins with
// "VRT" and the layout number 2, and its edge records hold that time in hours (float) after N:
// 24 + L + 8N bytes. A file without that beginning is of layout 1, the one above, whose edges'
// driving times are worked out from their kind and limits.

#include "Mapestra/RouteTiles/VIZRouteTile.h"

#include "Baserik/Logging/SRLog.h"
#include "Mapestra/Routing/VIZEdge.h"
#include "Mapestra/Tiles/VIZRecordBytes.h"
#include "Platform/Core/Values/Data.h"
#include "Platform/Core/Values/String.h"

#include <algorithm>
#include <memory>
#include <string>
#include <string_view>

namespace {

constexpr size_t nodeRecordBody = 21;
constexpr size_t maxPointsPerEdge = 65535;
constexpr uint8_t layoutWithDrivingTimes = 2;
constexpr std::string_view layoutMark = "VRT";

// The layout of the bytes and the length of its header: 1 without one, 0 for a layout this
// program does not know.
struct RouteTileLayout {
    uint8_t number = 1;
    size_t headerLength = 0;

    bool hasDrivingTimes() const noexcept { return number == layoutWithDrivingTimes; }
    // The bytes of an edge record after its tag, up to destIdent.
    size_t edgeRecordHeader() const noexcept { return hasDrivingTimes() ? 23 : 19; }
};

RouteTileLayout layoutOfBytes(const Data& data)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data.bytes()), data.length());
    if (!bytes.starts_with(layoutMark))
        return {};
    const auto number = bytes.size() > layoutMark.size() ? static_cast<uint8_t>(bytes[layoutMark.size()]) : uint8_t {0};
    return {number == layoutWithDrivingTimes ? number : uint8_t {0}, layoutMark.size() + 1};
}

// A limit as the byte the file holds: the value as it stands (speed) or in tenths (height,
// weight), kept within 0 to 255, so that 30 t becomes 25.5 and never wraps to 4.4. A value that
// does not fit is logged.
uint8_t limitByte(uint16_t value, VIZRouteEdge edge, const char* what)
{
    if (value >= 256) {
        SRLog("%@: %s %d written as 255", edge.description(), what, static_cast<int>(value));
        return 255;
    }
    return static_cast<uint8_t>(value);
}

// The edge's intermediate points, at most what one record can count.
std::span<const float> intermediatePoints(VIZRouteEdge edge)
{
    std::span<const float> pairs = edge.otherNodesPairs();
    if (pairs.size() / 2 > maxPointsPerEdge) {
        SRLog("%@ has %lu intermediate points: only the first %lu are written", edge.description(),
            static_cast<unsigned long>(pairs.size() / 2), static_cast<unsigned long>(maxPointsPerEdge));
        pairs = pairs.first(2 * maxPointsPerEdge);
    }
    return pairs;
}

void writeEdge(VIZRecordWriter& writer, VIZRouteEdge edge, bool withDrivingTime)
{
    const VIZRouteEdgeRecord& fields = edge.record();
    const VIZRouteNode start = edge.startNode();
    const VIZRouteNode stop = edge.stopNode() ? edge.stopNode() : edge.hyperStopNode();
    const Ref<String> destIdentText = edge.destIdent();
    const std::string destIdent = utf8WithinBytes(destIdentText.get(), 255, "destIdent");
    const std::span<const float> points = intermediatePoints(edge);
    writer.u8(1);
    writer.f32(fields.km);
    writer.u8(limitByte(fields.maxspeed, edge, "maxspeed"));
    writer.u8(limitByte(fields.maxheightTenths, edge, "maxheight × 10"));
    writer.u8(limitByte(fields.maxweightTenths, edge, "maxweight × 10"));
    writer.u8(static_cast<uint8_t>(fields.kind));
    writer.u32(start.hasPrimaryKey() ? start.primaryKey() : 0);
    writer.u32(stop && stop.hasPrimaryKey() ? stop.primaryKey() : 0);
    writer.u8(static_cast<uint8_t>(destIdent.size()));
    writer.u16(static_cast<uint16_t>(points.size() / 2));
    if (withDrivingTime)
        writer.f32(edge.explicitDrivingTime());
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
    const std::vector<float>& drivingTimes = graph_.explicitDrivingTimes;
    const bool withDrivingTimes = std::any_of(drivingTimes.begin(), drivingTimes.end(), [](float hours) { return hours != 0; });
    if (withDrivingTimes) {
        writer.text(layoutMark);
        writer.u8(layoutWithDrivingTimes);
    }
    for (const VIZRouteNode node : nodes()) {
        writer.u8(0);
        writer.f32(node.record().x);
        writer.f32(node.record().y);
        writer.i64(node.publicID());
        writer.u32(node.primaryKey());
        writer.u8(node.storedIsHyperNode() ? 1 : 0);
    }
    for (const VIZRouteNode node : nodes()) {
        for (const VIZRouteEdge edge : node.startEdges())
            writeEdge(writer, edge, withDrivingTimes);
    }
    return bytes;
}

bool VIZRouteTile::writeToPath(const String& path) const { return writeNewTileToPath(path); }

bool VIZRouteTile::writeNewTileToPath(const String& path) const
{
    return writeTileFile(fileBytes(), *binaryTilePath(path), "Ouch, could not write %@");
}

namespace {

// Reads the records of a route tile file into a tile's graph. A record is read whole or not at
// all.
class RouteTileFileReader {
public:
    RouteTileFileReader(VIZRouteTile& tile, const Data& data, RouteTileLayout layout)
        : tile_(tile), graph_(tile.graph()), reader_(data.bytes(), data.length()), layout_(layout)
    {
    }

    void read()
    {
        reader_.skip(layout_.headerLength);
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
        graph_.addNode(Point {x, y}, publicID, nodeId, hyperMark != 0, false);
        return true;
    }

    bool readEdge()
    {
        if (!reader_.fits(layout_.edgeRecordHeader()))
            return false;
        float km = 0, hours = 0;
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
        if (layout_.hasDrivingTimes())
            reader_.f32(hours);
        if (!reader_.fits(identLength + 8 * size_t {numberOfPoints}))
            return false;
        VIZRouteEdgeRecord record {km, VIZRouteGraph::noEnd, kind, speed, height, weight};
        const VIZRouteNode stop = stopId != 0 ? graph_.nodeForNodeId(stopId) : VIZRouteNode {};
        std::string_view destIdent;
        reader_.text(identLength, destIdent);
        if (!destIdent.empty()) {
            record.end = graph_.foreignEndOfDestIdent(destIdent);
            graph_.foreignEnds.back().stopPosition = stop ? stop.position() : VIZRouteGraph::none;
        } else if (stop) {
            record.end = stop.position();
        }
        pairs_.resize(2 * size_t {numberOfPoints});
        for (float& coordinate : pairs_)
            reader_.f32(coordinate);
        const VIZRouteNode start = graph_.nodeForNodeId(startId);
        if (!start) {
            logEdgeWithoutStartNode(record, stop, destIdent, startId);
            return true;
        }
        graph_.appendEdge(start.position(), record, pairs_, hours);
        return true;
    }

    static void logEdgeWithoutStartNode(const VIZRouteEdgeRecord& record, VIZRouteNode stop, std::string_view destIdent, uint32_t startId)
    {
        VIZEdge edge;
        edge.setKm(record.km);
        edge.setKind(record.kind);
        if (stop)
            edge.setStopNode({stop.primaryKey(), stop.publicID()});
        if (!destIdent.empty())
            edge.setDestIdent(String::withUTF8(destIdent));
        SRLog("Ganz uebel: %@ should have a node for %u", edge.description(), startId);
    }

    VIZRouteTile& tile_;
    VIZRouteGraph& graph_;
    VIZRecordReader reader_;
    RouteTileLayout layout_;
    std::vector<float> pairs_;
};

struct RouteRecordCounts {
    size_t nodes = 0;
    size_t edges = 0;
    size_t points = 0;
};

// The node and edge records the data holds, counted over their headers only, so that the tile
// keeps its graph at the size it needs.
RouteRecordCounts countRouteRecords(const Data& data, RouteTileLayout layout)
{
    VIZRecordReader reader(data.bytes(), data.length());
    reader.skip(layout.headerLength);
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
            const size_t afterCounts = layout.edgeRecordHeader() - 19;
            if (!reader.skip(16) || !reader.u8(identLength) || !reader.u16(numberOfPoints) || !reader.skip(afterCounts)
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
    const RouteTileLayout layout = layoutOfBytes(data);
    if (layout.number == 0) {
        SRLog("route tile %@ is of a layout this program does not read: nothing read", mapTileKey_);
        return true;
    }
    const RouteRecordCounts counts = countRouteRecords(data, layout);
    graph_.reserve(counts.nodes, counts.edges, counts.points);
    RouteTileFileReader(*this, data, layout).read();
    return true;
}
