// The row with fixed font metrics: gaps, alignment, the empty row, the caret, selections, clicks,
// the x of the last "=", its state, LaTeX in its forms and the text operations it carries.
#include "Docuvane/tests/FormulaCanvasTestSupport.h"
#include "Docuvane/tests/FormulaTestSupport.h"

#include "Baserik/tests/LogCapture.h"
#include "Docuvane/Formulas/Kinds/SDMFractionPart.h"
#include "Docuvane/Formulas/Kinds/SDMScriptParts.h"
#include "Docuvane/Formulas/Kinds/SDMStackParts.h"
#include "Platform/Core/Collections/Array.h"

#include <cmath>

namespace {

// Checks the row's geometry, and what is built on it, against numbers worked out by hand. Under
// the fixed metrics a one-letter leaf is 6 wide and 12 high with its baseline 9 below the top, and
// the font size d is 12, so positions are sums of letter widths and gaps. Calling size() lays out
// the children, and the child frames, the caret, drawing and clicks then work from that layout;
// hence the tests call it first. The drawing tests paint into a bitmap and read pixels back after
// a flush. The later tests need no pixels: they compare state, LaTeX strings and text operations.
Ref<SDMFractionPart> fractionOf(const char* numerator, const char* denominator)
{
    return kindWith<SDMFractionPart>({{identifierLeaf(numerator)}, {identifierLeaf(denominator)}});
}

// The frames are in the row's own coordinates and come from its last layout, so size() must have
// run and the index must be below the number of children.
double xOfChild(SDMExpressionPart& row, size_t index) { return row.rects()[index]->rect().origin.x; }
double yOfChild(SDMExpressionPart& row, size_t index) { return row.rects()[index]->rect().origin.y; }

// Turns the array into plain strings in the same order, so that a whole list of lines can be
// compared at once and a failure prints both lists.
std::vector<std::string> textsOf(const Array& texts)
{
    std::vector<std::string> result;
    for (const Ref<Object>& text : texts.elements())
        result.push_back(utf8Of(text.get()));
    return result;
}

} // namespace

TEST(RowLayout, GapsFollowTheKindsOfNeighboursInTheirOrder)
{
    FixedFontMetrics metrics;
    // The two parts are held by reference, because the same objects go into the row and then into
    // the question about their gap.
    struct Case {
        const char* name;
        Ref<SDMPart> left;
        Ref<SDMPart> right;
        bool textFormula;
        float gap;
    };
    // The font size under these metrics. The factors used below come to 0.2 d = 2.4, 0.4 d = 4.8
    // and 1.2 d = 14.4 points.
    const float d = 12;
    // Several rules can match one pair, and these cases fix which wins. "a =" gets 2.4 in a text
    // formula although the relation rule would give 14.4, and "< 2" gets 14.4 before any rule for
    // numbers is tried. The "≤" case is an identifier leaf, so a relation is recognised by its
    // text and not by its kind. The side matters too: x before 2 gets 4.8, but 2 before x gets
    // 2.4.
    const Case cases[] = {
        {"a text formula before everything, also before a relation", identifierLeaf("a"), operatorLeaf("="), true, 0.2f * d},
        {"relation on the right before the identifier rules", identifierLeaf("a"), operatorLeaf("="), false, 1.2f * d},
        {"relation on the left before the number rule", operatorLeaf("<"), numberLeaf("2"), false, 1.2f * d},
        {"a relation text of another kind", numberLeaf("2"), identifierLeaf("\u2264"), false, 1.2f * d},
        {"identifier, identifier", identifierLeaf("a"), identifierLeaf("b"), false, 0.2f * d},
        {"identifier, operator", identifierLeaf("a"), operatorLeaf("+"), false, 0.4f * d},
        {"identifier, separator", identifierLeaf("x"), formulaLeaf(",", SDMPart::ArgumentSeparatorKind), false, 0},
        {"identifier, number", identifierLeaf("x"), numberLeaf("2"), false, 0.4f * d},
        {"number, anything", numberLeaf("2"), identifierLeaf("x"), false, 0.2f * d},
        {"function name, anything", formulaLeaf("sin", SDMPart::FunctionNameKind), identifierLeaf("x"), false, 0.4f * d},
        {"operator, identifier", operatorLeaf("+"), identifierLeaf("b"), false, 0.4f * d},
        {"operator, operator", operatorLeaf("+"), operatorLeaf("-"), false, 0.4f * d},
        {"separator, anything", formulaLeaf(",", SDMPart::ArgumentSeparatorKind), identifierLeaf("y"), false, 0},
        {"a structure on the left", fractionOf("a", "b"), identifierLeaf("y"), false, 0.4f * d},
    };
    for (const Case& c : cases) {
        auto row = rowWith({c.left, c.right});
        row->setTextFormula(c.textFormula);
        // The gap is asked for directly, without a layout. For a leading "+" before b it is still
        // 4.8; the 1 point checked further down is applied when the row is laid out.
        EXPECT_FLOAT_EQ(row->displacementBetween(*c.left, *c.right), c.gap) << c.name;
    }

    // A leading operator keeps 1 point to what follows, in display and in running text.
    for (bool textFormula : {false, true}) {
        auto negation = rowWith({operatorLeaf("-"), identifierLeaf("a")});
        negation->setTextFormula(textFormula);
        negation->size();
        EXPECT_DOUBLE_EQ(xOfChild(*negation, 1), 6 + 1) << "text formula " << textFormula;
    }
    // A relation in the middle of a row gets 1.2 d on both sides.
    auto equation = rowWith({identifierLeaf("a"), operatorLeaf("="), identifierLeaf("b")});
    equation->size();
    // "=" starts at 6 + 14.4 = 20.4 and ends at 26.4, so b starts at 40.8. The cast is there
    // because the gaps are float products, which do not compare equal to the double sums.
    EXPECT_FLOAT_EQ(static_cast<float>(xOfChild(*equation, 1)), 6 + 14.4f);
    EXPECT_FLOAT_EQ(static_cast<float>(xOfChild(*equation, 2)), 6 + 14.4f + 6 + 14.4f);
}

