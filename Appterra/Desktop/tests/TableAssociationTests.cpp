/*
 * Exercises the association that ties a table and its columns to a display group, covering
 * display, selection, sorting, editing, deletion and dragging. Columns are bound to the fixture's
 * articles group, after which a test acts on one side, through clicks, keys or direct calls, and
 * checks the other side. Edits travel from the association to the object behind the row, and
 * selections run both ways between table and group. Many tests call endOfEvent between a change
 * and its check, so that work put off to the end of the event has been done.
 */
#include "TableTestSupport.h"

#include "Appterra/Desktop/Associations/FBObjectIDPasteboard.h"
#include "Entavo/Identities/OVObjectID.h"
#include "Platform/Core/Notifications/NotificationCenter.h"
#include "Platform/Core/Values/Date.h"
#include "Platform/Core/Values/Null.h"
#include "Platform/Gui/Controls/FieldEditor.h"
#include "Platform/Gui/Controls/TextField.h"
#include "Platform/Gui/Lists/ComboBoxCell.h"
#include "Platform/Gui/Pasteboard/Pasteboard.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Counts the notifications of one name with the object.
class NotificationCounter {
public:
    // The callback holds this object's address, so a counter has to stay where it was built while
    // it observes.
    NotificationCounter(const Key& name, Object* object)
        : token_(NotificationCenter::defaultCenter().observe(&name, object, [this](Notification& notification) {
            ++count;
            last = notification.userInfo();
        }))
    {
    }
    int count = 0;
    // User info of the latest notification; null until one arrives.
    Ref<Dictionary> last;

private:
    // Declared last, so count and last are ready before observing begins and are destroyed only
    // after the token.
    ObserverToken token_;
};

class TableAssociationTest : public TableTest {
protected:
    // A column of check boxes: bindToDisplayGroup binds it with a check-box column association.
    static Ref<TableColumn> checkBoxColumn(const char* identifier)
    {
        auto column = make<TableColumn>(text(identifier).get());
        auto box = make<ButtonCell>();
        box->setButtonType(SwitchButton);
        column->setDataCell(box.get());
        return column;
    }

    // The table of "name", "code" and "stock", each column bound on its own, as markup binds them.
    void bindThreeColumns(bool multiple = true)
    {
        tableInWindow({textColumn("name"), textColumn("code"), textColumn("stock")});
        table->setAllowsMultipleSelection(multiple);
        for (const auto& column : table->tableColumns())
            bindColumn(*column);
        endOfEvent();
    }
};

} // namespace

TEST_F(TableAssociationTest, ThreeColumnsMakeOneTableAssociationShowingTheGroupsObjects)
{
    bindThreeColumns();
    FBTableViewAssociation* association = tableAssociation();
    ASSERT_NE(association, nullptr);
    EXPECT_EQ(table->dataSource(), association);
    // The table's source aspect carries the group but no key, because the keys belong to the
    // columns.
    EXPECT_EQ(association->displayGroupForAspect("source"_key), articles.get());
    EXPECT_EQ(association->displayGroupKeyForAspect("source"_key), nullptr);
    for (const char* identifier : {"name", "code", "stock"}) {
        FBColumnAssociation* column = association->columnAssociationForIdentifier(*text(identifier));
        ASSERT_NE(column, nullptr) << identifier;
        EXPECT_EQ(column->tableViewAssociation(), association);
    }
    EXPECT_EQ(table->numberOfRows(), ArticleCount);
    // Rows count from 0 and article names from 1, so row 41 shows "Article 42".
    auto* value = as<String>(association->tableViewObjectValueForTableColumnRow(table.get(), table->tableColumns()[0].get(), 41));
    ASSERT_NE(value, nullptr);
    EXPECT_EQ(value->utf8(), "Article 42");
    // ArticleCount is one past the last row; the answer there is null.
    EXPECT_EQ(association->tableViewObjectValueForTableColumnRow(table.get(), table->tableColumns()[0].get(), ArticleCount), nullptr);
}

