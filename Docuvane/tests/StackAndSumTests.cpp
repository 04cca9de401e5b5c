// Stacks, vectors, binomials, sums and products with fixed font metrics.
#include "Docuvane/tests/FormulaTestSupport.h"

#include "Baserik/tests/LogCapture.h"
#include "Docuvane/Formulas/Decorations/SDMGlyphObject.h"
#include "Docuvane/Formulas/Kinds/SDMFractionPart.h"
#include "Docuvane/Formulas/Kinds/SDMScriptParts.h"
#include "Docuvane/Formulas/Kinds/SDMStackParts.h"
#include "Docuvane/Formulas/Kinds/SDMSumParts.h"
#include "Platform/Core/Collections/Dictionary.h"

#include <set>

namespace {

// A vector (or stack) with one identifier per row.
template <class Kind>
Ref<Kind> stackOf(std::initializer_list<const char*> rows)
{
    // The rows are made first and then filled in order, so {"a", "bb"} puts a in row 0 and bb in
    // row 1. The static_cast relies on every row being an SDMExpressionPart.
    auto part = make<Kind>();
    part->initWithNumberOfRows(rows.size());
    size_t index = 0;
    for (const char* row : rows)
        static_cast<SDMExpressionPart&>(*part->parts()[index++]).appendPart(identifierLeaf(row));
    return part;
}

// Rectangles follow the order of the parts, so this also serves a sum: 0 is the summand, 1 the
// lower limit and 2 the upper limit. The tests call size() first, because that lays the parts out.
Rect rowRect(const SDMParentPart& part, size_t index) { return part.rects()[index]->rect(); }

// A set counts a repeated glyph once and forgets the order, so tests that use it check which
// glyphs occur and not how often or where.
std::set<uint16_t> glyphIndexes(const SDMSchemePart& part)
{
    std::set<uint16_t> glyphs;
    for (const Ref<SDMGlyphObject>& glyph : part.glyphObjects())
        glyphs.insert(glyph->glyph());
    return glyphs;
}

// A stack of n rows has n + 1 entries: top edge to the first middle, middle to middle, and last
// middle to the bottom edge. Their sum is the height. A failed ASSERT leaves only this helper and
// the calling test goes on; the size check keeps the loop inside both lists.
void expectSublines(const std::optional<SDMSublines>& lines, const SDMSublines& expected)
{
    ASSERT_TRUE(lines);
    ASSERT_EQ(lines->size(), expected.size());
    for (size_t index = 0; index < expected.size(); ++index)
        EXPECT_NEAR((*lines)[index], expected[index], 1e-4) << "entry " << index;
}

// Builds a sum the way it comes from MathML: one list for the argument, and the qualifiers as
// pairs of name and list. The lists are moved out of the by-value parameters, so the caller's
// copies stay as they were.
Ref<SDMSumPart> sumFromMathML(SDMPartList argument, std::vector<std::pair<const char*, SDMPartList>> qualifiers)
{
    const std::vector<SDMPartList> lists {std::move(argument)};
    SDMQualifiedPartLists qualified;
    for (auto& [name, list] : qualifiers)
        qualified.emplace_back(String::withUTF8(name), std::move(list));
    return SDMSchemePart::createPart<SDMSumPart>(&lists, &qualified);
}

} // namespace

