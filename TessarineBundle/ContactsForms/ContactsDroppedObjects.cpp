/*
 * Each entry of the dropped list passes through three stages, text, object ID and object of the
 * given context, and an entry failing at one of them is skipped. The result can therefore be
 * shorter than the drop, and it is empty when the pasteboard holds no array under the type.
 */
#include "TessarineBundle/ContactsForms/ContactsDroppedObjects.h"

#include "Entavo/EditingContexts/OVEditingContext.h"
#include "Entavo/Identities/OVObjectID.h"
#include "Entavo/Objects/OVObject.h"
#include "Platform/Gui/Pasteboard/Pasteboard.h"

std::vector<Ref<OVObject>> droppedObjects(Pasteboard& pasteboard, const String& type, OVEditingContext& context)
{
    std::vector<Ref<OVObject>> objects;
    Ref<Object> dropped = pasteboard.propertyListForType(type);
    auto* identities = as<Array>(dropped.get());
    if (!identities)
        return objects;
    for (const Ref<Object>& identity : identities->elements()) {
        Ref<OVObjectID> objectID = OVObjectID::objectIDWithStringRepresentation(as<String>(identity.get()));
        // The ID is tested before it is dereferenced, as a text may yield none.
        if (Ref<OVObject> object = objectID ? context.objectForObjectID(*objectID) : nullptr)
            objects.push_back(std::move(object));
    }
    return objects;
}
