// The older text form of route tiles (".tile", ".htile"): sections in the line form of text tiles,
// each opened by "<class,list>count" and a line of property names, one line per node or edge.

#include "Mapestra/RouteTiles/VIZRouteTile.h"

#include "Baserik/Logging/SRLog.h"
#include "Mapestra/Routing/VIZEdge.h"
#include "Mapestra/Routing/VIZExportedObjectProtocol.h"
#include "Mapestra/Routing/VIZNode.h"
#include "Mapestra/TextTiles/VIZImportExportExtension.h"
#include "Mapestra/Tiles/VIZMapTile.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Values/String.h"

namespace {

// Lets the text tile reader fill a node or an edge, which keep no table of virtual functions.
template <class Target>
class ValuesInto final : public VIZExportedObjectProtocol {
public:
    explicit ValuesInto(Target& target) : target_(target) {}
    void takeValue(Object* value, const String& key, VIZTile* tile) override { target_.takeValue(value, key, tile); }

private:
    Target& target_;
};

enum class RouteTextSection { None, Nodes, Edges, Unknown };

RouteTextSection sectionForClassName(const String& className)
{
    if (className.isEqualToASCII("VIZNode"))
        return RouteTextSection::Nodes;
    if (className.isEqualToASCII("VIZEdge"))
        return RouteTextSection::Edges;
    SRLog("route tile text: no objects of class %@ in a route tile", &className);
    return RouteTextSection::Unknown;
}

} // namespace

void VIZRouteTile::insertEdgeOfText(const VIZEdge& edge)
{
    // The start node joins the edge to the graph; an end in the tile is the stop node (in a hyper
    // route tile the hyper stop node).
    const VIZRouteNode start = edge.startNode().nodeId ? nodeForNodeId(*edge.startNode().nodeId) : VIZRouteNode {};
    if (!start) {
        SRLog("Ganz uebel: %@ should have a node for %@", edge.description(), edge.valueForKey(*"startNodeId"_s));
        return;
    }
    const VIZRouteEdge inserted = start.addStartEdge(edge);
    if (edge.stopNode().nodeId) {
        if (const VIZRouteNode stop = nodeForNodeId(*edge.stopNode().nodeId))
            inserted.setStopNode(stop);
    }
}

bool VIZRouteTile::setFileContents(const String& contents)
{
    auto section = RouteTextSection::None;
    bool expectingNames = false;
    Ref<Array> names;
    auto lines = contents.componentsSeparatedByString(VIZMapTile::lineSep());
    for (const auto& element : lines->elements()) {
        auto* line = as<String>(element.get());
        Ref<String> className, listName;
        if (!expectingNames && readTextTileHeader(*line, className, listName)) {
            section = sectionForClassName(*className);
            expectingNames = true;
            continue;
        }
        if (expectingNames) {
            names = line->componentsSeparatedByString(VIZMapTile::fieldSep());
            expectingNames = false;
            continue;
        }
        if (!names || line->length() == 0)
            continue;
        auto words = line->componentsSeparatedByString(VIZMapTile::fieldSep());
        if (section == RouteTextSection::Nodes) {
            VIZNode node(Point {});
            ValuesInto<VIZNode> into(node);
            importFromWords(into, *words, *names, this);
            insertVIZNode(node);
        } else if (section == RouteTextSection::Edges) {
            VIZEdge edge;
            ValuesInto<VIZEdge> into(edge);
            importFromWords(into, *words, *names, this);
            insertEdgeOfText(edge);
        }
    }
    return true;
}
