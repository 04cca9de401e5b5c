/*
 * Checks route tiles from both ends: the bytes that fileBytes writes and setFileData reads, the
 * text sections setFileContents reads, the keys made from points and rects, the search for the
 * nearest knote, and a tile built from database rows. The tests of the first binary layout start
 * from recordTile, whose bytes go through tileFromBytes as they are, cut, or with a byte added.
 * Its sizes recur as plain numbers: nodes at 0 and 22, edges at 44 and 80, the end at 111. What a
 * reader or writer objects to is looked up in a LogCapture created before the call. The last test
 * compares two tiles by public ID, because their primary keys differ.
 */
#include "Mapestra/tests/MapDatabaseTestSupport.h"
#include "Mapestra/tests/SyntheticRouteGraphSupport.h"

#include "Baserik/tests/LogCapture.h"
#include "Baserik/tests/ScopedUserDefault.h"
#include "Mapestra/Entities/Node.h"
#include "Mapestra/RouteTiles/VIZRouteTile.h"
#include "Platform/Core/Files/FileManager.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <set>
#include <tuple>
#include <vector>

namespace {

// Wider than 32 bits on purpose: cut to 32 bits this would read back as 1.
constexpr int64_t bigPublicID = (int64_t {1} << 40) + 1;
// Above 2147483647, so an id that passes through a signed 32-bit value somewhere would come back
// negative.
constexpr uint32_t bigNodeId = 4000000000U;

// Gives the node both of its numbers before it is inserted: the public ID, by which nodeForNodeID
// finds it, and the primary key, by which nodeForNodeId finds it and which edge records name. The
// returned VIZRouteNode is a handle into the tile: the callers hold it const and still set marks
// and add edges through it.
VIZRouteNode addNode(VIZRouteTile& tile, int64_t publicID, uint32_t nodeId, Point point)
{
    VIZNode node(point);
    node.setPublicID(publicID);
    node.setPrimaryKey(nodeId);
    return tile.insertVIZNode(node);
}

// An edge without limits, points, stop node or destIdent; a test sets on the result just what it
// is about, before passing it to addStartEdge.
VIZEdge edgeValues(int32_t kind, float km)
{
    VIZEdge edge;
    edge.setKind(kind);
    edge.setKm(km);
    return edge;
}

// Node A (publicID 2^40 + 1, nodeId 4000000000, hyper mark) with an edge to B inside the tile,
// limited to 3.8 m and 7.5 t with two intermediate points; B with an edge that leaves the tile,
// limits beyond what a byte holds and no points.
Ref<VIZRouteTile> recordTile()
{
    // Each call builds a new tile, so two calls can be compared byte for byte, and a test may
    // alter its copy without touching another.
    auto tile = VIZRouteTile::routeTileWithKey(*"8.5_49.1"_s);
    const VIZRouteNode a = addNode(*tile, bigPublicID, bigNodeId, Point {8.5123456789, 49.1234567});
    a.setIsHyperNode(true);
    const VIZRouteNode b = addNode(*tile, 7, 2, Point {8.55, 49.15});
    VIZEdge inside = edgeValues(4, 1.25f);
    inside.setMaxspeed(50);
    inside.setMaxheight(3.8f);
    inside.setMaxweight(7.5f);
    // Intermediate points are given as text, x;y with commas between the points; otherNodesPairs
    // returns them as a flat run of floats.
    inside.setOtherNodesString("8.510000;49.110000,8.520000;49.120000"_s);
    // The stop node is set on the edge that addStartEdge returns, not on the values passed in,
    // since it is a node of this tile.
    a.addStartEdge(inside).setStopNode(b);
    VIZEdge leaving = edgeValues(0, 2.5f);
    // Node id and tile key become one destIdent, here "99#8.6_49.1", whose 11 characters are the
    // variable part of this edge's record.
    leaving.setDestIdentWithNodeId(99, *"8.6_49.1"_s);
    leaving.setMaxspeed(300);
    leaving.setMaxweight(30);
    b.addStartEdge(leaving);
    return tile;
}

// Puts an unsigned number of up to 8 bytes together, the lowest byte first: the bytes 2, 1 give 2
// + 1 * 256 = 258. The access through at() throws when a record is shorter than expected instead
// of reading past the vector.
uint64_t littleEndian(const std::vector<uint8_t>& bytes, size_t offset, size_t size)
{
    uint64_t value = 0;
    for (size_t index = 0; index < size; ++index)
        value |= uint64_t {bytes.at(offset + index)} << (8 * index);
    return value;
}

// Reads bytes into a new tile, plain or hyper, under the key the sample tiles use. The key matters
// where a log line names it.
Ref<VIZRouteTile> tileFromBytes(const std::vector<uint8_t>& bytes, bool hyper = false)
{
    Ref<VIZRouteTile> tile = hyper ? Ref<VIZRouteTile>(VIZHyperRouteTile::hyperRouteTileWithKey(*"8.5_49.1"_s))
                                   : VIZRouteTile::routeTileWithKey(*"8.5_49.1"_s);
    // setFileData is expected to return true for whatever the tests pass, including an empty
    // buffer, a cut record and an unknown layout. A bad file therefore shows in the nodes and
    // edges that are there and in the log, not in this result.
    EXPECT_TRUE(tile->setFileData(*Data::withBytes(bytes)));
    return tile;
}

// Counts edges through their start nodes, so an edge that leaves the tile counts once, like one
// inside it.
size_t numberOfEdges(const VIZRouteTile& tile)
{
    size_t count = 0;
    for (const VIZRouteNode node : tile.nodes())
        count += node.startEdges().size();
    return count;
}

bool fileExists(const String& path) { return FileManager::defaultManager().fileExistsAtPath(path); }

// Copies the span into a vector, which gtest can compare and print and which doesn't depend on the
// edge's storage.
std::vector<float> pairsOf(VIZRouteEdge edge)
{
    const std::span<const float> pairs = edge.otherNodesPairs();
    return {pairs.begin(), pairs.end()};
}

} // namespace

