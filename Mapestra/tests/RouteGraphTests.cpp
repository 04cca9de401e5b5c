#include "Mapestra/Routing/SRVehicleProfileWayKindExtension.h"
#include "Mapestra/Routing/VIZEdge.h"
#include "Mapestra/Routing/VIZNode.h"
#include "Mapestra/Routing/VIZRouteNodeLookup.h"
#include "Mapestra/Tiles/VIZTile.h"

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
#include <thread>
#include <vector>

namespace {

// The route tile side that edges read from a file ask for: nodes by primary key. Route tiles
// themselves come with the tile files.
class NodeTile : public VIZTile, public VIZRouteNodeLookup {
public:
    explicit NodeTile(bool hyper = false) : hyper_(hyper) {}

    VIZNode& add(uint32_t nodeId, Point point)
    {
        auto node = std::make_unique<VIZNode>(point);
        node->setPrimaryKey(nodeId);
        return *(nodes_[nodeId] = std::move(node));
    }
    VIZNode* nodeForNodeId(uint32_t nodeId) const override
    {
        auto found = nodes_.find(nodeId);
        return found == nodes_.end() ? nullptr : found->second.get();
    }
    bool isHyperRouteTile() const override { return hyper_; }

private:
    std::map<uint32_t, std::unique_ptr<VIZNode>> nodes_;
    bool hyper_;
};

std::unique_ptr<VIZEdge> edgeOfKind(int32_t kind, float km = 1)
{
    auto edge = std::make_unique<VIZEdge>();
    edge->setKind(kind);
    edge->setKm(km);
    return edge;
}

std::string textOf(const Ref<Object>& value) { return value ? descriptionOf(value.get())->utf8() : "(nil)"; }

} // namespace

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
        if (c.velocity > 0)
            EXPECT_DOUBLE_EQ(velocity, c.velocity) << "profile " << c.profile << " kind " << c.kind << " limit " << c.speed;
        else
            EXPECT_LE(velocity, 0) << "profile " << c.profile << " kind " << c.kind << " limit " << c.speed;
    }
}

TEST(CostModel, AllowAllWaysOpensKindsWithoutSpeedAtOne)
{
    ScopeGuard restore([] { setAllowAllWays(false); });
    EXPECT_FALSE(allowAllWays());
    setAllowAllWays(true);
    for (int profileKind : {0, 1, 3}) {
        SRVehicleProfile profile;
        profile.setKind(profileKind);
        EXPECT_EQ(velocityForWayKind(profile, 12, 0, 0, 0), 1) << profileKind;
        EXPECT_EQ(velocityForWayKind(profile, 12, 50, 0, 0), profileKind == 0 ? 40 : 1) << profileKind;
        EXPECT_LE(velocityForWayKind(profile, 12, -1, 0, 0), 0) << profileKind;
    }
    SRVehicleProfile truck;
    truck.setKind(3);
    EXPECT_LE(velocityForWayKind(truck, 12, 0, 3, 0), 0);
}

TEST(CostModel, EdgesTakeTheProfileTheyAreAskedFor)
{
    // The class-wide current profile is another: searches pass their own.
    SRVehicleProfile::setCurrentProfileKind(3);
    auto edge = edgeOfKind(0, 12);
    edge->setMaxweight(7.5f);
    EXPECT_TRUE(edge->isRoutable(SRVehicleProfile::PKWProfile()));
    EXPECT_FLOAT_EQ(edge->drivingTime(SRVehicleProfile::PKWProfile()), 0.1f);
    EXPECT_FALSE(edge->isRoutable(SRVehicleProfile::LKW40tProfile()));
    EXPECT_EQ(edge->drivingTime(SRVehicleProfile::LKW40tProfile()), -1);
    EXPECT_FLOAT_EQ(edge->drivingTime(SRVehicleProfile::LKW7_5tProfile()), 12.0f / 78);
    // An explicit driving time wins on an open edge; a closed edge stays closed with one (a hyper
    // edge carries the smallest limits of the roads it stands for).
    edge->setExplicitDrivingTime(0.25f);
    EXPECT_EQ(edge->drivingTime(SRVehicleProfile::PKWProfile()), 0.25f);
    EXPECT_EQ(edge->drivingTime(SRVehicleProfile::LKW40tProfile()), -1);

    VIZNode node(Point {8, 50});
    node.addStartEdge(edgeOfKind(0));
    node.addStartEdge(edgeOfKind(12));
    VIZEdge& limited = node.addStartEdge(edgeOfKind(11));
    limited.setMaxheight(3.5f);
    EXPECT_EQ(node.routableStartEdges(SRVehicleProfile::PKWProfile()), (std::vector<VIZEdge*> {node.startEdges()[0], &limited}));
    EXPECT_EQ(node.routableStartEdges(SRVehicleProfile::LKW2_8tProfile()), (std::vector<VIZEdge*> {node.startEdges()[0]}));
}

