// The connection kinds on carrier forms: which carriers may own and be aimed at by each kind, and
// the associations made in data mode between real carriers and form controls: values bound and
// pushed, enabled states, tables with switch, combo and plain columns, pop-ups, search fields, and
// what a power-down leaves behind.

#include "Quarivo/tests/CarrierFormWindowsTestSupport.h"

#include "Appterra/Desktop/Associations/FBControlAssociation.h"
#include "Appterra/Desktop/Associations/FBPickTextAssociation.h"
#include "Appterra/Desktop/Associations/FBPopUpAssociation.h"
#include "Appterra/Desktop/Tables/FBColumnAssociation.h"
#include "Appterra/Desktop/Tables/FBTableViewAssociation.h"
#include "Baserik/Formatters/FBFormatter.h"
#include "Baserik/tests/ScopedUserDefault.h"
#include "Desivo/Controllers/UIController.h"
#include "Entavo/Observing/OVObserverCenter.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Gui/Controls/Cell.h"
#include "Platform/Gui/Lists/ComboBoxCell.h"
#include "Platform/Gui/Lists/TableColumn.h"
#include "Platform/Gui/tests/GuiTestSupport.h"
#include "Quarivo/CarrierForms/ControllerCarrier.h"
#include "Quarivo/CarrierForms/EditingContextCarrier.h"
#include "Quarivo/CarrierForms/UIAssociation.h"

#include <map>
#include <set>

namespace {

using Names = std::set<std::string>;

// The observers of the group that are bindings of the application kit.
size_t bindingsObserving(OVDisplayGroup& group)
{
    // The group is also watched by objects that are not bindings, so the observer list is filtered
    // by a cast to FBAssociation. An object that stands in the list twice would be counted twice.
    size_t bindings = 0;
    Ref<Array> observers = OVObserverCenter::observersForObject(&group);
    for (const Ref<Object>& observer : *observers)
        if (as<FBAssociation>(observer.get()))
            ++bindings;
    return bindings;
}

// Walks the carrier's associations in order and returns the first that casts to the requested
// class, or null when none does. The pointer is borrowed: the reference stays with the carrier's
// list, so a caller that needs the association beyond a power-down must take its own Ref.
template <class Association>
Association* associationOf(ComponentCarrier& carrier)
{
    for (const Ref<Object>& association : carrier.associations())
        if (auto* found = as<Association>(association.get()))
            return found;
    return nullptr;
}

} // namespace

