/*
 * Checks how scroll views, split views and tab views place their contents and answer to input, and
 * that closing a window releases them. The layout tests give views of round sizes and compare
 * frames, visible rectangles and the geometry of the Qt widget behind a view. The tab test uses
 * two delegates, one that vetoes a page and one that refuses to end a text edit, to follow a page
 * change through its stages. The last test compares the runtime's live object counts from before
 * and after a window with nested containers.
 */
#include "GuiTestSupport.h"

#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Values/String.h"
#include "Platform/Gui/Containers/ScrollView.h"
#include "Platform/Gui/Containers/SplitView.h"
#include "Platform/Gui/Containers/TabView.h"
#include "Platform/Gui/Controls/ControlTextEditingDelegate.h"
#include "Platform/Gui/Controls/TextField.h"
#include "Platform/Gui/Private/QtGui.h"
#include "Platform/Gui/Windows/Window.h"

#include <gtest/gtest.h>

namespace {

// Has its origin at the top left with y growing downwards. It stands beside a plain View, whose
// origin is at the bottom, to compare how the two scroll.
class FlippedDocument : public View {
    OBJECT_CLASS(FlippedDocument)
public:
    using View::View;
    bool isFlipped() const override { return true; }
};

// Vetoes the page with the identifier "locked" and counts the selections it heard of.
class VetoingTabDelegate : public Object, public TabViewDelegate {
    OBJECT_CLASS(VetoingTabDelegate)
public:
    int willLeave = 0;
    int willSelect = 0;
    int didSelect = 0;
    bool tabViewShouldSelectTabViewItem(TabView*, TabViewItem* item) override
    {
        // If the cast gives null the page is allowed, so only an identifier that reads "locked" is
        // vetoed.
        auto* identifier = as<String>(item->identifier());
        return !identifier || identifier->utf8() != "locked";
    }
    void tabViewWillLeaveTabViewItem(TabView* tabView, TabViewItem* leaving) override
    {
        // The page being left must still be the selected one here, so the call has to come before
        // the selection changes.
        EXPECT_EQ(leaving, tabView->selectedTabViewItem());
        ++willLeave;
    }
    void tabViewWillSelectTabViewItem(TabView*, TabViewItem*) override { ++willSelect; }
    void tabViewDidSelectTabViewItem(TabView*, TabViewItem*) override { ++didSelect; }
};

// Never lets a text edit end, which keeps the field in its edit and so blocks anything that needs
// to finish it first.
class RefusingFieldDelegate : public Object, public ControlTextEditingDelegate {
    OBJECT_CLASS(RefusingFieldDelegate)
public:
    bool controlTextShouldEndEditing(Control*, FieldEditor*) override { return false; }
};

// Makes a tab page that uses one text as both identifier and label, so a test can find the page by
// the name it shows.
Ref<TabViewItem> page(const char* identifier, View* view)
{
    auto item = make<TabViewItem>(String::withUTF8(identifier).get());
    item->setLabel(*String::withUTF8(identifier));
    item->setView(view);
    return item;
}

} // namespace

DEFINE_CLASS(FlippedDocument, View);
DEFINE_CLASS(VetoingTabDelegate, Object, c.adopts<TabViewDelegate>(););
DEFINE_CLASS(RefusingFieldDelegate, Object, c.adopts<ControlTextEditingDelegate>(););

TEST(ScrollViews, AClipShowsAFlippedDocumentsTopAndAnUnflippedOnesBottomFirst)
{
    auto window = makeShownWindow(makeRect(100, 100, 300, 200));
    struct Case {
        bool flipped;
        double scrollY;
        Rect expectedVisible;
        int expectedWidgetTop; // the document widget's top in the clip's pixels
    };
    // A document of 1000 in a clip of 200 can scroll by 800 at most, so 5000 ends at 800. The
    // widget's top counts from above: it is -scrollY for a flipped document and scrollY - 800 for
    // an unflipped one, which at 0 gives -800.
    const Case cases[] = {
        {true, 0, makeRect(0, 0, 300, 200), 0},
        {false, 0, makeRect(0, 0, 300, 200), -800},
        {false, 800, makeRect(0, 800, 300, 200), 0},
        {true, 800, makeRect(0, 800, 300, 200), -800},
        {false, 5000, makeRect(0, 800, 300, 200), 0},
    };
    for (const Case& c : cases) {
        auto clip = make<ClipView>(makeRect(0, 0, 300, 200));
        window->contentView()->addSubview(*clip);
        // One arm is converted to Ref<View> because the two arms of the conditional would
        // otherwise have different types.
        Ref<View> document = c.flipped ? Ref<View>(make<FlippedDocument>(makeRect(0, 0, 300, 1000))) : make<View>(makeRect(0, 0, 300, 1000));
        clip->setDocumentView(document.get());
        clip->scrollToPoint(Point {0, c.scrollY});
        EXPECT_EQ(document->visibleRect(), c.expectedVisible) << c.flipped << " " << c.scrollY;
        EXPECT_EQ(clip->documentVisibleRect(), c.expectedVisible);
        EXPECT_EQ(nativeWidgetOfView(*document)->geometry().top(), c.expectedWidgetTop);
        // Each case builds its own clip, so the old one is taken out before the next is added in
        // the same place.
        clip->removeFromSuperview();
    }
    window->close();
}