TEST_F(TableAssociationTest, SelectionsFollowEachOtherBothWays)
{
    bindThreeColumns();
    // From table to group: clicking row 4 makes 4 the group's selection.
    clickCell(0, 4);
    EXPECT_EQ(groupSelection(), std::vector<long>({4}));

    struct Case {
        const char* name;
        std::vector<long> groupIndexes;
        std::vector<long> shown;
    };
    // From group to table. The order given does not matter, as {7, 2} shows as {2, 7}, and an
    // index past the last row is dropped without spoiling the valid ones beside it.
    const Case cases[] = {
        {"valid indexes are shown", {7, 2}, {2, 7}},
        {"indexes beyond the rows select the valid ones", {3, ArticleCount, ArticleCount + 5}, {3}},
        {"with no valid index nothing is selected", {ArticleCount + 1}, {}},
    };
    for (const auto& c : cases) {
        Array::Elements indexes;
        for (long index : c.groupIndexes)
            indexes.push_back(Number::numberWithLongLong(index));
        articles->setSelectionIndexes(*Array::withElements(std::move(indexes)));
        endOfEvent();
        EXPECT_EQ(tableSelection(), c.shown) << c.name;
    }
    // The valid part was written back to the group.
    articles->setSelectionIndexes(*Array::withObjects({Number::numberWithInt(3), Number::numberWithInt(ArticleCount + 2)}));
    // The group held 3 and ArticleCount + 2; after the event it holds 3 alone, matching what the
    // table could select.
    endOfEvent();
    EXPECT_EQ(groupSelection(), std::vector<long>({3}));
}

TEST_F(TableAssociationTest, ACellEditEndsWhenTheGroupAsksAndASelectedObjectsRowScrollsIntoView)
{
    bindThreeColumns();
    FBTableViewAssociation& association = *tableAssociation();
    auto cell = [](long column, long row) {
        return Dictionary::withEntries({{"column"_s, Number::numberWithLongLong(column)}, {"row"_s, Number::numberWithLongLong(row)}});
    };
    // The table has columns 0 to 2, so column 3 is the first beyond them, as ArticleCount is for
    // rows. Each refusal must leave no edit open, which a negative editedRow shows.
    const std::pair<const char*, Ref<Dictionary>> refused[] = {
        {"no dictionary", nullptr},
        {"no column", Dictionary::withEntries({{"row"_s, Number::numberWithInt(2)}})},
        {"a row beyond the rows", cell(0, ArticleCount)},
        {"a column beyond the columns", cell(3, 2)},
        {"a negative column", cell(-1, 2)},
    };
    for (const auto& [name, dictionary] : refused) {
        association.delayedEditCellWithDic(dictionary.get());
        EXPECT_LT(table->editedRow(), 0) << name;
    }
    // A valid cell does open an edit, which proves that the refusals above came from their
    // arguments. It also gives the next step an edit to end.
    association.delayedEditCellWithDic(cell(1, 2).get());
    EXPECT_EQ(table->editedRow(), 2);
    EXPECT_EQ(table->editedColumn(), 1);

    // The question has a side effect: besides answering true, it closes the open edit before the
    // selection may change.
    EXPECT_TRUE(association.shouldDisplayGroupChangeSelection(articles.get()));
    EXPECT_LT(table->editedRow(), 0) << "asking the table ends the edit under way";

    articles->selectObjects(*Array::withObjects({articles->displayedObjects()[900]}));
    endOfEvent();
    EXPECT_EQ(groupSelection(), std::vector<long>({900}));
    // rowsInRect gives the first visible row and how many follow from it. Row 900 is in view when
    // first <= 900 < first + count; 10 rows from 895, for instance, cover 895 to 904.
    auto [first, count] = table->rowsInRect(scrollView->documentVisibleRect());
    EXPECT_LE(first, 900);
    EXPECT_GT(first + count, 900) << "the selected row scrolled into view";
    EXPECT_TRUE(FBTableViewAssociation::selectedRowsInTableView(*table)->isEqual(Array::withObjects({Number::numberWithInt(900)}).get()));
}

