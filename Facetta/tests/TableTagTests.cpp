/*
 * Loads tables from markup over a small SQLite database and checks stored layouts, column widths,
 * cells, bindings and what clicks set off; a last test does the same for the delete command and
 * double click of an outline. SetUp stores rows and fetches three display groups, load hands them
 * to the markup under the names its connectors target, show puts the table into a window, and
 * clickCell posts mouse input to that window. The calls therefore come in that order. Recording
 * connectors, a window delegate and a notification observer note the effects, and tests that load
 * repeatedly shut the carrier down between loads.
 */
#include "Appterra/Desktop/Tables/FBColumnAssociation.h"
#include "Appterra/Desktop/Tables/FBTableViewAssociation.h"
#include "Baserik/Dates/SRSortOrdering.h"
#include "Baserik/tests/ScopedUserDefault.h"
#include "Entavo/DisplayGroups/OVDisplayGroup.h"
#include "Facetta/Controls/GSChoiceControls.h"
#include "Facetta/Desktop/GSMarkupTagControl.h"
#include "Facetta/Markup/GSMarkupCarrier.h"
#include "Facetta/Markup/GSMarkupLoading.h"
#include "Facetta/Tables/GSMarkupTagTableColumn.h"
#include "Facetta/Tables/GSMarkupTagTableColumnConnector.h"
#include "Facetta/Tables/GSMarkupTagTableView.h"
#include "Facetta/Tables/GSTableView.h"
#include "Facetta/tests/MarkupSpyTestSupport.h"
#include "OVSQLiteBundle/tests/DatabaseContextTestSupport.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Notifications/NotificationCenter.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Values/Number.h"
#include "Platform/Core/Values/String.h"
#include "Platform/Gui/Containers/ScrollView.h"
#include "Platform/Gui/Controls/Cell.h"
#include "Platform/Gui/Lists/OutlineViewDataSource.h"
#include "Platform/Gui/Lists/TableColumn.h"
#include "Platform/Gui/Windows/Window.h"
#include "Platform/Gui/Windows/WindowDelegate.h"
#include "Platform/Gui/tests/GuiTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The window delegate of a form: notes each object it is asked to open.
class ViewerOpener : public Object, public WindowDelegate, public GSTableViewViewerOpening {
    OBJECT_CLASS(ViewerOpener)
public:
    // Keeps a reference, so that a test can still read the object after the click has been
    // handled.
    void openViewerForObject(Object* object) override { opened.emplace_back(object); }
    std::vector<Ref<Object>> opened;
};

// An action connector of the table tag, plain or double, that notes when it acts.
class RecordingActionConnector : public GSMarkupConnector, public GSMarkupPerformingConnector {
    OBJECT_CLASS(RecordingActionConnector)
public:
    // Set by the test before the click; isDoubleAction reports it, and that answer decides whether
    // the table runs this connector on a double click.
    bool doubleAction = false;
    int performed = 0;
    void performAction() override { ++performed; }
    bool isDoubleAction() const override { return doubleAction; }
};


// Three top-level leaves "r0" … "r2", and the outline's delegate: it notes delete: with its sender.
class OutlineRows : public Object, public OutlineViewDataSource, public OutlineViewDelegate {
    OBJECT_CLASS(OutlineRows)
public:
    std::vector<Ref<String>> rows {String::withUTF8("r0"), String::withUTF8("r1"), String::withUTF8("r2")};
    std::vector<Object*> deleteSenders;

    // The null item is the root with its three rows; a row itself answers 0 and so has no
    // children.
    long outlineViewNumberOfChildrenOfItem(OutlineView*, Object* item) override { return item ? 0 : static_cast<long>(rows.size()); }
    Object* outlineViewChildOfItem(OutlineView*, long index, Object*) override { return rows[static_cast<size_t>(index)].get(); }
    Object* outlineViewObjectValueForTableColumnByItem(OutlineView*, TableColumn*, Object* item) override { return item; }
    void deleteItems(Object* sender) { deleteSenders.push_back(sender); }
};

// A target of double actions: notes each sender.
class DoubleActionTarget : public Object {
    OBJECT_CLASS(DoubleActionTarget)
public:
    void rowDoubleClicked(Object* sender) { senders.push_back(sender); }
    std::vector<Object*> senders;
};

} // namespace

