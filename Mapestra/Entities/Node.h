#pragma once

#include "Mapestra/Entities/VIZEntityObject.h"
#include "Platform/Core/Geometry/Geometry.h"

#include <cstdint>

// One OSM node of the map database. Besides its point and tile keys it knows the highway
// positions it takes (its intermediates) and, as a junction, the route edges that start and end at
// it.
//
// Junctions: numberOfHighwayNodes is 0 on no highway, 1 inside exactly one, 99 at the first or
// last position of exactly one, and otherwise the number of its highway positions. Nodes above 1
// start and end edges; generateEdges keeps them in step with the highways and reuses what still
// fits, so an unchanged node keeps the same rows.
class Node : public VIZEntityObject {
    OBJECT_CLASS(Node)
public:
    Point point();
    void logNodeWithLabel(const String& label);

    void calculateNumberOfHighwayNodes();
    void generateEdges();
    // The edge from the node at the index of the highway's intermediates (sorted by sortIndex) in
    // the direction, made or brought up to date; nil without a neighbour that way or for a
    // highway of an unknown kind.
    Ref<OVObject> secureExistenceOfEdgeFromNode(Node& node, const Array& wayNodes, int32_t ourIndex, bool forward);
    // The node's start edge of the direction whose intermediates pass the highway node; nil when
    // there is none.
    Ref<OVObject> edgeFromNode(Node& node, OVObject& wayNode, bool forward);
    // Among the start edges that are hyper edges, more than one one-way or more than two.
    bool isHyperNode();
    // The route engine's distance of the two points in km; 100000000 when either node is nil.
    static double distanceBetweenNode(Node* node, Node* otherNode);

    void awakeFromFetchInEditingContext(OVEditingContext& context) override;
    void didChangeMapProperty(const String& key) override;

private:
    void updateTileKeys(bool logChange);
    void removeAllStartEdges();
};
