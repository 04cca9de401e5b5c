// Subscripts and powers with fixed font metrics: levels, placement, fences, indexed identifiers,
// LaTeX and values.
#include "Docuvane/tests/FormulaTestSupport.h"

#include "Baserik/tests/LogCapture.h"
#include "Docuvane/Formulas/Decorations/SDMGlyphObject.h"
#include "Docuvane/Formulas/Kinds/SDMFractionPart.h"
#include "Docuvane/Formulas/Kinds/SDMScriptParts.h"
#include "Docuvane/Formulas/Parts/SDMFencer.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Values/CharacterSet.h"

#include <cmath>
#include <set>

namespace {

// Builds subscript and power parts from small rows of leaves and checks what they report: size,
// child rectangles, parentheses, names, identifier classes, LaTeX and numeric values. Both kinds
// hold two rows, the base at index 0 and the script at index 1. Rectangles are read after size()
// has run on the part, which is why some tests call it and drop the result. Expected coordinates
// rest on the fixed metrics, where x is 6 wide and 12 high and a digit one level down is 5 by 10.
// Values and classes come from dictionaries keyed by names such as x_12.
Ref<SDMSubPart> indexed(SDMPartList base, SDMPartList index) { return kindWith<SDMSubPart>({std::move(base), std::move(index)}); }
Ref<SDMSuperPart> power(SDMPartList base, SDMPartList exponent) { return kindWith<SDMSuperPart>({std::move(base), std::move(exponent)}); }

// Collects the glyph numbers as a set, so a comparison ignores drawing order and repeated pieces.
// It tells which glyphs occur, not how often.
std::set<uint16_t> glyphsOf(const SDMSchemePart& part)
{
    std::set<uint16_t> glyphs;
    for (const Ref<SDMGlyphObject>& glyph : part.glyphObjects())
        glyphs.insert(glyph->glyph());
    return glyphs;
}

// The rectangle is in the part's own coordinates with y growing downwards: an exponent lies at y 0
// and its base further down, at 4.8 for a².
Rect placed(const SDMParentPart& part, size_t index) { return part.rects()[index]->rect(); }

// A null number becomes "none", so a missing value and a computed one can be compared the same
// way. std::to_string prints six decimals, so expected values go through it as well: 7 is compared
// as 7.000000.
std::string scriptValue(SDMPart& part, const Dictionary* values)
{
    Ref<Number> value = part.scalarForCoefficientDic(values, nullptr);
    return value ? std::to_string(value->doubleValue()) : "none";
}

} // namespace

TEST(SubPart, IndexHangsAFifthOfItsHeightBelowTheBaseAtTheNextLevel)
{
    // Declared ahead of the parts, so it is destroyed after them and the metrics object exists as
    // long as they do.
    FixedFontMetrics metrics;
    auto part = indexed({identifierLeaf("x")}, {numberLeaf("1")});
    EXPECT_EQ(part->subPart()->level(), 1);
    EXPECT_EQ(part->subPart()->parts()[0]->defaultFontSize(), 10);
    EXPECT_EQ(part->basePart()->level(), 0);
    const Size size = part->size();
    // The base fills y 0 to 12. The index is 10 high and a fifth of that, 2, hangs below, so it
    // starts at 12 − 0.8 × 10 = 4 and ends at 14, the height of the whole part. Its x of 6 is the
    // width of the base.
    EXPECT_EQ(placed(*part, 1), makeRect(6, 12 - 8, 5, 10));
    EXPECT_EQ(size, makeSize(11, 12 + 0.2 * 10)) << "0.2 × the index height taller than x";
    EXPECT_TRUE(part->hasAscender()) << "the base is one text part";
    // The base stays at y 0 and the index adds height below it, so ascender and middle line are
    // measured from the top of the base with no offset. In a power the same 9 and 6 are shifted by
    // the base's y.
    EXPECT_EQ(part->ascender(), 9);
    EXPECT_EQ(part->middleline(), 6);
    // The spaces count: an identifier brings two in front and one behind, a number a single one in
    // front.
    EXPECT_EQ(utf8Of(part->latexRepresentation().get()), "{  x }_{ 1}");
    EXPECT_TRUE(part->isSubPart());
    EXPECT_TRUE(part->basePart()->cActivationSuppressed()) << "neither a click nor the down arrow enters the base";
    EXPECT_EQ(part->subPart()->parts()[0]->kind(), SDMPart::PlainKind) << "the index row makes its children kind 0";
}

