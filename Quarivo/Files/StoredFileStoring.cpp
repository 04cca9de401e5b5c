// Storing the contents of new or updated file objects: through the blob service on a remote store,
// or into the mapped folder of an NFS store, keeping a replaced item as a ".version." item.

#include "Quarivo/Files/SRBlobManagerQuarivoExtension.h"

#include "Baserik/Errors/SRErrorManager.h"
#include "Baserik/Logging/SRLog.h"
#include "Entavo/ChangePropagation/SRBlobServiceClient.h"
#include "Entavo/EditingContexts/OVEditingContext.h"
#include "Entavo/Objects/OVObject.h"
#include "Platform/Core/Files/FileWrapper.h"
#include "Platform/Core/Processes/ProcessInfo.h"
#include "Platform/Core/Runtime/Exception.h"
#include "Platform/Core/Values/Data.h"
#include "Quarivo/FormViews/FormWrittenFiles.h"
#include "Quarivo/FormViews/OpenedItemFolders.h"
#include "Quarivo/Files/StoredFileSupport.h"

#include <filesystem>

namespace fs = std::filesystem;

namespace {

// Only the owner reads what lies in the store: files 0600, folders 0700; links stay as they are.
void restrictToOwner(const fs::path& item)
{
    std::error_code ignored;
    auto restrictOne = [&](const fs::path& path, const fs::file_status& status) {
        if (fs::is_directory(status))
            fs::permissions(path, fs::perms::owner_all, ignored);
        else if (fs::is_regular_file(status))
            fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write, ignored);
    };
    restrictOne(item, fs::symlink_status(item, ignored));
    if (!fs::is_directory(fs::symlink_status(item, ignored)))
        return;
    for (auto entry = fs::recursive_directory_iterator(item, ignored); !ignored && entry != fs::recursive_directory_iterator(); entry.increment(ignored))
        restrictOne(entry->path(), entry->symlink_status(ignored));
}

// A new item name in the store root: a unique string and the extension.
fs::path preliminaryItem(const String& extension)
{
    Ref<String> unique = ProcessInfo::processInfo().globallyUniqueString();
    Ref<String> name = extension.length() > 0 ? unique->stringByAppendingPathExtension(extension) : unique;
    return fs::path(SRBlobServiceClient::blobServiceRoot()->utf8()) / name->utf8();
}

// The object's item in the store root; empty when its outside name is none or not one plain name.
fs::path finalItem(OVObject& file)
{
    Ref<String> name = safeOpenedItemFileName(storedFileText(file, "externalName").get());
    return name ? fs::path(SRBlobServiceClient::blobServiceRoot()->utf8()) / name->utf8() : fs::path();
}

// Puts the preliminary item in the object's place, the item there before moved aside as
// "<item>.version.<unique string>"; both only for their owner.
bool versionAndMove(const fs::path& preliminary, OVObject& file)
{
    const fs::path item = finalItem(file);
    std::error_code error;
    if (item.empty()) {
        fs::remove_all(preliminary, error);
        return false;
    }
    if (fs::exists(fs::symlink_status(item, error))) {
        const fs::path aside = item.string() + ".version." + ProcessInfo::processInfo().globallyUniqueString()->utf8();
        fs::rename(item, aside, error);
        if (error) {
            SRLog("The stored item %s could not be kept as a version: %s", item.c_str(), error.message().c_str());
            fs::remove_all(preliminary, error);
            return false;
        }
        restrictToOwner(aside);
    }
    fs::rename(preliminary, item, error);
    if (error) {
        SRLog("The stored item %s could not be put in place: %s", item.c_str(), error.message().c_str());
        return false;
    }
    restrictToOwner(item);
    return true;
}

// The object given, or a new one made of the name (with the data for e-mails, which need it).
Ref<OVObject> fileObjectFor(SRBlobServiceClient& manager, OVObject* file, const String& filename, OVEditingContext& context, const Data* data)
{
    return file ? Ref<OVObject>(file) : newFileForFilename(manager, filename, context, data);
}

// What the store keeps of the path: a file's bytes, a folder as its serialized wrapper.
Ref<Data> storedContentsOfPath(const String& path)
{
    Ref<FileWrapper> wrapper = FileWrapper::fileWrapperWithPath(path);
    return wrapper ? storedContentsOf(*wrapper) : nullptr;
}

bool isMailName(const String& filename) { return SRBlobServiceClient::entityNameForExtension(*filename.pathExtension())->isEqualToASCII("Contacts_EMail"); }

} // namespace

Ref<OVObject> secureFileInstanceAndWriteDataToBlobServicesFromPath(SRBlobServiceClient& manager, const String& path, OVObject* file,
    const String& filename, OVEditingContext& context)
{
    if (!SRBlobServiceClient::mainStoreIsNFSMapped())
        return secureFileInstanceAndWriteDataToBlobServices(manager, storedContentsOfPath(path).get(), file, filename, context);
    std::error_code error;
    // A dropped link is stored as what it leads to; links inside a dropped folder stay links.
    const fs::path source = fs::is_symlink(fs::symlink_status(path.utf8(), error)) ? fs::canonical(path.utf8(), error) : fs::path(path.utf8());
    const fs::path preliminary = preliminaryItem(*path.pathExtension());
    if (!error)
        fs::copy(source, preliminary, fs::copy_options::recursive | fs::copy_options::copy_symlinks, error);
    if (error) {
        fs::remove_all(preliminary, error);
        SRErrorManager::outputMessage(*String::format("Could not copy %@ to %@", &path, String::withUTF8(preliminary.string())));
        return nullptr;
    }
    Ref<Data> mail = isMailName(filename) ? Data::withContentsOfFile(path) : nullptr;
    Ref<OVObject> stored = fileObjectFor(manager, file, filename, context, mail.get());
    if (!stored) {
        fs::remove_all(preliminary, error);
        return nullptr;
    }
    return versionAndMove(preliminary, *stored) ? stored : nullptr;
}

Ref<OVObject> secureFileInstanceAndWriteDataToBlobServices(SRBlobServiceClient& manager, const Data* data, OVObject* file,
    const String& filename, OVEditingContext& context)
{
    if (!data)
        return nullptr;
    if (SRBlobServiceClient::mainStoreIsNFSMapped()) {
        const fs::path preliminary = preliminaryItem(*filename.pathExtension());
        if (!data->writeToFile(*String::withUTF8(preliminary.string()), true))
            return nullptr;
        Ref<OVObject> stored = fileObjectFor(manager, file, filename, context, data);
        std::error_code ignored;
        if (!stored) {
            fs::remove_all(preliminary, ignored);
            return nullptr;
        }
        return versionAndMove(preliminary, *stored) ? stored : nullptr;
    }
    Ref<OVObject> stored = fileObjectFor(manager, file, filename, context, data);
    if (!stored)
        return nullptr;
    Ref<String> externalName = storedFileText(*stored, "externalName");
    bool written = false;
    try {
        written = externalName && manager.writeContents(*data, *externalName);
    } catch (const Exception& exception) {
        SRLog("Writing %@ to the blob service failed: %@", externalName.get(), &exception.reason());
    }
    if (!written) {
        SRErrorManager::outputMessage(*String::format("Could not save %@ remotely!", externalName.get()));
        if (!file)
            context.deleteObject(*stored);
        return nullptr;
    }
    if (SRBlobServiceClient::cachedCopiesInBlobsDir())
        if (SRBlobServiceClient* local = SRBlobServiceClient::localManager())
            local->writeContents(*data, *externalName);
    return stored;
}
