// Fences: single glyphs for a fence of normal height, composed pieces with stacked extensions for
// a tall one, and the part widened for them. Fixed metrics: glyph boxes from 0.25 em below the
// baseline, 1 em high; "Symbol" ascender 0.75 em, descender -0.25 em, x-height 0.5 em. The pieces
// drawn on the real fonts: RenderingTests.cpp.
#include "Docuvane/tests/FormulaTestSupport.h"

#include "Baserik/tests/LogCapture.h"
#include "Docuvane/Formulas/Decorations/SDMGlyphObject.h"
#include "Docuvane/Formulas/Decorations/SDMRectObject.h"
#include "Docuvane/Formulas/Parts/SDMFencer.h"

#include <algorithm>

namespace {

struct PlacedGlyph {
    int glyph;
    double x;
    double y;
    bool operator==(const PlacedGlyph&) const = default;
};

std::vector<PlacedGlyph> placed(const SDMSchemePart& part)
{
    std::vector<PlacedGlyph> glyphs;
    for (const Ref<SDMGlyphObject>& glyph : part.glyphObjects())
        glyphs.push_back(PlacedGlyph {glyph->glyph(), glyph->location().x, glyph->location().y});
    return glyphs;
}

std::vector<int> glyphsAt(const SDMSchemePart& part, double x)
{
    std::vector<int> glyphs;
    for (const PlacedGlyph& glyph : placed(part))
        if (glyph.x == x)
            glyphs.push_back(glyph.glyph);
    return glyphs;
}

Ref<SDMFencer> fencerOfStyle(int32_t style)
{
    auto fencer = make<SDMFencer>();
    fencer->setStyle(style);
    return fencer;
}

// A laid-out fixed-slot part at level 0 (12 points) whose content is the size.
Ref<TestSlotPart> fencedPart(int32_t style, Size content, float fenceHeight)
{
    auto part = SDMSchemePart::createPart<TestSlotPart>();
    part->size();
    fencerOfStyle(style)->correctSizeForPart(*part, content, 0, 0, fenceHeight);
    return part;
}

} // namespace

TEST(Fences, GlyphZeroGivesNoObject)
{
    EXPECT_EQ(SDMGlyphObject::initWithFont(SDMFont {"Symbol"_s, 12}, 0), nullptr);
    auto glyph = SDMGlyphObject::initWithFont(SDMFont {"Symbol"_s, 12}, 171);
    ASSERT_TRUE(glyph);
    EXPECT_EQ(glyph->glyph(), 171);
}

TEST(Fences, StylesOutsideTheTableHaveNoGlyphs)
{
    for (int32_t style : {0, 8, -1}) {
        auto fencer = fencerOfStyle(style);
        EXPECT_EQ(fencer->leftGlyph(), 0);
        EXPECT_EQ(fencer->rightBottomGlyph(), 0);
    }
    auto angles = fencerOfStyle(7);
    EXPECT_EQ(angles->leftGlyph(), 157);
    EXPECT_EQ(angles->rightMiddleGlyph(), 156);
}

TEST(Fences, NormalHeightTakesSingleGlyphsOnTheBottomEdgeAndWidensThePart)
{
    FixedFontMetrics metrics;
    // Height exactly the font size plus 4 is still normal.
    auto part = fencedPart(1, makeSize(20, 16), 16);
    EXPECT_EQ(part->size(), makeSize(32, 16));
    EXPECT_EQ(placed(*part), (std::vector<PlacedGlyph> {{8, 0, 3}, {9, 26, 3}}));
    EXPECT_EQ(part->rects()[0]->rect().origin.x, 6) << "the content moves right by the margin";
}

TEST(Fences, OneUnitTallerComposesTheFenceOfPieces)
{
    FixedFontMetrics metrics;
    auto part = fencedPart(1, makeSize(20, 17), 17);
    const std::vector<int> left = glyphsAt(*part, 0);
    const std::vector<int> right = glyphsAt(*part, 26);
    ASSERT_GE(left.size(), 2u);
    EXPECT_EQ(left[0], 163);
    EXPECT_EQ(left[1], 164);
    EXPECT_EQ(right[0], 165);
    EXPECT_EQ(right[1], 166);
    // Top piece at H − ascender, bottom piece at −descender, for a fence as tall as the content.
    EXPECT_EQ(placed(*part)[0], (PlacedGlyph {163, 0, 8}));
    EXPECT_EQ(placed(*part)[1], (PlacedGlyph {164, 0, 3}));
}

