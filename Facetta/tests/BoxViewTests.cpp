/*
 * Builds boxes, grids and titled boxes directly in code and checks how they measure, lay out and
 * link their children. Views are registered with a horizontal and a vertical alignment, the box is
 * given a frame or put into a window, and the children's frames are compared with worked sums.
 * Leaves of a fixed minimum size count how often they are measured and placed, which makes the
 * caching of minimum sizes visible. A box keeps what it measured until
 * invalidateMinimumSizeForContent is called, and several tests depend on that order.
 */
#include "Facetta/Layout/GSBoxViewInfo.h"
#include "Facetta/Layout/GSLayoutGeometry.h"
#include "Facetta/LayoutViews/GSBox.h"
#include "Facetta/LayoutViews/GSBoxView.h"
#include "Facetta/LayoutViews/GSGridViews.h"
#include "Facetta/LayoutViews/GSViewSizing.h"
#include "Facetta/tests/LayoutTestSupport.h"
#include "Facetta/tests/MarkupSpyTestSupport.h"
#include "Baserik/tests/LogCapture.h"
#include "Platform/Core/Notifications/NotificationCenter.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Values/String.h"
#include "Platform/Gui/Containers/ScrollView.h"
#include "Platform/Gui/Controls/Button.h"
#include "Platform/Gui/Controls/TextField.h"
#include "Platform/Gui/Windows/Window.h"

#include <gtest/gtest.h>

namespace {

// A view of fixed minimum size that counts how often it is measured and laid out.
class CountingLeafView : public View, public GSSizedView {
    OBJECT_CLASS(CountingLeafView)
public:
    CountingLeafView() = default;
    explicit CountingLeafView(Size minimum) : minimum(minimum) {}

    Size minimumSizeForContent() override
    {
        ++measurements;
        return minimum;
    }
    // Counts the call even when the frame is unchanged, then passes it on so that the view really
    // moves.
    void setFrame(Rect frame) override
    {
        ++framesGiven;
        View::setFrame(frame);
    }

    Size minimum;
    int measurements = 0;
    int framesGiven = 0;
};

} // namespace

DEFINE_CLASS(CountingLeafView, View, );

namespace {

// Gives the field a text before it is measured, so its minimum size is taken with content in
// place.
Ref<TextField> fieldWithText(const char* text)
{
    auto field = make<TextField>();
    field->setStringValue(*String::withUTF8(text));
    return field;
}

class BoxViews : public ::testing::Test {
protected:
    void SetUp() override { ensureApplication(); }

    CountingLeafView& leaf(double width, double height)
    {
        // The vector owns a Ref to the leaf. When it grows it moves the Refs and not the views, so
        // references returned earlier stay valid.
        return *leaves.emplace_back(make<CountingLeafView>(makeSize(width, height)));
    }