TEST(SubPart, IndexedIdentifierNamesValuesAndClasses)
{
    FixedFontMetrics metrics;
    auto x12 = indexed({identifierLeaf("x")}, {numberLeaf("12")});
    EXPECT_EQ(utf8Of(x12->identifierNameUnderscoreRepresentation().get()), "x_12");
    ASSERT_EQ(x12->identifiers()->count(), 1u);
    EXPECT_EQ(utf8Of(x12->identifiers()->firstObject()), "x_12");
    // Both x_12 and x have a value, so a result of 7 shows that the full indexed name was looked
    // up and not the base alone, which would give 1.
    auto values = coefficientsWith({{"x_12", 7}, {"x", 1}});
    EXPECT_EQ(scriptValue(*x12, values.get()), std::to_string(7.0));

    // With an empty index there is no indexed name. The value is then missing although x is in the
    // dictionary; there is no fallback to the value of the base.
    auto unindexed = indexed({identifierLeaf("x")}, {});
    EXPECT_EQ(unindexed->identifierNameUnderscoreRepresentation(), nullptr);
    EXPECT_EQ(scriptValue(*unindexed, values.get()), "none");
    EXPECT_EQ(utf8Of(unindexed->identifiers()->firstObject()), "x") << "the parts' own identifiers";

    // Capturing starts before identifiers() is called, because the message is logged during that
    // call. A fraction as index is what triggers it here.
    LogCapture log;
    auto structured = indexed({identifierLeaf("x")}, {kindWith<SDMFractionPart>({{identifierLeaf("i")}, {numberLeaf("2")}})});
    structured->identifiers();
    EXPECT_TRUE(log.contains("Attention: This might not be complete!?"));

    // U+2207 is the nabla sign. With an index it counts as a gradient operator and is a vector
    // without setVector or a dictionary.
    auto gradient = indexed({identifierLeaf("\u2207")}, {identifierLeaf("x")});
    EXPECT_TRUE(gradient->isGradientOperator());
    EXPECT_EQ(utf8Of(gradient->identifierClassName().get()), "StandardVector");

    auto vector = indexed({identifierLeaf("v")}, {numberLeaf("1")});
    vector->setVector(true);
    // The accent set on the subscript is handed on to the text part in its base. The cast below is
    // unchecked and relies on identifierLeaf making a text part.
    vector->setAccent(4);
    EXPECT_TRUE(vector->isVector());
    EXPECT_EQ(static_cast<SDMTextPart&>(*vector->basePart()->parts()[0]).accent(), 4);
}

class SubPartClasses : public OperatorTableTest {};

TEST_F(SubPartClasses, TheDictionaryNamesTheClassOfTheIndexedIdentifier)
{
    auto dictionary = identifierDictionary({{"x_1", "Standard3Vector"}});
    auto known = indexed({identifierLeaf("x")}, {numberLeaf("1")});
    known->setIdentifierClassesWithIdentifierDic(dictionary.get());
    EXPECT_EQ(utf8Of(known->identifierClassName().get()), "Standard3Vector");
    // x_2 is not in the dictionary, and the entry for x_1 does not carry over to other indexes of
    // the same letter, so the class falls back to StandardScalar.
    auto scalar = indexed({identifierLeaf("x")}, {numberLeaf("2")});
    scalar->setIdentifierClassesWithIdentifierDic(dictionary.get());
    EXPECT_EQ(utf8Of(scalar->identifierClassName().get()), "StandardScalar");
    // v_2 is missing from the dictionary too, but the vector flag turns the fallback into
    // StandardVector. The flag has to be set before the classes are assigned.
    auto vector = indexed({identifierLeaf("v")}, {numberLeaf("2")});
    vector->setVector(true);
    vector->setIdentifierClassesWithIdentifierDic(dictionary.get());
    EXPECT_EQ(utf8Of(vector->identifierClassName().get()), "StandardVector");

    // The held dictionary again changes nothing; none keeps the class.
    known->setIdentifierClass(identifierClassNamed("Standard2Vector").get());
    // The class set by hand differs from the entry for x_1, which makes a repeated lookup visible:
    // it would bring back Standard3Vector.
    known->setIdentifierClassesWithIdentifierDic(dictionary.get());
    EXPECT_EQ(utf8Of(known->identifierClassName().get()), "Standard2Vector");
    known->setIdentifierClassesWithIdentifierDic(nullptr);
    EXPECT_EQ(utf8Of(known->identifierClassName().get()), "Standard2Vector");
}