TEST_F(TableAssociationTest, ATableWithoutEmptySelectionSelectsTheFirstObjectElseKeepsItsRow)
{
    tableInWindow({textColumn("name")});
    // Set before the column is bound, so the association finds a table that needs a selected row
    // when it first shows the objects.
    table->setAllowsEmptySelection(false);
    bindColumn(*table->tableColumns()[0]);
    endOfEvent();
    EXPECT_EQ(groupSelection(), std::vector<long>({0}));
    EXPECT_EQ(tableSelection(), std::vector<long>({0}));

    clickCell(0, 6);
    ASSERT_EQ(groupSelection(), std::vector<long>({6}));
    // The table cannot drop its last selected row, so row 6 stays and is written back to the
    // group, undoing the clear.
    articles->clearSelection();
    endOfEvent();
    EXPECT_EQ(groupSelection(), std::vector<long>({6}));
    EXPECT_EQ(tableSelection(), std::vector<long>({6}));
}

TEST_F(TableAssociationTest, HeaderClicksSortAscendingThenDescendingAcrossColumns)
{
    bindThreeColumns();
    struct Click {
        long column;
        const char* firstName;
    };
    // Codes run against the keys and sort as texts: "C-1" is the last article's, "C-999" the second's.
    const Click clicks[] = {{0, "Article 1"}, {1, "Article 2"}, {1, "Article 1000"}, {0, "Article 999"}};
    bool ascending = true;
    for (const auto& click : clicks) {
        table->headerClickedInColumn(click.column);
        endOfEvent();
        auto* ordering = static_cast<SRSortOrdering*>(articles->sortOrderings()->firstObject());
        EXPECT_EQ(ordering->key()->utf8(), click.column == 0 ? "name" : "code");
        EXPECT_EQ(tableAssociation()->ascending(), ascending);
        Ref<Object> firstValue = table->objectValueForColumnRow(*table->tableColumns()[0], 0);
        auto* shown = as<String>(firstValue.get());
        ASSERT_NE(shown, nullptr);
        EXPECT_EQ(shown->utf8(), click.firstName);
        ascending = !ascending;
    }
    // With sorting locked, a click on "stock" leaves the ordering on "name" that the last click
    // set.
    tableAssociation()->setSortOrderingsModifiable(false);
    table->headerClickedInColumn(2);
    endOfEvent();
    EXPECT_EQ(static_cast<SRSortOrdering*>(articles->sortOrderings()->firstObject())->key()->utf8(), "name");
}

TEST_F(TableAssociationTest, ACheckBoxColumnShowsOnAndOffAndStoresNowOrNothingOnADate)
{
    auto changed = checkBoxColumn("changed");
    tableInWindow({textColumn("name"), changed});
    // Binds the whole table at once, so the kind of association for "changed" comes from its
    // check-box cell; the assertion below confirms it.
    bindToDisplayGroup(*table, articles.get());
    endOfEvent();
    auto* association = tableAssociation();
    ASSERT_TRUE(as<FBSwitchColumnAssociation>(association->columnAssociationForIdentifier(*text("changed"))));

    const double before = Date::date()->timeIntervalSince1970();
    // Ticking the box for a date attribute stores the current time, not the number 1.
    association->tableViewSetObjectValueForTableColumnRow(table.get(), Number::numberWithInt(1).get(), changed.get(), 2);
    Ref<Object> storedValue = nilForNull(articleAt(2).valueForKey("changed"_key));
    auto* stored = as<Date>(storedValue.get());
    ASSERT_NE(stored, nullptr);
    // A second of slack on either side allows for a stored time that was rounded.
    EXPECT_GE(stored->timeIntervalSince1970(), before - 1);
    EXPECT_LE(stored->timeIntervalSince1970(), Date::date()->timeIntervalSince1970() + 1);
    // Read back, any stored date shows as 1, a ticked box.
    auto* shown = as<Number>(association->tableViewObjectValueForTableColumnRow(table.get(), changed.get(), 2));
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->intValue(), 1);

    // Unticking removes the date, so the attribute is empty again and the box reads 0.
    association->tableViewSetObjectValueForTableColumnRow(table.get(), Number::numberWithInt(0).get(), changed.get(), 2);
    EXPECT_EQ(nilForNull(articleAt(2).valueForKey("changed"_key)), nullptr);
    EXPECT_EQ(as<Number>(association->tableViewObjectValueForTableColumnRow(table.get(), changed.get(), 2))->intValue(), 0);
}

