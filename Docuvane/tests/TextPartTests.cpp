// The text leaf: typing, caret moves, accents, identifier names, LaTeX, values and layout with
// fixed font metrics and on the real fonts. Typing asks the operator table, seeded into a context in memory.
#include "Docuvane/tests/FormulaTestSupport.h"

#include "Baserik/tests/LogCapture.h"
#include "Docuvane/Formulas/Decorations/SDMGlyphObject.h"
#include "Docuvane/Formulas/Kinds/SDMFactorialPart.h"
#include "Docuvane/Formulas/Tables/SDMFunction.h"
#include "Docuvane/Formulas/Text/SDMIdentifierNames.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Runtime/Key.h"
#include "Platform/Core/Values/Number.h"

#include <functional>

namespace {

using TextPartTyping = OperatorTableTest;

std::string contentsOf(const SDMTextPart& part) { return part.contents()->utf8(); }

} // namespace

// Types each string one character at a time and compares the answer to every stroke. A refused
// character ends the part's growth and never enters its contents: "1.5a" answers true three times,
// then false, and stays "1.5".
TEST_F(TextPartTyping, EachCharacterIsTakenOnlyWhileItStillBelongsToThePart)
{
    struct Case {
        std::u16string typed;
        // One answer for each character of the typed text, in order.
        std::vector<bool> answers;
        std::string contents;
        int32_t kind;
    };
    const Case cases[] = {
        {u"sin", {true, true, false}, "si", SDMPart::IdentifierKind},
        {u"ab", {true, false}, "a", SDMPart::IdentifierKind},
        {u"dx", {true, true}, "dx", SDMPart::IdentifierKind},
        {u"d+", {true, false}, "d", SDMPart::IdentifierKind},
        {u"1.5", {true, true, true}, "1.5", SDMPart::NumberKind},
        {u"1.5a", {true, true, true, false}, "1.5", SDMPart::NumberKind},
        {u"=a", {true, false}, "=", SDMPart::OperatorKind},
        {u"==", {true, false}, "=", SDMPart::OperatorKind},
        {u"a'", {true, true}, "a'", SDMPart::IdentifierKind},
    };
    for (const Case& c : cases) {
        // A refused letter after a number writes to the log, as the "1.5a" case does here.
        LogCapture log;
        std::vector<bool> answers;
        auto part = typedTextPart(c.typed, &answers);
        EXPECT_EQ(answers, c.answers) << contentsOf(*part);
        EXPECT_EQ(contentsOf(*part), c.contents);
        EXPECT_EQ(part->kind(), c.kind) << c.contents;
    }
}

// The final "n" is answered with false, so the contents stop at "si" and the caret at 2, yet the
// part already holds the function found under the whole name "sin".
TEST_F(TextPartTyping, CompletedFunctionNameIsKeptAndItsLastLetterLeftToTheRow)
{
    auto part = typedTextPart(u"sin");
    ASSERT_TRUE(part->function());
    EXPECT_EQ(part->function()->screenRep()->utf8(), "sin");
    EXPECT_EQ(part->currentIndex(), 2);
}

TEST_F(TextPartTyping, LetterRefusedByANumberIsLogged)
{
    auto number = typedTextPart(u"1.5");
    LogCapture log;
    // The message gives the refused character as its code: 'a' is 97.
    EXPECT_FALSE(number->handleStroke(*SDMStroke::strokeWithUnicode(u'a')));
    EXPECT_TRUE(log.containsText("does not like 97"));
}

// A focused part is replaced as a whole by the next character, whereas a part with the caret
// inside is extended. The kind is decided anew as well: the identifier becomes a number.
TEST_F(TextPartTyping, FocusedPartLosesItsCharactersToTheNextOne)
{
    // Only "a" is held after this, because "b" is refused.
    auto part = typedTextPart(u"ab");
    part->activateFromLeft(true, false);
    ASSERT_EQ(part->status(), SDMPart::FocusedFromLeft);
    EXPECT_TRUE(part->handleStroke(*SDMStroke::strokeWithUnicode(u'7')));
    EXPECT_EQ(contentsOf(*part), "7");
    EXPECT_EQ(part->kind(), SDMPart::NumberKind);
    EXPECT_EQ(part->status(), SDMPart::CaretInside);
}

