// Edge generation of junction nodes: each edge runs from the node along one highway to the next
// junction, listing the highway nodes it passes.

#include "Mapestra/Entities/Edge.h"
#include "Mapestra/Entities/Highway.h"
#include "Mapestra/Entities/Node.h"

#include "Baserik/Logging/SRLog.h"
#include "Baserik/Numbers/SRNumberExtension.h"
#include "Entavo/EditingContexts/OVEditingContext.h"
#include "Entavo/Model/OVModel.h"
#include "Mapestra/Drawing/VIZMapPath.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Values/DecimalNumber.h"
#include "Platform/Core/Values/Null.h"
#include "Platform/Core/Values/Number.h"
#include "Platform/Core/Runtime/Key.h"

#include <vector>

namespace {

// Gives null both for a stored Null and for a value of another type, so callers check for null
// before they read elements.
Ref<Array> arrayForKey(OVObject& object, const String& key) { return as<Array>(nilForNull(object.valueForKey(key))); }

Ref<OVObject> objectForKey(OVObject& object, const String& key) { return as<OVObject>(nilForNull(object.valueForKey(key))); }

// A missing value or one that is no Number counts as 0, so an edge intermediate without
// "sortIndex" is treated as lying at position 0.
int32_t integerOf(Object* value)
{
    auto* number = as<Number>(nilForNull(value));
    return number ? number->intValue() : 0;
}

bool isTrue(Object* value)
{
    auto* number = as<Number>(nilForNull(value));
    return number && number->boolValue();
}

// Creates an object and puts it into the context in one step; null means that creation or
// insertion failed, so callers must stop before they link it to anything.
Ref<OVObject> insertedObjectOfEntity(OVEditingContext& context, const char* entityName)
{
    auto object = context.createObjectForEntity(context.model()->entityNamed(*String::withUTF8(entityName)).get());
    if (object && !context.insertObject(*object))
        return nullptr;
    return object;
}

// Compares by identity, not by equality. The list holds references, so the caller needs its own
// reference if it goes on using the object afterwards.
void removeFromList(std::vector<Ref<OVObject>>& list, const OVObject* object)
{
    std::erase_if(list, [object](const Ref<OVObject>& listed) { return listed.get() == object; });
}

} // namespace

// Looks through the node's start edges of the wanted direction for one that has an intermediate on
// the given way node, and returns the first hit. The direction has to match because a forward and
// a backward edge can pass the same way node. Null tells the caller to create an edge.
Ref<OVObject> Node::edgeFromNode(Node& node, OVObject& wayNode, bool forward)
{
    auto edges = arrayForKey(node, "startEdges"_key);
    for (const auto& element : edges ? edges->elements() : Array::Elements {}) {
        auto* edge = static_cast<OVObject*>(element.get());
        if (isTrue(edge->valueForKey("forward"_key).get()) != forward)
            continue;
        auto intermediates = arrayForKey(*edge, "edgeIntermediates"_key);
        for (const auto& intermediate : intermediates ? intermediates->elements() : Array::Elements {}) {
            if (objectForKey(*static_cast<OVObject*>(intermediate.get()), "backTo_HighwayNode_edgeIntermediates"_key).get() == &wayNode)
                return Ref<OVObject>(edge);
        }
    }
    return nullptr;
}

