/*
 * Checks the in-memory route graph: which speeds and driving times a vehicle profile gets on an
 * edge, how nodes and edges classify themselves, and how they answer by key. Most tests fill a
 * free-standing VIZNode or VIZEdge, insert it into a VIZRouteTile and expect the tile's
 * VIZRouteNode or VIZRouteEdge to answer like the values it was made from. Nodes must be in a tile
 * before edges can be added to them. The later tests cover edges that end in another tile, which
 * are named by a node ID and a tile key, and intermediate points read by several threads.
 */
#include "Mapestra/Routing/SRVehicleProfileWayKindExtension.h"
#include "Mapestra/Routing/VIZEdge.h"
#include "Mapestra/Routing/VIZNode.h"
#include "Mapestra/RouteTiles/VIZRouteTile.h"

#include "Baserik/Routing/SRVehicleProfile.h"
#include "Baserik/tests/LogCapture.h"
#include "Entavo/Qualifiers/OVQualifier.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Runtime/ScopeGuard.h"
#include "Platform/Core/Values/Null.h"
#include "Platform/Core/Values/Number.h"
#include "Platform/Core/Values/String.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

namespace {

// An edge with nothing but kind and length set, so it has no limits of speed, height or weight
// unless a test adds them.
VIZEdge edgeOfKind(int32_t kind, float km = 1)
{
    VIZEdge edge;
    edge.setKind(kind);
    edge.setKm(km);
    return edge;
}

// A node of the point (and primary key) in the tile.
VIZRouteNode nodeIn(VIZRouteTile& tile, Point point, std::optional<uint32_t> nodeId = std::nullopt)
{
    // Without a primary key, each call is expected to give a node of its own even at a point
    // already used; the tests insert several such nodes at the same place.
    VIZNode node(point);
    if (nodeId)
        node.setPrimaryKey(*nodeId);
    return tile.insertVIZNode(node);
}

// Turns a missing value into the text (nil), so that tables of cases can expect absence and
// content alike.
std::string textOf(const Ref<Object>& value) { return value ? descriptionOf(value.get())->utf8() : "(nil)"; }

} // namespace

// Looks up the velocity for a profile kind, a way kind and the way's limits. A limit of 0 means
// that none is set: weight 0 leaves a way open to profile 3, while 7.5 closes it.
TEST(CostModel, SpeedsOfProfilesOnWays)
{
    struct Case {
        int profile;
        int kind;
        int speed;
        float height;
        float weight;
        double velocity; // not above 0: closed
    };
    // A speed limit counts at four fifths: 130 gives 104 and 30 gives 24. Profile 3 is also capped
    // by its own speed, so 100 gives 78 instead of 80, while 80 gives 64. Weight limits are
    // inclusive: profile 2 may pass at 7.5 but not at 7.4, profile 1 at 2.7 but not at 2.69. A
    // negative speed closes the way for every profile tried.
    const Case cases[] = {
        {0, 0, 130, 0, 0, 104}, {0, 11, 30, 0, 0, 24}, {0, 0, 0, 0, 0, 120}, {0, 8, 0, 0, 0, 29},
        {0, 0, 200, 0, 0, 160}, // the limit counts for cars also above the way's own speed
        {0, 4, 0, 3.8f, 3, 70}, // limits of height and weight do not matter for cars
        {3, 0, 100, 0, 0, 78}, {3, 0, 80, 0, 0, 64}, {3, 11, 0, 0, 0, 3}, {2, 70, 0, 0, 0, 2}, {1, 69, 50, 0, 0, 15},
        {3, 0, 0, 0, 7.5f, -1}, {2, 0, 0, 0, 7.5f, 78}, {2, 0, 0, 0, 7.4f, -1},
        {1, 0, 0, 0, 2.7f, 78}, {1, 0, 0, 0, 2.69f, -1}, {3, 0, 0, 0, 40, 78},
        {1, 6, 0, 3.8f, 0, -1}, {2, 6, 0, 3.8f, 0, -1}, {3, 6, 0, 3.8f, 0, -1}, {3, 6, 0, 4, 0, 33}, {3, 6, 0, 0, 0, 33},
        {0, 12, 0, 0, 0, -1}, {3, 12, 0, 0, 0, -1}, {0, 21, 30, 0, 0, -1},
        {0, 0, -1, 0, 0, -1}, {1, 0, -1, 0, 0, -1}, {3, 11, -5, 0, 0, -1},
    };
    for (const Case& c : cases) {
        SRVehicleProfile profile;
        profile.setKind(c.profile);
        const double velocity = velocityForWayKind(profile, c.kind, c.speed, c.height, c.weight);
        // Open ways must match exactly; for closed ones only the sign counts, so any value not
        // above 0 will do.
        if (c.velocity > 0)
            EXPECT_DOUBLE_EQ(velocity, c.velocity) << "profile " << c.profile << " kind " << c.kind << " limit " << c.speed;
        else
            EXPECT_LE(velocity, 0) << "profile " << c.profile << " kind " << c.kind << " limit " << c.speed;
    }
}

