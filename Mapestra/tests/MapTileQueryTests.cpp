#include "Mapestra/tests/SyntheticMapSupport.h"

#include "Baserik/tests/LogCapture.h"
#include "Mapestra/Routing/VIZNode.h"
#include "Platform/Core/Collections/Dictionary.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A residential street through nodes 1-2-3 near (8.5, 50.1), a footway with node 9 nearer to the
// probe than any of them, and a lone motorway node 7 far away.
SyntheticMap probeMap()
{
    SyntheticMap map;
    map.addNode(1, 8.5010, 50.1000);
    map.addNode(2, 8.5020, 50.1000);
    map.addNode(3, 8.5030, 50.1000);
    map.addNode(8, 8.4990, 50.1003);
    map.addNode(9, 8.5001, 50.1001);
    map.addNode(7, 8.9, 50.4);
    map.addNode(6, 8.91, 50.4);
    map.ways = {syntheticHighway("residential", {1, 2, 3}), syntheticHighway("footway", {8, 9}), syntheticHighway("motorway", {7, 6})};
    for (size_t index = 0; index < map.ways.size(); ++index)
        map.ways[index].id = 200 + static_cast<int64_t>(index);
    return map;
}

Ref<Array> numbers(std::initializer_list<long long> values)
{
    auto array = MutableArray::array();
    for (long long value : values)
        array->addObject(Number::numberWithLongLong(value).get());
    return array;
}

long long answerOf(const Ref<Number>& number) { return number ? number->longLongValue() : -1; }

} // namespace

TEST(NearestRoutableNode, FindsTheNearestNodeOnARoutableHighway)
{
    auto tile = syntheticMapTile(probeMap());
    const Point probe {8.5000, 50.1000};
    LogCapture log;
    // Node 9 is nearest but lies on a footway only: rejected, node 1 answers.
    EXPECT_EQ(answerOf(tile->publicIDOfNodeCloseToPoint(probe)), 1);
    EXPECT_TRUE(log.containsText("is not routable!"));
    // A black-listed nearest node is never answered.
    EXPECT_EQ(answerOf(tile->publicIDOfNodeCloseToPoint(probe, numbers({1}).get())), 2);
    EXPECT_EQ(answerOf(tile->publicIDOfNodeCloseToPoint(probe, numbers({1, 2, 3}).get())), -1);
}

TEST(NearestRoutableNode, AJunctionListsEveryHighwayAndOneThatIsNotRoutableRejectsIt)
{
    // Node 1 is the junction of a footway (read first, so the footway makes the node) and a
    // residential street; it is the node nearest to the probe.
    SyntheticMap map = probeMap();
    map.ways = {syntheticHighway("footway", {8, 1}), syntheticHighway("residential", {1, 2, 3})};
    map.ways[0].id = 300;
    map.ways[1].id = 301;
    auto tile = syntheticMapTile(map);
    auto idsOfHighways = [&](int64_t nodeID) {
        std::vector<long long> ids;
        auto highways = tile->highwaysForNodeID(nodeID);
        for (const auto& highway : highways ? highways->elements() : Array::Elements {})
            ids.push_back(as<Number>(highway->valueForKey("publicID"_key))->longLongValue());
        return ids;
    };
    EXPECT_EQ(idsOfHighways(1), (std::vector<long long> {300, 301})) << "the street joins the node the footway made";
    const Point probe {8.5009, 50.1000};
    // The footway rejects the junction, though the street through it is routable.
    EXPECT_EQ(answerOf(tile->publicIDOfNodeCloseToPoint(probe)), 2);

    // Without the footway the junction is on the street only, and answers.
    tile->removeHighwayWithPublicID(*Number::numberWithInt(300));
    EXPECT_EQ(idsOfHighways(1), (std::vector<long long> {301}));
    EXPECT_TRUE(idsOfHighways(8).empty());
    EXPECT_EQ(answerOf(tile->publicIDOfNodeCloseToPoint(probe)), 1);
}

TEST(NearestRoutableNode, NothingWithinTheLargestWindow)
{
    auto tile = syntheticMapTile(probeMap());
    LogCapture log;
    EXPECT_EQ(answerOf(tile->publicIDOfNodeCloseToPoint({8.7, 50.25})), -1);
    int attempts = 0;
    for (const auto& line : log.lines)
        attempts += line.find("expansion attempt") != std::string::npos ? 1 : 0;
    EXPECT_EQ(attempts, 3);
    // The motorway node beyond 0.045° of latitude is out of reach; within it, it is found.
    EXPECT_EQ(answerOf(tile->publicIDOfNodeCloseToPoint({8.9, 50.36})), 7);
}

TEST(MapTileQueries, WaysThroughAPointAndRemovingHighways)
{
    auto tile = syntheticMapTile(probeMap());
    EXPECT_FALSE(tile->referencedWaysForGPSRect({{8.0, 49.0}, {0.1, 0.1}}));
    auto ways = tile->referencedWaysForGPSRect({{8.5019, 50.0999}, {0.0002, 0.0002}});
    ASSERT_TRUE(ways);
    ASSERT_EQ(ways->count(), 1U);
    auto* way = as<Dictionary>(ways->firstObject());
    EXPECT_EQ(as<Number>(way->objectForKey("publicID"))->longLongValue(), 200);
    EXPECT_EQ(as<Array>(way->objectForKey("nodes"))->count(), 3U);

    EXPECT_EQ(tile->filteredNodesForRect({{8.5, 50.0}, {0.0025, 0.2}}).size(), 3U);
    auto inside = tile->filteredNodesForRect({{8.5005, 50.0995}, {0.0010, 0.001}});
    ASSERT_EQ(inside.size(), 1U);
    EXPECT_EQ(inside.front()->publicID(), 1);

    LogCapture log;
    tile->removeHighwayWithPublicID(*Number::numberWithInt(200));
    EXPECT_EQ(tile->highways().count(), 2U);
    EXPECT_TRUE(tile->nodeForNodeID(2)->ways().empty());
    EXPECT_FALSE(tile->highwayWithPublicID(*Number::numberWithInt(200)));
    EXPECT_TRUE(log.containsText("Ups, found no way with publicID 200"));
}