TEST(RouteGraph, Distances)
{
    EXPECT_NEAR(VIZNode::distanceBetweenPoint({0, 0}, {1, 0}), 112.06, 0.005);
    EXPECT_NEAR(VIZNode::distanceBetweenPoint({8, 50}, {9, 51}), 132.41, 0.005);
    EXPECT_NEAR(VIZNode::distanceBetweenPoint({9, 51}, {8, 50}), 133.22, 0.005);
    EXPECT_EQ(VIZNode::distanceBetweenPoint({8.3, 49.9}, {8.3, 49.9}), 0);

    VIZNode here(Point {8, 50});
    VIZNode there(Point {9, 51});
    EXPECT_EQ(VIZNode::distanceBetweenVIZNode(&here, &there), VIZNode::distanceBetweenPoint({8, 50}, {9, 51}));
    EXPECT_EQ(VIZNode::distanceBetweenVIZNode(&here, nullptr), 100000000);
    EXPECT_EQ(VIZNode::distanceBetweenVIZNode(nullptr, &there), 100000000);
    here.calculateDistanceToDesitination(there);
    EXPECT_EQ(here.distanceToDestination(), VIZNode::distanceBetweenPoint({8, 50}, {9, 51}));
    here.calculateDistanceToPoint({0, 50});
    EXPECT_EQ(as<Number>(here.valueForKey(*"distanceToDestination"_s))->floatValue(), here.distanceToDestination());
}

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
        auto edge = edgeOfKind(c.kind);
        EXPECT_EQ(VIZEdge::isHyperEdgeWayKind(c.kind), c.hyper) << c.kind;
        EXPECT_EQ(edge->isHyperEdge(), c.hyper) << c.kind;
        EXPECT_EQ(edge->isMainStreet(), c.mainStreet) << c.kind;
        EXPECT_EQ(edge->isPublicStreet(), c.publicStreet) << c.kind;
        EXPECT_EQ(edge->isRoutableUnderCircumstances(), c.underCircumstances) << c.kind;
    }
    EXPECT_EQ(edgeOfKind(0, 3)->motorwayKm(), 3);
    EXPECT_EQ(edgeOfKind(1, 3)->motorwayKm(), 0);
    EXPECT_EQ(edgeOfKind(2, 3)->trunkKm(), 3);
    EXPECT_EQ(edgeOfKind(4, 3)->trunkKm(), 3);
    EXPECT_EQ(edgeOfKind(3, 3)->trunkKm(), 0);
}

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
    for (const Case& c : cases) {
        VIZNode node(Point {});
        for (int kind : c.kinds)
            node.addStartEdge(edgeOfKind(kind));
        EXPECT_EQ(node.isHyperNode(), c.hyperNode) << ::testing::PrintToString(c.kinds);
    }
    // The stored mark plays no part; nodes of hyper route tiles always are hyper nodes.
    VIZNode marked(Point {});
    marked.setIsHyperNode(true);
    EXPECT_FALSE(marked.isHyperNode());
    marked.markNodeAsHyperTileNode();
    EXPECT_TRUE(marked.isHyperNode());
    EXPECT_TRUE(marked.isHyperTileNode());
    EXPECT_TRUE(marked.storedIsHyperNode());
    EXPECT_FALSE(marked.isKnote());
}

