/*
 * Turns the seek field, the switch and the chosen classes into a qualifier and lets the company
 * display group fetch with it. That group is the shared state: searching, adding, map, export and
 * import all read or change its contents or its selection. A map answer narrows the list with an
 * in-memory qualifier, which stays until the next fetch replaces it. The export templates get the
 * selection by key from this controller, through ownValueForKey.
 */
#include "TessarineBundle/ContactsForms/Contacts_CompaniesController.h"

#include "Baserik/Errors/SRErrorManager.h"
#include "Entavo/DisplayGroups/OVDataSource.h"
#include "Entavo/DisplayGroups/OVDisplayGroup.h"
#include "Entavo/EditingContexts/OVEditingContext.h"
#include "Entavo/Model/OVEntity.h"
#include "Entavo/Objects/OVObject.h"
#include "Entavo/Qualifiers/OVQualifier.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Defaults/UserDefaults.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Gui/Application/Application.h"
#include "Platform/Gui/Controls/Button.h"
#include "Platform/Gui/Controls/Matrix.h"
#include "Platform/Gui/Controls/TextField.h"
#include "Platform/Gui/Panels/SavePanel.h"
#include "TessarineBundle/Contacts/Logic/CompanyPropertyListImport.h"
#include "TessarineBundle/Contacts/Logic/ContactsCompanySearch.h"
#include "TessarineBundle/Contacts/Logic/ContactsDisplayGroups.h"
#include "TessarineBundle/Contacts/Logic/ContactsMessages.h"
#include "TessarineBundle/ContactsForms/ContactsSearchForm.h"
#include "TessarineBundle/ContactsForms/ContactsExportPanel.h"
#include "TessarineBundle/ContactsForms/ContactsSharedMap.h"

// The form's markup reaches the class through these names, so renaming one breaks the connection
// without a compile error. The action "import:" leads to importCompanies.
DEFINE_CLASS(Contacts_CompaniesController, NativeSuperController,
    c.method("fetch:", &Contacts_CompaniesController::fetch);
    c.method("extensiveSeekSwitchClicked:", &Contacts_CompaniesController::extensiveSeekSwitchClicked);
    c.method("add:", &Contacts_CompaniesController::add);
    c.method("showMap:", &Contacts_CompaniesController::showMap);
    c.keySetter("setContactClassDisplayGroup:", &Contacts_CompaniesController::setContactClassDisplayGroup);
    c.keySetter("setSeekField:", &Contacts_CompaniesController::setSeekField);
    c.method("exportVCF:", &Contacts_CompaniesController::exportVCF);
    c.method("exportCSV:", &Contacts_CompaniesController::exportCSV);
    c.method("import:", &Contacts_CompaniesController::importCompanies);
    c.adopts<SRMapViewGenericClientProtocol>();
    c.keySetter("setCompanyDisplayGroup:", &Contacts_CompaniesController::setCompanyDisplayGroup);
    c.keySetter("setExtensiveSeekSwitch:", &Contacts_CompaniesController::setExtensiveSeekSwitch);
    c.keySetter("setRadioMatrix:", &Contacts_CompaniesController::setRadioMatrix););

void Contacts_CompaniesController::awakeFromSleep()
{
    prepareContactsSearchForm(*this, radioMatrix_.get(), {seekField_.get()});
}

// Null means there is no seek field; an empty field gives an empty string.
// extensiveSeekSwitchClicked treats both alike.
Ref<String> Contacts_CompaniesController::seekText() const
{
    TextField* field = seekField_.get();
    return field ? field->stringValue() : nullptr;
}

// Collects the search from the controls, hands its qualifier to the data source and fetches. With
// case-sensitive searching on, the same qualifier is applied a second time, to the fetched
// companies.
void Contacts_CompaniesController::fetch(Object*)
{
    OVDisplayGroup* companies = companyDisplayGroup_.get();
    if (!companies)
        return;
    auto text = seekText();
    OVDisplayGroup* classes = contactClassDisplayGroup_.get();
    CompanyQuickSearch search;
    // The search holds plain pointers, so the local references to the text and to the selected
    // classes must live until the qualifier has been built.
    search.text = text.get();
    search.extensive = extensiveSeekSwitch_ && extensiveSeekSwitch_->state() == OnState;
    search.caseSensitive = UserDefaults::standardUserDefaults().boolForKey(*"SeekCaseSensitive"_s);
    auto selectedClasses = classes ? classes->selectedObjects() : nullptr;
    search.contactClasses = selectedClasses.get();
    // The radio buttons' first choice (tag 0) is any of the classes, the other all of them.
    search.allClasses = radioMatrix_ && radioMatrix_->selectedTag() != 0;
    auto qualifier = search.qualifier();
    // An earlier fetch specification is dropped, so that the auxiliary qualifier alone decides
    // what is fetched.
    companies->dataSource()->setFetchSpecification(nullptr);
    companies->dataSource()->setAuxiliaryQualifier(qualifier.get());
    // SQLite's LIKE ignores the case of ASCII letters: the group checks the fetched companies
    // again in memory, where the comparison respects it.
    companies->setQualifier(search.caseSensitive ? qualifier.get() : nullptr);
    // By now the group's qualifier has been replaced or cleared, which also lifts a filter left by
    // selectObjectsWithObjectIDs; otherwise the new results would still be limited to the
    // companies picked on the map.
    companies->fetch();
    // Counts what is displayed, not what was fetched: with case respected, a search for "bau" that
    // fetches only "Bau" ends up empty and is reported like a search without hits.
    if (companies->displayedObjects().count() == 0)
        SRErrorManager::errorIdent(*"Contacts_56"_s, *"TessarineBundle"_s);
}