TEST(CostModel, AllowAllWaysOpensKindsWithoutSpeedAtOne)
{
    // The switch is global to the process, so it is put back even when the test leaves early;
    // otherwise later tests would find closed kinds open.
    ScopeGuard restore([] { setAllowAllWays(false); });
    EXPECT_FALSE(allowAllWays());
    setAllowAllWays(true);
    // With the switch on, kind 12 opens at speed 1. A limit of 50 lifts profile 0 to 40, four
    // fifths of it, but leaves 1 and 3 at 1. A negative speed still closes the way.
    for (int profileKind : {0, 1, 3}) {
        SRVehicleProfile profile;
        profile.setKind(profileKind);
        EXPECT_EQ(velocityForWayKind(profile, 12, 0, 0, 0), 1) << profileKind;
        EXPECT_EQ(velocityForWayKind(profile, 12, 50, 0, 0), profileKind == 0 ? 40 : 1) << profileKind;
        EXPECT_LE(velocityForWayKind(profile, 12, -1, 0, 0), 0) << profileKind;
    }
    SRVehicleProfile truck;
    truck.setKind(3);
    // The switch does not override limits: a height of 3 keeps the way closed to profile 3.
    EXPECT_LE(velocityForWayKind(truck, 12, 0, 3, 0), 0);
}

TEST(CostModel, EdgesTakeTheProfileTheyAreAskedFor)
{
    // The class-wide current profile is another: searches pass their own.
    SRVehicleProfile::setCurrentProfileKind(3);
    // Kind 0 gives cars a velocity of 120, so 12 km take 12 / 120 = 0.1. A closed edge answers -1,
    // which a caller must not add up as a time.
    VIZEdge edge = edgeOfKind(0, 12);
    edge.setMaxweight(7.5f);
    EXPECT_TRUE(edge.isRoutable(SRVehicleProfile::PKWProfile()));
    EXPECT_FLOAT_EQ(edge.drivingTime(SRVehicleProfile::PKWProfile()), 0.1f);
    EXPECT_FALSE(edge.isRoutable(SRVehicleProfile::LKW40tProfile()));
    EXPECT_EQ(edge.drivingTime(SRVehicleProfile::LKW40tProfile()), -1);
    // The 7.5 limit just admits this profile, which drives at 78 here.
    EXPECT_FLOAT_EQ(edge.drivingTime(SRVehicleProfile::LKW7_5tProfile()), 12.0f / 78);
    // An explicit driving time wins on an open edge; a closed edge stays closed with one (a hyper
    // edge carries the smallest limits of the roads it stands for).
    edge.setExplicitDrivingTime(0.25f);
    EXPECT_EQ(edge.drivingTime(SRVehicleProfile::PKWProfile()), 0.25f);
    EXPECT_EQ(edge.drivingTime(SRVehicleProfile::LKW40tProfile()), -1);

    // A tile's edges answer the same.
    auto tile = VIZRouteTile::routeTileWithKey(*"8.0_50.0"_s);
    const VIZRouteNode node = nodeIn(*tile, Point {8, 50});
    const VIZRouteEdge inTile = node.addStartEdge(edge);
    EXPECT_EQ(inTile.drivingTime(SRVehicleProfile::PKWProfile()), 0.25f);
    EXPECT_EQ(inTile.drivingTime(SRVehicleProfile::LKW40tProfile()), -1);
    // The explicit time replaces the computed one for every profile that may pass, so the 7.5 t
    // truck no longer gets 12 / 78.
    EXPECT_FLOAT_EQ(inTile.drivingTime(SRVehicleProfile::LKW7_5tProfile()), 0.25f);
    const VIZRouteNode other = nodeIn(*tile, Point {8.01, 50});
    other.addStartEdge(edgeOfKind(0));
    other.addStartEdge(edgeOfKind(12));
    VIZEdge limitedValues = edgeOfKind(11);
    limitedValues.setMaxheight(3.5f);
    const VIZRouteEdge limited = other.addStartEdge(limitedValues);
    // Kind 12 is closed to both profiles. The height limit of 3.5 on the kind 11 edge shuts out
    // the truck but not the car, so the truck is left with the first edge alone.
    EXPECT_EQ(other.routableStartEdges(SRVehicleProfile::PKWProfile()), (std::vector<VIZRouteEdge> {other.startEdges()[0], limited}));
    EXPECT_EQ(other.routableStartEdges(SRVehicleProfile::LKW2_8tProfile()), (std::vector<VIZRouteEdge> {other.startEdges()[0]}));
}

