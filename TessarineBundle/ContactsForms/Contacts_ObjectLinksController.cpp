/*
 * Serves a form's table of linked mails next to the link table its base class handles. Drops
 * arrive as objects, as file paths or as mails already read, and both kinds of new mail are first
 * turned into file objects in the links' editing context. Everything then passes through one
 * linking step that skips mails linked before. A drop this class cannot use goes on to the base
 * class, so each drop method decides first whether it is for the mail table.
 */
#include "TessarineBundle/ContactsForms/Contacts_ObjectLinksController.h"

#include "Baserik/Logging/SRLog.h"
#include "Entavo/DisplayGroups/OVDisplayGroup.h"
#include "Entavo/EditingContexts/OVEditingContext.h"
#include "Entavo/Identities/OVObjectID.h"
#include "Entavo/Objects/OVObject.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Notifications/NotificationCenter.h"
#include "Platform/Core/Defaults/UserDefaults.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Values/Data.h"
#include "Platform/Core/Values/Null.h"
#include "Platform/Core/Values/Number.h"
#include "Platform/Gui/Pasteboard/Pasteboard.h"
#include "Quarivo/Desktop/ObjectBrowserItem.h"
#include "Quarivo/Files/SRBlobManagerQuarivoExtension.h"
#include "TessarineBundle/Contacts/Logic/ContactsDisplayGroups.h"
#include "TessarineBundle/Contacts/Logic/Contacts_File.h"
#include "TessarineBundle/ContactsForms/ContactsDroppedObjects.h"

#include <filesystem>

// "showEmailInspector:" is also named in awakeFromSleep as the table's modifier action, so the two
// strings have to match.
DEFINE_CLASS(Contacts_ObjectLinksController, Contacts_TableViewController,
    c.method("mailIntermediateDoubleClicked:", &Contacts_ObjectLinksController::mailIntermediateDoubleClicked);
    c.method("showEmailInspector:", &Contacts_ObjectLinksController::showEmailInspector);
    c.keySetter("setIntermediateDisplayGroup:", &Contacts_ObjectLinksController::setIntermediateDisplayGroup);
    c.keySetter("setEmailTableView:", &Contacts_ObjectLinksController::setEmailTableView););

namespace {

// Answers nil for a row that is no object and for a link without a mail.
Ref<OVObject> mailOf(Object* link)
{
    auto* row = as<OVObject>(link);
    return row ? Ref<OVObject>(as<OVObject>(nilForNull(row->valueForKey(*"email"_s)).get())) : nullptr;
}

} // namespace

size_t Contacts_ObjectLinksController::maximumLinkedMailSize()
{
    // The setting counts bytes. A missing, zero or negative value falls back to 25 * 1024 * 1024 =
    // 26214400 bytes.
    const int set = UserDefaults::standardUserDefaults().integerForKey(*"MaximumLinkedMailSize"_s);
    return set > 0 ? static_cast<size_t>(set) : 25u * 1024 * 1024;
}

void Contacts_ObjectLinksController::awakeFromSleep()
{
    if (FormTableView* table = view())
        table->setDragAndDropHandler(this);
    // Both tables get this object as their drop handler, which is why the drop methods below
    // compare the table they are given with emailTableView_.
    if (FormTableView* mails = emailTableView_.get()) {
        mails->setDragAndDropHandler(this);
        mails->setControlShiftDoubleAction(Selector("showEmailInspector:"));
        mails->setModifierActionTarget(this);
    }
}

OVObject* Contacts_ObjectLinksController::selectedMail() const
{
    return intermediateDisplayGroup_ ? mailOf(intermediateDisplayGroup_->selectedObject()).get() : nullptr;
}

void Contacts_ObjectLinksController::mailIntermediateDoubleClicked(Object*)
{
    if (Ref<OVObject> mail {selectedMail()})
        openFile(Contacts_File::blobManager(), *mail);
}

void Contacts_ObjectLinksController::showEmailInspector(Object*)
{
    Ref<OVObject> mail(selectedMail());
    Ref<OVObjectID> objectID(mail ? mail->objectID() : nullptr);
    // Without a selected mail or an object ID nothing is posted, since the ID is all that
    // observers of the notification receive.
    if (!objectID)
        return;
    NotificationCenter::defaultCenter().postNotificationName(ObjectBrowserViewOpenViewerNotification, this,
        Dictionary::withEntries({{"objectID"_s, objectID}}).get());
}