TEST(RouteTileFile, RecordsHoldTheirFieldsAtTheirOffsets)
{
    const std::vector<uint8_t> bytes = recordTile()->fileBytes();
    // 44 bytes of nodes, then 20 fixed bytes for each edge plus its variable part: 16 for two
    // points of two floats, 11 for the characters of the destIdent. That makes 44 + 36 + 31 = 111.
    ASSERT_EQ(bytes.size(), 2 * 22 + (20 + 16) + (20 + 11));
    // Node records first, 22 bytes each.
    EXPECT_EQ(bytes[0], 0);
    EXPECT_EQ(littleEndian(bytes, 9, 8), static_cast<uint64_t>(bigPublicID));
    EXPECT_EQ(littleEndian(bytes, 17, 4), bigNodeId);
    // The last byte of a node record is the hyper mark, set for A here and clear for B at 22 + 21
    // = 43.
    EXPECT_EQ(bytes[21], 1);
    EXPECT_EQ(bytes[22], 0);
    EXPECT_EQ(bytes[43], 0);
    // The edge inside the tile: limits in tenths, its stop node's id, two points.
    const size_t inside = 44;
    EXPECT_EQ(bytes[inside], 1);
    EXPECT_EQ(bytes[inside + 5], 50);
    EXPECT_EQ(bytes[inside + 6], 38) << "3.8 m in tenths";
    EXPECT_EQ(bytes[inside + 7], 75) << "7.5 t in tenths";
    EXPECT_EQ(bytes[inside + 8], 4);
    // Edges refer to nodes by their 32-bit node id, start at 9 and stop at 13, not by the 64-bit
    // public ID.
    EXPECT_EQ(littleEndian(bytes, inside + 9, 4), bigNodeId);
    EXPECT_EQ(littleEndian(bytes, inside + 13, 4), 2U);
    EXPECT_EQ(bytes[inside + 17], 0) << "no destIdent";
    EXPECT_EQ(littleEndian(bytes, inside + 18, 2), 2U);
    // The edge that leaves the tile: stop id 0 and its destIdent; limits beyond a byte are kept at
    // 255 (30 t is 25.5 t, never 4.4 t), and without points the record is 20 + L bytes.
    const size_t leaving = inside + 36;
    EXPECT_EQ(bytes[leaving], 1);
    EXPECT_EQ(bytes[leaving + 5], 255) << "300 km/h";
    EXPECT_EQ(bytes[leaving + 7], 255) << "30 t";
    EXPECT_EQ(littleEndian(bytes, leaving + 13, 4), 0U);
    // The length of the destIdent comes before the number of points, and its characters follow the
    // 20 fixed bytes.
    EXPECT_EQ(bytes[leaving + 17], 11);
    EXPECT_EQ(littleEndian(bytes, leaving + 18, 2), 0U);
    EXPECT_EQ(std::string(bytes.begin() + static_cast<long>(leaving) + 20, bytes.end()), "99#8.6_49.1");
}