TEST(RouteGraph, NodesAsKeyValues)
{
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
    node.addStartEdge(edgeOfKind(0));
    node.setIsHyperNode(true);
    const Case cases[] = {
        {"x", "8.53"}, {"y", "50.17"}, {"publicID", "1099511627777"}, {"nodeId", "4000000000"}, {"isKnoteAsNumber", "1"},
        {"isHyperKnote", "1"}, {"distanceToDestination", "0"}, {"point", "(nil)"}, {"ways", "(nil)"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(textOf(node.valueForKey(*String::withUTF8(c.key))), c.value) << c.key;
    EXPECT_EQ(as<Number>(node.valueForKey(*"x"_s))->floatValue(), 8.53f);
    EXPECT_EQ(node.description()->utf8(), "<VIZNode 4000000000 (1099511627777) {8.529999732971191, 50.16999816894531} HTN=0>");

    VIZNode fromPoint(Point {1, 2});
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
    fromPoint.takeValue(Null::null(), *"nodeId"_s, nullptr);
    EXPECT_EQ(fromPoint.point(), (Point {9.5, 49.25}));
    EXPECT_EQ(fromPoint.publicID(), -7);
    EXPECT_EQ(fromPoint.primaryKey(), 17u);
    EXPECT_TRUE(fromPoint.storedIsHyperNode());
    EXPECT_FALSE(fromPoint.isKnote());

    // A copy takes ids and point, not edges.
    std::unique_ptr<VIZNode> copy = VIZNode::nodeWithVIZNode(node);
    EXPECT_EQ(copy->primaryKey(), 4000000000u);
    EXPECT_EQ(copy->publicID(), node.publicID());
    EXPECT_EQ(copy->point(), node.point());
    EXPECT_TRUE(copy->startEdges().empty());
    EXPECT_FALSE(copy->isKnote());
}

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

TEST(RouteGraph, NodeQualifiersForRect)
{
    Ref<Array> qualifiers = VIZNode::qualifiersForRect(makeRect(8, 50, 0.5, 0.25));
    ASSERT_EQ(qualifiers->count(), 4u);
    auto* lastBound = as<OVKeyValueQualifier>(qualifiers->objectAtIndex(3));
    EXPECT_EQ(lastBound->key()->utf8(), "y");
    EXPECT_EQ(lastBound->selector().name(), "isLessThanOrEqualTo:");
    EXPECT_EQ(as<Number>(lastBound->value().get())->floatValue(), 50.25f);
}

TEST(RouteGraph, EdgesReadIntoATile)
{
    NodeTile tile;
    VIZNode& start = tile.add(10, Point {8.51, 50.11});
    VIZNode& stop = tile.add(11, Point {8.52, 50.12});
    LogCapture log;

    auto edge = std::make_unique<VIZEdge>();
    VIZEdge* reading = edge.get();
    reading->takeValue(Number::numberWithInt(10).get(), *"startNodeId"_s, &tile);
    reading->takeValue(Number::numberWithFloat(1.5f).get(), *"km"_s, &tile);
    reading->takeValue(Number::numberWithInt(50).get(), *"maxspeed"_s, &tile);
    reading->takeValue(nullptr, *"maxspeed"_s, &tile);
    reading->takeValue(Number::numberWithFloat(3.8f).get(), *"maxheight"_s, &tile);
    reading->takeValue(Number::numberWithInt(11).get(), *"stopNodeId"_s, &tile);
    reading->takeValue(Number::numberWithInt(4).get(), *"kind"_s, &tile);
    reading->takeValue("12#8.6_50.1"_s.get(), *"destIdent"_s, &tile);
    reading->takeValue("8.515000;50.115000"_s.get(), *"otherNodesString"_s, &tile);
    EXPECT_EQ(VIZEdge::attachToStartNode(std::move(edge)), reading);
    ASSERT_EQ(start.startEdges().size(), 1u);
    EXPECT_EQ(start.startEdges()[0], reading);
    EXPECT_TRUE(start.isKnote());
    EXPECT_EQ(reading->startNode(), &start);
    EXPECT_EQ(reading->stopNode(), &stop);
    EXPECT_FALSE(reading->hyperStopNode());

    struct Case {
        const char* key;
        std::string value;
    };
    const Case cases[] = {
        {"km", "1.5"}, {"maxspeed", "50"}, {"maxheight", "3.8"}, {"maxweight", "(nil)"}, {"kind", "4"}, {"startNodeId", "10"},
        {"stopNodeId", "11"}, {"destIdent", "12#8.6_50.1"}, {"otherNodesString", "8.515000;50.115000"}, {"startNode", "(nil)"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(textOf(reading->valueForKey(*String::withUTF8(c.key))), c.value) << c.key;
    EXPECT_EQ(reading->description()->utf8(), "<VIZEdge km 1.500000 kind 4 _startNode 10 ((null)) -> 11 (null) 12#8.6_50.1 >");

    // A missing kind reads as 0; a start node that the tile lacks is logged and the edge dropped.
    auto orphan = std::make_unique<VIZEdge>();
    orphan->takeValue(nullptr, *"kind"_s, &tile);
    orphan->takeValue(Number::numberWithInt(99).get(), *"startNodeId"_s, &tile);
    orphan->takeValue(Number::numberWithInt(98).get(), *"stopNodeId"_s, &tile);
    EXPECT_EQ(orphan->kind(), 0);
    EXPECT_FALSE(orphan->stopNode());
    EXPECT_FALSE(VIZEdge::attachToStartNode(std::move(orphan)));
    EXPECT_TRUE(log.containsText("Ganz uebel: <VIZEdge km 0.000000 kind 0 _startNode (null) ((null)) -> (null) (null) (null) > should have a node for 99"));
    EXPECT_EQ(start.startEdges().size(), 1u);

    // In a hyper route tile the end becomes the hyper stop node.
    NodeTile hyperTile(true);
    hyperTile.add(1, Point {});
    VIZNode& hyperStop = hyperTile.add(2, Point {8.55, 50.15});
    auto hyperEdge = std::make_unique<VIZEdge>();
    hyperEdge->takeValue(Number::numberWithInt(1).get(), *"startNodeId"_s, &hyperTile);
    hyperEdge->takeValue(Number::numberWithInt(2).get(), *"stopNodeId"_s, &hyperTile);
    VIZEdge* attached = VIZEdge::attachToStartNode(std::move(hyperEdge));
    ASSERT_TRUE(attached);
    EXPECT_EQ(attached->hyperStopNode(), &hyperStop);
    EXPECT_FALSE(attached->stopNode());
    EXPECT_EQ(attached->idOfDestNodeTryHard(), 2u);
    EXPECT_EQ(textOf(attached->keyForDestTileTryHard()), "8.5_50.1");
}

TEST(RouteGraph, DestinationsInOtherTiles)
{
    VIZNode stop(Point {8.67, 50.12});
    stop.setPrimaryKey(77);
    auto edge = edgeOfKind(0);
    EXPECT_FALSE(edge->idOfDestNode());
    EXPECT_FALSE(edge->keyForDestTileTryHard());
    EXPECT_FALSE(edge->idOfDestNodeTryHard());
    edge->setStopNode(&stop);
    EXPECT_EQ(edge->idOfDestNodeTryHard(), 77u);
    EXPECT_EQ(textOf(edge->keyForDestTileTryHard()), "8.6_50.1");

    edge->setDestIdentWithNodeId(4000000000u, *"8.7_50.1"_s);
    EXPECT_FALSE(edge->stopNode());
    EXPECT_EQ(textOf(edge->destIdent()), "4000000000#8.7_50.1");
    EXPECT_EQ(edge->idOfDestNode(), 4000000000u);
    EXPECT_EQ(textOf(edge->keyForDestTile()), "8.7_50.1");
    EXPECT_EQ(edge->idOfDestNodeTryHard(), 4000000000u);

    edge->setDestIdent("12"_s);
    EXPECT_FALSE(edge->idOfDestNode());
    EXPECT_FALSE(edge->keyForDestTile());
}

TEST(RouteGraph, IntermediatePointsFromTheBufferLeaveInvalidOnesOut)
{
    LogCapture log;
    auto edge = edgeOfKind(0);
    auto pairs = std::make_unique<float[]>(6);
    const float values[] = {8.5f, 50.25f, 200, 50, -7.125f, -33.5f};
    std::copy(std::begin(values), std::end(values), pairs.get());
    edge->setOtherNodesBuffer(std::move(pairs), 3);
    EXPECT_EQ(edge->numberOfOtherNodes(), 3u);
    EXPECT_EQ(edge->otherNodesString()->utf8(), "8.500000;50.250000,-7.125000;-33.500000");
    EXPECT_TRUE(log.containsText("invalid location {200, 50} ignored"));
    EXPECT_EQ(edgeOfKind(0)->otherNodesString()->utf8(), "");
}

TEST(RouteGraph, ConcurrentReadersGetTheSameIntermediatePoints)
{
    constexpr uint32_t pointCount = 2000;
    auto edge = edgeOfKind(0);
    auto pairs = std::make_unique<float[]>(2 * pointCount);
    for (uint32_t index = 0; index < pointCount; ++index) {
        pairs[2 * index] = 8 + index * 0.0001f;
        pairs[2 * index + 1] = 50;
    }
    edge->setOtherNodesBuffer(std::move(pairs), pointCount);
    std::vector<Ref<String>> seen(8);
    std::vector<std::thread> readers;
    for (size_t reader = 0; reader < seen.size(); ++reader)
        readers.emplace_back([&, reader] { seen[reader] = edge->otherNodesString(); });
    for (auto& thread : readers)
        thread.join();
    ASSERT_TRUE(seen[0]);
    for (const Ref<String>& text : seen)
        EXPECT_EQ(text->utf8(), seen[0]->utf8());
    EXPECT_EQ(seen[0]->componentsSeparatedByString(*","_s)->count(), pointCount);
}
