/*
 * Checks how an outline brings a hidden item into view and selects it when its parents are
 * collapsed or may refuse to expand. PlaceTree is both data source and delegate and answers by an
 * item's text, while PlaceOutline shows that tree in a window and reads rows and selection back as
 * lists of names. The tests call selectItem, expandParentsOfItem or the "selectItem:" selector and
 * compare those lists. The application has to exist before a PlaceOutline is built, because its
 * members open a window.
 */
#include "Facetta/Tables/GSTableView.h"
#include "Facetta/Tables/SelectItemExtension.h"
#include "Facetta/tests/MarkupSpyTestSupport.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Values/String.h"
#include "Platform/Gui/Lists/OutlineViewDataSource.h"
#include "Platform/Gui/Lists/TableColumn.h"
#include "Platform/Gui/Windows/Window.h"
#include "Platform/Gui/tests/GuiTestSupport.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

// Places by name: Europe holds France (Paris, Lyon) and Italy (Rome), Asia holds Japan. Every
// place is one lasting object; the delegate refuses to expand the places it is told to.
class PlaceTree : public Object, public OutlineViewDataSource, public OutlineViewDelegate {
    OBJECT_CLASS(PlaceTree)
public:
    // The empty name holds the top level, since nameOf turns the null root item into "". A place
    // can be expanded exactly when it is a key here, so Paris and Japan are leaves.
    std::map<std::string, std::vector<std::string>> children {
        {"", {"Europe", "Asia"}}, {"Europe", {"France", "Italy"}}, {"France", {"Paris", "Lyon"}}, {"Italy", {"Rome"}}, {"Asia", {"Japan"}}};
    std::set<std::string> refused;

    // Makes the object on the first request and hands out the same one afterwards, so an item
    // named in a test is the very object the outline got from this data source. The map owns it;
    // the bare pointer is good as long as the tree lives.
    Object* place(const std::string& name)
    {
        Ref<String>& kept = places_[name];
        if (!kept)
            kept = String::withUTF8(name);
        return kept.get();
    }
    static std::string nameOf(const Object* item) { return item ? as<const String>(item)->utf8() : ""; }

    long outlineViewNumberOfChildrenOfItem(OutlineView*, Object* item) override
    {
        // Looked up with find because [] would add an empty entry for a leaf, and
        // outlineViewIsItemExpandable, which counts keys, would then call that leaf expandable.
        auto found = children.find(nameOf(item));
        return found == children.end() ? 0 : static_cast<long>(found->second.size());
    }
    // The index must be below the count answered for the same item; neither the name nor the index
    // is checked here.
    Object* outlineViewChildOfItem(OutlineView*, long index, Object* item) override { return place(children[nameOf(item)][static_cast<size_t>(index)]); }
    bool outlineViewIsItemExpandable(OutlineView*, Object* item) override { return children.count(nameOf(item)) != 0; }
    Object* outlineViewObjectValueForTableColumnByItem(OutlineView*, TableColumn*, Object* item) override { return item; }
    bool outlineViewShouldExpandItem(OutlineView*, Object* item) override { return refused.count(nameOf(item)) == 0; }

private:
    std::map<std::string, Ref<String>> places_;
};

} // namespace

DEFINE_CLASS(PlaceTree, Object, c.adopts<OutlineViewDataSource>(); c.adopts<OutlineViewDelegate>(););

namespace {

struct PlaceOutline {
    // Members go in reverse order of declaration, so the window and the outline let go of their
    // references before the tree does.
    Ref<PlaceTree> tree = make<PlaceTree>();
    Ref<GSOutlineView> outline = make<GSOutlineView>(makeRect(0, 0, 200, 200));
    Ref<Window> window = makeShownWindow(makeRect(100, 100, 200, 200));

    PlaceOutline()
    {
        outline->addTableColumn(*make<TableColumn>(String::withUTF8("place").get()));
        outline->setDataSource(tree.get());
        outline->setDelegate(tree.get());
        // Needed for the starting selection of two rows in the first test.
        outline->setAllowsMultipleSelection(true);
        window->contentView()->addSubview(*outline);
        outline->reloadData();
    }
    ~PlaceOutline() { window->close(); }

