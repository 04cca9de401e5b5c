// Formulas drawn offscreen from the fonts' glyph outlines into a 200 by 200 bitmap, in the
// formula's flipped space (y downwards), as the document views draw them.
#include "Docuvane/tests/FormulaCanvasTestSupport.h"
#include "Docuvane/tests/FormulaTestSupport.h"

#include "Baserik/tests/ScopedUserDefault.h"
#include "Docuvane/Formulas/Decorations/SDMGlyphObject.h"
#include "Docuvane/Formulas/Decorations/SDMRectObject.h"
#include "Docuvane/Formulas/Kinds/SDMFractionPart.h"
#include "Docuvane/Formulas/Kinds/SDMScriptParts.h"
#include "Docuvane/Formulas/Kinds/SDMStackParts.h"
#include "Docuvane/Formulas/Parts/SDMFencer.h"
#include "Platform/Graphics/Images/BitmapImageRep.h"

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

class FormulaRendering : public FormulaCanvasTest {
protected:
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

// The faults of composed fences, fenced bases, minus signs before fractions and accents over
// vector arrows, looked at in the pixels of formulas drawn on the real fonts at four pixels a point.
namespace {

constexpr int DetailScale = 4;

// A formula drawn alone, black on white, in its flipped space; pixels are counted from its frame's
// top left corner.
class DetailDrawing {
public:
    explicit DetailDrawing(SDMPart& formula)
    {
        const Size size = formula.size();
        wide_ = static_cast<int>(std::ceil(size.width)) * DetailScale + 2 * Margin;
        high_ = static_cast<int>(std::ceil(size.height)) * DetailScale + 2 * Margin;
        bitmap_ = BitmapImageRep::imageRepWithPixelsWide(static_cast<size_t>(wide_), static_cast<size_t>(high_), false);
        auto context = GraphicsContext::graphicsContextWithBitmapImageRep(*bitmap_);
        CurrentGraphicsContext current(*context);
        context->concatTransform(AffineTransformStruct {DetailScale, 0, 0, -DetailScale, Margin, static_cast<double>(high_ - Margin)});
        formula.drawWithFrame(Rect {Point {}, size}, nullptr);
        context->flushGraphics();
    }

