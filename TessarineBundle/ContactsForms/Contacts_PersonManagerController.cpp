/*
 * Searches memberships of persons in companies by the choices made in four lists, and passes the
 * selected results to export, viewer and import. The search turns each list with a selection into
 * one criterion, joins them with the condition that the membership is still running, and sets the
 * result on the data source before fetching. Export reads its rows back through ownValueForKey, so
 * it works on the selection at that moment. Both imports share one path that differs only in the
 * function passed in.
 */
#include "TessarineBundle/ContactsForms/Contacts_PersonManagerController.h"

#include "Baserik/Errors/SRErrorManager.h"
#include "Baserik/Logging/SRLog.h"
#include "Entavo/DisplayGroups/OVDataSource.h"
#include "Entavo/DisplayGroups/OVDisplayGroup.h"
#include "Entavo/Qualifiers/OVQualifier.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Gui/Application/Application.h"
#include "TessarineBundle/Contacts/Logic/ContactsDisplayGroups.h"
#include "TessarineBundle/Contacts/Logic/NewsletterImport.h"
#include "TessarineBundle/ContactsForms/ContactsExportPanel.h"
#include "TessarineBundle/ContactsForms/ContactsSearchForm.h"

// The strings are the names under which actions and outlets are reached from the form's markup, so
// renaming a C++ method alone leaves the markup working, while changing a string does not.
DEFINE_CLASS(Contacts_PersonManagerController, NativeSuperController,
    c.method("fetch:", &Contacts_PersonManagerController::fetch);
    c.method("exportCSV:", &Contacts_PersonManagerController::exportCSV);
    c.method("contactDoubleClicked:", &Contacts_PersonManagerController::contactDoubleClicked);
    c.method("importCSV:", &Contacts_PersonManagerController::importCSV);
    c.method("importDelCSV:", &Contacts_PersonManagerController::importDelCSV);
    c.keySetter("setTableView:", &Contacts_PersonManagerController::setTableView);
    c.keySetter("setCompanyCategoryDisplayGroup:", &Contacts_PersonManagerController::setCompanyCategoryDisplayGroup);
    c.keySetter("setPersonCategoryDisplayGroup:", &Contacts_PersonManagerController::setPersonCategoryDisplayGroup);
    c.keySetter("setCompanyContactDisplayGroup:", &Contacts_PersonManagerController::setCompanyContactDisplayGroup);
    c.keySetter("setRoleDisplayGroup:", &Contacts_PersonManagerController::setRoleDisplayGroup);
    c.keySetter("setContactClassDisplayGroup:", &Contacts_PersonManagerController::setContactClassDisplayGroup););

namespace {

// The objects chosen in the list; nil for none.
Ref<Array> chosenIn(const WeakRef<OVDisplayGroup>& list)
{
    // An unconnected list and an empty selection both come out as nil, so callers need a single
    // test.
    auto chosen = list ? list->selectedObjects() : nullptr;
    return chosen && chosen->count() > 0 ? chosen : nullptr;
}

// The memberships whose to-many value at the key holds any of the chosen objects.
void addChosenCriterion(MutableArray& criteria, const char* key, const WeakRef<OVDisplayGroup>& list)
{
    // A list without a selection adds nothing and so does not narrow the search, instead of
    // matching no membership at all.
    if (auto chosen = chosenIn(list))
        criteria.addObject(OVKeyArrayQualifier::qualifierWithKey(*String::withUTF8(key), false, chosen).get());
}

} // namespace

// The criteria are joined by AND, while the choices inside one list are alternatives. With one
// person category and two roles chosen, a membership needs that category, either of the roles and
// an empty "to"; with nothing chosen, only the empty "to" remains and all current memberships
// qualify.
void Contacts_PersonManagerController::fetch(Object*)
{
    OVDisplayGroup* contacts = companyContactDisplayGroup_.get();
    if (!contacts || !contacts->dataSource())
        return;
    auto criteria = MutableArray::array();
    addChosenCriterion(*criteria, "backTo_Company_company_contacts.companyCategories", companyCategoryDisplayGroup_);
    addChosenCriterion(*criteria, "personCategories", personCategoryDisplayGroup_);
    // Roles are compared by ID, not by object as the other lists are: the txobjectId of each
    // chosen role is collected and the membership's roleId must be among them.
    if (auto roles = chosenIn(roleDisplayGroup_)) {
        auto keys = MutableArray::array();
        for (const auto& role : roles->elements())
            keys->addObject(role->valueForKey(*"txobjectId"_s).get());
        criteria->addObject(OVInQualifier::qualifierWithKey(*"roleId"_s, keys).get());
    }
    addChosenCriterion(*criteria, "backTo_Company_company_contacts.contactClasses", contactClassDisplayGroup_);
    // Only memberships that have not ended.
    criteria->addObject(OVKeyIsNullQualifier::qualifierWithKey(*"to"_s).get());
    auto qualifier = OVAndQualifier::qualifierWithQualifierArray(*criteria);
    SRLog("fetch %@", qualifier.get());
    // The qualifier must be on the data source before the fetch, which would otherwise run with
    // the former conditions.
    contacts->dataSource()->setAuxiliaryQualifier(qualifier.get());
    contacts->fetch();
}

Ref<Object> Contacts_PersonManagerController::ownValueForKey(const String& key)
{
    // The selection is read at each request and not stored, so the template gets the rows selected
    // when it asks. Other keys go to the base class.
    if (key.isEqualToString(&*"selectedCompanyContacts"_s)) {
        OVDisplayGroup* contacts = companyContactDisplayGroup_.get();
        return contacts ? Ref<Object>(contacts->selectedObjects()) : nullptr;
    }
    return NativeSuperController::ownValueForKey(key);
}

void Contacts_PersonManagerController::exportCSV(Object*)
{
    // This tests the same group that ownValueForKey reads for the template, so an export does not
    // start with an empty list.
    if (!chosenIn(companyContactDisplayGroup_)) {
        Application::beep();
        return;
    }
    exportContacts(ContactsExportTemplates::personManager, this, {"Export", "Export Persons", "csv"}, ContactsExportEncoding::UTF8);
}

void Contacts_PersonManagerController::contactDoubleClicked(Object*)
{
    // The rows are memberships, so the key "person" leads from each selected one to the object to
    // open.
    openSelectedObjectsViewer(*this, companyContactDisplayGroup_.get(), "person");
}

void Contacts_PersonManagerController::importCSV(Object*) { runImport(NewsletterImport::correctFile); }

void Contacts_PersonManagerController::importDelCSV(Object*) { runImport(NewsletterImport::removeFile); }

void Contacts_PersonManagerController::runImport(NewsletterImport (*import)(const String& path, OVEditingContext& context))
{
    OVDisplayGroup* contacts = companyContactDisplayGroup_.get();
    OVEditingContext* context = contactsContextOf(contacts);
    // Without an editing context the user is not asked for a file, since there would be nowhere to
    // import it. No chosen file ends the import silently.
    auto path = context ? chosenContactsImportFile("Personen importieren", "csv") : nullptr;
    if (!path)
        return;
    auto imported = import(*path, *context);
    // Only a refusal is reported; an import without one shows no message here.
    if (imported.refusal)
        SRErrorManager::inputMessage(*imported.refusal);
}