void Contacts_CompaniesController::extensiveSeekSwitchClicked(Object*)
{
    auto text = seekText();
    // Repeats the search with the new setting only if there is text; with an empty field the click
    // leaves the list alone.
    if (text && text->length() > 0)
        fetch(nullptr);
}

void Contacts_CompaniesController::add(Object*)
{
    if (OVDisplayGroup* companies = companyDisplayGroup_.get())
        insertContactWithEmptyLocation(*companies);
}

void Contacts_CompaniesController::showMap(Object*)
{
    OVDisplayGroup* companies = companyDisplayGroup_.get();
    if (!companies) {
        Application::beep();
        return;
    }
    // The controller passes itself as the map's client, and the companies picked there come back
    // through selectObjectsWithObjectIDs.
    showOnSharedMap(*companies->selectedObjects(), *this);
}

Ref<Object> Contacts_CompaniesController::ownValueForKey(const String& key)
{
    // Both keys give the same list, the current selection, so the selection decides what an export
    // contains. Other keys go to the superclass.
    if (key.isEqualToString(&*"contacts"_s) || key.isEqualToString(&*"selectedContacts"_s)) {
        OVDisplayGroup* companies = companyDisplayGroup_.get();
        return companies ? Ref<Object>(companies->selectedObjects()) : nullptr;
    }
    return NativeSuperController::ownValueForKey(key);
}

void Contacts_CompaniesController::exportVCF(Object*)
{
    // Passing this lets the template ask the controller for its contacts by key.
    exportContacts(ContactsExportTemplates::vCard, this, {"Export", "Firmen exportieren", "vcf"}, ContactsExportEncoding::UTF8);
}

void Contacts_CompaniesController::exportCSV(Object*)
{
    OVDisplayGroup* companies = companyDisplayGroup_.get();
    // An empty selection beeps before any file is asked for.
    if (!companies || companies->selectedObjects()->count() == 0) {
        Application::beep();
        return;
    }
    exportContacts(ContactsExportTemplates::contacts, this, {"Export Contacts", "Kontakte exportieren", ""}, ContactsExportEncoding::UTF8);
}

void Contacts_CompaniesController::importCompanies(Object*)
{
    OVDisplayGroup* companies = companyDisplayGroup_.get();
    OVEditingContext* context = editingContext();
    // The context comes from the company group by way of editingContext, so this test also stands
    // for the group itself, which is dereferenced next. It relies on contactsContextOf giving no
    // context for a missing group.
    if (!context)
        return;
    // The cast only allows the displayed list to be held by a Ref; the list is not changed here.
    // The importer receives it together with the context.
    Ref<Array> displayed(const_cast<Array*>(&companies->displayedObjects()));
    auto path = chosenContactsImportFile("Kontakte importieren", "plist");
    if (!path)
        return;
    auto imported = CompanyPropertyListImport::importFile(*path, *context, *displayed);
    // A null list means that the file was refused and a reason is given; an empty list means that
    // it was read but brought no new companies, which passes without a message.
    if (!imported.newCompanies) {
        SRErrorManager::inputMessage(*imported.refusal);
        return;
    }
    if (imported.newCompanies->count() > 0)
        companies->insertObjects(*imported.newCompanies);
}

OVEditingContext* Contacts_CompaniesController::editingContext()
{
    return contactsContextOf(companyDisplayGroup_.get());
}

// Narrows the list to the companies picked on the map and selects them. Identities are first
// matched to objects of the group, and if none match, filter and selection stay untouched.
void Contacts_CompaniesController::selectObjectsWithObjectIDs(Array* objectIDs)
{
    OVDisplayGroup* companies = companyDisplayGroup_.get();
    if (!companies)
        return;
    auto objects = mapPickedObjectsOfGroup(*companies, objectIDs);
    if (objects->count() == 0)
        return;
    auto keys = MutableArray::array();
    // The qualifier compares "txobjectId" values, so the keys are gathered from the objects found
    // and not from the identities passed in.
    for (const auto& object : objects->elements())
        keys->addObject(object->valueForKey(*"txobjectId"_s).get());
    auto shown = OVInQualifier::qualifierWithKey(*"txobjectId"_s, keys);
    // The order matters: the filter takes effect with updateDisplayedObjects, and the selection
    // comes last so that it is made in the list as it is then shown.
    companies->setQualifier(shown.get());
    companies->updateDisplayedObjects();
    companies->selectObjects(*objects);
}