TEST(ScrollViews, ScrollersFollowTheClipAndMoveIt)
{
    auto window = makeShownWindow(makeRect(100, 100, 300, 200));
    auto scrollView = make<ScrollView>(makeRect(0, 0, 300, 200));
    scrollView->setHasVerticalScroller(true);
    scrollView->setBorderType(LineBorder);
    window->contentView()->addSubview(*scrollView);
    auto document = make<View>(makeRect(0, 0, 282, 1000));
    scrollView->setDocumentView(document.get());
    // The line border takes 1 on each side and the scroller 15 of the width: 300 - 2 - 15 = 283 by
    // 200 - 2 = 198.
    EXPECT_EQ(scrollView->contentSize(), (Size {300 - 2 - 15, 198}));
    EXPECT_EQ(scrollView->contentSize(), ScrollView::contentSizeForFrameSize(Size {300, 200}, false, true, LineBorder));
    Scroller* scroller = scrollView->verticalScroller();
    EXPECT_DOUBLE_EQ(scroller->knobProportion(), 198.0 / 1000);
    EXPECT_DOUBLE_EQ(scroller->doubleValue(), 1) << "an unflipped document starts at its bottom, the scroller's end";

    // Reports a move of the scroller as its native widget would, to its top end. The visible part
    // then starts at 1000 - 198 = 802.
    scroller->nativeMoved(0);
    EXPECT_EQ(scrollView->documentVisibleRect().origin.y, 1000 - 198) << "the scroller's top is the document's top";
    scrollView->setHasHorizontalRuler(true);
    scrollView->setRulersVisible(true);
    ASSERT_NE(scrollView->horizontalRulerView(), nullptr);
    // The ruler is taken out of the content's height, so the document shows less once rulers are
    // visible.
    EXPECT_EQ(scrollView->contentSize().height, 198 - RulerView::Thickness);
    window->close();
}

TEST(SplitViews, PanesShareAWidthChangeInProportion)
{
    auto window = makeShownWindow(makeRect(100, 100, 700, 200));
    auto split = make<SplitView>(makeRect(0, 0, 301, 100));
    split->setVertical(true);
    split->setAutoresizingMask(ViewWidthSizable);
    auto left = make<View>(makeRect(0, 0, 100, 100));
    auto right = make<View>(makeRect(0, 0, 200, 100));
    split->addSubview(*left);
    split->addSubview(*right);
    // Both panes were made at x = 0; this call lays them side by side with a divider of 1 between
    // them: 100 + 1 + 200 = 301.
    split->adjustSubviews();
    window->contentView()->addSubview(*split);
    EXPECT_EQ(left->frame(), makeRect(0, 0, 100, 100));
    EXPECT_EQ(right->frame(), makeRect(101, 0, 200, 100));

    // The divider keeps its width of 1, and the other 600 are shared 1 to 2 as before: 200 and
    // 400, the right pane starting at 201.
    split->setFrameSize(Size {601, 100});
    EXPECT_EQ(left->frame().size.width, 200);
    EXPECT_EQ(right->frame(), makeRect(201, 0, 400, 100));

    // Dragging the divider from 200 to 150 with the mouse.
    postMousePress(*window, 200, 150);
    postMouseMove(*window, 180, 150, Qt::LeftButton);
    postMouseMove(*window, 150, 150, Qt::LeftButton);
    postMouseRelease(*window, 150, 150);
    deliverPostedInput();
    // Waits up to two seconds for the drag to take effect. The result is not checked here, as the
    // next line fails if the pane has not moved.
    runUntil([&] { return left->frame().size.width < 160; }, 2);
    EXPECT_NEAR(left->frame().size.width, 150, 1);
    // What the left pane loses the right one gains, so the sum is exact even though the position
    // may be off by one.
    EXPECT_EQ(left->frame().size.width + right->frame().size.width, 600);
    window->close();
}

