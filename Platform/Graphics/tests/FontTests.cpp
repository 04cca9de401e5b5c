/*
 * Checks the fonts against the figures that text and formula layout depend on: names, advance
 * widths, glyph numbers, boxes, line heights and outlines. Most tests get their face through
 * font(), which reports a missing one, and then compare metrics with fixed numbers or with each
 * other. The results depend on the fonts installed where the tests run.
 */
#include "Platform/Graphics/Fonts/Font.h"
#include "Platform/Graphics/Fonts/StringDrawing.h"
#include "Platform/Graphics/Paths/BezierPath.h"

#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Geometry/RectFunctions.h"
#include "Platform/Core/Runtime/Exception.h"
#include "Platform/Core/Values/String.h"

#include <gtest/gtest.h>

#include <numeric>

namespace {

// Uses EXPECT_TRUE because the fatal ASSERT macros cannot be used in a function that returns a
// value. A missing font therefore comes back null, and a caller can stop with its own ASSERT_TRUE.
Ref<Font> font(const char* name, double size)
{
    Ref<Font> result = Font::fontWithName(*String::withUTF8(name), size);
    EXPECT_TRUE(result) << name << " is not installed";
    return result;
}

// Adds up the glyphs' own advances, so kerning between pairs plays no part in the width.
double advanceOf(const Font& font, const char* text)
{
    double width = 0;
    for (Glyph glyph : font.glyphsForCharacters(*String::withUTF8(text)))
        width += font.advancementForGlyph(glyph).width;
    return width;
}

} // namespace

TEST(Font, TheSystemsFontNamesAllResolve)
{
    for (const char* name : {"Helvetica", "Helvetica-Bold", "Helvetica-Oblique", "Helvetica-BoldOblique", "Georgia-Italic",
             "Georgia-BoldItalic", "Symbol", "Courier", "Courier New", "Monaco", "Verdana", "Tahoma"}) {
        SCOPED_TRACE(name);
        Ref<Font> found = font(name, 11);
        ASSERT_TRUE(found);
        // The font must answer by the very name it was asked for.
        EXPECT_EQ(found->fontName()->utf8(), name);
        EXPECT_EQ(found->pointSize(), 11);
        EXPECT_GT(found->ascender(), 0);
        EXPECT_LT(found->descender(), 0);
    }
    // Fallback chains go on to the next name when one is missing.
    EXPECT_FALSE(Font::fontWithName(*"Kai"_s, 10));
    EXPECT_FALSE(Font::fontWithName(*"No Such Face"_s, 10));
    EXPECT_FALSE(Font::fontWithName(*""_s, 10));
    // Installed families answer by their own name.
    EXPECT_TRUE(Font::fontWithName(*"DejaVu Sans"_s, 10));
}

TEST(Font, HelveticaAndCourierKeepTheSystemsAdvanceWidths)
{
    // Advance widths in thousandths of an em, as the system's layouts measured them.
    struct Case {
        const char* name;
        const char* text;
        // For the whole text, not for one character: "Wide" in Courier New is 4 × 600 = 2400.
        double width;
    };
    const Case cases[] = {
        {"Helvetica", "H", 722}, {"Helvetica", "e", 556}, {"Helvetica", "l", 222}, {"Helvetica", "W", 944},
        {"Helvetica", " ", 278}, {"Helvetica", "Hello", 722 + 556 + 222 + 222 + 556},
        {"Helvetica-Bold", "i", 278}, {"Helvetica-Bold", "m", 889},
        {"Courier", "i", 600}, {"Courier New", "Wide", 2400},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " \"" + c.text + "\"");
        // At 1000 points a thousandth of an em is one point, so the advances compare directly with
        // the table; "Hello" comes to 2278.
        Ref<Font> found = font(c.name, 1000);
        ASSERT_TRUE(found);
        EXPECT_NEAR(advanceOf(*found, c.text), c.width, 1.0);
    }
}

