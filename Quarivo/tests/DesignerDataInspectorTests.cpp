// The inspectors of display groups, tables, controllers and the form itself over real carriers of
// a persons form in the carrier form window, through the designer's inspector window.

#include "Quarivo/tests/DesignerInspectorTestSupport.h"

#include "Desivo/Connections/UIConnectionKinds.h"
#include "Desivo/Controllers/UIController.h"
#include "Desivo/DisplayGroups/UIDisplayGroup.h"
#include "Desivo/Elements/UIContainerViewElement.h"
#include "Desivo/Elements/UITabViewElement.h"
#include "Desivo/Elements/UITableColumn.h"
#include "Entavo/Model/OVEntity.h"
#include "Quarivo/CarrierForms/ContainerViewElementCarrier.h"
#include "Quarivo/CarrierForms/TabViewElementCarrier.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/RunLoop/RunLoop.h"
#include "Platform/Core/RunLoop/Timer.h"
#include "Platform/Gui/Application/Application.h"
#include "Platform/Gui/Containers/TabView.h"
#include "Platform/Gui/Controls/Button.h"
#include "Platform/Gui/Controls/TextField.h"
#include "Platform/Gui/Lists/TableView.h"
#include "Platform/Gui/Lists/ComboBoxCell.h"
#include "Platform/Gui/Pasteboard/Pasteboard.h"
#include "Platform/Gui/Text/TextView.h"
#include "Quarivo/CarrierForms/TableViewElementCarrier.h"
#include "Quarivo/Designer/GetKeyController.h"
#include "Quarivo/Designer/KeyBrowser.h"
#include "Quarivo/Designer/SRContainerViewElementInspector.h"
#include "Quarivo/Designer/SRControllerInspector.h"
#include "Quarivo/Designer/SRDisplayGroupInspector.h"
#include "Quarivo/Designer/SRTabViewElementInspector.h"
#include "Quarivo/Designer/SRTableViewElementInspector.h"
#include "Quarivo/Designer/SRWindowInspector.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace {

// Runs `run`, which opens the key picker; `choose` fills its field, and the panel is accepted.
void answerKeyPickerWith(const std::function<void(GetKeyController&)>& choose, const std::function<void()>& run)
{
    // The picker runs as a modal panel inside run(), which does not return until the panel is
    // closed. The answer therefore comes from a timer that fires within the modal loop. It uses
    // the arguments by reference, which works because this function outlasts the loop.
    auto timer = make<Timer>(0.01, false, [&](Timer&) {
        GetKeyController& picker = GetKeyController::controller();
        choose(picker);
        picker.stopModal();
    });
    // Added for the modal panel mode, so it waits until the picker's own loop runs and cannot
    // answer before the panel is open.
    RunLoop::main().addTimer(*timer, ModalPanelRunLoopMode);
    run();
    // If run() did not open the picker the timer is still pending, and it would later call a
    // function that no longer exists.
    timer->invalidate();
}

// A missing title fails the test, but the assertion leaves this helper alone: the caller goes on
// with the old selection, so later failures may follow from the first.
void selectKeyTitled(Browser& browser, long column, const char* title)
{
    const long row = browserRowTitled(browser, column, title);
    ASSERT_GE(row, 0) << title;
    browser.selectRowInColumn(row, column);
}

// The key path clicked in the picker's browser, name by name.
std::function<void(GetKeyController&)> clickKeyPath(std::vector<const char*> path)
{
    // The path is copied into the returned function, because that runs later, from the timer. For
    // "addresses.city" the first name would be selected in column 0 and the second in column 1.
    return [path](GetKeyController& picker) {
        for (size_t depth = 0; depth < path.size(); ++depth)
            selectKeyTitled(*picker.browser(), static_cast<long>(depth), path[depth]);
        // Selecting the rows sends no action, so the click is reported once, when the whole path
        // is selected.
        picker.singleClicked(picker.browser());
    };
}

// Copies the entries so that a whole list can be compared and printed at once. The entries must be
// Strings, as they are used without a check.
std::vector<std::string> textsOf(const Array& list)
{
    std::vector<std::string> texts;
    for (const Ref<Object>& entry : list)
        texts.push_back(as<String>(entry.get())->utf8());
    return texts;
}

} // namespace

class DesignerDataInspector : public DesignerInspector {
protected:
    // The carrier selected on the design surface, as a click selects it.
    SRDisplayGroupInspector& groupInspector()
    {
        // The inspector window follows the selection, so the page is obtained by selecting the
        // carrier and asking what is shown. The form has to be open already.
        controller->formContentView()->selectObjectExclusively(&carrierOf(*controller, persons.get()));
        auto* shown = as<SRDisplayGroupInspector>(inspector().currentInspector());
        EXPECT_NE(shown, nullptr);
        return *shown;
    }
    SRTableViewElementInspector& tableInspector()
    {
        // Works like groupInspector, but the table is looked up as an element carrier of a given
        // class.
        controller->formContentView()->selectObjectExclusively(&elementCarrierOf<TableViewElementCarrier>(*controller, table.get()));
        auto* shown = as<SRTableViewElementInspector>(inspector().currentInspector());
        EXPECT_NE(shown, nullptr);
        return *shown;
    }
    bool formEdited() { return form->isFormEdited(); }
};