// Distances are in km and depend on the order of the points: from {8, 50} to {9, 51} gives 132.41,
// the way back 133.22. Code that compares distances must therefore keep one direction.
TEST(RouteGraph, Distances)
{
    EXPECT_NEAR(VIZNode::distanceBetweenPoint({0, 0}, {1, 0}), 112.06, 0.005);
    EXPECT_NEAR(VIZNode::distanceBetweenPoint({8, 50}, {9, 51}), 132.41, 0.005);
    EXPECT_NEAR(VIZNode::distanceBetweenPoint({9, 51}, {8, 50}), 133.22, 0.005);
    EXPECT_EQ(VIZNode::distanceBetweenPoint({8.3, 49.9}, {8.3, 49.9}), 0);

    VIZNode here(Point {8, 50});
    VIZNode there(Point {9, 51});
    EXPECT_EQ(VIZNode::distanceBetweenVIZNode(&here, &there), VIZNode::distanceBetweenPoint({8, 50}, {9, 51}));
    // One missing node is enough for the far-away value, on either side.
    EXPECT_EQ(VIZNode::distanceBetweenVIZNode(&here, nullptr), 100000000);
    EXPECT_EQ(VIZNode::distanceBetweenVIZNode(nullptr, &there), 100000000);
    here.calculateDistanceToDesitination(there);
    EXPECT_EQ(here.distanceToDestination(), VIZNode::distanceBetweenPoint({8, 50}, {9, 51}));
    here.calculateDistanceToPoint({0, 50});
    // The key answers the same value as the getter after a new calculation, here towards a point
    // instead of a node.
    EXPECT_EQ(as<Number>(here.valueForKey(*"distanceToDestination"_s))->floatValue(), here.distanceToDestination());
}

// The classes are not simple ranges of the kind number: 9 is a main street, 10 is not and 11 is
// again. Kind 13 is routable under circumstances without being public, and -1 belongs to no class.
TEST(RouteGraph, KindsOfEdges)
{
    struct Case {
        int kind;
        bool hyper, mainStreet, publicStreet, underCircumstances;
    };
    const Case cases[] = {
        {0, true, true, true, true}, {9, true, true, true, true}, {10, false, false, true, true}, {11, false, true, true, true},
        {12, false, false, false, false}, {13, false, false, false, true}, {19, false, false, false, true}, {20, false, false, false, true},
        {22, false, true, true, true}, {69, false, false, false, false}, {70, true, true, true, true}, {-1, false, false, false, false},
    };
    for (const Case& c : cases) {
        const VIZEdge edge = edgeOfKind(c.kind);
        EXPECT_EQ(VIZEdge::isHyperEdgeWayKind(c.kind), c.hyper) << c.kind;
        EXPECT_EQ(edge.isHyperEdge(), c.hyper) << c.kind;
        EXPECT_EQ(edge.isMainStreet(), c.mainStreet) << c.kind;
        EXPECT_EQ(edge.isPublicStreet(), c.publicStreet) << c.kind;
        EXPECT_EQ(edge.isRoutableUnderCircumstances(), c.underCircumstances) << c.kind;
    }
    // An edge's length counts as motorway km only for kind 0 and as trunk km for kinds 2 and 4;
    // the neighbouring kinds 1 and 3 add 0.
    EXPECT_EQ(edgeOfKind(0, 3).motorwayKm(), 3);
    EXPECT_EQ(edgeOfKind(1, 3).motorwayKm(), 0);
    EXPECT_EQ(edgeOfKind(2, 3).trunkKm(), 3);
    EXPECT_EQ(edgeOfKind(4, 3).trunkKm(), 3);
    EXPECT_EQ(edgeOfKind(3, 3).trunkKm(), 0);
}