TEST(Font, SymbolGlyphIndexesHaveTheShapesTheFormulasDrawWith)
{
    Ref<Font> symbol = font("Symbol", 12);
    ASSERT_TRUE(symbol);
    // Glyph numbers are fixed values here, 8 and 9 being the parentheses and 45 the summation
    // sign. Renumbering the font's glyphs would break whoever draws by number.
    const Glyph formulaGlyphs[] = {8, 9, 30, 31, 33, 35, 45, 46, 60, 70, 71, 72, 117, 142, 143, 147, 149, 150, 151, 152, 156, 157, 163,
        164, 165, 166, 168, 169, 170, 171, 172, 173, 174, 178, 179, 180, 181, 190};
    for (Glyph glyph : formulaGlyphs) {
        SCOPED_TRACE(glyph);
        EXPECT_TRUE(symbol->glyphIsEncoded(glyph));
        EXPECT_FALSE(symbol->boundingRectForGlyph(glyph).isEmpty());
        EXPECT_GT(symbol->advancementForGlyph(glyph).width, 0);
    }
    // Being below the glyph count does not make a number valid: 0, 1, 7 and 100 have no glyph. 191
    // is the first number past the end.
    for (Glyph glyph : {0u, 1u, 7u, 100u, 191u, 255u, 70000u})
        EXPECT_FALSE(symbol->glyphIsEncoded(glyph)) << glyph;
    // The count is the highest glyph number plus one, 190 + 1, and includes the gaps.
    EXPECT_EQ(symbol->numberOfGlyphs(), 191u);

    // The summation sign is drawn at one and a half times the size and is larger than a parenthesis.
    Ref<Font> signFont = font("Symbol", 18);
    EXPECT_GT(signFont->boundingRectForGlyph(45).size.width, symbol->boundingRectForGlyph(8).size.width);
    // Texts in the symbol font set the shapes it has, and nothing for characters it lacks.
    EXPECT_EQ(symbol->glyphsForCharacters(*"(x)"_s), (std::vector<Glyph> {8, 0, 9}));

    // The font's box encloses exactly its own glyphs (formulas size the summation sign's box by
    // it), not every glyph of the face that lends them.
    Rect enclosing = signFont->boundingRectForGlyph(formulaGlyphs[0]);
    // The listed glyphs together must reach all four edges of the font's box. A glyph added to the
    // font that sticks out further has to be added to the list too, or the comparison below fails.
    for (Glyph glyph : formulaGlyphs)
        enclosing = unionRect(enclosing, signFont->boundingRectForGlyph(glyph));
    const Rect box = signFont->boundingRectForFont();
    EXPECT_NEAR(box.minX(), enclosing.minX(), 1e-9);
    EXPECT_NEAR(box.minY(), enclosing.minY(), 1e-9);
    EXPECT_NEAR(box.maxX(), enclosing.maxX(), 1e-9);
    EXPECT_NEAR(box.maxY(), enclosing.maxY(), 1e-9);
    // These two bounds do not depend on the full list: they fail if the box grows to that of a
    // whole text face.
    EXPECT_LT(box.size.width, 1.5 * signFont->boundingRectForGlyph(45).size.width);
    EXPECT_LT(box.size.width, font("Georgia-Italic", 18)->boundingRectForFont().size.width);
}

TEST(Font, MetricsScaleWithThePointSize)
{
    Ref<Font> small = font("Georgia-Italic", 12);
    Ref<Font> large = font("Georgia-Italic", 24);
    ASSERT_TRUE(small && large);
    EXPECT_NEAR(large->ascender(), 2 * small->ascender(), 1e-6);
    // Descenders are negative, being measured upwards from the baseline, and double like the other
    // metrics.
    EXPECT_NEAR(large->descender(), 2 * small->descender(), 1e-6);
    EXPECT_NEAR(large->xHeight(), 2 * small->xHeight(), 1e-6);
    EXPECT_GT(small->ascender(), small->capHeight());
    EXPECT_GT(small->capHeight(), small->xHeight());
    EXPECT_GT(small->xHeight(), 0);
    // Subtracting the negative descender adds the depth below the baseline: an ascender of 9, a
    // descender of -3 and no leading would give 12.
    EXPECT_NEAR(small->defaultLineHeight(), small->ascender() - small->descender() + small->leading(), 1e-12);
    const Rect box = small->boundingRectForFont();
    // The box has to reach at least as low as the descender; the small term allows for rounding.
    EXPECT_LT(box.minY(), small->descender() + 1e-9);
    EXPECT_GT(box.maxY(), small->capHeight());
    EXPECT_NEAR(large->boundingRectForFont().size.width, 2 * box.size.width, 1e-9);
}

