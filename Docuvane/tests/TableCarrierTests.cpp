// Table placeholders in document text: their cell, their element and the purple room they take.
#include "Docuvane/tests/DocumentModuleTestSupport.h"

#include "Docuvane/Documents/SDMTableCarrier.h"
#include "Platform/Core/Colors/Color.h"
#include "Platform/Graphics/Drawing/GraphicsContext.h"
#include "Platform/Graphics/Images/BitmapImageRep.h"

#include <tuple>

// Takes one carrier from its unplaced state through awakening, writing and drawing; the order
// matters, since the cell changes size once the carrier has been awakened in the text.
TEST_F(DocumentModuleTest, ATablePlaceholderTakesPurpleRoomAndIsWrittenWithoutRecord)
{
    auto section = newSection(nullptr, "Tables");
    auto carrier = make<SDMTableCarrier>();
    EXPECT_EQ(carrier->cell().cellSize(), (Size {70, 30}));
    EXPECT_EQ(carrier->attachmentCell(), &carrier->cell());
    auto documentText = read(*section, "before [table] after");
    size_t length = 0;
    // "before " is 7 characters and "[table]" another 7, hence the range {7, 7}.
    ASSERT_TRUE(carrier->awakeInRange(Range {7, 7}, *documentText, length));
    EXPECT_EQ(carrier->cell().cellSize(), (Size {400, 250}));
    EXPECT_EQ(carrier->textObject(), nullptr);
    EXPECT_EQ(write(*documentText), "before <table><tr><td></td></tr></table> after");

    // A record is held but never written: table records hold nothing yet, and a copy has none.
    auto record = newTextObjectOfSection(*section, "SDM_Table");
    EXPECT_EQ(SDMTableCarrier::carrierWithSection(*section, record.get())->table(), record.get());
    EXPECT_EQ(SDMTableCarrier::carrierWithSection(*section, record.get(), true)->table(), nullptr);

    // The frame covers x 10 to 29 and y 5 to 14. It is centred in the 20 rows, so the same rows
    // are hit whichever way y counts.
    auto bitmap = BitmapImageRep::imageRepWithPixelsWide(40, 20, true);
    {
        // The context is current only inside this block; the pixels are read after it has ended.
        auto context = GraphicsContext::graphicsContextWithBitmapImageRep(*bitmap);
        CurrentGraphicsContext current(*context);
        carrier->cell().drawWithFrame(makeRect(10, 5, 20, 10), nullptr);
    }
    // Converted to RGB first, so that a red component can be compared at all.
    auto purple = Color::purpleColor()->colorUsingColorSpaceName(*text("NSCalibratedRGBColorSpace"));
    // The point (29, 14) is the last pixel inside the frame on both axes. The two outside points
    // must stay nearly transparent, which shows the cell paints nothing beyond its frame there.
    for (const auto& [x, y, inside] : {std::tuple {15, 10, true}, std::tuple {29, 14, true}, std::tuple {5, 10, false}, std::tuple {35, 2, false}}) {
        auto pixel = bitmap->colorAtX(x, y);
        ASSERT_NE(pixel, nullptr);
        EXPECT_EQ(pixel->alphaComponent() > 0.5, inside) << x << "," << y;
        if (inside)
            EXPECT_NEAR(pixel->redComponent(), purple->redComponent(), 0.02) << x << "," << y;
    }
}
