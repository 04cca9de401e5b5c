/*
 * Opens a stored file from the desktop and shows the icon of its file type. A double click first
 * tries the blob service; if that does not open the file and it has readable inline data, the data
 * is written into a folder of this item and opened from there. The path of that copy is built from
 * the checked file name and the folder, which is made once, kept in directory_ and removed when
 * the item is destroyed.
 */
#include "Quarivo/Desktop/FileItem.h"

#include "Baserik/Errors/SRErrorManager.h"
#include "Baserik/Logging/SRLog.h"
#include "Entavo/ChangePropagation/SRBlobServiceClient.h"
#include "Entavo/EditingContexts/OVEditingContext.h"
#include "Entavo/Objects/OVObject.h"
#include "Platform/Core/Files/FileManager.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Values/Data.h"
#include "Platform/Core/Values/Null.h"
#include "Platform/Graphics/Images/Image.h"
#include "Platform/Gui/Application/Application.h"
#include "Platform/Gui/Application/Workspace.h"
#include "Quarivo/Files/SRBlobManagerQuarivoExtension.h"
#include "Quarivo/FormViews/FormWrittenFiles.h"
#include "Quarivo/FormViews/OpenedItemFolders.h"
#include "Quarivo/FormViews/Quarivo.h"

DEFINE_CLASS(FileItem, EnterpriseObject);

namespace {

Ref<String> fileNameOf(OVObject* file) { return file ? Ref<String>(as<String>(nilForNull(file->valueForKey(*"filename"_s)).get())) : nullptr; }

} // namespace

FileItem::FileItem() = default;

FileItem::~FileItem()
{
    // Reads the field and not directory(), so that an item that never needed a folder does not
    // make one just to remove it.
    if (directory_)
        removeOpenedItemFolder(*directory_);
}

void FileItem::shutdown() { EnterpriseObject::shutdown(); }

Ref<Image> FileItem::image()
{
    // "report.pdf" gets the icon for "pdf", "README" that of a folder; an item without an ID or a
    // name falls back to the base class's image.
    Ref<String> name = objectID() ? fileNameOf(object().get()) : nullptr;
    Ref<String> extension = name ? name->pathExtension() : nullptr;
    Ref<Image> icon;
    if (extension && extension->length() > 0)
        icon = Workspace::iconForFileType(*extension);
    else if (name)
        icon = Workspace::iconForFileType(*"folder"_s);
    return icon ? icon : EnterpriseObject::image();
}

void FileItem::doubleClicked()
{
    Ref<OVObject> file = object();
    if (!file)
        return;
    SRBlobServiceClient& manager = SRBlobServiceClient::defaultManager();
    if (openFile(manager, *file))
        return;
    OVEditingContext* context = file->editingContext();
    // The inline data is read from the object directly, so the current user's read access is asked
    // for here first.
    const bool readable = context && context->readAccessGranted(*file, context->currentUser().get());
    if (!readable || !nilForNull(file->valueForKey(*"data"_s))) {
        Application::beep();
        return;
    }
    // Inline data was opened from its local copy already; only when that copy could not be written
    // does the item's own folder stand in.
    if (Ref<String> copy = destPathForFile(manager, *file); copy && FileManager::defaultManager().fileExistsAtPath(*copy))
        return;
    if (!writeItemToDisk()) {
        SRLog("The file of %@ could not be written", objectID());
        Application::beep();
        return;
    }
    // A true result of writeItemToDisk means that pathForItem gave a path, so the pointer can be
    // followed.
    openWrittenFile(*pathForItem());
}

void FileItem::controlShiftDoubleClicked() { postForObject(ObjectBrowserViewOpenViewerNotification); }

void FileItem::commandDoubleClicked()
{
    Ref<OVObject> file = object();
    if (!file || !openFile(SRBlobServiceClient::defaultManager(), *file, true))
        Application::beep();
}

Ref<String> FileItem::directory()
{
    if (!directory_) {
        // A failure leaves the field null, so the next call tries again.
        directory_ = makeOpenedItemFolder();
        if (!directory_)
            SRErrorManager::errorCode(11, Quarivo::projectKey());
    }
    return directory_;
}

Ref<String> FileItem::pathForItem()
{
    // The name is checked before directory() is called, so an unusable name makes no folder.
    Ref<String> name = safeOpenedItemFileName(fileNameOf(object().get()).get());
    Ref<String> folder = name ? directory() : nullptr;
    return folder ? folder->stringByAppendingPathComponent(*name) : nullptr;
}

bool FileItem::writeItemToDisk()
{
    Ref<String> path = pathForItem();
    if (!path)
        return false;
    // Opening the item again keeps the copy on disk as it is, even if the object's data has
    // changed since.
    if (FileManager::defaultManager().fileExistsAtPath(*path))
        return true;
    Ref<OVObject> file = object();
    Ref<Object> contents = nilForNull(file->valueForKey(*"data"_s));
    if (!contents)
        contents = nilForNull(file->valueForKey(*"blob"_s));
    auto* data = as<Data>(contents.get());
    return data && writeStoredContents(*data, *path);
}