TEST(VectorPart, RowsStandAFifthOfTheFontSizeApartInComposedParentheses)
{
    FixedFontMetrics metrics;
    auto vector = stackOf<SDMVectorPart>({"a", "b"});
    const Size size = vector->size();
    expectSublines(vector->sublines(), {6, 14.4f, 6});
    EXPECT_NEAR(rowRect(*vector, 1).minY() - rowRect(*vector, 0).maxY(), 2.4, 1e-4) << "edge to edge";
    EXPECT_NEAR(size.height, 26.4, 1e-4);
    EXPECT_NEAR(size.width, 6 + 12, 1e-4) << "widened by the font size";
    EXPECT_NEAR(rowRect(*vector, 0).minX(), 6, 1e-4);
    EXPECT_NEAR(vector->middleline(), 13.2, 1e-4);
    EXPECT_FALSE(vector->hasAscender());
    EXPECT_EQ(glyphIndexes(*vector), (std::set<uint16_t> {163, 164, 165, 166, 178, 180})) << "taller than 16 units";
    EXPECT_EQ(utf8Of(vector->identifierClassName().get()), "Standard2Vector");
    EXPECT_EQ(utf8Of(vector->latexRepresentation().get()), "\\left( \\begin{array}{c}  a\\\\ b \\end{array}\\right)");

    // Rows of different widths are centred.
    auto uneven = stackOf<SDMStackPart>({"a", "bb"});
    // Called for its layout, since the rectangles are read next. The wider row sets the width of
    // 12, and the narrow one moves in by (12 - 6) / 2 = 3. A plain stack has no parentheses, so
    // nothing is added on the left.
    uneven->size();
    EXPECT_NEAR(rowRect(*uneven, 0).minX(), 3, 1e-4);
    EXPECT_NEAR(rowRect(*uneven, 1).minX(), 0, 1e-4);
}

TEST(VectorPart, SublinesAreDroppedWhenARowChangesAndCanBeImposed)
{
    FixedFontMetrics metrics;
    auto vector = stackOf<SDMVectorPart>({"a", "b"});
    // The vector has to observe its rows before one of them changes, or it would not hear of the
    // change. The matching removal stands at the end of the test.
    vector->addObserversInParts();
    vector->size();
    auto& firstRow = static_cast<SDMExpressionPart&>(*vector->parts()[0]);
    firstRow.appendPart(kindWith<SDMFractionPart>({{identifierLeaf("p")}, {identifierLeaf("q")}}));
    EXPECT_FALSE(vector->sublines()) << "a row whose size became invalid drops them";
    EXPECT_FALSE(vector->isSizeValid());
    vector->size();
    // The first row is now 29 high with its middle at 15.
    expectSublines(vector->sublines(), {15, 29 - 15 + 2.4f + 6, 6});

    // Imposed sublines are keyed by the number of rows. For two rows {10, 30, 10} puts the second
    // middle at 10 + 30 = 40, so that row, 12 high, starts at 34, and the height is the sum, 50.
    vector->useVectorSublines({{2, {10, 30, 10}}});
    EXPECT_FALSE(vector->isSizeValid());
    const Size imposed = vector->size();
    EXPECT_NEAR(rowRect(*vector, 1).minY(), 10 + 30 - 6, 1e-4);
    EXPECT_NEAR(imposed.height, 50, 1e-4);

    // An entry for three rows does not fit this vector. The imposed values are gone as well, and
    // the next size() computes the vector's own sublines again.
    vector->useVectorSublines({{3, {1, 2, 3, 4}}});
    EXPECT_FALSE(vector->sublines()) << "no entry for two rows";
    vector->size();
    expectSublines(vector->sublines(), {15, 29 - 15 + 2.4f + 6, 6});
    vector->removeObserversInParts();
}

// The class name carries the number of rows for two, three and four rows; with five the vector
// returns null and leaves the choice to the inherited name. Without rows the size is that of an
// empty row, 8 by 12, and a vector still adds 12 for its parentheses.
TEST(VectorPart, ClassesByRowCountAndEmptyStacks)
{
    FixedFontMetrics metrics;
    EXPECT_EQ(utf8Of(stackOf<SDMVectorPart>({"a", "b", "c"})->identifierClassName().get()), "Standard3Vector");
    EXPECT_EQ(utf8Of(stackOf<SDMVectorPart>({"a", "b", "c", "d"})->identifierClassName().get()), "Standard4Vector");
    EXPECT_EQ(stackOf<SDMVectorPart>({"a", "b", "c", "d", "e"})->identifierClassName(), nullptr) << "the inherited name";

    // A stack without rows takes the size of an empty row instead of a negative height.
    auto empty = make<SDMStackPart>();
    empty->initWithNumberOfRows(0);
    EXPECT_EQ(empty->size(), makeSize(8, 12));
    auto emptyVector = make<SDMVectorPart>();
    emptyVector->initWithNumberOfRows(0);
    EXPECT_EQ(emptyVector->size(), makeSize(8 + 12, 12));
}

