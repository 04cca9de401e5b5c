/*
 * Checks the geometry of containers as plain arithmetic: sizes go in, frames or origins come out,
 * and no view is shown. It goes from the flow of cells into rows, through the inside of one item
 * view with and without its image, to a cell with an icon beside its text. The expected numbers
 * are literal, so a changed gap or rounding shows up as a changed coordinate.
 */
#include "Appterra/Desktop/Containers/ContainerLayout.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

void expectRect(const Rect& rect, double x, double y, double width, double height, const char* what)
{
    EXPECT_EQ(rect.origin.x, x) << what;
    EXPECT_EQ(rect.origin.y, y) << what;
    EXPECT_EQ(rect.size.width, width) << what;
    EXPECT_EQ(rect.size.height, height) << what;
}

TEST(ContainerLayout, ItemsFlowIntoRowsOfEqualCellsAndTheViewGrowsToHoldThem)
{
    struct Case {
        const char* name;
        std::vector<Size> sizes;
        double width;
        double height;
        std::vector<Point> origins;
        double expectedHeight;
    };
    const Size item {40, 50};
    // Cells of 40 by 50 lie 5 apart and 5 from the edge, so columns repeat every 45 and rows every
    // 55. In 120 two cells fit; a third with its gap would reach 140. Three rows need 5 + 3 * 55 =
    // 170, which replaces a height of 100 but not 400. The 30 wide item sits (40 - 30) / 2 = 5
    // into the cell starting at 50.
    const std::vector<Case> cases = {
        {"five in 120: two per row, three rows", {item, item, item, item, item}, 120, 100, {{5, 5}, {50, 5}, {5, 60}, {50, 60}, {5, 115}}, 170},
        {"a taller view keeps its height", {item, item, item, item, item}, 120, 400, {{5, 5}, {50, 5}, {5, 60}, {50, 60}, {5, 115}}, 400},
        {"a narrower item is centred in its cell", {{40, 50}, {30, 20}}, 300, 100, {{5, 5}, {55, 5}}, 100},
        {"the last item opens no further row", {item, item, item}, 120, 10, {{5, 5}, {50, 5}, {5, 60}}, 115},
        {"a view narrower than a cell puts one per row", {item, item}, 30, 10, {{5, 5}, {5, 60}}, 115},
        {"no items", {}, 120, 80, {}, 80},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ContainerFlow flow = containerFlow(c.sizes, c.width, c.height);
        ASSERT_EQ(flow.origins.size(), c.origins.size());
        for (size_t index = 0; index < c.origins.size(); ++index) {
            EXPECT_EQ(flow.origins[index].x, c.origins[index].x) << "item " << index;
            EXPECT_EQ(flow.origins[index].y, c.origins[index].y) << "item " << index;
        }
        EXPECT_EQ(flow.height, c.expectedHeight);
    }
}

TEST(ContainerLayout, AnItemViewCentresTitleBackgroundAndIconInTheWidestOfThem)
{
    // A title 50 wide and 14 high, the 60 by 60 background, a 32 by 32 icon.
    ItemViewFrames frames = itemViewFramesWithImage(Size {50, 14}, Size {60, 60}, Size {32, 32});
    // The title gets 4 points of padding, 54 in all, and is centred in 60 at 3. The background
    // starts 2 points past the 14 of the title, at 16. The icon lies 14 into the background both
    // ways, so its y is 16 + 14 = 30.
    expectRect(frames.text, 3, 0, 54, 14, "title");
    expectRect(frames.background, 0, 16, 60, 60, "background");
    expectRect(frames.image, 14, 30, 32, 32, "icon");
    EXPECT_EQ(frames.size.width, 60);
    EXPECT_EQ(frames.size.height, 76);

    // A title wider than the background: everything centres in the title's width, halves of odd
    // differences losing their fraction.
    frames = itemViewFramesWithImage(Size {80.6, 14}, Size {60, 60}, Size {33, 32});
    EXPECT_DOUBLE_EQ(frames.text.origin.x, 0);
    EXPECT_EQ(frames.background.origin.x, 12) << "(84.6 - 60) is 24 whole points, halved";
    EXPECT_EQ(frames.image.origin.x, 25) << "(84.6 - 33) is 51 whole points, halved as integers";
    EXPECT_DOUBLE_EQ(frames.size.width, 84.6);
}

TEST(ContainerLayout, ATextRowTakesTheCellWidthAndCutsALongerTitle)
{
    struct Case {
        double titleWidth;
        double x;
        double width;
    };
    // With the same 4 points of padding, 100 becomes 104 and is centred at (290 - 104) / 2 = 93;
    // 286 fills the 290 exactly, and 400 is cut to it.
    for (const Case& c : {Case {400, 0, 290}, Case {100, 93, 104}, Case {286, 0, 290}}) {
        SCOPED_TRACE(c.titleWidth);
        ItemViewFrames frames = itemViewFramesWithoutImage(Size {c.titleWidth, 14}, 290);
        expectRect(frames.text, c.x, 0, c.width, 14, "title");
        EXPECT_EQ(frames.size.width, 290);
        EXPECT_EQ(frames.size.height, 14);
    }
}

TEST(ContainerLayout, AnImageTextCellPutsTheIconLeftOfTheText)
{
    const Rect frame = makeRect(10, 20, 200, 18);
    const Size icon {16, 16};
    ImageTextCellLayout withIcon = imageTextCellLayout(frame, &icon);
    EXPECT_TRUE(withIcon.iconVisible);
    expectRect(withIcon.icon, 10, 20, 16, 16, "icon");
    // The icon takes its width from the left of the text: 10 + 16 = 26 and 200 - 16 = 184, while
    // the text keeps the frame's full height.
    expectRect(withIcon.text, 26, 20, 184, 18, "text beside the icon");

    ImageTextCellLayout withoutIcon = imageTextCellLayout(frame, nullptr);
    EXPECT_FALSE(withoutIcon.iconVisible);
    EXPECT_EQ(withoutIcon.icon.size.width, 0);
    expectRect(withoutIcon.text, 10, 20, 200, 18, "text over the whole frame");
}

} // namespace
