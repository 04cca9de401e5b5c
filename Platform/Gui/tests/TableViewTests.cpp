/*
 * Drives a table in a shown window with posted mouse and key input, then checks what it asks of
 * its data source and what it selects, draws, edits and announces. Each test builds a TableWindow
 * of its own, whose source records the questions, edits and header clicks that the expectations
 * are compared with. Posted events wait until they are delivered, so the click helpers deliver
 * them before a test reads any state. Drawing is checked by caching a view into a bitmap and
 * reading its pixels, and what was asked while drawing by clearing the record just before.
 */
#include "ControlsTestSupport.h"
#include "GuiTestSupport.h"
#include "ListsTestSupport.h"

#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Notifications/NotificationCenter.h"
#include "Platform/Core/Values/Number.h"
#include "Platform/Core/Values/String.h"
#include "Platform/Gui/Controls/Cell.h"
#include "Platform/Gui/Controls/TextField.h"
#include "Platform/Graphics/Images/BitmapImageRep.h"
#include "Platform/Gui/Lists/TableHeaderView.h"

#include <gtest/gtest.h>

#include <array>
#include <set>

namespace {

// Delivers the events before returning, so a caller can check the selection or the delegate's
// records on its next line. The modifiers go with the press and the release alike, as when a key
// is held through the whole click.
void click(TableWindow& list, std::pair<double, double> point, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    postMousePress(*list.window, point.first, point.second, Qt::LeftButton, modifiers);
    postMouseRelease(*list.window, point.first, point.second, Qt::LeftButton, modifiers);
    deliverPostedInput();
}

// Posts both clicks at one point before delivering anything, so nothing runs between them that
// could keep the second press from counting as the second half of a double click.
void doubleClick(TableWindow& list, std::pair<double, double> point)
{
    postMousePress(*list.window, point.first, point.second);
    postMouseRelease(*list.window, point.first, point.second);
    postMousePress(*list.window, point.first, point.second);
    postMouseRelease(*list.window, point.first, point.second);
    deliverPostedInput();
}

// Callers check the outcome right after this returns, without delivering anything themselves. Text
// posted just before is handled first: "42" followed by Return is expected as a single edit of
// "42".
void press(TableWindow& list, int key)
{
    pressKey(*list.window, key);
}

// Dark pixels at the right end of a column's title, where the sort indicator is drawn.
int darkPixelsAtTitleEnd(TableWindow& list, long column)
{
    TableHeaderView& header = *list.table->headerView();
    // The header draws itself into a bitmap of its own bounds, so the title's rectangle can be
    // used as pixel positions without converting it.
    Ref<BitmapImageRep> bitmap = header.bitmapImageRepForCachingDisplayInRect(header.bounds());
    header.cacheDisplayInRect(header.bounds(), *bitmap);
    Rect title = header.headerRectOfColumn(column);
    int dark = 0;
    // Scans twelve columns, from 14 to 3 pixels before the title's end: a title that ends at 300
    // is read from 286 to 297. The outermost two pixels are left out so that a line along the edge
    // does not count.
    for (auto x = static_cast<size_t>(title.maxX() - 14); x < static_cast<size_t>(title.maxX() - 2); ++x) {
        // The margin is added to y instead of taken from the height, because an unsigned height
        // below 2 would wrap to a huge bound.
        for (size_t y = 2; y + 2 < static_cast<size_t>(title.size.height); ++y) {
            std::array<unsigned, 4> samples {};
            bitmap->getPixel(samples, x, y);
            // Red alone stands for brightness. The alpha test keeps undrawn, transparent pixels
            // out, whose colour samples may be 0 and would pass for black.
            dark += samples[0] < 128 && samples[3] > 0 ? 1 : 0;
        }
    }
    return dark;
}

// Drops the column of each question, so a row asked for in five columns appears once. The source's
// record is not cleared here; a test clears it before the drawing it wants to look at.
std::set<long> rowsAsked(const CountingRows& source)
{
    std::set<long> rows;
    for (const auto& question : source.valueQuestions)
        rows.insert(question.first);
    return rows;
}

// The end is exclusive: first 50000 and count 40 give 50000 to 50039, and a count of 0 gives an
// empty set.
std::set<long> rangeOfRows(long first, long count)
{
    std::set<long> rows;
    for (long row = first; row < first + count; ++row)
        rows.insert(row);
    return rows;
}

} // namespace

