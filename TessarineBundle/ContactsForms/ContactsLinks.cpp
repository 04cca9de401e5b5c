/*
 * Reads, makes and opens links, with contactsLinkDestination as the common way from a link to its
 * object. Making one goes through the list: an existing link is looked for first, then a row is
 * inserted, given its owner and tied to the destination. A destination that was linked already is
 * returned just like a newly linked one, so the caller cannot tell the two apart.
 */
#include "TessarineBundle/ContactsForms/ContactsLinks.h"

#include "Entavo/DisplayGroups/OVDisplayGroup.h"
#include "Entavo/Objects/OVObject.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Values/Null.h"
#include "Platform/Gui/Application/Application.h"
#include "Quarivo/Files/SRBlobManagerQuarivoExtension.h"
#include "Quarivo/FormWindows/FBMarkupController.h"
#include "TessarineBundle/Contacts/Logic/Contacts_File.h"

Ref<OVObject> contactsLinkDestination(OVObject& link)
{
    // A stored null is turned into nil first, so both an empty relationship and a value of another
    // class come back as nil.
    return Ref<OVObject>(as<OVObject>(nilForNull(link.valueForKey(*"backTo_TXObject_destinations"_s)).get()));
}

Ref<OVObject> contactsLinkObject(OVDisplayGroup& links, OVObject& owner, OVObject& object)
{
    Ref<OVObject> destination(&object);
    // A dropped link is resolved first: if link L leads to B and is dropped on C's list, C gets a
    // link of its own to B, not one to L.
    if (object.isKindOfEntityNamed(*"TXRelation"_s))
        destination = contactsLinkDestination(object);
    if (!destination)
        return nullptr;
    // Linked already: shown in this list, or made elsewhere (another page of the form) and not shown here.
    for (const Ref<Object>& each : links.allObjects())
        if (auto* link = as<OVObject>(each.get()); link && contactsLinkDestination(*link) == destination)
            return destination;
    if (owner.linkedObjectsForProperty(nullptr)->containsObject(destination.get()))
        return destination;
    if (!links.insert())
        return nullptr;
    // The new row is reached through the selection, so this relies on insert() leaving it
    // selected.
    auto* link = as<OVObject>(links.selectedObject());
    if (!link)
        return nullptr;
    // The list holds the link among the owner's; the link names its owner too, which its stored
    // row keeps.
    if (nilForNull(link->valueForKey(*"backTo_TXObject_sources"_s)).get() != &owner)
        link->takeValueForKey(&owner, *"backTo_TXObject_sources"_s);
    destination->addObjectToBothSidesOfRelationshipWithKey(link, *"destinations"_s);
    return destination;
}

void contactsOpenLinked(OVObject* link, FBMarkupController* form)
{
    Ref<OVObject> destination = link ? contactsLinkDestination(*link) : nullptr;
    // Stored files need no form to open, so this case comes before the test for one. A missing
    // link, a link leading nowhere, or another object without a form falls through to the beep.
    if (destination && destination->isKindOfEntityNamed(*"Contacts_File"_s))
        openFile(Contacts_File::blobManager(), *destination);
    else if (destination && form)
        form->openViewerForObject(destination.get());
    else
        Application::beep();
}
