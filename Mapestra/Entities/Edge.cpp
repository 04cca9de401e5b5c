/*
 * Reads an edge's stored "kind" number and lets VIZEdge judge it; an edge without a kind counts as
 * no hyper edge.
 */
#include "Mapestra/Entities/Edge.h"

#include "Mapestra/Routing/VIZEdge.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Values/Null.h"
#include "Platform/Core/Values/Number.h"
#include "Platform/Core/Runtime/Key.h"

DEFINE_CLASS(Edge, VIZEntityObject);

bool Edge::isHyperEdge()
{
    auto kind = as<Number>(nilForNull(valueForKey("kind"_key)));
    return kind && VIZEdge::isHyperEdgeWayKind(kind->intValue());
}