    // Whether the pixel at (x, y), counted from the frame's corner, holds ink.
    bool ink(int x, int y) const
    {
        unsigned samples[4] = {};
        bitmap_->getPixel(samples, static_cast<size_t>(x + Margin), static_cast<size_t>(y + Margin));
        return samples[0] < 160;
    }
    // The pixel rows with ink between the columns of a rectangle of the formula, top to bottom.
    std::vector<int> inkRows(Rect area) const
    {
        std::vector<int> rows;
        for (int y = pixel(area.minY()); y < pixel(area.maxY()); ++y) {
            for (int x = pixel(area.minX()); x < pixel(area.maxX()); ++x) {
                if (ink(x, y)) {
                    rows.push_back(y);
                    break;
                }
            }
        }
        return rows;
    }
    // The runs of ink in one pixel row between two columns.
    int inkRuns(int y, int left, int right) const
    {
        int runs = 0;
        for (int x = left; x < right; ++x)
            runs += ink(x, y) && (x == left || !ink(x - 1, y)) ? 1 : 0;
        return runs;
    }
    static int pixel(double points) { return static_cast<int>(std::floor(points * DetailScale)); }

private:
    static constexpr int Margin = 8;
    int wide_ = 0;
    int high_ = 0;
    Ref<BitmapImageRep> bitmap_;
};

// Bands of consecutive rows.
std::vector<std::pair<int, int>> bandsOf(const std::vector<int>& rows)
{
    std::vector<std::pair<int, int>> bands;
    for (int row : rows) {
        if (bands.empty() || row > bands.back().second + 1)
            bands.push_back({row, row});
        else
            bands.back().second = row;
    }
    return bands;
}

double middleOf(const std::vector<int>& rows) { return rows.empty() ? -1 : (rows.front() + rows.back()) / 2.0; }

// A child's frame in the row.
Rect frameOf(SDMParentPart& parent, size_t index) { return parent.rects()[index]->rect(); }

} // namespace

TEST(FormulaDetails, TallParenthesesAreOneStrokeFromTopToBottom)
{
    for (int rows : {3, 4, 7}) {
        SCOPED_TRACE(rows);
        auto vector = make<SDMVectorPart>();
        vector->initWithNumberOfRows(rows);
        for (const Ref<SDMPart>& row : vector->parts())
            static_cast<SDMExpressionPart&>(*row).appendPart(numberLeaf("1"));
        const Size size = vector->size();
        const DetailDrawing drawn(*vector);
        // Each side: every pixel row of the part holds ink, in one stroke (an extension piece
        // beside a hook would make two), and the stroke never jumps sideways between rows.
        const int margin = DetailDrawing::pixel(vector->defaultFontSize() / 2);
        for (const auto& [left, right] : {std::pair {0, margin}, std::pair {DetailDrawing::pixel(size.width) - margin, DetailDrawing::pixel(size.width)}}) {
            int previousStart = -1;
            int gaps = 0;
            int splits = 0;
            int jumps = 0;
            // Drawing puts glyphs on whole points: the tips may lie up to a point inside the part.
            for (int y = DetailScale; y < DetailDrawing::pixel(size.height) - DetailScale; ++y) {
                const int runs = drawn.inkRuns(y, left, right);
                gaps += runs == 0 ? 1 : 0;
                splits += runs > 1 ? 1 : 0;
                int start = left;
                while (start < right && !drawn.ink(start, y))
                    ++start;
                if (runs == 1 && previousStart >= 0 && std::abs(start - previousStart) > 2)
                    ++jumps;
                previousStart = runs == 1 ? start : -1;
            }
            EXPECT_EQ(gaps, 0) << "side from " << left;
            EXPECT_EQ(splits, 0) << "side from " << left;
            EXPECT_EQ(jumps, 0) << "side from " << left;
        }
    }
}

TEST(FormulaDetails, AFencedBaseStandsOnTheBaselineOfWhatPrecedesIt)
{
    // x (a + b²)²: the letters inside the fence end where x ends.
    auto square = kindWith<SDMSuperPart>({{identifierLeaf("b")}, {numberLeaf("2")}});
    auto power = kindWith<SDMSuperPart>({{identifierLeaf("a"), operatorLeaf("+"), square}, {numberLeaf("2")}});
    auto formula = rowWith({identifierLeaf("x"), operatorLeaf("+"), power});
    formula->size();
    const DetailDrawing drawn(*formula);
    const Rect x = frameOf(*formula, 0);
    const Rect fenced = frameOf(*formula, 2);
    Rect a = frameOf(*power, 0);
    a.origin.x += fenced.origin.x;
    a.origin.y += fenced.origin.y;
    a.size.width = frameOf(*static_cast<SDMParentPart*>(power->parts()[0].get()), 0).size.width;
    const std::vector<int> xRows = drawn.inkRows(x);
    const std::vector<int> aRows = drawn.inkRows(a);
    ASSERT_FALSE(xRows.empty());
    ASSERT_FALSE(aRows.empty());
    EXPECT_LE(std::abs(xRows.back() - aRows.back()), DetailScale) << "the bottoms of x and a, in pixels";
}

TEST(FormulaDetails, TheMinusOfAFractionLiesOnItsBar)
{
    for (const char* before : {"", "x"}) {
        SCOPED_TRACE(before);
        SDMPartList parts;
        if (*before)
            parts.push_back(identifierLeaf(before));
        parts.push_back(operatorLeaf("-"));
        parts.push_back(kindWith<SDMFractionPart>({{numberLeaf("1")}, {numberLeaf("2")}}));
        auto formula = rowWith(parts);
        formula->size();
        const DetailDrawing drawn(*formula);
        const size_t minusIndex = parts.size() - 2;
        const Rect minus = frameOf(*formula, minusIndex);
        const Rect fraction = frameOf(*formula, minusIndex + 1);
        const std::vector<int> minusRows = drawn.inkRows(minus);
        // The bar: the rows where the fraction has ink across its whole width.
        std::vector<int> barRows;
        for (int y = DetailDrawing::pixel(fraction.minY()); y < DetailDrawing::pixel(fraction.maxY()); ++y) {
            if (drawn.inkRuns(y, DetailDrawing::pixel(fraction.minX()) + 1, DetailDrawing::pixel(fraction.maxX()) - 1) == 1
                && drawn.ink(DetailDrawing::pixel(fraction.minX()) + 1, y) && drawn.ink(DetailDrawing::pixel(fraction.maxX()) - 2, y))
                barRows.push_back(y);
        }
        ASSERT_FALSE(minusRows.empty());
        ASSERT_FALSE(barRows.empty());
        EXPECT_LE(std::abs(middleOf(minusRows) - middleOf(barRows)), 1.0) << "the middles of the minus and of the bar, in pixels";
    }
}

TEST(FormulaDetails, AnAccentStandsClearAboveTheVectorArrow)
{
    ScopedUserDefault arrows("UseArrowForVectors", "YES"_s.get());
    for (int accent : {1, 3, 4, 7, 8, 9}) {
        SCOPED_TRACE(accent);
        auto vector = identifier("v");
        vector->setVector(true);
        vector->setAccent(accent);
        const Size size = vector->size();
        const DetailDrawing drawn(*vector);
        // Above the letter: the accent, white rows, then the arrow.
        const std::vector<std::pair<int, int>> bands = bandsOf(drawn.inkRows(Rect {Point {}, size}));
        ASSERT_GE(bands.size(), 3u) << "accent, arrow and letter apart";
        EXPECT_GE(bands[1].first - bands[0].second, 2) << "white rows between the accent and the arrow";
        EXPECT_LE(bands[1].second - bands[1].first, 3 * DetailScale) << "the arrow's band holds the arrow alone";
    }
}