size_t Contacts_ObjectLinksController::linkMails(const std::vector<Ref<OVObject>>& objects)
{
    OVDisplayGroup* links = intermediateDisplayGroup_.get();
    size_t handled = 0;
    for (const Ref<OVObject>& object : objects) {
        if (!links || !object->isKindOfEntityNamed(*"Contacts_EMail"_s))
            continue;
        // Counted before the test for duplicates: three mails dropped with one linked already
        // answer 3 and make two links. The caller reads 0 as a drop without mails, so a repeated
        // drop must still count as handled.
        ++handled;
        bool linked = false;
        // The rows are looked through afresh for each mail, so links made earlier in the same drop
        // are compared too. Mails are compared as objects, not by content.
        for (const Ref<Object>& each : links->displayedObjects().elements())
            linked = linked || mailOf(each.get()) == object;
        if (!linked && links->insert())
            if (auto* link = as<OVObject>(links->selectedObject()))
                link->takeValueForKey(object.get(), *"email"_s);
    }
    return handled;
}

// All or nothing: the first path that is no mail file, is too large or cannot be read gives nil,
// and the caller then leaves the whole drop to the base class. The extension is compared in upper
// case, so "a.eml" and "A.EML" both pass.
Ref<Dictionary> Contacts_ObjectLinksController::readMailFiles(const Array& paths) const
{
    auto mails = MutableDictionary::dictionary();
    for (const Ref<Object>& each : paths.elements()) {
        auto* path = as<String>(each.get());
        if (!path || !path->pathExtension()->uppercaseString()->isEqualToASCII("EML"))
            return nullptr;
        std::error_code error;
        // This overload reports a missing file through error and does not throw. The size is
        // tested before the contents are loaded, so an oversized file never reaches memory; one of
        // exactly the limit is still read.
        const auto size = std::filesystem::file_size(path->utf8(), error);
        if (error || size > maximumLinkedMailSize()) {
            SRLog("The mail %@ is not read: missing or above %@ bytes", path, Number::numberWithUnsignedLongLong(maximumLinkedMailSize()).get());
            return nullptr;
        }
        Ref<Data> bytes = Data::withContentsOfFile(*path);
        if (!bytes)
            return nullptr;
        mails->setObjectForKey(bytes.get(), *path);
    }
    // An empty list of paths gives nil as well, not an empty dictionary, so the caller has one
    // case to test.
    return mails->count() > 0 ? Ref<Dictionary>(mails) : nullptr;
}

void Contacts_ObjectLinksController::linkNewMails(const Dictionary& mails)
{
    OVEditingContext* context = contactsContextOf(intermediateDisplayGroup_.get());
    if (!context)
        return;
    // The mails have to exist in the links' context before a link can point to them; the viewers
    // open last, when the links are in place.
    Ref<Array> made = createFilesFromPathToEMLDataDic(Contacts_File::blobManager(), mails, *context);
    std::vector<Ref<OVObject>> objects;
    for (const Ref<Object>& each : made->elements())
        if (auto* mail = as<OVObject>(each.get()))
            objects.emplace_back(mail);
    linkMails(objects);
    openViewers(*made);
}

void Contacts_ObjectLinksController::tableViewConcludeDragWithPasteboardForPboardType(FormTableView* tableView, Pasteboard* pasteboard, String* type)
{
    OVEditingContext* context = contactsContextOf(intermediateDisplayGroup_.get());
    // The test for a nil table comes first because emailTableView_ may be nil too, and two nils
    // would compare as equal.
    if (!tableView || tableView != emailTableView_.get() || !context || !pasteboard || !type) {
        Contacts_TableViewController::tableViewConcludeDragWithPasteboardForPboardType(tableView, pasteboard, type);
        return;
    }
    if (type->isEqualToASCII(contactsObjectsPboardType)) {
        const size_t handled = linkMails(droppedObjects(*pasteboard, *type, *context));
        SRLog("%@ handled %@", this, Number::numberWithUnsignedLongLong(handled).get());
        // One mail among the objects is enough to end the drop here, and the others are then
        // ignored. With no mail at all it falls through to the base class below.
        if (handled > 0)
            return;
    } else if (type->isEqualToASCII(PasteboardType::Filenames)) {
        Ref<Object> dropped = pasteboard->propertyListForType(*type);
        auto* paths = as<Array>(dropped.get());
        if (Ref<Dictionary> mails = paths ? readMailFiles(*paths) : nullptr) {
            linkNewMails(*mails);
            return;
        }
    }
    Contacts_TableViewController::tableViewConcludeDragWithPasteboardForPboardType(tableView, pasteboard, type);
}

void Contacts_ObjectLinksController::tableViewReceiveDroppedMails(FormTableView* tableView, Dictionary* mails)
{
    if (tableView && tableView == emailTableView_.get() && mails)
        linkNewMails(*mails);
    else
        Contacts_TableViewController::tableViewReceiveDroppedMails(tableView, mails);
}
