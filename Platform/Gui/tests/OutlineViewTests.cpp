/*
 * Checks how an outline turns a tree of items into rows: expanding, collapsing, selection,
 * reloading, redrawing and the search for a parent. The tree answers questions by item name and
 * counts those for children, so a test can tell stored items from newly asked ones. The window
 * fixture sets the source's mode, connects it and reloads, after which the top-level rows are
 * there. Tests then act on the outline and compare its rows, written as name and level. Items are
 * compared as objects, not by text, which is why the source can either keep them or make new ones.
 */
#include "GuiTestSupport.h"

#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Values/String.h"
#include "Platform/Gui/Containers/ScrollView.h"
#include "Platform/Gui/Lists/OutlineViewDataSource.h"
#include "Platform/Gui/Lists/TableHeaderView.h"
#include "Platform/Gui/Windows/Window.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace {

// A tree of names: "a" holds "a1" and "a2", "a1" holds "a1x", "b" holds nothing. Items are kept by
// name, as a source of lasting objects does; one that does not keep them answers a new string each
// time, so the outline alone holds the items it shows.
class NameTree : public Object, public OutlineViewDataSource {
    OBJECT_CLASS(NameTree)
public:
    std::map<std::string, std::vector<std::string>> children {{"", {"a", "b"}}, {"a", {"a1", "a2"}}, {"a1", {"a1x"}}};
    int childQuestions = 0;
    bool keepsItems = true;

    // The nil item stands for the root and gives "", the key under which the top-level names are
    // stored.
    static std::string nameOf(Object* item) { return item ? as<String>(item)->utf8() : ""; }
    long outlineViewNumberOfChildrenOfItem(OutlineView*, Object* item) override
    {
        auto found = children.find(nameOf(item));
        return found == children.end() ? 0 : static_cast<long>(found->second.size());
    }
    Object* outlineViewChildOfItem(OutlineView*, long index, Object* item) override
    {
        ++childQuestions;
        // The index is not checked; it must be below the number of children answered for the same
        // item.
        const std::string& name = children[nameOf(item)][static_cast<size_t>(index)];
        if (keepsItems && !kept_[name])
            kept_[name] = String::withUTF8(name);
        // The outline gets a bare pointer, so this member keeps a fresh string alive until the
        // next question or until forgetLastChild.
        lastChild_ = keepsItems ? kept_[name] : Ref<Object>(String::withUTF8(name));
        return lastChild_.get();
    }
    // Having an entry decides, not having children: a name with an empty list would still be
    // expandable.
    bool outlineViewIsItemExpandable(OutlineView*, Object* item) override { return children.count(nameOf(item)) != 0; }
    Object* outlineViewObjectValueForTableColumnByItem(OutlineView*, TableColumn*, Object* item) override { return item; }

    // When items are not kept, this drops the source's last reference, leaving the outline as the
    // holder of what it shows.
    void forgetLastChild() { lastChild_ = nullptr; }
    // The item kept for the name, shown or not; nil before the outline asked for it.
    Object* keptItem(const std::string& name) const
    {
        auto found = kept_.find(name);
        return found == kept_.end() ? nullptr : found->second.get();
    }

private:
    Ref<Object> lastChild_;
    std::map<std::string, Ref<Object>> kept_;
};

// The members are initialized in this order; the scroll view needs the window's content bounds.
// The content has room for ten rows of 19 points under the header.
struct OutlineWindow {
    Ref<Window> window = makeShownWindow(makeRect(100, 100, 300, TableHeaderView::Height + 10 * 19));
    Ref<ScrollView> scrollView = make<ScrollView>(window->contentView()->bounds());
    Ref<OutlineView> outline = make<OutlineView>(makeRect(0, 0, 300, 100));
    Ref<NameTree> tree = make<NameTree>();