    std::vector<std::string> rows() const
    {
        std::vector<std::string> names;
        for (long row = 0; row < outline->numberOfRows(); ++row)
            names.push_back(PlaceTree::nameOf(outline->itemAtRow(row)));
        return names;
    }
    // Compared by name because row numbers shift: Asia is row 1 at first and row 5 once Europe and
    // France are open.
    std::vector<std::string> selection() const
    {
        std::vector<std::string> names;
        for (long row : outline->selectedRowIndexes())
            names.push_back(PlaceTree::nameOf(outline->itemAtRow(row)));
        return names;
    }
};

} // namespace

// Each case starts with Europe and Asia selected. A reachable item replaces both; an unreachable
// one leaves them as they were, though parents that may expand still do: with France refused,
// Europe opens and shows France and Italy, but Paris gets no row.
TEST(OutlineSelection, SelectItemShowsHiddenItemsAndSelectsOnlyTheirRow)
{
    ensureApplication();
    struct Case {
        const char* name;
        const char* item;
        std::vector<std::string> refused;
        std::vector<std::string> rows;
        std::vector<std::string> selection;
    };
    const std::vector<Case> cases {
        {"a shown item", "Asia", {}, {"Europe", "Asia"}, {"Asia"}},
        {"two levels down", "Paris", {}, {"Europe", "France", "Paris", "Lyon", "Italy", "Asia"}, {"Paris"}},
        {"one level down", "Japan", {}, {"Europe", "Asia", "Japan"}, {"Japan"}},
        {"a parent that may not expand", "Paris", {"France"}, {"Europe", "France", "Italy", "Asia"}, {"Europe", "Asia"}},
        {"an outer parent that may not expand", "Paris", {"Europe"}, {"Europe", "Asia"}, {"Europe", "Asia"}},
        {"an item the tree does not hold", "Berlin", {}, {"Europe", "Asia"}, {"Europe", "Asia"}},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        PlaceOutline list;
        // Has to come before selectItem, since the delegate is asked while the parents are being
        // expanded.
        list.tree->refused.insert(test.refused.begin(), test.refused.end());
        // With two rows selected beforehand, a selection left alone, one cleared and one extended
        // all give different results.
        list.outline->selectRowIndexes({0, 1}, false);
        selectItem(*list.outline, list.tree->place(test.item));
        EXPECT_EQ(list.rows(), test.rows);
        EXPECT_EQ(list.selection(), test.selection);
    }
}

TEST(OutlineSelection, ParentsAlreadyExpandedStayAsTheyAreAndEveryOutlineAnswersByName)
{
    ensureApplication();
    PlaceOutline list;
    list.outline->expandItem(list.tree->place("Europe"));
    list.outline->expandItem(list.tree->place("Italy"));
    // Italy has a row only while Europe is open, hence the order: open Europe, open Italy inside
    // it, then close Europe over both.
    list.outline->collapseItem(list.tree->place("Europe"));

    // Italy stayed expanded inside its collapsed parent: expanding Europe shows Rome already.
    expandParentsOfItem(*list.outline, list.tree->place("Rome"));
    EXPECT_EQ(list.rows(), (std::vector<std::string> {"Europe", "France", "Italy", "Rome", "Asia"}));
    EXPECT_TRUE(list.outline->isItemExpanded(list.tree->place("Italy")));
    EXPECT_TRUE(list.selection().empty()) << "expanding selects nothing";

    // The plain outline of the window layer answers too.
    auto plain = make<OutlineView>(makeRect(0, 0, 200, 200));
    plain->addTableColumn(*make<TableColumn>(String::withUTF8("place").get()));
    plain->setDataSource(list.tree.get());
    plain->reloadData();
    // Sent by selector, so that the method registered with the runtime is what gets tested, here
    // on the base class instead of GSOutlineView. Lyon lies two levels down, so Europe and France
    // must open first.
    plain->perform(Selector("selectItem:"), {Ref<Object>(list.tree->place("Lyon"))});
    // Stops the test here if nothing was selected, because the next line needs a valid selected
    // row.
    ASSERT_EQ(plain->selectedRowIndexes().size(), 1u);
    EXPECT_EQ(PlaceTree::nameOf(plain->itemAtRow(plain->selectedRow())), "Lyon");
}
