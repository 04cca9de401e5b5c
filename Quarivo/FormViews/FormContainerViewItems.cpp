// The items of a form container view on disk: writing them into private folders, opening them,
// taking changes back and letting them go.

#include "Quarivo/FormViews/FormContainerView.h"

#include "Baserik/Errors/SRAlertPanel.h"
#include "Baserik/Errors/SRErrorManager.h"
#include "Entavo/Objects/OVObject.h"
#include "Platform/Core/Values/Data.h"
#include "Platform/Core/Values/Null.h"
#include "Platform/Core/Values/Number.h"
#include "Platform/Gui/Application/Application.h"
#include "Platform/Gui/Application/Workspace.h"
#include "Platform/Gui/Events/Event.h"
#include "Quarivo/FormViews/FormContainerViewHandlers.h"
#include "Quarivo/FormViews/FormContainerViewOpenedItems.h"
#include "Quarivo/FormViews/FormWrittenFiles.h"
#include "Quarivo/FormViews/OpenedItemFolders.h"
#include "Quarivo/FormViews/Quarivo.h"

#include <sys/stat.h>

namespace {

// Uses lstat, so a symbolic link at the path counts as present even when its target is gone. Any
// failure of the call, not only a missing file, gives false.
bool existsAtPath(const String& path)
{
    struct stat status {};
    return lstat(path.utf8().c_str(), &status) == 0;
}

// Null both for no handler and for an object that is not an access handler; callers treat either
// as permission for everything.
FormContainerViewAccessHandler* accessHandlerOf(Object* handler)
{
    return dynamic_cast<FormContainerViewAccessHandler*>(handler);
}

} // namespace

// Finds the item's entry or makes one with a new folder, so repeated calls for one item give the
// same folder. Adding an entry can move the others in memory: an Entry pointer taken before this
// call must be looked up again if the item may be new.
Ref<String> FormContainerView::directoryForItem(Object* item)
{
    if (!item)
        return nullptr;
    if (OpenedItems::Entry* entry = opened_->find(item))
        return entry->folder;
    Ref<String> folder = makeOpenedItemFolder();
    if (!folder) {
        SRErrorManager::errorCode(11, Quarivo::projectKey());
        return nullptr;
    }
    // Recorded before any file is written, so the folder is removed with the entry even if the
    // writing fails later.
    opened_->entries.push_back({Ref<Object>(item), folder, nullptr, nullptr, false});
    return folder;
}

// The name is checked before the folder is asked for, so an item without a usable name leaves no
// folder or entry behind. The path follows the name the item holds at the time of the call, while
// the folder stays the same.
Ref<String> FormContainerView::pathForItem(Object* item)
{
    if (!item || !nameKey_)
        return nullptr;
    // Named by the last component of the stored name, so nothing lands outside the item's folder.
    Ref<String> name = safeOpenedItemFileName(as<String>(nilForNull(item->valueForKey(*nameKey_)).get()));
    if (!name)
        return nullptr;
    Ref<String> folder = directoryForItem(item);
    return folder ? folder->stringByAppendingPathComponent(*name) : nullptr;
}

// Makes sure the item's file exists and is recorded for later comparison. False when there is no
// path, when the blob value is nil or not Data, or when writing or reading back fails.
bool FormContainerView::writeItemToDisk(Object* item)
{
    Ref<String> path = pathForItem(item);
    if (!path)
        return false;
    // A file already there is kept, so reopening an item does not overwrite edits that have not
    // been taken back yet.
    if (existsAtPath(*path))
        return true;
    Ref<Object> blob = blobKey_ ? nilForNull(item->valueForKey(*blobKey_)) : nullptr;
    auto* data = as<Data>(blob.get());
    if (!data)
        return false;
    if (!writeStoredContents(*data, *path))
        return false;
    Ref<FileWrapper> onDisk = FileWrapper::fileWrapperWithPath(*path);
    if (!onDisk)
        return false;
    // The entry is sure to exist here, since pathForItem made it on the way to the folder. This
    // wrapper is the state that checkForChanges compares the file with.
    opened_->find(item)->wrapper = onDisk;
    return true;
}

