/*
 * Adds the files of the selected folder to the folder browser, narrowed to one category if one is
 * chosen. A click, a folder selected by code and an invalidated context all end in browserClicked,
 * which puts the folder into the anchor list and has fetchFolderFiles fill the file list. Choosing
 * a category sets the fetch's qualifier and fills the list again, as do removing and deleting
 * files. Which folder is meant is asked of the browser each time, not stored.
 */
#include "Baserik/Errors/SRErrorManager.h"
#include "Entavo/DisplayGroups/OVDataSource.h"
#include "Entavo/DisplayGroups/OVDisplayGroup.h"
#include "Entavo/EditingContexts/OVEditingContext.h"
#include "Entavo/Objects/OVObject.h"
#include "Entavo/Qualifiers/OVQualifier.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Values/Null.h"
#include "Quarivo/FormWindows/FBMarkupController.h"
#include "TessarineBundle/Contacts/Logic/ContactsDisplayGroups.h"
#include "TessarineBundle/Contacts/Logic/ContactsMessages.h"
#include "TessarineBundle/ContactsForms/Contacts_FileFolderBrowserController.h"

DEFINE_CLASS(Contacts_FileFolderDepotController, Contacts_FileFolderBrowserController,
    c.method("browserClicked:", &Contacts_FileFolderDepotController::browserClicked);
    c.method("removeFile:", &Contacts_FileFolderDepotController::removeFile);
    c.method("deleteFile:", &Contacts_FileFolderDepotController::deleteFile);
    c.method("openInspector:", &Contacts_FileFolderDepotController::openInspector);
    c.keySetter("setAnchorDisplayGroup:", &Contacts_FileFolderDepotController::setAnchorDisplayGroup);
    c.keySetter("setFileDisplayGroup:", &Contacts_FileFolderDepotController::setFileDisplayGroup);
    c.keySetter("setCategoryDisplayGroup:", &Contacts_FileFolderDepotController::setCategoryDisplayGroup););

namespace {

// An absent, Null or non-text value becomes an empty string, so the messages below get a string
// for each argument.
Ref<String> textOf(OVObject& object, const char* key)
{
    Ref<String> text = as<String>(nilForNull(object.valueForKey(*String::withUTF8(key)).get()));
    return text ? text : String::string();
}

} // namespace

void Contacts_FileFolderDepotController::awakeFromSleep()
{
    Contacts_FileFolderBrowserController::awakeFromSleep();
    if (Browser* shown = browser())
        shown->setAction(Selector("browserClicked:"));
    // Nothing has been clicked yet, so the handler is called once to bring the anchor and file
    // lists in line with the browser.
    browserClicked(nullptr);
    if (OVDisplayGroup* categories = categoryDisplayGroup_.get())
        categorySelection_ = NotificationCenter::defaultCenter().observe(
            &OVDisplayGroupSelectionDidChangeNotification, categories, [this](Notification&) { categoryChanged(); });
}

void Contacts_FileFolderDepotController::browserClicked(Object*)
{
    OVDisplayGroup* anchor = anchorDisplayGroup_.get();
    OVDisplayGroup* files = fileDisplayGroup_.get();
    if (!anchor || !files)
        return;
    OVObject* folder = selectedFolder();
    anchor->setObjectArray(folder ? Array::withObjects({Ref<Object>(folder)}).get() : Array::array().get());
    // The file list is the anchor's detail: it follows the folder, and without one lists nothing.
    files->dataSource()->qualifyWithObject(folder);
    if (!folder) {
        files->setObjectArray(Array::array().get());
        return;
    }
    anchor->selectObject(folder);
    folder->invalidateRelationDics();
    fetchFolderFiles();
}