// The record comes from the operator table seeded by the fixture. Significance and the two
// operator questions are asked of a part that got its kind by typing, without a call to setKind.
TEST_F(TextPartTyping, OperatorPartKnowsItsRecord)
{
    auto plus = typedTextPart(u"+");
    ASSERT_EQ(plus->kind(), SDMPart::OperatorKind);
    ASSERT_TRUE(plus->operatorRecord());
    EXPECT_EQ(utf8Of(plus->operatorRecord()->valueForKey("tag"_key).get()), "plus");
    EXPECT_EQ(plus->operatorSignificance(), 3);
    EXPECT_TRUE(plus->isPlusOperator());
    EXPECT_TRUE(plus->isMultiLineSeparationOperator());
}

// An answer of false means the part did not use up the stroke itself. Moving past either end of
// "12" is still answered with true and turns the caret into focus on that side. Behind the "d" of
// "dx", at index 1, both arrows are refused and the caret stays, though it can arrive there from 0
// or from 2.
TEST_F(TextPartTyping, CaretMovesAndDeletion)
{
    struct Case {
        std::u16string typed;
        // Caret position as a count of characters before it, so 2 is the end of "dx".
        int32_t caret;
        char16_t stroke;
        // Deleting the only character gives false too, but the caret still ends at 0, unlike a
        // refused arrow, which leaves it where it was.
        bool answer;
        int32_t status;
        int32_t caretAfter;
    };
    const Case cases[] = {
        {u"dx", 1, SDMStroke::LeftArrow, false, SDMPart::CaretInside, 1},
        {u"dx", 2, SDMStroke::LeftArrow, true, SDMPart::CaretInside, 1},
        {u"12", 0, SDMStroke::LeftArrow, true, SDMPart::FocusedFromLeft, 0},
        {u"12", 1, SDMStroke::LeftArrow, true, SDMPart::CaretInside, 0},
        {u"12", 2, SDMStroke::RightArrow, true, SDMPart::FocusedFromRight, 2},
        {u"dx", 1, SDMStroke::RightArrow, false, SDMPart::CaretInside, 1},
        {u"dx", 0, SDMStroke::RightArrow, true, SDMPart::CaretInside, 1},
        {u"dx", 2, SDMStroke::DeleteBackward, true, SDMPart::CaretInside, 1},
        {u"x", 1, SDMStroke::DeleteBackward, false, SDMPart::CaretInside, 0},
        {u"x", 0, SDMStroke::DeleteForward, false, SDMPart::CaretInside, 0},
    };
    for (const Case& c : cases) {
        auto part = typedTextPart(c.typed);
        // Typing leaves the caret at the end, so each case places it before sending its stroke.
        part->setCursorToIndex(c.caret);
        EXPECT_EQ(part->handleStroke(*SDMStroke::strokeWithUnicode(c.stroke)), c.answer) << contentsOf(*part) << " stroke " << int(c.stroke);
        EXPECT_EQ(part->status(), c.status) << contentsOf(*part) << " stroke " << int(c.stroke);
        EXPECT_EQ(part->currentIndex(), c.caretAfter) << contentsOf(*part) << " stroke " << int(c.stroke);
    }
}

// The subscript stroke is answered with true but adds no character; it only switches the part into
// sub mode. The digit that follows is then refused and the contents stay "x".
TEST_F(TextPartTyping, SubscriptStrokeLetsOnlyAnOpeningParenthesisThrough)
{
    auto part = typedTextPart(u"x");
    EXPECT_TRUE(part->handleStroke(*SDMStroke::strokeWithUnicode(SDMStroke::Subscript)));
    EXPECT_TRUE(part->subMode());
    EXPECT_FALSE(part->handleStroke(*SDMStroke::strokeWithUnicode(u'1')));
    EXPECT_EQ(contentsOf(*part), "x");
}