// The method is registered under the selector "delete:", the name by which the outline reaches its
// delegate. The C++ function needs another name because delete is a keyword.
DEFINE_CLASS(OutlineRows, Object, c.adopts<OutlineViewDataSource>(); c.adopts<OutlineViewDelegate>(); c.method("delete:", &OutlineRows::deleteItems););
// The outline is given this selector as its double action and finds the method through this
// registration.
DEFINE_CLASS(DoubleActionTarget, Object, c.method("rowDoubleClicked:", &DoubleActionTarget::rowDoubleClicked););
DEFINE_CLASS(ViewerOpener, Object, c.adopts<WindowDelegate>(); c.adopts<GSTableViewViewerOpening>(););
DEFINE_CLASS(RecordingActionConnector, GSMarkupConnector, );

namespace {

// Cell frames count from the top of the rows, while mouse positions count from the top of the
// window's content; clickCell adds this height to get from one to the other.
constexpr double headerHeight = 17;

// Markup tables over articles (1 "Article 1" … 3) and their lines (each line of article 2) on an
// SQLite file, with relations whose destination is an article; the table is shown in a window
// whose delegate opens viewers.
class TableTag : public DatabaseContextTest {
protected:
    // The order matters: the base class provides the file and the context, the rows go into the
    // file next, and only then are the groups fetched, or they would come up empty.
    void SetUp() override
    {
        ensureApplication();
        DatabaseContextTest::SetUp();
        storeArticles({1, 2, 3});
        runSQL(*file,
            "INSERT INTO TEST_LINE (ID, ARTICLEID, QUANTITY) VALUES (11, 2, 5), (12, 2, 6);"
            "INSERT INTO TXRELATION (ID, DESTINATIONID) VALUES (21, 3);");
        articles = fetchedGroup("Test_Article");
        lines = fetchedGroup("Test_Line");
        relations = fetchedGroup("TXRelation");
        opener = make<ViewerOpener>();
    }

    // The markup objects go first, then the window, and the event is ended before the base class
    // takes the database down, so that work put off until then still finds its context.
    void TearDown() override
    {
        if (carrier)
            carrier->shutdown();
        carrier = nullptr;
        if (window) {
            // Taken off first, so that closing the window no longer reaches the opener.
            window->setDelegate(nullptr);
            window->close();
        }
        endOfEvent();
        DatabaseContextTest::TearDown();
    }

    Ref<OVModel> makeModel() override
    {
        auto model = shopModel();
        auto relation = tableEntity(*model, "TXRelation", "TXRELATION");
        typedAttribute(*relation, "destinationId", "Integer")->setIsForeignKey(true);
        // Joins destinationId to an article's id, leading to a single article: relation 21 holds 3
        // and so reaches "Article 3".
        addJoinRelationship(*relation, "backTo_TXObject_destinations", *model->entityNamed(*::text("Test_Article")), "destinationId", "id", false);
        return model;
    }

    // Gives a group with predictable rows and no selection. Sorting by id puts article 2 in row 1,
    // and with automatic selection off and the selection cleared, an object selected later was
    // selected by the test's own steps.
    Ref<OVDisplayGroup> fetchedGroup(const char* entityName)
    {
        auto group = OVDisplayGroup::createDisplayGroupForEntityNamed(*::text(entityName), context.get());
        group->setSortOrderings(Array::withObjects({SRSortOrdering::sortOrderingWithKey(*::text("id"), true)}).get());
        group->setAutoSelect(false);
        group->fetch();
        group->clearSelection();
        endOfEvent();
        return group;
    }

    // Loads the table ("table") with the columns and connectors; the groups are named "articles",
    // "lines" and "relations".
    GSTableView& load(const std::string& tableAttributes, const std::string& columns, const std::string& connectors = "")
    {
        // These keys are the names that target and itemsTarget refer to in the connectors of the
        // markup.
        auto names = MutableDictionary::dictionary();
        names->setObjectForKey(articles.get(), "articles");
        names->setObjectForKey(lines.get(), "lines");
        names->setObjectForKey(relations.get(), "relations");
        const std::string markup = "<tableView id=\"table\" " + tableAttributes + ">" + columns + "</tableView>";
        carrier = loadGSMarkupFromStringTable(*String::withUTF8(objectsDocument(markup, connectors)), nullptr, names.get());
        // Thrown because the function returns a reference and so has no way to answer "nothing".
        if (!carrier)
            throw std::runtime_error("the markup loaded nothing: " + markup);
        return *as<GSTableView>(carrier->platformObjectForKey(::text("table").get()));
    }