TEST(RouteTileFile, WrittenTilesReadBack)
{
    auto read = tileFromBytes(recordTile()->fileBytes());
    ASSERT_EQ(read->nodes().size(), 2U);
    // Two lookups differ by one letter: nodeForNodeID takes the 64-bit public ID, nodeForNodeId
    // the 32-bit node id. Both have to lead to the same node.
    const VIZRouteNode a = read->nodeForNodeID(bigPublicID);
    ASSERT_TRUE(a);
    EXPECT_EQ(read->nodeForNodeId(bigNodeId), a);
    EXPECT_EQ(a->primaryKey(), bigNodeId);
    EXPECT_TRUE(a->storedIsHyperNode());
    EXPECT_EQ(a->point().x, static_cast<double>(8.5123456789f)) << "points come back in single precision";
    EXPECT_EQ(a->point().y, static_cast<double>(49.1234567f));
    ASSERT_EQ(a->startEdges().size(), 1U);
    const VIZRouteEdge inside = a->startEdges()[0];
    // The record holds just the id 2; reading has turned it back into the node whose public ID is
    // 7.
    EXPECT_EQ(inside.stopNode(), read->nodeForNodeID(7));
    EXPECT_EQ(inside.maxheight(), 3.8f);
    EXPECT_EQ(inside.maxweight(), 7.5f);
    EXPECT_EQ(inside.maxspeed(), 50);
    EXPECT_EQ(inside.kind(), 4);
    EXPECT_EQ(inside.km(), 1.25f);
    EXPECT_EQ(pairsOf(inside), (std::vector<float> {8.51f, 49.11f, 8.52f, 49.12f}));

    const VIZRouteEdge leaving = read->nodeForNodeID(7)->startEdges()[0];
    EXPECT_FALSE(leaving.stopNode());
    EXPECT_EQ(leaving.destIdent()->utf8(), "99#8.6_49.1");
    // The 30 t of the sample were written as 255 tenths, so the limit comes back as 25.5 and stays
    // there on further round trips.
    EXPECT_EQ(leaving.maxweight(), 25.5f);
    EXPECT_EQ(leaving.otherNodesString()->length(), 0U);
    // What was read writes the same bytes again.
    EXPECT_EQ(read->fileBytes(), recordTile()->fileBytes());
}

TEST(RouteTileFile, StrayBytesAndFilesWithoutEdges)
{
    std::vector<uint8_t> bytes = recordTile()->fileBytes();
    // Byte 22 is where the second node record starts, and 7 is the tag of neither a node nor an
    // edge. The reader has to move on by one byte, not by a record's length, to find the node now
    // at 23.
    bytes.insert(bytes.begin() + 22, 7);
    auto read = tileFromBytes(bytes);
    EXPECT_EQ(read->nodes().size(), 2U) << "the stray byte is skipped alone";
    EXPECT_EQ(numberOfEdges(*read), 2U);

    LogCapture log;
    // 22 + 1 + 22 = 45 bytes: both nodes and the stray byte between them, ending right before the
    // first edge.
    const std::vector<uint8_t> nodesOnly(bytes.begin(), bytes.begin() + 45);
    EXPECT_EQ(tileFromBytes(nodesOnly)->nodes().size(), 2U);
    EXPECT_TRUE(log.contains("ATTENTION: Loaded ntf data for 8.5_49.1 and got no edges! Please rebuild the tile!"));
}

TEST(RouteTileFile, EveryTruncationEndsCleanly)
{
    const std::vector<uint8_t> bytes = recordTile()->fileBytes();
    LogCapture log;
    // Counts from the previous, shorter prefix: one more byte may complete a record but must not
    // lose one that was already read.
    size_t previousNodes = 0, previousEdges = 0;
    for (size_t length = 0; length <= bytes.size(); ++length) {
        // A buffer of exactly the prefix, so that a read past it is a fault the sanitizers see.
        auto tile = tileFromBytes(std::vector<uint8_t>(bytes.begin(), bytes.begin() + static_cast<long>(length)));
        const size_t nodes = tile->nodes().size(), edges = numberOfEdges(*tile);
        EXPECT_GE(nodes, previousNodes) << length;
        EXPECT_GE(edges, previousEdges) << length;
        // A record counts once its last byte is there: the edges end at 44 + 36 = 80 and 80 + 31 =
        // 111, the nodes at 22 and 44. A prefix of 79 bytes has both nodes and no edge.
        const size_t expectedEdges = length >= 111 ? 2 : length >= 80 ? 1 : 0;
        EXPECT_EQ(nodes, length >= 44 ? 2U : length >= 22 ? 1U : 0U) << length;
        EXPECT_EQ(edges, expectedEdges) << length;
        previousNodes = nodes;
        previousEdges = edges;
    }
    // This line comes from the prefix of 110 bytes: the second edge starts at 80 and has 30 of its
    // 31 bytes.
    EXPECT_TRUE(log.containsText("ends inside the record of tag 1 at byte 80 (30 bytes left)"));
}