// The private-use character 0xE041 is split on entry into the plain letter "R" and a calligraphic
// flag. Markup joins the two again into the same character, while LaTeX expresses the flag as
// \mathcal.
TEST(TextPart, CalligraphicStrokeStoresTheCapitalAndGivesTheStrokeBack)
{
    auto part = make<SDMTextPart>();
    part->setContents(*String::withCharacter(0xE041));
    EXPECT_EQ(contentsOf(*part), "R");
    EXPECT_TRUE(part->isCalligraph());
    EXPECT_EQ(part->presentationMarkup()->characters(), std::u16string(1, 0xE041));
    // The contents were set directly, not typed, so the kind has to be given before LaTeX is asked
    // for.
    part->setKind(SDMPart::IdentifierKind);
    EXPECT_EQ(part->latexRepresentation()->utf8(), "\\mathcal{R}");
}

// Converts names between subscript digits and the underscore form. A run of digits shares one
// underscore, so x₁₂ becomes "x_12", and a name without a suffix comes back unchanged.
TEST(TextPart, IdentifierNameForms)
{
    struct Case {
        std::u16string typed;
        std::u16string underscore;
    };
    // In the third case U+20D7, the combining arrow above the v, is dropped, so a vector and a
    // plain name give the same underscore form.
    for (const Case& c : {Case {u"x\u2081\u2082", u"x_12"}, Case {u"x", u"x"}, Case {u"v\u20D7\u2083", u"v_3"}, Case {u"ab", u"ab"}}) {
        auto underscore = stringAfterReplacingSuffixesToUnderscore(*String::withCharacters(c.typed));
        EXPECT_EQ(underscore->characters(), c.underscore);
    }
    EXPECT_EQ(stringAfterReplacingUnderscoresWithSuffixes(*"x_12"_s)->characters(), u"x\u2081\u2082");
    EXPECT_EQ(stringAfterReplacingUnderscoresWithSuffixes(*"y"_s)->utf8(), "y");
    // The letter after the underscore is left out and only the digit is lowered: "y_a1" gives y₁.
    EXPECT_EQ(stringAfterReplacingUnderscoresWithSuffixes(*"y_a1"_s)->characters(), u"y\u2081");
    // Only a leading "d" is taken off; "x" has none and passes through whole.
    EXPECT_EQ(stringAfterRemovingLeadingD(*"dx"_s)->utf8(), "x");
    EXPECT_EQ(stringAfterRemovingLeadingD(*"x"_s)->utf8(), "x");

    // The markup splits the same kind of name into base and index and writes the index in ordinary
    // digits.
    auto indexed = make<SDMTextPart>();
    indexed->setContents(*String::withCharacters(u"x\u2081\u2082"));
    EXPECT_EQ(indexed->presentationMarkup()->utf8(), "<msub><mi>x</mi><mi>12</mi></msub>");
}

// An operator is put in square brackets at level 0 and written bare at level 1. For identifiers
// the accent number selects the LaTeX command put around the name.
TEST(TextPart, LaTeX)
{
    struct Case {
        const char* contents;
        int32_t kind;
        int16_t level;
        int32_t accent;
        const char* latex;
    };
    const Case cases[] = {
        {"=", SDMPart::OperatorKind, 0, 0, "[=]"},
        {"=", SDMPart::OperatorKind, 1, 0, "="},
        {"x", SDMPart::IdentifierKind, 0, 4, "\\hat{x}"},
        {"x", SDMPart::IdentifierKind, 0, 2, "\\ddot{x}"},
        {"x", SDMPart::IdentifierKind, 0, 5, "\\grave{x}"},
        {"x", SDMPart::IdentifierKind, 0, 6, "\\acute{x}"},
    };
    for (const Case& c : cases) {
        auto part = make<SDMTextPart>();
        part->setContents(*String::withUTF8(c.contents));
        part->setKind(c.kind);
        part->setLevel(c.level);
        part->setAccent(c.accent);
        EXPECT_EQ(part->latexRepresentation()->utf8(), c.latex);
    }
    // The unit text is read letter by letter: "ms" gives metre and second, not a milli prefix.
    // Each command ends in a space, the last one included.
    auto unit = make<SDMTextPart>();
    unit->setContents("ms"_key);
    EXPECT_EQ(unit->latexRepresentationForSIUnit()->utf8(), "\\meter \\second ");
}

