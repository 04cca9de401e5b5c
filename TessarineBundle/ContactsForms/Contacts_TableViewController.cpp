/*
 * Turns what is dropped on a table into links from the selected owner, and opens what a link leads
 * to. A drop is handled by its pasteboard type: objects are linked directly, while files and mails
 * are first created as objects through the blob manager. All of them pass through linkObject,
 * which needs the relation group and a selected owner. Created files and mails are then opened in
 * viewers, provided there is a form controller.
 */
#include "TessarineBundle/ContactsForms/Contacts_TableViewController.h"

#include "Baserik/Logging/SRLog.h"
#include "Entavo/ChangePropagation/SRBlobServiceClient.h"
#include "Entavo/DisplayGroups/OVDataSource.h"
#include "Entavo/DisplayGroups/OVDisplayGroup.h"
#include "Entavo/EditingContexts/OVEditingContext.h"
#include "Entavo/Objects/OVObject.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Values/Null.h"
#include "Platform/Gui/Application/Application.h"
#include "Platform/Gui/Pasteboard/Pasteboard.h"
#include "Quarivo/Files/SRBlobManagerQuarivoExtension.h"
#include "Quarivo/FormWindows/FBMarkupController.h"
#include "TessarineBundle/Contacts/Logic/ContactsDisplayGroups.h"
#include "TessarineBundle/Contacts/Logic/Contacts_File.h"
#include "TessarineBundle/ContactsForms/ContactsDroppedObjects.h"
#include "TessarineBundle/ContactsForms/ContactsLinks.h"

DEFINE_CLASS(Contacts_TableViewController, NativeSuperController,
    c.adopts<FormTableViewDragAndDropHandler>();
    c.method("openInspector:", &Contacts_TableViewController::openInspector);
    c.method("objectDoubleClicked:", &Contacts_TableViewController::objectDoubleClicked);
    c.keySetter("setRelationDisplayGroup:", &Contacts_TableViewController::setRelationDisplayGroup);
    c.keySetter("setOwnerDisplayGroup:", &Contacts_TableViewController::setOwnerDisplayGroup);
    c.keySetter("setView:", &Contacts_TableViewController::setView););

void Contacts_TableViewController::awakeFromSleep()
{
    // Drops and Shift double clicks reach this controller only after these calls. The action name
    // must match the "openInspector:" registered above.
    if (FormTableView* table = view_.get()) {
        table->setDragAndDropHandler(this);
        table->setShiftDoubleAction(Selector("openInspector:"));
        table->setModifierActionTarget(this);
    }
}

// Null when the group is missing or nothing is selected, so callers must expect it.
OVObject* Contacts_TableViewController::selectedLink() const
{
    return relationDisplayGroup_ ? as<OVObject>(relationDisplayGroup_->selectedObject()) : nullptr;
}

// Opens the object at the far end of the link, not the link row itself. A missing selection,
// destination or form ends in a beep.
void Contacts_TableViewController::openInspector(Object*)
{
    OVObject* link = selectedLink();
    Ref<OVObject> destination = link ? contactsLinkDestination(*link) : nullptr;
    SRLog("openInspector %@", destination.get());
    FBMarkupController* form = formController();
    if (form && destination)
        form->openViewerForObject(destination.get());
    else
        Application::beep();
}

void Contacts_TableViewController::objectDoubleClicked(Object*) { contactsOpenLinked(selectedLink(), formController()); }

// Each type listed here has its branch in tableViewConcludeDragWithPasteboardForPboardType. A type
// added only here would be accepted and then dropped without effect.
Ref<Array> Contacts_TableViewController::acceptedPboardTypesInTableView(FormTableView*)
{
    return Array::withObjects({String::withUTF8(PasteboardType::Filenames), String::withUTF8(contactsObjectsPboardType),
        String::withUTF8(PasteboardType::FilesPromise)});
}

// Returns null when there is no relation group or no selected owner; linkDroppedFiles uses that to
// leave such a file's privileges and folder alone.
Ref<OVObject> Contacts_TableViewController::linkObject(OVObject& object)
{
    OVDisplayGroup* links = relationDisplayGroup_.get();
    auto* owner = ownerDisplayGroup_ ? as<OVObject>(ownerDisplayGroup_->selectedObject()) : nullptr;
    return links && owner ? contactsLinkObject(*links, *owner, object) : nullptr;
}

void Contacts_TableViewController::openViewers(const Array& objects)
{
    if (FBMarkupController* form = formController(); form && objects.count() > 0)
        form->openViewersForObjects(objects);
}

void Contacts_TableViewController::tableViewConcludeDragWithPasteboardForPboardType(FormTableView*, Pasteboard* pasteboard, String* type)
{
    // The context comes from the relation group, so new objects are made in the same context as
    // the links.
    OVEditingContext* context = contactsContextOf(relationDisplayGroup_.get());
    if (!context || !pasteboard || !type)
        return;
    SRLog("Dropped %@ on the links", type);
    if (type->isEqualToASCII(PasteboardType::FilesPromise)) {
        SRLog("Wow received %@", pasteboard->propertyListForType(*type).get());
    } else if (type->isEqualToASCII(contactsObjectsPboardType)) {
        // These objects exist already, so they are only linked; no viewers open as they do after
        // files and mails.
        for (const Ref<OVObject>& object : droppedObjects(*pasteboard, *type, *context))
            linkObject(*object);
    } else if (type->isEqualToASCII(PasteboardType::Filenames)) {
        Ref<Object> dropped = pasteboard->propertyListForType(*type);
        // The property list is used only if it is an array of paths; anything else is ignored.
        if (auto* paths = as<Array>(dropped.get()))
            linkDroppedFiles(*paths, *context);
    }
}

// The name hook is asked once with all the paths, so a subclass gives one answer for the whole
// drop, not one for each file.
void Contacts_TableViewController::linkDroppedFiles(const Array& paths, OVEditingContext& context)
{
    Ref<String> name = filenameForFilenames(paths);
    Ref<Array> files = createFilesFromFilenamesPropertyList(Contacts_File::blobManager(), paths, context, name.get());
    for (const Ref<Object>& each : files->elements()) {
        auto* file = as<OVObject>(each.get());
        if (!file || !linkObject(*file))
            continue;
        // The folder depends on the privileges: defaultFileFolder is asked only when
        // defaultPrivileges gave a value, so a subclass that wants a folder must return privileges
        // too. Both hooks are asked again for each linked file.
        if (Ref<Object> privileges = defaultPrivileges()) {
            Ref<OVObject> folder = defaultFileFolder();
            SRLog("Setting the privileges %@ and the folder %@", privileges.get(), folder.get());
            file->takeValueForKey(privileges.get(), *"privileges"_s);
            file->takeValueForKey(folder.get(), *"backTo_FileFolder_files"_s);
        }
    }
    // The viewers get the whole list of created files, whether or not a file was linked in the
    // loop.
    openViewers(*files);
}

// Mails come as a dictionary and not through the pasteboard branches. They are linked and opened
// like files, but the privileges and folder hooks are not asked for them.
void Contacts_TableViewController::tableViewReceiveDroppedMails(FormTableView*, Dictionary* mails)
{
    OVEditingContext* context = contactsContextOf(relationDisplayGroup_.get());
    if (!context || !mails)
        return;
    Ref<Array> made = createFilesFromPathToEMLDataDic(Contacts_File::blobManager(), *mails, *context);
    for (const Ref<Object>& each : made->elements())
        if (auto* mail = as<OVObject>(each.get()))
            linkObject(*mail);
    openViewers(*made);
}