// Every new document fills every outlet its owner lists.
TEST_F(DesignerDataInspector, TheNewDocumentsFillTheirOutlets)
{
    // The pages are made directly, without a form or the inspector window, so a failure here
    // points at the document itself and not at the selection.
    auto group = make<SRDisplayGroupInspector>();
    ASSERT_NE(group->inspectorView(), nullptr) << "DisplayGroupInspector";
    // Pairs each outlet with its name, since a failed null check in the loop would otherwise not
    // tell which one is missing.
    const std::vector<std::pair<const char*, const Object*>> groupOutlets = {{"propertyTableView", group->propertyTableView()},
        {"actionTableView", group->actionTableView()}, {"singleValueField", group->singleValueField()}, {"actionField", group->actionField()},
        {"entityNameField", group->entityNameField()}, {"identifierField", group->identifierField()},
        {"qualifierKeyBrowser", group->qualifierKeyBrowser()}, {"qualifierTextView", group->qualifierTextView()},
        {"qualifierButton", group->qualifierButton()}, {"sortingKeyBrowser", group->sortingKeyBrowser()},
        {"sortingTableView", group->sortingTableView()}, {"sortingAscendingSwitch", group->sortingAscendingSwitch()},
        {"fetchOnLoadSwitch", group->fetchOnLoadSwitch()}, {"observeObjectsSwitch", group->observeObjectsSwitch()},
        {"autoSelectSwitch", group->autoSelectSwitch()}, {"delayedSwitch", group->delayedSwitch()}};
    for (const auto& [name, outlet] : groupOutlets)
        EXPECT_NE(outlet, nullptr) << "DisplayGroupInspector " << name;
    EXPECT_EQ(group->tabView()->numberOfTabViewItems(), 2);

    auto tableView = make<SRTableViewElementInspector>();
    ASSERT_NE(tableView->inspectorView(), nullptr) << "TableViewElementInspector";
    const std::vector<std::pair<const char*, const Object*>> tableOutlets = {{"draggingEnabledSwitch", tableView->draggingEnabledSwitch()},
        {"allowsMultipleSelectionSwitch", tableView->allowsMultipleSelectionSwitch()},
        {"allowsEmptySelectionSwitch", tableView->allowsEmptySelectionSwitch()}, {"allowsDeletionSwitch", tableView->allowsDeletionSwitch()},
        {"confirmDeletionSwitch", tableView->confirmDeletionSwitch()}, {"plainWebTableSwitch", tableView->plainWebTableSwitch()},
        {"submitAfterChangingSelectionSwitch", tableView->submitAfterChangingSelectionSwitch()},
        {"sortOrderingsModifiableSwitch", tableView->sortOrderingsModifiableSwitch()}, {"hexpandButton", tableView->hexpandButton()},
        {"vexpandButton", tableView->vexpandButton()}, {"classNameField", tableView->classNameField()},
        {"columnTableView", tableView->columnTableView()}, {"columnRemoveButton", tableView->columnRemoveButton()},
        {"columnEditableSwitch", tableView->columnEditableSwitch()}, {"columnFormatField", tableView->columnFormatField()},
        {"columnAspectField", tableView->columnAspectField()}, {"alignmentMatrix", tableView->alignmentMatrix()},
        {"typeMatrix", tableView->typeMatrix()}, {"cellMatrix", tableView->cellMatrix()}};
    for (const auto& [name, outlet] : tableOutlets)
        EXPECT_NE(outlet, nullptr) << "TableViewElementInspector " << name;
    EXPECT_EQ(tableView->tabView()->numberOfTabViewItems(), 3) << "attributes, connections, columns";

    auto controllerPage = make<SRControllerInspector>();
    ASSERT_NE(controllerPage->inspectorView(), nullptr) << "ControllerInspector";
    auto windowPage = make<SRWindowInspector>();
    ASSERT_NE(windowPage->inspectorView(), nullptr) << "WindowInspector";
    const std::vector<std::pair<const char*, const Object*>> otherOutlets = {{"controller outletTableView", controllerPage->outletTableView()},
        {"controller actionTableView", controllerPage->actionTableView()}, {"controller classnameField", controllerPage->classnameField()},
        {"window instanceOfField", windowPage->instanceOfField()}, {"window titleField", windowPage->titleField()},
        {"window formActionField", windowPage->formActionField()}, {"window styleTextView", windowPage->styleTextView()},
        {"window marginButton", windowPage->marginButton()}, {"window webFormButton", windowPage->webFormButton()}};
    for (const auto& [name, outlet] : otherOutlets)
        EXPECT_NE(outlet, nullptr) << name;
}

// Activation shows the description; extractValues stores the flags and an identifier that no other
// part carries; a duplicate, a negative or no number beeps and keeps the identifier.
TEST_F(DesignerDataInspector, TheGroupsFlagsAndIdentifierAreStored)
{
    openPersonsForm();
    // These values are set before the page is opened, because it is the activation that copies
    // them into the controls.
    persons->setNewIdentifier(40);
    persons->setAutoSelect(true);
    persons->setFetchOnLoad(false);
    SRDisplayGroupInspector& page = groupInspector();
    EXPECT_EQ(inspector().mainWin()->title()->utf8(), "DisplayGroupCarrier Inspector");
    EXPECT_EQ(page.entityNameField()->stringValue()->utf8(), "Test_Person");
    EXPECT_EQ(page.identifierField()->stringValue()->utf8(), "40");
    EXPECT_EQ(page.autoSelectSwitch()->state(), OnState);
    EXPECT_EQ(page.fetchOnLoadSwitch()->state(), OffState);
    EXPECT_GE(browserRowTitled(*page.sortingKeyBrowser(), 0, "name"), 0) << "the browsers show the entity's keys";

    PostedNotifications changes(FBComponentDidChangeNotification);
    // The controls are changed first and the group stays as it was until extractValues, which
    // stores them together. That is why three changes make one announcement.
    page.fetchOnLoadSwitch()->setState(OnState);
    page.delayedSwitch()->setState(OnState);
    page.identifierField()->setStringValue(*text("4711"));
    page.extractValues();
    EXPECT_TRUE(persons->fetchOnLoad());
    EXPECT_TRUE(persons->delayed());
    // Its switch was not touched. Storing writes back what the activation had shown, so the flag
    // stays on.
    EXPECT_TRUE(persons->autoSelect());
    EXPECT_EQ(persons->identifierValue(), 4711);
    EXPECT_EQ(changes.count(), 1u);

    // The first value is a duplicate, the identifier of the address group. 4294967297 is 2 to the
    // power of 32 plus 1: cut to 32 bits it would become a harmless looking 1, so the range has to
    // be checked before the value is narrowed.
    for (const std::string& refused : {addresses->identifierString()->utf8(), std::string("-3"), std::string("0"), std::string("4294967297"), std::string("x1")}) {
        const unsigned long beeps = Application::beepCount();
        page.identifierField()->setStringValue(*text(refused.c_str()));
        page.extractValues();
        EXPECT_EQ(Application::beepCount(), beeps + 1) << refused;
        EXPECT_EQ(persons->identifierValue(), 4711) << refused;
        // The field is set back too, so the page does not go on showing a number that was not
        // stored.
        EXPECT_EQ(page.identifierField()->stringValue()->utf8(), "4711") << refused;
    }
}

