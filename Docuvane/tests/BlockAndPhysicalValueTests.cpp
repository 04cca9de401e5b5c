// Matrices, case distinctions and physical values with fixed font metrics.
#include "Docuvane/tests/FormulaTestSupport.h"

#include "Baserik/tests/LogCapture.h"
#include "Docuvane/Formulas/Decorations/SDMGlyphObject.h"
#include "Docuvane/Formulas/Kinds/SDMBlockParts.h"
#include "Docuvane/Formulas/Kinds/SDMFractionPart.h"
#include "Docuvane/Formulas/Kinds/SDMPhysicalValuePart.h"
#include "Docuvane/Formulas/Parts/SDMFencer.h"

#include <set>

namespace {

// A block with one identifier per cell, row by row.
template <class Kind>
Ref<Kind> blockOf(std::initializer_list<std::initializer_list<const char*>> rows)
{
    // Row lengths are passed on unchecked, so that unequal rows reach blockWithMatrixRows, which
    // answers them with a null reference. Each cell is a part list holding one identifier.
    SDMBlockPart::CellRows cells;
    for (const auto& row : rows) {
        std::vector<SDMPartList> cellsOfRow;
        for (const char* cell : row)
            cellsOfRow.push_back({identifierLeaf(cell)});
        cells.push_back(std::move(cellsOfRow));
    }
    return SDMBlockPart::blockWithMatrixRows<Kind>(cells);
}

// The rectangles come from the layout, so the tests call size() before they read them.
Rect cellRect(const SDMBlockPart& block, size_t index) { return block.rects()[index]->rect(); }

// A set drops order and repeats: a piece used several times to stretch a fence, or on several
// lines, counts once.
std::set<uint16_t> fenceGlyphs(const SDMSchemePart& part)
{
    std::set<uint16_t> glyphs;
    for (const Ref<SDMGlyphObject>& glyph : part.glyphObjects())
        glyphs.insert(glyph->glyph());
    return glyphs;
}

Ref<SDMPhysicalValuePart> physicalValue(SDMPartList number, SDMPartList unit) { return kindWith<SDMPhysicalValuePart>({std::move(number), std::move(unit)}); }

} // namespace

TEST(MatrixPart, CellsCentredInColumnsWithRowsHalfAFontSizeApart)
{
    // With these metrics a character at level 0 is 6 wide and 12 high, and the font size is 12.
    // The numbers below follow from that, "bb" being 12 wide.
    FixedFontMetrics metrics;
    auto matrix = blockOf<SDMMatrixPart>({{"a", "bb"}, {"c", "d"}});
    ASSERT_TRUE(matrix);
    EXPECT_EQ(matrix->numberOfRows(), 2);
    EXPECT_EQ(matrix->numberOfColumns(), 2);
    // Cells lie row by row in one list, so row 1, column 0 of two columns is index 1 × 2 + 0 = 2.
    EXPECT_EQ(matrix->cellAt(1, 0), matrix->parts()[2].get());
    EXPECT_EQ(matrix->cellAt(2, 0), nullptr);
    const Size size = matrix->size();
    // Columns 6 and 12 wide, 12 apart; the grid moves right by the fence margin 6.
    EXPECT_EQ(cellRect(*matrix, 0), makeRect(6, 0, 6, 12));
    // The second column starts after the margin 6, the first column 6 and the gap 12, at 24.
    EXPECT_EQ(cellRect(*matrix, 1), makeRect(6 + 18, 0, 12, 12));
    // "d" is 6 wide in a column of 12, so centring adds (12 − 6) / 2 = 3. Its top is the first
    // row's height 12 plus the row gap 6.
    EXPECT_EQ(cellRect(*matrix, 3), makeRect(6 + 18 + 3, 18, 6, 12));
    EXPECT_EQ(cellRect(*matrix, 2).minY() - cellRect(*matrix, 0).maxY(), 6) << "d/2 between the rows";
    // The grid is 6 + 12 + 12 = 30 wide and a margin of 6 on either side adds 12. The height is 12
    // + 6 + 12 = 30.
    EXPECT_EQ(size, makeSize(30 + 12, 30));
    ASSERT_TRUE(matrix->sublines());
    // The three distances add up to the height 30 and put the rows' middle lines at 6 and 24.
    EXPECT_EQ(*matrix->sublines(), (SDMSublines {6, 18, 6}));
    EXPECT_EQ(matrix->middleline(), 15);
    EXPECT_FALSE(matrix->hasAscender());
    EXPECT_EQ(fenceGlyphs(*matrix), (std::set<uint16_t> {163, 164, 165, 166, 178, 180}));
}

