#include "TessarineBundle/Contacts/Logic/ContactsFileContentsAfterSave.h"

#include "Baserik/Errors/SRErrorManager.h"
#include "Baserik/Logging/SRLog.h"
#include "Entavo/ChangePropagation/SRBlobServiceClient.h"
#include "Entavo/DatabaseContexts/OVDatabaseEditingContext.h"
#include "Entavo/Identities/OVObjectID.h"
#include "Entavo/Objects/OVObject.h"
#include "Platform/Core/Notifications/Notification.h"
#include "Platform/Core/Notifications/NotificationCenter.h"
#include "Platform/Core/Runtime/WeakRef.h"
#include "Platform/Core/Values/Number.h"
#include "TessarineBundle/Contacts/Logic/ContactsMessages.h"
#include "TessarineBundle/Contacts/Logic/Contacts_File.h"

#include <algorithm>
#include <vector>

namespace {

// A removal waits for the commit of the deleting save; a rename for the end of the save that did it.
struct PendingContents {
    WeakRef<OVEditingContext> context;
    Ref<OVObject> file;
    Ref<OVObjectID> objectID;
    Ref<Number> key;
    Ref<String> user;
    Ref<String> externalName;
    // Renames only: the extension the contents had and the one they got.
    Ref<String> formerExtension;
    Ref<String> newExtension;
};

// Kept to the process's end: files and contexts are not released while it exits.
std::vector<PendingContents>& removals = *new std::vector<PendingContents>;
std::vector<PendingContents>& renames = *new std::vector<PendingContents>;

PendingContents pendingFor(OVObject& file, const String& user)
{
    return {file.editingContext(), Ref<OVObject>(&file), file.objectID(), as<Number>(nilForNull(file.primaryKey())),
        Ref<String>(const_cast<String*>(&user)), as<String>(nilForNull(file.valueForKey(*"externalName"_s))), nullptr, nullptr};
}

// The entries of the context leave the list and are answered; those of contexts that have gone leave too.
std::vector<PendingContents> takeEntriesOf(std::vector<PendingContents>& list, Object* context)
{
    std::vector<PendingContents> taken;
    std::erase_if(list, [&](PendingContents& entry) {
        OVEditingContext* own = entry.context.get();
        if (own && own != context)
            return false;
        if (own)
            taken.push_back(std::move(entry));
        return true;
    });
    return taken;
}

void removeContents(const PendingContents& entry)
{
    auto& manager = Contacts_File::blobManager();
    const bool removed = manager.removeFileWithFileId(*entry.key, *entry.user) != nullptr;
    // Contents that never reached the service have nothing to remove.
    if (!removed && (!manager.isReachable() || manager.modificationTimestampForFileWithFileId(*entry.key))) {
        SRLog("The contents of the deleted file %@ stay in the blob service: their removal failed", entry.externalName.get());
        SRErrorManager::inputMessage(*contactsMessage("Contacts_18", {entry.externalName.get()}));
        return;
    }
    if (SRBlobServiceClient::cachedCopiesInBlobsDir())
        if (SRBlobServiceClient* local = SRBlobServiceClient::localManager())
            local->removeFileWithFileId(*entry.key, *entry.user);
}

// A save that committed: the contents of the files it deleted go; those of files no longer deleted
// stay. The renames it did hold.
void contextDidSave(Notification& notification)
{
    Object* context = notification.object().get();
    auto* info = notification.userInfo().get();
    auto* deleted = info ? as<Array>(info->objectForKey("deletedObjectIDs")) : nullptr;
    for (const auto& entry : takeEntriesOf(removals, context))
        if (deleted && entry.objectID && deleted->containsObject(entry.objectID.get()))
            removeContents(entry);
    takeEntriesOf(renames, context);
}

// A save that failed: renamed contents take their former extension back (the next save renames them
// again while the file keeps the new one). Removals wait for the save that deletes their files.
void contextDidFailToSave(Notification& notification)
{
    auto& manager = Contacts_File::blobManager();
    for (const auto& entry : takeEntriesOf(renames, notification.object().get())) {
        if (!manager.changePathExtensionOfFileWithFileId(*entry.key, *entry.formerExtension, *entry.user)) {
            SRLog("The contents of %@ keep the extension %@ of a failed save: renaming them back failed", entry.externalName.get(),
                entry.newExtension.get());
            SRErrorManager::inputMessage(*contactsMessage("Contacts_19", {entry.formerExtension.get()}));
        }
    }
}

void observeSavesOnce()
{
    static const bool observing = [] {
        auto& center = NotificationCenter::defaultCenter();
        center.addObserverForName(&OVEditingContextDidSaveChangesNotification, nullptr, contextDidSave);
        center.addObserverForName(&OVEditingContextDidFailToSaveChangesNotification, nullptr, contextDidFailToSave);
        return true;
    }();
    (void)observing;
}

} // namespace

void ContactsFileContentsAfterSave::removeOnceDeletionCommitted(OVObject& file, const String& user)
{
    observeSavesOnce();
    auto entry = pendingFor(file, user);
    std::erase_if(removals, [&](const PendingContents& other) { return other.file == entry.file; });
    removals.push_back(std::move(entry));
}

void ContactsFileContentsAfterSave::renameBackWhenSaveFails(OVObject& file, const String& formerExtension, const String& user)
{
    observeSavesOnce();
    auto entry = pendingFor(file, user);
    entry.formerExtension = Ref<String>(const_cast<String*>(&formerExtension));
    auto extension = as<String>(nilForNull(file.valueForKey(*"extension"_s)));
    entry.newExtension = extension ? extension : String::string();
    std::erase_if(renames, [&](const PendingContents& other) { return other.file == entry.file; });
    renames.push_back(std::move(entry));
}
