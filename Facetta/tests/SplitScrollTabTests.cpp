/*
 * Loads split, scroll and tab views from markup and checks their minimum sizes, the directions
 * they grow in, where their children end up and whom they tell about a page switch. Except for one
 * test that builds its views directly, the path is the same: load wraps the objects in a document,
 * keeps the carrier and returns the object with the given id, and named then finds its neighbours
 * in that latest carrier. Expected sizes follow from the space tags, whose units are 2.5 points,
 * plus dividers, gaps or tab insets. Page controllers and notification observers write to one
 * shared event list, so that their order can be compared.
 */
#include "Appterra/Desktop/Containers/FBContainerView.h"
#include "Facetta/Containers/GSMarkupPageController.h"
#include "Facetta/Containers/GSMarkupTagScrollView.h"
#include "Facetta/Containers/GSMarkupTagSplitView.h"
#include "Facetta/Containers/GSMarkupTagTabView.h"
#include "Facetta/Containers/GSScrollView.h"
#include "Facetta/Containers/GSSplitView.h"
#include "Facetta/Containers/GSTabView.h"
#include "Facetta/Layout/GSLayoutGeometry.h"
#include "Facetta/LayoutViews/GSBoxView.h"
#include "Facetta/LayoutViews/GSSpace.h"
#include "Facetta/LayoutViews/GSViewSizing.h"
#include "Facetta/Markup/GSMarkupCarrier.h"
#include "Facetta/Markup/GSMarkupLoading.h"
#include "Facetta/tests/LayoutTestSupport.h"
#include "Facetta/tests/MarkupSpyTestSupport.h"
#include "Baserik/tests/LogCapture.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Colors/Color.h"
#include "Platform/Core/Notifications/NotificationCenter.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Values/String.h"
#include "Platform/Gui/Controls/Control.h"
#include "Platform/Gui/Controls/TextField.h"
#include "Platform/Gui/Text/TextView.h"
#include "Platform/Gui/Windows/Window.h"
#include "Platform/Gui/tests/GuiTestSupport.h"

#include <gtest/gtest.h>

#include <set>

namespace {

// What happened around a page switch, in order.
std::vector<std::string>& pageEvents()
{
    // One list for the whole process, shared by the spies and the observers. It outlives a test,
    // so a test clears it before the steps it wants to record.
    static std::vector<std::string> events;
    return events;
}

// A page's controller that notes when its page goes and comes, and whether the field named
// "fieldA" was still being edited then.
class PageControllerSpy : public Object, public GSMarkupPageController {
    OBJECT_CLASS(PageControllerSpy)
public:
    // The note is taken at the moment of the call, so the recorded text tells whether the field
    // still had the focus when its page was left.
    void pageDidResignKey() override { pageEvents().push_back("resign " + name() + editingNote()); }
    void pageDidBecomeKey() override { pageEvents().push_back("become " + name()); }

    // The markup loader makes the instances, so no name can be passed to a constructor; the spy
    // compares itself with first instead. Until first is set, each instance calls itself "B".
    std::string name() const { return this == first ? "A" : "B"; }
    std::string editingNote() const
    {
        // A field that is gone, or that is in no window, counts as not being edited.
        Window* window = field ? field->window() : nullptr;
        return window && window->firstResponder() == field.get() ? " while editing" : "";
    }

    static inline PageControllerSpy* first = nullptr;
    // Weak, so that a spy does not keep the field alive once its page has been released.
    WeakRef<View> field;
};

// Stands in for the text view tag until the control tags exist: its view is the platform's text
// view.
class TextViewTagStandIn : public GSMarkupTagView {
    OBJECT_CLASS(TextViewTagStandIn)
public:
    const Class* defaultPlatformObjectClass() const override { return &TextView::staticClass(); }
};

} // namespace

// The page switching test creates this class by name, through instanceOf="PageControllerSpy" in
// its markup.
DEFINE_CLASS(PageControllerSpy, Object, c.adopts<GSMarkupPageController>(););
DEFINE_CLASS(TextViewTagStandIn, GSMarkupTagView, );