TEST(RouteTileFile, HyperRouteTilesMarkTheirNodesAndKeepHyperStopNodes)
{
    auto hyper = tileFromBytes(recordTile()->fileBytes(), true);
    ASSERT_EQ(hyper->nodes().size(), 2U);
    // The bytes mark only A as a hyper node, so B's marks must come from being read into a hyper
    // tile.
    for (const VIZRouteNode node : hyper->nodes()) {
        EXPECT_TRUE(node.isHyperTileNode());
        EXPECT_TRUE(node.isHyperNode());
        EXPECT_TRUE(node.storedIsHyperNode());
    }
    const VIZRouteEdge inside = hyper->nodeForNodeID(bigPublicID)->startEdges()[0];
    // In a hyper tile the stop node inside the tile is kept apart: stopNode stays empty and
    // hyperStopNode answers. Code that follows edges has to ask for the right one.
    EXPECT_FALSE(inside.stopNode());
    EXPECT_EQ(inside.hyperStopNode(), hyper->nodeForNodeID(7));
    // The same bytes read as a plain tile leave B unmarked, so the mark comes from the kind of
    // tile and not from the file.
    EXPECT_FALSE(tileFromBytes(recordTile()->fileBytes())->nodeForNodeID(7)->isHyperTileNode());
}

