// The watch of checked-out copies and the write-back of their changes, and the end of a
// check-out.

#include "Quarivo/Files/SRBlobManagerQuarivoExtension.h"

#include "Appterra/Framework/FBProgressPanel.h"
#include "Baserik/Errors/SRErrorManager.h"
#include "Baserik/Logging/SRLog.h"
#include "Baserik/RemoteMessaging/SRConnection.h"
#include "Entavo/ChangePropagation/SRBlobServiceClient.h"
#include "Platform/Core/Files/FileWrapper.h"
#include "Platform/Core/RunLoop/Timer.h"
#include "Platform/Core/Runtime/Exception.h"
#include "Platform/Core/Runtime/WeakRef.h"
#include "Platform/Core/Threads/MainThread.h"
#include "Platform/Core/Values/Data.h"
#include "Platform/Core/Values/Number.h"
#include "Quarivo/FormViews/FormWrittenFiles.h"
#include "Quarivo/FormViews/Quarivo.h"
#include "Quarivo/Files/StoredFileSupport.h"

#include <map>

namespace {

// Seconds between two comparisons of a copy with its reference.
constexpr double comparisonInterval = 2.0;

// The watch of one checked-out copy: where it lies, who checked it out, what was last sent (or
// fetched) and the repeating comparison.
struct CopyWatch {
    Ref<String> path;
    Ref<String> username;
    Ref<FileWrapper> reference;
    Ref<Timer> timer;
    // Keeps a lasting failure from showing the same message at every comparison; the next accepted
    // send clears it.
    bool toldOfFailedSend = false;
};

// The watches of one manager by file identifier. A manager that goes leaves its watches behind;
// they end at their next comparison, or when a new manager takes its place.
struct ManagerWatches {
    // Weak, so that watching does not keep the manager alive, and so that a new manager at the
    // same address can be told from the old one.
    WeakRef<SRBlobServiceClient> manager;
    std::map<long long, CopyWatch> byFile;
};

void endWatch(CopyWatch& watch)
{
    if (watch.timer)
        watch.timer->invalidate();
}

std::map<const SRBlobServiceClient*, ManagerWatches>& allWatches()
{
    static std::map<const SRBlobServiceClient*, ManagerWatches> watches;
    return watches;
}

// The map is keyed by address, which a later manager can reuse. If the weak reference does not
// lead to this very manager, the timers of the earlier one are ended and an empty set takes its
// place. A first call takes the same path, as the entry just made has no manager yet.
ManagerWatches& watchesOf(SRBlobServiceClient& manager)
{
    ManagerWatches& watches = allWatches()[&manager];
    if (watches.manager.get() != &manager) {
        for (auto& [file, watch] : watches.byFile)
            endWatch(watch);
        watches = ManagerWatches {WeakRef<SRBlobServiceClient>(&manager), {}};
    }
    return watches;
}

// The pointer leads into the map: other files may be added meanwhile, but it dangles once this
// file's entry is erased or the manager's set is replaced.
CopyWatch* watchOf(SRBlobServiceClient& manager, const Number& fileId)
{
    auto& byFile = watchesOf(manager).byFile;
    auto found = byFile.find(fileId.longLongValue());
    return found == byFile.end() ? nullptr : &found->second;
}

void forgetWatch(SRBlobServiceClient& manager, const Number& fileId)
{
    auto& byFile = watchesOf(manager).byFile;
    auto found = byFile.find(fileId.longLongValue());
    if (found == byFile.end())
        return;
    endWatch(found->second);
    byFile.erase(found);
}

// Whether the manager's service takes connections: an update it answers with nothing is then
// refused, not lost on the way.
bool serviceAnswers(const SRBlobServiceClient& manager) { return SRConnection::initWithPort(manager.port(), *manager.host()) != nullptr; }

// Taken means that the service accepted the update. Refused means that it answered no but can be
// connected to. Failed covers an unreachable service and an exception, so the send is worth
// repeating.
enum class SendResult { Taken, Refused, Failed };

SendResult sendContents(SRBlobServiceClient& manager, const Data& contents, const Number& fileId, const String& username)
{
    FBProgressPanel* panel = progressPanel();
    if (panel) {
        panel->setMessageDisplay(Quarivo::message(58).get(), true);
        panel->orderFront();
    }
    // Stays Failed unless the service accepts or is shown to be reachable; an exception therefore
    // needs no assignment of its own.
    SendResult result = SendResult::Failed;
    try {
        if (manager.updateContents(contents, fileId, username))
            result = SendResult::Taken;
        else if (serviceAnswers(manager))
            result = SendResult::Refused;
    } catch (const Exception& exception) {
        SRLog("The changes of file %@ could not be sent: %@", &fileId, &exception.reason());
    }
    // Placed after the catch, so the panel also goes away when the update threw an Exception.
    if (panel)
        panel->hide();
    return result;
}

} // namespace

