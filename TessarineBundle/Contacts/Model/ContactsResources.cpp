/*
 * Fills an editing context with the meta rows of one module, saves them and turns the result into
 * three texts. One row builder passes through all the add functions, and the translations and form
 * descriptions are read back from it at the end. The export obeys static settings of two classes,
 * which are changed after the save and put back on leaving.
 */
#include "TessarineBundle/Contacts/Model/ContactsResources.h"

#include "Entavo/ChangePropagation/OVApplicationContext.h"
#include "Entavo/DatabaseContexts/OVDatabaseEditingContext.h"
#include "Entavo/Exchange/OVObjectXMLExchange.h"
#include "Entavo/MetaModel/TXClassDescription.h"
#include "Entavo/MetaObjects/TXApplication.h"
#include "Entavo/MetaObjects/TXModule.h"
#include "Platform/Core/PropertyLists/PropertyList.h"
#include "Platform/Core/Runtime/ScopeGuard.h"
#include "Platform/Core/Values/String.h"
#include "TessarineBundle/Contacts/Model/ContactsMetaRows.h"

ContactsResourceTexts makeContactsResources(OVDatabaseEditingContext& context)
{
    // The same application row as the main bundle's, found again by its identification.
    auto application = context.createApplication(*"Tessarine"_s);
    application->forceValue("Tessarine.Application"_s.get(), "identification"_s.get());
    auto module = context.createModule(*"Contacts"_s);
    module->forceValue("Contacts.Module"_s.get(), "identification"_s.get());
    context.addModuleToApplication(*module, *application);

    // The order matters where a function looks a class up by name: addTaxAndTelecommunicationRows
    // asks for "Business", so the call that adds that class has to come before it.
    ContactsMetaRows rows(context, *module);
    addCompanyRows(rows);
    addPersonRows(rows);
    addCountryRows(rows);
    addTaxAndTelecommunicationRows(rows);
    addCompanySearchRows(rows);
    addEventRows(rows);
    addEmployeeRows(rows);
    addAbsenceFormRows(rows);
    addFileDepotRows(rows);
    addLocalityRows(rows);
    addFileDepotFormRows(rows);
    addMailRows(rows);
    addCalendarRows(rows);
    addTelecommunicationKindsForm(rows);
    addLocationFormRows(rows);
    addProceedingRows(rows);
    addObjectLinkRows(rows);
    addZipRegionRows(rows);
    addPersonManagerRows(rows);
    addPersonNameIndex(rows);
    addFileDepotPageRows(rows);
    addContactVehicleKindRows(rows);
    addCalendarExchangeRows(rows);
    addPersonPageRows(rows);
    addCompanyPageRows(rows);
    addCompanyIdentRows(rows);
    addRoleAndPersonCategoryForms(rows);
    addPartnerLinkRows(rows);
    addCompanyDetailRows(rows);
    addMeetingRows(rows);
    addCalendarPageRows(rows);
    addContactClassRows(rows);
    rows.forgetTimesOfChange();
    context.saveChanges();

    // The flag is static and outlives this call, so its value is read before it is overwritten.
    // The guard puts it back even when an export throws, and resets the module list to null.
    const bool exportedAll = TXClassDescription::exportImportAll();
    TXClassDescription::setExportImportAll(false);
    TXApplication::setExportModules(Array::withObjects({module}).get());
    ScopeGuard restore([&] {
        TXClassDescription::setExportImportAll(exportedAll);
        TXApplication::setExportModules(nullptr);
    });
    ContactsResourceTexts texts;
    // The root object is the application, not the module, so this has to run while the settings
    // above still limit the export.
    texts.model = OVObjectXMLExchange::xmlRepresentationForObjects(*Array::withObjects({application}), nullptr, &OVApplicationContext::uniqueDic());
    texts.translations = OVObjectXMLExchange::xmlRepresentationForObjects(rows.translations(), nullptr, &OVApplicationContext::uniqueDic());
    texts.forms = PropertyList::openStepText(&rows.descriptions());
    return texts;
}
