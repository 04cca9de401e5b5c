// Building a route tile from the OSM node rows of the map database: a junction node with the edges
// that edge generation made for it.

#include "Mapestra/RouteTiles/VIZRouteTile.h"

#include "Baserik/Collections/ScalarValues.h"
#include "Baserik/Logging/SRLog.h"
#include "Mapestra/Entities/Node.h"
#include "Mapestra/Routing/VIZEdge.h"
#include "Mapestra/Routing/VIZNode.h"
#include "Mapestra/Tiles/VIZMapTile.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Runtime/Key.h"
#include "Platform/Core/Values/Null.h"
#include "Platform/Core/Values/Number.h"
#include "Platform/Core/Values/String.h"

namespace {

// Copies a junction row into the route tile, along with the junctions its edges lead to.
// insertNode finds or makes the tile's node, turns the rows under startEdges into edges, and calls
// itself for end nodes that belong to the tile, so one call can bring in a whole connected
// network. An edge leaving the tile gets a destIdent instead of a stop node, and the walk ends
// there. Stored nulls are read as nil, so the number conversions can fall back to their defaults.
Ref<Object> rowValue(Object& row, const String& key) { return nilForNull(row.valueForKey(key)); }

// A row without a count gives 0, which matches neither the 1 nor the 99 that insertNode tests for.
int32_t highwayNodeCount(Object& nodeRow) { return intValueOf(rowValue(nodeRow, "numberOfHighwayNodes"_key).get()).value_or(0); }

// "x;y" of every node an edge passes between its two ends, joined by ",", in the order of the
// edge's intermediates; nil for an edge that passes none.
Ref<String> otherNodesStringOfEdgeRow(Object& edgeRow)
{
    auto intermediates = VIZEntityObject::sortedBySortIndex(as<Array>(rowValue(edgeRow, "edgeIntermediates"_key)).get());
    // The first and last intermediates are the edge's own ends and are left out: of five, indexes
    // 1 to 3 are written, while two or fewer leave nothing between.
    if (intermediates->count() < 3)
        return nullptr;
    Ref<MutableString> text = MutableString::string();
    for (size_t index = 1; index + 1 < intermediates->count(); ++index) {
        auto wayNode = rowValue(*intermediates->objectAtIndex(index), "backTo_HighwayNode_edgeIntermediates"_key);
        auto node = wayNode ? rowValue(*wayNode, "backTo_Node_intermediates"_key) : nullptr;
        if (!node)
            continue;
        // Tests the text and not the index, so a skipped first node leaves no leading comma.
        if (text->length())
            text->appendString(*","_s);
        text->appendString(*String::format("%@;%@", rowValue(*node, "x"_key), rowValue(*node, "y"_key)));
    }
    return as<String>(text->copy());
}

} // namespace

VIZRouteNode VIZRouteTile::insertNode(OVObject* nodeRow)
{
    if (!nodeRow)
        return {};
    auto nodeId = longLongValueOf(rowValue(*nodeRow, "nodeId"_key).get());
    // A row without a nodeId can't be looked up and is inserted as a new node.
    VIZRouteNode node = nodeId ? nodeForNodeId(static_cast<uint32_t>(*nodeId)) : VIZRouteNode {};
    if (!node)
        node = insertVIZNode(VIZNode(*nodeRow));
    // A knote reached again over another edge returns here, before startEdges is read, so its
    // edges aren't added twice.
    if (node.isKnote())
        return node;
    auto edgeRows = as<Array>(rowValue(*nodeRow, "startEdges"_key));
    for (const auto& element : edgeRows ? edgeRows->elements() : Array::Elements {}) {
        auto* edgeRow = as<OVObject>(element.get());
        auto endRow = edgeRow ? as<Node>(rowValue(*edgeRow, "stopNode"_key)) : nullptr;
        if (!endRow) {
            SRLog("Warning: %@ has edge %@ with no stopNode!", nodeRow, edgeRow);
            continue;
        }
        VIZEdge values;
        values.setKm(floatValueOf(rowValue(*edgeRow, "km"_key).get()).value_or(0));
        values.setKind(intValueOf(rowValue(*edgeRow, "kind"_key).get()).value_or(0));
        for (const Key* limit : {&"maxheight"_key, &"maxspeed"_key, &"maxweight"_key})
            values.takeValue(rowValue(*edgeRow, *limit).get(), *limit, this);
        if (auto points = otherNodesStringOfEdgeRow(*edgeRow))
            values.setOtherNodesString(points);
        // Has to come first: the test below reads the count again, and the recursive call reads
        // this row's startEdges.
        if (highwayNodeCount(*endRow) == 1) {
            endRow->calculateNumberOfHighwayNodes();
            endRow->generateEdges();
        }
        auto endTile = as<String>(rowValue(*endRow, "fineTile"_key));
        // A count of 99 places the end in this tile whatever its fineTile says.
        const bool endInTile = (endTile && endTile->isEqualToString(mapTileKey().get())) || highwayNodeCount(*endRow) == 99;
        if (!endInTile) {
            auto endId = longLongValueOf(rowValue(*endRow, "nodeId"_key).get()).value_or(0);
            values.setDestIdentWithNodeId(static_cast<uint32_t>(endId), *VIZMapTile::mapTileKeyForPoint(endRow->point(), 2));
        }
        const VIZRouteEdge edge = node.addStartEdge(values);
        if (!endInTile)
            continue;
        // The end node comes with its own edges; those of this node stay where they are.
        if (const VIZRouteNode stop = insertNode(endRow.get()))
            edge.setStopNode(stop);
        else
            SRLog("Warning: No insertedNode for %@ and %@!", nodeRow, endRow);
    }
    return node;
}
