/*
 * Collects files that a drag source promises at the drop and may write only later, and passes them
 * on as a dictionary from full path to contents. The drop records a folder and the promised names;
 * the end of the drag reads that folder and, while nothing is found, repeats the check on a timer
 * up to a limit. The result travels as a notification, which the drop object observes for promised
 * mails and hands to its receiver. Performing, concluding and ending must come in this order,
 * since the observer has to be in place before the notification is posted.
 */
#include "Quarivo/FormViews/DraggedFilesPromiseManager.h"

#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Notifications/NotificationCenter.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Runtime/WeakRef.h"
#include "Platform/Core/RunLoop/Timer.h"
#include "Platform/Core/Threads/MainThread.h"
#include "Platform/Core/Values/Data.h"
#include "Platform/Core/Values/String.h"
#include "Platform/Gui/Pasteboard/Dragging.h"
#include "Platform/Gui/Pasteboard/Pasteboard.h"

#include <algorithm>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

DEFINE_NOTIFICATION_NAME(DraggedFilesPromiseManagerReceivedSendDicNotificationName);

DEFINE_CLASS(DraggedFilesPromiseManager, Object,
    c.method("performDragOperation:", &DraggedFilesPromiseManager::performDragOperation);
    c.method("concludeDragOperation:", &DraggedFilesPromiseManager::concludeDragOperation);
    c.method("draggingEnded", &DraggedFilesPromiseManager::draggingEnded);
    c.method("cleanup", &DraggedFilesPromiseManager::cleanup););

namespace {

// Every file below the folder, in name order, up to the first entry that cannot be read as data
// (a folder among them); empty when the folder cannot be walked.
std::vector<std::pair<std::string, Ref<Data>>> filesWalkingFolder(const std::string& folder)
{
    std::error_code error;
    std::vector<std::string> paths;
    for (std::filesystem::recursive_directory_iterator entry(folder, error), end; !error && entry != end; entry.increment(error))
        paths.push_back(entry->path().string());
    // Directory iteration has no fixed order; sorting makes the stop at the first unreadable entry
    // predictable. With a.eml, a folder b holding c.eml, and d.eml, the walk returns a.eml alone,
    // because b ends it.
    std::sort(paths.begin(), paths.end());
    std::vector<std::pair<std::string, Ref<Data>>> files;
    for (const auto& path : paths) {
        if (!std::filesystem::is_regular_file(path, error))
            break;
        Ref<Data> data = Data::withContentsOfFile(*String::withUTF8(path));
        if (!data)
            break;
        files.emplace_back(path, std::move(data));
    }
    return files;
}

} // namespace

DraggedFilesPromiseManager::DraggedFilesPromiseManager() = default;

DraggedFilesPromiseManager::~DraggedFilesPromiseManager() { cancelRetry(); }

void DraggedFilesPromiseManager::cancelRetry()
{
    if (retry_)
        retry_->invalidate();
    retry_ = nullptr;
}

bool DraggedFilesPromiseManager::performDragOperation(DraggingInfo* info)
{
    assertMainThread();
    Ref<String> folder = makePromisedFilesFolder();
    if (!folder || !info)
        return false;
    // The timer of an earlier drop would otherwise check the new folder and use up one of the new
    // drop's checks.
    cancelRetry();
    checkReceptionCounter_ = 0;
    dropDirectory_ = folder;
    // These are names only: the source may still be writing the files when this returns.
    droppedFileNames_ = info->namesOfPromisedFilesDroppedAtDestination(*folder);
    return true;
}

// Needs dropDirectory_ to be set. The promised names are tried first; if one of them cannot be
// read, that partial result is dropped and whatever lies in the folder is taken instead. Both ways
// use full paths as keys. Without names the result is empty and the folder is not walked.
Ref<Dictionary> DraggedFilesPromiseManager::receivedFiles() const
{
    auto files = MutableDictionary::dictionary();
    const std::string folder = dropDirectory_->utf8();
    bool allThere = true;
    for (const Ref<Object>& element : droppedFileNames_ ? droppedFileNames_->elements() : Array::Elements {}) {
        auto* name = as<String>(element.get());
        Ref<String> path = name ? String::withUTF8(folder + "/" + name->utf8()) : nullptr;
        Ref<Data> data = path ? Data::withContentsOfFile(*path) : nullptr;
        if (!data) {
            allThere = false;
            break;
        }
        files->setObjectForKey(data.get(), *path);
    }
    if (allThere)
        return files;
    auto walked = MutableDictionary::dictionary();
    for (const auto& [path, data] : filesWalkingFolder(folder))
        walked->setObjectForKey(data.get(), *String::withUTF8(path));
    return walked;
}