TEST(Font, FontsAreSharedAndSizesDefault)
{
    // Compares pointers, not values: the same name and size must yield one shared object, and
    // another size a different one.
    EXPECT_EQ(Font::fontWithName(*"Helvetica"_s, 12).get(), Font::fontWithName(*"Helvetica"_s, 12).get());
    EXPECT_NE(Font::fontWithName(*"Helvetica"_s, 12).get(), Font::fontWithName(*"Helvetica"_s, 13).get());
    // Size 0 asks for the default, which is 12 for a font by name, while system and label fonts
    // each have their own.
    EXPECT_EQ(Font::fontWithName(*"Helvetica"_s, 0)->pointSize(), 12);
    EXPECT_EQ(Font::systemFontOfSize(0)->pointSize(), Font::systemFontSize());
    EXPECT_EQ(Font::labelFontOfSize(0)->pointSize(), Font::labelFontSize());
    EXPECT_EQ(Font::boldSystemFontOfSize(14)->pointSize(), 14);
    EXPECT_EQ(Font::userFontOfSize(0)->fontName()->utf8(), "Helvetica");
    EXPECT_GT(advanceOf(*Font::boldSystemFontOfSize(12), "m"), advanceOf(*Font::systemFontOfSize(12), "m"));
    EXPECT_TRUE(Font::fontWithName(*"Helvetica"_s, 12)->isEqual(Font::fontWithName(*"Helvetica"_s, 12).get()));
    EXPECT_EQ(Font::fontWithName(*"Helvetica"_s, 12)->description()->utf8(), "Helvetica 12.00 pt.");
}

TEST(Font, GlyphsByNameAndByCharacter)
{
    Ref<Font> helvetica = font("Helvetica", 12);
    const Glyph b = helvetica->glyphsForCharacters(*"b"_s).front();
    // Checked first, because glyph 0 stands for a missing glyph and the comparisons below would
    // also hold if every lookup failed.
    EXPECT_NE(b, 0u);
    EXPECT_EQ(helvetica->glyphWithName(*"b"_s), b);
    // The uniXXXX form names a glyph by its code point in hexadecimal; 0062 is "b".
    EXPECT_EQ(helvetica->glyphWithName(*"uni0062"_s), b);
    EXPECT_EQ(helvetica->glyphWithName(*"no.such.glyph"_s), 0u);
    EXPECT_TRUE(helvetica->glyphIsEncoded(b));
    // One glyph per character, a surrogate pair counting once; missing characters give glyph 0.
    const std::vector<Glyph> glyphs = helvetica->glyphsForCharacters(*String::withCharacters(u"a\U0001D11Eb"));
    // The text has four UTF-16 units but three characters. The check is fatal because the next
    // line reads the third glyph.
    ASSERT_EQ(glyphs.size(), 3u);
    EXPECT_EQ(glyphs[2], b);
    // The symbol font is looked up by the character itself and not by a glyph name such as
    // "parenleft".
    EXPECT_EQ(font("Symbol", 12)->glyphWithName(*"parenleft"_s), 0u);
    EXPECT_EQ(font("Symbol", 12)->glyphWithName(*"("_s), 8u);
}

