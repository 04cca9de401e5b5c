/*
 * Checks the box and grid layouts on leaves of fixed size, without real views. The tests register
 * leaves or further boxes, then either force a length on one axis through a layout manager or hand
 * the outermost box a frame, and compare the positions that result. Leaves record the frame they
 * were given and how often they were measured, which also lets the tests check caching and
 * invalidation. The expected numbers rest on a gap of 5 between entries and a window margin of 10
 * on each side.
 */
#include "Facetta/Layout/GSAutoLayoutManager.h"
#include "Facetta/Layout/GSBoxLayout.h"
#include "Facetta/Layout/GSBoxViewInfo.h"
#include "Facetta/Layout/GSGridAutoLayoutManager.h"
#include "Facetta/Layout/GSGridLayout.h"
#include "Facetta/Layout/GSLayoutGeometry.h"
#include "Facetta/tests/LayoutTestSupport.h"
#include "Baserik/tests/LogCapture.h"

#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <vector>

namespace {

struct Placement {
    double location;
    double length;
};

// Reads the rects the box keeps for its entries, which may hold fractions, and not the rounded
// frames its content receives.
std::vector<Placement> placements(const GSBoxLayout& box, int direction)
{
    std::vector<Placement> result;
    for (auto& info : box.viewInfos()) {
        auto rect = info->rect();
        result.push_back(direction == GSLayoutHorizontal ? Placement {rect.origin.x, rect.size.width} : Placement {rect.origin.y, rect.size.height});
    }
    return result;
}

void expectPlacements(const std::vector<Placement>& actual, const std::vector<Placement>& expected)
{
    // The assertion leaves only this helper, but it keeps the loop from indexing past a shorter
    // list.
    ASSERT_EQ(actual.size(), expected.size());
    for (size_t index = 0; index < expected.size(); ++index) {
        EXPECT_DOUBLE_EQ(actual[index].location, expected[index].location) << "entry " << index;
        EXPECT_DOUBLE_EQ(actual[index].length, expected[index].length) << "entry " << index;
    }
}

// Leaves and boxes live as long as the fixture; boxes do not own what they lay out.
class BoxLayout : public ::testing::Test {
protected:
    // The reference stays valid while more leaves are added, because a deque does not move its
    // elements when it grows at the end.
    FixedLayoutLeaf& leaf(double width, double height)
    {
        return leaves.emplace_back(makeSize(width, height));
    }
    // Makes a box of the asked type that the fixture owns. Each lives in its own allocation, so
    // the returned reference survives growth of the vector.
    template <class Box = GSBoxLayout, class... Arguments>
    Box& box(Arguments... arguments)
    {
        auto made = std::make_unique<Box>(arguments...);
        auto& result = *made;
        boxes.push_back(std::move(made));
        return result;
    }