TEST(RouteTileFile, HyperEdgesKeepTheirDrivingTimesInLayout2)
{
    // Two hyper nodes; a motorway chain of 10 km driven in 0.125 h (120 km/h would give 0.0833 h),
    // and one on to another tile in 0.3 h.
    auto built = VIZHyperRouteTile::hyperRouteTileWithKey(*"8.5_49.1"_s);
    const VIZRouteNode a = addNode(*built, 11, 1, Point {8.51, 49.11});
    const VIZRouteNode b = addNode(*built, 12, 2, Point {8.58, 49.12});
    VIZEdge chain = edgeValues(0, 10);
    // Differs from what length and speed would give, so a time that was worked out again instead
    // of kept would be noticed.
    chain.setExplicitDrivingTime(0.125f);
    chain.setOtherNodesString("8.540000;49.115000"_s);
    a.addStartEdge(chain).setStopNode(b);
    VIZEdge leaving = edgeValues(4, 20);
    leaving.setExplicitDrivingTime(0.3f);
    leaving.setDestIdentWithNodeId(7, *"8.6_49.1"_s);
    b.addStartEdge(leaving);

    const std::vector<uint8_t> bytes = built->fileBytes();
    // The second layout puts 4 bytes in front of the records and a 4-byte driving time into each
    // edge, so its fixed part grows from 20 to 24. Nodes stay at 22. One point adds 8 bytes and
    // "7#8.6_49.1" adds 10, in all 4 + 44 + 32 + 34 = 114.
    ASSERT_EQ(bytes.size(), 4 + 2 * 22 + (24 + 8) + (24 + 10));
    // The length is passed because the fourth byte is a number, the layout, and not a character of
    // the text.
    EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 4), std::string("VRT\x02", 4));
    const size_t chainRecord = 4 + 2 * 22;
    EXPECT_EQ(bytes[chainRecord], 1);
    EXPECT_EQ(littleEndian(bytes, chainRecord + 18, 2), 1U) << "one intermediate point";
    float hours = 0;
    const uint32_t bits = static_cast<uint32_t>(littleEndian(bytes, chainRecord + 20, 4));
    // The driving time is stored as the bits of a float, right after the fixed part the first
    // layout has, so the bits are copied into a float rather than converted as a number.
    std::memcpy(&hours, &bits, sizeof hours);
    EXPECT_EQ(hours, 0.125f);

    auto read = tileFromBytes(bytes, true);
    const VIZRouteEdge readChain = read->nodeForNodeId(1)->startEdges()[0];
    EXPECT_EQ(readChain.explicitDrivingTime(), 0.125f);
    // An explicit driving time wins over the one derived from length, kind and vehicle.
    EXPECT_EQ(readChain.drivingTime(SRVehicleProfile::PKWProfile()), 0.125f);
    EXPECT_EQ(readChain.hyperStopNode(), read->nodeForNodeId(2));
    EXPECT_EQ(pairsOf(readChain), (std::vector<float> {8.54f, 49.115f}));
    const VIZRouteEdge readLeaving = read->nodeForNodeId(2)->startEdges()[0];
    EXPECT_EQ(readLeaving.drivingTime(SRVehicleProfile::PKWProfile()), 0.3f);
    EXPECT_EQ(readLeaving.destIdent()->utf8(), "7#8.6_49.1");
    // Read, a hyper route tile marks its nodes; from then on it writes what it read.
    const std::vector<uint8_t> rewritten = read->fileBytes();
    // Only the size is compared with the first bytes, as reading may have changed the marks; the
    // next line then asks for a byte-exact round trip.
    EXPECT_EQ(rewritten.size(), bytes.size());
    EXPECT_EQ(tileFromBytes(rewritten, true)->fileBytes(), rewritten);

    // Files of the first layout (route tiles, and hyper route tiles written before) are read as
    // they always were: without driving times of their own, which are then worked out.
    auto old = tileFromBytes(recordTile()->fileBytes(), true);
    const VIZRouteEdge oldEdge = old->nodeForNodeId(bigNodeId)->startEdges()[0];
    // 0 stands for no time of its own. The time is then length over speed: 1.25 km at 40 km/h is
    // 0.03125 h, although the edge has a maxspeed of 50.
    EXPECT_EQ(oldEdge.explicitDrivingTime(), 0);
    EXPECT_FLOAT_EQ(oldEdge.drivingTime(SRVehicleProfile::PKWProfile()), 1.25f / 40);

    // Every cut of the second layout ends cleanly too.
    size_t previousEdges = 0;
    for (size_t length = 0; length <= bytes.size(); ++length) {
        auto cut = tileFromBytes(std::vector<uint8_t>(bytes.begin(), bytes.begin() + static_cast<long>(length)), true);
        EXPECT_GE(numberOfEdges(*cut), previousEdges) << length;
        previousEdges = numberOfEdges(*cut);
    }
    EXPECT_EQ(previousEdges, 2U);

    // A layout this program does not know is not read.
    std::vector<uint8_t> later = bytes;
    // The fourth byte is the number of the layout. The tile stays empty rather than being filled
    // from records of unknown length, and the log tells why.
    later[3] = 3;
    LogCapture log;
    EXPECT_TRUE(tileFromBytes(later, true)->nodes().empty());
    EXPECT_TRUE(log.containsText("is of a layout this program does not read"));
}

TEST(RouteTileFile, TextPathsAreWrittenAsBinaryPaths)
{
    ScratchFolder folder;
    auto tile = recordTile();
    // The name given and the name the file gets: .tile becomes .ntf and .htile becomes .hntf,
    // while other extensions stay. The bytes are the same in each case.
    const std::tuple<const char*, const char*> cases[] = {
        {"8.5_49.1.tile", "8.5_49.1.ntf"}, {"8.5_49.1.htile", "8.5_49.1.hntf"}, {"8.5_49.1.ntf", "8.5_49.1.ntf"}, {"other.bin", "other.bin"}};
    for (const auto& [given, written] : cases) {
        EXPECT_TRUE(tile->writeToPath(*(folder / given))) << given;
        EXPECT_TRUE(fileExists(*(folder / written))) << given;
        EXPECT_EQ(FileManager::defaultManager().contentsAtPath(*(folder / written))->vector(), tile->fileBytes()) << given;
    }
    EXPECT_FALSE(fileExists(*(folder / "8.5_49.1.tile")));
    EXPECT_FALSE(fileExists(*(folder / "8.5_49.1.htile")));

    LogCapture log;
    // Writing an empty tile counts as success although no file appears; the log line is the only
    // sign of it. A folder that doesn't exist, further down, does give false.
    EXPECT_TRUE(VIZRouteTile::routeTileWithKey(*"9.0_49.0"_s)->writeToPath(*(folder / "9.0_49.0.ntf")));
    EXPECT_FALSE(fileExists(*(folder / "9.0_49.0.ntf"))) << "an empty tile writes nothing";
    EXPECT_TRUE(log.contains("ATTENTION: data is empty"));
    EXPECT_FALSE(tile->writeToPath(*(folder / "missing/8.5_49.1.ntf")));
}

