/*
 * Stores each edit reported to edited() and has processEditing() pass it on, to the delegate first
 * and then to the layout managers. A change the delegate makes in its callbacks re-enters edited()
 * and is merged into the stored edit instead of starting a second round. Listeners are held
 * weakly, and those that are gone are skipped.
 */
#include "Platform/Graphics/Text/TextStorage.h"

#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Logging/LogLine.h"
#include "Platform/Core/Runtime/ClassBuilder.h"

#include <algorithm>

DEFINE_CLASS(TextStorage, MutableAttributedString);

void TextStorage::addLayoutManager(Object* layoutManager)
{
    auto* manager = dynamic_cast<TextLayoutManager*>(layoutManager);
    if (!manager) {
        if (layoutManager)
            writeLogLine("TextStorage: " + layoutManager->className() + " does not adopt TextLayoutManager and does not lay the text out");
        return;
    }
    layoutManagers_.push_back(WeakRef<Object>(layoutManager));
    manager->storageAttached(this);
}

void TextStorage::removeLayoutManager(Object* layoutManager)
{
    const size_t before = layoutManagers_.size();
    // Entries whose object is gone are swept out in the same pass.
    std::erase_if(layoutManagers_, [&](const WeakRef<Object>& each) { return !each.get() || each.get() == layoutManager; });
    if (auto* manager = dynamic_cast<TextLayoutManager*>(layoutManager); manager && layoutManagers_.size() < before)
        manager->storageAttached(nullptr);
}

std::vector<Object*> TextStorage::layoutManagers() const
{
    std::vector<Object*> managers;
    for (const WeakRef<Object>& each : layoutManagers_) {
        if (Object* manager = each.get())
            managers.push_back(manager);
    }
    return managers;
}

void TextStorage::setTextStorageDelegate(Object* delegate)
{
    if (delegate && !dynamic_cast<TextStorageDelegate*>(delegate)) {
        writeLogLine("TextStorage: " + delegate->className() + " does not adopt TextStorageDelegate and is not set as delegate");
        // A refused object still clears the delegate set before.
        delegate = nullptr;
    }
    delegate_ = delegate;
}

void TextStorage::edited(unsigned editMask, Range newRange, long long changeInLength)
{
    if (delegateProcessing_) {
        const size_t start = std::min(editedRange_.location, newRange.location);
        const size_t end = std::max(editedRange_.end(), newRange.end());
        editedMask_ |= editMask;
        // Typing 3 characters at 5 gives {5, 3}; attributes then fixed over {0, 10} widen it to
        // {0, 10}, the change in length staying 3. The clamp to length() keeps the range inside
        // the text when the delegate deletes at its end.
        editedRange_ = Range {start, std::min(end, length()) - std::min(start, length())};
        changeInLength_ += changeInLength;
        return;
    }
    editedMask_ = editMask;
    editedRange_ = newRange;
    changeInLength_ = changeInLength;
    processEditing();
}

void TextStorage::processEditing()
{
    // A callback may release the last outside reference to this storage, whose members are still
    // read afterwards.
    Ref<TextStorage> keep(this);
    Ref<Object> delegate = delegate_.get();
    if (auto* listener = dynamic_cast<TextStorageDelegate*>(delegate.get())) {
        delegateProcessing_ = true;
        try {
            listener->textStorageWillProcessEditing(*this);
            listener->textStorageDidProcessEditing(*this);
        } catch (...) {
            // Left set, the flag would make later edits merge and return without anyone being
            // told.
            delegateProcessing_ = false;
            throw;
        }
        delegateProcessing_ = false;
    }
    // Iterates over a copy, because a layout manager may add or remove one while it hears of the
    // edit.
    for (const WeakRef<Object>& each : std::vector<WeakRef<Object>>(layoutManagers_)) {
        Ref<Object> layoutManager = each.get();
        if (auto* manager = dynamic_cast<TextLayoutManager*>(layoutManager.get()))
            manager->textStorageEdited(*this, editedMask_, editedRange_, changeInLength_, editedRange_);
    }
}