// Runs in design mode and puts two questions to the carriers: which kinds a carrier may own, and
// which carriers a kind accepts for a given aspect. Both answers are compared as sets of names, so
// the order in which kinds are reported does not matter.
TEST_F(CarrierFormWindowTest, EachKindAcceptsTheOwnersAndTargetsOfItsRoles)
{
    auto form = newForm("Kinds");
    bool created = false;
    UIDisplayGroup* anchor = form->anchorDisplayGroupForEntityNamed(text("Test_Person").get(), &created);
    auto group = addGroup(*form, "Test_Person", "Persons");
    // Neither group has an entity. "Detail" becomes the lower end of a master-detail chain at the
    // end of the test, and "Probe" merely owns the connection of kind 7. Both stay out of the
    // carrier map, so they never show up among the accepted targets.
    auto other = addGroup(*form, nullptr, "Detail");
    auto probe = addGroup(*form, nullptr, "Probe");
    auto controllerDescription = make<UIController>();
    controllerDescription->setClassName(text("Test_Business").get());
    form->addControl(controllerDescription.get());
    form->filesOwnerCreateIfNotExists(true);
    auto field = addField(*form, makeRect(10, 10, 100, 22));
    auto button = make<UIButtonElement>();
    button->setAnchorRect(makeRect(10, 40, 80, 24));
    form->addControl(button.get());
    auto table = make<UITableViewElement>();
    table->setAnchorRect(makeRect(10, 70, 200, 80));
    form->addControl(table.get());
    auto popUp = make<UIPopUpElement>();
    popUp->setAnchorRect(makeRect(220, 10, 100, 22));
    form->addControl(popUp.get());
    // Must be set before the form is opened, because the carriers are looked up in the content
    // right after that.
    session->designing = true;
    auto controller = openForm(*form);
    FBFormContent& content = *controller->formContent();

    // Each form element is turned into the carrier that stands for it in the opened content. The
    // context was not added to the form by this test; it is found through the shared element that
    // UIControl::editingContext() returns.
    const std::map<std::string, ControlCarrier*> carriers = {
        {"group", content.controlCarrierForControl(group.get())},
        {"anchor", content.controlCarrierForControl(anchor)},
        {"controller", content.controlCarrierForControl(controllerDescription.get())},
        {"filesOwner", content.controlCarrierForControl(form->filesOwner())},
        {"context", content.controlCarrierForControl(UIControl::editingContext().get())},
        {"field", content.controlCarrierForControl(field.get())},
        {"button", content.controlCarrierForControl(button.get())},
        {"table", content.controlCarrierForControl(table.get())},
        {"popUp", content.controlCarrierForControl(popUp.get())},
    };
    // A missing carrier stops the test here, before null pointers are handed to the connection
    // checks below.
    for (const auto& [name, carrier] : carriers)
        ASSERT_TRUE(carrier) << name;
    EXPECT_TRUE(as<AnchorDisplayGroupCarrier>(carriers.at("anchor")));
    EXPECT_TRUE(as<FilesOwnerCarrier>(carriers.at("filesOwner")));

    // A kind missing from a set is as much a failure as an extra one. The empty set for the
    // context says that it can be aimed at but owns no connection itself.
    const std::map<std::string, Names> owned = {
        {"group", {"MasterDetail"}},
        {"anchor", {"MasterDetail"}},
        {"controller", {"Outlet"}},
        {"filesOwner", {"Outlet"}},
        {"context", {}},
        {"field", {"Value", "Enabled", "PickText", "Upload"}},
        {"button", {"Action", "Enabled"}},
        {"table", {"TableView"}},
        {"popUp", {"PopUp"}},
    };
    for (const auto& [name, kinds] : owned) {
        Ref<Array> supported = UIConnection::supportedConnectionKindsForComponentCarrier(carriers.at(name));
        std::vector<std::string> texts = textsOf(supported.get());
        EXPECT_EQ(Names(texts.begin(), texts.end()), kinds) << name;
    }

    const Names all = {"group", "anchor", "controller", "filesOwner", "context", "field", "button", "table", "popUp"};
    const Names groups = {"group", "anchor"};
    struct Case {
        int kind;
        const char* aspect;
        Names targets;
    };
    // The answer depends on the aspect as well as on the kind. Kind 0 accepts the controller and
    // the files owner for "action", but for "argument1" it drops both and takes the field instead.
    // Kind 3 wants a group for "displayGroup", while the named aspect "cities" accepts all nine
    // carriers.
    const Case cases[] = {
        {0, "action", {"group", "anchor", "controller", "filesOwner", "context"}},
        {0, "argument1", {"group", "anchor", "context", "field"}},
        {1, "value", {"group", "anchor", "context", "field"}},
        {2, "enabled", {"group", "anchor", "context"}},
        {3, "displayGroup", groups},
        {3, "cities", all},
        {4, "displayGroup", groups},
        {5, "handler", {"controller", "filesOwner"}},
        {6, "displayGroup", groups},
        {7, "parent", {"group", "anchor"}},
        {8, "titles", groups},
        {9, "value", groups},
        {10, "value", groups},
        {11, "text", groups},
        {12, "value", groups},
        {13, "cityField", all},
        {14, "matchKey1", groups},
        {15, "anchor", groups},
        {16, "anchor1", groups},
        {17, "selectedObject", groups},
        {18, "data", groups},
    };
    // Each case gets a fresh connection, which has no owner unless its kind is 7. That kind needs
    // one because its answer depends on the owning group, as the cycle checks below show; "Probe"
    // has no master or detail of its own, so it rules out neither group.
    for (const Case& c : cases) {
        Ref<UIConnection> connection = UIConnection::createConnectionForKind(c.kind);
        if (c.kind == 7)
            probe->addConnection(connection.get());
        Names accepted;
        for (const auto& [name, carrier] : carriers)
            if (connection->isValidTargetForAspect(carrier, text(c.aspect).get()))
                accepted.insert(name);
        EXPECT_EQ(accepted, c.targets) << "kind " << c.kind << " " << c.aspect;
    }

    // A master whose masters return to the detail would close a cycle.
    Ref<UIConnection> upward = UIConnection::createConnectionForKind(7);
    // The connection now belongs to "Persons", so the questions that follow are whether "Persons"
    // may take a given group as its master.
    group->addConnection(upward.get());
    EXPECT_FALSE(upward->isValidTargetForAspect(carriers.at("group"), text("parent").get())) << "itself";
    // Makes "Persons" the master of "Detail". Taking "Detail" as master of "Persons" would then
    // lead from Persons to Detail and back to Persons, hence the refusal. The anchor is not below
    // "Persons" and stays allowed.
    connect(*other, UIMasterDetailConnection::staticClass(), group.get(), "parent", "addresses");
    EXPECT_FALSE(upward->isValidTargetForAspect(content.controlCarrierForControl(other.get()), text("parent").get())) << "its own detail";
    EXPECT_TRUE(upward->isValidTargetForAspect(carriers.at("anchor"), text("parent").get()));
}