TEST(RowLayout, BaselinesLineUpUnlessATallCentredChildDominates)
{
    FixedFontMetrics metrics;
    // Text parts only: one baseline, the row's ascender is theirs and its middle line half its
    // height.
    auto plain = rowWith({numberLeaf("2"), identifierLeaf("a")});
    // A number on the left brings the gap of 2.4, so the width is 14.4. It stays a fraction;
    // rounding up applies to the height, as the tall row below shows.
    EXPECT_EQ(plain->size(), makeSize(6 + 2.4f + 6, 12));
    EXPECT_TRUE(plain->hasAscender());
    EXPECT_FLOAT_EQ(plain->ascender(), 9);
    EXPECT_FLOAT_EQ(plain->middleline(), 6);

    // A centred child whose middle line stays above the axis (0.2 d above the baseline) sits with
    // its middle on the axis: 9 − 2.4 − 6 below the top.
    auto stack = make<SDMStackPart>();
    stack->initWithNumberOfRows(1);
    // The parts of a stack are rows, which the cast relies on. The single row starts out empty and
    // gets the letter b, making the stack as high as a letter.
    static_cast<SDMExpressionPart&>(*stack->parts()[0]).appendPart(identifierLeaf("b"));
    auto small = rowWith({identifierLeaf("a"), stack});
    small->size();
    EXPECT_DOUBLE_EQ(yOfChild(*small, 0), 0);
    // The baseline is at 9 and the axis at 9 - 2.4 = 6.6. Half of the stack's height of 12 goes
    // above the axis, which puts its top at 0.6, just below the top of the letter.
    EXPECT_FLOAT_EQ(static_cast<float>(yOfChild(*small, 1)), 9 - 2.4f - 6);
    EXPECT_TRUE(small->hasAscender());

    // A fraction's bar (15 below its top) reaches below the axis: middle lines line up, and the
    // letter's axis meets the bar.
    auto tall = rowWith({identifierLeaf("a"), fractionOf("x", "y")});
    const Size tallSize = tall->size();
    // Once the children are lined up by their middle lines, the row reports no ascender, and its
    // middle line is the fraction's 15 instead of half the height.
    EXPECT_FALSE(tall->hasAscender());
    EXPECT_FLOAT_EQ(tall->middleline(), 15);
    EXPECT_DOUBLE_EQ(yOfChild(*tall, 1), 0);
    // The letter's axis, 6.6 below its top, has to meet the bar at 15, so the letter's top is at
    // 8.4. It ends at 20.4, inside the fraction, and the fraction alone decides the height: 28.8,
    // raised to 29.
    EXPECT_FLOAT_EQ(static_cast<float>(yOfChild(*tall, 0)), (15 - (9 - 2.4f) + 9) - 9);
    EXPECT_EQ(tallSize.height, std::ceil(28.8f)) << "the union's height raised to a whole number";
    EXPECT_FLOAT_EQ(static_cast<float>(tallSize.width), 6 + 4.8f + 6);
}

