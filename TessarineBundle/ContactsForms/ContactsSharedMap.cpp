/*
 * Connects the contacts forms with the shared map viewer in both directions. Going out, a list is
 * reduced to the objects with a valid position and handed to the viewer together with the form's
 * controller as its client. Coming back, picked identities are turned into objects in the editing
 * context of the form's own list.
 */
#include "TessarineBundle/ContactsForms/ContactsSharedMap.h"

#include "Baserik/Maps/SRMapNode.h"
#include "Entavo/DisplayGroups/OVDataSource.h"
#include "Entavo/DisplayGroups/OVDisplayGroup.h"
#include "Entavo/EditingContexts/OVEditingContext.h"
#include "Entavo/Identities/OVObjectID.h"
#include "Entavo/Model/OVEntity.h"
#include "Entavo/Objects/OVObject.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Values/Number.h"
#include "Platform/Gui/Application/Application.h"
#include "Quarivo/MapViewer/SRMapViewController.h"

namespace {

bool hasMapPosition(OVObject& object)
{
    // Both coordinates must be numbers; a single missing one means no position.
    auto x = as<Number>(object.x());
    auto y = as<Number>(object.y());
    return x && y && SRMapNode::isValidLocation(Point {x->doubleValue(), y->doubleValue()});
}

} // namespace

bool showOnSharedMap(const Array& objects, Object& client)
{
    // Filtering comes first, so that the viewer keeps its client and contents when there is
    // nothing to show.
    Array::Elements located;
    for (const auto& each : objects.elements())
        if (auto* object = as<OVObject>(each.get()); object && hasMapPosition(*object))
            located.push_back(each);
    if (located.empty()) {
        Application::beep();
        return false;
    }
    SRMapViewController& viewer = SRMapViewController::sharedController();
    viewer.setGenericMapViewClient(&client);
    // The reset must precede the adding, or it would also act on the objects just added.
    viewer.reset();
    viewer.displayMapAfterAddingPresentableObjects(Array::withElements(std::move(located)).get());
    return true;
}

Ref<Array> mapPickedObjectsOfGroup(OVDisplayGroup& group, Array* objectIDs)
{
    // The early return hands out this empty list too, so callers never get nil.
    auto picked = MutableArray::array();
    OVDataSource* source = group.dataSource();
    OVEditingContext* context = source ? source->editingContext() : nullptr;
    OVEntity* entity = source ? source->entity() : nullptr;
    if (!context || !entity || !objectIDs)
        return picked;
    for (const auto& element : objectIDs->elements()) {
        auto* objectID = as<OVObjectID>(element.get());
        auto object = objectID ? context->objectForObjectIDFetch(*objectID, true) : nullptr;
        // Identities that cannot be resolved and objects of a foreign entity are dropped silently.
        if (object && object->isKindOfEntity(entity))
            picked->addObject(object.get());
    }
    return picked;
}
