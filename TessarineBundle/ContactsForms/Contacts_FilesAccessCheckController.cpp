/*
 * Fills a list with the files matching a category and a company, in one of two ways. With a user
 * chosen in the box, the matching files are worked out for that user and put into the list
 * directly; otherwise the list's own data source fetches them under the same conditions. A second
 * controller exports that list and supplies its content to the export through the key "files". The
 * two share no members and meet only in the display group each is given.
 */
#include "TessarineBundle/ContactsForms/Contacts_FilesAccessCheckController.h"

#include "Entavo/DisplayGroups/OVDataSource.h"
#include "Entavo/DisplayGroups/OVDisplayGroup.h"
#include "Entavo/EditingContexts/OVEditingContext.h"
#include "Entavo/Objects/OVObject.h"
#include "Entavo/Qualifiers/OVQualifier.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Runtime/Selector.h"
#include "Platform/Gui/Application/Application.h"
#include "TessarineBundle/Contacts/Logic/ContactsDisplayGroups.h"
#include "TessarineBundle/Contacts/Logic/ContactsFileAccessCheck.h"
#include "TessarineBundle/Contacts/Logic/ContactsFileSearch.h"
#include "TessarineBundle/Contacts/Logic/Contacts_Company.h"
#include "TessarineBundle/ContactsForms/ContactsExportPanel.h"
#include "TessarineBundle/ContactsForms/ContactsSearchForm.h"
#include "TessarineBundle/ContactsForms/ContactsUserBox.h"

// The double click and the button action are two names for one method, so a change to
// openInspector affects both.
DEFINE_CLASS(Contacts_FilesAccessCheckController, NativeSuperController,
    c.method("fetch:", &Contacts_FilesAccessCheckController::fetch);
    c.method("doubleClicked:", &Contacts_FilesAccessCheckController::openInspector);
    c.method("openInspector:", &Contacts_FilesAccessCheckController::openInspector);
    c.method("clear:", &Contacts_FilesAccessCheckController::clear);
    c.keySetter("setBusinessDisplayGroup:", &Contacts_FilesAccessCheckController::setBusinessDisplayGroup);
    c.keySetter("setFileDisplayGroup:", &Contacts_FilesAccessCheckController::setFileDisplayGroup);
    c.keySetter("setUserDisplayGroup:", &Contacts_FilesAccessCheckController::setUserDisplayGroup);
    c.keySetter("setCategoryDisplayGroup:", &Contacts_FilesAccessCheckController::setCategoryDisplayGroup);
    c.keySetter("setCompanyDisplayGroup:", &Contacts_FilesAccessCheckController::setCompanyDisplayGroup);
    c.keySetter("setUserComboBox:", &Contacts_FilesAccessCheckController::setUserComboBox););

DEFINE_CLASS(Contacts_FilesAccessCheckListController, NativeSuperController,
    c.method("exportCSV:", &Contacts_FilesAccessCheckListController::exportCSV);
    c.keySetter("setFileDisplayGroup:", &Contacts_FilesAccessCheckListController::setFileDisplayGroup););

void Contacts_FilesAccessCheckController::awakeFromSleep()
{
    if (OVDisplayGroup* businesses = businessDisplayGroup_.get())
        Contacts_Business::forceDefaultBusinessOnDisplayGroup(*businesses);
    // Runs at opening so that fetch can later match the box's choice against the same user group.
    fillContactsUserBox(userComboBox_.get(), userDisplayGroup_.get());
}

void Contacts_FilesAccessCheckController::fetch(Object*)
{
    OVDisplayGroup* files = fileDisplayGroup_.get();
    OVEditingContext* context = contactsContextOf(files);
    // The list has no test of its own: the code below relies on a context being found only when
    // there is a list.
    if (!context)
        return;
    auto* category = categoryDisplayGroup_ ? as<OVObject>(categoryDisplayGroup_->selectedObject()) : nullptr;
    auto* company = companyDisplayGroup_ ? as<OVObject>(companyDisplayGroup_->selectedObject()) : nullptr;
    auto conditions = MutableArray::array();
    // A category without a primary key adds no condition, as there would be no value to compare
    // categoryId with. It then counts as no category at all.
    if (category && category->primaryKey())
        conditions->addObject(OVKeyValueQualifier::qualifierWithKey(*"categoryId"_s, Selector("isEqualTo:"), category->primaryKey()).get());
    if (company)
        conditions->addObject(contactsLinkedFromQualifier(*company).get());
    // Conditions are joined with AND: category and company give two, either alone gives one. With
    // neither, the qualifier stays null and nothing is narrowed.
    Ref<OVQualifier> all = conditions->count() > 0 ? OVAndQualifier::qualifierWithQualifierArray(*conditions) : nullptr;
    if (OVObject* user = contactsUserChosenInBox(userComboBox_.get(), userDisplayGroup_.get())) {
        // This path bypasses the data source and leaves its auxiliary qualifier as it was. The
        // next fetch without a user sets it anew.
        files->setObjectArray(contactsFilesReadableByUser(*context, *user, all.get()).get());
        return;
    }
    // Set even when null, so the conditions of an earlier search do not linger. Qualifier and
    // requesting user both have to be in place before the fetch below.
    files->dataSource()->setAuxiliaryQualifier(all.get());
    context->setRequestingUser(nullptr);
    files->fetch();
}

void Contacts_FilesAccessCheckController::openInspector(Object*)
{
    openSelectedObjectsViewer(*this, fileDisplayGroup_.get());
}

// Empties the list only; the chosen user, category and company stay for the next fetch.
void Contacts_FilesAccessCheckController::clear(Object*)
{
    if (OVDisplayGroup* files = fileDisplayGroup_.get())
        files->setObjectArray(Array::array().get());
}

void Contacts_FilesAccessCheckListController::exportCSV(Object*)
{
    OVDisplayGroup* files = fileDisplayGroup_.get();
    // The selection merely opens the way to the export. With 40 files displayed and 1 selected,
    // all 40 are handed over, since "files" answers with the displayed ones.
    if (!files || files->selectedObjects()->count() == 0) {
        Application::beep();
        return;
    }
    exportContacts(ContactsExportTemplates::depotFiles, this, {"Export Contacts_Files (CSV)", "Debitoren exportieren", ""},
        ContactsExportEncoding::UTF8);
}

Ref<Object> Contacts_FilesAccessCheckListController::ownValueForKey(const String& key)
{
    if (!key.isEqualToString(&*"files"_s))
        return NativeSuperController::ownValueForKey(key);
    OVDisplayGroup* files = fileDisplayGroup_.get();
    // Hands out a new array, so the export works on the files displayed at this moment and not on
    // the group's own array.
    return files ? Ref<Object>(MutableArray::withArray(files->displayedObjects())) : nullptr;
}