TEST(RowLayout, EmptyRowIsTwoThirdsOfTheFontSizeWideAndDrawsADashedFrame)
{
    FixedFontMetrics metrics;
    // Both levels are measured against the row's own font size, so the test does not depend on how
    // much a deeper level shrinks. At level 0 the frame is 8 by 12 with the ascender at 9. The
    // descent stays 3 points at either level.
    for (int16_t level : {0, 1}) {
        auto row = make<SDMExpressionPart>();
        row->setLevel(level);
        const float d = row->defaultFontSize();
        EXPECT_EQ(row->size(), makeSize(2 * d / 3, d)) << "level " << level;
        EXPECT_TRUE(row->hasAscender());
        EXPECT_FLOAT_EQ(row->ascender(), d - 3);
        EXPECT_FLOAT_EQ(row->middleline(), d / 2);
    }
}

TEST(RowLayout, MinLeftMarginToCompareSymbolIsAtTheLastEqualSign)
{
    FixedFontMetrics metrics;
    auto twice = rowWith({identifierLeaf("a"), operatorLeaf("="), identifierLeaf("b"), operatorLeaf("="), identifierLeaf("c")});
    // An assertion and not an expectation, because the next line dereferences the optional.
    ASSERT_TRUE(twice->minLeftMarginToCompareSymbol());
    // This is the left edge of the second "=". The first one starts at 20.4 and b at 40.8; b ends
    // at 46.8, and another 14.4 leads to 61.2. A row without "=" gives an empty optional, not 0.
    EXPECT_FLOAT_EQ(*twice->minLeftMarginToCompareSymbol(), 6 + 14.4f + 6 + 14.4f + 6 + 14.4f);
    EXPECT_FALSE(rowWith({identifierLeaf("a"), operatorLeaf("+"), identifierLeaf("b")})->minLeftMarginToCompareSymbol());
}

// Adds colour tests to the canvas fixture, so that a drawing is judged by where red or gray ink
// lies. The thresholds leave room for partly covered pixels at the edges of a shape.
class RowDrawing : public FormulaCanvasTest {
protected:
    // Mostly red: the caret covers at least half of the pixel.
    static bool reddish(Pixel pixel) { return pixel[0] > 200 && pixel[1] < 160 && pixel[2] < 160; }
    // Equal channels exclude the red caret, and the bounds exclude both white paper and black ink.
    // A probe therefore has to lie beside the letters, not on them.
    static bool gray(Pixel pixel) { return pixel[0] == pixel[1] && pixel[1] == pixel[2] && pixel[0] > 100 && pixel[0] < 250; }
    // The columns that hold red ink.
    std::vector<int> redColumns() const
    {
        std::vector<int> columns;
        for (int x = 0; x < 200; ++x) {
            for (int y = 0; y < 200; ++y) {
                if (reddish(pixelAt(x, y))) {
                    columns.push_back(x);
                    break;
                }
            }
        }
        return columns;
    }

    // A member, so that the fixed metrics are in force for the whole body of a test, through
    // layout as well as drawing.
    FixedFontMetrics metrics_;
};

