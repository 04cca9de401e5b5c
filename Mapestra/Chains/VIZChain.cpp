/*
 * Keeps the joined ways in one ordered array and derives its answers from it on request: end
 * nodes, kind and node lists are read from the ways at each call, so they follow every append or
 * insert. The rectangle is the exception, stored by determineRectFromNodesArray and unchanged by
 * later joins. Joining never compares nodes, so the caller must pass ways that already meet at the
 * end being extended.
 */
#include "Mapestra/Chains/VIZChain.h"

#include "Mapestra/Entities/VIZNodeList.h"
#include "Mapestra/Entities/Waybase.h"
#include "Mapestra/Routing/VIZNode.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Values/Null.h"
#include "Platform/Core/Runtime/Key.h"

#include <algorithm>
#include <string>

DEFINE_CLASS(VIZChain, Object);

namespace {

// The cast is unchecked; it holds because ways_ is filled only from Waybase references or from
// another chain's ways. The index must be below the count.
Waybase& wayAt(const Array& ways, size_t index) { return *static_cast<Waybase*>(ways.objectAtIndex(index)); }

} // namespace

// The order matters: second must start at the node where first ends.
Ref<VIZChain> VIZChain::chainWithOneWay(Waybase& first, Waybase& second)
{
    auto chain = make<VIZChain>();
    chain->appendWay(first);
    chain->appendWay(second);
    return chain;
}

void VIZChain::appendWay(Waybase& way) { ways_->addObject(&way); }

void VIZChain::insertWay(Waybase& way) { ways_->insertObject(&way, 0); }

void VIZChain::appendChain(const VIZChain& chain) { ways_->addObjectsFromArray(*chain.ways_); }

// Inserting the whole range keeps its order: [c, d] put before [a, b] gives [c, d, a, b], where
// single inserts at 0 would reverse it.
void VIZChain::insertChain(const VIZChain& chain)
{
    auto& elements = ways_->mutableElements();
    elements.insert(elements.begin(), chain.ways_->elements().begin(), chain.ways_->elements().end());
}

VIZNode* VIZChain::firstNode() const { return numberOfWays() ? wayAt(*ways_, 0).firstNode() : nullptr; }

// The count is checked first because numberOfWays() - 1 would wrap around for an empty chain.
VIZNode* VIZChain::lastNode() const { return numberOfWays() ? wayAt(*ways_, numberOfWays() - 1).lastNode() : nullptr; }

uint8_t VIZChain::kind() const { return numberOfWays() ? wayAt(*ways_, numberOfWays() - 1).kindCode() : Waybase::noKindCode; }

std::vector<VIZNode*> VIZChain::nodesArray() const
{
    std::vector<VIZNode*> nodes;
    for (size_t index = 0; index < numberOfWays(); ++index) {
        const auto& wayNodes = wayAt(*ways_, index).nodesArray();
        // Leaves out the last node, which the next way repeats: 1,2,3 and 3,4 give 1,2 and 3, and
        // the final 4 is added after the loop. The size check also keeps end() - 1 valid for an
        // empty way.
        if (wayNodes.size() >= 2)
            nodes.insert(nodes.end(), wayNodes.begin(), wayNodes.end() - 1);
    }
    if (numberOfWays()) {
        const auto& lastWayNodes = wayAt(*ways_, numberOfWays() - 1).nodesArray();
        if (lastWayNodes.size() >= 2)
            nodes.push_back(lastWayNodes.back());
    }
    return nodes;
}

void VIZChain::determineRectFromNodesArray()
{
    // Starts inverted so that the first node sets all four sides, which holds for coordinates
    // between -1000 and 1000. Without nodes the rectangle stays inverted, like the initial rect_.
    // Joint nodes are visited twice, which changes no minimum or maximum.
    float left = 1000, bottom = 1000, right = -1000, top = -1000;
    for (size_t index = 0; index < numberOfWays(); ++index) {
        for (const VIZNode* node : wayAt(*ways_, index).nodesArray()) {
            auto x = static_cast<float>(node->point().x), y = static_cast<float>(node->point().y);
            left = std::min(left, x);
            right = std::max(right, x);
            bottom = std::min(bottom, y);
            top = std::max(top, y);
        }
    }
    rect_ = {left, bottom, right, top};
}

Ref<String> VIZChain::description() const
{
    auto publicIDOf = [](const VIZNode* node) { return node ? node->valueForKey("publicID"_key) : nullptr; };
    return String::format("(%@ %d ways %@ <-> %@)", Object::description(), static_cast<int>(numberOfWays()), publicIDOf(firstNode()),
        publicIDOf(lastNode()));
}

// ChunkPass indexes elements by these ends and leaves a null end out, so an element that is
// neither way nor chain is never found as a partner.
VIZNode* VIZChain::firstNodeOf(Object* element)
{
    if (auto* way = as<Waybase>(element))
        return way->firstNode();
    auto* chain = as<VIZChain>(element);
    return chain ? chain->firstNode() : nullptr;
}

VIZNode* VIZChain::lastNodeOf(Object* element)
{
    if (auto* way = as<Waybase>(element))
        return way->lastNode();
    auto* chain = as<VIZChain>(element);
    return chain ? chain->lastNode() : nullptr;
}

Ref<Object> VIZChain::ownValueForKey(const String& key)
{
    if (!numberOfWays())
        return nullptr;
    if (!key.isEqualToString(&Waybase::commaSeparatedNodesKey()) && !key.isEqualToString(&Waybase::thinnedNodesKey()))
        return wayAt(*ways_, numberOfWays() - 1).valueForKey(key);
    std::string joined;
    std::string_view lastEntry;
    // Declared outside the loop because lastEntry is only a view and is still read after the last
    // pass.
    std::string lastList;
    for (size_t index = 0; index < numberOfWays(); ++index) {
        // A missing or Null list counts as an empty string and adds no entries.
        auto list = as<String>(nilForNull(wayAt(*ways_, index).valueForKey(key)));
        lastList = list ? list->utf8() : std::string();
        auto entries = VIZNodeList::entries(lastList);
        // Adding 1 to entry, rather than subtracting from size(), avoids wrapping for an empty
        // list. "1,2,3" and "3,4" add 1,2 and 3 here; the 4 follows from lastEntry.
        for (size_t entry = 0; entry + 1 < entries.size(); ++entry) {
            if (!joined.empty())
                joined += ',';
            joined += entries[entry];
        }
        lastEntry = entries.size() > 1 ? entries.back() : std::string_view {};
    }
    if (!lastEntry.empty()) {
        if (!joined.empty())
            joined += ',';
        joined += lastEntry;
    }
    return String::withUTF8(joined);
}