TEST_F(TableAssociationTest, SpaceTurnsOverTheSelectedObjectsCheckBox)
{
    auto flags = checkBoxColumn("flags");
    tableInWindow({textColumn("name"), flags});
    bindToDisplayGroup(*table, articles.get());
    // spacePressed is given no row; it works on the group's selected object, here the one at index
    // 3.
    articles->selectObjectAtIndex(3);
    endOfEvent();
    tableAssociation()->spacePressed();
    EXPECT_EQ(textOfValue(articleAt(3).valueForKey("flags"_key).get()), "1");
    tableAssociation()->spacePressed();
    // Turning the flag off stores nothing at all, not "0".
    EXPECT_EQ(nilForNull(articleAt(3).valueForKey("flags"_key)), nullptr);
    // The flag is off at this point, so a third press would turn it on if the column were still
    // editable. It staying empty shows that the press was ignored.
    flags->setEditable(false);
    tableAssociation()->spacePressed();
    EXPECT_EQ(nilForNull(articleAt(3).valueForKey("flags"_key)), nullptr);
}

TEST_F(TableAssociationTest, ACheckBoxCellShowsEachKindOfValue)
{
    struct Case {
        const char* name;
        Ref<Object> value;
        double shown;
    };
    // Nothing, null and empty text show as 0, and other texts and objects as 1. Integers keep
    // their value, so 7 stays 7, while a double becomes 0 or 1, so -0.25 gives 1.
    const Case cases[] = {
        {"nil", nullptr, 0},
        {"the null value", Ref<Object>(Null::null()), 0},
        {"an empty text", String::string(), 0},
        {"a text", text("x"), 1},
        {"an integer passes unchanged", Number::numberWithInt(7), 7},
        {"a double 0", Number::numberWithDouble(0.0), 0},
        {"a double other than 0", Number::numberWithDouble(-0.25), 1},
        {"another object", Array::array(), 1},
    };
    Array::Elements rows;
    for (const auto& c : cases) {
        auto row = MutableDictionary::dictionary();
        // The "nil" case leaves the key out of its dictionary, so looking it up finds nothing; the
        // null object is stored as a value of its own.
        if (c.value)
            row->setObjectForKey(c.value.get(), "flag");
        rows.push_back(row);
    }
    auto group = make<OVDisplayGroup>();
    group->setObjectArray(Array::withElements(std::move(rows)).get());
    auto column = make<TableColumn>(text("flag").get());
    tableInWindow({column});
    // Names the association type outright, since this column was given no check-box cell from
    // which it could be chosen.
    bindColumn<FBSwitchColumnAssociation>(*column, group.get());
    endOfEvent();
    for (size_t row = 0; row < std::size(cases); ++row) {
        auto* shown = as<Number>(tableAssociation()->tableViewObjectValueForTableColumnRow(table.get(), column.get(), static_cast<long>(row)));
        ASSERT_NE(shown, nullptr) << cases[row].name;
        EXPECT_EQ(shown->doubleValue(), cases[row].shown) << cases[row].name;
    }
}

