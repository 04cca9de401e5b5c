#include "Platform/Graphics/Text/TextStorage.h"

#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Logging/LogLine.h"
#include "Platform/Core/Runtime/ClassBuilder.h"

DEFINE_CLASS(TextStorage, MutableAttributedString);

void TextStorage::addLayoutManager(Object* layoutManager)
{
    if (!dynamic_cast<TextLayoutManager*>(layoutManager)) {
        if (layoutManager)
            writeLogLine("TextStorage: " + layoutManager->className() + " does not adopt TextLayoutManager and does not lay the text out");
        return;
    }
    layoutManagers_.push_back(WeakRef<Object>(layoutManager));
}

void TextStorage::removeLayoutManager(Object* layoutManager)
{
    std::erase_if(layoutManagers_, [&](const WeakRef<Object>& each) { return !each.get() || each.get() == layoutManager; });
}

void TextStorage::setTextStorageDelegate(Object* delegate)
{
    if (delegate && !dynamic_cast<TextStorageDelegate*>(delegate)) {
        writeLogLine("TextStorage: " + delegate->className() + " does not adopt TextStorageDelegate and is not set as delegate");
        delegate = nullptr;
    }
    delegate_ = delegate;
}

void TextStorage::edited(unsigned editMask, Range newRange, long long changeInLength)
{
    editedMask_ = editMask;
    editedRange_ = newRange;
    changeInLength_ = changeInLength;
    processEditing();
}

void TextStorage::processEditing()
{
    Ref<TextStorage> keep(this);
    Ref<Object> delegate = delegate_.get();
    if (auto* listener = dynamic_cast<TextStorageDelegate*>(delegate.get()))
        listener->textStorageWillProcessEditing(*this);
    if (auto* listener = dynamic_cast<TextStorageDelegate*>(delegate.get()))
        listener->textStorageDidProcessEditing(*this);
    for (const WeakRef<Object>& each : std::vector<WeakRef<Object>>(layoutManagers_)) {
        Ref<Object> layoutManager = each.get();
        if (auto* manager = dynamic_cast<TextLayoutManager*>(layoutManager.get()))
            manager->textStorageEdited(*this, editedMask_, editedRange_, changeInLength_, editedRange_);
    }
}
