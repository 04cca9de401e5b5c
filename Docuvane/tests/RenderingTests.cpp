// Formulas drawn offscreen from the fonts' glyph outlines into a 200 by 200 bitmap, in the
// formula's flipped space (y downwards), as the document views draw them.
#include "Docuvane/tests/FormulaTestSupport.h"

#include "Docuvane/Formulas/Decorations/SDMGlyphObject.h"
#include "Docuvane/Formulas/Decorations/SDMRectObject.h"
#include "Docuvane/Formulas/Parts/SDMFencer.h"
#include "Platform/Graphics/Geometry/AffineTransform.h"
#include "Platform/Graphics/tests/CanvasTestSupport.h"

#include <cmath>

namespace {

// A column of parts stacked top to bottom and fenced by round parentheses, as the stacked kinds
// lay themselves out.
class FencedColumnPart : public SDMSchemePart {
    OBJECT_CLASS(FencedColumnPart)
public:
    Size size() override
    {
        if (isSizeValid())
            return size_;
        removeAllDecorations();
        rects_.clear();
        Size content;
        for (const Ref<SDMPart>& row : parts_) {
            const Size rowSize = row->size();
            rects_.push_back(make<SDMRectObject>(makeRect(0, content.height, rowSize.width, rowSize.height)));
            content.width = std::max(content.width, rowSize.width);
            content.height += rowSize.height;
        }
        auto fencer = make<SDMFencer>();
        fencer->setStyle(1);
        fencer->correctSizeForPart(*this, content);
        validateSize();
        return size_;
    }
};

Ref<SDMTextPart> identifier(const char* contents)
{
    auto part = make<SDMTextPart>();
    part->setContents(*String::withUTF8(contents));
    part->setKind(SDMPart::IdentifierKind);
    return part;
}

// A frame in the bitmap's pixels: whole points, one point per pixel.
struct PixelFrame {
    int left, top, right, bottom; // top and bottom count from the top row, right and bottom inclusive

    static PixelFrame of(Rect frame)
    {
        return PixelFrame {static_cast<int>(std::floor(frame.minX())), static_cast<int>(std::floor(frame.minY())),
            static_cast<int>(std::ceil(frame.maxX())) - 1, static_cast<int>(std::ceil(frame.maxY())) - 1};
    }
    bool holds(int x, int yFromTop, int slack = 0) const
    {
        return x >= left - slack && x <= right + slack && yFromTop >= top - slack && yFromTop <= bottom + slack;
    }
};

} // namespace

DEFINE_CLASS(FencedColumnPart, SDMSchemePart);

class FormulaRendering : public CanvasTest {
protected:
    void SetUp() override
    {
        CanvasTest::SetUp();
        auto flip = AffineTransform::transform();
        flip->setTransformStruct(AffineTransformStruct {1, 0, 0, -1, 0, 200});
        context_->concatTransform(flip->transformStruct());
    }
    // The pixel at x and y counted from the top, as the formula's space counts.
    Pixel pixelAt(int x, int yFromTop) const { return at(x, 199 - yFromTop); }
    bool inkIn(int left, int top, int right, int bottom) const
    {
        for (int y = top; y <= bottom; ++y)
            for (int x = left; x <= right; ++x)
                if (pixelAt(x, y) != White)
                    return true;
        return false;
    }
};