TEST(Fences, TwoRowColumnStacksExtensionsBetweenTopAndBottom)
{
    FixedFontMetrics metrics;
    auto part = fencedPart(1, makeSize(20, 40), 40);
    const std::vector<int> left = glyphsAt(*part, 0);
    const std::vector<int> right = glyphsAt(*part, 26);
    EXPECT_EQ(left, (std::vector<int> {163, 164, 178, 178}));
    EXPECT_EQ(right, (std::vector<int> {165, 166, 180, 180}));
    // The bottom piece's box reaches 12, the top piece's box starts at 28: the gap, widened by
    // the overlap of 1 on each end, runs from 11 to 29. Two pieces of 12 fill it, spread evenly:
    // boxes from 11 and from 17, so at 11 + 3 and 17 + 3.
    std::vector<double> extensionHeights;
    for (const PlacedGlyph& glyph : placed(*part))
        if (glyph.glyph == 178)
            extensionHeights.push_back(glyph.y);
    EXPECT_EQ(extensionHeights, (std::vector<double> {14, 20}));
}

TEST(Fences, VerticalBarsAreStacksOfOneGlyph)
{
    FixedFontMetrics metrics;
    auto part = fencedPart(3, makeSize(20, 40), 40);
    const std::vector<PlacedGlyph> glyphs = placed(*part);
    ASSERT_GT(glyphs.size(), 4u);
    EXPECT_TRUE(std::all_of(glyphs.begin(), glyphs.end(), [](const PlacedGlyph& glyph) { return glyph.glyph == 171; }));
}

TEST(Fences, MissingSideOfOneSidedStylesGetsNoExtension)
{
    FixedFontMetrics metrics;
    auto brace = fencedPart(4, makeSize(20, 40), 40);
    EXPECT_TRUE(glyphsAt(*brace, 26).empty()) << "the left brace alone has no right side";
    const std::vector<int> left = glyphsAt(*brace, 0);
    EXPECT_EQ(left.front(), 168);
    EXPECT_NE(std::find(left.begin(), left.end(), 169), left.end()) << "the middle piece";
    EXPECT_NE(std::find(left.begin(), left.end(), 171), left.end()) << "extensions above and below the middle";

    auto bar = fencedPart(5, makeSize(20, 40), 40);
    EXPECT_TRUE(glyphsAt(*bar, 0).empty()) << "the right bar alone has no left side";
    EXPECT_FALSE(glyphsAt(*bar, 26).empty());
}

TEST(Fences, StackWhosePiecesAlreadyMeetAddsNothing)
{
    FixedFontMetrics metrics;
    auto part = SDMSchemePart::createPart<TestSlotPart>();
    const SDMFont symbol = part->symbolFont();
    auto top = SDMGlyphObject::initWithFont(symbol, 163);
    auto bottom = SDMGlyphObject::initWithFont(symbol, 164);
    top->setLocation(makePoint(0, 10));
    bottom->setLocation(makePoint(0, 0)); // its box reaches 9, above the top piece's box from 7
    auto fencer = fencerOfStyle(1);
    fencer->addGlyphs(178, *part, top.get(), bottom.get(), true);
    EXPECT_TRUE(part->glyphObjects().empty());
    fencer->addGlyphs(0, *part, top.get(), bottom.get(), true);
    EXPECT_TRUE(part->glyphObjects().empty());

    top->setLocation(makePoint(0, 40));
    fencer->addGlyphs(178, *part, top.get(), bottom.get(), true);
    EXPECT_EQ(part->glyphObjects().size(), 3u) << "the gap from 8 to 38 takes three pieces of 12 that overlap";
    // Every piece lies in the gap, each overlapping the next.
    for (size_t index = 0; index < part->glyphObjects().size(); ++index) {
        const double boxBottom = part->glyphObjects()[index]->location().y - 3;
        EXPECT_GE(boxBottom, 8);
        EXPECT_LE(boxBottom + 12, 38);
        if (index > 0)
            EXPECT_LE(boxBottom, part->glyphObjects()[index - 1]->location().y - 3 + 12 - 1);
    }
}

TEST(Fences, GlyphsBeforeTheDecorationListsExistAreNotStored)
{
    auto part = make<TestSlotPart>();
    LogCapture log;
    part->addGlyphObject(SDMGlyphObject::initWithFont(SDMFont {"Symbol"_s, 12}, 8));
    EXPECT_TRUE(part->glyphObjects().empty());
    EXPECT_TRUE(log.containsText("_glyphObjects but _glyphObjects is nil"));
}

TEST(Fences, ExtensionWithoutHeightEndsTheStackInsteadOfLoopingForever)
{
    FixedFontMetrics metrics;
    metrics.flatGlyphs.insert(178);
    auto part = fencedPart(1, makeSize(20, 40), 40);
    EXPECT_EQ(glyphsAt(*part, 0), (std::vector<int> {163, 164}));
}