namespace {

// The tag table names "GSMarkupTagTextView" for "textView"; the stand-in takes the name while no
// library defines it. A class stays registered for the life of the process.
void ensureTextViewTag()
{
    static const Class* textView = Class::named("GSMarkupTagTextView")
        ? nullptr
        : new Class("GSMarkupTagTextView", &GSMarkupTagView::staticClass(), [] { return Ref<Object>(make<TextViewTagStandIn>()); });
    (void)textView;
}

class SplitScrollTab : public ::testing::Test {
protected:
    void SetUp() override
    {
        ensureApplication();
        ensureTextViewTag();
    }

    // Loads the objects the way a window's markup is loaded and answers the platform object named.
    template <class T>
    T& load(const std::string& objects, const char* name)
    {
        // A failed load is stored as well; named then finds a null carrier and answers null, which
        // leads to the exception below.
        carriers.push_back(loadGSMarkupFromStringTable(*String::withUTF8(objectsDocument(objects)), owner.get(), nullptr));
        auto* made = named<T>(name);
        // Thrown because the function returns a reference: an ASSERT of the test library works
        // only in functions returning void. The exception fails the running test.
        if (!made)
            throw std::runtime_error(std::string("the markup made no ") + name);
        return *made;
    }
    template <class T = View>
    T* named(const char* name) const
    {
        // Needs a load before it, since back() on an empty list is undefined. After a second load
        // the ids refer to the newer objects only.
        return carriers.back() ? as<T>(carriers.back()->platformObjectForKey(String::withUTF8(name).get())) : nullptr;
    }