// Whether a node is a hyper node is worked out from the kinds of its start edges. Kinds 0 and 1
// make one in either order, two edges of the same kind do not, and a further edge can change the
// answer: 0 and 1 do, 0, 19 and 1 do not.
TEST(RouteGraph, HyperNodes)
{
    struct Case {
        std::vector<int> kinds;
        bool hyperNode;
    };
    const Case cases[] = {
        {{0, 1}, true}, {{1, 0}, true}, {{8, 9}, true}, {{4, 5, 13}, true},
        {{6, 8}, false}, {{1, 2}, false}, {{0, 0}, false}, {{0, 19, 1}, false}, {{0, 4, 8}, true}, {{0}, false}, {{}, false},
    };
    auto tile = VIZRouteTile::routeTileWithKey(*"0.0_0.0"_s);
    for (const Case& c : cases) {
        // All cases share one tile and one point. Having no key keeps the nodes apart, so no case
        // sees the edges of the one before.
        const VIZRouteNode node = nodeIn(*tile, Point {});
        for (int kind : c.kinds)
            node.addStartEdge(edgeOfKind(kind));
        EXPECT_EQ(node.isHyperNode(), c.hyperNode) << ::testing::PrintToString(c.kinds);
    }
    // The stored mark plays no part; nodes of hyper route tiles always are hyper nodes.
    const VIZRouteNode marked = nodeIn(*tile, Point {});
    // Setting the mark changes only what storedIsHyperNode answers; without edges the computed
    // answer stays false.
    marked.setIsHyperNode(true);
    EXPECT_FALSE(marked.isHyperNode());
    EXPECT_TRUE(marked.storedIsHyperNode());
    EXPECT_FALSE(marked.isKnote());
    VIZNode loaded(Point {});
    loaded.markNodeAsHyperTileNode();
    EXPECT_TRUE(loaded.isHyperTileNode());
    EXPECT_TRUE(loaded.storedIsHyperNode());
    // The hyper tile mark travels with the node into the tile and makes isHyperNode true although
    // the node has no edges.
    const VIZRouteNode fromHyperTile = tile->insertVIZNode(loaded);
    EXPECT_TRUE(fromHyperTile.isHyperTileNode());
    EXPECT_TRUE(fromHyperTile.isHyperNode());
}