// Follows the sources of a value: the digits of a number, the coefficient dictionary for an
// identifier, and a built-in constant for π. Null means that the part has no value.
TEST(TextPart, NumbersAreSinglePrecisionAndIdentifiersTakeCoefficientsOrConstants)
{
    auto number = make<SDMTextPart>();
    number->setContents("0.1"_key);
    number->setKind(SDMPart::NumberKind);
    auto value = number->scalarForCoefficientDic(nullptr, nullptr);
    ASSERT_TRUE(value);
    // 0.1f widened to double is about 0.10000000149, so together these two checks fail if the text
    // is ever parsed in double precision.
    EXPECT_EQ(value->doubleValue(), static_cast<double>(0.1f));
    EXPECT_NE(value->doubleValue(), 0.1);

    auto coefficients = MutableDictionary::dictionary();
    coefficients->setObjectForKey(Number::numberWithDouble(2.5).get(), "a"_key);
    auto identifier = make<SDMTextPart>();
    identifier->setContents("a"_key);
    identifier->setKind(SDMPart::IdentifierKind);
    ASSERT_TRUE(identifier->scalarForCoefficientDic(coefficients.get(), nullptr));
    EXPECT_EQ(identifier->scalarForCoefficientDic(coefficients.get(), nullptr)->doubleValue(), 2.5);
    // A dictionary is given but has no entry for "b", so the result is null and not zero.
    identifier->setContents("b"_key);
    EXPECT_EQ(identifier->scalarForCoefficientDic(coefficients.get(), nullptr), nullptr);
    // U+03C0 is π. It needs no dictionary, and the comparison is made in float because the value
    // is single precision.
    identifier->setContents(*String::withCharacter(0x03C0));
    ASSERT_TRUE(identifier->scalarForCoefficientDic(nullptr, nullptr));
    EXPECT_EQ(identifier->scalarForCoefficientDic(nullptr, nullptr)->floatValue(), 3.14159265f);

    auto unit = make<SDMTextPart>();
    unit->setContents("m"_key);
    // "m" could be an identifier as well; with the unit kind it yields no value.
    unit->setKind(SDMPart::UnitKind);
    EXPECT_EQ(unit->scalarForCoefficientDic(nullptr, nullptr), nullptr);
}

// The steps build on each other. An empty part refuses the prefix, "x" becomes "dx", and a second
// plain "d" is refused. Passing true then replaces the "d" by ∂ instead of adding to it, giving
// "∂x" and not "∂dx".
TEST(TextPart, DifferentialPrefix)
{
    auto part = make<SDMTextPart>();
    EXPECT_FALSE(part->insertLeadingD());
    part->setContents("x"_key);
    EXPECT_TRUE(part->insertLeadingD());
    EXPECT_EQ(contentsOf(*part), "dx");
    EXPECT_FALSE(part->insertLeadingD());
    EXPECT_TRUE(part->insertLeadingD(true));
    EXPECT_EQ(part->contents()->characters(), u"\u2202x");
    EXPECT_TRUE(part->isDifferentialOperator());
    EXPECT_EQ(part->presentationMarkup()->utf8(), "x") << "the inserted sign is not part of the name";
}