    Ref<OwnerSpy> owner = make<OwnerSpy>();
    // Carriers pile up during a test instead of being replaced, so those of earlier loads stay
    // referenced while a loop loads the same id again.
    std::vector<Ref<GSMarkupCarrier>> carriers;
};

// Spaces are v × 2.5 points: "a" is 20 by 10, "b" 10 by 30.
constexpr const char* TwoPanes = R"(<space id="a" width="8" height="4"/><space id="b" width="4" height="12" valign="expand"/>)";

// The orientation is read in any letter case, and without one the panes stand side by side. Along
// the axis of the panes the minimum sizes and the divider add up; across it the larger pane
// decides.
TEST_F(SplitScrollTab, AVerticalSplitViewInAnyCaseStacksItsPanesFromTheTop)
{
    struct Case {
        const char* orientation;
        bool stacked;
    };
    const std::vector<Case> cases = {{R"(orientation="vertical")", true}, {R"(orientation="VERTICAL")", true},
        {R"(orientation="Vertical")", true}, {R"(orientation="horizontal")", false}, {"", false}};
    for (const auto& test : cases) {
        SCOPED_TRACE(test.orientation);
        auto& split = load<GSSplitView>(std::string("<splitView id=\"split\" ") + test.orientation + ">" + TwoPanes + "</splitView>", "split");
        ASSERT_EQ(split.viewInfos().size(), 2u);
        // The markup and the platform use the word in opposite senses: orientation="vertical"
        // stacks the panes, while isVertical speaks of a vertical divider, so the two values must
        // differ.
        EXPECT_EQ(split.isVertical(), !test.stacked) << "the platform's vertical split view has its panes side by side";
        double divider = split.dividerThickness();
        // Stacked: width max(20, 10) = 20, height 10 + 30 plus the divider. Side by side: width 20
        // + 10 plus the divider, height max(10, 30) = 30.
        EXPECT_EQ(split.minimumSizeForContent(), test.stacked ? makeSize(20, 10 + 30 + divider) : makeSize(20 + 10 + divider, 30));
        EXPECT_TRUE(split.isExpandableInDirection(GSLayoutVertical)) << "one pane grows vertically";
        EXPECT_FALSE(split.isExpandableInDirection(GSLayoutHorizontal));

        // Giving the split view a frame lays out the panes, so their frames are read only after
        // this.
        split.setFrame(makeRect(0, 0, 300, 200));
        Rect first = named("a")->frame();
        Rect second = named("b")->frame();
        if (test.stacked) {
            EXPECT_EQ(first.origin.y, 0) << "the first pane is on top";
            EXPECT_EQ(second.origin.y, first.maxY() + divider);
            EXPECT_EQ(second.size.width, 300);
        } else {
            // Side by side, the panes share the width and the second one takes the full height of
            // 200.
            EXPECT_EQ(second.origin.x, first.maxX() + divider);
            EXPECT_EQ(second.size.height, 200);
        }
    }
}

// A collapsed pane still counts with its minimum size, so that there is room for it when it opens
// again.
TEST_F(SplitScrollTab, ACollapsedPaneComesBackAtItsMinimumAndOnlyViewsBecomePanes)
{
    auto& split = load<GSSplitView>(std::string(R"(<splitView id="split" orientation="vertical">)") + TwoPanes
            + R"(<instance id="quiet" instanceOf="QuietSpy"/></splitView>)",
        "split");
    EXPECT_EQ(split.subviews().size(), 2u) << "an object that is no view is no pane";
    auto* delegate = dynamic_cast<SplitViewDelegate*>(split.delegate());
    ASSERT_TRUE(delegate);
    EXPECT_TRUE(delegate->splitViewCanCollapseSubview(&split, named("a")));

    split.setFrame(makeRect(0, 0, 100, 200));
    // A divider at 0 leaves the upper pane no height; as the delegate lets it collapse, it does.
    split.setPositionOfDividerAtIndex(0, 0);
    ASSERT_TRUE(split.isSubviewCollapsed(named("a")));
    // 41 is 10 for the collapsed pane, 30 for the open one and 1 for the divider. Keep this line
    // ahead of the frame checks: they describe the panes as they stand after the minimum size has
    // been asked for.
    EXPECT_EQ(split.minimumSizeForContent(), makeSize(20, 41));
    EXPECT_EQ(named("a")->frame().size, makeSize(20, 10)) << "restored to its minimum size";
    // 199 is the full height of 200 less the divider of 1, the height the lower pane got when the
    // upper one collapsed.
    EXPECT_EQ(named("b")->frame().size.height, 199) << "an open pane keeps its size";
}

// Replacing has to change both the view tree and the split view's own entry for the pane, or the
// minimum size would go on measuring the old view.
TEST_F(SplitScrollTab, AReplacedPaneTakesItsPlaceAndAStrangerIsLogged)
{
    auto& split = load<GSSplitView>(std::string(R"(<splitView id="split">)") + TwoPanes + "</splitView>", "split");
    auto wide = make<GSSpace>();
    wide->setWidth(40);
    split.replaceSubView(*named("a"), *wide);
    EXPECT_EQ(split.subviews().front().get(), wide.get());
    EXPECT_EQ(named("a")->superview(), nullptr);
    // The new space is 40 × 2.5 = 100 wide and stands beside the 10 of "b", whose 30 still sets
    // the height.
    EXPECT_EQ(split.minimumSizeForContent(), makeSize(100 + 10 + split.dividerThickness(), 30)) << "the entry measures the new pane";

    LogCapture log;
    // Neither view belongs to the split view. The call must leave both panes alone and report the
    // unknown view in the log, which is why the capture starts just before it.
    split.replaceSubView(*make<View>(), *make<View>());
    EXPECT_TRUE(log.containsText(" not found in "));
    EXPECT_EQ(split.subviews().size(), 2u);
}

// Each side is 80 unless the tag gives its own, so width="300" alone makes 300 by 80. Attribute
// values that are not understood leave the default: "maybe" keeps the vertical scroller. Yes and
// no are read in any letter case, but border names are not, so "Line" ends as the bezel border
// while "line" works.
TEST_F(SplitScrollTab, AScrollViewIsItsSizeAtLeastWithTheScrollersAndBorderItsTagAsks)
{
    struct Case {
        const char* attributes;
        Size size;
        bool horizontal;
        bool vertical;
        int border;
    };
    const std::vector<Case> cases = {
        {"", makeSize(80, 80), true, true, BezelBorder},
        {R"(hasVerticalScroller="no" borderType="none")", makeSize(80, 80), true, false, NoBorder},
        {R"(hasHorizontalScroller="NO" hasVerticalScroller="yes" borderType="line")", makeSize(80, 80), false, true, LineBorder},
        {R"(width="200" height="120" hasVerticalScroller="maybe" borderType="groove")", makeSize(200, 120), true, true, GrooveBorder},
        {R"(width="300" borderType="Line")", makeSize(300, 80), true, true, BezelBorder},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.attributes);
        auto& scroll = load<GSScrollView>(std::string("<scrollView id=\"scroll\" ") + test.attributes + "/>", "scroll");
        EXPECT_EQ(scroll.frame(), makeRect(0, 0, test.size.width, test.size.height));
        EXPECT_EQ(scroll.minimumSizeForContent(), test.size);
        EXPECT_EQ(scroll.hasHorizontalScroller(), test.horizontal);
        EXPECT_EQ(scroll.hasVerticalScroller(), test.vertical);
        EXPECT_EQ(scroll.borderType(), test.border);
        // These tags have no children, and the scroll view makes no document of its own.
        EXPECT_EQ(scroll.documentView(), nullptr);
    }
}