// Finds or creates the edge that leaves the node at ourIndex in the given direction, then brings
// its values and intermediates up to date. wayNodes must be one highway's intermediates in sorted
// order, and ourIndex must be the node's own position in them. Null makes generateEdges leave an
// existing edge on its drop list.
Ref<OVObject> Node::secureExistenceOfEdgeFromNode(Node& node, const Array& wayNodes, int32_t ourIndex, bool forward)
{
    const int32_t count = static_cast<int32_t>(wayNodes.count());
    // The neighbour identifies the edge: with way nodes A, B, C, D and ourIndex 1, forward looks
    // for an edge through C and backward for one through A. At either end of the highway there is
    // no neighbour and so no edge.
    const int32_t neighbourIndex = forward ? ourIndex + 1 : ourIndex - 1;
    if (neighbourIndex < 0 || neighbourIndex >= count) {
        SRLog("secureExistenceOfEdgeFromNode %@ wayNode %@ (%d) forward %d", &node, wayNodes.objectAtIndex(ourIndex), ourIndex, forward ? 1 : 0);
        SRLog("ourIndex %d/%d", ourIndex, count);
        SRLog("Returning nil!!");
        return nullptr;
    }
    auto* neighbour = static_cast<OVObject*>(wayNodes.objectAtIndex(neighbourIndex));
    auto highway = objectForKey(*neighbour, "backTo_Highway_intermediates"_key);
    auto kindName = highway ? as<String>(nilForNull(highway->valueForKey("highway"_key))) : nullptr;
    // An absent or unknown highway kind gives a negative number. The test comes before anything is
    // inserted, so a highway of unknown kind leaves no half-made edge behind.
    const int32_t kind = kindName ? VIZMapPath::waykindForString(*kindName) : -1;
    OVEditingContext* context = node.editingContext();
    if (kind < 0 || !context)
        return nullptr;

    // Reusing the edge keeps the object and its relationships over repeated runs; just the values
    // that differ are written again below.
    Ref<OVObject> edge = edgeFromNode(node, *neighbour, forward);
    if (!edge) {
        edge = insertedObjectOfEntity(*context, "Edge");
        if (!edge)
            return nullptr;
        node.addObjectToBothSidesOfRelationshipWithKey(edge.get(), "startEdges"_key, false, false);
    }
    auto* edgeObject = static_cast<Edge*>(edge.get());
    // edgeFromNode reads this flag, so it must be stored for the next run to find the edge again.
    edgeObject->takeChangedValue(Number::numberWithInt(forward ? 1 : 0).get(), "forward"_key);
    edgeObject->takeChangedValue(Number::numberWithInt(kind).get(), "kind"_key);
    // A limit the highway lacks is passed on as null, which clears a value the edge kept from an
    // earlier run.
    for (const char* limit : {"maxheight", "maxspeed", "maxweight"}) {
        auto key = String::withUTF8(limit);
        edgeObject->takeChangedValue(nilForNull(highway->valueForKey(*key)).get(), *key);
    }

    // The rows present before the walk are copied here. Rows still needed are taken off the list
    // during the walk, and what remains is detached after it.
    auto existing = arrayForKey(*edge, "edgeIntermediates"_key);
    std::vector<Ref<OVObject>> unused;
    for (const auto& element : existing ? existing->elements() : Array::Elements {})
        unused.emplace_back(static_cast<OVObject*>(element.get()));

    double length = 0;
    Ref<Node> previousNode;
    Ref<Node> lastNode;
    const int32_t step = forward ? 1 : -1;
    // index moves through the highway in the edge's direction while k counts up from 0 both ways,
    // so "sortIndex" runs outward from the start node. Going backward from index 2, the way nodes
    // 2, 1, 0 get k 0, 1, 2.
    for (int32_t index = ourIndex, k = 0; index >= 0 && index < count; index += step, ++k) {
        auto* wayNode = static_cast<OVObject*>(wayNodes.objectAtIndex(index));
        Ref<OVObject> reused;
        int matches = 0;
        for (const auto& candidate : unused) {
            // A row is reused if way node and position both agree. If a way node is inserted
            // behind the start, the later ones move from k to k + 1, and their old rows are
            // replaced rather than renumbered.
            if (objectForKey(*candidate, "backTo_HighwayNode_edgeIntermediates"_key).get() == wayNode
                && integerOf(candidate->valueForKey("sortIndex"_key).get()) == k) {
                // The first match is kept; further ones stay in the unused list and are removed
                // after the walk.
                if (!reused)
                    reused = candidate;
                ++matches;
            }
        }
        if (matches > 1)
            SRLog("Error: Node %@ should not have more than one EdgeIntermediate to waynode %@", &node, wayNode);
        if (reused) {
            removeFromList(unused, reused.get());
        } else {
            auto intermediate = insertedObjectOfEntity(*context, "EdgeIntermediate");
            if (!intermediate)
                return nullptr;
            // The row is linked to the edge and to the way node; edgeFromNode and the match above
            // read the way-node side to recognise it.
            edge->addObjectToBothSidesOfRelationshipWithKey(intermediate.get(), "edgeIntermediates"_key, false, false);
            wayNode->addObjectToBothSidesOfRelationshipWithKey(intermediate.get(), "edgeIntermediates"_key, false, false);
            intermediate->takeValueForKey(Number::numberWithInt(k).get(), &"sortIndex"_key);
        }
        auto passed = as<Node>(objectForKey(*wayNode, "backTo_Node_intermediates"_key));
        // The start node at k 0 has no predecessor, so adding begins with the second node: three
        // nodes passed give two distances.
        if (k > 0)
            length += distanceBetweenNode(previousNode.get(), passed.get());
        previousNode = passed;
        lastNode = passed;
        // The walk ends at the first other node that lies on more than one highway. The start node
        // is excluded, since as a junction it would end the walk at k 0. If no junction follows,
        // the walk reaches the highway's end and the edge stops there.
        if (passed.get() != &node && passed && integerOf(passed->valueForKey("numberOfHighwayNodes"_key).get()) > 1)
            break;
    }
    // Detaches rows for way nodes the edge no longer passes, as well as duplicates.
    for (const auto& intermediate : unused)
        edge->removeObjectFromBothSidesOfRelationshipWithKey(intermediate.get(), "edgeIntermediates"_key, false, false, false);
    edgeObject->takeChangedValue(decimalWithDouble(length).get(), "km"_key);
    // lastNode is where the walk stopped, a junction or the highway's end; it is null if that last
    // way node has no node, and then no stop is linked.
    if (lastNode)
        lastNode->addObjectToBothSidesOfRelationshipWithKey(edge.get(), "stopEdges"_key, false, false);
    return edge;
}