TEST_F(FormulaRendering, AccentedVectorEmptySlotAndTallFencedColumnInkOnlyWhereTheyBelong)
{
    ScopedUserDefault arrows("UseArrowForVectors", "YES"_s.get());

    auto vector = identifier("v");
    vector->setVector(true);
    vector->setAccent(4);
    const Size vectorSize = vector->size();
    const Rect vectorFrame = makeRect(20, 20, vectorSize.width, vectorSize.height);

    auto slot = make<SDMTextPart>();
    const Rect slotFrame = makeRect(100, 20, slot->size().width, slot->size().height);

    auto column = SDMSchemePart::createPart<FencedColumnPart>();
    for (const char* row : {"a", "b", "c"})
        column->appendPart(identifier(row));
    const Size columnSize = column->size();
    const Rect columnFrame = makeRect(20, 80, columnSize.width, columnSize.height);
    ASSERT_GT(columnSize.height, column->defaultFontSize() + 4) << "tall enough for a composed fence";

    vector->drawWithFrame(vectorFrame, nullptr);
    slot->drawWithFrame(slotFrame, nullptr);
    column->drawWithFrame(columnFrame, nullptr);
    context_->flushGraphics();

    // The accent and the arrow: ink in the 6 units above the characters.
    const PixelFrame vectorPixels = PixelFrame::of(vectorFrame);
    EXPECT_TRUE(inkIn(vectorPixels.left, vectorPixels.top, vectorPixels.right, vectorPixels.top + 5)) << "accent band";
    EXPECT_TRUE(inkIn(vectorPixels.left, vectorPixels.top + 6, vectorPixels.right, vectorPixels.bottom)) << "the letter";

    // The empty slot: its dashed outline.
    const PixelFrame slotPixels = PixelFrame::of(slotFrame);
    EXPECT_TRUE(inkIn(slotPixels.left, slotPixels.top, slotPixels.right, slotPixels.top));
    EXPECT_FALSE(inkIn(slotPixels.left + 2, slotPixels.top + 2, slotPixels.right - 2, slotPixels.bottom - 2)) << "nothing inside the frame";

    // The fence: ink in the margin columns on both sides, over most of the height.
    const PixelFrame columnPixels = PixelFrame::of(columnFrame);
    const int margin = static_cast<int>(column->defaultFontSize() / 2);
    const int quarter = (columnPixels.bottom - columnPixels.top) / 4;
    for (int band = 0; band < 4; ++band) {
        const int top = columnPixels.top + band * quarter;
        EXPECT_TRUE(inkIn(columnPixels.left, top, columnPixels.left + margin - 1, top + quarter)) << "left fence, quarter " << band;
        EXPECT_TRUE(inkIn(columnPixels.right - margin + 1, top, columnPixels.right, top + quarter)) << "right fence, quarter " << band;
    }

    // Nothing outside the three frames (one pixel of slack for the antialiased edges).
    int strayPixels = 0;
    for (int y = 0; y < 200; ++y) {
        for (int x = 0; x < 200; ++x) {
            if (pixelAt(x, y) == White)
                continue;
            if (!vectorPixels.holds(x, y, 1) && !slotPixels.holds(x, y, 1) && !columnPixels.holds(x, y, 1))
                ++strayPixels;
        }
    }
    EXPECT_EQ(strayPixels, 0);
}

TEST_F(FormulaRendering, FocusedPartIsDrawnOnLightGray)
{
    auto part = identifier("x");
    part->activateFromLeft(true, false);
    const Rect frame = makeRect(50, 50, part->size().width, part->size().height);
    part->drawWithFrame(frame, nullptr);
    context_->flushGraphics();
    const Pixel corner = pixelAt(51, 51);
    EXPECT_NE(corner, White);
    EXPECT_EQ(corner[0], corner[1]);
    EXPECT_EQ(corner[1], corner[2]);
    EXPECT_EQ(pixelAt(48, 48), White);
}

TEST_F(FormulaRendering, GraveAndAcuteHaveShapesInTheSymbolFont)
{
    for (uint16_t glyph : {96, 97}) {
        const Rect box = SDMFontMetrics::current().boundingRectForGlyph(SDMFont {"Symbol"_s, 12}, glyph);
        EXPECT_GT(box.size.width, 0) << glyph;
        EXPECT_GT(box.size.height, 0) << glyph;
    }
    auto grave = identifier("e");
    grave->setAccent(5);
    grave->size();
    ASSERT_EQ(grave->glyphObjects().size(), 1u);
    EXPECT_EQ(grave->glyphObjects()[0]->glyph(), 96);
    const Rect frame = makeRect(30, 30, grave->size().width, grave->size().height);
    grave->drawWithFrame(frame, nullptr);
    context_->flushGraphics();
    const PixelFrame pixels = PixelFrame::of(frame);
    EXPECT_TRUE(inkIn(pixels.left, pixels.top, pixels.right, pixels.top + 4)) << "the grave accent in its band";
}
