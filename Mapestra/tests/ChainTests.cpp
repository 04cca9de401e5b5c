/*
 * Checks how ways that share an end node are joined into chains. Each test builds a synthetic
 * tile, puts its highways into a mutable chunk, lets VIZMapTile::chainChunks change that chunk in
 * place and reads back the node or way ids of the elements left in it. Small tables fix which ends
 * may meet, shuffled runs check that nothing stays apart, and random chunks are compared with a
 * plain model that scans the chunk for every element. In that last comparison the order of the
 * chains and of the ways inside them counts too.
 */
#include "Mapestra/tests/SyntheticMapSupport.h"

#include "Mapestra/Chains/VIZChain.h"
#include "Mapestra/Routing/VIZNode.h"
#include "Platform/Core/Values/Number.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

namespace {

// Ways over nodes 1 … 9 on a line; each way is given by its node ids.
Ref<VIZMapTile> tileOfWays(const std::vector<std::vector<int64_t>>& ways, const char* kind = "residential")
{
    // The nodes stand 0.001 degrees apart on one latitude: node 1 at 8.501, node 9 at 8.509.
    SyntheticMap map;
    for (int64_t id = 1; id <= 9; ++id)
        map.addNode(id, 8.5 + static_cast<double>(id) * 0.001, 50.1);
    for (size_t index = 0; index < ways.size(); ++index) {
        // Names count from 1 and ids from 100, so the way at index 1 is "Way 2" with id 101;
        // AChainAnswersForItsWays relies on that name.
        map.ways.push_back(syntheticHighway(kind, ways[index], "Way " + std::to_string(index + 1)));
        map.ways.back().id = 100 + static_cast<int64_t>(index);
    }
    return syntheticMapTile(map);
}

// The tests keep this array, because chaining leaves its result in the chunk it was given and
// returns nothing they use.
Ref<MutableArray> chunkOf(const VIZMapTile& tile) { return MutableArray::withArray(tile.highways()); }

std::vector<int64_t> nodeIDs(const std::vector<VIZNode*>& nodes)
{
    std::vector<int64_t> ids;
    for (const VIZNode* node : nodes)
        ids.push_back(node->publicID());
    return ids;
}

// After chaining, a chunk holds chains next to ways that found no partner. The chain is tried
// first, and whatever is not a chain has to be a way.
std::vector<int64_t> nodeIDsOf(Object* element)
{
    if (auto* chain = as<VIZChain>(element))
        return nodeIDs(chain->nodesArray());
    return nodeIDs(as<Waybase>(element)->nodesArray());
}

// Chains one chunk of all the given ways and lists the node ids of the elements left, in chunk
// order. A way left alone and a chain with the same nodes read alike here.
std::vector<std::vector<int64_t>> chained(const std::vector<std::vector<int64_t>>& ways)
{
    auto tile = tileOfWays(ways);
    auto chunk = chunkOf(*tile);
    // The argument is an array of chunks, here a single one.
    VIZMapTile::chainChunks(*Array::withElements({chunk}));
    std::vector<std::vector<int64_t>> elements;
    for (const auto& element : chunk->elements())
        elements.push_back(nodeIDsOf(element.get()));
    return elements;
}

using Paths = std::vector<std::vector<int64_t>>;

} // namespace