// Rebuilds the start edges by mark and sweep: the present edges go on a drop list, those confirmed
// by a highway are taken off it, and the rest are removed. A node on fewer than two highway nodes
// is no junction and loses its start edges; "isEdged" is set just at the end of the full pass.
void Node::generateEdges()
{
    if (integerOf(valueForKey("numberOfHighwayNodes"_key).get()) < 2) {
        removeAllStartEdges();
        return;
    }
    // Copied up front because the loop below adds to the same relationship.
    std::vector<Ref<OVObject>> edgesToDrop;
    if (auto edges = arrayForKey(*this, "startEdges"_key)) {
        for (const auto& edge : edges->elements())
            edgesToDrop.emplace_back(static_cast<OVObject*>(edge.get()));
    }
    auto intermediates = arrayForKey(*this, "intermediates"_key);
    for (const auto& element : intermediates ? intermediates->elements() : Array::Elements {}) {
        auto* intermediate = static_cast<OVObject*>(element.get());
        auto highway = as<Highway>(objectForKey(*intermediate, "backTo_Highway_intermediates"_key));
        // Skipping a highway here also removes its old edges from this node, as nothing takes them
        // off the drop list.
        if (!highway || !highway->isRoutableUnderCircumstances())
            continue;
        auto wayNodes = highway->sortedIntermediates();
        if (wayNodes->count() < 2)
            continue;
        // The identity search gives the node's position on this highway; the range test catches a
        // row that is not among the sorted ones.
        const auto index = static_cast<int32_t>(wayNodes->indexOfObjectIdenticalTo(intermediate));
        if (index < 0 || index >= static_cast<int32_t>(wayNodes->count()))
            continue;
        const bool oneway = isTrue(highway->valueForKey("oneway"_key).get());
        // The last way node has nothing ahead of it. On a two-way highway of five, a node at index
        // 2 gets a forward and a backward edge, one at index 4 a backward edge alone.
        if (index != static_cast<int32_t>(wayNodes->count()) - 1) {
            if (auto edge = secureExistenceOfEdgeFromNode(*this, *wayNodes, index, true)) {
                // A two-way edge stores null here, not 0, which also clears the mark when a
                // highway stops being one-way.
                static_cast<Edge*>(edge.get())->takeChangedValue(oneway ? Number::numberWithInt(1).get() : nullptr, "oneway"_key);
                removeFromList(edgesToDrop, edge.get());
            }
        }
        // One-way highways get no backward edge. If a highway has become one-way, its former
        // backward edge stays on the drop list and is removed below.
        if (!oneway && index > 0) {
            if (auto edge = secureExistenceOfEdgeFromNode(*this, *wayNodes, index, false)) {
                static_cast<Edge*>(edge.get())->takeChangedValue(nullptr, "oneway"_key);
                removeFromList(edgesToDrop, edge.get());
            }
        }
    }
    for (const auto& edge : edgesToDrop)
        removeObjectFromBothSidesOfRelationshipWithKey(edge.get(), "startEdges"_key, false, false, false);
    takeChangedValue(Number::numberWithInt(1).get(), "isEdged"_key);
}
