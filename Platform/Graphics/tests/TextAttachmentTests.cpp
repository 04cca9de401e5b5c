#include "Platform/Core/Colors/Color.h"
#include "Platform/Core/Files/FileWrapper.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Values/Data.h"
#include "Platform/Graphics/Drawing/GraphicsContext.h"
#include "Platform/Graphics/Images/BitmapImageRep.h"
#include "Platform/Graphics/Images/Image.h"
#include "Platform/Graphics/Paths/BezierPath.h"
#include "Platform/Graphics/Text/TextAttachment.h"

#include <gtest/gtest.h>

namespace {

// A red PNG of the size in pixels.
Ref<Data> redPNG(int width, int height)
{
    auto bitmap = BitmapImageRep::imageRepWithPixelsWide(width, height, false);
    {
        auto context = GraphicsContext::graphicsContextWithBitmapImageRep(*bitmap);
        CurrentGraphicsContext current(*context);
        Color::redColor()->set();
        BezierPath::fillRect(makeRect(0, 0, width, height));
    }
    return bitmap->representationUsingType(BitmapImageFileType::PNG, nullptr);
}

class SquareCell : public Object, public TextAttachmentCell {
    OBJECT_CLASS(SquareCell)
public:
    Size cellSize() const override { return Size {5, 5}; }
    void drawWithFrame(Rect, Object*) override {}
};

} // namespace

DEFINE_CLASS(SquareCell, Object);

// An attachment whose file holds a picture shows it at its size unless it has a cell of its own;
// another file has no cell here.
TEST(TextAttachment, AFilesPictureIsItsDefaultCell)
{
    auto attachment = make<TextAttachment>(FileWrapper::regularFileWithContents(*redPNG(12, 8)));
    TextAttachmentCell* cell = attachment->attachmentCell();
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(cell->cellSize(), (Size {12, 8}));
    auto bitmap = BitmapImageRep::imageRepWithPixelsWide(20, 20, true);
    {
        auto context = GraphicsContext::graphicsContextWithBitmapImageRep(*bitmap);
        CurrentGraphicsContext current(*context);
        cell->drawWithFrame(makeRect(4, 4, 12, 8), nullptr);
    }
    EXPECT_GT(bitmap->colorAtX(10, 10)->alphaComponent(), 0.9) << "the picture is drawn in the frame";
    EXPECT_LT(bitmap->colorAtX(1, 1)->alphaComponent(), 0.1) << "and only there";

    attachment->setFileWrapper(FileWrapper::regularFileWithContents(*redPNG(30, 2)));
    EXPECT_EQ(attachment->attachmentCell()->cellSize(), (Size {30, 2})) << "the cell follows the file";
    auto square = make<SquareCell>();
    attachment->setAttachmentCell(square.get());
    EXPECT_EQ(attachment->attachmentCell(), square.get());
    attachment->setAttachmentCell(make<Object>().get());
    EXPECT_EQ(attachment->attachmentCell(), square.get()) << "an object that is no cell is refused";

    EXPECT_EQ(make<TextAttachment>(FileWrapper::regularFileWithContents(*Data::withBytes("%PDF-1.4 no picture", 19)))->attachmentCell(), nullptr);
    EXPECT_EQ(make<TextAttachment>()->attachmentCell(), nullptr);
}