// Runs at the end of the drag and again from the retry timer. A set dropDirectory_ marks a drop
// still waiting for its files; without one the call does nothing.
void DraggedFilesPromiseManager::draggingEnded()
{
    assertMainThread();
    retry_ = nullptr;
    if (!dropDirectory_)
        return;
    // An observer may release the last other reference during the notification, as filesReceived
    // can.
    Ref<DraggedFilesPromiseManager> keep(this);
    Ref<Dictionary> files = receivedFiles();
    if (files->count() > 0) {
        // Cleared before posting, so a call made from within the notification cannot deliver the
        // same drop twice.
        dropDirectory_ = nullptr;
        NotificationCenter::defaultCenter().postNotificationName(DraggedFilesPromiseManagerReceivedSendDicNotificationName, this, files.get());
        return;
    }
    // The first look counts too: with a limit of 3, the first two empty checks each schedule
    // another and the third ends the waiting without a notification.
    if (++checkReceptionCounter_ >= MaximumChecks)
        return;
    WeakRef<DraggedFilesPromiseManager> weak(this);
    // The weak reference lets the manager go away while a check is pending.
    retry_ = Timer::scheduledTimer(CheckInterval, false, [weak](Timer&) {
        if (Ref<DraggedFilesPromiseManager> manager = weak.strong())
            manager->draggingEnded();
    });
}

// Afterwards draggingEnded finds no waiting drop. Files already written to the folder are left on
// disk.
void DraggedFilesPromiseManager::cleanup()
{
    cancelRetry();
    dropDirectory_ = nullptr;
}

PromisedFilesDrop::PromisedFilesDrop(PromisedMailsReceiver& receiver) : receiver_(receiver) {}

PromisedFilesDrop::~PromisedFilesDrop() = default;

bool PromisedFilesDrop::promisesFiles(const Pasteboard& pasteboard)
{
    return pasteboard.availableTypeFromArray(*Array::withObjects({String::withUTF8(PasteboardType::FilesPromise)})) != nullptr;
}

bool PromisedFilesDrop::performDragOperation(DraggingInfo* info)
{
    // Also makes a fresh manager after filesReceived has given up the previous one.
    if (!manager_)
        manager_ = make<DraggedFilesPromiseManager>();
    return manager_->performDragOperation(info);
}

void PromisedFilesDrop::concludeDragOperation(Pasteboard& pasteboard)
{
    Ref<String> content = pasteboard.stringForType(*String::withUTF8("com.apple.pasteboard.promised-file-content-type"));
    if (!manager_ || !content || !content->isEqualToString(String::withUTF8("com.apple.mail.email").get()))
        return;
    // Limited to this drop's own manager, so that the files of another drop do not arrive here.
    // The callback uses a plain pointer to this object, which is why the token is kept as a
    // member.
    observation_ = std::make_unique<ObserverToken>(NotificationCenter::defaultCenter().observe(
        &DraggedFilesPromiseManagerReceivedSendDicNotificationName, manager_.get(), [this](Notification& notification) { filesReceived(&notification); }));
}

void PromisedFilesDrop::draggingEnded()
{
    // The local reference keeps the manager alive while filesReceived, called from inside this
    // call, empties manager_.
    if (Ref<DraggedFilesPromiseManager> manager = manager_)
        manager->draggingEnded();
}

void PromisedFilesDrop::filesReceived(Notification* notification)
{
    // The receiver may let go of this drop's view: nothing of it is used after the call.
    observation_ = nullptr;
    // Moved into a local so that cleanup can still run after the receiver's call, even if this
    // object is gone by then.
    Ref<DraggedFilesPromiseManager> manager = std::move(manager_);
    Ref<Dictionary> mails = notification ? notification->userInfo() : nullptr;
    if (mails && mails->count() > 0)
        receiver_.promisedMailsReceived(*mails);
    if (manager)
        manager->cleanup();
}