TEST(TabViews, ADelegateOrARefusedEditKeepsThePageAndEveryPageStaysInTheWindow)
{
    auto window = makeShownWindow(makeRect(100, 100, 300, 200));
    auto tabs = make<TabView>(makeRect(0, 0, 300, 200));
    window->contentView()->addSubview(*tabs);
    auto fieldPage = make<View>();
    auto field = make<TextField>(makeRect(10, 10, 100, 24));
    fieldPage->addSubview(*field);
    auto secondPage = make<View>();
    auto lockedPage = make<View>();
    tabs->addTabViewItem(*page("fields", fieldPage.get()));
    tabs->addTabViewItem(*page("second", secondPage.get()));
    tabs->addTabViewItem(*page("locked", lockedPage.get()));
    auto delegate = make<VetoingTabDelegate>();
    tabs->setDelegate(delegate.get());

    // Pages that are not selected belong to the window as well; they are hidden, not taken out.
    for (View* view : {fieldPage.get(), secondPage.get(), lockedPage.get()})
        EXPECT_EQ(view->window(), window.get());
    EXPECT_EQ(fieldPage->frame(), tabs->contentRect());
    EXPECT_FALSE(fieldPage->isHidden());
    EXPECT_TRUE(secondPage->isHidden());

    EXPECT_FALSE(tabs->selectTabViewItemAtIndex(2)) << "the delegate vetoes";
    EXPECT_EQ(tabs->indexOfTabViewItem(tabs->selectedTabViewItem()), 0);

    auto refusing = make<RefusingFieldDelegate>();
    // Typing below starts an edit that this delegate will not let end, so the next page change
    // fails although the tab delegate allows it.
    field->setDelegate(refusing.get());
    window->makeFirstResponder(field.get());
    postText(*window, "x");
    deliverPostedInput();
    EXPECT_FALSE(tabs->selectTabViewItemAtIndex(1)) << "a refused edit keeps its page";
    EXPECT_EQ(window->firstResponder(), field.get());

    // Without the delegate the edit can end, and the same change of page now goes through.
    field->setDelegate(nullptr);
    EXPECT_TRUE(tabs->selectTabViewItemWithIdentifier("second"_s.get()));
    EXPECT_EQ(field->stringValue()->utf8(), "x") << "switching pages took the edit";
    EXPECT_TRUE(fieldPage->isHidden());
    EXPECT_FALSE(secondPage->isHidden());
    // The two calls are the refused attempt and the successful one. The veto is asked for first,
    // then leaving is announced, then the edit is ended, and only after that is the new page
    // announced.
    EXPECT_EQ(delegate->willLeave, 2) << "not when vetoed, but before a refused edit";
    EXPECT_EQ(delegate->willSelect, 1);
    EXPECT_EQ(delegate->didSelect, 1);
    window->close();
}

TEST(Containers, ClosingAWindowLeavesNoLiveContainersOrControls)
{
    const char* const classNames[] = {"ScrollView", "ClipView", "Scroller", "SplitView", "TabView", "TabViewItem", "TextField"};
    std::vector<long> before;
    // Counts are compared with those at the start, not with zero, since other tests in the process
    // may have left objects behind.
    for (const char* name : classNames)
        before.push_back(Class::named(name)->liveCount());
    {
        auto window = makeShownWindow(makeRect(100, 100, 300, 200));
        auto scrollView = make<ScrollView>(makeRect(0, 0, 300, 200));
        scrollView->setHasVerticalScroller(true);
        auto split = make<SplitView>(makeRect(0, 0, 300, 600));
        auto tabs = make<TabView>(makeRect(0, 0, 300, 300));
        // The field is held by nothing in the test after this statement, so it lives on only
        // through the page that shows it.
        tabs->addTabViewItem(*page("one", make<TextField>(makeRect(0, 0, 50, 20)).get()));
        split->addSubview(*tabs);
        // Field, tab view, split view and scroll view now sit inside one another, so an object
        // kept alive by mistake can be seen in the counts of what it holds.
        scrollView->setDocumentView(split.get());
        window->contentView()->addSubview(*scrollView);
        window->close();
    }
    // The condition is never true, so this just runs the event loop for 0.1 seconds, giving
    // deferred deletions time to happen before the count.
    runUntil([] { return false; }, 0.1);
    for (size_t index = 0; index < std::size(classNames); ++index)
        EXPECT_EQ(Class::named(classNames[index])->liveCount(), before[index]) << classNames[index];
}
