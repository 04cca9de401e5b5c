/*
 * Runs a file search from the form's fields and exports the selected results. The search itself is
 * done by fetchStoredFiles, which gets the list to fill together with the raw controls and reads
 * the criteria from them. For the export, this controller is passed as the source of values, and
 * the template's request for "files" comes back to ownValueForKey. Nothing is stored between calls
 * apart from the weak outlets, so each action works from what the form shows at that moment.
 */
#include "TessarineBundle/ContactsForms/Contacts_FilesController.h"

#include "Entavo/DisplayGroups/OVDataSource.h"
#include "Entavo/DisplayGroups/OVDisplayGroup.h"
#include "Entavo/EditingContexts/OVEditingContext.h"
#include "Entavo/Objects/OVObject.h"
#include "Entavo/Qualifiers/OVQualifier.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Gui/Application/Application.h"
#include "Platform/Gui/Application/Workspace.h"
#include "Platform/Gui/Controls/Button.h"
#include "Platform/Gui/Controls/TextField.h"
#include "TessarineBundle/Contacts/Logic/ContactsExport.h"
#include "TessarineBundle/Contacts/Logic/ContactsFileSearch.h"
#include "TessarineBundle/Contacts/Logic/ContactsMessages.h"
#include "TessarineBundle/Contacts/Logic/Contacts_Company.h"
#include "TessarineBundle/ContactsForms/ContactsExportPanel.h"
#include "TessarineBundle/ContactsForms/ContactsSearchForm.h"

DEFINE_CLASS(Contacts_FilesController, NativeSuperController,
    c.method("fetch:", &Contacts_FilesController::fetch);
    c.method("exportCSV:", &Contacts_FilesController::exportCSV);
    c.method("doubleClicked:", &Contacts_FilesController::openInspector);
    c.method("openInspector:", &Contacts_FilesController::openInspector);
    c.method("clear:", &Contacts_FilesController::clear);
    c.keySetter("setBusinessDisplayGroup:", &Contacts_FilesController::setBusinessDisplayGroup);
    c.keySetter("setCompanyDisplayGroup:", &Contacts_FilesController::setCompanyDisplayGroup);
    c.keySetter("setCategoryDisplayGroup:", &Contacts_FilesController::setCategoryDisplayGroup);
    c.keySetter("setEmployeeDisplayGroup:", &Contacts_FilesController::setEmployeeDisplayGroup);
    c.keySetter("setFileDisplayGroup:", &Contacts_FilesController::setFileDisplayGroup);
    c.keySetter("setNameField:", &Contacts_FilesController::setNameField);
    c.keySetter("setMyOnlySwitch:", &Contacts_FilesController::setMyOnlySwitch);
    c.keySetter("setWithoutFolderSwitch:", &Contacts_FilesController::setWithoutFolderSwitch););

// Needs the outlets already connected, as the default business, the search field and the switch
// are each set up once here.
void Contacts_FilesController::awakeFromSleep()
{
    if (OVDisplayGroup* businesses = businessDisplayGroup_.get())
        Contacts_Business::forceDefaultBusinessOnDisplayGroup(*businesses);
    prepareContactsSearchForm(*this, nullptr, {nameField_.get()});
    // Switched on at opening, so the first search is not limited by this switch until someone
    // turns it off.
    if (Button* outside = withoutFolderSwitch_.get())
        outside->setState(OnState);
}

void Contacts_FilesController::fetch(Object*)
{
    // The flag is true only when the switch exists and is off. A switch that is on and a form
    // without the switch both pass false, so leaving the switch out of a form does not narrow its
    // search.
    if (OVDisplayGroup* files = fileDisplayGroup_.get())
        fetchStoredFiles(*files, categoryDisplayGroup_.get(), nameField_.get(), myOnlySwitch_.get(),
            withoutFolderSwitch_ && withoutFolderSwitch_->state() == OffState, employeeDisplayGroup_.get(), companyDisplayGroup_.get());
}

void Contacts_FilesController::openInspector(Object*)
{
    openSelectedObjectsViewer(*this, fileDisplayGroup_.get());
}

// Puts an empty array in the list and leaves the search fields as they are.
void Contacts_FilesController::clear(Object*)
{
    if (OVDisplayGroup* files = fileDisplayGroup_.get())
        files->setObjectArray(Array::array().get());
}

Ref<Object> Contacts_FilesController::ownValueForKey(const String& key)
{
    if (!key.isEqualToString(&*"files"_s))
        return NativeSuperController::ownValueForKey(key);
    OVDisplayGroup* files = fileDisplayGroup_.get();
    // Answers with the selection, not the whole list: with 3 of 20 files selected the template
    // gets 3. Without a list the answer is null.
    return files ? Ref<Object>(files->selectedObjects()) : nullptr;
}

void Contacts_FilesController::exportCSV(Object*)
{
    // The path is asked for before the text is filled, so cancelling ends here, silently and with
    // no work done.
    auto path = ContactsExportPanel {"Export", "Journal", "csv", "csv"}.chosenPath();
    if (!path)
        return;
    auto text = filledContactsExport(ContactsExportTemplates::files, this);
    // The selection is not tested beforehand. When no text comes back, the beep is the only sign
    // and no file is written.
    if (!text) {
        Application::beep();
        return;
    }
    // A failed write is reported with the path and returns, so the desktop is not asked to open a
    // file that was not written.
    if (!writeContactsExport(*text, *path, ContactsExportEncoding::UTF8).written) {
        reportContactsMessage("Contacts_52", {path.get()});
        return;
    }
    Workspace::openFile(*path);
}