TEST_F(RowDrawing, CaretSitsAThirdIntoTheGapNearerTheLeftChild)
{
    auto row = rowWith({identifierLeaf("a"), operatorLeaf("+"), identifierLeaf("b")});
    const Size size = row->size();
    // Index 1 means the gap between child 0 and child 1. The letter a ends at 20 + 6 = 26 and the
    // gap is 4.8 wide, so a third of it is 1.6.
    row->setCursorToIndex(1);
    EXPECT_EQ(row->status(), SDMPart::CaretInside);
    row->drawWithFrame(makeRect(20, 40, size.width, size.height), nullptr);
    // The bitmap may be read after this flush; before it, drawing can still be pending.
    context_->flushGraphics();
    // The gap runs from 26 to 30.8 in the bitmap; a third into it is 27.6.
    EXPECT_EQ(redColumns(), (std::vector<int> {27}));
    // The frame starts at y = 40 and is 12 high, so it covers the pixel rows 40 to 51. Rows 39 and
    // 52 are the first ones outside.
    EXPECT_TRUE(reddish(pixelAt(27, 40)) && reddish(pixelAt(27, 51))) << "from the frame's top to its bottom";
    EXPECT_FALSE(reddish(pixelAt(27, 39)) || reddish(pixelAt(27, 52)));
}

TEST_F(RowDrawing, CaretAtTheStartAndAtTheEnd)
{
    auto row = rowWith({identifierLeaf("a"), identifierLeaf("b")});
    const Size size = row->size();
    row->setCursorToIndex(0);
    row->drawWithFrame(makeRect(20, 40, size.width, size.height), nullptr);

    auto atEnd = rowWith({identifierLeaf("a"), identifierLeaf("b")});
    // The second row has the same contents and so the same size, but it still needs its own layout
    // before it can place a caret.
    atEnd->size();
    // An index equal to the number of children is valid and means the place behind the last one.
    atEnd->setCursorToIndex(2);
    atEnd->drawWithFrame(makeRect(100, 100, size.width, size.height), nullptr);
    context_->flushGraphics();
    // On the first frame's left edge (20), and behind the last child of the second (100 + 14.4).
    EXPECT_EQ(redColumns(), (std::vector<int> {19, 20, 114}));
}

TEST_F(RowDrawing, SelectionFocusAndEmptyRowBackgrounds)
{
    auto row = rowWith({identifierLeaf("a"), operatorLeaf("+"), identifierLeaf("b"), operatorLeaf("+"), identifierLeaf("c")});
    const Size size = row->size();
    // The active child is where the selection starts. With a length of 2 it takes in the children
    // 1 and 2, "+" and b.
    row->activatePartAtIndex(1, true, false);
    row->setStatus(SDMPart::ChildrenSelected);
    row->setSelectionLength(2);
    row->drawWithFrame(makeRect(10, 10, size.width, size.height), nullptr);

    auto focused = rowWith({identifierLeaf("x")});
    focused->size();
    focused->activate();
    // The frame repeats the size of a single letter, as the one for the empty row further down
    // repeats its 8 by 12.
    focused->drawWithFrame(makeRect(10, 60, 6, 12), nullptr);

    auto empty = make<SDMExpressionPart>();
    empty->size();
    empty->drawWithFrame(makeRect(10, 100, 8, 12), nullptr);
    context_->flushGraphics();

    // The selection runs from "+" (at 10.8) to the end of "b" (27.6): gray from 21 to 37, also in
    // the gap between them.
    EXPECT_TRUE(gray(pixelAt(28, 11)));
    EXPECT_TRUE(gray(pixelAt(29, 20)));
    EXPECT_EQ(pixelAt(18, 11), White) << "the gap before the selection";
    EXPECT_EQ(pixelAt(40, 11), White) << "the gap after the selection";
    EXPECT_TRUE(gray(pixelAt(11, 61))) << "a focused row is gray all over";
    // Dashes of 4 with gaps of 2 along the empty row's top edge.
    EXPECT_NE(pixelAt(11, 100), White);
    EXPECT_EQ(pixelAt(14, 101), White) << "inside the frame";
    int inkAlongTheTop = 0;
    // A line along y = 100 can leave ink in pixel row 99, in row 100 or in both, so a column
    // counts once if either has some. Dashes of 4 and gaps of 2 leave about 6 of the 8 columns
    // inked, between the two bounds.
    for (int x = 10; x < 18; ++x)
        inkAlongTheTop += pixelAt(x, 100) != White || pixelAt(x, 99) != White ? 1 : 0;
    EXPECT_GT(inkAlongTheTop, 2);
    EXPECT_LT(inkAlongTheTop, 8) << "a dashed, not a solid, edge";
}