// Inside a box the scroll view is laid out like any other child: valign and halign decide whether
// it may grow beyond its minimum.
TEST_F(SplitScrollTab, AScrollViewInABoxGrowsWhereItsTagSaysAndKeepsItsMinimumElsewhere)
{
    auto& column = load<GSVBox>(R"(<vbox id="column"><space height="8"/><scrollView id="grows" valign="expand" halign="expand"/>)"
                                R"(<scrollView id="fixed" width="120" height="60"/></vbox>)",
        "column");
    // Width: 120 from the fixed view, which is wider than the default 80. Height: the space's 8 ×
    // 2.5 = 20, the growing view's default 80, the fixed 60, and two gaps between three children.
    EXPECT_EQ(column.minimumSizeForContent(), makeSize(120, 20 + 80 + 60 + 2 * GSAutoLayoutGap));
    // Of the 400 points in height, the space, the fixed view and the two gaps take their share;
    // the growing view gets all that remains.
    column.setFrame(makeRect(0, 0, 300, 400));
    // Across, the column keeps its minimum width: the space cannot grow that way.
    EXPECT_EQ(named("grows")->frame(), makeRect(0, 20 + GSAutoLayoutGap, 120, 400 - 20 - 60 - 2 * GSAutoLayoutGap));
    EXPECT_EQ(named("fixed")->frame().size, makeSize(120, 60));
}

// What counts is the kind of the child's tag, not whether its object is a view. The first child
// with a view tag becomes the document; a later one is still created and can be found by id, but
// is put nowhere.
TEST_F(SplitScrollTab, TheFirstViewTagBecomesTheDocumentAndAnythingElseIsIgnored)
{
    auto& scroll = load<GSScrollView>(R"(<scrollView id="scroll" width="150" height="100"><vbox id="doc"><space width="8"/></vbox>)"
                                      R"(<vbox id="ignored"/></scrollView>)",
        "scroll");
    ASSERT_EQ(scroll.documentView(), named("doc"));
    EXPECT_EQ(named("ignored")->superview(), nullptr);
    EXPECT_FALSE(scroll.contentView().copiesOnScroll());
    EXPECT_TRUE(scroll.contentView().autoresizesSubviews());
    // Both masks make the view follow its parent in width and height, so the visible area keeps
    // filling the scroll view when that is resized.
    EXPECT_EQ(scroll.contentView().autoresizingMask(), unsigned(ViewWidthSizable | ViewHeightSizable));
    EXPECT_EQ(scroll.autoresizingMask(), unsigned(ViewWidthSizable | ViewHeightSizable));

    // Opened before the load, because the message is written while the markup is being turned into
    // objects. The second load uses the id "scroll" again, so named looks at the new objects from
    // here on.
    LogCapture log;
    auto& plain = load<GSScrollView>(R"(<scrollView id="scroll"><space id="room" width="8"/></scrollView>)", "scroll");
    EXPECT_EQ(plain.documentView(), nullptr) << "a space is a view, but its tag is no view tag";
    EXPECT_TRUE(log.containsText("is no view tag and is ignored"));
    // The ignored space adds nothing; the defaults of 80 by 80 remain.
    EXPECT_EQ(plain.minimumSizeForContent(), makeSize(80, 80));
}