// The em is 12 at level 0 and 10 at level 1, so the widths are 12 · 2 / 3 = 8 and 10 · 2 / 3 ≈
// 6.67. An accent leaves the width alone and adds its 3 units to both height and ascender: 12 + 3
// = 15 and 0 + 3 = 3.
TEST(TextPart, EmptyPartIsTwoThirdsOfAnEmWideAndDecorationsAddThreeUnitsEach)
{
    FixedFontMetrics metrics;
    struct Case {
        int16_t level;
        int32_t accent;
        Size size;
        float ascender;
    };
    const Case cases[] = {
        {0, 0, makeSize(8, 12), 0},
        {1, 0, makeSize(10.0 * 2 / 3, 10), 0},
        {0, 4, makeSize(8, 15), 3},
    };
    for (const Case& c : cases) {
        auto part = make<SDMTextPart>();
        part->setLevel(c.level);
        part->setAccent(c.accent);
        // Two thirds of 10 has no exact binary form, so the width gets a tolerance while height
        // and ascender are compared exactly.
        EXPECT_NEAR(part->size().width, c.size.width, 1e-5);
        EXPECT_EQ(part->size().height, c.size.height);
        EXPECT_EQ(part->ascender(), c.ascender);
    }

    // The default is set before the part is made, so that the vector is measured with its arrow:
    // 12 + 3 + 3 = 18, and the ascender 0 + 3 + 3 = 6.
    ScopedUserDefault arrows("UseArrowForVectors", "YES"_s.get());
    auto vector = make<SDMTextPart>();
    vector->setVector(true);
    vector->setAccent(1);
    EXPECT_EQ(vector->size().height, 18) << "3 for the arrow and 3 for the accent";
    EXPECT_EQ(vector->ascender(), 6);
}

TEST(TextPart, LayoutMeasuresTheCharactersInTheKindsFont)
{
    FixedFontMetrics metrics;
    auto identifier = make<SDMTextPart>();
    identifier->setContents("xy"_key);
    identifier->setKind(SDMPart::IdentifierKind);
    EXPECT_EQ(identifier->size(), makeSize(12, 12));
    EXPECT_EQ(identifier->ascender(), 9);
    EXPECT_EQ(identifier->middleline(), 6);
    EXPECT_EQ(identifier->baselineOffset(), 3);
    EXPECT_EQ(identifier->font().name->utf8(), "Georgia-Italic");

    identifier->setAccent(2);
    // The size has already been measured above, so the part is told of the change after the new
    // accent. The edit through setContents further down goes without this call.
    identifier->partModified(true);
    EXPECT_EQ(identifier->size(), makeSize(12, 15));
    EXPECT_EQ(identifier->ascender(), 12);
    ASSERT_EQ(identifier->glyphObjects().size(), 2u) << "ddot is two dots";
    // Two glyphs 6 wide, 2 apart, centred over 12: from -1. The box's bottom 2 units below the
    // top and (3 − 12) / 2 + 12 = 7.5 more; the baseline 3 above the box's bottom.
    EXPECT_EQ(identifier->glyphObjects()[0]->location(), makePoint(-1, 15 - 2 - 7.5 + 3));
    // The second dot starts one glyph and one gap after the first, at −1 + 6 + 2 = 7, on the same
    // height of 8.5.
    EXPECT_EQ(identifier->glyphObjects()[1]->location(), makePoint(7, 15 - 2 - 7.5 + 3));

    // Emptied by deleting, the part aligns like a new one.
    identifier->setAccent(0);
    // Width falls back to two thirds of 12, and the ascender to 0 instead of the 9 it had with
    // characters.
    identifier->setContents(""_key);
    EXPECT_EQ(identifier->size(), makeSize(8, 12));
    EXPECT_EQ(identifier->ascender(), 0);

    // With the italic font reported as missing, a new identifier falls back to Helvetica, the font
    // a number part gives here too.
    metrics.missing.insert("Georgia-Italic");
    auto fallback = make<SDMTextPart>();
    fallback->setContents("x"_key);
    fallback->setKind(SDMPart::IdentifierKind);
    EXPECT_EQ(fallback->font().name->utf8(), "Helvetica");
    auto number = make<SDMTextPart>();
    number->setKind(SDMPart::NumberKind);
    EXPECT_EQ(number->font().name->utf8(), "Helvetica");
}