// Two fields on the same group take different paths. The plain key "city" is bound by a control
// association that reads and writes the text field itself, while "@count" is handed to the carrier
// as a value whenever the group changes.
TEST_F(CarrierFormWindowTest, AValueShowsTheSelectedObjectsKeyAndTakesEditsWhileAnAtOutletIsPushedAtEveryChange)
{
    storePersons();
    auto form = newForm("Persons");
    auto persons = addGroup(*form, "Test_Person", "Persons");
    auto city = addField(*form, makeRect(10, 10, 120, 22));
    auto count = addField(*form, makeRect(10, 40, 120, 22));
    connect(*city, UIValueConnection::staticClass(), persons.get(), "value", "city");
    connect(*count, UIValueConnection::staticClass(), persons.get(), "value", "@count");
    auto controller = openForm(*form);
    OVDisplayGroup& group = groupOf(*controller, persons.get());
    TestValueCarrier& cityCarrier = elementCarrierOf<TestValueCarrier>(*controller, city.get());
    TestValueCarrier& countCarrier = elementCarrierOf<TestValueCarrier>(*controller, count.get());
    // This flag tells the two paths apart. The carrier's `pushed` list gives the matching
    // evidence: it stays empty for the bound field and grows for the counted one.
    EXPECT_TRUE(associationOf<UIValueAssociation>(cityCarrier)->isControlAssociation());
    EXPECT_FALSE(associationOf<UIValueAssociation>(countCarrier)->isControlAssociation());
    EXPECT_TRUE(cityCarrier.pushed.empty()) << "a bound field is not pushed";
    // No row was selected by the test, so the opened group already has its first person selected.
    EXPECT_EQ(cityCarrier.field->stringValue()->utf8(), "Berlin");

    // The field is read only after endOfEvent(), which lets the change of selection reach the
    // bound control.
    group.selectObjectAtIndex(1);
    endOfEvent();
    EXPECT_EQ(cityCarrier.field->stringValue()->utf8(), "Hamburg");
    Window& window = *controller->mainWin();
    // The edit follows a user's steps: focus the field, type a character through the window,
    // replace the editor's whole text, then take the focus away. The typed x is overwritten by
    // "Bremen"; giving up the first responder is what commits the text to the selected person.
    ASSERT_TRUE(window.makeFirstResponder(cityCarrier.field.get()));
    postText(window, "x");
    deliverPostedInput();
    cityCarrier.field->currentEditor()->setString(*text("Bremen"));
    ASSERT_TRUE(window.makeFirstResponder(nullptr));
    EXPECT_EQ(textOfValue(group.selectedObjectValueForKey(*text("city")).get()), "Bremen");

    // Starting from the three stored persons, the insertion gives 4 and deleting the selection
    // brings the count back to 3.
    EXPECT_EQ(countCarrier.field->stringValue()->utf8(), "3");
    ASSERT_TRUE(group.insert());
    endOfEvent();
    EXPECT_EQ(countCarrier.field->stringValue()->utf8(), "4");
    group.deleteSelection();
    endOfEvent();
    EXPECT_EQ(countCarrier.field->stringValue()->utf8(), "3");
    // The three expected pushes are those of 3, 4 and 3 again. The check is a lower bound, so a
    // value that is pushed more than once does not fail the test.
    EXPECT_GE(countCarrier.pushed.size(), 3u) << "pushed at power-up and after every change";
}