    explicit OutlineWindow(bool keepsItems = true)
    {
        // Set before the reload, which already asks for the top-level items.
        tree->keepsItems = keepsItems;
        auto column = make<TableColumn>("name"_s.get());
        column->setWidth(300);
        outline->addTableColumn(*column);
        scrollView->setDocumentView(outline.get());
        window->contentView()->addSubview(*scrollView);
        outline->setDataSource(tree.get());
        outline->reloadData();
        tree->forgetLastChild();
    }
    ~OutlineWindow() { window->close(); }

    std::vector<std::string> shownRows() const
    {
        std::vector<std::string> names;
        for (long row = 0; row < outline->numberOfRows(); ++row)
            names.push_back(NameTree::nameOf(outline->itemAtRow(row)) + "@" + std::to_string(outline->levelForRow(row)));
        return names;
    }
    Object* item(const char* name) const
    {
        // Searches the shown rows alone, so an item inside a collapsed parent gives nil even if
        // the tree still keeps it.
        for (long row = 0; row < outline->numberOfRows(); ++row) {
            if (NameTree::nameOf(outline->itemAtRow(row)) == name)
                return outline->itemAtRow(row);
        }
        return nullptr;
    }
};

} // namespace

DEFINE_CLASS(NameTree, Object, c.adopts<OutlineViewDataSource>(););

TEST(OutlineViews, ExpandAndCollapseShowRowsLevelsAndParents)
{
    OutlineWindow list;
    EXPECT_EQ(list.shownRows(), (std::vector<std::string> {"a@0", "b@0"}));
    EXPECT_TRUE(list.outline->isExpandable(list.item("a")));
    EXPECT_FALSE(list.outline->isExpandable(list.item("b")));

    list.outline->expandItem(list.item("a"));
    EXPECT_EQ(list.shownRows(), (std::vector<std::string> {"a@0", "a1@1", "a2@1", "b@0"}));
    // Rows count from 0 through the shown tree: a, a1, a2, b.
    EXPECT_EQ(list.outline->rowForItem(list.item("a2")), 2);
    EXPECT_EQ(list.outline->parentForItem(list.item("a2")), list.item("a"));
    EXPECT_EQ(list.outline->parentForItem(list.item("b")), nullptr);

    list.outline->expandItem(list.item("a1"));
    EXPECT_EQ(list.outline->levelForItem(list.item("a1x")), 2);
    EXPECT_EQ(list.outline->parentForItem(list.item("a1x")), list.item("a1"));

    list.outline->collapseItem(list.item("a"));
    EXPECT_EQ(list.shownRows(), (std::vector<std::string> {"a@0", "b@0"}));
    EXPECT_EQ(list.item("a1"), nullptr);
    list.outline->expandItem(list.item("a"));
    EXPECT_EQ(list.shownRows(), (std::vector<std::string> {"a@0", "a1@1", "a1x@2", "a2@1", "b@0"}))
        << "a1 stayed expanded inside its collapsed parent";

    // With true the expansion reaches a1 as well, giving a, a1, a1x, a2 and b, 5 rows. With a1
    // collapsed there would be 4.
    list.outline->collapseItem(list.item("a"), true);
    list.outline->expandItem(list.item("a"), true);
    EXPECT_EQ(list.outline->numberOfRows(), 5);
}

TEST(OutlineViews, TheSelectionFollowsItsItemAndAReloadKeepsTheExpandedItems)
{
    OutlineWindow list;
    list.outline->selectRow(1, false); // "b"
    list.outline->expandItem(list.item("a"));
    // The two children of a push b from row 1 to row 3, and the selection must move with it.
    EXPECT_EQ(list.outline->selectedRow(), 3);
    EXPECT_EQ(NameTree::nameOf(list.outline->itemAtRow(3)), "b");

    // The outline does not learn of this change by itself; the reload below makes it ask again.
    list.tree->children["a"].push_back("a3");
    list.outline->reloadData();
    EXPECT_EQ(list.shownRows(), (std::vector<std::string> {"a@0", "a1@1", "a2@1", "a3@1", "b@0"}))
        << "the reload asks again and a stays expanded by its item";
}