// The single-value and action keys: adding appends "Untitled" and empties the field, removing
// needs a selected row, editing a cell replaces the entry; each change announced.
TEST_F(DesignerDataInspector, TheKeyListsAddRemoveAndRename)
{
    openPersonsForm();
    SRDisplayGroupInspector& page = groupInspector();
    struct List {
        // Refers to the group's own list and not to a copy, so it shows the state after each step.
        MutableArray& keys;
        TableView* table;
        TextField* field;
        void (SRDisplayGroupInspector::*add)();
        void (SRDisplayGroupInspector::*remove)();
    };
    const List lists[] = {
        {persons->singleValueKeys(), page.propertyTableView(), page.singleValueField(), &SRDisplayGroupInspector::addSingleValue,
            &SRDisplayGroupInspector::removeSingleValue},
        {persons->actionKeys(), page.actionTableView(), page.actionField(), &SRDisplayGroupInspector::addAction, &SRDisplayGroupInspector::removeAction},
    };
    for (const List& list : lists) {
        // Made anew for each list, so both start counting at zero.
        PostedNotifications changes(FBComponentDidChangeNotification);
        // The typed text is there to show that adding does not use it as the name of the new key:
        // the list gets "Untitled" and the field is emptied.
        list.field->setStringValue(*text("typed"));
        (page.*list.add)();
        (page.*list.add)();
        EXPECT_EQ(textsOf(list.keys), (std::vector<std::string> {"Untitled", "Untitled"}));
        EXPECT_EQ(list.field->stringValue()->utf8(), "");
        EXPECT_EQ(list.table->numberOfRows(), 2);
        list.table->deselectAll(nullptr);
        (page.*list.remove)();
        EXPECT_EQ(list.keys.count(), 2u) << "nothing selected, nothing removed";
        // Calls the page in its role as the table's data source, as the table does when a cell has
        // been edited. Row 1 is renamed so that removing row 0 afterwards leaves a recognisable
        // entry.
        page.tableViewSetObjectValueForTableColumnRow(list.table, text("total").get(), list.table->tableColumns().front().get(), 1);
        list.table->selectRow(0, false);
        (page.*list.remove)();
        EXPECT_EQ(textsOf(list.keys), std::vector<std::string> {"total"});
        // Two additions, one renaming and one removal. The attempt without a selection adds
        // nothing to the count.
        EXPECT_EQ(changes.count(), 4u);
    }
}

// A key double-clicked in the qualifier browser replaces the selection or goes in at the insertion
// point; typing enables the button; an unparsable text beeps and is not stored, a good one is, an
// empty one removes the qualifier.
TEST_F(DesignerDataInspector, TheQualifierIsStoredOnlyWhenItParses)
{
    openPersonsForm();
    SRDisplayGroupInspector& page = groupInspector();
    TextView& qualifier = *page.qualifierTextView();
    EXPECT_FALSE(page.qualifierButton()->isEnabled());
    qualifier.setString(*text("X = 'Berlin'"));
    // Selects the X, one character from position 0, which the double-clicked key then replaces.
    qualifier.setSelectedRange(Range {0, 1});
    selectKeyTitled(*page.qualifierKeyBrowser(), 0, "city");
    page.qualifierKeyDoubleClicked();
    EXPECT_EQ(qualifier.string()->utf8(), "city = 'Berlin'");
    // A range of length 0 at the end of the text is an insertion point, so from here on text goes
    // in and nothing is replaced.
    qualifier.setSelectedRange(Range {qualifier.string()->length(), 0});
    qualifier.insertText(*text(" AND "));
    selectKeyTitled(*page.qualifierKeyBrowser(), 0, "age");
    page.qualifierKeyDoubleClicked();
    EXPECT_EQ(qualifier.string()->utf8(), "city = 'Berlin' AND age");
    EXPECT_TRUE(page.qualifierButton()->isEnabled()) << "typing enabled the button";

    PostedNotifications changes(FBComponentDidChangeNotification);
    const unsigned long beeps = Application::beepCount();
    // "city = 'Berlin' AND age" ends in a key without a comparison and does not parse. The button
    // stays enabled so that the text can be completed and tried again.
    page.qualifierQualify();
    EXPECT_EQ(Application::beepCount(), beeps + 1);
    EXPECT_EQ(persons->qualifier(), nullptr);
    EXPECT_TRUE(page.qualifierButton()->isEnabled());
    EXPECT_EQ(changes.count(), 0u);

    qualifier.setSelectedRange(Range {qualifier.string()->length(), 0});
    qualifier.insertText(*text(" > 30"));
    EXPECT_EQ(qualifier.string()->utf8(), "city = 'Berlin' AND age > 30");
    page.qualifierQualify();
    ASSERT_NE(persons->qualifier(), nullptr);
    EXPECT_EQ(persons->qualifier()->utf8(), "city = 'Berlin' AND age > 30");
    EXPECT_FALSE(page.qualifierButton()->isEnabled());
    qualifier.setString(*text(""));
    page.qualifierQualify();
    EXPECT_EQ(persons->qualifier(), nullptr);
    // Storing the good text and removing the qualifier make two; the refused attempt announced
    // nothing.
    EXPECT_EQ(changes.count(), 2u);
}

