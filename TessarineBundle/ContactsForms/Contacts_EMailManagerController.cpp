/*
 * Searches the stored e-mails for a list and takes in mails dropped on it. A drop arrives either
 * as file paths, from which the mail files are picked out, or as a dictionary of mails. Both ways
 * end in receiveMails, which creates the e-mails, inserts them into the list and opens their
 * viewers. Drops and the Shift double click work only after awakeFromSleep has connected the table
 * to this controller.
 */
#include "TessarineBundle/ContactsForms/Contacts_EMailManagerController.h"

#include "Entavo/ChangePropagation/SRBlobServiceClient.h"
#include "Entavo/DisplayGroups/OVDataSource.h"
#include "Entavo/DisplayGroups/OVDisplayGroup.h"
#include "Entavo/EditingContexts/OVEditingContext.h"
#include "Entavo/Objects/OVObject.h"
#include "Entavo/Qualifiers/OVQualifier.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Values/Data.h"
#include "Platform/Gui/Application/Application.h"
#include "Platform/Gui/Controls/Button.h"
#include "Platform/Gui/Controls/TextField.h"
#include "Platform/Gui/Pasteboard/Pasteboard.h"
#include "Quarivo/Files/SRBlobManagerQuarivoExtension.h"
#include "Quarivo/FormWindows/FBMarkupController.h"
#include "TessarineBundle/Contacts/Logic/ContactsDisplayGroups.h"
#include "TessarineBundle/Contacts/Logic/ContactsFileSearch.h"
#include "TessarineBundle/Contacts/Logic/Contacts_File.h"
#include "TessarineBundle/ContactsForms/ContactsDroppedFiles.h"
#include "TessarineBundle/ContactsForms/ContactsSearchForm.h"

// The name "openInspector:" is also used as a selector in awakeFromSleep, so the two strings must
// stay the same.
DEFINE_CLASS(Contacts_EMailManagerController, NativeSuperController,
    c.adopts<FormTableViewDragAndDropHandler>();
    c.method("fetch:", &Contacts_EMailManagerController::fetch);
    c.method("openInspector:", &Contacts_EMailManagerController::openInspector);
    c.keySetter("setEmailDisplayGroup:", &Contacts_EMailManagerController::setEmailDisplayGroup);
    c.keySetter("setCategoryDisplayGroup:", &Contacts_EMailManagerController::setCategoryDisplayGroup);
    c.keySetter("setNameField:", &Contacts_EMailManagerController::setNameField);
    c.keySetter("setMyOnlySwitch:", &Contacts_EMailManagerController::setMyOnlySwitch);
    c.keySetter("setTableView:", &Contacts_EMailManagerController::setTableView););

void Contacts_EMailManagerController::awakeFromSleep()
{
    prepareContactsSearchForm(*this, nullptr, {nameField_.get()});
    if (Button* mine = myOnlySwitch_.get())
        mine->setState(OnState);
    if (FormTableView* table = tableView_.get()) {
        table->setDragAndDropHandler(this);
        // A Shift double click opens the e-mail's viewer, not its contents.
        table->setShiftDoubleAction(Selector("openInspector:"));
        // Directs the Shift action to this controller, which is where openInspector: is
        // registered.
        table->setModifierActionTarget(this);
    }
}

void Contacts_EMailManagerController::fetch(Object*)
{
    // The category and the two controls are handed over anew on each call, so a search takes them
    // as they stand at that moment. Without the list there is nothing to fill and nothing happens.
    if (OVDisplayGroup* emails = emailDisplayGroup_.get())
        fetchStoredFiles(*emails, categoryDisplayGroup_.get(), nameField_.get(), myOnlySwitch_.get(), false);
}

void Contacts_EMailManagerController::openInspector(Object*)
{
    openSelectedObjectsViewer(*this, emailDisplayGroup_.get());
}

Ref<Array> Contacts_EMailManagerController::acceptedPboardTypesInTableView(FormTableView*)
{
    return Array::withObjects({String::withUTF8(PasteboardType::Filenames)});
}

void Contacts_EMailManagerController::tableViewConcludeDragWithPasteboardForPboardType(FormTableView*, Pasteboard* pasteboard, String* type)
{
    // A missing pasteboard or type, or a property list that is no array, ends the drop without a
    // change.
    Ref<Object> dropped = pasteboard && type ? pasteboard->propertyListForType(*type) : nullptr;
    auto* paths = as<Array>(dropped.get());
    if (!paths)
        return;
    // Only mail files become e-mails here.
    ContactsDroppedPaths split = splitDroppedMailFiles(*paths);
    // The split gives the mails as a dictionary, the same form a mail program's drop has, so both
    // share receiveMails. Of two mail files and a picture, the two mails go on and the picture is
    // dropped.
    if (split.mails->count() > 0)
        receiveMails(*split.mails);
}

void Contacts_EMailManagerController::tableViewReceiveDroppedMails(FormTableView*, Dictionary* mails)
{
    if (mails)
        receiveMails(*mails);
}

void Contacts_EMailManagerController::receiveMails(const Dictionary& mails)
{
    OVDisplayGroup* emails = emailDisplayGroup_.get();
    // The new e-mails are created in the context of the list they are inserted into. That context
    // comes from the list, so having one also means that emails can be used below.
    OVEditingContext* context = contactsContextOf(emails);
    if (!context)
        return;
    Ref<Array> kept = createFilesFromPathToEMLDataDic(Contacts_File::blobManager(), mails, *context);
    if (!kept || kept->count() == 0)
        return;
    // Inserted directly and not by a fetch, so the category and the searched text are not applied
    // to them here. The viewers open after the list holds the e-mails.
    emails->insertObjects(*kept);
    if (FBMarkupController* form = formController())
        form->openViewersForObjects(*kept);
}