TEST(Font, GlyphOutlinesStartAtTheCurrentPointAndAdvanceIt)
{
    Ref<Font> helvetica = font("Helvetica", 40);
    const Glyph h = helvetica->glyphsForCharacters(*"H"_s).front();
    Ref<BezierPath> path = BezierPath::bezierPath();
    path->moveToPoint({10, 20});
    path->appendBezierPathWithGlyph(h, *helvetica);
    const Rect glyphBox = helvetica->boundingRectForGlyph(h);
    const Rect outline = path->bounds();
    // The starting point counts towards the bounds, so the left edge is 10 when the ink of the H
    // begins to the right of it.
    EXPECT_NEAR(outline.minX(), std::min(10.0, 10 + glyphBox.minX()), 0.5);
    EXPECT_NEAR(outline.maxY(), 20 + glyphBox.maxY(), 0.5);
    // An H stands on the baseline, which is the y of the starting point.
    EXPECT_NEAR(outline.minY(), 20, 0.5);
    // The point moves on by the advance and not to the edge of the ink, so the next glyph can be
    // appended without another move.
    EXPECT_NEAR(path->currentPoint().x, 10 + helvetica->advancementForGlyph(h).width, 1e-9);
    EXPECT_EQ(path->currentPoint().y, 20);
    // An H is one closed contour.
    size_t closes = 0;
    for (size_t index = 0; index < path->elementCount(); ++index)
        closes += path->elementAtIndex(index) == BezierPathElement::ClosePath;
    EXPECT_EQ(closes, 1u);

    Ref<BezierPath> text = BezierPath::bezierPath();
    text->moveToPoint({0, 0});
    text->appendBezierPathWithGlyphs(helvetica->glyphsForCharacters(*"HH"_s), *helvetica);
    EXPECT_NEAR(text->currentPoint().x, 2 * helvetica->advancementForGlyph(h).width, 1e-9);
    // A new path has no current point, so there is nowhere to place the glyph.
    EXPECT_THROW(BezierPath::bezierPath()->appendBezierPathWithGlyph(h, *helvetica), GenericException);
}

TEST(Font, TextSizesCountAdvancesAndLines)
{
    Ref<Font> helvetica = font("Helvetica", 10);
    Ref<Dictionary> attributes = Dictionary::withEntries({{String::withUTF8(FontAttributeName), helvetica}});
    const Size one = sizeWithAttributes(*"Hello"_s, attributes.get());
    // Thousandths of an em at 10 points: 2278 / 100 = 22.78 points.
    EXPECT_NEAR(one.width, (722 + 556 + 222 + 222 + 556) / 100.0, 0.01);
    EXPECT_NEAR(one.height, helvetica->defaultLineHeight(), 1e-12);
    const Size two = sizeWithAttributes(*"Hi\nHello"_s, attributes.get());
    // The width is that of the widest line, here "Hello"; only the height grows with the number of
    // lines.
    EXPECT_NEAR(two.width, one.width, 1e-12);
    EXPECT_NEAR(two.height, 2 * helvetica->defaultLineHeight(), 1e-12);
    // A carriage return with its line feed is one break; counted as two, they would make the text
    // three lines high.
    EXPECT_NEAR(sizeWithAttributes(*"Hi\r\nHello"_s, attributes.get()).height, two.height, 1e-12);
    const Size empty = sizeWithAttributes(*""_s, attributes.get());
    EXPECT_EQ(empty.width, 0);
    // An empty text still takes up the height of one line.
    EXPECT_NEAR(empty.height, helvetica->defaultLineHeight(), 1e-12);
    // Without a font attribute texts are set in Helvetica 12.
    EXPECT_NEAR(sizeWithAttributes(*"Hello"_s, nullptr).width, one.width * 1.2, 0.01);
    // Lines are kept per font: the same characters measure anew in another size or face.
    EXPECT_NEAR(helvetica->widthOfLine(*"Hello"_s), one.width, 1e-12);
    // The text is the same as before, so a width remembered by text alone would give 22.78 again
    // instead of 45.56.
    EXPECT_NEAR(font("Helvetica", 20)->widthOfLine(*"Hello"_s), 2 * one.width, 1e-9);
    // Five characters of 600 thousandths each at 10 points: 5 × 6 = 30.
    EXPECT_NEAR(font("Courier", 10)->widthOfLine(*"Hello"_s), 30, 0.01);
    EXPECT_EQ(helvetica->widthOfLine(*""_s), 0);
}