    // The tag is the markup's side of the table, found under the same id as the view. It takes the
    // action connectors and runs the double actions. A load must have come before.
    GSMarkupTagTableView& tableTag() const { return *as<GSMarkupTagTableView>(carrier->tagObjectForKey(::text("table").get())); }

    // Shows the table in a window, the rows below the header at the content's top.
    void show(GSTableView& table)
    {
        // The opener becomes the delegate of the window, not of the table; a double click finds it
        // by way of the window the table is shown in.
        window = makeShownWindow(makeRect(100, 100, 400, 200));
        window->setDelegate(opener.get());
        scrollView = make<ScrollView>(makeRect(0, 0, 400, 200));
        table.setFrame(makeRect(0, 0, 400, 200));
        scrollView->setDocumentView(&table);
        window->contentView()->addSubview(*scrollView);
        endOfEvent();
    }

    // Clicks the middle of a cell through real window input. Requires show, since both the window
    // and the cell's place in it come from there, and assumes that the rows are not scrolled.
    void clickCell(GSTableView& table, long column, long row, Qt::KeyboardModifiers modifiers, int clicks)
    {
        Rect frame = table.frameOfCellAtColumnRow(column, row);
        const double x = frame.midX();
        const double y = headerHeight + frame.midY();
        // A press below the rows first, so that presses of earlier tests in the same place do not
        // count as more clicks of this one.
        postMousePress(*window, 5, 195);
        postMouseRelease(*window, 5, 195);
        // The presses are all posted before any is delivered; two in the same spot then arrive as
        // one double click.
        for (int click = 0; click < clicks; ++click) {
            postMousePress(*window, x, y, Qt::LeftButton, modifiers);
            postMouseRelease(*window, x, y, Qt::LeftButton, modifiers);
        }
        // Delivers the input and ends the event, so that effects put off to the end of the event
        // are done before the caller checks them.
        deliverPostedInput();
        endOfEvent();
    }

    static std::vector<std::string> identifiers(const TableView& table)
    {
        std::vector<std::string> result;
        for (const auto& column : table.tableColumns())
            result.push_back(as<String>(column->identifier())->utf8());
        return result;
    }