// The same form is opened once for each of two user levels. Level 1 leaves the button disabled and
// level 2 enables it, with the stored persons being the same in both passes.
TEST_F(CarrierFormWindowTest, AButtonEnabledThroughIsDeleteEnabledFollowsTheUsersRight)
{
    storePersons();
    for (int level : {1, 2}) {
        SCOPED_TRACE(level);
        // Each pass builds its own form under its own name, so no element or connection is carried
        // over from the other level.
        auto form = newForm(level == 1 ? "Reading" : "Writing");
        auto persons = addGroup(*form, "Test_Person", "Persons");
        auto button = make<UIButtonElement>();
        button->setAnchorRect(makeRect(10, 40, 80, 24));
        form->addControl(button.get());
        connect(*button, UIEnabledConnection::staticClass(), persons.get(), "enabled", "@isDeleteEnabled");
        auto controller = openForm(*form, level);
        endOfEvent();
        EXPECT_EQ(elementCarrierOf<TestButtonCarrier>(*controller, button.get()).button->isEnabled(), level == 2);
    }
}

// Follows the table's settings from the form element through to the live table: cell class,
// alignment, editability and formatter of each column, and the binding that takes over as the
// table's delegate.
TEST_F(CarrierFormWindowTest, ATableGetsSwitchComboAndPlainColumnsWithTheElementsAlignmentsAndFormatters)
{
    // The application's preferences register the decimal comma once a launch of this program ran.
    ScopedUserDefault separator("NSDecimalSeparator", "."_s);
    storePersons();
    auto form = newForm("Persons");
    auto persons = addGroup(*form, "Test_Person", "Persons");
    auto cities = addGroup(*form, "Test_Person", "Cities");
    auto table = make<UITableViewElement>();
    table->setAnchorRect(makeRect(10, 10, 360, 150));
    struct Column {
        const char* key;
        int cell;
        uint64_t alignment;
        int type;
        const char* format;
        bool editable;
    };
    // The cell numbers stand for what the checks below find: 0 is the plain text cell, 1 the combo
    // cell and 2 the switch. Type 1 together with a format gives the "id" column a formatter; the
    // other three use type 0 and get none.
    const Column columns[] = {
        {"name", 0, 1, 0, nullptr, true},
        {"age", 2, 1, 0, nullptr, true},
        {"city", 1, 0, 0, nullptr, false},
        {"id", 0, 2, 1, "#,##0.00", false},
    };
    // A column has to be inserted at its index before its properties can be set by that index.
    for (size_t index = 0; index < std::size(columns); ++index) {
        table->insertColumnAtIndex(index);
        table->setKeyForColumnAtIndex(text(columns[index].key).get(), index);
        table->setCellForColumnAtIndex(columns[index].cell, index);
        table->setAlignmentForColumnAtIndex(columns[index].alignment, index);
        table->setTypeForColumnAtIndex(columns[index].type, index);
        table->setFormatForColumnAtIndex(columns[index].format ? text(columns[index].format).get() : nullptr, index);
        table->setEditableForColumnAtIndex(columns[index].editable, index);
    }
    // Names the aspect under which the combo column finds its list. It must match the aspect of
    // the second connection below, which aims at the "Cities" group; the column's own values still
    // come from "Persons".
    table->setComboAspectForColumnAtIndex(text("cities").get(), 2);
    table->setSortOrderingsModifiable(true);
    form->addControl(table.get());
    connect(*table, UITableViewConnection::staticClass(), persons.get(), "displayGroup", nullptr);
    connect(*table, UITableViewConnection::staticClass(), cities.get(), "cities", nullptr);
    auto controller = openForm(*form);
    endOfEvent();
    TestTableCarrier& carrier = elementCarrierOf<TestTableCarrier>(*controller, table.get());
    TableView& view = *carrier.table;
    auto* binding = as<FBTableViewAssociation>(view.delegate());
    ASSERT_TRUE(binding);
    EXPECT_TRUE(binding->sortOrderingsModifiable());
    // The connection's "displayGroup" aspect arrives in the binding under the name "source".
    EXPECT_EQ(binding->displayGroupForAspect("source"_key), &groupOf(*controller, persons.get()));
    EXPECT_EQ(view.numberOfRows(), 3);
    EXPECT_EQ(associationOf<UITableViewAssociation>(carrier)->displayObjects().size(), 2u) << "the switch and the combo cell";

    const std::vector<Ref<TableColumn>>& tableColumns = view.tableColumns();
    ASSERT_EQ(tableColumns.size(), std::size(columns));
    for (size_t index = 0; index < std::size(columns); ++index) {
        SCOPED_TRACE(columns[index].key);
        Cell* cell = tableColumns[index]->dataCell();
        // Alignment is read from the finished cell, after the column kinds and formatters have
        // been set up, so a step that replaced or realigned the cell would show here.
        EXPECT_EQ(cell->alignment(), static_cast<int>(columns[index].alignment)) << "as the element says, at last";
        EXPECT_EQ(tableColumns[index]->isEditable(), columns[index].editable);
        EXPECT_EQ(as<FBFormatter>(cell->formatter()) != nullptr, columns[index].type == 1);
    }
    auto* switchCell = as<ButtonCell>(tableColumns[1]->dataCell());
    ASSERT_TRUE(switchCell);
    EXPECT_EQ(switchCell->buttonType(), SwitchButton);
    EXPECT_EQ(switchCell->imagePosition(), ImageOnly);
    EXPECT_TRUE(as<FBSwitchColumnAssociation>(binding->columnAssociationForIdentifier(*text("age"))));
    auto* comboCell = as<FormComboCell>(tableColumns[2]->dataCell());
    // The combo cell has no frame, background or editing of its own, in contrast to a
    // free-standing combo box. Its items come from the "Cities" group through the column
    // association's "items" aspect.
    ASSERT_TRUE(comboCell);
    EXPECT_FALSE(comboCell->isBordered());
    EXPECT_FALSE(comboCell->isBezeled());
    EXPECT_FALSE(comboCell->isEditable());
    EXPECT_FALSE(comboCell->drawsBackground());
    auto* comboColumn = as<FBComboColumnAssociation>(binding->columnAssociationForIdentifier(*text("city")));
    ASSERT_TRUE(comboColumn);
    EXPECT_EQ(comboColumn->displayGroupForAspect("items"_key), &groupOf(*controller, cities.get()));
    EXPECT_TRUE(as<TextFieldCell>(tableColumns[0]->dataCell())) << "the plain column keeps its cell";
    // The format "#,##0.00" groups thousands and keeps two decimals, so 1234 becomes "1,234.00".
    // The result depends on the decimal separator set at the start of the test; with a comma there
    // the text would differ.
    EXPECT_EQ(textOfValue(as<FBFormatter>(tableColumns[3]->dataCell()->formatter())->stringForObjectValue(Number::numberWithInt(1234).get()).get()),
        "1,234.00");

    // In data mode the delegate is the table association, as checked above. Powering down has to
    // hand that role back to the carrier.
    controller->powerdownForDesignMode();
    EXPECT_EQ(view.delegate(), &carrier) << "the carrier handles the table in design mode again";
}