TEST(BinomialPart, TwoRowsInParenthesesAScalarWithoutValue)
{
    FixedFontMetrics metrics;
    // Made without any lists, the binomial still gets its two rows, which the casts below need.
    auto binomial = SDMSchemePart::createPart<SDMNOverKPart>();
    ASSERT_EQ(binomial->numberOfParts(), 2);
    static_cast<SDMExpressionPart&>(*binomial->parts()[0]).appendPart(identifierLeaf("n"));
    static_cast<SDMExpressionPart&>(*binomial->parts()[1]).appendPart(identifierLeaf("k"));
    EXPECT_EQ(utf8Of(binomial->latexRepresentation().get()), "{ n \\choose  k}");
    EXPECT_EQ(utf8Of(binomial->identifierClassName().get()), "StandardScalar");
    LogCapture log;
    // Asking for a value is not an error for the caller: the answer is null and a message goes to
    // the log. The capture has to exist before the call to see it.
    EXPECT_EQ(binomial->scalarForCoefficientDic(nullptr, nullptr), nullptr);
    EXPECT_TRUE(log.containsText("does not implement"));
    EXPECT_EQ(binomial->size().width, 6 + 12);
}

class StackClasses : public OperatorTableTest {};

// Comparing pointers shows that the part holds the dictionary's own record. The record is the one
// whose name the part gives as its identifier class name, so the row count picks Standard3Vector
// for three rows.
TEST_F(StackClasses, TheDictionaryGivesVectorsAndBinomialsTheirRecords)
{
    auto dictionary = identifierDictionary();
    auto vector = stackOf<SDMVectorPart>({"a", "b", "c"});
    vector->setIdentifierClassesWithIdentifierDic(dictionary.get());
    ASSERT_TRUE(vector->identifierClass());
    EXPECT_EQ(vector->identifierClass(), identifierClassNamed("Standard3Vector").get());
    auto binomial = stackOf<SDMNOverKPart>({"n", "k"});
    binomial->setIdentifierClassesWithIdentifierDic(dictionary.get());
    EXPECT_EQ(binomial->identifierClass(), identifierClassNamed("StandardScalar").get());
}

// The sign is set at 12 * 1.5 = 18 points. The summand's top is 11.25 - 6 = 5.25 and its left edge
// is the box's width, 13.5, which makes the whole 13.5 + 6 = 19.5 wide. The summand is lower than
// the box and does not change the height.
TEST(SumPart, TheSignBoxComesFromTheSymbolFontAtOneAndAHalfTheSize)
{
    FixedFontMetrics metrics;
    auto sum = kindWith<SDMSumPart>({{identifierLeaf("x")}});
    EXPECT_FALSE(sum->hasLimits());
    const Size size = sum->size();
    // Symbol at 18 points: the fixed font box is 13.5 by 22.5; the summand's middle (6) sits on
    // the box's middle (11.25).
    EXPECT_EQ(rowRect(*sum, 0), makeRect(13.5, 5.25, 6, 12));
    EXPECT_EQ(size, makeSize(19.5, 22.5));
    EXPECT_EQ(sum->middleline(), 11.25f);
    EXPECT_EQ(sum->ascender(), 11.25f);
    EXPECT_FALSE(sum->hasAscender());
    ASSERT_EQ(sum->glyphObjects().size(), 1u);
    const SDMGlyphObject& sign = *sum->glyphObjects()[0];
    EXPECT_EQ(sign.glyph(), 45);
    EXPECT_EQ(sign.font().size, 18);
    EXPECT_EQ(sign.font().name->utf8(), "Symbol");
    EXPECT_EQ(sign.location(), makePoint(0, 4.5)) << "the font box's bottom on the sign box's bottom";
    EXPECT_EQ(utf8Of(sum->latexRepresentation().get()), "\\sum  x");
    EXPECT_TRUE(sum->qualifiers().empty());

    auto product = kindWith<SDMProductPart>({{identifierLeaf("x")}});
    product->size();
    EXPECT_EQ(product->glyphObjects()[0]->glyph(), 46);
    EXPECT_EQ(utf8Of(product->latexRepresentation().get()), "\\prod  x");
    EXPECT_EQ(std::string(product->tag()), "prod");
}

