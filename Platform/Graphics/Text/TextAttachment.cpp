#include "Platform/Graphics/Text/TextAttachment.h"

#include "Platform/Core/Files/FileWrapper.h"
#include "Platform/Core/Logging/LogLine.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Graphics/Images/Image.h"

namespace {

// The picture of an attachment's file, at its size.
class PictureCell : public Object, public TextAttachmentCell {
    OBJECT_CLASS(PictureCell)
public:
    explicit PictureCell(Ref<Image> picture) : picture_(std::move(picture)) {}
    Size cellSize() const override { return picture_->size(); }
    void drawWithFrame(Rect frame, Object*) override { picture_->drawInRect(frame, Rect {}, CompositingOperation::SourceOver, 1.0); }

private:
    Ref<Image> picture_;
};

} // namespace

DEFINE_CLASS(PictureCell, Object);
DEFINE_CLASS(TextAttachment, Object);

TextAttachment::TextAttachment(Ref<FileWrapper> fileWrapper) : fileWrapper_(std::move(fileWrapper)) {}

TextAttachment::~TextAttachment() = default;

Ref<FileWrapper> TextAttachment::fileWrapper() const { return fileWrapper_; }

void TextAttachment::setFileWrapper(Ref<FileWrapper> fileWrapper)
{
    fileWrapper_ = std::move(fileWrapper);
    defaultCell_ = nullptr;
}

TextAttachmentCell* TextAttachment::attachmentCell() const
{
    if (cell_)
        return dynamic_cast<TextAttachmentCell*>(cell_.get());
    if (!defaultCell_ && fileWrapper_ && fileWrapper_->regularFileContents())
        if (auto picture = Image::imageWithData(*fileWrapper_->regularFileContents()))
            defaultCell_ = make<PictureCell>(picture);
    return dynamic_cast<TextAttachmentCell*>(defaultCell_.get());
}

void TextAttachment::setAttachmentCell(Object* cell)
{
    if (cell && !dynamic_cast<TextAttachmentCell*>(cell)) {
        writeLogLine("TextAttachment: " + cell->className() + " does not adopt TextAttachmentCell and is not set as cell");
        return;
    }
    cell_ = cell;
}