    std::vector<Ref<CountingLeafView>> leaves;
};

TEST_F(BoxViews, AVerticalBoxGivesAllExtraHeightToItsExpandingLastChild)
{
    auto box = make<GSVBox>();
    auto first = fieldWithText("Name");
    auto second = fieldWithText("Street");
    auto scroll = make<ScrollView>();
    box->registerView(*first, GSAutoLayoutAlignExpand, GSAutoLayoutAlignMin);
    box->registerView(*second, GSAutoLayoutAlignExpand, GSAutoLayoutAlignMin);
    box->registerView(*scroll, GSAutoLayoutAlignExpand, GSAutoLayoutAlignExpand);
    // The fields' own heights depend on the font and style, so the expected frames are built from
    // what they measure and not from fixed numbers.
    auto firstSize = minimumSizeForContent(*first);
    auto secondSize = minimumSizeForContent(*second);
    ASSERT_GT(firstSize.height, 0);

    EXPECT_TRUE(box->isExpandableInDirection(GSLayoutVertical));
    // The origin of 5, 7 belongs to the box alone; the children's frames below are in the box's
    // own coordinates and start at 0, 0.
    box->setFrame(makeRect(5, 7, 300, 200));
    EXPECT_EQ(box->frame(), makeRect(5, 7, 300, 200));
    EXPECT_EQ(first->frame(), buckledRect(makeRect(0, 0, 300, firstSize.height)));
    EXPECT_EQ(second->frame(), buckledRect(makeRect(0, firstSize.height + 5, 300, secondSize.height)));
    // Two fields and two gaps of 5 lie above the scroll view. With fields 22 high it would start
    // at 54 and take the remaining 146 of the 200 points.
    double scrollTop = firstSize.height + secondSize.height + 10;
    EXPECT_EQ(scroll->frame(), buckledRect(makeRect(0, scrollTop, 300, 200 - scrollTop)));
    EXPECT_EQ(box->viewAtIndex(2), scroll.get());
    // An index past the last entry answers null, so callers can probe without knowing the count.
    EXPECT_EQ(box->viewAtIndex(3), nullptr);
}

TEST_F(BoxViews, AHorizontalBoxThatCannotGrowKeepsItsMinimumWidthInAWiderWindow)
{
    auto box = make<GSHBox>();
    auto ok = make<Button>();
    ok->setTitle(*String::withUTF8("OK"));
    auto cancel = make<Button>();
    cancel->setTitle(*String::withUTF8("Cancel"));
    box->registerView(*ok, GSAutoLayoutAlignMin, GSAutoLayoutAlignMin);
    box->registerView(*cancel, GSAutoLayoutAlignMin, GSAutoLayoutAlignMin);
    // The minimum is taken first and the window made to that size, so the box starts with no spare
    // room and the later growth is the only change.
    auto minimum = box->minimumSizeForContent();
    auto window = make<Window>(makeRect(0, 0, minimum.width, minimum.height), TitledWindowMask | ResizableWindowMask);
    window->setContentView(box.get());
    ASSERT_EQ(box->frame().size, minimum);

    // The window becomes 200 points wider than the box needs. Neither button expands, so the box
    // keeps its width instead of following its window.
    window->setContentSize(makeSize(minimum.width + 200, minimum.height + 50));
    EXPECT_EQ(box->frame().size.width, minimum.width);
    // The gap between the buttons is still 5, so the spare width was not spread between them
    // either.
    EXPECT_EQ(cancel->frame().origin.x, ok->frame().size.width + 5);
    EXPECT_FALSE(box->isExpandableInDirection(GSLayoutHorizontal));
}

TEST_F(BoxViews, BoxesHoldTheWholeFramesOfTheirButtonsToTheLastPoint)
{
    auto row = make<GSHBox>();
    auto column = make<GSVBox>();
    std::vector<Ref<Button>> buttons;
    // The titles run from one character to eleven, so the buttons differ widely in width. Their
    // order matters, since the buttons are sorted into boxes by position.
    for (const char* title : {"+", "-", "\u2191", "Refresh", "PNG", "PDF", "Restart UMN", "Restart OSM"}) {
        auto& button = buttons.emplace_back(make<Button>());
        button->setTitle(*String::withUTF8(title));
        // The first six buttons share the row. The last two are put straight into the column
        // below, under indexes 6 and 7.
        if (buttons.size() <= 6)
            row->registerView(*button, GSAutoLayoutAlignMin, GSAutoLayoutAlignMin);
    }
    column->registerView(*row, GSAutoLayoutAlignMin, GSAutoLayoutAlignMin);
    column->registerView(*buttons[6], GSAutoLayoutAlignMin, GSAutoLayoutAlignMin);
    column->registerView(*buttons[7], GSAutoLayoutAlignMin, GSAutoLayoutAlignMin);
    auto minimum = column->minimumSizeForContent();
    auto window = make<Window>(makeRect(0, 0, minimum.width, minimum.height), TitledWindowMask);
    window->setContentView(column.get());

    for (auto& button : buttons) {
        SCOPED_TRACE(button->title()->utf8());
        // Climbs from the button through its enclosing boxes and stops above the content view. A
        // button of the row is checked against the row and then against the column, so a row that
        // itself sticks out of the column is noticed as well.
        for (View* box = button->superview(); box && box != window->contentView()->superview(); box = box->superview()) {
            // The bounds are converted afresh for the box being checked, because the frames of
            // nested boxes are in different coordinates.
            Rect inner = button->convertRectToView(button->bounds(), box);
            Rect outer = box->bounds();
            EXPECT_TRUE(inner.minX() >= outer.minX() && inner.maxX() <= outer.maxX() && inner.minY() >= outer.minY()
                && inner.maxY() <= outer.maxY());
        }
    }
}

TEST_F(BoxViews, AnUnchangedFrameLaysOutOnlyAfterAnInvalidation)
{
    auto box = make<GSVBox>();
    auto& child = leaf(40, 20);
    box->registerView(child, GSAutoLayoutAlignExpand, GSAutoLayoutAlignExpand);
    // The first layout places the child once and measures it once; the later counts build on
    // these.
    box->setFrame(makeRect(0, 0, 100, 50));
    ASSERT_EQ(child.framesGiven, 1);
    ASSERT_EQ(child.measurements, 1);
    // The flag is cleared so that the next checks show whether setFrame itself asks for drawing.
    box->setNeedsDisplay(false);

    // The same frame with nothing invalidated must cost nothing: the child is not placed again and
    // the box is not marked for drawing.
    box->setFrame(makeRect(0, 0, 100, 50));
    EXPECT_EQ(child.framesGiven, 1);
    EXPECT_FALSE(box->needsDisplay());

    // Invalidating only marks the box. The child is measured and placed again when the next
    // setFrame arrives, and that call must not return early although the frame is the same.
    box->invalidateMinimumSizeForContent();
    EXPECT_TRUE(box->needsLayout());
    box->setFrame(makeRect(0, 0, 100, 50));
    EXPECT_EQ(child.framesGiven, 2);
    EXPECT_EQ(child.measurements, 2);
    EXPECT_TRUE(box->needsDisplay());
    EXPECT_FALSE(box->needsLayout());
}

TEST_F(BoxViews, KeyViewChainsFollowTheEntries)
{
    struct Case {
        const char* name;
        bool vertical;
        bool nested;
        bool closesLoop;
    };
    // A vbox links its last field back to the first, while an hbox leaves the end open. In the
    // nested case the outer vbox decides, and the loop closes around the inner hbox's fields too.
    for (const auto& test : {Case {"vbox", true, false, true}, Case {"hbox", false, false, false}, Case {"vbox of an hbox and a field", true, true, true}}) {
        SCOPED_TRACE(test.name);
        // Both branches are turned into the base type, because the conditional operator needs a
        // common type and the two Refs are of different classes.
        Ref<GSBoxView> box = test.vertical ? Ref<GSBoxView>(make<GSVBox>()) : Ref<GSBoxView>(make<GSHBox>());
        Ref<TextField> fields[3] = {make<TextField>(), make<TextField>(), make<TextField>()};
        if (test.nested) {
            auto line = make<GSHBox>();
            line->registerView(*fields[0], GSAutoLayoutAlignMin, GSAutoLayoutAlignMin);
            line->registerView(*fields[1], GSAutoLayoutAlignMin, GSAutoLayoutAlignMin);
            box->registerView(*line, GSAutoLayoutAlignMin, GSAutoLayoutAlignMin);
        } else {
            box->registerView(*fields[0], GSAutoLayoutAlignMin, GSAutoLayoutAlignMin);
            box->registerView(*fields[1], GSAutoLayoutAlignMin, GSAutoLayoutAlignMin);
        }
        box->registerView(*fields[2], GSAutoLayoutAlignMin, GSAutoLayoutAlignMin);

        // Only the outer box is asked, so the links inside the nested line have to come from this
        // one call.
        box->setupKeyViewChain();
        EXPECT_EQ(fields[0]->nextKeyView(), fields[1].get());
        EXPECT_EQ(fields[1]->nextKeyView(), fields[2].get());
        EXPECT_EQ(fields[2]->nextKeyView(), test.closesLoop ? fields[0].get() : nullptr);
        // The first and last key views are the fields themselves, also when the first entry is a
        // nested box. An enclosing box needs these ends to join its own chain.
        EXPECT_EQ(box->firstKeyView(), fields[0].get());
        EXPECT_EQ(box->lastKeyView(), fields[2].get());
    }
}

TEST_F(BoxViews, ReplacingAChildTakesItsEntryAndPlace)
{
    auto box = make<GSHBox>();
    auto& first = leaf(40, 20);
    auto& old = leaf(30, 20);
    auto& last = leaf(10, 20);
    for (View* child : std::initializer_list<View*> {&first, &old, &last})
        box->registerView(*child, GSAutoLayoutAlignMin, GSAutoLayoutAlignMin);
    // The frame is the exact minimum, 40 + 5 + 30 + 5 + 10 = 90, so the later change of size comes
    // from the replacement alone.
    box->setFrame(makeRect(0, 0, 90, 20));
    ASSERT_EQ(box->minimumSizeForContent(), makeSize(90, 20));

    auto& replacement = leaf(60, 30);
    // The replacement must take the old view's index both among the subviews and among the
    // entries. If the two lists drifted apart, drawing order and layout order would no longer
    // match.
    box->replaceSubView(old, replacement);
    EXPECT_EQ(old.superview(), nullptr);
    EXPECT_EQ(replacement.superview(), box.get());
    EXPECT_EQ(box->subviews().at(1).get(), &replacement);
    EXPECT_EQ(box->viewAtIndex(1), &replacement);
    EXPECT_TRUE(box->needsLayout());
    // The old frame is now too small, as the entries need 40 + 5 + 60 + 5 + 10 = 120 by 30, and
    // the box takes its minimum instead. The replacement starts at 45 and the last child moves to
    // 45 + 60 + 5 = 110.
    box->setFrame(makeRect(0, 0, 90, 20));
    EXPECT_EQ(box->frame().size, makeSize(120, 30));
    EXPECT_EQ(replacement.frame(), makeRect(45, 0, 60, 30));
    EXPECT_EQ(last.frame(), makeRect(110, 0, 10, 20));

    LogCapture log;
    // Asking to replace a view that is not in the box is logged and changes nothing. In particular
    // the offered view is not added, so it stays without a superview.
    auto& stranger = leaf(5, 5);
    box->replaceSubView(stranger, old);
    EXPECT_TRUE(log.containsText("not found in"));
    EXPECT_EQ(box->viewAtIndex(1), &replacement);
    EXPECT_EQ(old.superview(), nullptr);
}

TEST_F(BoxViews, ABoxTellsWhenItMovesToAWindow)
{
    auto box = make<GSVBox>();
    int moves = 0;
    // The observer is bound to this box as sender, so moves of other views to a window are not
    // counted.
    auto token = NotificationCenter::defaultCenter().observe(&GSViewDidMoveToWindowNotification, box.get(), [&](Notification&) { ++moves; });
    auto window = make<Window>(makeRect(0, 0, 100, 100), TitledWindowMask);
    window->setContentView(box.get());
    EXPECT_EQ(moves, 1);
    // The text of the name is pinned because observers that look the notification up by its string
    // depend on it; it differs in prefix from the constant.
    EXPECT_EQ(GSViewDidMoveToWindowNotification.utf8(), "NSViewDidMoveToWindowNotification");
}

TEST_F(BoxViews, ATitledBoxFitsAroundItsClientBox)
{
    // One client serves the three rounds, so a new box has to take it over from the box before.
    // Its leaf expands both ways, which is the answer a box gives when it is not told otherwise.
    auto client = make<GSVBox>();
    client->registerView(leaf(80, 40), GSAutoLayoutAlignExpand, GSAutoLayoutAlignExpand);
    struct Case {
        const char* name;
        std::optional<bool> resizable;
        bool expandable;
    };
    // An unset value means setResizable is never called, which is not the same as calling it with
    // false: only then does the client's own answer count.
    for (const auto& test : {Case {"left to the client", std::nullopt, true}, Case {"resizable no", false, false}, Case {"resizable yes", true, true}}) {
        SCOPED_TRACE(test.name);
        auto box = make<GSBox>();
        box->setTitlePosition(NoTitle);
        box->setBorderType(1);
        box->setClientView(client.get());
        if (test.resizable)
            box->setResizable(*test.resizable);
        // One point of border and five of margin on every side.
        EXPECT_EQ(box->minimumSizeForContent(), makeSize(92, 52));
        EXPECT_EQ(box->expandabilityInDirection(GSLayoutHorizontal), test.expandable);
        EXPECT_EQ(box->expandabilityInDirection(GSLayoutVertical), test.expandable);
    }
}

// A client that knows no minimum size is measured as it is, also from a box still smaller than its
// own border and margins, and nothing moves.
TEST_F(BoxViews, ATitledBoxFitsAroundAPlainClientFromAnyFrame)
{
    auto box = make<GSBox>();
    box->setTitlePosition(NoTitle);
    box->setBorderType(1);
    auto client = make<View>();
    box->setClientView(client.get());
    // The client gets its size after it is put into the box, so this is the size found when the
    // box is asked for its minimum.
    client->setFrame(makeRect(0, 0, 60, 20));
    // Cleared so that the check at the end shows whether measuring alone marks the box for
    // drawing.
    box->setNeedsDisplay(false);
    ASSERT_EQ(box->frame().size, makeSize(0, 0));

    // The client's 60 by 20 plus 6 on either side make 72 by 32. The box is still 0 by 0, so a sum
    // that started from its current frame would go wrong here.
    EXPECT_EQ(box->minimumSizeForContent(), makeSize(72, 32));
    EXPECT_EQ(box->frame().size, makeSize(0, 0));
    EXPECT_EQ(client->frame(), makeRect(0, 0, 60, 20));
    EXPECT_FALSE(box->needsDisplay());
}

TEST_F(BoxViews, AContentViewTakesItsFirstSubviewsSize)
{
    auto content = make<GSMarkupBoxContentView>();
    // Without a subview there is nothing to measure, and the view falls back to 50 by 50.
    content->sizeToFit();
    EXPECT_EQ(content->frame().size, makeSize(50, 50));
    auto& child = leaf(1, 1);
    // The frame is deliberately unlike the leaf's minimum of 1 by 1, to show that the current
    // frame counts. The origin is not added either: the result is 70 by 30, not 73 by 34.
    child.setFrame(makeRect(3, 4, 70, 30));
    content->addSubview(child);
    content->sizeToFit();
    EXPECT_EQ(content->frame().size, makeSize(70, 30));
    EXPECT_EQ(child.frame(), makeRect(3, 4, 70, 30));
    EXPECT_TRUE(content->autoresizesSubviews());
}

// The nested content of a window: a vbox with margin of an hbox (label and growing field), a grid
// of two rows whose middle column grows, and a growing list. The frames are those of the layout
// model's arithmetic for the same tree.
TEST_F(BoxViews, ANestedWindowContentLaysOutAtTwoSizesMeasuringEachLeafOncePerInvalidation)
{
    auto content = make<GSVBox>();
    content->setHasWindowMargin(true);
    auto line = make<GSHBox>();
    auto& label = leaf(40, 20);
    auto& field = leaf(100, 22);
    line->registerView(label, GSAutoLayoutAlignMin, GSAutoLayoutAlignCenter);
    line->registerView(field, GSAutoLayoutAlignExpand, GSAutoLayoutAlignCenter);
    auto grid = make<GSGrid>();
    auto first = make<GSGridRow>();
    auto second = make<GSGridRow>();
    // The rows are 130 points wide at least, 30 + 5 + 40 + 5 + 50. The fifth leaf spans the last
    // two columns and needs 60 of the 95 points there, so it widens neither.
    CountingLeafView* cells[5] = {&leaf(30, 20), &leaf(40, 20), &leaf(50, 20), &leaf(20, 10), &leaf(60, 20)};
    first->registerView(*cells[0], GSAutoLayoutAlignMin, GSAutoLayoutAlignMin);
    first->registerView(*cells[1], GSAutoLayoutAlignExpand, GSAutoLayoutAlignMin);
    first->registerView(*cells[2], GSAutoLayoutAlignMin, GSAutoLayoutAlignMin);
    second->registerView(*cells[3], GSAutoLayoutAlignMin, GSAutoLayoutAlignMin);
    second->registerView(*cells[4], GSAutoLayoutAlignExpand, GSAutoLayoutAlignMin);
    grid->registerView(*first, GSAutoLayoutAlignMin, GSAutoLayoutAlignMin);
    grid->registerView(*second, GSAutoLayoutAlignMin, GSAutoLayoutAlignMin);
    auto& list = leaf(80, 60);
    content->registerView(*line, GSAutoLayoutAlignExpand, GSAutoLayoutAlignMin);
    content->registerView(*grid, GSAutoLayoutAlignExpand, GSAutoLayoutAlignMin);
    content->registerView(list, GSAutoLayoutAlignExpand, GSAutoLayoutAlignExpand);
    // Goes through every leaf the test made, so one that is measured twice, or not at all, is
    // reported by its minimum size.
    auto expectMeasured = [&](int times) {
        for (auto& each : leaves)
            EXPECT_EQ(each->measurements, times) << each->minimum.width << "x" << each->minimum.height;
    };

    // The window is just the minimum. Across, the line's 40 + 5 + 100 = 145 is the widest entry,
    // plus 10 of margin on either side; down, it is 10 + 22 + 5 + 45 + 5 + 60 + 10 = 157.
    auto window = make<Window>(makeRect(0, 0, 165, 157), TitledWindowMask | ResizableWindowMask);
    window->setContentView(content.get());
    EXPECT_EQ(content->frame(), makeRect(0, 0, 165, 157));
    EXPECT_EQ(field.frame(), makeRect(45, 0, 100, 22));
    EXPECT_EQ(grid->frame(), makeRect(10, 37, 145, 45));
    EXPECT_EQ(second->frame(), makeRect(0, 25, 145, 20));
    // The grid needs 130 and gets 145, so the middle column grows from 40 to 55. The spanning cell
    // then covers 55 + 5 + 50 = 110.
    EXPECT_EQ(cells[1]->frame(), makeRect(35, 0, 55, 20));
    EXPECT_EQ(cells[4]->frame(), makeRect(35, 0, 110, 20));
    EXPECT_EQ(list.frame(), makeRect(10, 87, 145, 60));
    // The column widths reported are the minimum ones and do not take on the 15 points given out
    // by the layout.
    EXPECT_EQ(grid->columnWidths(), (std::vector<float> {30, 40, 50}));
    expectMeasured(1);

    // Invalidating the outermost box must reach the leaves through the line, the grid and its
    // rows, or their counts would stay at 1.
    content->invalidateMinimumSizeForContent();
    window->setContentSize(makeSize(265, 257));
    EXPECT_EQ(content->frame(), makeRect(0, 0, 265, 257));
    EXPECT_EQ(line->frame(), makeRect(10, 10, 245, 22));
    EXPECT_EQ(field.frame(), makeRect(45, 0, 200, 22));
    EXPECT_EQ(grid->frame(), makeRect(10, 37, 245, 45));
    // The grid now has 245 - 130 = 115 to spare, so the middle column is 155 wide and the last one
    // starts at 35 + 155 + 5 = 195.
    EXPECT_EQ(cells[1]->frame(), makeRect(35, 0, 155, 20));
    EXPECT_EQ(cells[2]->frame(), makeRect(195, 0, 50, 20));
    EXPECT_EQ(cells[4]->frame(), makeRect(35, 0, 210, 20));
    EXPECT_EQ(list.frame(), makeRect(10, 87, 245, 160));
    expectMeasured(2);

    // A new size without an invalidation is laid out from the remembered minimums. The list gets
    // 300 - 87 - 10 = 203 points of height and no leaf is measured again.
    window->setContentSize(makeSize(300, 300));
    EXPECT_EQ(list.frame(), makeRect(10, 87, 280, 203));
    expectMeasured(2);
}

} // namespace
