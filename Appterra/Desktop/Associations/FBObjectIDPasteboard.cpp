/*
 * Turns objects into an archive of their identities for the pasteboard and reads such archives
 * back. Reading goes through one chain: objectIDsOnPasteboard fetches the data,
 * objectFromDroppedArchive decodes it within the size bound, and objectIDsFromDroppedArchive
 * checks what came out. A failure at one stage reaches the caller as nil.
 */
#include "Appterra/Desktop/Associations/FBObjectIDPasteboard.h"

#include "Baserik/Archiving/SRArchiveException.h"
#include "Baserik/Archiving/SRSerializer.h"
#include "Baserik/Logging/SRLog.h"
#include "Entavo/Identities/OVObjectID.h"
#include "Entavo/Objects/OVObject.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Values/Data.h"
#include "Platform/Core/Values/String.h"
#include "Platform/Gui/Pasteboard/Pasteboard.h"

#include <algorithm>

const char* const OVObjectIDPboardType = "OVObjectIDPboardType";

Ref<Data> archivedObjectIDsOfObjects(const Array& objects)
{
    Ref<MutableArray> objectIDs = MutableArray::array();
    // Elements that are not an OVObject are left out, so the archive may hold fewer identities
    // than the array has elements.
    for (const Ref<Object>& element : objects)
        if (auto* object = as<OVObject>(element.get()))
            objectIDs->addObject(object->objectID());
    return SRSerializer::serializedObject(objectIDs.get());
}

Ref<Object> objectFromDroppedArchive(const Data* data)
{
    if (!data)
        return nullptr;
    // The length is checked before any decoding; data exactly at the bound is still read.
    if (data->length() > Pasteboard::MaximumPropertyListBytes) {
        SRLog("A dropped archive of %lu bytes is not read", data->length());
        return nullptr;
    }
    try {
        Ref<Object> object = SRDeserializer::deserializedObjectFromData(*data);
        if (!object)
            SRLog("Dropped data is no archive");
        return object;
    } catch (const SRArchiveException& error) {
        // Only archive exceptions become nil here; other exceptions pass on to the caller.
        SRLog("A dropped archive is damaged: %@", &error.reason());
        return nullptr;
    }
}

Ref<Array> objectIDsFromDroppedArchive(const Data* data)
{
    Ref<Object> object = objectFromDroppedArchive(data);
    auto* objectIDs = as<Array>(object.get());
    if (!objectIDs)
        return nullptr;
    // One foreign element refuses the whole array. An empty array passes, because all_of is true
    // for no elements, and is returned as an empty array, not nil.
    const bool onlyIdentities = std::all_of(objectIDs->begin(), objectIDs->end(), [](const Ref<Object>& element) {
        return as<OVObjectID>(element.get()) != nullptr;
    });
    if (!onlyIdentities) {
        SRLog("A dropped archive holds more than object identities; it is not taken");
        return nullptr;
    }
    return Ref<Array>(objectIDs);
}

Ref<Array> objectIDsOnPasteboard(Pasteboard& pasteboard)
{
    Ref<Data> data = pasteboard.dataForType(*String::withUTF8(OVObjectIDPboardType));
    return objectIDsFromDroppedArchive(data.get());
}
