// Opening stored files: the local copy's folder and name, inline data, read-only copies, the
// check-out by store mode and the questions when another user holds the file.

#include "Quarivo/Files/SRBlobManagerQuarivoExtension.h"

#include "Baserik/Errors/SRAlertPanel.h"
#include "Baserik/Errors/SRErrorManager.h"
#include "Baserik/Logging/SRLog.h"
#include "Entavo/ChangePropagation/SRBlobServiceClient.h"
#include "Entavo/EditingContexts/OVEditingContext.h"
#include "Entavo/Objects/OVObject.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Files/FileManager.h"
#include "Platform/Core/Notifications/NotificationCenter.h"
#include "Platform/Core/Runtime/Exception.h"
#include "Platform/Core/Values/Data.h"
#include "Platform/Core/Values/Date.h"
#include "Platform/Core/Values/Null.h"
#include "Platform/Core/Values/Number.h"
#include "Platform/Gui/Application/Application.h"
#include "Platform/Gui/Application/Workspace.h"
#include "Quarivo/FormViews/FormWrittenFiles.h"
#include "Quarivo/FormViews/OpenedItemFolders.h"
#include "Quarivo/FormViews/Quarivo.h"
#include "Quarivo/Files/StoredFileSupport.h"

#include <cerrno>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

DEFINE_NOTIFICATION_NAME(FileAcquiredNotification);

namespace {

constexpr const char* fileInUseExceptionName = "SRBlobManagerFileIsBeingUsedException";

// The folder made when missing, mode 0700; NO when it is no folder of this user (a link, say).
bool makePrivateFolder(const String& path)
{
    const std::string folder = path.utf8();
    if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
        return false;
    struct stat status {};
    if (lstat(folder.c_str(), &status) != 0 || !S_ISDIR(status.st_mode) || status.st_uid != getuid())
        return false;
    return (status.st_mode & 0777) == 0700 || chmod(folder.c_str(), 0700) == 0;
}

// "Library/Orvanta" of the home folder; nil (error 11) when it cannot be made.
Ref<String> localCopiesFolder()
{
    Ref<String> library = FileManager::defaultManager().homeDirectory()->stringByAppendingPathComponent(*"Library"_s);
    Ref<String> folder = library->stringByAppendingPathComponent(*"Orvanta"_s);
    bool isFolder = false;
    const bool libraryThere = FileManager::defaultManager().fileExistsAtPath(*library, &isFolder) && isFolder;
    if ((libraryThere || makePrivateFolder(*library)) && makePrivateFolder(*folder))
        return folder;
    SRErrorManager::errorCode(11, Quarivo::projectKey());
    return nullptr;
}

// The modification time of a file; none when it is not there.
std::optional<double> fileModificationTime(const String& path)
{
    struct stat status {};
    if (stat(path.utf8().c_str(), &status) != 0)
        return std::nullopt;
    return static_cast<double>(status.st_mtim.tv_sec) + status.st_mtim.tv_nsec / 1e9;
}

bool hasReadOnlyExtension(const String& path)
{
    Ref<String> extension = path.pathExtension()->lowercaseString();
    return SRBlobServiceClient::readOnlyExtensions().containsObject(extension.get());
}

// Writes the contents to the local copy's path; nil (a beep) when nothing could be written.
Ref<String> writtenLocalCopy(SRBlobServiceClient& manager, OVObject& file, const Data* contents)
{
    Ref<String> path = destPathForFile(manager, file);
    if (!path || !contents || !writeStoredContents(*contents, *path)) {
        Application::beep();
        return nullptr;
    }
    return path;
}

Ref<String> readOnlyCopyPath(SRBlobServiceClient& manager, OVObject& file, const Number& fileId, const String& user)
{
    Ref<Data> contents;
    if (SRBlobServiceClient::cachedCopiesInBlobsDir())
        contents = cachedCopiesManager(manager).getContentsWithFileId(fileId, user);
    if (!contents)
        contents = manager.getContentsWithFileId(fileId, user);
    if (!contents)
        return nullptr;
    Ref<String> path = writtenLocalCopy(manager, file, contents.get());
    // Nothing of it goes back to the store: changes would be lost unseen.
    if (path)
        setOpenedItemReadOnly(*path, true);
    return path;
}

// The cached copy of the store's file, brought up to date; nil when it could not be.
Ref<String> cachedCopyPath(SRBlobServiceClient& service, OVObject& file, const Number& fileId, const String& user)
{
    Ref<String> name = safeOpenedItemFileName(storedFileText(file, "externalName").get());
    if (!name) {
        Application::beep();
        return nullptr;
    }
    Ref<String> cached = SRBlobServiceClient::blobServiceRoot()->stringByAppendingPathComponent(*name);
    Ref<Date> stored = service.modificationTimestampForFileWithFileId(fileId);
    const std::optional<double> cachedTime = fileModificationTime(*cached);
    if (stored && (!cachedTime || stored->timeIntervalSince1970() > *cachedTime)) {
        Ref<Data> contents = service.acquireContentsWithFileId(fileId, user);
        if (contents && writeStoredContents(*contents, *cached))
            return cached;
        SRErrorManager::outputMessage(*quarivoMessageWith(59, cached.get()));
        return nullptr;
    }
    if (cachedTime)
        return cachedCopiesManager(service).acquirePathWithFileId(fileId, user, *operatingSystemUserName());
    Application::beep();
    return nullptr;
}

Ref<String> checkedOutPath(SRBlobServiceClient& manager, OVObject& file, const Number& fileId, const String& user)
{
    if (SRBlobServiceClient::mainStoreIsNFSMapped())
        return manager.acquirePathWithFileId(fileId, user, *operatingSystemUserName());
    if (!SRBlobServiceClient::mainStoreIsRemote())
        return nullptr;
    if (SRBlobServiceClient::cachedCopiesInBlobsDir())
        return cachedCopyPath(manager, file, fileId, user);
    // Without the service's contents nothing is opened: an older copy on disk would be watched
    // without a check-out and could overwrite a newer version.
    Ref<Data> contents = manager.acquireContentsWithFileId(fileId, user);
    return writtenLocalCopy(manager, file, contents.get());
}

Ref<String> alertText(const char* key) { return Quarivo::text(key); }

// Another user holds the file: a read-only copy instead, or (super users only) the other
// check-out released and the file checked out again.
bool openFileInUse(SRBlobServiceClient& manager, OVObject& file, const Number& fileId, const String& reason)
{
    if (SRAlertPanel::runAlertPanel(*alertText("Attention"), *quarivoMessageWith(51, &reason), *alertText("Yes"), *alertText("No"))
        == SRAlertPanel::Answer::DefaultButton)
        return openFile(manager, file, true);
    OVEditingContext* context = file.editingContext();
    Ref<String> user = context ? context->currentUserName() : nullptr;
    if (!user || !context->isSuperUser(*user))
        return false;
    Ref<Date> since = manager.accessTimestampForFileWithFileId(fileId);
    Ref<String> sinceText = since ? since->descriptionWithCalendarFormat(*"%d.%m.%Y %H:%M"_s) : ""_s;
    Ref<String> question = String::format(Quarivo::message(52)->utf8(), &reason, sinceText);
    // Releasing another user's check-out loses that user's changes not yet written back: the
    // default answer keeps it.
    if (SRAlertPanel::runAlertPanel(*alertText("Attention"), *question, *alertText("No"), *alertText("Yes"))
        != SRAlertPanel::Answer::AlternateButton)
        return false;
    if (!manager.releasePathWithFileId(fileId))
        return false;
    return openFile(manager, file, false);
}

void openInlineData(SRBlobServiceClient& manager, OVObject& file, const Data& data)
{
    Ref<String> path = writtenLocalCopy(manager, file, &data);
    if (!path)
        return;
    Workspace::revealFile(*path);
    openWrittenFile(*path);
}

} // namespace

