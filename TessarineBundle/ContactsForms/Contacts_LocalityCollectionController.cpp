/*
 * Links a list of localities with a file import, a shared map and a viewer. For the map the
 * traffic runs both ways: showMap passes the selected localities and this controller as client,
 * and the map answers through selectObjectsWithObjectIDs and asks for the context through
 * editingContext. All of it works on the one display group, and without that group the import and
 * the map actions do nothing.
 */
#include "TessarineBundle/ContactsForms/Contacts_LocalityCollectionController.h"

#include "Baserik/Errors/SRErrorManager.h"
#include "Entavo/DisplayGroups/OVDataSource.h"
#include "Entavo/DisplayGroups/OVDisplayGroup.h"
#include "Entavo/Objects/OVObject.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Gui/Application/Application.h"
#include "Quarivo/FormWindows/FBMarkupController.h"
#include "TessarineBundle/Contacts/Logic/ContactsDisplayGroups.h"
#include "TessarineBundle/Contacts/Logic/LocalityImport.h"
#include "TessarineBundle/ContactsForms/ContactsExportPanel.h"
#include "TessarineBundle/ContactsForms/ContactsSharedMap.h"

DEFINE_CLASS(Contacts_LocalityCollectionController, NativeSuperController,
    c.method("importCSV:", &Contacts_LocalityCollectionController::importCSV);
    c.method("showMap:", &Contacts_LocalityCollectionController::showMap);
    c.method("showLocation:", &Contacts_LocalityCollectionController::showLocation);
    c.adopts<SRMapViewGenericClientProtocol>();
    c.keySetter("setLocalityDisplayGroup:", &Contacts_LocalityCollectionController::setLocalityDisplayGroup););

void Contacts_LocalityCollectionController::importCSV(Object*)
{
    OVDisplayGroup* localities = localityDisplayGroup_.get();
    if (!localities)
        return;
    auto path = chosenContactsImportFile("Datensaetze importieren", "csv");
    if (!path)
        return;
    auto imported = LocalityImport::importFile(*path, *localities);
    // Only a refusal is reported; an import that went through gives no message of its own.
    if (imported.refusal)
        SRErrorManager::inputMessage(*imported.refusal);
}

void Contacts_LocalityCollectionController::showMap(Object*)
{
    // Passing the controller itself is what lets the map call back with the objects picked there.
    if (OVDisplayGroup* localities = localityDisplayGroup_.get())
        showOnSharedMap(*localities->selectedObjects(), *this);
}

void Contacts_LocalityCollectionController::showLocation(Object*)
{
    OVDisplayGroup* localities = localityDisplayGroup_.get();
    auto* locality = localities ? as<OVObject>(localities->selectedObject()) : nullptr;
    Ref<OVObject> location = locality ? as<OVObject>(locality->valueForKey(*"location"_s)) : nullptr;
    FBMarkupController* form = formController();
    // One beep covers every gap: no list, no selected locality, a locality without a location, or
    // no form to open the viewer.
    if (!location || !form) {
        Application::beep();
        return;
    }
    form->openViewerForObject(location.get());
}

void Contacts_LocalityCollectionController::selectObjectsWithObjectIDs(Array* objectIDs)
{
    OVDisplayGroup* localities = localityDisplayGroup_.get();
    if (!localities)
        return;
    auto picked = mapPickedObjectsOfGroup(*localities, objectIDs);
    // When none of the picked objects belongs to this list, the present selection is kept instead
    // of being cleared.
    if (picked->count() > 0)
        localities->selectObjects(*picked);
}

// Takes the context from the list, so the map's client works in the same context as the localities
// shown.
OVEditingContext* Contacts_LocalityCollectionController::editingContext()
{
    return contactsContextOf(localityDisplayGroup_.get());
}