// Two ways join only where the last node of one is the first of the other. No way is turned round,
// so {1, 2} and {1, 3} stay apart. The ring of {1, 2} and {2, 1} ends as 1, 2, 1 and must not go
// on joining with itself.
TEST(Chains, WaysThatMeetEndToStartBecomeOneChain)
{
    struct Case {
        const char* name;
        Paths ways;
        Paths elements;
    } cases[] = {
        {"three in a row", {{1, 2}, {2, 3}, {3, 4}}, {{1, 2, 3, 4}}},
        {"three in reverse order", {{3, 4}, {2, 3}, {1, 2}}, {{1, 2, 3, 4}}},
        {"a ring of two ways", {{1, 2}, {2, 1}}, {{1, 2, 1}}},
        {"meeting only at their first nodes", {{1, 2}, {1, 3}}, {{1, 2}, {1, 3}}},
        {"meeting only at their last nodes", {{2, 1}, {3, 1}}, {{2, 1}, {3, 1}}},
        {"two runs", {{1, 2}, {5, 6}, {2, 3}, {6, 7}}, {{1, 2, 3}, {5, 6, 7}}},
        {"longer ways", {{4, 5, 6}, {1, 2, 3, 4}}, {{1, 2, 3, 4, 5, 6}}},
    };
    // The order of the elements is compared as well: in "two runs" the run of the first way comes
    // first.
    for (const auto& [name, ways, elements] : cases)
        EXPECT_EQ(chained(ways), elements) << name;
}

TEST(Chains, WaysJoinChainsAtEitherEnd)
{
    auto tile = tileOfWays({{2, 3}, {3, 4}, {4, 5}, {1, 2}, {5, 6}});
    auto ways = chunkOf(*tile);
    // The pointers count on the highways standing in the order in which the ways were given.
    auto* w23 = as<Waybase>(ways->objectAtIndex(0));
    auto* w34 = as<Waybase>(ways->objectAtIndex(1));
    auto* w45 = as<Waybase>(ways->objectAtIndex(2));
    auto* w12 = as<Waybase>(ways->objectAtIndex(3));
    auto* w56 = as<Waybase>(ways->objectAtIndex(4));

    // A way whose first node is the chain's last is appended; one whose last node is the chain's
    // first is inserted at its front.
    auto chain = VIZChain::chainWithOneWay(*w23, *w34);
    // The chain starts as 2, 3, 4. Way 4-5 makes it 2 to 5 and way 1-2 makes it 1 to 5, which is
    // four ways in all.
    auto chunk = MutableArray::array();
    chunk->addObject(chain.get());
    chunk->addObject(w45);
    chunk->addObject(w12);
    VIZMapTile::chainChunks(*Array::withElements({chunk}));
    ASSERT_EQ(chunk->count(), 1U);
    // The chain already in the chunk is extended, not replaced by a new object.
    EXPECT_EQ(chunk->firstObject(), chain.get());
    EXPECT_EQ(nodeIDs(chain->nodesArray()), (std::vector<int64_t> {1, 2, 3, 4, 5}));
    EXPECT_EQ(chain->numberOfWays(), 4U);

    // A way in front of a chain that continues it.
    auto second = MutableArray::array();
    // Here the way comes first in the chunk, and its first node 5 is the chain's last.
    second->addObject(w56);
    second->addObject(chain.get());
    VIZMapTile::chainChunks(*Array::withElements({second}));
    ASSERT_EQ(second->count(), 1U);
    EXPECT_EQ(nodeIDsOf(second->firstObject()), (std::vector<int64_t> {1, 2, 3, 4, 5, 6}));
}

TEST(Chains, AChainAnswersForItsWays)
{
    auto tile = tileOfWays({{1, 2}, {2, 3}});
    auto* first = as<Waybase>(tile->highways().objectAtIndex(0));
    auto* last = as<Waybase>(tile->highways().objectAtIndex(1));
    // The last way gets a kind and a ref of its own, so that the answers below show which of the
    // two ways the chain asks.
    last->takeValue(String::withUTF8("motorway").get(), "highway"_key, tile.get());
    last->takeValue(String::withUTF8("A 3").get(), "ref"_key, tile.get());
    auto chain = VIZChain::chainWithOneWay(*first, *last);
    EXPECT_EQ(chain->kind(), last->kindCode());
    EXPECT_NE(chain->kind(), first->kindCode());
    EXPECT_EQ(as<String>(chain->valueForKey("name"_key))->utf8(), "Way 2");
    EXPECT_EQ(as<String>(chain->valueForKey("ref"_key))->utf8(), "A 3");
    // Node 2 ends one way and starts the other, yet it is listed once.
    EXPECT_EQ(as<String>(chain->valueForKey("commaSeparatedNodes"_key))->utf8(), "1;8.5010000;50.1000000,2;8.5020000;50.1000000,3;8.5030000;50.1000000");
    chain->determineRectFromNodesArray();
    // The bounds are the smallest x and y followed by the largest x and y.
    EXPECT_EQ(chain->rect(), (VIZBounds {8.501f, 50.1f, 8.503f, 50.1f}));
    EXPECT_TRUE(chain->description()->utf8().ends_with(" 2 ways 1 <-> 3)")) << chain->description()->utf8();

    // Without nodes the bounds stay inside out, with minimum 1000 above maximum -1000.
    VIZChain empty;
    empty.determineRectFromNodesArray();
    EXPECT_EQ(empty.rect(), (VIZBounds {1000, 1000, -1000, -1000}));
}