    Ref<OVDisplayGroup> articles;
    Ref<OVDisplayGroup> lines;
    Ref<OVDisplayGroup> relations;
    Ref<ViewerOpener> opener;
    Ref<GSMarkupCarrier> carrier;
    Ref<Window> window;
    Ref<ScrollView> scrollView;
};

// Three different widths, so that a column in the wrong place also shows by its width.
const std::string threeColumns = R"(<tableColumn id="a" identifier="A" title="A" width="60"/>)"
                                 R"(<tableColumn id="b" identifier="B" title="B" width="70"/>)"
                                 R"(<tableColumn id="c" identifier="C" title="C" width="80"/>)";

// One column's part of a stored layout: its identifier under "key" and its width as a number. The
// place in the surrounding array gives the place of the column.
Ref<Object> storedEntry(const char* key, double width)
{
    auto entry = MutableDictionary::dictionary();
    entry->setObjectForKey(::text(key).get(), "key");
    entry->setObjectForKey(Number::numberWithDouble(width).get(), "width");
    return entry;
}

// A stored list moves the columns it names and sets their widths, and a column it leaves out
// follows its neighbour from the markup. With C and A stored, B comes after A, giving C, A, B. A
// stored value that is not a list counts as nothing stored.
TEST_F(TableTag, StoredLayoutOrdersAndSizesTheColumnsItNames)
{
    struct Case {
        const char* name;
        Ref<Object> stored;
        std::vector<std::string> order;
        std::vector<double> widths;
    };
    const std::vector<Case> cases = {
        {"C then A: B keeps its markup place after A", Array::withObjects({storedEntry("C", 150), storedEntry("A", 95)}), {"C", "A", "B"}, {150, 95}},
        {"no list: the markup order and widths", ::text("C A"), {"A", "B", "C"}, {60, 70}},
        {"nothing stored", nullptr, {"A", "B", "C"}, {60, 70}},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        // Set before the load, because the layout is applied while the table is made. The name has
        // to match the ident attribute in the markup.
        ScopedUserDefault stored("TableTagLayout", test.stored);
        GSTableView& table = load(R"(ident="TableTagLayout")", threeColumns);
        // The widths below are read by position, so a wrong order ends the test here.
        ASSERT_EQ(identifiers(table), test.order);
        // The first two columns keep their widths; the last one fills the table.
        EXPECT_EQ(table.tableColumns()[0]->width(), test.widths[0]);
        EXPECT_EQ(table.tableColumns()[1]->width(), test.widths[1]);
        // Ends this table before the next case loads its own under the same id and ident.
        carrier->shutdown();
        carrier = nullptr;
    }
}

// The width is the largest of the given width, the header's and minWidth: for 5, with 12 for an
// empty title and a minimum of 40, that is 40. The column's own lower limit changes only when
// constraining is on, and is then the larger of header and minWidth: 12 without a minimum, 40 with
// one, even when the column is 90 wide.
TEST_F(TableTag, ColumnWidthIsAtLeastTheHeaderAndTheMinimumWidth)
{
    struct Case {
        const char* column;
        bool constrain;
        double width;
        double minWidth;
    };
    // Read from a fresh column, so the expected value follows the platform's default.
    const double platformMinimum = make<TableColumn>()->minWidth();
    const std::vector<Case> cases = {
        {R"(title="" width="5")", false, 12, platformMinimum},
        {R"(title="" width="5")", true, 12, 12},
        {R"(title="" width="5" minWidth="40")", false, 40, platformMinimum},
        {R"(title="" width="5" minWidth="40")", true, 40, 40},
        {R"(title="" width="90" minWidth="40")", true, 90, 40},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(std::string(test.column) + (test.constrain ? " constrained" : ""));
        // The switch belongs to the class and not to one table, so it is turned on just for the
        // load and back off before the next table is made.
        GSMarkupTagTableColumn::setConstrainColumnWidth(test.constrain);
        // A second column follows because the last one is stretched to fill the table; the width
        // of "A" would otherwise not be the computed one.
        GSTableView& table = load("", std::string(R"(<tableColumn identifier="A" )") + test.column + "/><tableColumn identifier=\"B\"/>");
        GSMarkupTagTableColumn::setConstrainColumnWidth(false);
        const TableColumn& column = *table.tableColumns()[0];
        EXPECT_EQ(column.width(), test.width);
        EXPECT_EQ(column.minWidth(), test.minWidth);
        carrier->shutdown();
        carrier = nullptr;
    }
}

// The first columns can be resized by the user alone; the last also resizes with the table and so
// takes up the extra width.
TEST_F(TableTag, OnlyTheLastColumnFollowsTheTablesWidth)
{
    GSTableView& table = load("", threeColumns);
    show(table);
    const auto& columns = table.tableColumns();
    EXPECT_EQ(columns[0]->resizingMask(), TableColumnUserResizingMask);
    EXPECT_EQ(columns[1]->resizingMask(), TableColumnUserResizingMask);
    EXPECT_EQ(columns[2]->resizingMask(), TableColumnUserResizingMask | TableColumnAutoresizingMask);

    // Read after show, when the column already fills the table, so that growth is measured from
    // the displayed width.
    const double last = columns[2]->width();
    // Widens the scroll view and not the table; the new width has to pass through to the table and
    // on to its last column.
    scrollView->setFrame(makeRect(0, 0, 500, 200));
    endOfEvent();
    EXPECT_EQ(columns[0]->width(), 60);
    EXPECT_EQ(columns[1]->width(), 70);
    EXPECT_GT(columns[2]->width(), last);
}

// Covers what the attributes set and what holds without them: no confirmation before deleting, no
// empty selection, and columns that can be reordered. The connectors bind two of the three
// columns, which shows that a table works with an unbound column among bound ones.
TEST_F(TableTag, TableAttributesAndColumnCellsFollowTheMarkup)
{
    GSTableView& table = load(R"(allowsDeletion="yes" allowsMultipleSelection="yes" draggingEnabled="no" drawsGrid="yes" sortOrderingsModifiable="yes")",
        R"(<tableColumn id="n" identifier="name" alignment="1" editable="yes"/>)"
        R"(<tableColumn id="s" identifier="stock" cellKind="2"/>)"
        R"(<tableColumn id="k" identifier="article" cellKind="1"/>)",
        R"(<tableColumnConnector source="n" target="articles" key="name"/>)"
        R"(<tableColumnConnector source="s" target="articles" key="stock"/>)");
    EXPECT_TRUE(table.allowsDeletion());
    EXPECT_FALSE(table.confirmDeletion());
    EXPECT_TRUE(table.allowsMultipleSelection());
    EXPECT_FALSE(table.allowsEmptySelection());
    EXPECT_TRUE(table.allowsColumnReordering());
    EXPECT_FALSE(table.draggingEnabled());
    EXPECT_TRUE(table.drawsGrid());
    EXPECT_TRUE(table.sortOrderingsModifiable());
    // The table has no action of its own as long as the markup connects none.
    EXPECT_FALSE(table.action().has_value());

    const auto& columns = table.tableColumns();
    EXPECT_TRUE(columns[0]->isEditable());
    EXPECT_FALSE(columns[1]->isEditable());
    // alignment="1" means right, and it applies to the header as well as to the cells.
    EXPECT_EQ(columns[0]->dataCell()->alignment(), RightTextAlignment);
    EXPECT_EQ(columns[0]->headerCell()->alignment(), RightTextAlignment);
    // cellKind="2" gives a button cell and cellKind="1" a combo box cell; a column without it is
    // bound as an ordinary column below.
    EXPECT_TRUE(as<ButtonCell>(columns[1]->dataCell()));
    EXPECT_TRUE(as<GSComboBoxCell>(columns[2]->dataCell()));

    // The bound columns made the table's association, which took the sort flag; the switch
    // column is bound by its own kind, and the combo column without items is left unbound.
    auto* association = as<FBTableViewAssociation>(table.delegate());
    // Everything after this goes through the association, so the test ends here if the bound
    // columns made none.
    ASSERT_TRUE(association);
    EXPECT_TRUE(association->sortOrderingsModifiable());
    EXPECT_TRUE(table.droppingEnabled());
    EXPECT_EQ(&association->columnAssociationForIdentifier(*::text("name"))->objectClass(), &FBColumnAssociation::staticClass());
    EXPECT_EQ(&association->columnAssociationForIdentifier(*::text("stock"))->objectClass(), &FBSwitchColumnAssociation::staticClass());
    EXPECT_FALSE(association->columnAssociationForIdentifier(*::text("article")));
    EXPECT_EQ(carrier->connectors().size(), 2u);
    // Reads a cell the way the view does, through the data source: row 1 is the second article by
    // id.
    EXPECT_EQ(textOfValue(table.tableDataSource()->tableViewObjectValueForTableColumnRow(&table, columns[0].get(), 1)), "Article 2");
}

// The connectors keep the binding alive. Once they are gone, the table must not go on pointing to
// an association that no longer exists.
TEST_F(TableTag, LettingTheColumnConnectorsGoUnbindsTheTable)
{
    GSTableView& table = load("", R"(<tableColumn id="n" identifier="name"/>)", R"(<tableColumnConnector source="n" target="articles" key="name"/>)");
    // Holds the table beyond the shutdown of its carrier, so that its delegate and data source can
    // still be asked.
    Ref<GSTableView> kept(&table);
    ASSERT_TRUE(as<FBTableViewAssociation>(table.delegate()));
    carrier->shutdown();
    carrier = nullptr;
    // Ends the event first, so that references released only at that point are gone before the
    // checks.
    endOfEvent();
    EXPECT_EQ(kept->delegate(), nullptr);
    EXPECT_EQ(kept->dataSource(), nullptr);
}

// One plain and two double connectors: a double click runs each double one exactly once, leaves
// the plain one alone and opens no viewer.
TEST_F(TableTag, ADoubleClickRunsOnlyTheDoubleActionsWhenThereAreAny)
{
    GSTableView& table = load("", R"(<tableColumn id="n" identifier="name"/>)", R"(<tableColumnConnector source="n" target="articles" key="name"/>)");
    auto plain = make<RecordingActionConnector>();
    auto first = make<RecordingActionConnector>();
    auto second = make<RecordingActionConnector>();
    first->doubleAction = second->doubleAction = true;
    // The plain connector is added first, so it would be the one to run if the table simply took
    // the first in its list.
    tableTag().addActionConnector(*plain);
    tableTag().addActionConnector(*first);
    tableTag().addActionConnector(*second);
    show(table);

    clickCell(table, 0, 1, Qt::NoModifier, 2);
    EXPECT_EQ(first->performed, 1);
    EXPECT_EQ(second->performed, 1);
    EXPECT_EQ(plain->performed, 0);
    EXPECT_TRUE(opener->opened.empty());
    // The click also selects: row 1 of the table is object 1 of the group, carried over by the
    // binding.
    EXPECT_EQ(articles->selectedObject(), articles->displayedObjectAtIndex(1));
}

// Without double actions the table asks the window's delegate to open the selected object. An
// article is opened itself, while relation 21 in row 0 is replaced by its destination, article 3.
TEST_F(TableTag, ADoubleClickWithoutDoubleActionsOpensTheSelectedObject)
{
    struct Case {
        const char* group;
        const char* key;
        long row;
        const char* openedName;
    };
    const std::vector<Case> cases = {
        {"articles", "name", 1, "Article 2"},
        // A relation opens its destination.
        {"relations", "id", 0, "Article 3"},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.group);
        // The opener serves all cases of the test, so the object of the case before has to go.
        opener->opened.clear();
        GSTableView& table = load("", R"(<tableColumn id="n" identifier="x"/>)",
            std::string(R"(<tableColumnConnector source="n" target=")") + test.group + "\" key=\"" + test.key + "\"/>");
        // A plain connector is present on purpose: having actions is not enough to stop the
        // viewer, only double ones do.
        tableTag().addActionConnector(*make<RecordingActionConnector>());
        show(table);
        clickCell(table, 0, test.row, Qt::NoModifier, 2);
        ASSERT_EQ(opener->opened.size(), 1u);
        EXPECT_EQ(textOfValue(as<OVObject>(opener->opened[0].get())->valueForKey("name"_key).get()), test.openedName);
        carrier->shutdown();
        carrier = nullptr;
        // show makes a new window for each case, so this one is closed here. Setting it to null
        // keeps TearDown from closing it again.
        window->close();
        window = nullptr;
    }
}