// A sort key from the browser or the key picker shows "ascending" off and marks nothing; two
// clicks on the switch leave "0"; setting it marks the form and keeps the key in the description;
// delete: removes the selected key only while the sort table has the focus.
TEST_F(DesignerDataInspector, SortKeysAreAddedAndSetAscending)
{
    openPersonsForm();
    SRDisplayGroupInspector& page = groupInspector();
    // Clears the mark, so the check further down shows the effect of adding sort keys and of
    // nothing before it.
    form->setFormEdited(false);
    selectKeyTitled(*page.sortingKeyBrowser(), 0, "name");
    page.sortingKeyDoubleClicked();
    ASSERT_EQ(persons->sortKeys().count(), 1u);
    // The second way to add a key. addSortKey does not return until the timer has answered the
    // picker, so the count can be checked directly afterwards.
    answerKeyPickerWith(clickKeyPath({"city"}), [&] { page.addSortKey(); });
    ASSERT_EQ(persons->sortKeys().count(), 2u);
    TableView& sorts = *page.sortingTableView();
    EXPECT_EQ(as<String>(page.tableViewObjectValueForTableColumnRow(&sorts, sorts.tableColumns().front().get(), 1))->utf8(), "city");
    EXPECT_FALSE(formEdited()) << "adding a sort key alone marks nothing";

    sorts.selectRow(0, false);
    EXPECT_TRUE(page.sortingAscendingSwitch()->isEnabled());
    EXPECT_EQ(page.sortingAscendingSwitch()->state(), OffState);
    // Each turn does what a click does: first the cell takes its next state, then the action runs.
    // Off, on and off again leaves the entry "0" in the sort key and not a missing one.
    for (int click = 0; click < 2; ++click) {
        page.sortingAscendingSwitch()->cell()->setNextState();
        page.sortAscendingSwitchClicked();
    }
    auto* first = as<Dictionary>(persons->sortKeys().objectAtIndex(0));
    EXPECT_EQ(as<String>(first->objectForKey(*text("ascending")))->utf8(), "0");
    page.sortingAscendingSwitch()->setState(OnState);
    page.sortAscendingSwitchClicked();
    EXPECT_TRUE(formEdited());
    Ref<Dictionary> stored = persons->propertyList();
    EXPECT_NE(stored->description()->utf8().find("city"), std::string::npos) << "the new key goes with the change";

    page.deleteSelection(nullptr);
    EXPECT_EQ(persons->sortKeys().count(), 2u) << "the sort table has no focus";
    // The focus is what makes deletion work here. Row 0 with "name" is still selected, so "city"
    // moves up to index 0.
    sorts.window()->makeFirstResponder(&sorts);
    page.deleteSelection(nullptr);
    ASSERT_EQ(persons->sortKeys().count(), 1u);
    EXPECT_EQ(as<String>(as<Dictionary>(persons->sortKeys().objectAtIndex(0))->objectForKey(*text("key")))->utf8(), "city");
}