TEST(RouteTileKeys, SquaresOfAnySizeAreKeyedByTheirCornerWithThreeDecimals)
{
    // German number texts elsewhere in the process change nothing.
    ScopedUserDefault separator("NSDecimalSeparator", ","_s);
    // Coordinates go down to the next multiple of the size, also below zero: with 0.1, -8.55 gives
    // -8.600 and not -8.500. With 2.0, 49.15 gives 24 * 2 = 48.
    const std::tuple<Point, double, const char*> points[] = {
        {{8.55, 49.15}, 0.1, "8.500_49.100"},
        {{8.6, 49.2}, 0.1, "8.600_49.200"}, // on the border: the square it starts
        {{-8.55, -0.05}, 0.1, "-8.600_-0.100"},
        {{8.55, 49.15}, 2.0, "8.000_48.000"},
        {{8.55, 49.15}, 0.01, "8.550_49.150"},
        {{0.00049, 0.0}, 0.001, "0.000_0.000"},
    };
    for (const auto& [point, size, key] : points)
        EXPECT_EQ(VIZRouteTile::keyForPoint(point, size)->utf8(), key) << point.x << " " << point.y << " size " << size;
    EXPECT_EQ(VIZRouteTile::keyForRect(Rect {{8.5, 49.1}, {0.01, 0.01}})->utf8(), "8.500_49.100");
    // A rect's origin is taken as it is and not moved to a multiple of its size. keyForPoint with
    // size 2 would make -2.000_32.000 of the same numbers.
    EXPECT_EQ(VIZRouteTile::keyForRect(Rect {{-0.1234, 33.9996}, {2, 2}})->utf8(), "-0.123_34.000") << "the origin in single precision, rounded";
}

TEST(RouteTileText, SectionsOfNodesAndEdges)
{
    // A section is a line with its type and number of rows, a line of column names, then the rows.
    // #{t}# parts the cells and #{n}# ends a row; numbers carry a type prefix, and <nil> is a
    // missing value. The first publicID is 2^40 + 1, which is bigPublicID. The destIdent
    // 5#8.6_49.1 has a # of its own, so a cell ends only at the whole separator.
    const char* text = "<VIZNode,nodes>2#{n}#\n"
                       "x#{t}#y#{t}#publicID#{t}#nodeId#{t}#isHyperKnote#{n}#\n"
                       "!f#8.51#{t}#!f#49.11#{t}#!q#1099511627777#{t}#!i#1#{t}#!i#1#{n}#\n"
                       "!f#8.52#{t}#!f#49.12#{t}#!q#7#{t}#!i#2#{t}#<nil>#{n}#\n"
                       "<VIZEdge,edges>2#{n}#\n"
                       "km#{t}#kind#{t}#startNodeId#{t}#stopNodeId#{t}#maxheight#{t}#destIdent#{t}#otherNodesString#{n}#\n"
                       "!f#1.5#{t}#!i#4#{t}#!i#1#{t}#!i#2#{t}#!f#3.8#{t}#<nil>#{t}#8.515;49.115#{n}#\n"
                       "!f#0.5#{t}#!i#11#{t}#!i#2#{t}#<nil>#{t}#<nil>#{t}#5#8.6_49.1#{t}#<nil>#{n}#\n";
    // One text for both kinds of tile: the rows don't say hyper, so the tile decides where the
    // stop node goes and whether its nodes are marked.
    for (bool hyper : {false, true}) {
        Ref<VIZRouteTile> tile = hyper ? Ref<VIZRouteTile>(VIZHyperRouteTile::hyperRouteTileWithKey(*"8.5_49.1"_s))
                                       : VIZRouteTile::routeTileWithKey(*"8.5_49.1"_s);
        EXPECT_TRUE(tile->setFileContents(*String::withUTF8(text)));
        ASSERT_EQ(tile->nodes().size(), 2U);
        const VIZRouteNode first = tile->nodeForNodeID(bigPublicID);
        ASSERT_TRUE(first);
        EXPECT_EQ(first->primaryKey(), 1U);
        EXPECT_EQ(first->point().x, static_cast<double>(8.51f));
        EXPECT_TRUE(first->storedIsHyperNode());
        ASSERT_EQ(first->startEdges().size(), 1U);
        const VIZRouteEdge edge = first->startEdges()[0];
        EXPECT_EQ(hyper ? edge.hyperStopNode() : edge.stopNode(), tile->nodeForNodeId(2)) << hyper;
        EXPECT_EQ(edge.maxheight(), 3.8f);
        EXPECT_EQ(pairsOf(edge), (std::vector<float> {8.515f, 49.115f}));
        const VIZRouteEdge leaving = tile->nodeForNodeId(2)->startEdges()[0];
        EXPECT_EQ(leaving.destIdent()->utf8(), "5#8.6_49.1");
        EXPECT_EQ(tile->nodeForNodeId(2)->isHyperTileNode(), hyper);
    }

    // An edge whose start node the tile lacks is logged and left out.
    const char* orphan = "<VIZEdge,edges>1#{n}#\n"
                         "km#{t}#kind#{t}#startNodeId#{t}#stopNodeId#{n}#\n"
                         "!f#0.5#{t}#<nil>#{t}#!i#99#{t}#!i#98#{n}#\n";
    auto tile = VIZRouteTile::routeTileWithKey(*"8.5_49.1"_s);
    LogCapture log;
    // The orphan section is appended to the good one, so the two edges of the first must survive
    // and setFileContents still returns true.
    EXPECT_TRUE(tile->setFileContents(*String::withUTF8(std::string(text) + orphan)));
    EXPECT_EQ(numberOfEdges(*tile), 2U);
    EXPECT_TRUE(log.contains("Ganz uebel: <VIZEdge km 0.500000 kind 0 _startNode 99 ((null)) -> 98 (null) (null) > should have a node for 99"));
}