// Relies on the tag class that SetUp provides for "textView". The text view's settings come from
// the scroll view's tag, since the markup gives the text view nothing but an id.
TEST_F(SplitScrollTab, ATextViewDocumentEditsPlainTextInWhiteAcrossTheScrollView)
{
    auto& scroll = load<GSScrollView>(R"(<scrollView id="scroll" width="200" height="100"><textView id="text"/></scrollView>)", "scroll");
    auto* text = named<TextView>("text");
    ASSERT_TRUE(text);
    EXPECT_EQ(scroll.documentView(), text);
    EXPECT_FALSE(text->isRichText());
    EXPECT_TRUE(text->usesFontPanel());
    ASSERT_TRUE(text->backgroundColor());
    EXPECT_TRUE(text->backgroundColor()->isEqual(Color::whiteColor().get()));
    EXPECT_TRUE(as<GSMarkupTagScrollView>(text->delegate())) << "the scroll view's tag";
    // Measured against the content size and not the 200 of the markup, since border and scroller
    // may take part of the width.
    EXPECT_EQ(text->frame().size.width, scroll.contentSize().width);
    EXPECT_TRUE(scroll.hasHorizontalRuler());
}

// Built without markup. Resizing the scroll view must carry its new width on to the container,
// which then arranges its items again.
TEST_F(SplitScrollTab, AContainerDocumentFlowsItsItemsAnewWhenTheScrollViewChangesSize)
{
    auto scroll = make<GSScrollView>(makeRect(0, 0, 400, 200));
    auto container = make<FBContainerView>(makeRect(0, 0, 400, 200));
    for (int item = 0; item < 3; ++item)
        container->addSubview(*make<View>(makeRect(0, 0, 100, 50)));
    scroll->setDocumentView(container.get());
    // Counts the distinct top edges of the items, which is the number of rows they form.
    auto rowsOfItems = [&] {
        std::set<double> rows;
        for (const auto& item : container->subviews())
            rows.insert(item->frame().origin.y);
        return rows.size();
    };

    scroll->setFrame(makeRect(0, 0, 400, 200));
    EXPECT_EQ(rowsOfItems(), 1u);
    // Three items 100 wide need 300 points and fit beside each other at 400; at 130 not even two
    // fit, so each gets a row of its own.
    scroll->setFrame(makeRect(0, 0, 130, 200));
    EXPECT_EQ(rowsOfItems(), 3u);
    EXPECT_EQ(container->frame().size.width, scroll->contentSize().width);
}

// The larger of the two pages counts, and the second one, 100 by 20, never does. The plain space
// gives 80 × 2.5 = 200 by 20 × 2.5 = 50; in a box the margins make it 220 by 70. A width of 400
// beats the 200 of the page and the insets are added to it. With height="300" the tab height and
// border inset cancel out, so the whole is expected to be 300 + 50 = 350 high.
TEST_F(SplitScrollTab, ATabViewIsAsLargeAsItsLargestPageAndAtLeastItsForcedSize)
{
    struct Case {
        const char* attributes;
        const char* page;
        double width;  // without the insets
        double height; // without the tabs and the border
    };
    // A "width" of 80 makes a 200-wide space; a box as page gets the window margin (10 each side).
    const std::vector<Case> cases = {
        {R"(width="400")", R"(<space width="80" height="20"/>)", 400, 50},
        {"", R"(<space width="80" height="20"/>)", 200, 50},
        {R"(height="300")", R"(<space width="80" height="20"/>)", 200, 300 - TabView::TabHeight - TabView::BorderInset + 50},
        {"", R"(<vbox><space width="80" height="20"/></vbox>)", 220, 70},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.attributes + std::string(test.page));
        auto& tabs = load<GSTabView>(std::string("<tabView id=\"tabs\" ") + test.attributes + "><tabViewItem>" + test.page
                + R"(</tabViewItem><tabViewItem><space width="40" height="8"/></tabViewItem></tabView>)",
            "tabs");
        // Both pages have entries, so a page is measured even while it is not the one shown.
        ASSERT_EQ(tabs.viewInfos().size(), 2u);
        double inset = tabs.contentRect().origin.x;
        EXPECT_EQ(inset, TabView::BorderInset);
        EXPECT_EQ(tabs.minimumSizeForContent(),
            makeSize(test.width + 2 * inset, TabView::TabHeight + TabView::BorderInset + test.height));
    }
}