    // Declared before the boxes and so destroyed after them: no box outlives a leaf it refers to.
    std::deque<FixedLayoutLeaf> leaves;
    std::vector<std::unique_ptr<GSBoxLayout>> boxes;
};

TEST_F(BoxLayout, MainAxisSharesTheSurplusAmongExpandableEntries)
{
    struct Case {
        const char* name;
        bool proportional;
        bool secondExpandable;
        float length;
        float minimum;
        std::vector<Placement> entries;
        float answer;
    };
    // The plain minimum is 10 + 50 + 5 + 80 + 5 + 30 + 10 = 190, so a length of 300 leaves 110 for
    // the second entry, 80 + 110 = 190. Proportional entries all take the largest minimum: 3 * 80
    // + 30 = 270, and at 300 each gets (300 - 30) / 3 = 90. A length below the minimum shrinks
    // nothing.
    const Case cases[] = {
        {"second expandable", false, true, 300, 190, {{10, 50}, {65, 190}, {260, 30}}, 300},
        {"proportional", true, true, 300, 270, {{10, 90}, {105, 90}, {200, 90}}, 300},
        {"proportional, too short", true, true, 250, 270, {{10, 80}, {95, 80}, {180, 80}}, 270},
        {"nothing expandable", false, false, 300, 190, {{10, 50}, {65, 80}, {150, 30}}, 190},
        {"shorter than the minimum", false, true, 100, 190, {{10, 50}, {65, 80}, {150, 30}}, 190},
    };
    for (auto& test : cases) {
        SCOPED_TRACE(test.name);
        auto& hbox = box(GSLayoutHorizontal);
        hbox.setHasWindowMargin(true);
        hbox.setProportional(test.proportional);
        hbox.registerContent(leaf(50, 20), GSAutoLayoutAlignMin, GSAutoLayoutAlignMin);
        hbox.registerContent(leaf(80, 20), test.secondExpandable ? GSAutoLayoutAlignExpand : GSAutoLayoutAlignMin, GSAutoLayoutAlignMin);
        hbox.registerContent(leaf(30, 20), GSAutoLayoutAlignMin, GSAutoLayoutAlignMin);
        auto& manager = hbox.hLayoutManager();
        EXPECT_FLOAT_EQ(manager.minimumLength(), test.minimum);
        // The answer is the length really taken, which differs from the asked one when the box
        // cannot grow or the length is too short.
        EXPECT_FLOAT_EQ(manager.forceLength(test.length), test.answer);
        expectPlacements(placements(hbox, GSLayoutHorizontal), test.entries);
    }
}

TEST_F(BoxLayout, CrossAxisAlignsEntriesThatCannotGrow)
{
    auto& hbox = box(GSLayoutHorizontal);
    hbox.setHasWindowMargin(true);
    hbox.registerContent(leaf(10, 20), GSAutoLayoutAlignMin, GSAutoLayoutAlignMin);
    hbox.registerContent(leaf(10, 40), GSAutoLayoutAlignMin, GSAutoLayoutAlignCenter);
    hbox.registerContent(leaf(10, 30), GSAutoLayoutAlignMin, GSAutoLayoutAlignMax);
    // No entry expands, so the box stays at its tallest entry plus margins, 40 + 20 = 60, whatever
    // is asked. Within those 40 points the last entry, aligned to the far end, starts at 10 + 40 -
    // 30 = 20.
    EXPECT_FLOAT_EQ(hbox.vLayoutManager().forceOtherLength(100), 60);
    expectPlacements(placements(hbox, GSLayoutVertical), {{10, 20}, {10, 40}, {20, 30}});

    // Once every entry can grow, the box takes the asked length and the entries span it.
    auto& tall = box(GSLayoutHorizontal);
    tall.setHasWindowMargin(true);
    tall.registerContent(leaf(10, 20), GSAutoLayoutAlignMin, GSAutoLayoutAlignExpand);
    tall.registerContent(leaf(10, 40), GSAutoLayoutAlignMin, GSAutoLayoutAlignExpand);
    // The entries get the asked length less both margins, 100 - 20 = 80.
    EXPECT_FLOAT_EQ(tall.vLayoutManager().forceOtherLength(100), 100);
    expectPlacements(placements(tall, GSLayoutVertical), {{10, 80}, {10, 80}});
}

TEST_F(BoxLayout, AnEmptyBoxWithMarginIsTheMarginOnBothAxes)
{
    auto& empty = box(GSLayoutHorizontal);
    empty.setHasWindowMargin(true);
    auto& manager = empty.hLayoutManager();
    EXPECT_FLOAT_EQ(manager.minimumLength(), 20);
    EXPECT_FLOAT_EQ(manager.minimumOtherLength(), 20);
    // Growing along the axis takes at least one expandable entry, so the box stays at its two
    // margins of 10.
    EXPECT_FLOAT_EQ(manager.forceLength(300), 20);
    // With no entries, "all" holds and "at least one" does not; code that asks only the first
    // question would take an empty box for a growing one.
    EXPECT_TRUE(manager.allViewInfosExpandable());
    EXPECT_FALSE(manager.atLeastOneViewInfoExpandable());
    // An index without an entry answers -1, which no real length can be mistaken for.
    EXPECT_FLOAT_EQ(manager.minimumLengthForObjectAtIndex(0), -1);
    EXPECT_EQ(empty.minimumSizeForContent(), makeSize(20, 20));
}

// Row 0 has cells of widths 30, 40 and 50; row 1 two cells, 20 and 60, whose second spans
// columns 1 and 2. `expandMiddle` lets the cells at column 1 grow.
struct TwoRowGrid {
    // The rows refer to the cells and the grid to the rows, all within this object, so it has to
    // be used where it was built and not copied.
    explicit TwoRowGrid(bool expandMiddle)
    {
        auto middle = expandMiddle ? GSAutoLayoutAlignExpand : GSAutoLayoutAlignMin;
        first.registerContent(cells[0], GSAutoLayoutAlignMin, GSAutoLayoutAlignMin);
        first.registerContent(cells[1], middle, GSAutoLayoutAlignMin);
        first.registerContent(cells[2], GSAutoLayoutAlignMin, GSAutoLayoutAlignMin);
        second.registerContent(cells[3], GSAutoLayoutAlignMin, GSAutoLayoutAlignMin);
        second.registerContent(cells[4], middle, GSAutoLayoutAlignMin);
        grid.registerRow(first, GSAutoLayoutAlignMin, GSAutoLayoutAlignMin);
        grid.registerRow(second, GSAutoLayoutAlignMin, GSAutoLayoutAlignMin);
    }