TEST(RouteTileKnotes, NearestKnoteThatCanBeLeft)
{
    // Knotes east of the point at growing distances: one that can be left on one edge only, one
    // whose roads are footways, then one with two streets, then another.
    auto tile = VIZRouteTile::routeTileWithKey(*"8.5_49.1"_s);
    const Point point {8.55, 49.15};
    // Adds a knote east of the point with one edge for each kind given. The edges get no stop
    // node, as this search is about how a knote can be left, not where to.
    auto knoteAt = [&](uint32_t id, double east, std::vector<int32_t> kinds) {
        const VIZRouteNode node = addNode(*tile, id, id, Point {point.x + east, point.y});
        for (int32_t kind : kinds)
            node.addStartEdge(edgeValues(kind, 0.1f));
        return node;
    };
    knoteAt(1, 0.0004, {11});
    knoteAt(2, 0.0008, {21, 21, 21});
    // The nearest that will do, at 0.0012 degrees: its two edges are both streets for a car, while
    // knote 1 has a single edge and knote 2 has three that a car can't use.
    const VIZRouteNode good = knoteAt(3, 0.0012, {11, 8});
    const VIZRouteNode farther = knoteAt(4, 0.0030, {4, 4});
    const SRVehicleProfile& car = SRVehicleProfile::PKWProfile();
    EXPECT_EQ(tile->knoteForPoint(point, car), good);
    // Knotes in the given set are passed over, so a caller can ask again for the next best after
    // one has turned out useless.
    EXPECT_EQ(tile->knoteForPoint(point, {good}, car), farther);
    LogCapture log;
    EXPECT_FALSE(tile->knoteForPoint(point, {good, farther}, car)) << "after three passes nothing is left";
    EXPECT_TRUE(log.containsText("Only 1 startEdge(s) for"));
    // A knote beyond the largest window is never found.
    EXPECT_FALSE(VIZRouteTile::routeTileWithKey(*"8.5_49.1"_s)->knoteForPoint(point, car));
}

// A route tile built from the generator's SQLite rows is the tile built from its plain graph,
// node for node and edge for edge, up to the primary keys.
class RouteTileBuildingTest : public MapDatabaseTest {
protected:
    // Each edge as a comparable tuple: km, kind, limits, end (public ID and, for an end in
    // another tile, its tile key) and points.
    using EdgeForm = std::tuple<float, int32_t, int32_t, float, float, int64_t, std::string, std::vector<float>>;
    // What a node is compared by. Its primary key is left out, since the two ways of building a
    // tile number their nodes differently; the public ID is the key of the map that holds these.
    struct NodeForm {
        Point point;
        bool hyperMark;
        std::vector<EdgeForm> edges;
        bool operator==(const NodeForm& other) const
        {
            return point.x == other.point.x && point.y == other.point.y && hyperMark == other.hyperMark && edges == other.edges;
        }
    };