// Of several children in a page the last one becomes its view; the earlier space exists but has no
// superview. Growth is taken over from that view: the box grows vertically because its space does,
// and not horizontally.
TEST_F(SplitScrollTab, TabViewItemsBecomeLabelledPagesShowingTheirLastChild)
{
    auto& tabs = load<GSTabView>(R"(<tabView id="tabs"><tabViewItem title="First" identifier="one" controllerId="ctl">)"
                                 R"(<space id="hidden"/><vbox id="page"><space width="8" valign="expand"/></vbox></tabViewItem>)"
                                 R"(<tabViewItem/><instance instanceOf="QuietSpy"/></tabView>)",
        "tabs");
    ASSERT_EQ(tabs.numberOfTabViewItems(), 2) << "only tabViewItem children are pages";
    auto* first = as<GSTabViewItem>(tabs.tabViewItemAtIndex(0));
    ASSERT_TRUE(first);
    EXPECT_EQ(first->label()->utf8(), "First");
    EXPECT_EQ(as<String>(first->identifier())->utf8(), "one");
    EXPECT_EQ(first->controllerId()->utf8(), "ctl");
    EXPECT_EQ(first->view(), named("page"));
    EXPECT_EQ(named("page")->autoresizingMask(), unsigned(ViewWidthSizable | ViewHeightSizable));
    EXPECT_EQ(named("hidden")->superview(), nullptr);
    auto* second = tabs.tabViewItemAtIndex(1);
    // A page without a title still gets a label, and one without children has no view.
    EXPECT_EQ(second->label()->utf8(), "Untitled");
    EXPECT_EQ(second->view(), nullptr);
    EXPECT_EQ(tabs.viewInfos().size(), 1u) << "a page without view has no entry";
    EXPECT_TRUE(tabs.isExpandableInDirection(GSLayoutVertical)) << "as its page's view";
    EXPECT_FALSE(tabs.isExpandableInDirection(GSLayoutHorizontal));

    // With no page to ask, a tab view may grow in both directions.
    auto& empty = load<GSTabView>(R"(<tabView id="tabs"/>)", "tabs");
    EXPECT_TRUE(empty.isExpandableInDirection(GSLayoutHorizontal));
    EXPECT_TRUE(empty.isExpandableInDirection(GSLayoutVertical));
}

// Moving by keyboard stays within a page: its last field leads back to its first, and a lone field
// leads to itself. The tab view alone carries the link to the view after it.
TEST_F(SplitScrollTab, TheTabViewTakesTheNextKeyViewAndEveryPageClosesItsOwnLoop)
{
    auto& tabs = load<GSTabView>(R"(<tabView id="tabs"><tabViewItem><vbox><instance id="one" instanceOf="TextField"/>)"
                                 R"(<instance id="two" instanceOf="TextField"/></vbox></tabViewItem>)"
                                 R"(<tabViewItem><vbox><instance id="three" instanceOf="TextField"/></vbox></tabViewItem></tabView>)",
        "tabs");
    auto next = make<View>();
    // Called on the tab view as a whole; this one call is what closes the loops inside the pages
    // as well.
    chainNextKeyView(tabs, next.get());
    EXPECT_EQ(tabs.nextKeyView(), next.get());
    EXPECT_EQ(named("one")->nextKeyView(), named("two"));
    EXPECT_EQ(named("two")->nextKeyView(), named("one"));
    EXPECT_EQ(named("three")->nextKeyView(), named("three")) << "also on a page not shown";
}