TEST(MatrixPart, ClassesByShape)
{
    FixedFontMetrics metrics;
    EXPECT_EQ(utf8Of(blockOf<SDMMatrixPart>({{"a", "b"}, {"c", "d"}})->identifierClassName().get()), "Standard2x2Matrix");
    EXPECT_EQ(utf8Of(blockOf<SDMMatrixPart>({{"a", "b", "c"}, {"d", "e", "f"}, {"g", "h", "i"}})->identifierClassName().get()), "Standard3x3Matrix");
    EXPECT_EQ(blockOf<SDMMatrixPart>({{"a", "b", "c"}, {"d", "e", "f"}})->identifierClassName(), nullptr) << "2 × 3 has the parent part's class";
    EXPECT_EQ(utf8Of(blockOf<SDMCaseStructurePart>({{"a", "b"}})->identifierClassName().get()), "StandardScalar");
}

class MatrixClasses : public OperatorTableTest {};

TEST_F(MatrixClasses, ANonSquareMatrixKeepsTheClassItWasGiven)
{
    auto matrix = blockOf<SDMMatrixPart>({{"a", "b", "c"}, {"d", "e", "f"}});
    // A 2 × 3 matrix has no class of its own and answers null in the test above; once a class is
    // set, that one is answered.
    matrix->setIdentifierClass(identifierClassNamed("Standard3Vector").get());
    EXPECT_EQ(utf8Of(matrix->identifierClassName().get()), "Standard3Vector");
}

TEST(MatrixPart, OneCellUnequalRowsAndNoCells)
{
    FixedFontMetrics metrics;
    auto single = blockOf<SDMMatrixPart>({{"a"}});
    // The result is not used: the call is there for the layout, which makes the fence glyphs read
    // next.
    single->size();
    EXPECT_EQ(fenceGlyphs(*single), (std::set<uint16_t> {8, 9})) << "both fences, one text line high";
    EXPECT_EQ(utf8Of(single->latexRepresentation().get()), "\\left( \\begin{array}{c}\n a\\\\\n\\end{array}\\right)");
    EXPECT_EQ(blockOf<SDMMatrixPart>({{"a", "b"}, {"c"}}), nullptr) << "rows of unequal length give no part";

    auto empty = make<SDMMatrixPart>();
    empty->initWithNumberOfRows(0, 0);
    EXPECT_EQ(empty->size(), makeSize(8 + 12, 12)) << "an empty row's size in its fence";
}

TEST(MatrixPart, ACellThatGrowsMovesTheRowsBelowAtTheNextLayout)
{
    FixedFontMetrics metrics;
    auto matrix = blockOf<SDMMatrixPart>({{"a"}, {"b"}});
    // The matrix has to observe its cells to learn that one of them changed; otherwise its old
    // size would stay valid after the change below. The observers are removed again at the end of
    // the test.
    matrix->addObserversInParts();
    matrix->size();
    EXPECT_EQ(cellRect(*matrix, 1).minY(), 18);
    static_cast<SDMExpressionPart&>(*matrix->parts()[0]).setParts({kindWith<SDMFractionPart>({{identifierLeaf("p")}, {identifierLeaf("q")}})});
    // The change only discards the old layout. New positions are worked out by the next size()
    // call.
    EXPECT_FALSE(matrix->sublines());
    EXPECT_FALSE(matrix->isSizeValid());
    matrix->size();
    // The first row reaches 29 − 15 below its middle line 15; 6 more to the next row's top.
    EXPECT_EQ(cellRect(*matrix, 1).minY(), 15 + 14 + 6);
    matrix->removeObserversInParts();
}

TEST(MatrixPart, WithoutFenceAndLaTeX)
{
    FixedFontMetrics metrics;
    auto matrix = blockOf<SDMMatrixPart>({{"a", "b"}, {"c", "d"}});
    EXPECT_EQ(utf8Of(matrix->latexRepresentation().get()), "\\left( \\begin{array}{cc}\n a &  b\\\\ c &  d\\\\\n\\end{array}\\right)");
    matrix->size();
    // The counter is made after the first layout, so that it counts just the notification from
    // switching the fence off.
    PartNotificationCounter counter;
    matrix->setShouldHaveFencer(false);
    EXPECT_EQ(counter.modifiedCount(*matrix), 1);
    EXPECT_EQ(matrix->fencer(), nullptr);
    // Without a fence both margins go too: 6 + 12 + 6 = 24 wide, against 36 with them.
    EXPECT_EQ(matrix->size(), makeSize(24, 30));
    EXPECT_TRUE(matrix->glyphObjects().empty());
    EXPECT_EQ(utf8Of(matrix->latexRepresentation().get()), " \\begin{array}{cc}\n a &  b\\\\ c &  d\\\\\n\\end{array}");
}

