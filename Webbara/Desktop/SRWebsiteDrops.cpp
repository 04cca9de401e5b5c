/*
 * Turns the identity strings on a pasteboard back into records of one editing context, passing
 * over what does not resolve.
 */
#include "Webbara/Desktop/SRWebsiteDrops.h"

#include "Entavo/EditingContexts/OVEditingContext.h"
#include "Entavo/Identities/OVObjectID.h"
#include "Entavo/Objects/OVObject.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Values/String.h"
#include "Platform/Gui/Pasteboard/Pasteboard.h"

bool isWebsiteObjectsPboardType(const String* type) { return type && type->isEqualToString(String::withUTF8(WebsiteObjectsPboardType).get()); }

std::vector<Ref<OVObject>> droppedWebsiteRecords(Pasteboard& pasteboard, OVEditingContext& context)
{
    std::vector<Ref<OVObject>> records;
    Ref<Object> dropped = pasteboard.propertyListForType(*String::withUTF8(WebsiteObjectsPboardType));
    // No property list, or one that is not an array, gives null here and so an empty result.
    auto* identities = as<Array>(dropped.get());
    if (!identities)
        return records;
    for (const auto& identity : identities->elements()) {
        // An element of another kind than String is passed on as null.
        Ref<OVObjectID> objectID = OVObjectID::objectIDWithStringRepresentation(as<String>(identity.get()));
        // The identity is tested before the lookup, so an unreadable one leaves a gap in neither
        // the result nor its order.
        if (Ref<OVObject> record = objectID ? context.objectForObjectID(*objectID) : nullptr)
            records.push_back(std::move(record));
    }
    return records;
}
