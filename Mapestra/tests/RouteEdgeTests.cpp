/*
 * Checks how route edges are generated from stored highways, using a small hand-made map whose
 * junctions are known. The fixture stores the map in a database and adds one node that lies on no
 * highway. Edges exist only once generateAllEdges has run, after which the helpers read them back
 * by key as paths of public IDs, so an expectation reads like 2, 4, 5. Further tests generate
 * twice, take a node off a highway and ask for the distance of missing nodes.
 */
#include "Mapestra/tests/MapDatabaseTestSupport.h"

#include "Mapestra/Entities/Edge.h"
#include "Mapestra/Routing/VIZNode.h"

#include <algorithm>
#include <cmath>
#include <set>
#include <string>
#include <vector>

namespace {

int64_t publicIDOf(OVObject& node) { return as<Number>(node.valueForKey("publicID"_key))->longLongValue(); }

// Answers -1000 when the key has no value, so that a test can tell an unset attribute from a
// stored 0.
int32_t integerValue(OVObject& object, const char* key)
{
    auto number = as<Number>(nilForNull(object.valueForKey(*text(key))));
    return number ? number->intValue() : -1000;
}

// The public IDs of the nodes an edge passes, in the order of its intermediates.
std::vector<int64_t> pathOf(OVObject& edge)
{
    // Pairs of sort index and node ID, because the relationship's array is not taken to be in path
    // order. Sorting compares the index first.
    std::vector<std::pair<int32_t, int64_t>> steps;
    auto intermediates = as<Array>(edge.valueForKey("edgeIntermediates"_key));
    for (const auto& element : intermediates->elements()) {
        auto* intermediate = static_cast<OVObject*>(element.get());
        auto wayNode = as<OVObject>(intermediate->valueForKey("backTo_HighwayNode_edgeIntermediates"_key));
        steps.emplace_back(integerValue(*intermediate, "sortIndex"), publicIDOf(*as<OVObject>(wayNode->valueForKey("backTo_Node_intermediates"_key))));
    }
    std::sort(steps.begin(), steps.end());
    std::vector<int64_t> path;
    for (size_t index = 0; index < steps.size(); ++index) {
        // A gap or a repeated index fails here: 0, 2 breaks at the second step.
        EXPECT_EQ(steps[index].first, static_cast<int32_t>(index)) << "edge intermediates are numbered from 0";
        path.push_back(steps[index].second);
    }
    return path;
}

// Collects the primary keys of an entity's objects. Equal sets before and after a run mean that
// the same rows are still there, which a count alone would not show.
std::set<long long> keysOfEntity(OVEditingContext& context, const char* entityName)
{
    std::set<long long> keys;
    auto specification = OVFetchSpecification::fetchSpecificationWithEntityName(text(entityName).get(), nullptr, nullptr);
    auto objects = context.objectsWithFetchSpecification(*specification);
    for (const auto& object : objects->elements())
        keys.insert(as<Number>(static_cast<OVObject*>(object.get())->primaryKey())->longLongValue());
    return keys;
}

// Three highways forming a T with a third joining at the end (1-2-3, 2-4-5, 123-12-3), a one-way
// road on from 5 (5-8-9), a road closed for routing (9-20-21) and a node on no highway (40).
SyntheticMap junctionMap()
{
    SyntheticMap map;
    const std::pair<int64_t, std::pair<double, double>> points[] = {{1, {8.50, 50.10}}, {2, {8.51, 50.10}}, {3, {8.52, 50.10}}, {4, {8.51, 50.11}},
        {5, {8.51, 50.12}}, {8, {8.52, 50.13}}, {9, {8.53, 50.14}}, {12, {8.53, 50.105}}, {123, {8.54, 50.11}}, {20, {8.54, 50.15}},
        {21, {8.55, 50.16}}, {40, {8.56, 50.17}}};
    for (const auto& [id, point] : points)
        map.addNode(id, point.first, point.second);
    map.ways = {syntheticHighway("residential", {1, 2, 3}), syntheticHighway("residential", {2, 4, 5}), syntheticHighway("secondary", {123, 12, 3}),
        syntheticHighway("primary", {5, 8, 9}), syntheticHighway("tertiary", {9, 20, 21})};
    // The ways become 101 to 105 in list order; a test below fetches the stem 2-4-5 as 102.
    for (size_t index = 0; index < map.ways.size(); ++index)
        map.ways[index].id = 101 + static_cast<int64_t>(index);
    // Index 3 is the one-way road 5-8-9 and index 4 the closed road 9-20-21, so the order of the
    // list above matters.
    map.ways[3].oneway = true;
    map.ways[3].maxheight = 3.8;
    map.ways[4].streetCategory = -1;
    map.ways[4].hasStreetCategory = true;
    return map;
}

} // namespace

