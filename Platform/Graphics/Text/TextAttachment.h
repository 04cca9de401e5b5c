#pragma once

#include "Platform/Core/Files/FileWrapper.h"
#include "Platform/Core/Geometry/Geometry.h"
#include "Platform/Core/Runtime/Class.h"

#include <string_view>

// The key of the attribute whose value is the attachment of an attachment character (U+FFFC).
inline constexpr std::string_view AttachmentAttributeName = "NSAttachment";
inline constexpr char16_t AttachmentCharacter = u'\uFFFC';

// What lays an attachment character out and draws it: its size, where its baseline lies, and the
// drawing into the frame the text gave it. A text view lays the character out at the cell's size,
// its bottom edge the baseline offset below the line's baseline (negative: below), and draws it
// through the cell.
class TextAttachmentCell {
public:
    virtual ~TextAttachmentCell() = default;
    virtual Size cellSize() const = 0;
    // Where the cell's origin lies from the baseline; y is negative below the baseline.
    virtual Point cellBaselineOffset() const { return Point {}; }
    // Draws into the current graphics context, in the frame of the view drawing the text (not
    // retained; nil when drawn outside a view).
    virtual void drawWithFrame(Rect frame, Object* controlView) = 0;
};

// What stands for an attachment character in text: a file (held whole, or none) and the cell that
// shows it. A subclass that is its own cell answers itself.
class TextAttachment : public Object {
    OBJECT_CLASS(TextAttachment)
public:
    TextAttachment() = default;
    explicit TextAttachment(Ref<FileWrapper> fileWrapper);
    ~TextAttachment() override;

    virtual Ref<FileWrapper> fileWrapper() const;
    virtual void setFileWrapper(Ref<FileWrapper> fileWrapper);
    // The cell set; else for a file the default cell: its picture at the size the file's header
    // gives (decoded when first drawn), or a file icon (32 × 40) for a file that is no picture or
    // one too large to decode; nil without a file.
    virtual TextAttachmentCell* attachmentCell() const;
    // An object adopting TextAttachmentCell (owned), or nil; another is refused with a log line.
    void setAttachmentCell(Object* cell);

private:
    Ref<FileWrapper> fileWrapper_;
    Ref<Object> cell_;
    // Made on first request for the file held then.
    mutable Ref<Object> defaultCell_;
};