TEST_F(TableAssociationTest, TypedTextReachesTheAttributeWithoutControlCharacters)
{
    bindThreeColumns();
    NotificationCounter subjectChanges(OVDisplayGroupSubjectChangedNotification, articles.get());
    // The newline and the tab are dropped and not replaced by spaces, giving "abc", and the single
    // edit posts a single subject change.
    tableAssociation()->tableViewSetObjectValueForTableColumnRow(table.get(), text("a\nb\tc").get(), table->tableColumns()[0].get(), 3);
    EXPECT_EQ(textOfValue(articleAt(3).valueForKey("name"_key).get()), "abc");
    EXPECT_EQ(subjectChanges.count, 1);

    // A key that names no attribute keeps the value on the object, unsaved.
    auto extra = textColumn("scribble");
    // Added after the others were bound; the new column joins the table's existing association,
    // through which the edit below is made.
    table->addTableColumn(*extra);
    bindColumn(*extra);
    tableAssociation()->tableViewSetObjectValueForTableColumnRow(table.get(), text("memo").get(), extra.get(), 3);
    EXPECT_EQ(textOfValue(articleAt(3).valueForKey("scribble"_key).get()), "memo");
}

TEST_F(TableAssociationTest, AnEditBeyondTheRowsChangesAndPostsNothing)
{
    bindThreeColumns();
    NotificationCounter subjectChanges(OVDisplayGroupSubjectChangedNotification, articles.get());
    NotificationCounter comboEdits(FBTableViewSetObjectValueNotification, table.get());
    // Covers the first row past the end, one further out, and a negative row.
    for (long row : {static_cast<long>(ArticleCount), static_cast<long>(ArticleCount) + 10, -1L})
        tableAssociation()->tableViewSetObjectValueForTableColumnRow(table.get(), text("changed").get(), table->tableColumns()[0].get(), row);
    // Runs any delayed work first, so that a late change or notification would be caught by the
    // checks too.
    endOfEvent();
    EXPECT_FALSE(context->hasChanges());
    EXPECT_EQ(subjectChanges.count, 0);
    EXPECT_EQ(comboEdits.count, 0);
}

TEST_F(TableAssociationTest, ReturnAndTabMoveTheEditToTheNextRow)
{
    bindThreeColumns(false);
    // Makes "code" a column that Tab has to skip, leaving 0 and 2 as the editable ones.
    table->tableColumns()[1]->setEditable(false);
    clickCell(2, 0);
    // The first click selects the cell and the second, sent as a double click, opens its editor.
    clickCell(2, 0, Qt::NoModifier, 2);
    ASSERT_EQ(table->editedRow(), 0);
    ASSERT_EQ(table->editedColumn(), 2);
    Window& window = *windows.back();

    // Return: the same column in the next row, which becomes the group's selection.
    postText(window, "9");
    deliverPostedInput();
    // Takes the whole text from the editor, as the typed 9 may replace the old value or join it.
    // The stored stock is compared with this text later.
    const std::string typed = table->editingField()->currentEditor()->string()->utf8();
    ASSERT_NE(typed.find('9'), std::string::npos);
    pressKey(window, Qt::Key_Return);
    endOfEvent();
    EXPECT_EQ(textOfValue(articleAt(0).valueForKey("stock"_key).get()), typed);
    EXPECT_EQ(table->editedRow(), 1);
    // Return keeps to column 2 and goes from row 0 to row 1, storing the typed text on the way.
    EXPECT_EQ(table->editedColumn(), 2);
    EXPECT_EQ(groupSelection(), std::vector<long>({1}));

    // Tab in the last editable column: the first editable column of the next row.
    pressKey(window, Qt::Key_Tab);
    endOfEvent();
    EXPECT_EQ(table->editedRow(), 2);
    // From row 1, column 2, there is no editable column further right, so the edit wraps to column
    // 0 of row 2.
    EXPECT_EQ(table->editedColumn(), 0);
    EXPECT_EQ(tableAssociation()->editedRow(), 2);

    // Tab with an editable column to the right: the table moves within the row, past "code".
    pressKey(window, Qt::Key_Tab);
    endOfEvent();
    EXPECT_EQ(table->editedRow(), 2);
    // From column 0 the next editable column is 2, so the row stays the same.
    EXPECT_EQ(table->editedColumn(), 2);
}