TEST(TextPart, OnTheRealFontsTheSizeFollowsEveryEditOfTheCharacters)
{
    // Measured at once per run, against the font's numbers asked one by one; each edit must show.
    const SDMFontMetrics& metrics = SDMFontMetrics::current();
    // Asks the part for its font on each call and measures the expected text separately, so a size
    // kept from before an edit would differ from the result.
    auto expectMeasured = [&](SDMTextPart& part, const char* drawn) {
        const SDMFont font = part.font();
        const Ref<String> text = String::withUTF8(drawn);
        EXPECT_NEAR(part.size().width, metrics.widthOfText(font, *text), 1e-4) << drawn;
        EXPECT_NEAR(part.size().height, metrics.lineHeight(font), 1e-4) << drawn;
        EXPECT_FLOAT_EQ(part.ascender(), static_cast<float>(metrics.ascender(font))) << drawn;
        EXPECT_EQ(part.stringToDraw()->utf8(), drawn);
    };
    struct Case {
        std::function<void(SDMTextPart&)> edit;
        const char* drawn;
    };
    // The edits run in order on one part, each starting from the text the last one left: "x",
    // "xyz", "∂xyz", "W". The escaped bytes are ∂ in UTF-8.
    const Case edits[] = {
        {[](SDMTextPart& part) { part.setContents("xyz"_key); }, "xyz"},
        {[](SDMTextPart& part) { part.insertLeadingD(true); }, "\xE2\x88\x82xyz"},
        {[](SDMTextPart& part) { part.setContents("W"_key); }, "W"},
    };
    auto identifier = make<SDMTextPart>();
    identifier->setKind(SDMPart::IdentifierKind);
    identifier->setContents("x"_key);
    expectMeasured(*identifier, "x");
    for (const Case& c : edits) {
        c.edit(*identifier);
        expectMeasured(*identifier, c.drawn);
    }

    // The factorial takes over the "W" left by the last edit. Its sign is drawn and measured but
    // is not part of the contents, so setting "12" gives "12!".
    auto factorial = make<SDMFactorialPart>();
    factorial->takeOverTextPart(*identifier);
    expectMeasured(*factorial, "W!");
    factorial->setContents("12"_key);
    expectMeasured(*factorial, "12!");
}

// Accent strokes are answered with true and set a number that does not follow the order of the
// stroke codes: 0xE016 gives 6 but 0xE018 gives 4. The last two cases are refused and leave the
// accent at 0.
TEST(TextPart, AccentAndVectorStrokes)
{
    struct Case {
        char16_t stroke;
        bool answer;
        int32_t accent;
    };
    const Case cases[] = {
        {0xE014, true, 1}, {0xE015, true, 2}, {0xE016, true, 6}, {0xE017, true, 5}, {0xE018, true, 4},
        {0xE019, true, 3}, {0xE01C, true, 9}, {0xE01E, true, 7}, {0xE01A, false, 0}, {0xE01D, false, 0},
    };
    for (const Case& c : cases) {
        auto part = make<SDMTextPart>();
        part->setContents("x"_key);
        // setContents is not typing, so the caret is put behind the letter before the accent
        // stroke arrives.
        part->setCursorToIndex(1);
        EXPECT_EQ(part->handleStroke(*SDMStroke::strokeWithUnicode(c.stroke)), c.answer) << int(c.stroke);
        EXPECT_EQ(part->accent(), c.accent) << int(c.stroke);
    }
    LogCapture log;
    auto vector = make<SDMTextPart>();
    vector->setContents("v"_key);
    vector->setCursorToIndex(1);
    // The vector stroke sets a flag of its own, separate from the accent number.
    EXPECT_TRUE(vector->handleStroke(*SDMStroke::strokeWithUnicode(SDMStroke::VectorAccent)));
    EXPECT_TRUE(vector->isVector());
    // Names and numbers are converted by lookup; a name without an accent gives −1, which keeps it
    // apart from 0, the value for no accent.
    EXPECT_EQ(SDMTextPart::accentFromStrring(*"breve"_s), 7);
    EXPECT_EQ(SDMTextPart::accentFromStrring(*"ring"_s), -1);
    EXPECT_EQ(SDMTextPart::stringForAccent(9)->utf8(), "bar");
}