// Columns: the first lands at 0, with row 1 selected the next at 2, each "Untitled"; a key from
// the picker labels an "Untitled" column by its last name and takes type, format and alignment
// from its attribute; the old key goes on the pasteboard first; the aspect field follows the cell.
TEST_F(DesignerDataInspector, TableColumnsTakeTheirKeysFromThePicker)
{
    openPersonsForm();
    // The connection has to be made before the page is opened, since the page takes the entity for
    // its keys from the connected group.
    connect(*table, UITableViewConnection::staticClass(), persons.get(), "displayGroup", nullptr);
    SRTableViewElementInspector& page = tableInspector();
    ASSERT_NE(page.keyEntity(), nullptr) << "the table shows the persons";
    inspector().showPageWithTag(2);
    EXPECT_EQ(page.tabView()->indexOfTabViewItem(page.tabView()->selectedTabViewItem()), 2);
    TableView& columns = *page.columnTableView();
    EXPECT_FALSE(page.columnRemoveButton()->isEnabled());
    EXPECT_FALSE(page.typeMatrix()->isEnabled()) << "no column selected";
    // No column is selected, so this must do nothing; the count of 2 after the two additions
    // confirms it.
    page.removeColumn();
    page.addColumn();
    page.addColumn();
    ASSERT_EQ(table->numberOfColumns(), 2u);
    // A new column goes in behind the selected one. With row 1 selected that is index 2, and the
    // columns 0 and 1 keep their places.
    columns.selectRow(1, false);
    // Gives column 1 a label of its own, so that the key chosen for it below can be seen to leave
    // the label alone.
    table->setLabelForColumnAtIndex(text("Second").get(), 1);
    page.addColumn();
    ASSERT_EQ(table->numberOfColumns(), 3u);
    EXPECT_EQ(table->labelForColumnAtIndex(2)->utf8(), "Untitled");
    EXPECT_EQ(table->labelForColumnAtIndex(1)->utf8(), "Second");
    EXPECT_TRUE(page.columnRemoveButton()->isEnabled());
    EXPECT_EQ(elementCarrierOf<TableViewElementCarrier>(*controller, table.get()).tableView()->tableColumns().size(), 3u) << "the carrier rebuilt its columns";

    struct KeyCase {
        long column;
        std::vector<const char*> path;
        const char* label;
        int type;
        const char* format;
        uint64_t alignment;
    };
    // "name" becomes the label "Name" and "born" becomes "Born", but the column with the key "age"
    // stays "Second", because only the label "Untitled" is replaced. The attribute decides the
    // type, and "born" brings a date format as well.
    const KeyCase cases[] = {
        {0, {"name"}, "Name", 0, "", 4},
        {1, {"age"}, "Second", 1, "", 4},
        {2, {"born"}, "Born", 2, "%d.%m.%Y", 1},
    };
    for (const KeyCase& key : cases) {
        columns.selectRow(key.column, false);
        answerKeyPickerWith(clickKeyPath(key.path), [&] { page.setColumnKey(); });
        const auto index = static_cast<size_t>(key.column);
        EXPECT_EQ(table->keyForColumnAtIndex(index)->utf8(), key.path.back());
        EXPECT_EQ(table->labelForColumnAtIndex(index)->utf8(), key.label);
        EXPECT_EQ(table->typeForColumnAtIndex(index), key.type) << key.path.back();
        // A column without a format gives null, which is compared here as an empty text.
        EXPECT_EQ(table->formatForColumnAtIndex(index) ? table->formatForColumnAtIndex(index)->utf8() : "", key.format) << key.path.back();
        EXPECT_EQ(table->columnAtIndex(index).alignment(), key.alignment) << key.path.back();
        // The format field can be used for types other than 0, so of the three columns just the
        // one with "name" has it disabled.
        EXPECT_EQ(page.columnFormatField()->isEnabled(), key.type != 0) << key.path.back();
    }

    columns.selectRow(1, false);
    // The path is typed into the picker's field, as the browser does not offer it. It is stored
    // although no attribute answers to it, and the type falls back to 0 because there is nothing
    // to take it from.
    answerKeyPickerWith([](GetKeyController& picker) { picker.keyField()->setStringValue(*text("nothing.here")); }, [&] { page.setColumnKey(); });
    EXPECT_EQ(Pasteboard::generalPasteboard().stringForType(*text(PasteboardType::String))->utf8(), "age") << "the old key";
    EXPECT_EQ(table->keyForColumnAtIndex(1)->utf8(), "nothing.here");
    EXPECT_EQ(table->typeForColumnAtIndex(1), 0);
    EXPECT_EQ(table->columnAtIndex(1).alignment(), 4u) << "stored natural, which the table reports as left";

    EXPECT_FALSE(page.columnAspectField()->isEnabled());
    // Selecting the cell by its tag sends no action, so the click is reported in the next line.
    // Tag 1 opens the aspect field, tag 0 closes it again without erasing what was stored.
    page.cellMatrix()->selectCellWithTag(1);
    page.cellMatrixClicked();
    EXPECT_TRUE(page.columnAspectField()->isEnabled());
    page.columnAspectField()->setStringValue(*text("titles"));
    page.controlTextDidChange(nullptr);
    page.cellMatrix()->selectCellWithTag(0);
    page.cellMatrixClicked();
    EXPECT_FALSE(page.columnAspectField()->isEnabled());
    EXPECT_EQ(table->columnAtIndex(1).storedComboAspect()->utf8(), "titles") << "kept for a combo box cell";
}

// The switches and the class name are stored; the columns-only variant keeps one page.
TEST_F(DesignerDataInspector, TheTablesSwitchesAndTheColumnsOnlyVariant)
{
    openPersonsForm();
    SRTableViewElementInspector& page = tableInspector();
    PostedNotifications changes(FBComponentDidChangeNotification);
    page.allowsDeletionSwitch()->setState(OnState);
    page.vexpandButton()->setState(OffState);
    // One action for the whole group of switches: it reads them together, so the two changes count
    // as one announcement and the class name makes the second.
    page.attributesSwitchClicked();
    EXPECT_TRUE(table->allowsDeletion());
    EXPECT_FALSE(table->verticallyExpandable());
    page.classNameField()->setStringValue(*text("FBTableView"));
    page.controlTextDidChange(nullptr);
    EXPECT_EQ(table->instanceOf()->utf8(), "FBTableView");
    EXPECT_EQ(changes.count(), 2u);

    // A page without a table must still work. The second call with null is there because the pages
    // are reduced when the table is set, and repeating that must not remove the last one.
    auto columnsOnly = make<OVOBTableViewElementInspector>();
    columnsOnly->setTableView(nullptr);
    ASSERT_EQ(columnsOnly->tabView()->numberOfTabViewItems(), 1);
    EXPECT_EQ(columnsOnly->tabView()->tabViewItemAtIndex(0)->label()->utf8(), "Columns");
    columnsOnly->setTableView(nullptr);
    EXPECT_EQ(columnsOnly->tabView()->numberOfTabViewItems(), 1);
}