void watchCheckedOutCopy(SRBlobServiceClient& manager, const Number& fileId, const String& path, const String& username)
{
    assertMainThread();
    // Read before the map is touched: indexing the map creates the entry, and an entry without a
    // reference would break checkForChanges, which dereferences it.
    Ref<FileWrapper> reference = FileWrapper::fileWrapperWithPath(path);
    if (!reference)
        return;
    CopyWatch& watch = watchesOf(manager).byFile[fileId.longLongValue()];
    watch.path = Ref<String>(const_cast<String*>(&path));
    watch.username = Ref<String>(const_cast<String*>(&username));
    watch.reference = reference;
    // A repeated check-out keeps the running timer. Its callback finds the entry by file
    // identifier at each tick and so picks up the new path, user and reference.
    if (watch.timer)
        return;
    watch.timer = Timer::scheduledTimer(comparisonInterval, true,
        [weakManager = WeakRef<SRBlobServiceClient>(&manager), file = Ref<Number>(const_cast<Number*>(&fileId))](Timer& timer) {
            // The manager is held strongly for the length of one tick. Once it is gone, the timer
            // ends itself here.
            Ref<SRBlobServiceClient> owner = weakManager.get();
            if (!owner) {
                timer.invalidate();
                return;
            }
            checkForChanges(*owner, *file);
        });
}

bool isWatchingFile(SRBlobServiceClient& manager, const Number& fileId) { return watchOf(manager, fileId) != nullptr; }

bool isWatchedCopy(const String& path)
{
    // Entries of a manager that has gone can still be in the map, so a matching path counts only
    // while its manager lives.
    for (const auto& [client, watches] : allWatches())
        for (const auto& [file, watch] : watches.byFile)
            if (watches.manager && watch.path && watch.path->isEqualToString(&path))
                return true;
    return false;
}

void checkForChanges(SRBlobServiceClient& manager, const Number& fileId)
{
    CopyWatch* watch = watchOf(manager, fileId);
    if (!watch || !watch->reference->needsToBeUpdatedFromPath(*watch->path))
        return;
    // Read before sending and kept as the next reference. An edit saved while the send runs
    // differs from it and goes out at the next comparison. A copy that cannot be read just now
    // stays watched and is tried again.
    Ref<FileWrapper> current = FileWrapper::fileWrapperWithPath(*watch->path);
    if (!current)
        return;
    const Ref<Data> contents = storedContentsOf(*current);
    // Holds its own reference, because the entry may be erased while the send is running.
    const Ref<String> username = watch->username;
    const SendResult result = sendContents(manager, *contents, fileId, *username);
    // Sending may run the main loop: look the watch up again.
    watch = watchOf(manager, fileId);
    if (!watch)
        return;
    switch (result) {
    case SendResult::Taken:
        watch->reference = current;
        watch->toldOfFailedSend = false;
        break;
    case SendResult::Refused:
        SRLog("The service refused the changes of file %@: its copy is no longer watched", &fileId);
        // Erases the entry that watch points to, so watch must not be used after this call.
        forgetWatch(manager, fileId);
        break;
    case SendResult::Failed:
        // The reference stays the old one, so the copy still counts as changed and each comparison
        // sends again. With the service away for ten seconds, that makes about five attempts but
        // one message.
        if (!watch->toldOfFailedSend)
            SRErrorManager::outputMessage(*String::format(Quarivo::text("WriteBackFailed")->utf8(), watch->path->lastPathComponent()));
        watch->toldOfFailedSend = true;
        break;
    }
}

// The watch ends first, so no comparison sends the copy once the check-out is given up, and it
// stays ended even if the release fails. Changes made since the last comparison are not sent here.
bool releaseFile(SRBlobServiceClient& manager, const Number& fileId, const String& username)
{
    forgetWatch(manager, fileId);
    try {
        return manager.releasePathWithFileId(fileId, username) != nullptr;
    } catch (const Exception& exception) {
        SRLog("The check-out of file %@ could not be released: %@", &fileId, &exception.reason());
        return false;
    }
}