    // Describes a tile by public IDs alone, so that tiles with different node ids can be compared.
    // The map passed in must come from the same source as the tile and know the end of each edge
    // that leaves it, as at() throws for an unknown id.
    static std::map<int64_t, NodeForm> formOf(const VIZRouteTile& tile, const std::map<uint32_t, int64_t>& publicIDOfNodeId)
    {
        std::map<int64_t, NodeForm> form;
        for (const VIZRouteNode node : tile.nodes()) {
            NodeForm& entry = form[node.publicID()];
            entry.point = node.point();
            entry.hyperMark = node.storedIsHyperNode();
            for (const VIZRouteEdge edge : node.startEdges()) {
                const VIZRouteNode stop = edge.stopNode();
                const int64_t end = stop ? stop.publicID() : publicIDOfNodeId.at(*edge.idOfDestNode());
                // An end inside the tile has an empty key, an end outside it the key of its tile.
                // The test counts the edges that leave a tile by this.
                const std::string key = stop ? std::string() : edge.keyForDestTile()->utf8();
                entry.edges.emplace_back(edge.km(), edge.kind(), edge.maxspeed(), edge.maxheight(), edge.maxweight(), end, key, pairsOf(edge));
            }
            // Edges may have been added in another order in the two tiles, so they are sorted
            // before they are compared one by one.
            std::sort(entry.edges.begin(), entry.edges.end());
        }
        return form;
    }
};

TEST_F(RouteTileBuildingTest, TileFromDatabaseRowsEqualsTileFromPlainGraph)
{
    const SyntheticMap map = generateSyntheticRoadNetwork(11, 3, 3, 4);
    storeSyntheticMap(*context, map);
    auto rows = fetch("Node");
    for (const auto& row : rows->elements())
        static_cast<Node*>(row.get())->generateEdges();
    context->saveChanges();
    // The nodes are fetched again after this, so that the tiles are built from what was stored and
    // not from the objects generateEdges worked on.
    context->refetch();

    const SyntheticRouteGraph plain(map);
    // One map from node id to public ID for each source, because the same number can mean another
    // node in the other.
    std::map<uint32_t, int64_t> databaseIDs, plainIDs;
    rows = fetch("Node");
    for (const auto& row : rows->elements()) {
        auto* node = static_cast<Node*>(row.get());
        const int64_t publicID = as<Number>(node->valueForKey("publicID"_key))->longLongValue();
        databaseIDs[as<Number>(node->valueForKey("nodeId"_key))->unsignedIntValue()] = publicID;
        plainIDs[plain.nodeIdOf(publicID)] = publicID;
    }
    const std::vector<std::string> keys = plain.tileKeys();
    ASSERT_GE(keys.size(), 4U) << "the network spans several tiles";
    size_t crossingEdges = 0;
    for (const std::string& key : keys) {
        auto fromRows = VIZRouteTile::routeTileWithKey(*String::withUTF8(key));
        for (const auto& row : rows->elements()) {
            auto* node = static_cast<Node*>(row.get());
            auto fineTile = as<String>(nilForNull(node->valueForKey("fineTile"_key)));
            auto count = as<Number>(nilForNull(node->valueForKey("numberOfHighwayNodes"_key)));
            // A row goes into a tile when that is its fineTile and more than one highway node is
            // counted for it. A row with either value null is left out.
            if (fineTile && fineTile->utf8() == key && count && count->intValue() > 1)
                fromRows->insertNode(node)->setIsHyperNode(node->isHyperNode());
        }
        const auto expected = formOf(*plain.routeTile(key), plainIDs);
        EXPECT_EQ(formOf(*fromRows, databaseIDs), expected) << key;
        for (const auto& [id, node] : expected)
            crossingEdges += std::count_if(node.edges.begin(), node.edges.end(), [](const EdgeForm& edge) { return !std::get<6>(edge).empty(); });
    }
    // Without this the comparison could pass on a network whose edges all stay in their tiles, and
    // the branch for ends elsewhere would go untested.
    EXPECT_GT(crossingEdges, 0U) << "some edges leave their tile";
}