// The controller inspector: addOutlet on three outlets appends an empty fourth and selects row 3;
// renaming it in the table announces nothing, the next class-name keystroke does.
TEST_F(DesignerDataInspector, TheControllerInspectorEditsItsNames)
{
    openPersonsForm();
    auto business = make<UIController>();
    business->setClassName(text("Business").get());
    for (const char* outlet : {"first", "second", "third"})
        business->outlets().addObject(text(outlet).get());
    // The controller has to be on the form before the update, which is what gives it a carrier;
    // without that the lookup below finds none.
    form->addControl(business.get());
    controller->formContent()->updateForDesign();
    ControlCarrier* carrier = controller->formContent()->controlCarrierForControl(business.get());
    ASSERT_NE(carrier, nullptr);
    controller->formContentView()->selectObjectExclusively(carrier);
    auto* page = as<SRControllerInspector>(inspector().currentInspector());
    ASSERT_NE(page, nullptr) << "the controller carrier's inspector";
    EXPECT_EQ(page->classnameField()->stringValue()->utf8(), "Business");
    TableView& outlets = *page->outletTableView();
    EXPECT_EQ(outlets.numberOfRows(), 3);

    PostedNotifications changes(FBComponentDidChangeNotification);
    // The new entry is an empty name at index 3, behind the three present ones. Its row is
    // selected at once, ready to be named.
    page->addOutlet();
    EXPECT_EQ(textsOf(business->outlets()), (std::vector<std::string> {"first", "second", "third", ""}));
    EXPECT_EQ(outlets.selectedRow(), 3);
    EXPECT_EQ(changes.count(), 1u);
    // Again the call that the table makes after a cell was edited. The name is stored, but the
    // count of changes stays at 1 until the class name is typed.
    page->tableViewSetObjectValueForTableColumnRow(&outlets, text("fourth").get(), outlets.tableColumns().front().get(), 3);
    EXPECT_EQ(textsOf(business->outlets()).back(), "fourth");
    EXPECT_EQ(changes.count(), 1u) << "renaming announces nothing";
    page->classnameField()->setStringValue(*text("Businesses"));
    page->controlTextDidChange(nullptr);
    EXPECT_EQ(business->bareClassName()->utf8(), "Businesses");
    EXPECT_EQ(changes.count(), 2u);
    page->actionTableView()->deselectAll(nullptr);
    page->removeAction();
    EXPECT_EQ(changes.count(), 2u) << "no action selected";
}

// A click on the form's background inspects the form: the window inspector shows and stores its
// values and marks the form edited; a cleared class name stores none.
TEST_F(DesignerDataInspector, TheWindowInspectorEditsTheForm)
{
    openPersonsForm();
    // Set before the form is selected, so that the activation has something to show in both
    // fields.
    form->setTitle(text("Persons of the demo").get());
    form->setInstanceOf(text("FBFormWindow").get());
    // What a click on the background selects.
    controller->formContentView()->selectObject(form.get());
    auto* page = as<SRWindowInspector>(inspector().currentInspector());
    ASSERT_NE(page, nullptr) << "the form's inspector";
    EXPECT_EQ(inspector().mainWin()->title()->utf8(), "UIForm Inspector");
    EXPECT_EQ(page->titleField()->stringValue()->utf8(), "Persons of the demo");
    EXPECT_EQ(page->instanceOfField()->stringValue()->utf8(), "FBFormWindow");
    EXPECT_EQ(page->webFormButton()->state(), OffState);

    // Cleared here so that the mark found at the end can come from extractValues alone.
    form->setFormEdited(false);
    PostedNotifications changes(FBFormDidChangeNotification);
    // An empty field must be stored as no class name at all, which is why null is expected below
    // and not an empty string.
    page->instanceOfField()->setStringValue(*text(""));
    page->titleField()->setStringValue(*text("People"));
    page->styleTextView()->setString(*text("body { margin: 0 }"));
    page->webFormButton()->setState(OnState);
    page->extractValues();
    EXPECT_EQ(form->title()->utf8(), "People");
    EXPECT_EQ(form->instanceOf(), nullptr);
    EXPECT_EQ(form->htmlStyles()->utf8(), "body { margin: 0 }");
    EXPECT_TRUE(form->isWebForm());
    EXPECT_FALSE(form->suppressMargin());
    // At least one, because the page stores several values and the test does not fix how many
    // announcements that takes.
    EXPECT_GE(changes.count(), 1u);
    EXPECT_TRUE(form->isFormEdited());
}