// Fixes the order of a page switch. The leaving page's controller hears of it while its field is
// still being edited, then the edit ends, the will-select notification goes out, the coming page's
// controller is told, and the did-select notification closes the sequence.
TEST_F(SplitScrollTab, SwitchingPagesTellsTheLeavingControllerBeforeTheEditEndsAndTheComingOneAfter)
{
    auto& tabs = load<GSTabView>(R"(<tabView id="tabs" width="300" height="150">)"
                                 R"(<tabViewItem controllerId="ctlA"><vbox><instance id="fieldA" instanceOf="TextField"/></vbox></tabViewItem>)"
                                 R"(<tabViewItem controllerId="ctlB"><vbox><space width="8"/></vbox></tabViewItem>)"
                                 R"(<tabViewItem controllerId="nobody"><vbox><space width="8"/></vbox></tabViewItem>)"
                                 R"(<tabViewItem controllerId="quiet"><vbox><space width="8"/></vbox></tabViewItem></tabView>)"
                                 R"(<instance id="ctlA" instanceOf="PageControllerSpy"/><instance id="ctlB" instanceOf="PageControllerSpy"/>)"
                                 R"(<instance id="quiet" instanceOf="QuietSpy"/>)",
        "tabs");
    auto* field = named<TextField>("fieldA");
    auto* controllerA = named<PageControllerSpy>("ctlA");
    auto* controllerB = named<PageControllerSpy>("ctlB");
    ASSERT_TRUE(field && controllerA && controllerB);
    // Must be set before the first switch, or both spies would record themselves as "B".
    PageControllerSpy::first = controllerA;
    controllerA->field = field;
    // The second controller watches the same field, so a plain "resign B" later on also shows that
    // no edit was left running.
    controllerB->field = field;

    // A window is needed because the focus, and with it the edit, belongs to a window.
    auto window = makeShownWindow(makeRect(100, 100, 320, 200));
    tabs.setFrame(makeRect(0, 0, 320, 200));
    window->contentView()->addSubview(tabs);
    // Drops whatever loading and showing the first page may have recorded.
    pageEvents().clear();
    auto& center = NotificationCenter::defaultCenter();
    // Builds an observer that checks the sender and the "tabView" entry, then records the index of
    // the page named in the notification. "will select 1" therefore shows that the coming page is
    // meant, not the leaving one.
    auto noteSelection = [&](const char* what) {
        return [&tabs, what](Notification& note) {
            auto* page = note.userInfo()->objectForKey("tabViewItem");
            EXPECT_EQ(note.object().get(), &tabs);
            EXPECT_EQ(note.userInfo()->objectForKey("tabView"), &tabs);
            pageEvents().push_back(what + std::to_string(tabs.indexOfTabViewItem(as<TabViewItem>(page))));
        };
    };
    auto willSelect = center.observe(&GSTabViewWillSelectItemNotificationName, &tabs, noteSelection("will select "));
    auto didSelect = center.observe(&GSTabViewDidSelectItemNotificationName, &tabs, noteSelection("did select "));
    auto editEnded = center.observe(&ControlTextDidEndEditingNotification, field, [](Notification&) { pageEvents().push_back("edit ended"); });

    ASSERT_TRUE(window->makeFirstResponder(field));
    postText(*window, "x");
    // The typed letter has to reach the field before the switch; the check of the field's text
    // below then proves that ending the edit kept it.
    deliverPostedInput();
    ASSERT_TRUE(tabs.selectTabViewItemAtIndex(1));
    EXPECT_EQ(pageEvents(), (std::vector<std::string> {"resign A while editing", "edit ended", "will select 1", "become B", "did select 1"}));
    EXPECT_EQ(field->stringValue()->utf8(), "x");
    EXPECT_NE(window->firstResponder(), field);

    // Page 2 names a controller that does not exist and page 3 an object that is no page
    // controller. Leaving page 1 still tells B, and the notifications go out for both pages all
    // the same.
    pageEvents().clear();
    ASSERT_TRUE(tabs.selectTabViewItemAtIndex(2));
    ASSERT_TRUE(tabs.selectTabViewItemAtIndex(3));
    EXPECT_EQ(pageEvents(), (std::vector<std::string> {"resign B", "will select 2", "did select 2", "will select 3", "did select 3"}))
        << "a name that names nothing, or a controller that does not listen, is not told";
    window->close();
}

} // namespace