TEST(Chains, ShuffledPiecesOfRunsJoinBackIntoTheirRuns)
{
    // Runs of 40 nodes cut into pieces of 1 to 4 segments, all pieces of three runs shuffled into
    // one chunk: the chunk ends with one element per run, each running through its nodes in order.
    SyntheticRandom random(11);
    for (int round = 0; round < 20; ++round) {
        SyntheticMap map;
        std::vector<std::vector<int64_t>> runs;
        for (int64_t run = 0; run < 3; ++run) {
            std::vector<int64_t> nodes;
            for (int64_t step = 0; step < 40; ++step) {
                // The runs have ids 1 to 40, 1001 to 1040 and 2001 to 2040; as they share no node,
                // they can never join each other.
                const int64_t id = run * 1000 + step + 1;
                map.addNode(id, 8.5 + step * 0.001, 50.1 + run * 0.01);
                nodes.push_back(id);
            }
            runs.push_back(nodes);
            for (size_t start = 0; start + 1 < nodes.size();) {
                // The next piece starts at the node where this one ends, which is what lets them
                // join; the minimum stops the last piece at index 39.
                const size_t end = std::min(nodes.size() - 1, start + 1 + random.below(4));
                map.ways.push_back(syntheticHighway("residential", std::vector<int64_t>(nodes.begin() + static_cast<std::ptrdiff_t>(start), nodes.begin() + static_cast<std::ptrdiff_t>(end) + 1)));
                start = end;
            }
        }
        // Going down from the end, each place is swapped with a random one at or before it.
        for (size_t index = map.ways.size(); index > 1; --index)
            std::swap(map.ways[index - 1], map.ways[random.below(static_cast<uint32_t>(index))]);
        auto tile = syntheticMapTile(map);
        auto chunk = chunkOf(*tile);
        VIZMapTile::chainChunks(*Array::withElements({chunk}));
        Paths found;
        for (const auto& element : chunk->elements())
            found.push_back(nodeIDsOf(element.get()));
        // The order of the elements depends on the shuffle, so they are sorted; the runs already
        // ascend by their first ids.
        std::sort(found.begin(), found.end());
        EXPECT_EQ(found, runs) << "round " << round;
    }
}