TEST_F(TableTag, ADoubleClickWithoutSelectedObjectOpensNothing)
{
    GSTableView& table = load("", R"(<tableColumn id="n" identifier="name"/>)", R"(<tableColumnConnector source="n" target="articles" key="name"/>)");
    show(table);
    Ref<TableView> kept(&table);
    // Cleared after show, so that nothing is selected whatever displaying the table did to the
    // selection.
    articles->clearSelection();
    // Called directly, because a click on a row would select an object first.
    tableTag().performDoubleActions();
    EXPECT_TRUE(opener->opened.empty());
}

// With the shift key held, a double click becomes a notification and nothing else: neither the
// double action nor the viewer follows, although the table has a double action to run.
TEST_F(TableTag, AShiftDoubleClickIsPostedWithTheTable)
{
    GSTableView& table = load("", R"(<tableColumn id="n" identifier="name"/>)", R"(<tableColumnConnector source="n" target="articles" key="name"/>)");
    auto doubleAction = make<RecordingActionConnector>();
    doubleAction->doubleAction = true;
    tableTag().addActionConnector(*doubleAction);
    show(table);
    std::vector<Object*> posted;
    // Listens to any sender, so the comparison with the table below really tests who posted.
    ObserverToken token = NotificationCenter::defaultCenter().observe(&GSTableViewShiftDoubleClickedNotificationName, nullptr,
        [&](Notification& notification) { posted.push_back(notification.object().get()); });

    clickCell(table, 0, 0, Qt::ShiftModifier, 2);
    // Two presses make one notification.
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_EQ(posted[0], &table);
    EXPECT_EQ(doubleAction->performed, 0);
    EXPECT_TRUE(opener->opened.empty());
}