TEST(OutlineViews, AClickOnTheTriangleExpandsAndCollapses)
{
    OutlineWindow list;
    Rect triangle = list.outline->frameOfOutlineCellAtRow(0);
    ASSERT_FALSE(triangle.isEmpty());
    double x = triangle.midX();
    // The frame is in the outline's coordinates, while clicks count from the content's top, so the
    // header's height is added. Nothing is scrolled here.
    double y = TableHeaderView::Height + triangle.midY();
    postMousePress(*list.window, x, y);
    postMouseRelease(*list.window, x, y);
    deliverPostedInput();
    EXPECT_EQ(list.outline->numberOfRows(), 4);
    EXPECT_TRUE(list.outline->selectedRowIndexes().empty()) << "the triangle does not select";

    // Far enough in time or place not to count as a double click: a click in another row first.
    postMousePress(*list.window, 200, TableHeaderView::Height + 3 * 19 + 9);
    postMouseRelease(*list.window, 200, TableHeaderView::Height + 3 * 19 + 9);
    postMousePress(*list.window, x, y);
    postMouseRelease(*list.window, x, y);
    deliverPostedInput();
    EXPECT_EQ(list.outline->numberOfRows(), 2);
    EXPECT_FALSE(list.outline->isItemExpanded(list.item("a")));
}

TEST(OutlineViews, ARedrawDrawsTheKeptItemsWithoutAskingForChildren)
{
    // With false the source makes a new string for each question, so a second question would bring
    // a different object.
    OutlineWindow list(false);
    list.outline->expandItem(list.item("a"));
    list.tree->forgetLastChild();
    // Taken after the expansion, so the comparison covers the redraw alone.
    int questions = list.tree->childQuestions;
    list.outline->display();
    EXPECT_EQ(list.tree->childQuestions, questions);
    EXPECT_EQ(NameTree::nameOf(list.outline->itemAtRow(1)), "a1") << "the outline keeps the items the source let go";
}

TEST(OutlineViews, TheParentOfAnItemNotShownIsFoundBelowTheCollapsedItems)
{
    OutlineWindow list;
    list.outline->expandItem(list.item("a"));
    list.outline->expandItem(list.item("a1"));
    // The pointer stays usable after the collapse because the tree keeps its items.
    Object* a1x = list.item("a1x");
    list.outline->collapseItem(list.item("a"));
    ASSERT_EQ(list.outline->rowForItem(a1x), -1);

    EXPECT_EQ(list.outline->parentForItem(a1x), list.tree->keptItem("a1")) << "two levels below the collapsed a";
    EXPECT_EQ(list.outline->parentForItem(list.tree->keptItem("a2")), list.item("a"));
    EXPECT_EQ(list.outline->parentForItem(list.item("b")), nullptr) << "a top-level item has none";
    // Equal in text to the tree's a1x but a different object, so the search must not accept it.
    auto stranger = "a1x"_s;
    EXPECT_EQ(list.outline->parentForItem(stranger.get()), nullptr) << "an item the tree does not hold has none";
    EXPECT_EQ(list.shownRows(), (std::vector<std::string> {"a@0", "b@0"})) << "looking shows nothing";

    // A tree that holds its own ancestor: the search asks each item once and ends.
    list.tree->children["a1x"] = {"a"};
    list.tree->children["b"] = {"b1"};
    list.outline->reloadData();
    int questions = list.tree->childQuestions;
    EXPECT_EQ(list.outline->parentForItem(stranger.get()), nullptr);
    // The tree has seven parent-to-child links: two from the root, two from a, and one each from
    // a1, a1x and b. Asking for each once stays within 8.
    EXPECT_LE(list.tree->childQuestions - questions, 8);
    // b was never expanded. The failed search above had to ask for b1, and that is how the tree
    // came to keep it.
    EXPECT_EQ(list.outline->parentForItem(list.tree->keptItem("b1")), list.item("b"));
}