Ref<String> destPathForFile(SRBlobServiceClient&, OVObject& file)
{
    Ref<String> name = safeOpenedItemFileName(storedFileText(file, "filename").get());
    if (!name)
        return nullptr;
    Ref<String> folder = localCopiesFolder();
    return folder ? folder->stringByAppendingPathComponent(*name) : nullptr;
}

bool openFile(SRBlobServiceClient& manager, OVObject& file, bool readOnlyCopy)
{
    Ref<OVObject> keep(&file);
    OVEditingContext* context = file.editingContext();
    if (!context || !context->readAccessGranted(file, context->currentUser().get())) {
        SRErrorManager::outputMessage(*quarivoMessageWith(30, storedFileText(file, "filename").get()));
        return false;
    }
    if (auto* data = as<Data>(nilForNull(file.valueForKey(*"data"_s)).get())) {
        openInlineData(manager, file, *data);
        return false;
    }
    Ref<Number> fileId = storedFileIdentifier(file);
    Ref<String> user = context->currentUserName();
    if (!fileId || !user)
        return false;
    Ref<String> path;
    try {
        path = readOnlyCopy ? readOnlyCopyPath(manager, file, *fileId, *user) : checkedOutPath(manager, file, *fileId, *user);
    } catch (const Exception& exception) {
        if (!readOnlyCopy && exception.name() == fileInUseExceptionName)
            return openFileInUse(manager, file, *fileId, exception.reason());
        SRLog("The stored file %@ could not be opened: %@", fileId.get(), &exception.reason());
        return false;
    }
    if (!path)
        return false;
    if (!readOnlyCopy && SRBlobServiceClient::mainStoreIsRemote() && !hasReadOnlyExtension(*path))
        watchCheckedOutCopy(manager, *fileId, *path, *user);
    NotificationCenter::defaultCenter().postNotificationName(FileAcquiredNotification, &file);
    // The platform marks no downloaded file as quarantined here, so there is no mark to remove.
    openWrittenFile(*path);
    return true;
}