void Contacts_FileFolderDepotController::fetchFolderFiles()
{
    OVDisplayGroup* files = fileDisplayGroup_.get();
    OVObject* folder = selectedFolder();
    if (!files)
        return;
    files->fetch();
    // The fetch asks for the entity's files of the category; the list keeps the folder's.
    auto inFolder = MutableArray::array();
    // The comparison is between object pointers, so a file counts only if its folder is the very
    // object the browser holds. Of five fetched files with two in this folder, two remain; with no
    // folder selected none do.
    for (const Ref<Object>& file : files->allObjects())
        if (folder && nilForNull(file->valueForKey(*"backTo_FileFolder_files"_s).get()) == folder)
            inFolder->addObject(file.get());
    files->setObjectArray(inFolder.get());
}

void Contacts_FileFolderDepotController::categoryChanged()
{
    OVDisplayGroup* files = fileDisplayGroup_.get();
    OVDisplayGroup* categories = categoryDisplayGroup_.get();
    if (!files || !categories)
        return;
    auto* category = as<OVObject>(categories->selectedObject());
    Ref<Object> key = category ? category->primaryKey() : nullptr;
    // A category with key 7 limits the fetch to files whose categoryId is 7. No selected category,
    // or one without a key, clears the qualifier, and the folder's files of every category are
    // listed.
    files->dataSource()->setAuxiliaryQualifier(key ? OVKeyValueQualifier::qualifierWithKey(*"categoryId"_s, Selector("isEqualTo:"), key).get() : nullptr);
    fetchFolderFiles();
}

void Contacts_FileFolderDepotController::selectFolder(OVObject* folder)
{
    Contacts_FileFolderBrowserController::selectFolder(folder);
    if (folder)
        browserClicked(nullptr);
}

void Contacts_FileFolderDepotController::editingContextInvalidated()
{
    Contacts_FileFolderBrowserController::editingContextInvalidated();
    // The inherited method selects through selectChain and not through selectFolder, so the
    // override above is not run and the lists have to be refreshed here.
    browserClicked(nullptr);
}

void Contacts_FileFolderDepotController::removeFile(Object*)
{
    OVDisplayGroup* files = fileDisplayGroup_.get();
    Ref<OVObject> file(files ? as<OVObject>(files->selectedObject()) : nullptr);
    if (!file || !files->checkDeletePrivilege())
        return;
    OVObject* folder = selectedFolder();
    // Put together while the file is still in the folder, but shown only after the removal has
    // succeeded and the list is filled again.
    auto message = contactsMessage("Contacts_16", {textOf(*file, "filename").get(), folder ? textOf(*folder, "shortDescription").get() : String::string().get()});
    // The file leaves the folder's files on both sides; the file itself stays.
    if (!folder || !folder->removeObjectFromBothSidesOfRelationshipWithKey(file.get(), *"files"_s, true))
        return;
    fetchFolderFiles();
    SRErrorManager::inputMessage(*message);
}

void Contacts_FileFolderDepotController::deleteFile(Object*)
{
    OVDisplayGroup* files = fileDisplayGroup_.get();
    OVEditingContext* context = contactsContextOf(files);
    if (!context)
        return;
    Ref<Array> selected = files->selectedObjects();
    for (const Ref<Object>& each : selected->elements()) {
        Ref<OVObject> file(as<OVObject>(each.get()));
        // Each file is checked by itself: if the second of three is refused, the first and third
        // are still tried, each with its own message.
        if (!file || !files->checkDeletePrivilegeForObjects(*Array::withObjects({each})))
            continue;
        // The name is read before the deletion, for the object may not give it afterwards.
        auto message = contactsMessage("Contacts_17", {textOf(*file, "filename").get()});
        if (context->deleteObject(*file))
            SRErrorManager::inputMessage(*message);
    }
    fetchFolderFiles();
}

void Contacts_FileFolderDepotController::openInspector(Object*)
{
    OVDisplayGroup* files = fileDisplayGroup_.get();
    FBMarkupController* form = formController();
    if (Object* file = files ? files->selectedObject() : nullptr; file && form)
        form->openViewerForObject(file);
}