namespace {

// The rules of one chaining pass on plain elements, scanning the chunk for every element: the
// order in which the chains of a chunk are built, which the chaining of the map tiles keeps.
struct ModelElement {
    // Decides which element goes on when two join: an existing chain outlasts a plain way.
    bool isChain;
    std::vector<int64_t> ways;
    int64_t first;
    int64_t last;
};

// Tries every b for each a and returns whether anything joined, so that the caller can repeat it.
// A pass may leave pairs over, since a can move forward past elements that then had no turn of
// their own.
bool modelChainingPass(std::vector<ModelElement>& elements, const std::map<int64_t, std::pair<int64_t, int64_t>>& endsOfWay)
{
    // Only the outer ends count: the first node of the first way and the last node of the last.
    auto refresh = [&endsOfWay](ModelElement& element) {
        element.first = endsOfWay.at(element.ways.front()).first;
        element.last = endsOfWay.at(element.ways.back()).second;
    };
    bool joined = false;
    for (size_t a = 0; a < elements.size(); ++a) {
        size_t b = 0;
        while (b < elements.size()) {
            // If both ends match, as with 1-2 and 2-1, b is appended to a, because continuedByA
            // requires that continuesA is false.
            const bool continuesA = b != a && elements[a].last == elements[b].first;
            const bool continuedByA = b != a && !continuesA && elements[a].first == elements[b].last;
            if (!continuesA && !continuedByA) {
                ++b;
                continue;
            }
            // Copies, because the elements in the list are overwritten and erased below.
            ModelElement elementA = elements[a];
            ModelElement elementB = elements[b];
            size_t removed = b;
            std::vector<int64_t> joinedWays = continuesA ? elementA.ways : elementB.ways;
            const std::vector<int64_t>& after = continuesA ? elementB.ways : elementA.ways;
            joinedWays.insert(joinedWays.end(), after.begin(), after.end());
            if (!continuesA && !elementA.isChain && elementB.isChain)
                removed = a;
            // Whichever element goes on, it is a chain of the joined ways.
            elements[removed == a ? b : a] = {true, joinedWays, 0, 0};
            elements.erase(elements.begin() + static_cast<std::ptrdiff_t>(removed));
            // Erasing shifts the later elements down by one. With a = 0, b = 2 and a removed, the
            // chain moves to index 1 and both indices follow it. With b = 0 removed and a = 2, a
            // becomes 1, while b already points at the next element.
            if (removed == a) {
                if (b > a)
                    --b;
                a = b;
            } else if (removed < a) {
                --a;
            }
            refresh(elements[a]);
            joined = true;
        }
    }
    return joined;
}

} // namespace

TEST(Chains, RandomChunksChainInTheOrderOfTheScanningRules)
{
    // Short ways between few nodes, so that ways branch, run in circles and repeat one another.
    SyntheticRandom random(5);
    for (int round = 0; round < 200; ++round) {
        SyntheticMap map;
        for (int64_t id = 1; id <= 8; ++id)
            map.addNode(id, 8.5 + static_cast<double>(id) * 0.001, 50.1);
        std::map<int64_t, std::pair<int64_t, int64_t>> endsOfWay;
        std::vector<ModelElement> model;
        const uint32_t ways = 2 + random.below(14);
        for (uint32_t index = 0; index < ways; ++index) {
            // Both ends may be the same node, which gives a way that meets itself.
            std::vector<int64_t> nodes {1 + random.below(8), 1 + random.below(8)};
            if (random.below(3) == 0)
                nodes.push_back(1 + random.below(8));
            map.ways.push_back(syntheticHighway("residential", nodes));
            const int64_t id = 500 + index;
            map.ways.back().id = id;
            endsOfWay[id] = {nodes.front(), nodes.back()};
            model.push_back({false, {id}, nodes.front(), nodes.back()});
        }
        // The condition does the work: passes run until one joins nothing, ten at most.
        for (int pass = 0; pass < 10 && modelChainingPass(model, endsOfWay); ++pass) {
        }

        auto tile = syntheticMapTile(map);
        auto chunk = chunkOf(*tile);
        VIZMapTile::chainChunks(*Array::withElements({chunk}));
        std::vector<std::vector<int64_t>> found;
        for (const auto& element : chunk->elements()) {
            std::vector<int64_t> wayIDs;
            auto* chain = as<VIZChain>(element.get());
            // A way that stayed alone counts as a list of one, matching the model's elements.
            for (const auto& way : chain ? chain->ways().elements() : Array::Elements {element})
                wayIDs.push_back(as<Number>(way->valueForKey("publicID"_key).get())->longLongValue());
            found.push_back(wayIDs);
        }
        std::vector<std::vector<int64_t>> expected;
        for (const ModelElement& element : model)
            expected.push_back(element.ways);
        // Way ids are compared rather than nodes, because several ways may run over the same
        // nodes.
        ASSERT_EQ(found, expected) << "round " << round;
    }
}