// Container views: an image key only for an "NSImage" attribute or a path the entity does not
// resolve, a data key only for "NSData", a name key unchecked; the fixed image enables the image
// key and disables the image view.
TEST_F(DesignerDataInspector, TheContainerItemKeysAreCheckedByValueClass)
{
    // Both attributes are Strings by type and differ in their value class alone, so the page has
    // to look at that class. They are added before the form is opened.
    Ref<OVEntity> person = model->entityNamed(*text("Test_Person"));
    typedAttribute(*person, "photo", "String")->setValueClassName(text("NSImage").get());
    typedAttribute(*person, "document", "String")->setValueClassName(text("NSData").get());
    openPersonsForm();
    auto container = addElement<UIContainerViewElement>(*form, makeRect(240, 80, 200, 100));
    // The container needs its group before the page is opened, since keys are checked against the
    // entity of that group.
    connect(*container, UITableViewConnection::staticClass(), persons.get(), "displayGroup", nullptr);
    controller->formContent()->updateForDesign();
    controller->formContentView()->selectObjectExclusively(&elementCarrierOf<ContainerViewElementCarrier>(*controller, container.get()));
    auto* page = as<SRContainerViewElementInspector>(inspector().currentInspector());
    ASSERT_NE(page, nullptr) << "the container carrier's inspector";
    EXPECT_EQ(page->tabView()->numberOfTabViewItems(), 3);
    EXPECT_FALSE(page->imageSetKeyButton()->isEnabled());
    EXPECT_TRUE(page->imageView()->isEnabled());

    struct ItemKey {
        void (SRContainerViewElementInspector::*set)();
        const char* chosen;
        String* (UIContainerViewElement::*stored)() const;
        const char* expected;
    };
    // For images and data a refused key comes before the accepted one, while nothing is stored
    // yet, so null proves the refusal. "addresses.picture" leads to no attribute and is taken as
    // an image key, whereas the unresolved "nothing" is refused as a data key.
    const ItemKey keys[] = {
        {&SRContainerViewElementInspector::imageSetKey, "name", &UIContainerViewElement::imageKey, nullptr},
        {&SRContainerViewElementInspector::imageSetKey, "photo", &UIContainerViewElement::imageKey, "photo"},
        {&SRContainerViewElementInspector::imageSetKey, "addresses.picture", &UIContainerViewElement::imageKey, "addresses.picture"},
        {&SRContainerViewElementInspector::blobSetKey, "photo", &UIContainerViewElement::blobKey, nullptr},
        {&SRContainerViewElementInspector::blobSetKey, "nothing", &UIContainerViewElement::blobKey, nullptr},
        {&SRContainerViewElementInspector::blobSetKey, "document", &UIContainerViewElement::blobKey, "document"},
        {&SRContainerViewElementInspector::nameSetKey, "city", &UIContainerViewElement::nameKey, "city"},
    };
    for (const ItemKey& key : keys) {
        answerKeyPickerWith([&](GetKeyController& picker) { picker.keyField()->setStringValue(*text(key.chosen)); }, [&] { (page->*key.set)(); });
        // A refused key leaves null. It is turned into "(none)" so that both sides can be compared
        // and printed as text.
        String* stored = ((*container).*key.stored)();
        EXPECT_EQ(stored ? stored->utf8() : "(none)", key.expected ? key.expected : "(none)") << key.chosen;
    }
    EXPECT_EQ(page->nameKeyField()->stringValue()->utf8(), "city");

    container->setUsesCustomImage(true);
    // The element was changed behind the page's back, so the page is activated again to bring its
    // controls up to date.
    page->activateClient(&elementCarrierOf<ContainerViewElementCarrier>(*controller, container.get()));
    EXPECT_TRUE(page->imageSetKeyButton()->isEnabled());
    EXPECT_TRUE(page->imageKeyField()->isEnabled());
    EXPECT_FALSE(page->imageView()->isEnabled());
    EXPECT_EQ(page->imageRadioMatrix()->selectedTag(), 1);
}