TEST(TableViews, ARedrawAsksEachVisibleCellOnceAndTheRowCountOncePerReload)
{
    TableWindow list(100000, 5, 40);
    // Building the window has already asked for the row count once. This counter is never reset,
    // so the 2 expected further down is this question plus the one made by the reload.
    EXPECT_EQ(list.source->rowCountQuestions, 1);

    // Forgets what was asked while the window was set up, so that the 200 below is one drawing of
    // 40 visible rows by 5 columns.
    list.source->valueQuestions.clear();
    list.table->display();
    EXPECT_EQ(list.source->valueQuestions.size(), 200u);
    // The record keeps repeats and the set does not. Both having 200 entries proves that no row
    // and column pair was asked for twice.
    std::set<std::pair<long, std::string>> distinct(list.source->valueQuestions.begin(), list.source->valueQuestions.end());
    EXPECT_EQ(distinct.size(), 200u) << "no cell is asked twice";
    EXPECT_EQ(rowsAsked(*list.source), rangeOfRows(0, 40));

    // Scrolls exactly to the top of row 50000, so no row is cut at the upper or lower edge and 40
    // rows show; half a row further, 41 would.
    list.scrollView->contentView().scrollToPoint(Point {0, 50000 * TableWindow::RowStride});
    list.source->valueQuestions.clear();
    list.table->display();
    EXPECT_EQ(rowsAsked(*list.source), rangeOfRows(50000, 40));
    EXPECT_EQ(list.source->valueQuestions.size(), 200u);

    // The source shrinks while the table is still scrolled to row 50000. The table has to take the
    // new count and leave its old position before it draws, or it would ask for rows past the
    // third.
    list.source->rows = 3;
    list.table->reloadData();
    list.table->display();
    EXPECT_EQ(list.source->rowCountQuestions, 2);
    EXPECT_EQ(list.source->questionsBeyondRows, 0);
    EXPECT_EQ(list.table->numberOfRows(), 3);
}

// A million rows are longer than any Qt widget may be: the last ones still scroll into view and
// show, drawn where the rows stand.
TEST(TableViews, AMillionRowsScrollToTheirLastRowWhichShows)
{
    constexpr long rows = 1000000;
    TableWindow list(rows, 2, 10);
    list.table->scrollRowToVisible(rows - 1);
    // Cleared after the scroll and before the drawing, so that the rows found below are those the
    // drawing needed.
    list.source->valueQuestions.clear();

    // The whole content view is drawn, not the table alone, because the test is about where the
    // rows land in the window after scrolling.
    View& content = *list.window->contentView();
    Ref<BitmapImageRep> bitmap = content.bitmapImageRepForCachingDisplayInRect(content.bounds());
    content.cacheDisplayInRect(content.bounds(), *bitmap);
    std::set<long> asked = rowsAsked(*list.source);
    EXPECT_TRUE(asked.count(rows - 1)) << "the last row is drawn";
    // Ten rows fit, so the last screenful is rows 999990 to 999999.
    EXPECT_EQ(asked, rangeOfRows(rows - 10, 10)) << "the rows shown, no others";

    // The last row's text lies in the window's bottom row, above the scroller's end: ink there.
    auto inkInRow = [&](double top) {
        int ink = 0;
        // Two pixels are left off at the top and bottom of the row, which keeps ink of the
        // neighbouring rows out of the count.
        for (size_t y = static_cast<size_t>(top) + 2; y < static_cast<size_t>(top + TableWindow::RowStride) - 2; ++y) {
            for (size_t x = 4; x < 200; ++x) {
                std::array<unsigned, 4> samples {};
                bitmap->getPixel(samples, x, y);
                ink += samples[0] < 100 && samples[3] > 0 ? 1 : 0;
            }
        }
        return ink;
    };
    // Measured from the top of the bitmap: below the header come nine full rows, and the tenth is
    // the last one visible.
    double bottomRow = TableHeaderView::Height + 9 * TableWindow::RowStride;
    EXPECT_GT(inkInRow(bottomRow), 10) << "the last row shows its text";
    // Here y counts from the bottom of the window, so 10 lies just inside the lowest row. The null
    // view means that the point is given in window coordinates.
    EXPECT_EQ(list.table->rowAtPoint(list.table->convertPointFromView(makePoint(100, 10), nullptr)), rows - 1)
        << "the bottom of the window is the last row";
}