class RouteEdgeTest : public MapDatabaseTest {
protected:
    void SetUp() override
    {
        MapDatabaseTest::SetUp();
        map = junctionMap();
        nodes = storeSyntheticMap(*context, map);
        // Node 40 is inserted by hand, and its count is calculated explicitly so that a 0 is
        // stored instead of no value.
        auto unattached = as<Node>(inserted("Node"));
        unattached->takeValueForKey(Number::numberWithInt(40).get(), &"publicID"_key);
        unattached->calculateNumberOfHighwayNodes();
        nodes[40] = unattached;
        context->saveChanges();
    }

    // Asks every node, junction or not, since the node itself decides whether an edge starts
    // there. One save at the end writes them all.
    void generateAllEdges()
    {
        for (auto& [id, node] : nodes)
            node->generateEdges();
        context->saveChanges();
    }

    // Every start edge by its path, with its direction, one-way mark and length.
    struct EdgeSummary {
        std::vector<int64_t> path;
        // 1 when the edge runs along the highway's node order, 0 when it runs against it.
        int32_t forward;
        // 1 on a one-way road, -1000 when the edge has no mark.
        int32_t oneway;
        double km;
        int32_t kind;
    };
    std::vector<EdgeSummary> edgesFrom(int64_t id)
    {
        std::vector<EdgeSummary> edges;
        auto startEdges = as<Array>(nodes[id]->valueForKey("startEdges"_key));
        for (const auto& element : startEdges->elements()) {
            auto* edge = static_cast<OVObject*>(element.get());
            edges.push_back({pathOf(*edge), integerValue(*edge, "forward"), integerValue(*edge, "oneway"),
                as<Number>(edge->valueForKey("km"_key))->doubleValue(), integerValue(*edge, "kind")});
        }
        // Ordered by path, so comparisons do not depend on the relationship's order and back() is
        // predictable: from 5 it is 5-8-9, after 5-4-2.
        std::sort(edges.begin(), edges.end(), [](const auto& a, const auto& b) { return a.path < b.path; });
        return edges;
    }

    // Adds up the legs in the direction of the path. The direction matters, because a distance can
    // differ from the one measured the other way round.
    double kmAlong(const std::vector<int64_t>& path)
    {
        double km = 0;
        for (size_t index = 1; index < path.size(); ++index)
            km += VIZNode::distanceBetweenPoint(nodes[path[index - 1]]->point(), nodes[path[index]]->point());
        return km;
    }

    SyntheticMap map;
    // Keyed by public ID. Looking up an unknown ID with [] would add an empty entry, so tests use
    // only IDs of the map.
    std::map<int64_t, Ref<Node>> nodes;
};

// The count is the number of highway positions a node holds, except that a single position at a
// highway's end counts as 99. Node 1 only starts 101 and gets 99, node 4 lies inside 102 and gets
// 1, node 3 ends both 101 and 103 and gets 2.
TEST_F(RouteEdgeTest, JunctionCountsOfNodes)
{
    const std::pair<int64_t, int32_t> expected[] = {{1, 99}, {2, 2}, {3, 2}, {4, 1}, {5, 2}, {8, 1}, {9, 2}, {12, 1}, {123, 99}, {20, 1}, {21, 99}, {40, 0}};
    for (const auto& [id, count] : expected)
        EXPECT_EQ(integerValue(*nodes[id], "numberOfHighwayNodes"), count) << "node " << id;
    // What was stored reads back the same.
    context->refetch();
    for (const auto& [id, count] : expected)
        EXPECT_EQ(integerValue(*nodes[id], "numberOfHighwayNodes"), count) << "node " << id << " after refetch";
}