TEST(CaseStructurePart, TwoColumnsOpenedByALeftBrace)
{
    FixedFontMetrics metrics;
    auto cases = make<SDMCaseStructurePart>();
    // Only the rows are given, since the number of columns is fixed at two; three rows make six
    // cells.
    cases->initWithNumberOfRows(3);
    EXPECT_EQ(cases->numberOfColumns(), 2);
    EXPECT_EQ(cases->numberOfParts(), 6);
    const Size size = cases->size();
    EXPECT_EQ(cases->fencer()->style(), 4);
    for (uint16_t glyph : fenceGlyphs(*cases))
        EXPECT_TRUE(glyph >= 168 && glyph <= 171) << "left brace pieces only, not " << glyph;
    EXPECT_EQ(cellRect(*cases, 0).minX(), 6) << "the margin on the left";
    // That is 6 + 16 + 12 + 6 = 40. The right margin is kept although no fence is drawn on that
    // side.
    EXPECT_NEAR(size.width, 6 + 2 * 8 + 12 + 6, 1e-4) << "two empty columns, the column gap and both margins";

    auto filled = blockOf<SDMCaseStructurePart>({{"x", "p"}, {"y", "q"}});
    // LaTeX wants a \right for each \left, and "\right." is the one that draws nothing. The column
    // format itself puts the colon between the two columns.
    EXPECT_EQ(utf8Of(filled->latexRepresentation().get()), "\\left\\{ \\begin{array}{r@{\\quad:\\quad}l}\n x &  p\\\\ y &  q\\\\\n\\end{array}\\right.");
}

TEST(PhysicalValuePart, NumberAndUnitOnOneBaselineWithATenthOfTheFontSizeBetween)
{
    FixedFontMetrics metrics;
    auto value = physicalValue({numberLeaf("3")}, {identifierLeaf("m")});
    // The leaf went in as an identifier; being in the unit slot turns it into a unit.
    EXPECT_EQ(value->unitPart()->parts()[0]->kind(), SDMPart::UnitKind);
    const Size size = value->size();
    EXPECT_EQ(value->rects()[0]->rect(), makeRect(0, 0, 6, 12));
    EXPECT_NEAR(value->rects()[1]->rect().minX(), 6 + 1.2, 1e-6);
    EXPECT_EQ(value->rects()[1]->rect().minY(), 0);
    // The number 6, the gap 0.1 × 12 = 1.2 and the unit 6 make 13.2.
    EXPECT_NEAR(size.width, 13.2, 1e-6);
    EXPECT_EQ(size.height, 12);
    EXPECT_TRUE(value->hasAscender());
    EXPECT_EQ(value->ascender(), 9);
    EXPECT_EQ(value->middleline(), 6);
    // The unit "m" is written as the macro \meter, while "K" in the next check stays the plain
    // letter.
    EXPECT_EQ(utf8Of(value->latexRepresentation().get()), "\\SI{3}{\\meter }");
    EXPECT_EQ(utf8Of(physicalValue({numberLeaf("3")}, {identifierLeaf("K")})->latexRepresentation().get()), "\\SI{3}{K}");
    EXPECT_EQ(utf8Of(value->identifierClassName().get()), "StandardScalar") << "the number's";
    LogCapture log;
    EXPECT_EQ(value->scalarForCoefficientDic(nullptr, nullptr), nullptr);
    EXPECT_EQ(std::string(value->tag()), "pv");
}

TEST(PhysicalValuePart, ATallerNumberStaysOnTopAndLevelsShrinkBothSlots)
{
    FixedFontMetrics metrics;
    // A fraction as the number: middle lines line up (15 and 6), the unit moves down by 9.
    auto tall = physicalValue({kindWith<SDMFractionPart>({{numberLeaf("1")}, {numberLeaf("2")}})}, {identifierLeaf("m")});
    tall->size();
    EXPECT_EQ(tall->rects()[0]->rect().minY(), 0);
    EXPECT_EQ(tall->rects()[1]->rect().minY(), 9);
    EXPECT_FALSE(tall->hasAscender());
    EXPECT_EQ(tall->middleline(), 14.5f);

    auto small = physicalValue({numberLeaf("3")}, {identifierLeaf("m")});
    small->setLevel(1);
    EXPECT_EQ(small->numberPart()->level(), 1);
    EXPECT_EQ(small->unitPart()->level(), 1);
    small->size();
    // At level 1 the font size is 10 and a digit 5 wide, so the unit starts at 5 + 1 = 6.
    EXPECT_NEAR(small->rects()[1]->rect().minX(), 5 + 1, 1e-6) << "the gap is 0.1 × 10";
}
