/*
 * Searches zip codes by their beginning and starts the import of region assignments. The class
 * definition registers the two actions and the three outlet setters by name; Return in the zip
 * field sends the same "fetch:" as a button would. A search narrows the position group through its
 * data source and then fetches it, while an import hands both groups to ZipRegionImport. Both
 * actions do nothing while a group they need is not connected.
 */
#include "TessarineBundle/ContactsForms/Contacts_ZipRegionsZipsController.h"

#include "Baserik/Errors/SRErrorManager.h"
#include "Entavo/DisplayGroups/OVDataSource.h"
#include "Entavo/DisplayGroups/OVDisplayGroup.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Gui/Controls/TextField.h"
#include "TessarineBundle/Contacts/Logic/ContactsQualifiers.h"
#include "TessarineBundle/Contacts/Logic/ZipRegionImport.h"
#include "TessarineBundle/ContactsForms/ContactsExportPanel.h"
#include "TessarineBundle/ContactsForms/ContactsSearchForm.h"

DEFINE_CLASS(Contacts_ZipRegionsZipsController, NativeSuperController,
    c.method("fetch:", &Contacts_ZipRegionsZipsController::fetch);
    c.method("importCSV:", &Contacts_ZipRegionsZipsController::importCSV);
    c.keySetter("setRegionDisplayGroup:", &Contacts_ZipRegionsZipsController::setRegionDisplayGroup);
    c.keySetter("setPositionDisplayGroup:", &Contacts_ZipRegionsZipsController::setPositionDisplayGroup);
    c.keySetter("setZipField:", &Contacts_ZipRegionsZipsController::setZipField););

void Contacts_ZipRegionsZipsController::awakeFromSleep() { sendActionOnReturn(*this, "fetch:", {zipField_.get()}); }

void Contacts_ZipRegionsZipsController::fetch(Object*)
{
    OVDisplayGroup* positions = positionDisplayGroup_.get();
    if (!positions || !positions->dataSource())
        return;
    auto text = zipField_ ? zipField_->stringValue() : nullptr;
    // A missing field, a missing text and a single character all end in the same message, and the
    // list stays as it was.
    if (!text || text->length() < 2) {
        SRErrorManager::errorIdent(*"Contacts_44"_s, *"TessarineBundle"_s);
        return;
    }
    // The qualifier has to be set before the fetch that uses it: "70" asks for "70*".
    positions->dataSource()->setAuxiliaryQualifier(contactsLikeQualifier(*"zip"_s, "%@*", *text).get());
    positions->fetch();
}

void Contacts_ZipRegionsZipsController::importCSV(Object*)
{
    OVDisplayGroup* regions = regionDisplayGroup_.get();
    OVDisplayGroup* positions = positionDisplayGroup_.get();
    if (!regions || !positions)
        return;
    auto path = chosenContactsImportFile("Datensaetze importieren", "csv");
    if (!path)
        return;
    auto imported = ZipRegionImport::importFile(*path, *regions, *positions);
    if (imported.refusal)
        SRErrorManager::inputMessage(*imported.refusal);
}