TEST(RowClicks, ClicksEnterStructuresAndPutTheCaretBeforeTheNextChild)
{
    FixedFontMetrics metrics;
    struct Case {
        const char* name;
        Point point;
        int32_t status;
        int32_t currentIndex;
    };
    // a (0..6), fraction (10.8..16.8), b (21.6..27.6).
    const Case cases[] = {
        {"on a text part: the caret goes before the next child", makePoint(3, 15), SDMPart::CaretInside, 1},
        {"in the fraction: it takes the cursor", makePoint(12, 3), SDMPart::CursorInChild, 1},
        {"in the gap before b", makePoint(19, 15), SDMPart::CaretInside, 2},
        {"beyond the last child: nothing", makePoint(40, 15), SDMPart::Inactive, -1},
    };
    for (const Case& c : cases) {
        // Built anew for every case, since a click changes the status and the index that the next
        // case would start from.
        auto row = rowWith({identifierLeaf("a"), fractionOf("x", "y"), identifierLeaf("b")});
        row->size();
        row->clickedOnPoint(c.point);
        EXPECT_EQ(row->status(), c.status) << c.name;
        EXPECT_EQ(row->currentIndex(), c.currentIndex) << c.name;
    }
    auto fraction = fractionOf("x", "y");
    auto row = rowWith({identifierLeaf("a"), fraction});
    row->size();
    row->clickedOnPoint(makePoint(12, 3));
    EXPECT_EQ(fraction->currentIndex(), 0) << "the click went on into the numerator";

    auto suppressed = rowWith({identifierLeaf("a"), fractionOf("x", "y")});
    suppressed->size();
    // The same click as above, which entered the numerator there, now leaves the row inactive.
    suppressed->suppressCActivation(true);
    suppressed->clickedOnPoint(makePoint(12, 3));
    EXPECT_EQ(suppressed->status(), SDMPart::Inactive);

    // A subscript is read as one identifier: a click on it puts the caret after it.
    auto indexed = rowWith({kindWith<SDMSubPart>({{identifierLeaf("x")}, {numberLeaf("1")}}), identifierLeaf("b")});
    indexed->size();
    indexed->clickedOnPoint(makePoint(2, 2));
    EXPECT_EQ(indexed->status(), SDMPart::CaretInside);
    EXPECT_EQ(indexed->currentIndex(), 1);
}

TEST(RowState, SelectionLengthMappingModeAndRelayout)
{
    FixedFontMetrics metrics;
    auto row = rowWith({identifierLeaf("a"), identifierLeaf("b")});
    row->activatePartAtIndex(0, true, false);
    // The answer depends on the status and not just on the stored number: 1 for an active child,
    // the stored 2 while children are selected, and 0 as soon as there is a caret.
    EXPECT_EQ(row->selectionLength(), 1u) << "the active child";
    row->setSelectionLength(2);
    row->setStatus(SDMPart::ChildrenSelected);
    EXPECT_EQ(row->selectionLength(), 2u) << "a selection keeps its length";
    row->setStatus(SDMPart::CaretInside);
    EXPECT_EQ(row->selectionLength(), 0u);

    auto single = rowWith({identifierLeaf("f")});
    single->setMappingMode(true);
    EXPECT_TRUE(single->parts()[0]->mappingMode());
    row->setMappingMode(true);
    EXPECT_FALSE(row->parts()[0]->mappingMode()) << "only a single child shares the mode";

    // The size has to be valid first, or finding it invalid below would prove nothing. The counter
    // is created after this call, so it sees the one notification sent by setTextFormula.
    single->size();
    PartNotificationCounter counter;
    single->setTextFormula(true);
    EXPECT_FALSE(single->isSizeValid());
    EXPECT_EQ(counter.modifiedCount(*single), 1);
}