TEST_F(TableAssociationTest, TabAndReturnInTheLastRowLeaveTheTableInCharge)
{
    bindThreeColumns(false);
    const long last = ArticleCount - 1;
    // The last row has to be in view before the clicks can land on it.
    table->scrollRowToVisible(last);
    clickCell(2, last);
    clickCell(2, last, Qt::NoModifier, 2);
    ASSERT_EQ(table->editedRow(), last);
    // False means the association did not handle the command and leaves it to the table. There is
    // no row after the last to move to, so neither Return nor Tab is taken, and the selection
    // stays.
    EXPECT_FALSE(tableAssociation()->controlTextViewDoCommandBySelector(table->editingField(), nullptr, text("insertNewline:").get()));
    EXPECT_FALSE(tableAssociation()->controlTextViewDoCommandBySelector(table->editingField(), nullptr, text("insertTab:").get()));
    EXPECT_EQ(tableSelection(), std::vector<long>({last}));
    // The real key press takes the same path to its end: the edit closes, no row is edited, and
    // the last row stays selected.
    pressKey(*windows.back(), Qt::Key_Tab);
    endOfEvent();
    EXPECT_EQ(table->editedRow(), -1);
    EXPECT_EQ(tableSelection(), std::vector<long>({last}));
}

TEST_F(TableAssociationTest, AComboColumnOffersTheItemsAndWritesChoicesOrAdditionalOptions)
{
    // The identifier is a path: "customer" is the relationship that an edit sets, and "name" is
    // what the cell displays for the object at its end.
    auto customerColumn = make<TableColumn>(text("customer.name").get());
    customerColumn->setDataCell(make<ComboBoxCell>().get());
    tableInWindow({textColumn("name"), customerColumn});
    auto combo = FBAssociation::associationWithObject<FBComboColumnAssociation>(customerColumn.get());
    combo->bindAspect(&"value"_key, articles.get(), text("customer.name").get());
    combo->bindAspect(&"items"_key, customers.get(), nullptr);
    // Further choices that are no customers: the dictionary's key is what gets stored, its value
    // is the text shown to the user.
    combo->setAdditionalOptionsDic(Dictionary::withEntries({{text("K1"), text("Cash sale")}, {text("K2"), text("Walk-in")}}).get());
    combo->establishConnection();
    // Announces a change of the customers so that the cell takes up its items; connecting alone
    // leaves the list empty, as the refill test below shows.
    OVObserverCenter::notifyObserversObjectWillChange(customers.get());
    endOfEvent();
    auto* cell = combo->comboBoxCell();
    ASSERT_EQ(cell->numberOfItems(), 2);
    EXPECT_EQ(textOfValue(cell->objectValues()[1].get()), "Ben");

    auto* association = tableAssociation();
    NotificationCounter comboEdits(FBTableViewSetObjectValueNotification, table.get());
    // "Ben" is the second customer's name, so the article's customer becomes that object and not
    // the text.
    association->tableViewSetObjectValueForTableColumnRow(table.get(), text("Ben").get(), customerColumn.get(), 0);
    EXPECT_EQ(articleAt(0).valueForKey("customer"_key).get(), customers->displayedObjectAtIndex(1));
    ASSERT_EQ(comboEdits.count, 1);
    // The notification names the relationship, "customer", and not the whole path, and carries the
    // chosen object as its value.
    EXPECT_EQ(textOfValue(comboEdits.last->objectForKey("key")), "customer");
    EXPECT_EQ(comboEdits.last->objectForKey("value"), customers->displayedObjectAtIndex(1));

    // "Walk" is no customer but begins "Walk-in", so its key K2 goes into customerAlt. The
    // customer set before is cleared, leaving one of the two filled, and the cell then shows the
    // option's text.
    association->tableViewSetObjectValueForTableColumnRow(table.get(), text("Walk").get(), customerColumn.get(), 0);
    EXPECT_EQ(textOfValue(articleAt(0).valueForKey("customerAlt"_key).get()), "K2");
    EXPECT_EQ(nilForNull(articleAt(0).valueForKey("customer"_key)), nullptr);
    EXPECT_EQ(textOfValue(association->tableViewObjectValueForTableColumnRow(table.get(), customerColumn.get(), 0)), "Walk-in");

    // A text that fits neither a customer nor an option empties customerAlt, so K2 does not
    // linger.
    association->tableViewSetObjectValueForTableColumnRow(table.get(), text("Nobody").get(), customerColumn.get(), 0);
    EXPECT_EQ(nilForNull(articleAt(0).valueForKey("customerAlt"_key)), nullptr);
}