void FormContainerView::itemDoubleClickedEvent(Object*, Event* event)
{
    openItem(selectedItem(), event ? event->modifierFlags() : 0);
}

void FormContainerView::performDoubleActionsWithFlags(Number* modifierFlags)
{
    openItem(selectedItem(), modifierFlags ? modifierFlags->unsignedLongLongValue() : 0);
}

// Runs in a fixed order: permission, lock, file on disk, file mode, watching, then showing. Each
// step that fails before the file is written ends the call with nothing opened.
void FormContainerView::openItem(Object* item, uint64_t modifierFlags)
{
    if (!item)
        return;
    // The view and the item are held for the whole call, because the handler, the alert and the
    // error messages run other code that could let them go.
    Ref<FormContainerView> kept(this);
    Ref<Object> keptItem(item);
    Ref<Object> access = accessHandler_.get();
    if (auto* handler = accessHandlerOf(access.get()); handler && !handler->shouldOpenItem(item)) {
        SRErrorManager::errorCode(8, Quarivo::projectKey());
        return;
    }
    OpenedItems::Entry* existing = opened_->find(item);
    // Kept as a bool because the entry pointer may no longer hold after writeItemToDisk. An item
    // with a timer went through the locking when it was first opened, so it is not locked a second
    // time.
    const bool watched = existing && existing->timer;
    bool readOnly = false;
    bool tookLock = false;
    // Items that are not OVObjects have no lock to take and go on as writable.
    if (auto* object = as<OVObject>(item); object && !watched) {
        Ref<String> holder;
        tookLock = object->lock(&holder);
        if (!tookLock) {
            Ref<String> question = String::format(Quarivo::text("10")->utf8(), holder);
            // The default answer leaves the item closed.
            if (SRAlertPanel::runAlertPanel(*Quarivo::text("Attention"), *question, *Quarivo::text("No"), *Quarivo::text("Yes"))
                == SRAlertPanel::Answer::DefaultButton)
                return;
            readOnly = true;
        }
    }
    if (!writeItemToDisk(item)) {
        // Nothing opened, so nothing holds the lock taken for it.
        if (tookLock)
            as<OVObject>(item)->unlock();
        Application::beep();
        return;
    }
    // Looked up afresh, as writing the item may have added its entry. It cannot be null after a
    // successful write.
    OpenedItems::Entry& entry = *opened_->find(item);
    Ref<String> path = pathForItem(item);
    // A new entry starts as writable, so only a change touches the file mode: an item first opened
    // read-only and later reopened with the lock becomes writable again.
    if (!watched && entry.readOnly != readOnly) {
        setOpenedItemReadOnly(*path, readOnly);
        entry.readOnly = readOnly;
    }
    // When the handler forbids changes the message appears, but the item still opens below; it
    // just gets no timer.
    if (!readOnly && !watched) {
        auto* handler = accessHandlerOf(access.get());
        if (!handler || handler->shouldModifyItem(item))
            startWatching(*item);
        else
            SRErrorManager::errorCode(9, Quarivo::projectKey());
    }
    // With Control held the file is shown in its folder instead of being opened; the lock and the
    // watching stay as set up above.
    if (modifierFlags & ControlKeyMask) {
        Workspace::revealFile(*path);
        return;
    }
    openWrittenFile(*path);
}

// Does nothing without an entry or when a timer already runs, so an item has at most one timer.
void FormContainerView::startWatching(Object& item)
{
    OpenedItems::Entry* entry = opened_->find(&item);
    if (!entry || entry->timer)
        return;
    // Repeats every two seconds. The weak reference keeps the timer from holding the view alive,
    // and a tick after the view has gone does nothing. A tick checks all opened items of the view,
    // not just the one it was started for.
    entry->timer = Timer::scheduledTimer(2.0, true, [weakView = WeakRef<FormContainerView>(this)](Timer&) {
        if (Ref<FormContainerView> view = weakView.get())
            view->checkForChanges();
    });
}

// True once the file has been written and read back, also for read-only items; isWatchedItem is
// true only while a timer is set.
bool FormContainerView::isOpenedItem(Object* item) const
{
    OpenedItems::Entry* entry = opened_->find(item);
    return entry && entry->wrapper;
}