TEST(TableViews, ClicksSelectRowsByTheListRules)
{
    struct Click {
        long row; // -1: below the rows
        Qt::KeyboardModifiers modifiers;
        std::set<long> expected;
    };
    // The flag "empty" says whether an empty selection is allowed, not how the case begins; the
    // clicks run in order on one table, so each expected set builds on the one before.
    struct Case {
        const char* name;
        bool multiple;
        bool empty;
        std::vector<Click> clicks;
    };
    const Qt::KeyboardModifiers command = Qt::ControlModifier; // Ctrl is Command on this desktop
    // In the first case the plain click on 2 sets the anchor, shift on 5 fills 2 to 5, command
    // takes out 4 and adds 7, and the plain click on 1 replaces everything. Where an empty
    // selection is refused, neither command on the one selected row nor a click below the rows
    // clears it.
    const std::vector<Case> cases {
        {"shift extends from the anchor, command toggles", true, true,
            {{2, Qt::NoModifier, {2}}, {5, Qt::ShiftModifier, {2, 3, 4, 5}}, {4, command, {2, 3, 5}}, {7, command, {2, 3, 5, 7}},
                {1, Qt::NoModifier, {1}}}},
        {"single selection replaces", false, true, {{2, Qt::NoModifier, {2}}, {5, Qt::ShiftModifier, {5}}, {6, command, {6}}}},
        {"an empty selection is refused", false, false, {{3, Qt::NoModifier, {3}}, {3, command, {3}}, {-1, Qt::NoModifier, {3}}}},
        {"an empty selection is allowed", true, true, {{3, Qt::NoModifier, {3}}, {3, command, {}}, {4, Qt::NoModifier, {4}}, {-1, Qt::NoModifier, {}}}},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        // Room for 15 rows with 10 in the source leaves five empty row heights at the bottom,
        // which the click below the rows needs.
        TableWindow list(10, 5, 15);
        list.table->setAllowsMultipleSelection(test.multiple);
        list.table->setAllowsEmptySelection(test.empty);
        int selectionChanges = 0;
        // Registered after the two settings, so that what is counted comes from the clicks. Naming
        // the table as the sender leaves out notifications of other tables.
        ObserverToken observer = NotificationCenter::defaultCenter().observe(
            &TableViewSelectionDidChangeNotification, list.table.get(), [&](Notification&) { ++selectionChanges; });
        int expectedChanges = 0;
        std::set<long> before;
        long columnForClick = 0;
        for (const Click& step : test.clicks) {
            // Each click in another column, so that two clicks on a row never make a double click.
            long column = columnForClick++ % 5;
            // A step below the rows has no cell, so row 0 lends it the x of the column. Its y is
            // then replaced by 12.5 rows under the header, in the middle of the empty part between
            // rows 10 and 15.
            auto point = list.cellPoint(column, std::max(0L, step.row));
            if (step.row < 0)
                point.second = TableHeaderView::Height + 12.5 * TableWindow::RowStride;
            click(list, point, step.modifiers);
            EXPECT_EQ(list.table->selectedRowIndexes(), step.expected) << "after a click on row " << step.row;
            // A click that leaves the set as it was must not notify: {3}, {3}, {3} from nothing is
            // one change, while {3}, {}, {4}, {} is four.
            expectedChanges += step.expected != before ? 1 : 0;
            before = step.expected;
        }
        EXPECT_EQ(selectionChanges, expectedChanges) << "one notification per change, none without one";
    }
}

