/*
 * Posts mouse clicks to an FBBrowser in a shown window and counts the actions its target receives.
 * FruitColumn supplies two rows, and the browser is given a plain, a double and a Shift-double
 * action. The clicks go first to a target that answers all three and then to one that lacks the
 * last, so the difference in counts shows what the browser does when its target has no such
 * method. Counts add up over the clicks on one target, so the order of the clicks matters.
 */
#include "DesktopTestSupport.h"

#include "Appterra/Desktop/Browsers/FBBrowser.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Values/String.h"
#include "Platform/Gui/Controls/Matrix.h"
#include "Platform/Gui/Windows/Window.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace {

// One column of two leaves.
class FruitColumn : public Object, public BrowserDelegate {
    OBJECT_CLASS(FruitColumn)
public:
    // Columns after the first are empty, so the browser has one level and its path one component.
    long browserNumberOfRowsInColumn(Browser*, long column) override { return column == 0 ? 2 : 0; }
    void browserWillDisplayCellAtRowColumn(Browser*, Cell* cell, long row, long) override
    {
        cell->setTitle(*String::withUTF8(row == 0 ? "Apple" : "Pear"));
        static_cast<BrowserCell*>(cell)->setLeaf(true);
    }
};

// Counts the browser's actions: the plain, the double and (when it answers it) the Shift-double one.
class BrowserActionCounter : public Object {
    OBJECT_CLASS(BrowserActionCounter)
public:
    void clicked(Object*) { ++clicks; }
    void doubleClicked(Object*) { ++doubleClicks; }
    int clicks = 0;
    int doubleClicks = 0;
};

// Adds the Shift-double method to the two it inherits. The base class does not register it and so
// serves as the target lacking the action.
class ShiftDoubleClickCounter : public BrowserActionCounter {
    OBJECT_CLASS(ShiftDoubleClickCounter)
public:
    void shiftDoubleClicked(Object* sender) { shiftSenders.push_back(sender); }
    std::vector<Object*> shiftSenders;
};

} // namespace

DEFINE_CLASS(FruitColumn, Object, c.adopts<BrowserDelegate>(););
DEFINE_CLASS(BrowserActionCounter, Object,
    c.method("browserClicked:", &BrowserActionCounter::clicked);
    c.method("browserDoubleClicked:", &BrowserActionCounter::doubleClicked););
DEFINE_CLASS(ShiftDoubleClickCounter, BrowserActionCounter,
    c.method("browserShiftDoubleClicked:", &ShiftDoubleClickCounter::shiftDoubleClicked););

TEST(FBBrowser, AShiftDoubleClickSendsOnlyItsOwnActionAndOnlyToATargetAnsweringIt)
{
    desktopApplication();
    auto window = makeShownWindow(makeRect(100, 100, 300, 200));
    auto browser = make<FBBrowser>(makeRect(0, 0, 300, 200));
    auto delegate = make<FruitColumn>();
    browser->setDelegate(delegate.get());
    browser->setAction(Selector("browserClicked:"));
    browser->setDoubleAction(Selector("browserDoubleClicked:"));
    browser->setShiftDoubleAction(Selector("browserShiftDoubleClicked:"));
    window->contentView()->addSubview(*browser);
    browser->loadColumnZero();
    EXPECT_TRUE(browser->acceptsFirstResponder());

    // A row of the first column, in pixels from the content's top left.
    Rect column = browser->frameOfColumn(0);
    // Counts rows as 18 pixels high and aims at the middle of one: row 0 lies at minY + 9, row 1
    // at minY + 18 + 9 = minY + 27.
    auto rowPoint = [&](long row) { return std::pair<double, double> {column.midX() - 8, column.minY() + row * 18 + 9}; };
    auto click = [&](long row, int times, Qt::KeyboardModifiers modifiers) {
        auto [x, y] = rowPoint(row);
        // Posts all presses and releases before any is delivered, so that two clicks at one point
        // arrive together and can count as a double click.
        for (int count = 0; count < times; ++count) {
            postMousePress(*window, x, y, Qt::LeftButton, modifiers);
            postMouseRelease(*window, x, y, Qt::LeftButton, modifiers);
        }
        deliverPostedInput();
    };

    auto answering = make<ShiftDoubleClickCounter>();
    browser->setTarget(answering.get());
    click(0, 1, Qt::NoModifier);
    ASSERT_EQ(browser->path()->utf8(), "/Apple");
    click(1, 2, Qt::ShiftModifier);
    EXPECT_EQ(answering->shiftSenders, (std::vector<Object*> {browser.get()}));
    // One from the single click on Apple, one from the first click of the Shift pair on Pear.
    EXPECT_EQ(answering->clicks, 2) << "the plain click and the first of the two; the second is the Shift-double one's alone";
    EXPECT_EQ(answering->doubleClicks, 0);
    EXPECT_EQ(browser->path()->utf8(), "/Pear");

    auto lacking = make<BrowserActionCounter>();
    browser->setTarget(lacking.get());
    // Moves the selection back to Apple; otherwise the path would already be /Pear and could not
    // show that the first Shift click selects.
    click(0, 1, Qt::NoModifier);
    click(1, 2, Qt::ShiftModifier);
    EXPECT_EQ(lacking->clicks, 2);
    EXPECT_EQ(lacking->doubleClicks, 0) << "a target lacking the Shift-double action gets nothing for that click";
    EXPECT_EQ(browser->path()->utf8(), "/Pear") << "the first click of the two selected";

    // Without Shift a double click is a browser's.
    click(0, 2, Qt::NoModifier);
    // Goes from 2 to 3 with the first of the two clicks; the second counts as the double click
    // only.
    EXPECT_EQ(lacking->clicks, 3);
    EXPECT_EQ(lacking->doubleClicks, 1);
    EXPECT_EQ(browser->path()->utf8(), "/Apple");
    window->close();
}