// Clears the value of the clicked line only. Both lines belong to article 2, so the second line
// still having its article shows that the link was removed and not the article.
TEST_F(TableTag, AModifierClickInAComboCellClearsItsValue)
{
    GSTableView& table = load("", R"(<tableColumn id="q" identifier="quantity"/><tableColumn id="k" identifier="article" cellKind="1" editable="yes"/>)",
        R"(<tableColumnConnector source="q" target="lines" key="quantity"/>)"
        R"(<tableColumnConnector source="k" target="lines" key="article.name" itemsTarget="articles"/>)");
    show(table);
    auto& line = *as<OVObject>(lines->displayedObjectAtIndex(0));
    // The line must have an article to begin with, or finding none after the click would prove
    // nothing.
    ASSERT_TRUE(nilForNull(line.valueForKey("article"_key)));

    // A plain click leaves the value.
    clickCell(table, 1, 1, Qt::NoModifier, 1);
    EXPECT_TRUE(nilForNull(line.valueForKey("article"_key)));
    // Column 1 is the combo column and row 0 the line with the lowest id, the one held in line.
    clickCell(table, 1, 0, Qt::AltModifier, 1);
    EXPECT_FALSE(nilForNull(line.valueForKey("article"_key)));
    EXPECT_TRUE(nilForNull(as<OVObject>(lines->displayedObjectAtIndex(1))->valueForKey("article"_key)));
}