TEST(RowState, AssignmentsComparisonsAndSingleParts)
{
    FixedFontMetrics metrics;
    // A subscripted name can be assigned to as well; its two parts are joined by an underscore
    // into "x_1".
    auto indexed = kindWith<SDMSubPart>({{identifierLeaf("x")}, {numberLeaf("1")}});
    EXPECT_EQ(utf8Of(rowWith({identifierLeaf("y"), operatorLeaf("="), numberLeaf("2")})->assignmentIdentifier().get()), "y");
    EXPECT_EQ(utf8Of(rowWith({indexed, operatorLeaf("="), numberLeaf("2")})->assignmentIdentifier().get()), "x_1");
    EXPECT_EQ(rowWith({identifierLeaf("y"), operatorLeaf("=")})->assignmentIdentifier(), nullptr) << "nothing assigned";
    EXPECT_EQ(rowWith({identifierLeaf("y"), operatorLeaf("+"), numberLeaf("2")})->assignmentIdentifier(), nullptr);
    EXPECT_EQ(rowWith({numberLeaf("3"), operatorLeaf("="), numberLeaf("2")})->assignmentIdentifier()->utf8(), "3") << "any text part's contents";

    // Kept in a variable because the row answers with the part itself, which is compared by
    // pointer. With two parts to the right of "=" there is no single part to return, and the
    // answer is null.
    auto right = identifierLeaf("b");
    EXPECT_EQ(rowWith({identifierLeaf("a"), operatorLeaf("="), right})->assignmentOfComparison(), right.get());
    EXPECT_EQ(rowWith({identifierLeaf("a"), operatorLeaf("="), identifierLeaf("b"), identifierLeaf("c")})->assignmentOfComparison(), nullptr);
    EXPECT_TRUE(rowWith({identifierLeaf("a"), operatorLeaf("="), identifierLeaf("b"), operatorLeaf("="), identifierLeaf("c")})->hasMultipleEqualSigns());
    EXPECT_FALSE(rowWith({identifierLeaf("a"), operatorLeaf("="), identifierLeaf("b")})->hasMultipleEqualSigns());

    // An empty row has no single part and yet counts as a text part. A row with one child counts
    // as one if that child is text, so a lone fraction does not.
    auto empty = make<SDMExpressionPart>();
    EXPECT_EQ(empty->singlePart(), nullptr);
    EXPECT_TRUE(empty->isTextPart());
    EXPECT_TRUE(rowWith({identifierLeaf("a")})->isTextPart());
    EXPECT_FALSE(rowWith({identifierLeaf("a"), identifierLeaf("b")})->isTextPart());
    EXPECT_EQ(rowWith({identifierLeaf("a"), identifierLeaf("b")})->singlePart(), nullptr);
    EXPECT_FALSE(rowWith({fractionOf("a", "b")})->isTextPart());
    EXPECT_TRUE(rowWith({identifierLeaf("\u2207")})->isGradientOperator());
    EXPECT_FALSE(rowWith({identifierLeaf("\u2207"), identifierLeaf("f")})->isGradientOperator());
    EXPECT_FALSE(rowWith({identifierLeaf("a")})->timeable());
}

TEST(RowLaTeX, OneLineAndDifferentials)
{
    FixedFontMetrics metrics;
    // Blanks are part of the comparison, including the one that begins the row. In the next case
    // the identifier dx is taken for a differential and gets a thin space before it.
    EXPECT_EQ(rowWith({identifierLeaf("a"), operatorLeaf("+"), numberLeaf("2")})->latexRepresentation()->utf8(), " a + 2");
    EXPECT_EQ(rowWith({identifierLeaf("x"), identifierLeaf("dx")})->latexRepresentation()->utf8(), " x\\, dx");
    EXPECT_EQ(rowWith({identifierLeaf("y"), operatorLeaf("="), identifierLeaf("x")})->latexRepresentation()->utf8(), " y [=] x");
    EXPECT_EQ(make<SDMExpressionPart>()->latexRepresentation()->utf8(), "");
}

