/*
 * Checks which cell a text attachment offers for the file it holds, and what that cell draws. The
 * tests build file contents in memory, wrap them in a FileWrapper and ask the attachment for its
 * cell, then draw the cell into a bitmap that starts transparent and probe single pixels. Drawing
 * goes to the context that CurrentGraphicsContext makes current, so it sits in a block of its own
 * that ends before the pixels are read.
 */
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

#include <cstdint>
#include <vector>

namespace {

// A red PNG of the size in pixels.
Ref<Data> redPNG(int width, int height)
{
    auto bitmap = BitmapImageRep::imageRepWithPixelsWide(width, height, false);
    {
        // The context stops being the current one at the end of this block, before the bitmap is
        // encoded.
        auto context = GraphicsContext::graphicsContextWithBitmapImageRep(*bitmap);
        CurrentGraphicsContext current(*context);
        Color::redColor()->set();
        BezierPath::fillRect(makeRect(0, 0, width, height));
    }
    return bitmap->representationUsingType(BitmapImageFileType::PNG, nullptr);
}

// It is both an Object and a cell, which is what setAttachmentCell is expected to accept. Its
// size, 5 by 5, differs from the pictures used here, and it draws nothing.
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
        // The frame covers 4 to 16 across and 4 to 12 up, so the pixel (10, 10) lies inside and
        // (1, 1) outside. Counted from the other edge of the 20 rows the frame covers 8 to 16, and
        // both probes still hold.
        cell->drawWithFrame(makeRect(4, 4, 12, 8), nullptr);
    }
    EXPECT_GT(bitmap->colorAtX(10, 10)->alphaComponent(), 0.9) << "the picture is drawn in the frame";
    EXPECT_LT(bitmap->colorAtX(1, 1)->alphaComponent(), 0.1) << "and only there";

    // Neither side matches the first picture's 12 by 8, so a size kept from the previous file
    // would show.
    attachment->setFileWrapper(FileWrapper::regularFileWithContents(*redPNG(30, 2)));
    EXPECT_EQ(attachment->attachmentCell()->cellSize(), (Size {30, 2})) << "the cell follows the file";
    auto square = make<SquareCell>();
    attachment->setAttachmentCell(square.get());
    EXPECT_EQ(attachment->attachmentCell(), square.get());
    // A refusal leaves the earlier cell in place instead of clearing it.
    attachment->setAttachmentCell(make<Object>().get());
    EXPECT_EQ(attachment->attachmentCell(), square.get()) << "an object that is no cell is refused";

    // With neither a file nor a cell of its own the attachment answers null, not a file icon.
    EXPECT_EQ(make<TextAttachment>()->attachmentCell(), nullptr);
}

// A file that is no picture, and a picture whose header promises more pixels than the graphics
// layer decodes, show a file icon; the header is read without decoding.
TEST(TextAttachment, OtherFilesAndPicturesTooLargeToDecodeShowAFileIcon)
{
    // A small PNG whose header says another size, its checksum made right: 60,000 × 60,000 pixels
    // are far beyond the decode limit.
    auto withHeaderSize = [](const Data& png, uint8_t high, uint8_t low) {
        std::vector<uint8_t> bytes(png.bytes(), png.bytes() + png.length());
        // In a PNG the width stands at byte 16 and the height at byte 20, four bytes each with the
        // highest first. Setting the two low bytes is enough, as the high ones are zero in a small
        // picture.
        for (size_t offset : {16, 20}) {
            bytes[offset + 2] = high;
            bytes[offset + 3] = low;
        }
        uint32_t crc = 0xffffffff;
        // The checksum covers the header chunk's type and its 13 data bytes, 12 to 28, but not the
        // length before them. It is the CRC-32 that PNG prescribes, computed bit by bit.
        for (size_t index = 12; index < 29; ++index) {
            crc ^= bytes[index];
            for (int bit = 0; bit < 8; ++bit)
                crc = (crc >> 1) ^ (0xedb88320 & (0 - (crc & 1)));
        }
        crc ^= 0xffffffff;
        // The checksum is stored highest byte first: index 0 takes the bits from 24 up, index 3
        // the lowest eight.
        for (size_t index = 0; index < 4; ++index)
            bytes[29 + index] = static_cast<uint8_t>(crc >> (24 - 8 * index));
        return bytes;
    };
    // 0xea60 is 60,000 and 0x0100 is 256. The pixel data still belongs to a 4 by 4 picture, so a
    // size of 256 can come from the header alone.
    const std::vector<uint8_t> hugeHeader = withHeaderSize(*redPNG(4, 4), 0xea, 0x60);
    const std::vector<uint8_t> largerHeader = withHeaderSize(*redPNG(4, 4), 0x01, 0x00);
    EXPECT_EQ(BitmapImageRep::decodableSizeOfData(*Data::withBytes(largerHeader.data(), largerHeader.size())), (Size {256, 256}))
        << "the size comes from the header";
    ASSERT_EQ(BitmapImageRep::imageRepWithData(*Data::withBytes(hugeHeader.data(), hugeHeader.size())), nullptr) << "too large to decode";
    ASSERT_FALSE(BitmapImageRep::decodableSizeOfData(*Data::withBytes(hugeHeader.data(), hugeHeader.size())));
    EXPECT_EQ(BitmapImageRep::decodableSizeOfData(*redPNG(12, 8)), (Size {12, 8}));
    // 19 is the length of the text without its terminating zero.
    for (Ref<Data> contents : {Data::withBytes("%PDF-1.4 no picture", 19), Data::withBytes(hugeHeader.data(), hugeHeader.size())}) {
        auto attachment = make<TextAttachment>(FileWrapper::regularFileWithContents(*contents));
        TextAttachmentCell* cell = attachment->attachmentCell();
        ASSERT_NE(cell, nullptr);
        EXPECT_EQ(cell->cellSize(), (Size {32, 40}));
        auto bitmap = BitmapImageRep::imageRepWithPixelsWide(32, 40, true);
        {
            auto context = GraphicsContext::graphicsContextWithBitmapImageRep(*bitmap);
            CurrentGraphicsContext current(*context);
            cell->drawWithFrame(makeRect(0, 0, 32, 40), nullptr);
        }
        // The middle of the icon must be opaque and bright in red and blue alike. The column at x
        // 1 is within the 32 wide frame yet stays clear, so the page is narrower than its cell.
        EXPECT_GT(bitmap->colorAtX(16, 20)->redComponent(), 0.95) << "a white page";
        EXPECT_GT(bitmap->colorAtX(16, 20)->blueComponent(), 0.95);
        EXPECT_GT(bitmap->colorAtX(16, 20)->alphaComponent(), 0.95);
        EXPECT_LT(bitmap->colorAtX(1, 20)->alphaComponent(), 0.1) << "beside it nothing";
    }
}