// Upgrading adds both limits behind the summand, which stays part 0 and keeps level 0. The names
// of the qualifiers include bvar although it has no part of its own, because a bound variable is
// kept in the lower limit.
TEST(SumPart, LimitsAreAddedOnceAsSmallTextFormulasAndRemovedTogether)
{
    FixedFontMetrics metrics;
    LogCapture log;
    auto sum = kindWith<SDMSumPart>({{identifierLeaf("x")}});
    sum->upgrade();
    EXPECT_TRUE(log.contains("upgrade ..."));
    ASSERT_TRUE(sum->hasLimits());
    for (SDMExpressionPart* limit : {sum->lowlimit(), sum->uplimit()}) {
        EXPECT_TRUE(limit->isEmpty());
        EXPECT_EQ(limit->level(), 1);
        EXPECT_TRUE(limit->isTextFormula());
    }
    EXPECT_EQ(sum->argument()->level(), 0);
    EXPECT_EQ(sum->qualifiers(), (std::vector<std::string_view> {"bvar", "lowlimit", "uplimit"}));
    sum->upgrade();
    EXPECT_EQ(sum->numberOfParts(), 3) << "twice is once";

    // Empty limits (6.67 by 10) centred on a third of the sign box; the box moves down by the
    // upper limit, and the middle line 5 further.
    const Size size = sum->size();
    EXPECT_NEAR(rowRect(*sum, 2).minX(), 4.5 - 10.0 / 3, 1e-4);
    EXPECT_EQ(rowRect(*sum, 2).minY(), 0);
    EXPECT_NEAR(rowRect(*sum, 1).minY(), 10 + 22.5, 1e-4);
    EXPECT_NEAR(rowRect(*sum, 0).minY(), 5.25 + 10, 1e-4);
    EXPECT_NEAR(sum->middleline(), 11.25 + 10 + 5, 1e-4);
    EXPECT_NEAR(size.height, 42.5, 1e-4);
    // Glyph locations count upwards from the bottom edge, while the rectangles count down from the
    // top. Below the sign box lies the lower limit, 10 high, so the sign stands at 10 + 4.5 =
    // 14.5.
    EXPECT_NEAR(sum->glyphObjects()[0]->location().y, 42.5 - 10 - 22.5 + 4.5, 1e-4);

    sum->downgrade();
    EXPECT_FALSE(sum->hasLimits());
    EXPECT_EQ(sum->lowlimit(), nullptr);
    EXPECT_EQ(sum->uplimit(), nullptr);
    // A second downgrade finds no limits and leaves the summand alone.
    sum->downgrade();
    EXPECT_EQ(sum->numberOfParts(), 1);
}

TEST(SumPart, UpgradeAndDowngradeStrokesActOnlyWhileTheSumIsFocused)
{
    FixedFontMetrics metrics;
    auto sum = kindWith<SDMSumPart>({{identifierLeaf("x")}});
    auto upgrade = SDMStroke::strokeWithUnicode(SDMStroke::Upgrade);
    auto downgrade = SDMStroke::strokeWithUnicode(SDMStroke::Downgrade);
    // Puts the cursor into the summand, so the first stroke is not meant for the sum itself.
    ASSERT_TRUE(sum->activatePartAtIndex(0, true, false));
    // The cursor is in the summand: its row takes the stroke (its focused child is upgraded).
    sum->handleStroke(*upgrade);
    EXPECT_FALSE(sum->hasLimits()) << "the cursor is in the summand";

    // Moves the focus to the sum as a whole. From here on it takes the strokes itself and reports
    // them as handled.
    sum->activate();
    EXPECT_TRUE(sum->handleStroke(*upgrade));
    EXPECT_TRUE(sum->hasLimits());
    EXPECT_TRUE(sum->handleStroke(*downgrade));
    EXPECT_FALSE(sum->hasLimits());
}