TEST(TableViews, WideningTheTableWidensOnlyTheLastColumn)
{
    // Both styles must give the same result, since under the uniform style too the last column is
    // the one whose mask lets it follow the table.
    for (int style : {TableViewUniformColumnAutoresizingStyle, TableViewLastColumnOnlyAutoresizingStyle}) {
        TableWindow list(10, 5, 10);
        list.table->setColumnAutoresizingStyle(style);
        // As the markup builds its columns: all by the user, the last one also with the table.
        for (const Ref<TableColumn>& column : list.table->tableColumns())
            column->setResizingMask(TableColumnUserResizingMask);
        list.table->tableColumns().back()->setResizingMask(TableColumnUserResizingMask | TableColumnAutoresizingMask);
        // Read after the style and the masks are set, so that a width they might change is not
        // mistaken for an effect of the resize.
        std::vector<double> before;
        for (const Ref<TableColumn>& column : list.table->tableColumns())
            before.push_back(column->width());

        Size content = list.window->contentView()->frame().size;
        list.window->setContentSize(Size {content.width + 100, content.height});
        // Stops before the last column, which is checked on its own. Adding to the index rather
        // than subtracting from the unsigned size keeps an empty list from wrapping the bound.
        for (size_t index = 0; index + 1 < before.size(); ++index)
            EXPECT_EQ(list.table->tableColumns()[index]->width(), before[index]) << "column " << index << ", style " << style;
        EXPECT_EQ(list.table->tableColumns().back()->width(), before.back() + 100) << "style " << style;
        EXPECT_EQ(list.table->frame().size.width, TableWindow::Width + 100);
    }
}

// A list on a page not yet shown is laid out at no height first; shown, its titles are whole again.
TEST(TableViews, TheTitlesKeepTheirHeightAfterTheListWasLaidOutWithoutRoom)
{
    TableWindow list(10, 3, 10);
    // A copy, not a reference, because the next line changes the scroll view's frame and the
    // original is needed to restore it.
    const Rect frame = list.scrollView->frame();
    list.scrollView->setFrame(makeRect(frame.origin.x, frame.origin.y, frame.size.width, 0));
    EXPECT_EQ(list.table->headerView()->frame().size.height, 0);
    list.scrollView->setFrame(frame);
    // A height scaled from the previous one could never grow back from 0, so the header must take
    // its height anew from the constant.
    EXPECT_EQ(list.table->headerView()->frame().size.height, TableHeaderView::Height);
}

TEST(TableViews, AMovedColumnPostsBothIndexesFromCodeAndFromItsTitle)
{
    TableWindow list(10, 5, 10);
    std::vector<std::pair<long long, long long>> moves;
    ObserverToken observer = NotificationCenter::defaultCenter().observe(&TableViewColumnDidMoveNotification, list.table.get(), [&](Notification& note) {
        // Both entries have to be present as Numbers, since the result of the cast is used without
        // a check.
        auto index = [&](const char* key) { return as<Number>(note.userInfo()->objectForKey(*String::withUTF8(key)))->longLongValue(); };
        moves.emplace_back(index("NSOldColumn"), index("NSNewColumn"));
    });
    list.table->moveColumn(1, 3);
    // The new index is the place after the column was taken out: A B C D E becomes A C D B E, with
    // B at 3.
    EXPECT_EQ(moves, (std::vector<std::pair<long long, long long>> {{1, 3}}));
    EXPECT_EQ(as<String>(list.table->tableColumns()[3]->identifier())->utf8(), "B");

    // Dragging the first title past the middle of the second moves it there.
    auto start = list.titlePoint(0);
    auto end = list.titlePoint(1);
    postMousePress(*list.window, start.first, start.second);
    // The move names the left button as held, which makes it a drag. Ending 10 pixels past the
    // second title's point takes A beyond C's middle, and the order becomes C A D B E.
    postMouseMove(*list.window, end.first + 10, end.second, Qt::LeftButton);
    postMouseRelease(*list.window, end.first + 10, end.second);
    deliverPostedInput();
    EXPECT_EQ(moves.back(), (std::pair<long long, long long> {0, 1}));
    EXPECT_EQ(as<String>(list.table->tableColumns()[1]->identifier())->utf8(), "A");
    // The drag also begins with a press and ends with a release in the header, so it must not be
    // reported as a click on a title as well.
    EXPECT_TRUE(list.source->clickedColumns.empty()) << "a move is no click";
}

