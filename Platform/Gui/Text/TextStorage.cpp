/*
 * Keeps weak links to the text views of an attributed string and tells them of its edits, after
 * recording the edit's kinds, range and change in length.
 */
#include "Platform/Gui/Text/TextStorage.h"

#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Gui/Text/TextView.h"

DEFINE_CLASS(TextStorage, MutableAttributedString);

void TextStorage::addTextView(TextView& view)
{
    views_.push_back(WeakRef<TextView>(&view));
}

void TextStorage::removeTextView(TextView& view)
{
    std::erase_if(views_, [&](const WeakRef<TextView>& each) { return !each.get() || each.get() == &view; });
}

void TextStorage::edited(unsigned editMask, Range newRange, long long changeInLength)
{
    editedMask_ = editMask;
    editedRange_ = newRange;
    changeInLength_ = changeInLength;
    // Loops over a copy, because a view told of the edit may add or remove views.
    for (const WeakRef<TextView>& view : std::vector<WeakRef<TextView>>(views_)) {
        if (TextView* textView = view.get())
            textView->textStorageEdited(*this);
    }
}