// Each page offers the boxes of its anchor's entity and of its parents, sorted by name, from the
// form controller; a typed name sets that box's identifier, an unknown one clears it; after a page
// is added above others each row still offers its own page's boxes; upPage on row 0 and downPage on
// the last row beep, upPage on row 2 moves the page to row 1 and selects it. A new page offers boxes
// as soon as its anchor connection is made on the connections page (the later pages are offered
// there once the tab view has a connection); moving connected pages takes their connections along.
TEST_F(DesignerDataInspector, TabPagesOfferTheBoxesOfTheirEntity)
{
    std::map<std::string, Ref<UIForm>> boxes;
    // Listed out of alphabetical order, so that sorted names in a row cannot come from the order
    // of creation. Two boxes show persons, one employees and one addresses.
    for (const auto& [name, entityName] : std::vector<std::pair<const char*, const char*>> {
             {"Zeta", "Test_Person"}, {"Alpha", "Test_Employee"}, {"Mu", "Test_Address"}, {"Beta", "Test_Person"}}) {
        auto box = newForm(name);
        bool created = false;
        // Gives the box its anchor group. The entity of that group decides which tab pages offer
        // the box.
        box->anchorDisplayGroupForEntityNamed(text(entityName).get(), &created);
        // The boxes offered by the page come from this dictionary, keyed by the box's identifier.
        session->boxDic().setObjectForKey(box.get(), *box->identifier());
        boxes[name] = box;
    }
    openPersonsForm();
    auto tabs = addElement<UITabViewElement>(*form, makeRect(240, 80, 240, 150));
    for (const auto& [page, entityName] : std::vector<std::pair<size_t, const char*>> {{0, "Test_Employee"}, {1, "Test_Address"}, {2, "Test_Person"}}) {
        tabs->insertPageAtIndex(page);
        // The label is the name of the entity, so a page can be recognised after it has been
        // moved.
        tabs->setLabelForPageAtIndex(text(entityName).get(), page);
        bool created = false;
        tabs->uiformForPageAtIndex(page)->anchorDisplayGroupForEntityNamed(text(entityName).get(), &created);
    }
    controller->formContent()->updateForDesign();
    controller->formContentView()->selectObjectExclusively(&elementCarrierOf<TabViewElementCarrier>(*controller, tabs.get()));
    auto* page = as<SRTabViewElementInspector>(inspector().currentInspector());
    ASSERT_NE(page, nullptr) << "the tab view carrier's inspector";
    TableView& pages = *page->pagesTableView();
    EXPECT_EQ(pages.selectedRow(), 0);
    // Asks the page anew at each call, so the same row may give other names once pages have been
    // added, moved or connected.
    auto namesInRow = [&](long row) {
        std::vector<std::string> names;
        for (const Ref<Object>& box : *page->availableBoxesInRow(row))
            names.push_back(as<UIForm>(box.get())->name()->utf8());
        return names;
    };
    // The employee page also offers the persons' boxes, because an employee is a person. It does
    // not work the other way round: the persons' page in row 2 does not offer Alpha.
    EXPECT_EQ(namesInRow(0), (std::vector<std::string> {"Alpha", "Beta", "Zeta"}));
    EXPECT_EQ(namesInRow(1), std::vector<std::string> {"Mu"});
    EXPECT_EQ(namesInRow(2), (std::vector<std::string> {"Beta", "Zeta"}));
    EXPECT_EQ(page->comboCell()->numberOfItems(), 3);

    TableColumn* boxColumn = pages.tableColumnWithIdentifier(*text("box"));
    ASSERT_NE(boxColumn, nullptr);
    // The table deals in names while the element stores identifiers: "Beta" goes in, its
    // identifier is stored, and the next reading turns that back into the name.
    page->tableViewSetObjectValueForTableColumnRow(&pages, text("Beta").get(), boxColumn, 2);
    EXPECT_EQ(tabs->boxIdentifierForPageAtIndex(2)->utf8(), boxes["Beta"]->identifier()->utf8());
    EXPECT_EQ(as<String>(page->tableViewObjectValueForTableColumnRow(&pages, boxColumn, 2))->utf8(), "Beta");
    page->tableViewSetObjectValueForTableColumnRow(&pages, text("Omega").get(), boxColumn, 2);
    EXPECT_EQ(tabs->boxIdentifierForPageAtIndex(2), nullptr) << "a name of no offered box clears the box";

    // Row 0 is selected, so the new page goes in at index 1 and the address page moves to 2 and
    // the persons' page to 3.
    page->addPage();
    ASSERT_EQ(tabs->numberOfPages(), 4u);
    EXPECT_EQ(tabs->labelForPageAtIndex(1)->utf8(), "Untitled");
    EXPECT_TRUE(namesInRow(1).empty()) << "a new page has no entity yet";
    EXPECT_EQ(namesInRow(2), std::vector<std::string> {"Mu"}) << "each row offers its own page's boxes";

    // Row 0 has no page above it and row 3, the last of four, has none below, which makes two
    // beeps.
    const unsigned long beeps = Application::beepCount();
    pages.selectRow(0, false);
    page->upPage();
    pages.selectRow(3, false);
    page->downPage();
    EXPECT_EQ(Application::beepCount(), beeps + 2);
    // The address page changes places with the untitled one. The order is now employee, address,
    // untitled, person, and the selection goes along to row 1.
    pages.selectRow(2, false);
    page->upPage();
    EXPECT_EQ(pages.selectedRow(), 1);
    EXPECT_EQ(tabs->labelForPageAtIndex(1)->utf8(), "Test_Address");
    EXPECT_EQ(tabs->labelForPageAtIndex(2)->utf8(), "Untitled");
    EXPECT_EQ(namesInRow(1), std::vector<std::string> {"Mu"});

    TabViewElementCarrier& tabsCarrier = elementCarrierOf<TabViewElementCarrier>(*controller, tabs.get());
    // Selects the tab view as the source and the persons as the target of a connection, so the
    // double clicks below connect to the persons.
    SRComponentInspector& connections = pageFor(tabsCarrier, persons.get(), "TabView");
    ASSERT_EQ(&connections, page) << "the tab view's own inspector makes the connection";
    EXPECT_EQ(connectionColumnTitles(browserOf(connections), 0), std::vector<std::string> {"anchor1"}) << "the later pages once one is connected";
    // The anchors count from 1 and the rows from 0, so "anchor1" belongs to row 0. Its page
    // changes from employees to persons and therefore loses Alpha.
    doubleClick(connections, 0, "anchor1");
    EXPECT_EQ(namesInRow(0), (std::vector<std::string> {"Beta", "Zeta"})) << "the first page now shows persons";
    // "anchor3" is row 2, the page added above. It had no entity until now and gets one through
    // this connection.
    doubleClick(connections, 0, "anchor3");
    ASSERT_NE(UIConnection::lastWithAspect(tabs->connections(), "anchor3"), nullptr);
    EXPECT_EQ(namesInRow(2), (std::vector<std::string> {"Beta", "Zeta"})) << "the new page offers the persons' boxes at once";
    pages.selectRow(2, false);
    // The combo box shares one list of items among the rows, so it is filled again for the row now
    // selected: two boxes for the persons.
    page->updateComboBoxContent();
    EXPECT_EQ(page->comboCell()->numberOfItems(), 2);
    page->tableViewSetObjectValueForTableColumnRow(&pages, text("Zeta").get(), boxColumn, 2);
    EXPECT_EQ(tabs->boxIdentifierForPageAtIndex(2)->utf8(), boxes["Zeta"]->identifier()->utf8());

    // Changes the target to the addresses and keeps the same page, so the next double click
    // connects row 1 to them.
    pageFor(tabsCarrier, addresses.get(), "TabView");
    doubleClick(connections, 0, "anchor2");
    // Rows 1 and 2 change places. The aspects hold the page numbers, so they have to be exchanged
    // as well: "anchor2" then leads to the persons and "anchor3" to the addresses. The box Zeta,
    // set for row 2 before, is found in row 1.
    pages.selectRow(2, false);
    page->upPage();
    EXPECT_EQ(UIConnection::lastWithAspect(tabs->connections(), "anchor2")->target(), persons.get());
    EXPECT_EQ(UIConnection::lastWithAspect(tabs->connections(), "anchor3")->target(), addresses.get());
    EXPECT_EQ(namesInRow(1), (std::vector<std::string> {"Beta", "Zeta"}));
    EXPECT_EQ(namesInRow(2), std::vector<std::string> {"Mu"});
    EXPECT_EQ(as<String>(page->tableViewObjectValueForTableColumnRow(&pages, boxColumn, 1))->utf8(), "Zeta");
}