TEST(TableViews, AHeaderClickReachesTheDelegateAndTurnsTheIndicator)
{
    TableWindow list(10, 5, 10);
    TableColumn* third = list.table->tableColumns()[2].get();
    // The zero shows that the title's own text does not reach the scanned strip, so dark pixels
    // found there after the click come from the indicator.
    EXPECT_EQ(darkPixelsAtTitleEnd(list, 2), 0);
    click(list, list.titlePoint(2));
    EXPECT_GT(darkPixelsAtTitleEnd(list, 2), 10) << "the indicator is drawn";
    EXPECT_EQ(list.source->clickedColumns, (std::vector<std::string> {"C"}));
    EXPECT_EQ(list.table->highlightedTableColumn(), third);
    EXPECT_EQ(list.table->sortIndicatorInTableColumn(*third), TableSortIndicatorAscending);

    // Far enough from the first click not to make a double click.
    auto again = list.titlePoint(2);
    click(list, {again.first + 20, again.second});
    EXPECT_EQ(list.table->sortIndicatorInTableColumn(*third), TableSortIndicatorDescending);
    // A click on another title takes the indicator off the third column, after its two clicks gave
    // ascending and then descending.
    click(list, list.titlePoint(0));
    EXPECT_EQ(list.table->sortIndicatorInTableColumn(*third), TableSortIndicatorNone);
    EXPECT_EQ(list.source->clickedColumns, (std::vector<std::string> {"C", "C", "A"}));
}

TEST(TableViews, EditingInPlaceWritesOnceOnReturnAndNothingOnEscape)
{
    TableWindow list(10, 5, 10);
    // Points are given as column, then row: this is column B in row 4, which the source shows as
    // "r4cB".
    doubleClick(list, list.cellPoint(1, 4));
    ASSERT_NE(list.table->editingField(), nullptr);
    EXPECT_EQ(list.table->editedRow(), 4);
    EXPECT_EQ(list.table->editingField()->stringValue()->utf8(), "r4cB");
    // The typed text replaces the cell's text instead of joining it, so the edit is "42" and not
    // "r4cB42". The source records it as value, column and row.
    postText(*list.window, "42");
    press(list, Qt::Key_Return);
    EXPECT_EQ(list.source->edits, (std::vector<std::string> {"42 B 4"}));
    EXPECT_EQ(list.table->editingField(), nullptr);
    EXPECT_EQ(list.window->firstResponder(), list.table.get());

    doubleClick(list, list.cellPoint(2, 5));
    ASSERT_NE(list.table->editingField(), nullptr);
    postText(*list.window, "7");
    press(list, Qt::Key_Escape);
    EXPECT_EQ(list.table->editingField(), nullptr);
    // The record was not cleared, so the one entry is still the edit from Return.
    EXPECT_EQ(list.source->edits.size(), 1u) << "Escape writes nothing";
}

TEST(TableViews, AnEditUnderWayIsWrittenBeforeAReloadOrASelectionChange)
{
    TableWindow list(10, 5, 10);
    doubleClick(list, list.cellPoint(0, 2));
    postText(*list.window, "x");
    // The reload below is a direct call that does not wait for posted events. Without this
    // delivery the "x" would not yet be in the field when the reload takes the edit.
    deliverPostedInput();
    list.table->reloadData();
    EXPECT_EQ(list.source->edits, (std::vector<std::string> {"x A 2"}));

    doubleClick(list, list.cellPoint(3, 6));
    postText(*list.window, "y");
    deliverPostedInput();
    // The click has two effects that must both arrive: the open edit is written to row 6, and then
    // row 8 becomes the selection.
    click(list, list.cellPoint(1, 8));
    EXPECT_EQ(list.source->edits.back(), "y D 6");
    EXPECT_EQ(list.table->selectedRowIndexes(), (std::set<long> {8}));

    // Tab takes the edit and moves to the next editable column; a column that is not editable is
    // skipped.
    list.table->tableColumns()[2]->setEditable(false);
    doubleClick(list, list.cellPoint(1, 3));
    postText(*list.window, "z");
    press(list, Qt::Key_Tab);
    EXPECT_EQ(list.source->edits.back(), "z B 3");
    // The edit was in column 1 and column 2 is closed to editing, so Tab lands in column 3.
    EXPECT_EQ(list.table->editedColumn(), 3);
    // Ends the edit that Tab opened, so the window does not go away with one under way.
    press(list, Qt::Key_Escape);
}

TEST(TableViews, ADoubleClickOnAColumnThatIsNotEditableSendsTheDoubleAction)
{
    TableWindow list(10, 5, 10);
    list.table->tableColumns()[0]->setEditable(false);
    auto target = make<ActionRecorder>();
    list.table->setTarget(target.get());
    list.table->setDoubleAction(Selector("takeAction:"));
    doubleClick(list, list.cellPoint(0, 3));
    EXPECT_EQ(list.table->editingField(), nullptr);
    EXPECT_EQ(list.table->clickedRow(), 3);
    // One entry for two clicks: the double action is sent once, with the table as its sender.
    EXPECT_EQ(target->senders, (std::vector<Object*> {list.table.get()}));
}