// An edge runs from a junction or highway end over the inner nodes to the next one. From 2 that
// gives 2-1 against highway 101, 2-3 along it and 2-4-5 along 102, where 4 is passed because it
// has only one position.
TEST_F(RouteEdgeTest, EdgesRunFromJunctionToJunction)
{
    generateAllEdges();
    const int32_t residential = VIZMapPath::waykindForString(*text("residential"));
    const int32_t primary = VIZMapPath::waykindForString(*text("primary"));
    // Each edge by its path and whether it runs along the highway's node order.
    using Path = std::vector<int64_t>;
    struct Expected {
        int64_t from;
        std::vector<std::pair<Path, int32_t>> edges;
    } expected[] = {
        {1, {{{1, 2}, 1}}},
        {2, {{{2, 1}, 0}, {{2, 3}, 1}, {{2, 4, 5}, 1}}},
        {3, {{{3, 2}, 0}, {{3, 12, 123}, 0}}},
        {5, {{{5, 4, 2}, 0}, {{5, 8, 9}, 1}}},
        {123, {{{123, 12, 3}, 1}}},
        // The end of the one-way road and the closed road start nothing, nor do inner nodes.
        {9, {}},
        {21, {}},
        {4, {}},
        {40, {}},
    };
    for (const auto& [from, edges] : expected) {
        std::vector<std::pair<Path, int32_t>> found;
        for (const auto& edge : edgesFrom(from)) {
            found.emplace_back(edge.path, edge.forward);
            // The length is kept in hundredths of a km, rounded half up.
            EXPECT_NEAR(edge.km, std::floor(kmAlong(edge.path) * 100 + 0.5) / 100, 1e-9) << "km of the edge from " << from;
        }
        EXPECT_EQ(found, edges) << "edges from " << from;
    }
    auto oneway = edgesFrom(5).back();
    EXPECT_EQ(oneway.oneway, 1);
    EXPECT_EQ(oneway.kind, primary);
    EXPECT_EQ(edgesFrom(2).back().oneway, -1000) << "a two-way edge has no one-way mark";
    EXPECT_EQ(edgesFrom(2).back().kind, residential);
    // Every edge ends in the stop edges of its last node.
    auto stopEdges = as<Array>(nodes[9]->valueForKey("stopEdges"_key));
    // Only 5-8-9 arrives at 9, since the closed road from 21 yields no edge.
    ASSERT_EQ(stopEdges->count(), 1U);
    EXPECT_EQ(pathOf(*static_cast<OVObject*>(stopEdges->firstObject())), (std::vector<int64_t> {5, 8, 9}));
    EXPECT_EQ(integerValue(*nodes[2], "isEdged"), 1);
}

TEST_F(RouteEdgeTest, GeneratingAgainKeepsTheSameRows)
{
    generateAllEdges();
    const auto edges = keysOfEntity(*context, "Edge");
    const auto intermediates = keysOfEntity(*context, "EdgeIntermediate");
    // One edge from 1, three from 2, two each from 3 and 5, and one from 123.
    ASSERT_EQ(edges.size(), 9U);

    // Created after the first run, so that only the statements of the second are counted.
    StatementLog statements;
    generateAllEdges();
    EXPECT_EQ(statements.countBeginningWith("INSERT"), 0U);
    EXPECT_EQ(statements.countBeginningWith("DELETE"), 0U);
    EXPECT_EQ(statements.countBeginningWith("UPDATE"), 0U);
    EXPECT_EQ(keysOfEntity(*context, "Edge"), edges);
    EXPECT_EQ(keysOfEntity(*context, "EdgeIntermediate"), intermediates);
    EXPECT_EQ(rowsInFile(*file, "SELECT COUNT(*) FROM EDGE")[0][0], "9");
}

TEST_F(RouteEdgeTest, ANodeThatLeavesAHighwayLosesItsEdges)
{
    generateAllEdges();
    // The T loses its stem: node 2 becomes an inner node of 1-2-3.
    auto stem = fetch("Highway", keyEquals("publicID", Number::numberWithInt(102)));
    ASSERT_EQ(stem->count(), 1U);
    auto* highway = as<Highway>(stem->firstObject());
    auto wayNodes = highway->sortedIntermediates();
    // Highway 102 is 2-4-5, so its first intermediate in sorted order is the one of node 2.
    nodes[2]->removeObjectFromBothSidesOfRelationshipWithKey(static_cast<OVObject*>(wayNodes->firstObject()), "intermediates"_key, false, false, false);
    // The count falls from 2 to 1, and the mark and the edges are gone at once, before anything is
    // generated again.
    EXPECT_EQ(integerValue(*nodes[2], "numberOfHighwayNodes"), 1);
    EXPECT_EQ(integerValue(*nodes[2], "isEdged"), -1000);
    EXPECT_TRUE(edgesFrom(2).empty());
    nodes[2]->generateEdges();
    context->saveChanges();
    EXPECT_TRUE(edgesFrom(2).empty());
    // Asks the file itself, because an empty relationship in memory does not prove that the rows
    // were deleted.
    const std::string query = "SELECT COUNT(*) FROM EDGE WHERE STARTNODEID = " + as<Number>(nodes[2]->primaryKey())->stringValue()->utf8();
    EXPECT_EQ(rowsInFile(*file, query.c_str())[0][0], "0");
}

// Without nodes the distance is a very large number, not 0, so a missing node cannot pass for a
// near one.
TEST(NodeDistances, AMissingNodeIsFarAway)
{
    EXPECT_EQ(Node::distanceBetweenNode(nullptr, nullptr), 100000000.0);
}