TEST(SubPart, IndexRowTakesLettersAndDigitsOrAnythingButParentheses)
{
    {
        auto strict = indexed({identifierLeaf("x")}, {});
        EXPECT_TRUE(strict->subPart()->allowLettersAndDigitsOnly());
        ASSERT_TRUE(strict->subPart()->whiteListSet());
        EXPECT_TRUE(strict->subPart()->whiteListSet()->characterIsMember(u'k'));
        EXPECT_FALSE(strict->subPart()->whiteListSet()->characterIsMember(u'+'));
        EXPECT_FALSE(strict->basePart()->allowLettersAndDigitsOnly()) << "only the index";
    }
    // The default is in force before the next part is built, and the strict part is already gone
    // with its block. The test therefore does not depend on an existing part noticing the change.
    // The setting ends with the scope of this object.
    ScopedUserDefault versatile("AllowVersatileSubPartIndexes", "YES"_s.get());
    auto loose = indexed({identifierLeaf("x")}, {});
    EXPECT_FALSE(loose->subPart()->allowLettersAndDigitsOnly());
    ASSERT_TRUE(loose->subPart()->blackListSet());
    EXPECT_TRUE(loose->subPart()->blackListSet()->characterIsMember(u'('));
    EXPECT_TRUE(loose->subPart()->blackListSet()->characterIsMember(u')'));
    EXPECT_FALSE(loose->subPart()->blackListSet()->characterIsMember(u'+'));
}

TEST(SubPart, AnActiveChildAnswersStrokesAlone)
{
    FixedFontMetrics metrics;
    auto part = indexed({identifierLeaf("x")}, {numberLeaf("1")});
    // Child 1 is the index row, so the cursor starts inside the script and not in the base.
    ASSERT_TRUE(part->activatePartAtIndex(1, true, false));
    auto right = SDMStroke::strokeWithUnicode(SDMStroke::RightArrow);
    EXPECT_FALSE(part->handleStroke(*right)) << "the focused index refuses it, and the subscript does not move on";
    EXPECT_EQ(part->status(), SDMPart::CursorInChild);

    // Without an active child the parent's rules apply: a focused part is entered by the down arrow.
    auto focused = indexed({identifierLeaf("x")}, {numberLeaf("1")});
    // Focuses the part as a whole without entering a child, the state in which the down arrow is
    // meant to work. Afterwards the status is checked, not which child holds the cursor.
    focused->activate();
    auto down = SDMStroke::strokeWithUnicode(SDMStroke::DownArrow);
    EXPECT_TRUE(focused->handleStroke(*down));
    EXPECT_EQ(focused->status(), SDMPart::CursorInChild);
}

TEST(SuperPart, ExponentStandsAboveTheBaseAtTheNextLevel)
{
    FixedFontMetrics metrics;
    auto part = power({identifierLeaf("a")}, {numberLeaf("2")});
    EXPECT_EQ(part->superPart()->level(), 1);
    const Size size = part->size();
    // The exponent's baseline ends 0.7 × 9 above the base's: g = 7.5 − 2.7.
    EXPECT_NEAR(placed(*part, 0).origin.y, 4.8, 1e-4);
    // The exponent touches the top edge. Its baseline lies at 7.5 and the base's at 4.8 + 9 =
    // 13.8, which leaves the 6.3 = 0.7 × 9 between them.
    EXPECT_EQ(placed(*part, 1), makeRect(6, 0, 5, 10));
    EXPECT_NEAR(size.width, 11, 1e-4);
    // The base sets the height: it starts at 4.8 and is 12 high, while the exponent ends at 10,
    // well above 16.8.
    EXPECT_NEAR(size.height, 16.8, 1e-4);
    EXPECT_FALSE(part->shouldHaveFencer());
    EXPECT_EQ(part->fencer(), nullptr);
    EXPECT_TRUE(part->glyphObjects().empty()) << "a² is not fenced";
    EXPECT_TRUE(part->hasAscender());
    EXPECT_NEAR(part->ascender(), 4.8 + 9, 1e-4);
    EXPECT_NEAR(part->middleline(), 4.8 + 6, 1e-4);
    EXPECT_EQ(utf8Of(part->latexRepresentation().get()), "{  a }^{ 2}");
    EXPECT_EQ(std::string(part->tag()), "power");
}

