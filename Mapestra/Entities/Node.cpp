/*
 * Keeps the values derived from a node's position and its highways up to date. A fetch or a change
 * of x or y renews the tile keys, and a change of the intermediates recounts the highway
 * positions. That count decides whether the node may keep its start edges, which isHyperNode in
 * turn examines. Highway also asks for a recount of its end nodes when its node list changes.
 */
#include "Mapestra/Entities/Node.h"

#include "Baserik/Logging/SRLog.h"
#include "Mapestra/Entities/Edge.h"
#include "Mapestra/Entities/VIZNodeList.h"
#include "Mapestra/Routing/VIZNode.h"
#include "Mapestra/Tiles/VIZMapTile.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Values/Null.h"
#include "Platform/Core/Values/Number.h"
#include "Platform/Core/Runtime/Key.h"

DEFINE_CLASS(Node, VIZEntityObject);

// A missing coordinate reads as 0, which callers cannot tell from a real 0; updateTileKeys
// therefore reads x and y itself.
Point Node::point()
{
    auto x = as<Number>(nilForNull(valueForKey("x"_key)));
    auto y = as<Number>(nilForNull(valueForKey("y"_key)));
    return {x ? x->floatValue() : 0.0, y ? y->floatValue() : 0.0};
}

void Node::logNodeWithLabel(const String& label)
{
    SRLog("%@ Node %@ publicID %@ x %@ y %@ numberOfHighwayNodes %@ isEdged %@", &label, primaryKey(), valueForKey("publicID"_key),
        valueForKey("x"_key), valueForKey("y"_key), valueForKey("numberOfHighwayNodes"_key), valueForKey("isEdged"_key));
}

void Node::updateTileKeys(bool logChange)
{
    auto x = as<Number>(nilForNull(valueForKey("x"_key)));
    auto y = as<Number>(nilForNull(valueForKey("y"_key)));
    if (!x || !y)
        return;
    Point point {x->floatValue(), y->floatValue()};
    auto fineTile = VIZMapTile::hashKeyForPointDetailLevel(point, 2);
    // Has to be read before the new key is stored below, or the log would find no difference.
    auto before = as<String>(nilForNull(valueForKey("fineTile"_key)));
    if (logChange && !(before && before->isEqualToString(fineTile.get())))
        SRLog("point %@ vorher %@ nachher %@", String::format("%@,%@", x.get(), y.get()), before, fineTile);
    takeChangedValue(VIZMapTile::hashKeyForPointHashLevel(point, 1).get(), "hyperTile"_key);
    takeChangedValue(fineTile.get(), "fineTile"_key);
}

void Node::removeAllStartEdges()
{
    auto edges = as<Array>(nilForNull(valueForKey("startEdges"_key)));
    if (!edges)
        return;
    // The list is the relationship's own, which each removal changes.
    const Array::Elements members = edges->elements();
    for (const auto& edge : members)
        removeObjectFromBothSidesOfRelationshipWithKey(static_cast<OVObject*>(edge.get()), "startEdges"_key, false, false, false);
}

void Node::calculateNumberOfHighwayNodes()
{
    auto intermediates = as<Array>(nilForNull(valueForKey("intermediates"_key)));
    int32_t count = intermediates ? static_cast<int32_t>(intermediates->count()) : 0;
    // A node on one highway may still be its end, where edges must start. With the entries 5, 8
    // and 9, nodes 5 and 9 get 99 while node 8 stays at 1. A list of fewer than two entries has no
    // separate ends and leaves the count at 1.
    if (count == 1) {
        auto highway = as<OVObject>(nilForNull(intermediates->firstObject()->valueForKey("backTo_Highway_intermediates"_key)));
        auto list = highway ? as<String>(nilForNull(highway->valueForKey("commaSeparatedNodes"_key))) : nullptr;
        std::string text = list ? list->utf8() : std::string();
        auto entries = VIZNodeList::entries(text);
        auto publicID = nilForNull(valueForKey("publicID"_key));
        if (entries.size() >= 2 && publicID) {
            std::string id = descriptionOf(publicID.get())->utf8();
            if (VIZNodeList::idText(entries.front()) == id || VIZNodeList::idText(entries.back()) == id)
                count = 99;
        }
    }
    // The count follows the node's highway positions, whose change was allowed already.
    auto stored = as<Number>(nilForNull(valueForKey("numberOfHighwayNodes"_key)));
    // Writes only on a difference, so a recount with the same result leaves isEdged as it is; a
    // new count clears it.
    if (!stored || stored->intValue() != count) {
        takeValueForKeyForce(Number::numberWithInt(count).get(), &"numberOfHighwayNodes"_key, true);
        takeValueForKeyForce(nullptr, &"isEdged"_key, true);
    }
    // Runs even when the count is unchanged, so edges left on a node that is no junction go too.
    // Ends pass this test because of their 99.
    if (count <= 1)
        removeAllStartEdges();
}

bool Node::isHyperNode()
{
    auto edges = as<Array>(nilForNull(valueForKey("startEdges"_key)));
    int hyperEdges = 0, oneWayHyperEdges = 0;
    for (const auto& element : edges ? edges->elements() : Array::Elements {}) {
        auto* edge = as<Edge>(element.get());
        if (!edge || !edge->isHyperEdge())
            continue;
        ++hyperEdges;
        auto oneway = as<Number>(nilForNull(edge->valueForKey("oneway"_key)));
        if (oneway && oneway->boolValue())
            ++oneWayHyperEdges;
    }
    // Two one-way hyper edges are enough, but one one-way and one two-way edge are not; a third
    // hyper edge of either sort makes it a hyper node. An edge without "oneway" counts as two-way.
    return oneWayHyperEdges > 1 || hyperEdges > 2;
}

double Node::distanceBetweenNode(Node* node, Node* otherNode)
{
    // In km this exceeds every distance on earth, so a missing node loses any search for the
    // nearest.
    if (!node || !otherNode)
        return 100000000.0;
    return VIZNode::distanceBetweenPoint(node->point(), otherNode->point());
}

void Node::awakeFromFetchInEditingContext(OVEditingContext& context)
{
    VIZEntityObject::awakeFromFetchInEditingContext(context);
    // Here a difference means that the stored key did not fit the coordinates, so it is logged;
    // after an edit of x or y a new key is expected.
    updateTileKeys(true);
}

void Node::didChangeMapProperty(const String& key)
{
    if (key.isEqualToASCII("x") || key.isEqualToASCII("y")) {
        updateTileKeys(false);
    } else if (key.isEqualToASCII("intermediates")) {
        calculateNumberOfHighwayNodes();
    } else if (key.isEqualToASCII("location")) {
        auto location = as<OVObject>(nilForNull(valueForKey("location"_key)));
        // Sets the other side of the link only if it does not point here yet, which keeps the two
        // objects from setting each other without end.
        if (location && nilForNull(location->valueForKey("node"_key)).get() != this)
            location->takeValueForKey(this, &"node"_key);
    }
}
