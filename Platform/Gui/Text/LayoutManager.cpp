/*
 * Connects a text storage with the views of the text containers and keeps display sizes for
 * attachments by character index. A new storage or an added container makes the views concerned
 * take up the storage again. Each edit first shifts the stored sizes and is then passed on, so
 * views that ask for a size while handling the edit get it at the new index.
 */
#include "Platform/Gui/Text/LayoutManager.h"

#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Gui/Text/TextView.h"

DEFINE_CLASS(TextContainer, Object);
DEFINE_CLASS(LayoutManager, Object);

TextContainer::TextContainer() = default;

TextContainer::TextContainer(Size size) : size_(size) {}

void TextContainer::setTextView(TextView* textView) { textView_ = textView; }

void TextContainer::setLayoutManager(LayoutManager* layoutManager) { layoutManager_ = layoutManager; }

void LayoutManager::storageAttached(TextStorage* storage)
{
    storage_ = storage;
    // The sizes are keyed by positions in the previous storage's text, which mean nothing in the
    // new one.
    attachmentSizes_.clear();
    // The loop runs over a copy, so a view may change the container list while it reacts, and each
    // container stays alive until the loop is done.
    for (const Ref<TextContainer>& container : std::vector<Ref<TextContainer>>(containers_)) {
        if (TextView* view = container->textView())
            view->layoutManagerChangedStorage();
    }
}

void LayoutManager::addTextContainer(TextContainer& container)
{
    containers_.push_back(Ref<TextContainer>(&container));
    // The back link is set before the view is told, so the view can reach this manager through its
    // container.
    container.setLayoutManager(this);
    if (TextView* view = container.textView())
        view->layoutManagerChangedStorage();
}

void LayoutManager::setAttachmentSize(Size size, Range glyphRange)
{
    for (size_t index = glyphRange.location; index < glyphRange.end(); ++index)
        attachmentSizes_[index] = size;
}

std::optional<Size> LayoutManager::attachmentSizeForGlyphAtIndex(size_t index) const
{
    auto found = attachmentSizes_.find(index);
    return found == attachmentSizes_.end() ? std::nullopt : std::optional<Size>(found->second);
}

void LayoutManager::textStorageEdited(TextStorage& storage, unsigned editedMask, Range newCharRange, long long changeInLength, Range invalidatedCharRange)
{
    if (changeInLength != 0 && !attachmentSizes_.empty()) {
        // Sizes of replaced characters go; those after the edit move with their characters.
        const size_t oldEnd = newCharRange.location + static_cast<size_t>(static_cast<long long>(newCharRange.length) - changeInLength);
        std::map<size_t, Size> moved;
        for (const auto& [index, size] : attachmentSizes_) {
            if (index < newCharRange.location)
                moved.emplace(index, size);
            else if (index >= oldEnd)
                moved.emplace(static_cast<size_t>(static_cast<long long>(index) + changeInLength), size);
        }
        attachmentSizes_ = std::move(moved);
    }
    for (const Ref<TextContainer>& container : std::vector<Ref<TextContainer>>(containers_)) {
        // The strong reference keeps the view alive while it handles the edit.
        if (Ref<TextView> view = container->textView())
            view->textStorageEdited(storage, editedMask, newCharRange, changeInLength, invalidatedCharRange);
    }
}