// The bound variable, an equals sign and the lower limit's value become one row of three parts: i,
// = and 1. The sign is an operator part added while building, as the MathML lists do not hold it.
// With a bound variable both limits also become text formulas.
TEST(SumPart, BoundVariableFromMathMLJoinsTheLowerLimit)
{
    FixedFontMetrics metrics;
    auto sum = sumFromMathML({identifierLeaf("x")}, {{"bvar", {identifierLeaf("i")}}, {"lowlimit", {numberLeaf("1")}}, {"uplimit", {identifierLeaf("n")}}});
    ASSERT_TRUE(sum->hasLimits());
    const SDMPartList& lower = sum->lowlimit()->parts();
    ASSERT_EQ(lower.size(), 3u);
    EXPECT_EQ(utf8Of(static_cast<SDMTextPart&>(*lower[1]).contents().get()), "=");
    EXPECT_EQ(lower[1]->kind(), SDMPart::OperatorKind);
    EXPECT_TRUE(sum->lowlimit()->isTextFormula());
    EXPECT_TRUE(sum->uplimit()->isTextFormula());
    EXPECT_EQ(utf8Of(sum->latexRepresentation().get()), "\\sum_{ i = 1}^{ n}  x");

    // Without a bound variable the limits stay as they came.
    auto plain = sumFromMathML({identifierLeaf("x")}, {{"lowlimit", {numberLeaf("1")}}, {"uplimit", {identifierLeaf("n")}}});
    EXPECT_FALSE(plain->lowlimit()->isTextFormula());
    EXPECT_EQ(plain->lowlimit()->numberOfParts(), 1);
    // A bound variable without a lower limit value still opens it.
    auto bare = sumFromMathML({identifierLeaf("x")}, {{"bvar", {identifierLeaf("i")}}, {"uplimit", {identifierLeaf("n")}}});
    EXPECT_EQ(bare->lowlimit()->numberOfParts(), 1);
}

// The limit's half width is 9.5, so 4.5 - 9.5 = -5 and everything moves right by 5. The upper
// limit, 5 wide, goes from 2 to 7, the sign to 5 and the summand from 13.5 to 18.5. The width
// grows by the same 5, to 24.5.
TEST(SumPart, AWideLimitMovesTheContentsRightInsteadOfPastTheLeftEdge)
{
    FixedFontMetrics metrics;
    // i = 1 in running text at level 1 is 19 wide; centred on 4.5 it would start at −5.
    auto sum = sumFromMathML({identifierLeaf("x")}, {{"bvar", {identifierLeaf("i")}}, {"lowlimit", {numberLeaf("1")}}, {"uplimit", {identifierLeaf("n")}}});
    const Size size = sum->size();
    EXPECT_EQ(rowRect(*sum, 1).minX(), 0);
    EXPECT_NEAR(rowRect(*sum, 2).minX(), 4.5 - 2.5 + 5, 1e-4);
    EXPECT_NEAR(rowRect(*sum, 0).minX(), 13.5 + 5, 1e-4);
    EXPECT_NEAR(sum->glyphObjects()[0]->location().x, 5, 1e-4);
    EXPECT_NEAR(size.width, 13.5 + 5 + 6, 1e-4);
    for (const Ref<SDMRectObject>& rect : sum->rects())
        EXPECT_GE(rect->rect().minX(), 0);
}

// The value of x is supplied, so the null comes from the sum and not from a missing coefficient.
// It also carries through a product: 2 times a part without value has no value.
TEST(SumPart, AFormulaWithASumHasNoValue)
{
    FixedFontMetrics metrics;
    auto values = MutableDictionary::dictionary();
    values->setObjectForKey(Number::numberWithInt(2).get(), "x");
    auto sum = kindWith<SDMSumPart>({{identifierLeaf("x")}});
    EXPECT_EQ(rowWith({sum})->scalarForCoefficientDic(values.get(), nullptr), nullptr);
    EXPECT_EQ(rowWith({numberLeaf("2"), kindWith<SDMProductPart>({{identifierLeaf("x")}})})->scalarForCoefficientDic(values.get(), nullptr), nullptr);
    EXPECT_EQ(utf8Of(kindWith<SDMSumPart>({{identifierLeaf("U")}})->identifierClassName().get()), "StandardVector") << "the summand's";
}