TEST(RowLaTeX, MultilineBreaksAtEqualSignsAndEveryNthSeparator)
{
    FixedFontMetrics metrics;
    // One "=" and three separators, enough to tell the settings 1, 2 and 3 apart.
    auto row = rowWith({identifierLeaf("a"), operatorLeaf("="), identifierLeaf("b"), operatorLeaf("+"), identifierLeaf("c"), operatorLeaf("-"),
        identifierLeaf("d"), operatorLeaf("+"), identifierLeaf("e")});
    struct Case {
        int every;
        std::vector<std::string> lines;
    };
    // The "=" ends a line and is itself left out. After it the separators are counted, and every
    // nth one begins a new line: with 2, the first "+" stays, "-" breaks and the last "+" stays
    // again. With 3 the last "+" is the one that breaks. With 0 the row breaks at "=" alone.
    const Case cases[] = {
        {1, {" a", " b", " + c", " - d", " + e"}},
        {2, {" a", " b + c", " - d + e"}},
        {3, {" a", " b + c - d", " + e"}},
        {0, {" a", " b + c - d + e"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(textsOf(*row->latexMultilineRepresentationEvery(c.every)), c.lines) << "every " << c.every;
    EXPECT_EQ(textsOf(*rowWith({identifierLeaf("a"), operatorLeaf("=")})->latexMultilineRepresentationEvery(2)), (std::vector<std::string> {" a"}))
        << "a final empty line is left out";
}

TEST(RowLaTeX, SIValueWritesAPowerOfTenAsExponentAndUnitsJoinWithBlanks)
{
    FixedFontMetrics metrics;
    auto power = kindWith<SDMSuperPart>({{numberLeaf("10")}, {numberLeaf("3")}});
    // The dot and the base 10 vanish into the "e", leaving the mantissa and the exponent. A
    // negative exponent consists of two parts, "-" and 12, and must come out without a blank
    // between them: "2e-12".
    EXPECT_EQ(rowWith({numberLeaf("1.5"), operatorLeaf("\u22C5"), power})->latexRepresentationForSIValue()->utf8(), "1.5e3");
    auto negativePower = kindWith<SDMSuperPart>({{numberLeaf("10")}, {operatorLeaf("-"), numberLeaf("12")}});
    EXPECT_EQ(rowWith({numberLeaf("2"), operatorLeaf("\u22C5"), negativePower})->latexRepresentationForSIValue()->utf8(), "2e-12");
    EXPECT_EQ(rowWith({operatorLeaf("-"), numberLeaf("3.5")})->latexRepresentationForSIValue()->utf8(), "-3.5");
    // A known unit brings its own trailing blank and the units are joined by another, which
    // explains the two blanks in the middle and the one at the end. The name kg is passed through
    // unchanged, with no blank added.
    EXPECT_EQ(rowWith({identifierLeaf("m"), identifierLeaf("s")})->latexRepresentationForSIUnit()->utf8(), "\\meter  \\second ");
    EXPECT_EQ(rowWith({identifierLeaf("kg")})->latexRepresentationForSIUnit()->utf8(), "kg");
}

TEST(RowTexts, SearchUpToJokerAndInnerRules)
{
    LogCapture log;
    struct Case {
        const char* text;
        size_t start;
        const char* answer;
        const char* joker;
    };
    // The answer is the text from the start up to the next joker, and the joker comes back with
    // its braces. In the second case "<apply>" fills the positions 0 to 6 and "{a}" 7 to 9, so 10
    // is where "<plus/>" begins. An opening brace that is never closed is no joker: the whole text
    // is returned, and the error is logged.
    const Case cases[] = {
        {"<apply>{a}<plus/>", 0, "<apply>", "{a}"},
        {"<apply>{a}<plus/>{b}", 10, "<plus/>", "{b}"},
        {"<ci>x</ci>", 0, "<ci>x</ci>", nullptr},
        {"<ci>x</ci>", 4, "x</ci>", nullptr},
        {"<ci>{x</ci>", 0, "<ci>{x</ci>", nullptr},
    };
    for (const Case& c : cases) {
        // Filled beforehand, so that a null afterwards shows that the search cleared it and did
        // not merely leave it alone.
        Ref<String> joker = "left over"_s;
        EXPECT_EQ(searchUpToJoker(*String::withUTF8(c.text), joker, c.start)->utf8(), c.answer) << c.text;
        EXPECT_EQ(joker ? joker->utf8() : "nil", c.joker ? c.joker : "nil") << c.text;
    }
    EXPECT_TRUE(log.containsText("ATTENTION: Syntax Error in rule: <ci>{x</ci>"));

    // A single integral still allows inner rules. A second integral nested in it does not, nor
    // does a sum with a lower limit.
    EXPECT_TRUE(SDMExpressionPart::allowInnerRulesForMathML(*"<apply><int/><ci>x</ci></apply>"_s));
    EXPECT_FALSE(SDMExpressionPart::allowInnerRulesForMathML(*"<apply><int/><apply><int/></apply></apply>"_s));
    EXPECT_FALSE(SDMExpressionPart::allowInnerRulesForMathML(*"<apply><sum/><lowlimit>1</lowlimit></apply>"_s));
}
