#pragma once

#include "Platform/Core/Geometry/Geometry.h"
#include "Platform/Core/Runtime/WeakRef.h"
#include "Platform/Graphics/Text/TextStorage.h"

#include <map>
#include <optional>
#include <vector>

class LayoutManager;
class TextView;

// The area a text view lays its text out in: its size (the height of a document is nearly
// unlimited), and whether its width follows the view's.
//
// Ownership: the layout manager owns its containers; the container's layout manager and text
// view are back links.
class TextContainer : public Object {
    OBJECT_CLASS(TextContainer)
public:
    TextContainer();
    explicit TextContainer(Size size);

    Size containerSize() const { return size_; }
    void setContainerSize(Size size) { size_ = size; }
    bool widthTracksTextView() const { return widthTracksTextView_; }
    void setWidthTracksTextView(bool tracks) { widthTracksTextView_ = tracks; }
    LayoutManager* layoutManager() const { return layoutManager_.get(); }
    TextView* textView() const { return textView_.get(); }
    // Called by the text view made on the container, and by the layout manager taking it.
    void setTextView(TextView* textView);
    void setLayoutManager(LayoutManager* layoutManager);

private:
    Size size_ {};
    bool widthTracksTextView_ = false;
    WeakRef<LayoutManager> layoutManager_;
    WeakRef<TextView> textView_;
};

// Lays a text storage out for the text views of its containers: the storage's edits reach each
// view by their range and change in length. An attachment's displayed size may be set apart from
// its cell's; it moves with the edits before it and is forgotten when its character is replaced.
//
// Ownership: the storage does not retain its layout managers, so the view's owner keeps this
// one; the storage is a back link.
class LayoutManager : public Object, public TextLayoutManager {
    OBJECT_CLASS(LayoutManager)
public:
    TextStorage* textStorage() const { return storage_.get(); }
    void storageAttached(TextStorage* storage) override;
    void addTextContainer(TextContainer& container);
    const std::vector<Ref<TextContainer>>& textContainers() const { return containers_; }

    // How attachment pictures larger than their place are scaled (an ImageScaling, Cell.h).
    int defaultAttachmentScaling() const { return attachmentScaling_; }
    void setDefaultAttachmentScaling(int scaling) { attachmentScaling_ = scaling; }
    // Glyphs are characters here: the glyph range is the character range.
    void setAttachmentSize(Size size, Range glyphRange);
    std::optional<Size> attachmentSizeForGlyphAtIndex(size_t index) const;

    void textStorageEdited(TextStorage& storage, unsigned editedMask, Range newCharRange, long long changeInLength, Range invalidatedCharRange) override;

private:
    WeakRef<TextStorage> storage_;
    std::vector<Ref<TextContainer>> containers_;
    std::map<size_t, Size> attachmentSizes_;
    int attachmentScaling_ = 0;
};