TEST(RouteGraph, NodesAsKeyValues)
{
    // The IDs are chosen to overflow narrower types: the public ID needs more than 32 bits and
    // 4000000000 exceeds a signed 32-bit number. y comes as text and must be read as a number.
    auto row = Dictionary::withEntries({{"publicID"_s, Number::numberWithLongLong((1LL << 40) + 1)},
        {"nodeId"_s, Number::numberWithUnsignedInt(4000000000u)}, {"x"_s, Number::numberWithDouble(8.53)},
        {"y"_s, "50.17"_s}});
    VIZNode node(*row);
    EXPECT_EQ(node.publicID(), (1LL << 40) + 1);
    EXPECT_EQ(node.primaryKey(), 4000000000u);
    EXPECT_EQ(node.point(), (Point {8.53f, 50.17f}));

    struct Case {
        const char* key;
        std::string value;
    };
    node.setIsKnote(true);
    node.setIsHyperNode(true);
    // The keys point and ways are known but answer nothing. Coordinates read as the short 8.53
    // although they are kept as floats.
    const Case cases[] = {
        {"x", "8.53"}, {"y", "50.17"}, {"publicID", "1099511627777"}, {"nodeId", "4000000000"}, {"isKnoteAsNumber", "1"},
        {"isHyperKnote", "1"}, {"distanceToDestination", "0"}, {"point", "(nil)"}, {"ways", "(nil)"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(textOf(node.valueForKey(*String::withUTF8(c.key))), c.value) << c.key;
    EXPECT_EQ(as<Number>(node.valueForKey(*"x"_s))->floatValue(), 8.53f);
    // The description widens the floats to double, which shows their real values: 8.53 appears as
    // 8.529999732971191.
    EXPECT_EQ(node.description()->utf8(), "<VIZNode 4000000000 (1099511627777) {8.529999732971191, 50.16999816894531} HTN=0>");

    VIZNode fromPoint(Point {1, 2});
    // A mark that was never set is absent under isKnoteAsNumber, but isHyperKnote answers 0.
    EXPECT_FALSE(fromPoint.valueForKey(*"isKnoteAsNumber"_s));
    EXPECT_EQ(textOf(fromPoint.valueForKey(*"isHyperKnote"_s)), "0");
    EXPECT_FALSE(fromPoint.valueForKey(*"publicID"_s));
    EXPECT_EQ(fromPoint.description()->utf8(), "<VIZNode (null) ((null)) {1, 2} HTN=0>");

    // Values read from a tile file.
    fromPoint.takeValue("9.5"_s.get(), *"x"_s, nullptr);
    fromPoint.takeValue(Number::numberWithDouble(49.25).get(), *"y"_s, nullptr);
    fromPoint.takeValue(Number::numberWithLongLong(-7).get(), *"publicID"_s, nullptr);
    fromPoint.takeValue(Number::numberWithLongLong(17).get(), *"nodeId"_s, nullptr);
    fromPoint.takeValue(Number::numberWithInt(1).get(), *"isHyperKnote"_s, nullptr);
    fromPoint.takeValue(Number::numberWithInt(1).get(), *"isKnote"_s, nullptr);
    // A null leaves the ID at 17 instead of clearing it. The value for isKnote just before is not
    // taken over either, as the checks below show.
    fromPoint.takeValue(Null::null(), *"nodeId"_s, nullptr);
    EXPECT_EQ(fromPoint.point(), (Point {9.5, 49.25}));
    EXPECT_EQ(fromPoint.publicID(), -7);
    EXPECT_EQ(fromPoint.primaryKey(), 17u);
    EXPECT_TRUE(fromPoint.storedIsHyperNode());
    EXPECT_FALSE(fromPoint.isKnote());

    // A node of a tile answers as the node it was made of; a copy in another tile takes ids and
    // point, not edges.
    auto tile = VIZRouteTile::routeTileWithKey(*"8.5_50.1"_s);
    const VIZRouteNode inTile = tile->insertVIZNode(node);
    inTile.addStartEdge(edgeOfKind(0));
    for (const Case& c : cases)
        EXPECT_EQ(textOf(inTile.valueForKey(*String::withUTF8(c.key))), c.value) << c.key;
    EXPECT_EQ(inTile.description()->utf8(), node.description()->utf8());
    auto other = VIZRouteTile::routeTileWithKey(*"8.5_50.1"_s);
    const VIZRouteNode copy = other->insertCopyOfNode(inTile);
    EXPECT_EQ(copy.primaryKey(), 4000000000u);
    EXPECT_EQ(copy.publicID(), node.publicID());
    EXPECT_EQ(copy.point(), node.point());
    EXPECT_TRUE(copy.startEdges().empty());
    EXPECT_FALSE(copy.isKnote());
    // Inserting the same node again finds the first copy by its primary key, so a tile holds one
    // node per key here.
    EXPECT_EQ(other->insertCopyOfNode(inTile), copy) << "the tile's node of the key";
}

// The same way is added twice and removed once by an equal text, after which no trace of it may
// remain.
TEST(RouteGraph, WaysOfANode)
{
    VIZNode node(Point {});
    Ref<Object> highway = "Highway 1"_s;
    node.addWay(highway.get());
    node.addWay("Way 2"_s.get());
    node.addWay(highway.get());
    node.removeWay("Highway 1"_s.get());
    ASSERT_EQ(node.ways().size(), 1u);
    EXPECT_EQ(descriptionOf(node.ways()[0].get())->utf8(), "Way 2");
}

// The rectangle turns into four bounds. The last is the upper one for y, 50 + 0.25 = 50.25, and a
// node exactly on it still belongs to the rectangle.
TEST(RouteGraph, NodeQualifiersForRect)
{
    Ref<Array> qualifiers = VIZNode::qualifiersForRect(makeRect(8, 50, 0.5, 0.25));
    ASSERT_EQ(qualifiers->count(), 4u);
    auto* lastBound = as<OVKeyValueQualifier>(qualifiers->objectAtIndex(3));
    EXPECT_EQ(lastBound->key()->utf8(), "y");
    EXPECT_EQ(lastBound->selector().name(), "isLessThanOrEqualTo:");
    EXPECT_EQ(as<Number>(lastBound->value().get())->floatValue(), 50.25f);
}

// A nil leaves maxspeed at 50 and the stop node at 11, while a nil kind falls back to 0. Unset
// limits such as maxweight answer nothing instead of 0.
TEST(RouteGraph, EdgesTakeTheirValuesByKey)
{
    VIZEdge reading;
    reading.takeValue(Number::numberWithInt(10).get(), *"startNodeId"_s, nullptr);
    reading.takeValue(Number::numberWithFloat(1.5f).get(), *"km"_s, nullptr);
    reading.takeValue(Number::numberWithInt(50).get(), *"maxspeed"_s, nullptr);
    reading.takeValue(nullptr, *"maxspeed"_s, nullptr);
    reading.takeValue(Number::numberWithFloat(3.8f).get(), *"maxheight"_s, nullptr);
    reading.takeValue(Number::numberWithInt(11).get(), *"stopNodeId"_s, nullptr);
    reading.takeValue(nullptr, *"stopNodeId"_s, nullptr);
    reading.takeValue(Number::numberWithInt(4).get(), *"kind"_s, nullptr);
    reading.takeValue("12#8.6_50.1"_s.get(), *"destIdent"_s, nullptr);
    reading.takeValue("8.515000;50.115000"_s.get(), *"otherNodesString"_s, nullptr);

    struct Case {
        const char* key;
        std::string value;
    };
    const Case cases[] = {
        {"km", "1.5"}, {"maxspeed", "50"}, {"maxheight", "3.8"}, {"maxweight", "(nil)"}, {"kind", "4"}, {"startNodeId", "10"},
        {"stopNodeId", "11"}, {"destIdent", "12#8.6_50.1"}, {"otherNodesString", "8.515000;50.115000"}, {"startNode", "(nil)"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(textOf(reading.valueForKey(*String::withUTF8(c.key))), c.value) << c.key;
    EXPECT_EQ(reading.description()->utf8(), "<VIZEdge km 1.500000 kind 4 _startNode 10 ((null)) -> 11 (null) 12#8.6_50.1 >");
    // The text is split into pairs at commas and into x and y at the semicolon, then kept as a
    // flat list of floats.
    EXPECT_EQ(reading.otherNodesPairs(), (std::vector<float> {8.515f, 50.115f}));

    // A missing kind reads as 0.
    VIZEdge withoutKind;
    withoutKind.takeValue(Number::numberWithInt(7).get(), *"kind"_s, nullptr);
    withoutKind.takeValue(nullptr, *"kind"_s, nullptr);
    EXPECT_EQ(withoutKind.kind(), 0);

    // An edge of a tile answers the same keys, with its nodes' keys; it keeps its points as
    // numbers, their text is made of them.
    auto tile = VIZRouteTile::routeTileWithKey(*"8.5_50.1"_s);
    // The keys 10 and 11 equal the node IDs the edge was read with, so the same table of cases
    // holds for the edge in the tile.
    const VIZRouteNode start = nodeIn(*tile, Point {8.51, 50.11}, 10);
    const VIZRouteNode stop = nodeIn(*tile, Point {8.52, 50.12}, 11);
    const VIZRouteEdge inTile = start.addStartEdge(reading);
    inTile.setStopNode(stop);
    for (const Case& c : cases) {
        // Left out because the tile's text is made from floats. Near 50 these lie about 0.000004
        // apart, so the sixth decimal can differ from the text that was read.
        if (std::string(c.key) != "otherNodesString") {
            EXPECT_EQ(textOf(inTile.valueForKey(*String::withUTF8(c.key))), c.value) << c.key;
        }
    }
    EXPECT_EQ(textOf(inTile.valueForKey(*"otherNodesString"_s)), String::format("%f;%f", 8.515f, 50.115f)->utf8());
    EXPECT_EQ(inTile.description()->utf8(), reading.description()->utf8());
    EXPECT_EQ(inTile.startNode(), start);
    EXPECT_EQ(inTile.stopNode(), stop);
    EXPECT_FALSE(inTile.hyperStopNode());
    // No call set this mark; the node answers as a knote once an edge starts at it.
    EXPECT_TRUE(start.isKnote());
}

TEST(RouteGraph, DestinationsInOtherTiles)
{
    auto tile = VIZRouteTile::routeTileWithKey(*"8.6_50.1"_s);
    const VIZRouteNode stop = nodeIn(*tile, Point {8.67, 50.12}, 77);
    const VIZRouteEdge edge = nodeIn(*tile, Point {8.66, 50.12}).addStartEdge(edgeOfKind(0));
    // With neither a stop node nor a destination text, even the methods that try harder have
    // nothing to answer. Given a stop node, they fall back to its ID and to the key of the edge's
    // tile.
    EXPECT_FALSE(edge.idOfDestNode());
    EXPECT_FALSE(edge.keyForDestTileTryHard());
    EXPECT_FALSE(edge.idOfDestNodeTryHard());
    edge.setStopNode(stop);
    EXPECT_EQ(edge.idOfDestNodeTryHard(), 77u);
    EXPECT_EQ(textOf(edge.keyForDestTileTryHard()), "8.6_50.1");

    edge.setDestIdentWithNodeId(4000000000u, *"8.7_50.1"_s);
    // Naming a destination in another tile drops the stop node, so an edge does not point to two
    // ends at once.
    EXPECT_FALSE(edge.stopNode());
    EXPECT_EQ(textOf(edge.destIdent()), "4000000000#8.7_50.1");
    EXPECT_EQ(edge.idOfDestNode(), 4000000000u);
    EXPECT_EQ(textOf(edge.keyForDestTile()), "8.7_50.1");
    EXPECT_EQ(edge.idOfDestNodeTryHard(), 4000000000u);

    // Texts of other forms are kept as they are and read as their number and key.
    struct Case {
        const char* destIdent;
        std::optional<uint32_t> id;
        const char* key;
    };
    // The part before the # is the node ID, the rest the tile key. Without a # both are missing;
    // 012 reads as 12, a text that is no number as 0, and 5# gives an empty key, which is not the
    // same as none.
    const Case cases[] = {{"12", std::nullopt, "(nil)"}, {"012#8.6_50.1", 12, "8.6_50.1"}, {"x#8.6_50.1", 0, "8.6_50.1"}, {"5#", 5, ""}};
    for (const Case& c : cases) {
        VIZEdge values = edgeOfKind(0);
        values.setDestIdent(String::withUTF8(c.destIdent));
        EXPECT_EQ(values.idOfDestNode(), c.id) << c.destIdent;
        EXPECT_EQ(textOf(values.keyForDestTile()), c.key) << c.destIdent;
        const VIZRouteEdge kept = nodeIn(*tile, Point {8.65, 50.12}).addStartEdge(values);
        EXPECT_EQ(textOf(kept.destIdent()), c.destIdent);
        EXPECT_EQ(kept.idOfDestNode(), c.id) << c.destIdent;
        EXPECT_EQ(textOf(kept.keyForDestTile()), c.key) << c.destIdent;
    }
}

// Where an end in another tile was found is remembered for the edge, and a tile of that key built
// anew with its nodes in another order answers the node of the id all the same.
TEST(RouteGraph, EndsInOtherTilesAreFoundAgainInATileBuiltAnew)
{
    auto tile = VIZRouteTile::routeTileWithKey(*"8.6_50.1"_s);
    const VIZRouteEdge edge = nodeIn(*tile, Point {8.66, 50.12}).addStartEdge(edgeOfKind(0));
    edge.setDestIdentWithNodeId(77, *"8.7_50.1"_s);
    EXPECT_EQ(edge.destTileKeyText(), "8.7_50.1");

    auto before = VIZRouteTile::routeTileWithKey(*"8.7_50.1"_s);
    nodeIn(*before, Point {8.71, 50.12}, 76);
    const VIZRouteNode first = nodeIn(*before, Point {8.72, 50.12}, 77);
    auto rebuilt = VIZRouteTile::routeTileWithKey(*"8.7_50.1"_s);
    // In this tile 77 comes fourth instead of second, and 78 lies at the very point 77 had before.
    // A remembered position or a search by point would find the wrong node; only the ID decides.
    nodeIn(*rebuilt, Point {8.72, 50.12}, 78);
    nodeIn(*rebuilt, Point {8.71, 50.12}, 76);
    nodeIn(*rebuilt, Point {8.73, 50.12});
    const VIZRouteNode moved = nodeIn(*rebuilt, Point {8.72, 50.12}, 77);

    // The second pass asks again once an end is remembered, and switching between the two graphs
    // must not carry a position from one into the other.
    for (int pass = 0; pass < 2; ++pass) {
        EXPECT_EQ(edge.destNodeInGraph(before->graph(), 77, false), first) << pass;
        EXPECT_EQ(edge.destNodeInGraph(rebuilt->graph(), 77, false), moved) << pass;
        EXPECT_EQ(edge.destNodeInGraph(before->graph(), 77, true), first) << pass;
    }
    // An ID the graph lacks gives no node, even if the other tile of the same key has it, as with
    // 78.
    EXPECT_FALSE(edge.destNodeInGraph(rebuilt->graph(), 79, false));
    EXPECT_FALSE(edge.destNodeInGraph(before->graph(), 78, false));
}

TEST(RouteGraph, IntermediatePointsLeaveInvalidOnesOut)
{
    LogCapture log;
    VIZEdge edge = edgeOfKind(0);
    // The coordinates are exact in binary, so the expected texts need no rounding. The pair with
    // longitude 200 is logged and left out of the text but still counts, so the number of points
    // can exceed those in the text.
    edge.setOtherNodesPairs({8.5f, 50.25f, 200, 50, -7.125f, -33.5f});
    EXPECT_EQ(edge.numberOfOtherNodes(), 3u);
    EXPECT_EQ(edge.otherNodesString()->utf8(), "8.500000;50.250000,-7.125000;-33.500000");
    EXPECT_TRUE(log.containsText("invalid location {200, 50} ignored"));
    EXPECT_EQ(edgeOfKind(0).otherNodesString()->utf8(), "");

    auto tile = VIZRouteTile::routeTileWithKey(*"8.5_50.2"_s);
    const VIZRouteEdge inTile = nodeIn(*tile, Point {8.5, 50.25}).addStartEdge(edge);
    EXPECT_EQ(inTile.numberOfOtherNodes(), 3u);
    EXPECT_EQ(inTile.otherNodesString()->utf8(), "8.500000;50.250000,-7.125000;-33.500000");
}

// Eight threads ask one edge for its text at the same time, without a lock on the caller's side.
// With 2000 points, building the text takes long enough for the calls to overlap.
TEST(RouteGraph, ConcurrentReadersGetTheSameIntermediatePoints)
{
    constexpr uint32_t pointCount = 2000;
    std::vector<float> pairs;
    for (uint32_t index = 0; index < pointCount; ++index) {
        pairs.push_back(8 + index * 0.0001f);
        pairs.push_back(50);
    }
    VIZEdge values = edgeOfKind(0);
    values.setOtherNodesPairs(std::move(pairs));
    auto tile = VIZRouteTile::routeTileWithKey(*"8.0_50.0"_s);
    const VIZRouteEdge edge = nodeIn(*tile, Point {8, 50}).addStartEdge(values);
    std::vector<Ref<String>> seen(8);
    std::vector<std::thread> readers;
    // The vector has its full size before the threads start and each writes only its own slot, so
    // the test itself has no race. The results are read after all threads have been joined.
    for (size_t reader = 0; reader < seen.size(); ++reader)
        readers.emplace_back([&, reader] { seen[reader] = edge.otherNodesString(); });
    for (auto& thread : readers)
        thread.join();
    ASSERT_TRUE(seen[0]);
    for (const Ref<String>& text : seen)
        EXPECT_EQ(text->utf8(), seen[0]->utf8());
    // Every point is valid, so splitting at the commas must give all 2000; a text cut short would
    // show here even if all readers agreed on it.
    EXPECT_EQ(seen[0]->componentsSeparatedByString(*","_s)->count(), pointCount);
}