bool FormContainerView::isWatchedItem(Object* item) const
{
    OpenedItems::Entry* entry = opened_->find(item);
    return entry && entry->timer;
}

// Compares each writable opened file with its recorded wrapper and stores the contents of changed
// ones under the blob key. Without that key there is nowhere to store, so nothing is checked.
void FormContainerView::checkForChanges()
{
    if (!blobKey_)
        return;
    Ref<FormContainerView> kept(this);
    Ref<Object> access = accessHandler_.get();
    auto* handler = accessHandlerOf(access.get());
    // Storing a value may reach code that opens or lets go of items: walk a copy.
    std::vector<Ref<Object>> items;
    for (const OpenedItems::Entry& entry : opened_->entries)
        if (entry.wrapper && !entry.readOnly)
            items.push_back(entry.item);
    for (const Ref<Object>& item : items) {
        // Asked again on each check, so a handler that changes its mind stops the taking back of
        // changes for an item already being watched.
        if (handler && !handler->shouldModifyItem(item.get()))
            continue;
        // Looked up per item, because storing an earlier one may have removed this entry. As the
        // entry exists, pathForItem adds none and the pointer stays good.
        OpenedItems::Entry* entry = opened_->find(item.get());
        Ref<String> path = entry ? pathForItem(item.get()) : nullptr;
        if (!path || !entry->wrapper || !entry->wrapper->needsToBeUpdatedFromPath(*path))
            continue;
        Ref<FileWrapper> reread = FileWrapper::fileWrapperWithPath(*path);
        // The old wrapper stays in place when the file cannot be read, so the next tick finds the
        // change again.
        if (!reread)
            continue;
        // Replaced before the value is stored: if storing leads to another check, the file no
        // longer counts as changed and is not stored twice.
        entry->wrapper = reread;
        Ref<Data> stored = storedContentsOf(*reread);
        if (auto* object = as<OVObject>(item.get()))
            object->takeValueForKey(stored.get(), blobKey_.get());
        else
            item->takeValueForKey(stored.get(), *blobKey_);
    }
}

// Walks a copy, so entries may change while an object is unlocked. Entries, timers and folders
// stay; powerdown clears those.
void FormContainerView::unlockItems()
{
    std::vector<Ref<Object>> items;
    for (const OpenedItems::Entry& entry : opened_->entries)
        items.push_back(entry.item);
    for (const Ref<Object>& item : items)
        if (auto* object = as<OVObject>(item.get()))
            object->unlock();
}

// Lets go of the items ahead of their deletion. The unlock comes before the entry lookup, so it
// also reaches objects that were never opened here.
void FormContainerView::willDeleteItems(Array* items)
{
    if (!items)
        return;
    for (const Ref<Object>& item : *items) {
        if (auto* object = as<OVObject>(item.get()))
            object->unlock();
        OpenedItems::Entry* entry = opened_->find(item.get());
        if (!entry)
            continue;
        if (entry->timer)
            entry->timer->invalidate();
        removeOpenedItemFolder(*entry->folder);
        // Comes last, since it destroys the entry whose timer and folder were just used; the
        // pointer must not be touched afterwards.
        std::erase_if(opened_->entries, [&](const OpenedItems::Entry& each) { return each.item.get() == item.get(); });
    }
}

// One refusal stops the whole deletion: with three items selected and the second refused, none is
// deleted.
void FormContainerView::deleteItems(Object* sender)
{
    Ref<Object> access = accessHandler_.get();
    if (auto* handler = accessHandlerOf(access.get())) {
        Ref<Array> selected = selectedItems();
        for (const Ref<Object>& item : *selected) {
            if (handler->shouldDeleteItem(item.get()))
                continue;
            SRErrorManager::errorCode(7, Quarivo::projectKey());
            return;
        }
    }
    FBContainerView::deleteItems(sender);
}

// The unlocking has to come first, because it finds its objects through the entries that are
// cleared at the end. A repeated call with no items opened in between finds nothing to do.
void FormContainerView::powerdown()
{
    unlockItems();
    for (const OpenedItems::Entry& entry : opened_->entries) {
        if (entry.timer)
            entry.timer->invalidate();
        removeOpenedItemFolder(*entry.folder);
    }
    opened_->entries.clear();
}