TEST_F(TableAssociationTest, AComboColumnRefillsOnlyWhenTheItemsChange)
{
    auto column = make<TableColumn>(text("customer.name").get());
    column->setDataCell(make<ComboBoxCell>().get());
    tableInWindow({column});
    auto combo = FBAssociation::associationWithObject<FBComboColumnAssociation>(column.get());
    combo->bindAspect(&"value"_key, articles.get(), text("customer.name").get());
    combo->bindAspect(&"items"_key, customers.get(), nullptr);
    combo->establishConnection();
    endOfEvent();
    ASSERT_EQ(combo->comboBoxCell()->numberOfItems(), 0);
    // Selecting a customer changes the group's selection but not its objects, so the list is not
    // filled.
    customers->selectObjectAtIndex(1);
    endOfEvent();
    EXPECT_EQ(combo->comboBoxCell()->numberOfItems(), 0);
    auto customer = context->createObjectForEntity(model->entityNamed(*text("Test_Customer")).get());
    customer->takeValueForKey(text("Cid").get(), "name"_key);
    // Inserting does change the objects: the two customers already there and the new one make 3
    // items.
    customers->insertObject(customer.get());
    endOfEvent();
    ASSERT_EQ(combo->comboBoxCell()->numberOfItems(), 3);
}

TEST_F(TableAssociationTest, AComboKeyWithoutARelationshipIsReportedAndChangesNothing)
{
    auto column = make<TableColumn>(text("name").get());
    tableInWindow({column});
    auto combo = FBAssociation::associationWithObject<FBComboColumnAssociation>(column.get());
    // A key without a dot has no relationship part to separate from the display part.
    combo->bindAspect(&"value"_key, articles.get(), text("name").get());
    combo->bindAspect(&"items"_key, customers.get(), nullptr);
    combo->establishConnection();
    endOfEvent();
    // Stands before the edit so that the error it reports is collected.
    CollectedErrors errors;
    tableAssociation()->tableViewSetObjectValueForTableColumnRow(table.get(), text("Ann").get(), column.get(), 0);
    EXPECT_NE(errors.text().find("The key name could not be separated into selectedObjectKey and displayKey"), std::string::npos);
    EXPECT_EQ(textOfValue(articleAt(0).valueForKey("name"_key).get()), "Article 1");
}