    // The cells come first among the members so that they exist before the rows and are destroyed
    // after them.
    FixedLayoutLeaf cells[5] = {FixedLayoutLeaf(makeSize(30, 20)), FixedLayoutLeaf(makeSize(40, 20)), FixedLayoutLeaf(makeSize(50, 20)),
        FixedLayoutLeaf(makeSize(20, 10)), FixedLayoutLeaf(makeSize(60, 20))};
    GSGridRowLayout first;
    GSGridRowLayout second;
    GSGridLayout grid;
};

TEST_F(BoxLayout, AGridCellSpanningTheRestOfItsRowDoesNotWidenItsColumn)
{
    TwoRowGrid table(false);
    // The width is 30 + 40 + 50 plus two gaps, the height two rows of 20 plus one gap. The
    // spanning cell's 60 exceeds column 1's 40 but fits in the 95 it covers, so the column stays
    // at 40.
    EXPECT_EQ(table.grid.minimumSizeForContent(), makeSize(130, 45));
    EXPECT_EQ(table.grid.columnWidths(), (std::vector<float> {30, 40, 50}));
    // The range is a start and a count: two columns beginning at column 1.
    EXPECT_EQ(table.second.viewInfoAtIndex(1)->colRange(), (Range {1, 2}));

    ASSERT_TRUE(table.grid.setLayoutFrameAndAnswer(makeRect(0, 0, 130, 45)));
    // Cell frames are relative to their row. The spanning cell starts after column 0 and a gap, at
    // 35, and covers 40 + 5 + 50 = 95.
    EXPECT_EQ(table.cells[4].frame, makeRect(35, 0, 95, 20));
    EXPECT_EQ(table.cells[3].frame, makeRect(0, 5, 30, 10)) << "a cell takes its column's width and is centred in its row";
    EXPECT_EQ(table.cells[2].frame, makeRect(80, 0, 50, 20));
}

TEST_F(BoxLayout, AnExpandableColumnGrowsInEveryRow)
{
    TwoRowGrid table(true);
    EXPECT_EQ(table.grid.minimumSizeForContent().width, 130);
    EXPECT_EQ(table.first.gridManager().numberOfExpandables(), 1);

    // The frame is 40 wider than the minimum, and column 1 takes it all: 40 + 40 = 80. Column 2
    // therefore moves to 35 + 80 + 5 = 120 and keeps its width.
    ASSERT_TRUE(table.grid.setLayoutFrameAndAnswer(makeRect(0, 0, 170, 45)));
    EXPECT_EQ(table.cells[0].frame, makeRect(0, 0, 30, 20));
    EXPECT_EQ(table.cells[1].frame, makeRect(35, 0, 80, 20));
    EXPECT_EQ(table.cells[2].frame, makeRect(120, 0, 50, 20));
    EXPECT_EQ(table.cells[4].frame, makeRect(35, 0, 135, 20)) << "the spanning cell grows by the same 40";
}

TEST_F(BoxLayout, AnEmptyGridMeasuresZeroWithoutCaching)
{
    GSGridLayout grid;
    GSGridRowLayout row;
    grid.registerRow(row, GSAutoLayoutAlignMin, GSAutoLayoutAlignMin);
    EXPECT_EQ(grid.minimumSizeForContent(), Size {});
    // The zero size of a grid whose rows have no cells is not marked as valid, unlike a measured
    // size that may be reused.
    EXPECT_FALSE(grid.minimumSizeForContentValid());
}

TEST_F(BoxLayout, BoxesGrowOnlyWhereAnEntryCan)
{
    auto& vbox = box(GSLayoutVertical);
    vbox.setHasWindowMargin(true);
    auto& first = leaf(100, 20);
    auto& second = leaf(100, 20);
    auto& table = leaf(50, 50);
    vbox.registerContent(first, GSAutoLayoutAlignMin, GSAutoLayoutAlignMin);
    vbox.registerContent(second, GSAutoLayoutAlignMin, GSAutoLayoutAlignMin);
    vbox.registerContent(table, GSAutoLayoutAlignExpand, GSAutoLayoutAlignExpand);
    EXPECT_EQ(vbox.expandabilityInDirection(GSLayoutVertical), true);
    // The minimum height is 10 + 20 + 5 + 20 + 5 + 50 + 10 = 120, so 280 points are left over and
    // the table gets 50 + 280 = 330. Its width is the box's 120 less the margins.
    ASSERT_TRUE(vbox.setLayoutFrameAndAnswer(makeRect(0, 0, 300, 400)));
    EXPECT_EQ(first.frame, makeRect(10, 10, 100, 20));
    EXPECT_EQ(second.frame, makeRect(10, 35, 100, 20));
    EXPECT_EQ(table.frame, makeRect(10, 60, 100, 330)) << "the expandable last child takes all extra height";
    EXPECT_EQ(vbox.frame(), makeRect(0, 0, 120, 400)) << "not every child grows sideways, so neither does the box";

    auto& hbox = box(GSLayoutHorizontal);
    hbox.registerContent(leaf(40, 20), GSAutoLayoutAlignMin, GSAutoLayoutAlignMin);
    hbox.registerContent(leaf(60, 20), GSAutoLayoutAlignCenter, GSAutoLayoutAlignMin);
    ASSERT_TRUE(hbox.setLayoutFrameAndAnswer(makeRect(5, 7, 500, 20)));
    // The width is 40 + 5 + 60. A centred entry counts as one that cannot grow, and the origin is
    // taken over as given.
    EXPECT_EQ(hbox.frame(), makeRect(5, 7, 105, 20)) << "without an expandable child the box keeps its minimum width";
}

TEST_F(BoxLayout, AnUnchangedFrameLaysOutOnlyAfterAnInvalidation)
{
    auto& vbox = box(GSLayoutVertical);
    auto& child = leaf(40, 20);
    vbox.registerContent(child, GSAutoLayoutAlignExpand, GSAutoLayoutAlignExpand);
    auto frame = makeRect(0, 0, 200, 100);
    EXPECT_TRUE(vbox.setLayoutFrameAndAnswer(frame));
    // Clearing the leaf's frame by hand makes a layout visible: if the next call wrote to the
    // leaf, the frame would no longer be empty.
    child.frame = Rect {};
    EXPECT_FALSE(vbox.setLayoutFrameAndAnswer(frame));
    EXPECT_EQ(child.frame, Rect {});
    // After this the very same frame must be laid out again, which is how content that changed its
    // size gets a new layout inside an unchanged box.
    vbox.invalidateMinimumSizeForContent();
    EXPECT_TRUE(vbox.setLayoutFrameAndAnswer(frame));
    EXPECT_EQ(child.frame, makeRect(0, 0, 200, 100));
}

TEST_F(BoxLayout, FramesReachTheContentRaisedToWholePointsInsideTheirBox)
{
    auto& hbox = box(GSLayoutHorizontal);
    hbox.setProportional(true);
    auto& left = leaf(10, 10);
    auto& right = leaf(10, 10);
    hbox.registerContent(left, GSAutoLayoutAlignMin, GSAutoLayoutAlignMin);
    hbox.registerContent(right, GSAutoLayoutAlignMin, GSAutoLayoutAlignMin);
    ASSERT_TRUE(hbox.setLayoutFrameAndAnswer(makeRect(0, 0, 100, 10)));
    // The two entries share 100 - 5 = 95 evenly. The box keeps the fraction; only the frames
    // handed to the leaves are whole.
    EXPECT_FLOAT_EQ(static_cast<float>(hbox.viewInfos()[0]->rect().size.width), 47.5f);
    // The second entry runs from 52.5 to 100: its start is raised to 53 and its width becomes 47.
    EXPECT_EQ(left.frame, makeRect(0, 0, 48, 10));
    // The far edge stays at the box's: raising the width as well would reach one point past it,
    // where the box's own view cuts the entry off.
    EXPECT_EQ(right.frame, makeRect(53, 0, 47, 10));
    // On its own the function raises each number separately, so the far edge moves from 109.3 to
    // 111. Keeping an entry inside its box is a further step of the box layout.
    EXPECT_EQ(buckledRect(makeRect(10.2, 3.0, 99.1, 20.5)), makeRect(11, 3, 100, 21));
}

TEST_F(BoxLayout, ImplausibleMinimumLengthsAreLoggedAndUsed)
{
    LogCapture log;
    auto& vbox = box(GSLayoutVertical);
    // The leaf is given a name so that the log can be checked for naming the view at fault.
    vbox.registerContent(leaves.emplace_back(makeSize(10, 200000), "huge"), GSAutoLayoutAlignMin, GSAutoLayoutAlignMin);
    EXPECT_EQ(vbox.minimumSizeForContent(), makeSize(10, 200000));
    EXPECT_TRUE(log.containsText("minimumLengthForDirection 0 -> 200000")) << ::testing::PrintToString(log.lines);
    EXPECT_TRUE(log.contains("_view huge")) << ::testing::PrintToString(log.lines);
}

TEST_F(BoxLayout, NestingBeyondTheLimitIsLoggedAndNotLaidOut)
{
    LogCapture log;
    std::vector<std::unique_ptr<GSBoxLayout>> chain;
    // Each box holds just one entry and has no margin, so the 50 by 50 frame would pass unchanged
    // through all levels.
    for (int depth = 0; depth < 300; ++depth)
        chain.push_back(std::make_unique<GSBoxLayout>(depth % 2 ? GSLayoutHorizontal : GSLayoutVertical));
    auto& innermost = leaf(10, 10);
    chain.back()->registerContent(innermost, GSAutoLayoutAlignExpand, GSAutoLayoutAlignExpand);
    for (size_t index = 0; index + 1 < chain.size(); ++index)
        chain[index]->registerContent(*chain[index + 1], GSAutoLayoutAlignExpand, GSAutoLayoutAlignExpand);
    EXPECT_TRUE(chain.front()->setLayoutFrameAndAnswer(makeRect(0, 0, 50, 50)));
    EXPECT_TRUE(log.containsText("is nested deeper than 256 boxes")) << log.lines.size();
    // Box 255 is the 256th and the last to be laid out. Box 256 and the leaf at the end keep empty
    // frames, while the outermost call still answers true.
    EXPECT_EQ(chain[255]->frame(), makeRect(0, 0, 50, 50));
    EXPECT_EQ(chain[256]->frame(), Rect {});
    EXPECT_EQ(innermost.frame, Rect {});
}

TEST_F(BoxLayout, ANestedWindowContentMeasuresEachLeafOncePerInvalidation)
{
    // vbox (margin) of: an hbox of a label and a growing field; a grid of two rows; a growing table.
    auto& content = box(GSLayoutVertical);
    content.setHasWindowMargin(true);
    auto& line = box(GSLayoutHorizontal);
    auto& label = leaf(40, 20);
    auto& field = leaf(100, 22);
    line.registerContent(label, GSAutoLayoutAlignMin, GSAutoLayoutAlignCenter);
    line.registerContent(field, GSAutoLayoutAlignExpand, GSAutoLayoutAlignCenter);
    TwoRowGrid table(true);
    auto& list = leaf(80, 60);
    content.registerContent(line, GSAutoLayoutAlignExpand, GSAutoLayoutAlignMin);
    content.registerContent(table.grid, GSAutoLayoutAlignExpand, GSAutoLayoutAlignMin);
    content.registerContent(list, GSAutoLayoutAlignExpand, GSAutoLayoutAlignExpand);

    std::vector<FixedLayoutLeaf*> all {&label, &field, &list};
    for (auto& cell : table.cells)
        all.push_back(&cell);
    // The counts add up over the whole test, so `times` is the number of measuring rounds so far
    // and not since the last check.
    auto expectMeasuredOnce = [&](int times) {
        for (auto* each : all)
            EXPECT_EQ(each->measurements, times) << each->minimum.width << "x" << each->minimum.height;
    };

    // Minimum: width 20 + max(145, 130, 80) = 165; height 20 + 22 + 5 + 45 + 5 + 60 = 157.
    EXPECT_EQ(content.minimumSizeForContent(), makeSize(165, 157));
    // At exactly the minimum, the grid is still 145 - 130 = 15 wider than it needs, because the
    // line sets the content's width. Column 1 grows to 55 and the spanning cell to 55 + 5 + 50 =
    // 110.
    ASSERT_TRUE(content.setLayoutFrameAndAnswer(makeRect(0, 0, 165, 157)));
    EXPECT_EQ(field.frame, makeRect(45, 0, 100, 22));
    EXPECT_EQ(table.grid.frame(), makeRect(10, 37, 145, 45));
    EXPECT_EQ(table.cells[1].frame, makeRect(35, 0, 55, 20));
    EXPECT_EQ(table.cells[4].frame, makeRect(35, 0, 110, 20));
    EXPECT_EQ(list.frame, makeRect(10, 87, 145, 60));
    // Asking for the minimum and laying out afterwards must together cost a single measurement per
    // leaf.
    expectMeasuredOnce(1);

    // Called on the outermost box only; the counts of 2 at the end show that it reaches the leaves
    // inside the nested boxes and grid rows.
    content.invalidateMinimumSizeForContent();
    // Both sides are 100 larger. All three entries grow sideways, so each gets 245: the field
    // takes 245 - 45 = 200, and column 1 takes 40 + 115 = 155. Only the list grows in height, from
    // 60 to 160, so the entries above it stay where they were.
    ASSERT_TRUE(content.setLayoutFrameAndAnswer(makeRect(0, 0, 265, 257)));
    EXPECT_EQ(line.frame(), makeRect(10, 10, 245, 22));
    EXPECT_EQ(field.frame, makeRect(45, 0, 200, 22));
    EXPECT_EQ(table.grid.frame(), makeRect(10, 37, 245, 45));
    EXPECT_EQ(table.cells[1].frame, makeRect(35, 0, 155, 20));
    EXPECT_EQ(table.cells[2].frame, makeRect(195, 0, 50, 20));
    EXPECT_EQ(table.cells[4].frame, makeRect(35, 0, 210, 20));
    EXPECT_EQ(list.frame, makeRect(10, 87, 245, 160));
    expectMeasuredOnce(2);
}

} // namespace
