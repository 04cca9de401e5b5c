// Dragging nodes out of a bound outline and dropping objects into it.

#include "Appterra/Desktop/Associations/FBObjectIDPasteboard.h"
#include "Appterra/Desktop/Outlines/FBOutlineItem.h"
#include "Appterra/Desktop/Outlines/FBOutlineLevel.h"
#include "Appterra/Desktop/Outlines/FBOutlineViewAssociation.h"
#include "Baserik/Logging/SRLog.h"
#include "Entavo/EditingContexts/OVEditingContext.h"
#include "Entavo/Identities/OVObjectID.h"
#include "Entavo/Model/OVEntity.h"
#include "Entavo/Model/OVRelationship.h"
#include "Entavo/Objects/OVObject.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Values/Data.h"
#include "Platform/Core/Values/String.h"

bool FBOutlineViewAssociation::outlineViewWriteItemsToPasteboard(OutlineView*, Array* items, Pasteboard* pasteboard)
{
    // Items that are not nodes, or nodes without an object, are skipped below and do not stop the
    // drag.
    if (!items || !pasteboard)
        return false;
    Array::Elements objects;
    for (const Ref<Object>& item : *items) {
        if (auto* node = as<FBOutlineItem>(item.get()); node && node->object())
            objects.emplace_back(node->object());
    }
    Ref<String> type = String::withUTF8(OVObjectIDPboardType);
    // The type has to be declared before its data is set, because a pasteboard takes data only for
    // declared types.
    pasteboard->declareTypes(*Array::withObjects({type}), nullptr);
    pasteboard->setData(archivedObjectIDsOfObjects(*Array::withElements(std::move(objects))).get(), *type);
    return true;
}

// The first object ID stands for the whole drag. Objects of another entity in a mixed drag are
// sorted out later, when insertObjectsIntoObject checks them one by one.
OVEntity* FBOutlineViewAssociation::draggedEntity(DraggingInfo& info) const
{
    Pasteboard* pasteboard = info.draggingPasteboard();
    Ref<Array> objectIDs = pasteboard ? objectIDsOnPasteboard(*pasteboard) : nullptr;
    OVEditingContext* context = editingContext();
    if (!objectIDs || objectIDs->isEmpty() || !context)
        return nullptr;
    Ref<OVObject> first = context->objectForObjectIDFetch(*as<OVObjectID>(objectIDs->firstObject()), true);
    return first ? first->entity() : nullptr;
}

// Three things must hold: the object's entity has a level, that level has targetReceptive set, and
// the dragged entity is the destination of the level's value relationship or inherits from it.
bool FBOutlineViewAssociation::isReceptive(OVObject* object, const OVEntity& dragged) const
{
    Dictionary* level = object ? progressDicForEntity(object->entity()) : nullptr;
    if (!level || !FBOutlineLevel(*level).targetReceptive())
        return false;
    Ref<OVRelationship> valueRelationship = valueRelationshipForEntity(object->entity());
    OVEntity* destination = valueRelationship ? valueRelationship->destinationEntity() : nullptr;
    return destination && dragged.isKindOfEntity(destination);
}

unsigned FBOutlineViewAssociation::outlineViewValidateDropProposedItemProposedChildIndex(
    OutlineView* outlineView, DraggingInfo* info, Object* item, long index)
{
    // Set even when the proposal is refused below; accepting the drop clears it.
    isDragging_ = true;
    // A negative index means a drop on the row itself rather than between its children, and is
    // refused.
    if (index < 0 || !info || !outlineView)
        return DragOperationNone;
    OVEntity* dragged = draggedEntity(*info);
    FBOutlineItem* proposed = nodeOf(item);
    if (!dragged || !proposed || !proposed->object())
        return DragOperationNone;
    FBOutlineItem* target = proposed;
    FBOutlineItem* passed = nullptr;
    // Climbs from the proposed node to the nearest ancestor that accepts the entity. The variable
    // passed trails one step behind, so after any climb it is the child of target on the path.
    // Running out of parents refuses the drop.
    while (!isReceptive(target->object(), *dragged)) {
        FBOutlineItem* parent = parentForItem(target);
        if (!parent || !parent->object())
            return DragOperationNone;
        passed = target;
        target = parent;
    }
    if (target == proposed)
        return DragOperationMove;
    long at = indexOfChildInItem(passed, target);
    bool topLevel = target->object() == selectedObject();
    // The drop is moved to just before the branch it came from: if passed is child 3 of target,
    // the new index is 3. An index that is not found becomes 0, and a null item addresses the top
    // level of the outline.
    outlineView->setDropItemDropChildIndex(topLevel ? nullptr : target, at < 0 ? 0 : at);
    return DragOperationMove;
}

bool FBOutlineViewAssociation::outlineViewAcceptDropItemChildIndex(OutlineView*, DraggingInfo* info, Object* item, long index)
{
    isDragging_ = false;
    Pasteboard* pasteboard = info ? info->draggingPasteboard() : nullptr;
    Ref<Array> objectIDs = pasteboard ? objectIDsOnPasteboard(*pasteboard) : nullptr;
    OVEditingContext* context = editingContext();
    if (!objectIDs || !context)
        return false;
    Ref<Array> objects = context->objectsForObjectIDs(*objectIDs);
    // Linking is all or nothing: without the full list no object is inserted.
    if (!objects) {
        SRLog("The dropped objects are not all found: nothing is linked");
        return false;
    }
    insertObjectsIntoItem(*objects, nodeOf(item), index);
    return true;
}