TEST_F(TableAssociationTest, DeletingChecksTheDeleteRightWithAndWithoutAnEditingContext)
{
    bindThreeColumns();
    articles->setSelectionIndexes(*Array::withObjects({Number::numberWithInt(0), Number::numberWithInt(1)}));
    endOfEvent();
    CollectedErrors errors;
    // At this level deleting is refused; level 2, set further down, allows it.
    context->setAccesslevel(1);
    EXPECT_FALSE(tableAssociation()->isDeleteEnabled());
    // Called despite the disabled state, to show that deleteSelection checks the right itself and
    // does not rely on the caller having asked first.
    tableAssociation()->deleteSelection(nullptr);
    EXPECT_EQ(articles->numberOfDisplayedObjects(), static_cast<size_t>(ArticleCount));
    EXPECT_FALSE(context->hasChanges());

    // A group of the same objects without a data source: the objects' context decides.
    auto loose = make<OVDisplayGroup>();
    loose->setObjectArray(Array::withObjects({Ref<Object>(&articleAt(0)), Ref<Object>(&articleAt(1))}).get());
    loose->selectAll();
    auto column = textColumn("name");
    auto looseTable = make<FBTableView>(makeRect(0, 0, 200, 100));
    tables.push_back(looseTable);
    looseTable->addTableColumn(*column);
    bindColumn(*column, loose.get());
    auto* looseAssociation = as<FBTableViewAssociation>(looseTable->delegate());
    // The refusal that follows is therefore due to the access level, not to this switch.
    looseAssociation->setEditingContextEditable(true);
    looseAssociation->deleteSelection(nullptr);
    EXPECT_EQ(loose->numberOfDisplayedObjects(), 2u);
    EXPECT_FALSE(context->hasChanges());

    // Only the level has changed since the refused attempt, so the same call now removes both
    // objects.
    context->setAccesslevel(2);
    looseAssociation->deleteSelection(nullptr);
    EXPECT_EQ(loose->numberOfDisplayedObjects(), 0u);
    // The deletion reached the context; the objects were not merely taken out of the group.
    EXPECT_TRUE(context->hasDeletedObjects());
}

TEST_F(TableAssociationTest, DraggedRowsCarryTheSelectedObjectsIdentities)
{
    bindThreeColumns();
    articles->setSelectionIndexes(*Array::withObjects({Number::numberWithInt(4), Number::numberWithInt(9)}));
    endOfEvent();
    auto types = tableAssociation()->pboardTypes();
    ASSERT_EQ(types->count(), 1u);
    EXPECT_EQ(textOfValue(types->firstObject()), OVObjectIDPboardType);
    auto pasteboard = Pasteboard::pasteboardWithName(*text("TableAssociationTest"));
    // The test puts no data on the pasteboard itself. The association is passed along as owner,
    // and the identities read next have to come from it.
    pasteboard->declareTypes(*types, tableAssociation());
    Ref<Array> identities = objectIDsOnPasteboard(*pasteboard);
    ASSERT_NE(identities, nullptr);
    ASSERT_EQ(identities->count(), 2u);
    // The identities come in row order, 4 before 9.
    EXPECT_TRUE(identities->objectAtIndex(0)->isEqual(articleAt(4).objectID()));
    EXPECT_TRUE(identities->objectAtIndex(1)->isEqual(articleAt(9).objectID()));
}

TEST(FBTableViewAssociation, FillsAFormatFromKeysUntilTheKeysRunOut)
{
    auto object = Dictionary::withEntries({{text("name"), text("Anvil")}, {text("stock"), Number::numberWithInt(3)}, {text("odd"), text("%@")}});
    struct Case {
        const char* format;
        std::vector<const char*> keys;
        const char* expected;
    };
    // Each place takes the next key's value. Places left without a key stay as "%@", a missing
    // value fills in as empty text, and spare keys are ignored. A "%@" inside a value is not
    // filled again: with "odd" first, "%@%@" gives "%@Anvil".
    const Case cases[] = {
        {"%@: %@ left", {"name", "stock"}, "Anvil: 3 left"},
        {"%@ and %@ and %@", {"name"}, "Anvil and %@ and %@"},
        {"[%@]", {"missing"}, "[]"},
        {"%@%@", {"odd", "name"}, "%@Anvil"},
        {"no places", {"name"}, "no places"},
    };
    for (const auto& c : cases) {
        Array::Elements keys;
        for (const char* key : c.keys)
            keys.push_back(text(key));
        Ref<String> filled = FBTableViewAssociation::stringValueForObject(object.get(), text(c.format).get(), *Array::withElements(std::move(keys)));
        ASSERT_NE(filled, nullptr) << c.format;
        EXPECT_EQ(filled->utf8(), c.expected) << c.format;
    }
    // Without a format there is no text to fill, so the answer is null and not an empty string.
    EXPECT_EQ(FBTableViewAssociation::stringValueForObject(object.get(), nullptr, *Array::array()), nullptr);
}