// The pop-up has no "titles" connection, so the association must be set up from "selectedIndex"
// alone, including its owner and its binding.
TEST_F(CarrierFormWindowTest, APopUpConnectedOnlyThroughSelectedIndexIsBoundWithItsOwnerFromThatConnection)
{
    storePersons();
    auto form = newForm("Persons");
    auto persons = addGroup(*form, "Test_Person", "Persons");
    auto popUp = make<UIPopUpElement>();
    popUp->setAnchorRect(makeRect(10, 10, 120, 22));
    form->addControl(popUp.get());
    connect(*popUp, UIPopUpConnection::staticClass(), persons.get(), "selectedIndex", "age");
    auto controller = openForm(*form);
    TestPopUpCarrier& carrier = elementCarrierOf<TestPopUpCarrier>(*controller, popUp.get());
    auto* association = associationOf<UIPopUpAssociation>(carrier);
    ASSERT_TRUE(association);
    EXPECT_TRUE(association->isPopUpAssociation());
    EXPECT_EQ(association->owner(), &carrier);
    auto* binding = as<FBPopUpAssociation>(association->binding());
    ASSERT_TRUE(binding);
    EXPECT_EQ(binding->displayObject(), carrier.popUp.get());
    EXPECT_EQ(binding->displayGroupForAspect("selectedIndex"_key), &groupOf(*controller, persons.get()));
    // An aspect without a connection has no group and answers null rather than falling back to the
    // group of "selectedIndex".
    EXPECT_EQ(binding->displayGroupForAspect("titles"_key), nullptr);
    controller->powerdownForDesignMode();
    // The binding no longer receives the control's action once the form has been powered down.
    EXPECT_EQ(carrier.popUp->target(), nullptr);
}

