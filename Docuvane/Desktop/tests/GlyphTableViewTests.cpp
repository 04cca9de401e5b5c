// The glyph table view drawn in an offscreen window: its columns by width, and every index the
// font encodes drawn in its own cell with its number, the cells after the last one blank.
#include "Docuvane/Desktop/SDMScanView.h"
#include "Docuvane/Desktop/tests/ShapeViewTestSupport.h"
#include "Platform/Graphics/Fonts/Font.h"
#include "Platform/Gui/Windows/Window.h"
#include "Platform/Gui/tests/GuiTestSupport.h"
#include "Platform/Gui/tests/ViewPictureSupport.h"

#include <gtest/gtest.h>

TEST(GlyphTableView, FiveColumnsIn200PointsAndEachEncodedIndexDrawnWithItsNumber)
{
    ensureDesktopKits();
    Font* font = SDMScanView::font();
    ASSERT_NE(font, nullptr) << "\"Symbol\" at 16 points";
    EXPECT_EQ(font->fontName()->utf8(), "Symbol");
    EXPECT_EQ(font->pointSize(), 16);
    std::vector<int> encoded;
    for (int glyph = 1; glyph <= 255; ++glyph) {
        if (font->glyphIsEncoded(static_cast<Glyph>(glyph)))
            encoded.push_back(glyph);
    }
    ASSERT_GT(encoded.size(), 10u);

    const long rows = static_cast<long>((encoded.size() + 4) / 5) + 1;
    const double height = static_cast<double>(rows) * SDMScanView::CellSide;
    Ref<Window> window = makeShownWindow(makeRect(0, 0, 200, height));
    auto view = make<SDMScanView>(makeRect(0, 0, 200, height));
    window->contentView()->addSubview(*view);
    EXPECT_EQ(view->numberOfColumns(), 5);
    EXPECT_TRUE(view->isFlipped());
    EXPECT_TRUE(view->acceptsFirstResponder());
    EXPECT_EQ(make<SDMScanView>(makeRect(0, 0, 239, 40))->numberOfColumns(), 5) << "whole cells only";
    EXPECT_EQ(make<SDMScanView>(makeRect(0, 0, 39, 40))->numberOfColumns(), 0);

    const Picture picture = Picture::of(*view);
    auto dark = [](Pixel pixel) { return pixel[0] < 160 && pixel[1] < 160 && pixel[2] < 160; };
    // A rectangle of the cell counted from the view's top-left corner, as the picture counts from
    // its bottom.
    auto inkIn = [&](long cell, double top, double bottom) {
        const double x = static_cast<double>(cell % 5) * SDMScanView::CellSide;
        const double cellTop = static_cast<double>(cell / 5) * SDMScanView::CellSide;
        return picture.count(dark, makeRect(x, height - (cellTop + bottom), SDMScanView::CellSide, bottom - top));
    };
    for (size_t cell = 0; cell < encoded.size(); ++cell) {
        EXPECT_GT(inkIn(static_cast<long>(cell), 0, 11), 3u) << "the number " << encoded[cell] << " at the cell's corner";
        EXPECT_GT(inkIn(static_cast<long>(cell), 12, 40), 0u) << "the glyph " << encoded[cell] << " (an accent is a few pixels)";
    }
    for (long cell = static_cast<long>(encoded.size()); cell < rows * 5; ++cell)
        EXPECT_EQ(inkIn(cell, 0, 40), 0u) << "cell " << cell << " after the last glyph";
    window->close();
}
