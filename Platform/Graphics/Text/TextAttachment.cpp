/*
 * Picks what is drawn for an attachment character: the cell set by the caller, or else a default
 * cell built from the attached file. The default cell has its size from the start, so text can be
 * laid out before the first draw decodes the picture. It is kept until the file changes.
 */
#include "Platform/Graphics/Text/TextAttachment.h"

#include "Platform/Core/Files/FileWrapper.h"
#include "Platform/Core/Logging/LogLine.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Colors/Color.h"
#include "Platform/Core/Values/Data.h"
#include "Platform/Graphics/Images/BitmapImageRep.h"
#include "Platform/Graphics/Images/Image.h"
#include "Platform/Graphics/Paths/BezierPath.h"

#include <optional>

namespace {

// The picture of an attachment's file, at the size its header gives; decoded when first drawn.
class PictureCell : public Object, public TextAttachmentCell {
    OBJECT_CLASS(PictureCell)
public:
    PictureCell(Ref<Data> contents, Size size) : contents_(std::move(contents)), size_(size) {}
    Size cellSize() const override { return size_; }
    void drawWithFrame(Rect frame, Object*) override
    {
        // Decoding is tried once and the cell then drops its reference to the bytes. If they give
        // no picture, this and later draws leave the frame empty.
        if (!picture_ && contents_) {
            picture_ = Image::imageWithData(*contents_);
            contents_ = nullptr;
        }
        if (picture_)
            picture_->drawInRect(frame, Rect {}, CompositingOperation::SourceOver, 1.0);
    }

private:
    Ref<Data> contents_;
    Size size_;
    Ref<Image> picture_;
};

// A file that shows no picture (another kind of file, or a picture too large to decode): a white
// page with a folded corner, outlined in grey.
class FileIconCell : public Object, public TextAttachmentCell {
    OBJECT_CLASS(FileIconCell)
public:
    Size cellSize() const override { return Size {32, 40}; }
    void drawWithFrame(Rect frame, Object*) override
    {
        const double fold = 10;
        // In a frame from (0, 0) to (32, 40), left is 4, right 28, bottom 1 and top 39, so the
        // fold runs from (28, 29) to (18, 39).
        const double left = frame.minX() + 4, right = frame.maxX() - 4, bottom = frame.minY() + 1, top = frame.maxY() - 1;
        auto page = BezierPath::bezierPath();
        page->moveToPoint(Point {left, bottom});
        page->lineToPoint(Point {right, bottom});
        page->lineToPoint(Point {right, top - fold});
        page->lineToPoint(Point {right - fold, top});
        page->lineToPoint(Point {left, top});
        page->closePath();
        Color::whiteColor()->set();
        // Filled before it is outlined: half the stroke's width lies inside the path, and a later
        // fill would cover it.
        page->fill();
        Color::grayColor()->set();
        page->stroke();
        auto corner = BezierPath::bezierPath();
        corner->moveToPoint(Point {right - fold, top});
        corner->lineToPoint(Point {right - fold, top - fold});
        corner->lineToPoint(Point {right, top - fold});
        corner->stroke();
    }
};

} // namespace

DEFINE_CLASS(PictureCell, Object);
DEFINE_CLASS(FileIconCell, Object);
DEFINE_CLASS(TextAttachment, Object);

TextAttachment::TextAttachment(Ref<FileWrapper> fileWrapper) : fileWrapper_(std::move(fileWrapper)) {}

TextAttachment::~TextAttachment() = default;

Ref<FileWrapper> TextAttachment::fileWrapper() const { return fileWrapper_; }

void TextAttachment::setFileWrapper(Ref<FileWrapper> fileWrapper)
{
    fileWrapper_ = std::move(fileWrapper);
    // The default cell was made for the previous file; without this the old picture would stay. A
    // cell set through setAttachmentCell() is kept.
    defaultCell_ = nullptr;
}

TextAttachmentCell* TextAttachment::attachmentCell() const
{
    if (cell_)
        return dynamic_cast<TextAttachmentCell*>(cell_.get());
    if (!defaultCell_ && fileWrapper_) {
        Data* contents = fileWrapper_->regularFileContents();
        // Missing contents and contents without a decodable size both end as nullopt, and so as
        // the file icon.
        std::optional<Size> size = contents ? BitmapImageRep::decodableSizeOfData(*contents) : std::nullopt;
        if (size)
            defaultCell_ = make<PictureCell>(Ref<Data>(contents), *size);
        else
            defaultCell_ = make<FileIconCell>();
    }
    // The reference holds an Object, so the interface is reached by a cast across; with no file it
    // is null, and so is the result.
    return dynamic_cast<TextAttachmentCell*>(defaultCell_.get());
}

void TextAttachment::setAttachmentCell(Object* cell)
{
    // Checked before the assignment, so a refused object leaves the earlier cell in place. Nil
    // passes and brings the default cell back.
    if (cell && !dynamic_cast<TextAttachmentCell*>(cell)) {
        writeLogLine("TextAttachment: " + cell->className() + " does not adopt TextAttachmentCell and is not set as cell");
        return;
    }
    cell_ = cell;
}