TEST(SuperPart, CompoundBasesAreFenced)
{
    FixedFontMetrics metrics;
    auto sum = power({identifierLeaf("a"), operatorLeaf("+"), identifierLeaf("b")}, {numberLeaf("2")});
    ASSERT_TRUE(sum->shouldHaveFencer());
    EXPECT_EQ(sum->fencer()->style(), 1);
    const Size size = sum->size();
    // The base (27.6 wide) moves right by the margin 6; the right parenthesis closes 0.2 × 6
    // inside the base's end and the exponent follows it.
    EXPECT_NEAR(size.width, 27.6 + 5 + 12, 1e-4);
    EXPECT_NEAR(placed(*sum, 0).origin.x, 6, 1e-4);
    // 39.6 is the left margin 6, the base 27.6 and another 6 on the right. The exponent, 5 wide,
    // then ends at the total width of 44.6.
    EXPECT_NEAR(placed(*sum, 1).origin.x, 27.6 + 12, 1e-4);
    ASSERT_EQ(sum->glyphObjects().size(), 2u) << "one text line high: the single glyphs";
    EXPECT_EQ(sum->glyphObjects()[0]->glyph(), 8);
    EXPECT_EQ(sum->glyphObjects()[0]->location(), makePoint(0, 3)) << "standing on the bottom edge";
    EXPECT_EQ(sum->glyphObjects()[1]->glyph(), 9);
    EXPECT_NEAR(sum->glyphObjects()[1]->location().x, 39 - 6.2, 1e-4);
    // A base of several parts on one baseline keeps the part on the row's baseline.
    EXPECT_TRUE(sum->hasAscender());
    EXPECT_NEAR(sum->ascender(), placed(*sum, 0).origin.y + 9, 1e-4);
    EXPECT_EQ(utf8Of(sum->latexRepresentation().get()), "{\\left(  a + b \\right)}^{ 2}");

    // A fraction as the base is fenced too, and as it is taller than 16 units the parentheses are
    // composed of pieces.
    auto quotient = power({kindWith<SDMFractionPart>({{identifierLeaf("a")}, {identifierLeaf("b")}})}, {numberLeaf("2")});
    ASSERT_TRUE(quotient->shouldHaveFencer());
    quotient->size();
    // Compared as a set, so the test stays valid if a piece is repeated to reach the height.
    EXPECT_EQ(glyphsOf(*quotient), (std::set<uint16_t> {163, 164, 165, 166, 178, 180}));
    EXPECT_FALSE(quotient->hasAscender()) << "a fraction as the base centres the part";
    // The parentheses span the base at the bottom of the part, not the exponent above it.
    const Rect base = placed(*quotient, 0);
    // Glyph positions count upwards from the bottom edge of the part, unlike the rectangles, which
    // count down from the top. That is why the bounds are 0 and the height of the base, without
    // its y. A bounding box is relative to the glyph's location, so both are added.
    for (const Ref<SDMGlyphObject>& glyph : quotient->glyphObjects()) {
        const Rect box = glyph->boundingRect();
        EXPECT_GE(glyph->location().y + box.origin.y, -1e-4) << glyph->glyph();
        EXPECT_LE(glyph->location().y + box.maxY(), base.size.height + 1e-4) << glyph->glyph();
    }
}

TEST(SuperPart, ATallExponentStillEndsFiveUnitsAboveTheBasesBottom)
{
    FixedFontMetrics metrics;
    auto part = power({identifierLeaf("a")}, {kindWith<SDMFractionPart>({{identifierLeaf("p")}, {identifierLeaf("q")}})});
    part->size();
    const Rect base = placed(*part, 0);
    const Rect exponent = placed(*part, 1);
    EXPECT_EQ(exponent.size.height, 16);
    // A one-digit exponent leaves a gap of 16.8 − 10 = 6.8 between the two bottoms; this one, 16
    // high, leaves 5.
    EXPECT_NEAR(base.maxY() - exponent.maxY(), 5, 1e-4);
}

TEST(SuperPart, ValueIsThePowerWhenFinite)
{
    FixedFontMetrics metrics;
    // Negative numbers and zero enter through identifiers, so these cases also pass through the
    // dictionary. The name q is left out on purpose of the missing base.
    auto values = coefficientsWith({{"zero", 0}, {"minusOne", -1}, {"minus", -8}});
    struct Case {
        const char* name;
        Ref<SDMSuperPart> part;
        std::string value;
    };
    const Case cases[] = {
        {"2^10", power({numberLeaf("2")}, {numberLeaf("10")}), std::to_string(1024.0)},
        {"a missing exponent", power({numberLeaf("2")}, {}), "none"},
        {"a missing base", power({identifierLeaf("q")}, {numberLeaf("2")}), "none"},
        {"zero to a negative power", power({identifierLeaf("zero")}, {identifierLeaf("minusOne")}), "none"},
        {"no real value", power({identifierLeaf("minus")}, {numberLeaf("0.5")}), "none"},
    };
    // 0 to the power −1 is infinite and the square root of −8 is not a number. Both must come back
    // as no value, the same result as for an operand that is missing.
    for (const Case& c : cases)
        EXPECT_EQ(scriptValue(*c.part, values.get()), c.value) << c.name;
    EXPECT_EQ(utf8Of(power({identifierLeaf("U")}, {numberLeaf("2")})->identifierClassName().get()), "StandardVector") << "the base's";
}