// Checks a full round of power-up, power-down and power-up for a field that carries two
// associations on one group. The old ones must let go of the group and the field, and the second
// round must not reuse them.
TEST_F(CarrierFormWindowTest, AFieldWithValueAndPickTextConnectionsLeavesNoObserverAndUpAgainMakesNewAssociations)
{
    storePersons();
    auto form = newForm("Persons");
    auto persons = addGroup(*form, "Test_Person", "Persons");
    auto field = addField(*form, makeRect(10, 10, 120, 22));
    connect(*field, UIValueConnection::staticClass(), persons.get(), "value", "name");
    connect(*field, UIPickTextConnection::staticClass(), persons.get(), "matchKey1", "name");
    // Taken before the form opens, so that the later comparison shows whether this form's
    // associations are gone, whatever other live instances exist.
    const long controlsBefore = FBControlAssociation::staticClass().liveCount();
    const long pickTextsBefore = FBPickTextAssociation::staticClass().liveCount();
    auto controller = openForm(*form);
    TestValueCarrier& carrier = elementCarrierOf<TestValueCarrier>(*controller, field.get());
    // An own reference keeps the group alive through the power-down, so its observers can still be
    // examined afterwards.
    Ref<OVDisplayGroup> group(&groupOf(*controller, persons.get()));
    EXPECT_EQ(bindingsObserving(*group), 2u) << "the value's and the search's";
    // Copies the references, not just the list. The old associations stay alive to be asked for
    // their binding, and since their addresses cannot be reused, the identity comparison after the
    // second power-up is reliable.
    std::vector<Ref<Object>> first = carrier.associations();
    ASSERT_EQ(first.size(), 2u);

    controller->powerdownForDesignMode();
    endOfEvent();
    EXPECT_EQ(bindingsObserving(*group), 0u);
    // Stricter than the count above: observers that are not bindings must be gone as well.
    EXPECT_TRUE(OVObserverCenter::observersForObject(group.get())->isEmpty());
    for (const Ref<Object>& association : first)
        EXPECT_EQ(static_cast<UIBindingAssociation*>(association.get())->binding(), nullptr) << "shut down";
    EXPECT_EQ(carrier.field->delegate(), nullptr);
    // The counts mean something only where live instances are tracked. Although `first` still
    // holds both UIBindingAssociation objects, the kit's associations behind them must already be
    // released.
    if (Class::liveCountsKept()) {
        EXPECT_EQ(FBControlAssociation::staticClass().liveCount(), controlsBefore);
        EXPECT_EQ(FBPickTextAssociation::staticClass().liveCount(), pickTextsBefore);
    }

    // Capturing starts here, so the log check at the end covers the second power-up and not the
    // power-down before it.
    LogCapture log;
    controller->powerup();
    endOfEvent();
    ASSERT_EQ(carrier.associations().size(), 2u);
    for (const Ref<Object>& association : carrier.associations()) {
        EXPECT_TRUE(std::find(first.begin(), first.end(), association) == first.end()) << "a new association";
        EXPECT_NE(static_cast<UIBindingAssociation*>(association.get())->binding(), nullptr);
    }
    // The group is asked of the controller again instead of using the kept reference, so the check
    // holds even if the power-up made a new group.
    EXPECT_EQ(bindingsObserving(groupOf(*controller, persons.get())), 2u);
    EXPECT_FALSE(log.containsText("already broken"));
}