// Works without the database: the rows are plain strings, and the one object that supplies them
// also serves as delegate.
TEST(MarkupOutlineView, DeleteGoesToTheDelegateAndADoubleClickToATargetThatAnswersIt)
{
    ensureApplication();
    auto rows = make<OutlineRows>();
    auto target = make<DoubleActionTarget>();
    auto outline = make<GSOutlineView>(makeRect(0, 0, 200, 100));
    outline->addTableColumn(*make<TableColumn>(::text("name").get()));
    outline->setDataSource(rows.get());
    outline->setDelegate(rows.get());
    // Only the selector is set for now; the target follows later, so that both situations can be
    // tried on one outline.
    outline->setDoubleAction(Selector("rowDoubleClicked:"));
    auto window = makeShownWindow(makeRect(100, 100, 200, 100));
    window->contentView()->addSubview(*outline);
    outline->reloadData();
    endOfEvent();

    // The window stands in as the sender. The delegate has to receive that same object, not the
    // outline that passes the command on.
    outline->perform(Selector("delete:"), {Ref<Object>(window.get())});
    ASSERT_EQ(rows->deleteSenders.size(), 1u);
    EXPECT_EQ(rows->deleteSenders[0], window.get());

    // The outline has no header: rows start at the top.
    auto click = [&](long row, int clicks) {
        Rect frame = outline->frameOfCellAtColumnRow(0, row);
        // Below the rows first: earlier presses in the same place must not count up.
        postMousePress(*window, 5, 95);
        postMouseRelease(*window, 5, 95);
        // Posts the presses back to back and delivers them together, so that two of them count as
        // a double click.
        for (int each = 0; each < clicks; ++each) {
            postMousePress(*window, frame.midX(), frame.midY());
            postMouseRelease(*window, frame.midX(), frame.midY());
        }
        deliverPostedInput();
        endOfEvent();
    };
    // A single click selects and does not call the double action, as the list of senders, still
    // empty below, confirms.
    click(1, 1);
    EXPECT_EQ(outline->selectedRow(), 1);
    // Without a target that answers, the double click is dropped.
    click(2, 2);
    EXPECT_TRUE(target->senders.empty());
    // The same click on the same row now gets through, so the missing target was the one reason it
    // was dropped before.
    outline->setTarget(target.get());
    click(2, 2);
    ASSERT_EQ(target->senders.size(), 1u);
    // The target is told the outline as sender, not the row or its item.
    EXPECT_EQ(target->senders[0], outline.get());
    window->close();
}

} // namespace