// A click on a check box of an editable column turns the row's value on; a check box of a column
// that is not editable, and a text cell, take a click as a selection only.
TEST(TableViews, AClickOnACheckBoxOfAnEditableColumnTurnsItsValue)
{
    struct Case {
        const char* name;
        bool checkBox;
        bool editable;
        std::vector<std::string> edits;
    };
    // The expected "1 B 2" is the new value, the column and the row. That row is the starting
    // value below, so the first case has to stay first.
    const std::vector<Case> cases {
        {"a check box of an editable column", true, true, {"1 B 2"}},
        {"a check box of a column that is not editable", true, false, {}},
        {"a text cell of an editable column", false, true, {}},
    };
    // Each case clicks another row, so that two cases' clicks never make a double click.
    long row = 2;
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        TableWindow list(10, 5, 10);
        TableColumn& column = *list.table->tableColumns()[1];
        // Without this the column keeps its usual text cell, which is what the third case needs.
        if (test.checkBox) {
            auto cell = make<ButtonCell>();
            cell->setButtonType(SwitchButton);
            column.setDataCell(cell.get());
        }
        column.setEditable(test.editable);
        click(list, list.cellPoint(1, row));
        EXPECT_EQ(list.source->edits, test.edits);
        EXPECT_EQ(list.table->selectedRowIndexes(), (std::set<long> {row}));
        // Moves on after the selection check, which still needs the row clicked; the cases use
        // rows 2, 4 and 6.
        row += 2;
        EXPECT_EQ(list.table->editingField(), nullptr);
    }
}

// A horizontal scroller shows only while the columns are wider than the table's visible width;
// without it the rows reach down to the scroll view's bottom.
TEST(TableViews, AHorizontalScrollerShowsOnlyWhenTheColumnsDoNotFit)
{
    TableWindow list(100, 2, 10);
    // Allows the scroller without showing it; it stays hidden until the columns are too wide.
    list.scrollView->setHasHorizontalScroller(true);
    ClipView& clip = list.scrollView->contentView();
    const double fullHeight = list.scrollView->frame().size.height - TableHeaderView::Height;
    // The window's bottom band right of the texts, where a horizontal scroller would be: the rows'
    // white, or the scroller's grey.
    auto bottomBandIsWhite = [&] {
        View& content = *list.window->contentView();
        // The band starts 3 above the window's bottom and is 6 less than a scroller's width high,
        // so it stays 3 away from both edges of a scroller there.
        Rect band = makeRect(400, 3, 80, Scroller::Width - 6);
        Ref<BitmapImageRep> bitmap = content.bitmapImageRepForCachingDisplayInRect(band);
        content.cacheDisplayInRect(band, *bitmap);
        std::array<unsigned, 4> pixel {};
        for (size_t y = 0; y < bitmap->pixelsHigh(); ++y) {
            for (size_t x = 0; x < bitmap->pixelsWide(); ++x) {
                bitmap->getPixel(pixel, x, y);
                // One pixel darker than 245 in any colour is enough to say that the band is not
                // plain white.
                if (pixel[0] < 245 || pixel[1] < 245 || pixel[2] < 245)
                    return false;
            }
        }
        return true;
    };
    EXPECT_TRUE(list.scrollView->horizontalScroller()->isHidden()) << "the columns fill the width exactly";
    EXPECT_EQ(clip.frame().size.height, fullHeight);
    EXPECT_TRUE(bottomBandIsWhite());

    // The first column alone now fills the visible width, so the second one no longer fits beside
    // it.
    list.table->tableColumns()[0]->setWidth(TableWindow::Width);
    list.table->tile();
    EXPECT_FALSE(list.scrollView->horizontalScroller()->isHidden()) << "a column grew past the width";
    // The scroller takes its thickness from the rows' visible height, not from the header or the
    // scroll view's frame.
    EXPECT_EQ(clip.frame().size.height, fullHeight - Scroller::Width);
    EXPECT_FALSE(bottomBandIsWhite());
}
