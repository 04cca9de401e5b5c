// The designer's inspector window with its registry, the connections page and the value field
// inspector, over real carriers in a carrier form window on the persons file.

#include "Quarivo/tests/DesignerInspectorTestSupport.h"

#include "Desivo/Connections/UIConnectionKinds.h"
#include "Desivo/Elements/UITableViewElement.h"
#include "Facetta/LayoutViews/GSBox.h"
#include "Facetta/Windows/GSWindow.h"
#include "Platform/Gui/Application/Application.h"
#include "Platform/Gui/tests/GuiTestSupport.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Colors/Color.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Gui/Controls/Button.h"
#include "Platform/Gui/Controls/ComboBox.h"
#include "Platform/Gui/Controls/Matrix.h"
#include "Platform/Gui/Controls/PopUpButton.h"
#include "Platform/Gui/Controls/TextField.h"
#include "Platform/Gui/Lists/TableColumn.h"
#include "Quarivo/CarrierForms/TableViewElementCarrier.h"
#include "Quarivo/CarrierForms/ValueElementCarrier.h"
#include "Desivo/Elements/UIBoxElement.h"
#include "Desivo/Elements/UIButtonElement.h"
#include "Desivo/Elements/UIBrowserElement.h"
#include "Desivo/Elements/UIChoiceElements.h"
#include "Desivo/Elements/UIInfoElement.h"
#include "Desivo/Elements/UIMediaElements.h"
#include "Desivo/Elements/UISliderElement.h"
#include "Desivo/Elements/UISpaceElement.h"
#include "Desivo/Controllers/UISubForm.h"
#include "Desivo/Elements/UIListElements.h"
#include "Quarivo/Designer/ConnectionBrowser.h"
#include "Quarivo/Designer/SRBoxElementInspector.h"
#include "Quarivo/Designer/SRButtonElementInspector.h"
#include "Quarivo/Designer/PaletteController.h"
#include "Quarivo/Designer/SRConnectionPageController.h"
#include "Quarivo/Designer/SRFieldElementInspectors.h"
#include "Quarivo/Designer/SRInspectorController.h"
#include "Quarivo/Designer/SRItemListInspectors.h"
#include "Quarivo/Designer/SRValueElementInspector.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

// A value carrier's subclass, which the registry does not name.
class UnregisteredValueCarrier : public ValueElementCarrier {
    // The registry goes by exact class name, so the runtime class declared here counts as unknown
    // although its parent ValueElementCarrier is registered.
    OBJECT_CLASS(UnregisteredValueCarrier)
};

// A form controller that counts its saves.
class CountingSaver : public Object {
    OBJECT_CLASS(CountingSaver)
public:
    // Ignores the sender; only the number of calls matters to PagesTitlesAndSaving.
    void save(Object*) { ++saves; }
    int saves = 0;
};

DEFINE_CLASS(UnregisteredValueCarrier, ValueElementCarrier, );
// The inspector window is handed this object as a plain Object, so save has to be reachable under
// its selector "save:". Without the entry the count in PagesTitlesAndSaving could not rise.
DEFINE_CLASS(CountingSaver, Object, c.method("save:", &CountingSaver::save););

// Every document fills every outlet its owner lists.
TEST_F(DesignerInspector, EveryDocumentFillsItsOutlets)
{
    // The text after the comparison names the document, so a failure tells which one left its
    // outlet empty.
    EXPECT_NE(PaletteController::controller().mainWin(), nullptr) << "Palette_MacOSX";
    EXPECT_NE(inspector().mainWin(), nullptr) << "Inspector";
    EXPECT_NE(inspector().box(), nullptr) << "Inspector";
    auto page = make<SRConnectionPageController>();
    EXPECT_NE(page->mainWin(), nullptr) << "Connections";
    EXPECT_NE(page->connectionBrowser(), nullptr) << "Connections";
    EXPECT_NE(page->connectionTableView(), nullptr) << "Connections";
    EXPECT_NE(page->connectionPopUp(), nullptr) << "Connections";
    EXPECT_NE(page->connectionComboBox(), nullptr) << "Connections";
    auto button = make<SRButtonElementInspector>();
    // The view is asked for before the outlets are collected, and a null view ends the test, so
    // the list below is built only for an inspector that has its view.
    ASSERT_NE(button->inspectorView(), nullptr) << "ButtonElementInspector";
    // The pairs hold the pointers as they stand when the list is built. An outlet filled later
    // would still be reported as null, so the list has to come after the inspectorView() call.
    const std::vector<std::pair<const char*, const Object*>> buttonOutlets = {{"classNameField", button->classNameField()},
        {"titleField", button->titleField()}, {"keyEquivalentField", button->keyEquivalentField()}, {"imageField", button->imageField()},
        {"alternateImageField", button->alternateImageField()}, {"imageMatrix", button->imageMatrix()}, {"typeMatrix", button->typeMatrix()},
        {"borderedButton", button->borderedButton()}};
    // EXPECT rather than ASSERT lets the loop go on, so one run reports all the outlets left
    // empty.
    for (const auto& [name, outlet] : buttonOutlets)
        EXPECT_NE(outlet, nullptr) << "ButtonElementInspector " << name;
    auto box = make<SRBoxElementInspector>();
    ASSERT_NE(box->inspectorView(), nullptr) << "BoxElementInspector";
    const std::vector<std::pair<const char*, const Object*>> boxOutlets = {{"titleField", box->titleField()}, {"classNameField", box->classNameField()},
        {"formPrefixView", box->formPrefixView()}, {"formActionField", box->formActionField()}, {"proportionalSwitch", box->proportionalSwitch()},
        {"hasBorderButton", box->hasBorderButton()}};
    for (const auto& [name, outlet] : boxOutlets)
        EXPECT_NE(outlet, nullptr) << "BoxElementInspector " << name;
    auto matrix = make<SRMatrixElementInspector>();
    ASSERT_NE(matrix->inspectorView(), nullptr) << "MatrixElementInspector";
    auto popUp = make<SRPopUpElementInspector>();
    ASSERT_NE(popUp->inspectorView(), nullptr) << "PopUpElementInspector";
    // Two inspectors share one list here, so the names carry the prefixes "matrix" and "pop-up",
    // which the message needs to tell the two itemTableView entries apart.
    const std::vector<std::pair<const char*, const Object*>> listOutlets = {{"matrix itemTableView", matrix->itemTableView()},
        {"matrix addItemButton", matrix->addItemButton()}, {"matrix removeItemButton", matrix->removeItemButton()},
        {"matrix editableButton", matrix->editableButton()}, {"matrix submitButton", matrix->submitButton()},
        {"pop-up itemTableView", popUp->itemTableView()}, {"pop-up addItemButton", popUp->addItemButton()},
        {"pop-up removeItemButton", popUp->removeItemButton()}, {"pop-up labelField", popUp->labelField()},
        {"pop-up labelSwitch", popUp->labelSwitch()}, {"pop-up submitSwitch", popUp->submitSwitch()},
        {"pop-up horExpandButton", popUp->horExpandButton()}};
    for (const auto& [name, outlet] : listOutlets)
        EXPECT_NE(outlet, nullptr) << name;
    auto value = make<SRValueElementInspector>();
    ASSERT_NE(value->inspectorView(), nullptr) << "ValueElementInspector";
    const std::vector<std::pair<const char*, const Object*>> outlets = {{"formatterMatrix", value->formatterMatrix()},
        {"attributeLabelField", value->attributeLabelField()}, {"formatField", value->formatField()}, {"alignmentMatrix", value->alignmentMatrix()},
        {"editableButton", value->editableButton()}, {"horExpandButton", value->horExpandButton()}, {"secureButton", value->secureButton()},
        {"uploadButton", value->uploadButton()}};
    for (const auto& [name, outlet] : outlets)
        EXPECT_NE(outlet, nullptr) << "ValueElementInspector " << name;
    // PagesTitlesAndSaving builds on this number: with two tabs the last index is 1, so its tag 2
    // lies past the end.
    EXPECT_EQ(value->tabView()->numberOfTabViewItems(), 2);
}

// Exact class names: the field's carrier gets the value inspector, titled by the carrier's class;
// a subclass nobody registered, and an object of no registered class, show the empty view titled
// "Inspector". One inspector per class until the registry is filled again.
TEST_F(DesignerInspector, TheRegistryTakesExactClassNamesAndKeepsOneInspectorPerClass)
{
    openPersonsForm();
    SRInspectorController& window = inspector();
    // With nothing active the window shows its empty view. Its address is kept as the reference
    // for the comparisons further down.
    window.activateClient(nullptr, nullptr);
    View* empty = window.clientView();

    window.activateClient(&fieldCarrier(), nullptr);
    Object* first = window.currentInspector();
    ASSERT_NE(first, nullptr);
    // The inspector is named by its own class, while the window title is made from the class of
    // the carrier being inspected: "ValueElementCarrier" plus " Inspector".
    EXPECT_EQ(first->className(), "SRValueElementInspector");
    EXPECT_EQ(window.mainWin()->title()->utf8(), "ValueElementCarrier Inspector");
    EXPECT_NE(window.clientView(), empty);

    // The first round goes from a shown value inspector back to the empty view; the second starts
    // from the empty view and has to stay there. A lookup that climbed to the parent class would
    // fail in the first round.
    for (Ref<Object> unknown : {Ref<Object>(make<UnregisteredValueCarrier>()), make<Object>()}) {
        window.activateClient(unknown.get(), nullptr);
        EXPECT_EQ(window.clientView(), empty) << unknown->className();
        EXPECT_EQ(window.mainWin()->title()->utf8(), "Inspector") << unknown->className();
    }

    // Asks the registry without activating anything. The same address as before shows that the two
    // unknown clients in between did not make it drop the inspector.
    EXPECT_EQ(window.controllerForClient(&fieldCarrier()), first);
    // SetUp has registered the inspectors once already, so this is a second registration within
    // the same test.
    SRInspectorController::registerObjectBuilderInspectors();
    EXPECT_NE(window.controllerForClient(&fieldCarrier()), first) << "registering again makes new inspectors";
}

// The page shown stays while the selection moves; page 2 of two tabs shows the second and answers
// 2; activating nothing twice does not retitle; save: reaches only a remembered form controller.
TEST_F(DesignerInspector, PagesTitlesAndSaving)
{
    openPersonsForm();
    SRInspectorController& window = inspector();
    auto second = addField(*form, makeRect(220, 20, 160, 22));
    // The elements of openPersonsForm are added before the form is opened and need no such call.
    // This one comes later, so the content is updated before its carrier is looked up.
    controller->formContent()->updateForDesign();
    window.activateClient(&fieldCarrier(), nullptr);
    window.showPageWithTag(1);
    window.activateClient(&elementCarrierOf<ValueElementCarrier>(*controller, second.get()), nullptr);
    // Both fields have carriers of the same class and so share one inspector. The page set for the
    // first field is therefore still shown after the switch to the second, both as tag and as
    // selected tab.
    EXPECT_EQ(valueInspector().tagOfCurrentPage(), 1);
    EXPECT_EQ(valueInspector().tabView()->indexOfTabViewItem(valueInspector().tabView()->selectedTabViewItem()), 1);

    // No tab has index 2, so the last one, index 1, is selected while the inspector still answers
    // the tag it was asked for. Tag and tab index may differ, and code reading one must not take
    // it for the other.
    window.showPageWithTag(2);
    EXPECT_EQ(valueInspector().tagOfCurrentPage(), 2);
    EXPECT_EQ(valueInspector().tabView()->indexOfTabViewItem(valueInspector().tabView()->selectedTabViewItem()), 1);

    window.activateClient(nullptr, nullptr);
    // The title is set by hand between two activations of nothing. If the second one wrote a
    // title, "Kept" would be gone.
    window.mainWin()->setTitle(*text("Kept"));
    window.activateClient(nullptr, nullptr);
    EXPECT_EQ(window.mainWin()->title()->utf8(), "Kept");

    auto saver = make<CountingSaver>();
    // The form controller travels in the context dictionary under "formController", and the window
    // remembers it from there, not from the carrier.
    window.activateClient(&fieldCarrier(), Dictionary::withEntries({{"formController"_s, Ref<Object>(saver)}}).get());
    window.save(nullptr);
    // The same carrier activated without a context makes the window forget the saver. Of the two
    // save calls only the first is counted, hence 1.
    window.activateClient(&fieldCarrier(), nullptr);
    window.save(nullptr);
    EXPECT_EQ(saver->saves, 1) << "without a form controller save: does nothing";
}

// "value" connected to "name", then to "city": one connection whose ball moved; the outlet with an
// arrow neither connects nor disconnects, following it lists the address's person's keys with the
// path in the combo box, and picking the root empties the path.
TEST_F(DesignerInspector, ConnectingAValueReplacesItsOutletAndFollowsRelationships)
{
    openPersonsForm();
    // Counting starts here, after the form has been built and opened, so that only the two
    // connections made below are counted.
    PostedNotifications changes(FBComponentDidChangeNotification);
    SRComponentInspector& page = pageFor(fieldCarrier(), persons.get(), "Value");
    ConnectionBrowser& browser = browserOf(page);
    EXPECT_EQ(connectionColumnTitles(browser, 0), std::vector<std::string> {"value"});
    // Selecting a row in code is followed by the click message a user's click would send; column 1
    // is read only after the page has handled it.
    browser.selectRowInColumn(0, 0);
    page.browserCellSingleClicked(&browser);
    const auto outlets = connectionColumnTitles(browser, 1);
    EXPECT_NE(std::find(outlets.begin(), outlets.end(), "name"), outlets.end());
    EXPECT_NE(std::find(outlets.begin(), outlets.end(), "city"), outlets.end());

    // The helper selects the row and sends the single click before the double click, in the order
    // a user's mouse would cause them.
    doubleClick(page, 1, "name");
    ASSERT_EQ(field->connections().size(), 1u);
    EXPECT_EQ(field->connections()[0]->outlet()->utf8(), "name");
    // openPersonsForm labelled the field "Untitled". Connecting "value" to "name" gave it the new
    // label "Name:".
    EXPECT_EQ(field->label()->utf8(), "Name:") << "the carrier was told of the new connection";
    doubleClick(page, 1, "city");
    // A second connection of the same aspect replaces the first: the count stays at 1 and the
    // outlet goes from "name" to "city".
    ASSERT_EQ(field->connections().size(), 1u) << "one connection per indirect aspect";
    EXPECT_EQ(field->connections()[0]->outlet()->utf8(), "city");
    EXPECT_EQ(field->connections()[0]->target(), persons.get());
    // The titles are read again because outlets is a copy made before connecting. The ball is part
    // of the text compared, so "city*" means connected, and a plain "name" is found only if that
    // row has lost its ball.
    auto after = connectionColumnTitles(browser, 1);
    EXPECT_NE(std::find(after.begin(), after.end(), "city*"), after.end()) << "the ball moved";
    EXPECT_NE(std::find(after.begin(), after.end(), "name"), after.end());
    // One notification for "name" and one for "city": replacing a connection posts once, not once
    // for the removal and again for the addition.
    EXPECT_EQ(changes.count(), 2u);
    // The page answers from its own component's connections and does not need the table view
    // passed in, so null will do.
    EXPECT_EQ(page.numberOfRowsInTableView(nullptr), 1);
    TableColumn* outletColumn = page.connectionPageController()->connectionTableView()->tableColumnWithIdentifier(*text("outlet"));
    ASSERT_NE(outletColumn, nullptr);
    // The column's identifier names what is read from the connection in that row: "outlet" gives
    // "city".
    EXPECT_EQ(as<String>(page.tableViewObjectValueForTableColumnRow(nullptr, outletColumn, 0))->utf8(), "city");
    // An identifier the connection does not answer gives an empty string instead of null, as the
    // direct utf8() call requires.
    auto unknownColumn = make<TableColumn>(text("noSuchAccessor").get());
    EXPECT_EQ(as<String>(page.tableViewObjectValueForTableColumnRow(nullptr, unknownColumn.get(), 0))->utf8(), "");

    // The addresses' group offers the to-one "person" with an arrow.
    auto second = addField(*form, makeRect(220, 20, 160, 22));
    controller->formContent()->updateForDesign();
    // The second field's carrier is of the same class, so other is the same inspector as page, and
    // browser, taken from page above, now shows the second field's connections.
    SRComponentInspector& other = pageFor(elementCarrierOf<ValueElementCarrier>(*controller, second.get()), addresses.get(), "Value");
    browser.selectRowInColumn(0, 0);
    other.browserCellSingleClicked(&browser);
    auto addressOutlets = connectionColumnTitles(browser, 1);
    ASSERT_NE(std::find(addressOutlets.begin(), addressOutlets.end(), "person>"), addressOutlets.end());
    auto textColourOf = [&](const std::string& title) {
        // browserRowTitled compares the bare cell text without ball or arrow, so "person" finds
        // the row that connectionColumnTitles lists as "person>". The -1 for a cell that is no
        // BrowserCell matches no colour component.
        auto* cell = as<BrowserCell>(browser.matrixInColumn(1)->cellAtRowColumn(browserRowTitled(browser, 1, title), 0));
        return cell ? cell->textColor()->rgba()[0] : -1;
    };
    // Only the first colour component is compared, which is enough to tell grey from black.
    EXPECT_DOUBLE_EQ(textColourOf("person"), Color::grayColor()->rgba()[0]) << "a relationship is grey";
    EXPECT_DOUBLE_EQ(textColourOf("street"), 0) << "an attribute black";
    doubleClick(other, 1, "person");
    EXPECT_TRUE(second->connections().empty()) << "an outlet with an arrow is followed, not connected";

    // The arrow is reported with the title of the outlet to follow, and that title is appended to
    // the path, which was empty: it becomes {"person"}.
    other.browserArrowClicked(&browser, text("person").get());
    EXPECT_EQ(other.propertyPath(), std::vector<std::string> {"person"});
    ComboBox& combo = *other.connectionPageController()->connectionComboBox();
    // The combo box lists the root at index 0 and then the steps of the path, so a path of one
    // step makes two items.
    EXPECT_EQ(other.numberOfItemsInComboBox(&combo), 2);
    EXPECT_EQ(as<String>(other.comboBoxObjectValueForItemAtIndex(&combo, 1))->utf8(), "person");
    // Following an outlet refills column 1 with the keys of the object it leads to; the keys do
    // not go into a further column.
    auto personKeys = connectionColumnTitles(browser, 1);
    EXPECT_NE(std::find(personKeys.begin(), personKeys.end(), "city"), personKeys.end()) << "the person's keys";
    // The choice takes effect when the combo box is about to close, so selecting item 0 is
    // followed by the message sent at that moment. Index 0 is the root and leaves no steps in the
    // path.
    combo.selectItemAtIndex(0);
    other.comboBoxWillDismiss(&combo);
    EXPECT_TRUE(other.propertyPath().empty());
}

// A direct aspect without target shows "<NULL>", an invalid target message 12; neither changes
// anything. cut: on the page removes the selected connection and posts.
TEST_F(DesignerInspector, InvalidTargetsAlertAndCutRemoves)
{
    openPersonsForm();
    auto& tableCarrier = elementCarrierOf<TableViewElementCarrier>(*controller, table.get());
    // A value inspector made by hand serves the table's carrier here, since only its connections
    // page is used. Passing it to pageFor goes round the window and its registry.
    auto pageOfTable = make<SRValueElementInspector>();
    SRComponentInspector& tablePage = pageFor(tableCarrier, nullptr, "TableView", pageOfTable.get());
    {
        // The driver has to exist before the double click that raises the alert, because it
        // supplies the answer "OK". The inner block ends its life before the next alert is
        // expected.
        AlertDriver alerts({"OK"});
        // "displayGroup" is connected from column 0 straight to the target, with no outlet to
        // choose. The target is null, so the alert shows "<NULL>" in its place.
        doubleClick(tablePage, 0, "displayGroup");
        ASSERT_EQ(alerts.alerts.size(), 1u);
        EXPECT_NE(alerts.alerts[0].back().find("<NULL>"), std::string::npos) << alerts.alerts[0].back();
    }
    EXPECT_TRUE(table->connections().empty());

    // The field is now aimed at the table. "value" needs an outlet, and with column 1 empty there
    // is no row to double-click, so the invalid connection has to be reached by another way below.
    SRComponentInspector& page = pageFor(fieldCarrier(), table.get(), "Value");
    ConnectionBrowser& browser = browserOf(page);
    browser.selectRowInColumn(0, 0);
    page.browserCellSingleClicked(&browser);
    EXPECT_TRUE(connectionColumnTitles(browser, 1).empty()) << "the table offers no outlets";
    // An outlet the persons' group offers, aimed at the table afterwards.
    field->setPotentialTarget(persons.get());
    // The new target has been set on the element alone. This message makes the page fill its
    // browser again for the persons' group, so that "name" can be found.
    page.connectionKindSelected(nullptr);
    browser.selectRowInColumn(0, 0);
    page.browserCellSingleClicked(&browser);
    const long row = browserRowTitled(browser, 1, "name");
    ASSERT_GE(row, 0);
    browser.selectRowInColumn(row, 1);
    // The target changes after the row was selected and the browser is not refilled, so "name"
    // stays selected while the target is the table. The double click must therefore check the
    // target itself and not rely on the rows shown.
    field->setPotentialTarget(table.get());
    {
        AlertDriver alerts({"OK"});
        page.browserCellDoubleClicked(&browser);
        ASSERT_EQ(alerts.alerts.size(), 1u);
        // The last text of the alert names the kind of connection refused, "Value", and the class
        // of the target's carrier, here TableViewElementCarrier.
        EXPECT_NE(alerts.alerts[0].back().find("Value"), std::string::npos) << alerts.alerts[0].back();
        EXPECT_NE(alerts.alerts[0].back().find("TableViewElementCarrier"), std::string::npos) << alerts.alerts[0].back();
    }
    EXPECT_TRUE(field->connections().empty());

    // The connection is made on the element directly, without the page, and pageFor then opens the
    // page on a field that is already connected.
    connect(*field, UIValueConnection::staticClass(), persons.get(), "value", "city");
    SRComponentInspector& shown = pageFor(fieldCarrier(), persons.get(), "Value");
    EXPECT_EQ(shown.numberOfRowsInTableView(nullptr), 1);
    // Created after the connection was made, so the 1 expected below stands for the removal alone.
    PostedNotifications changes(FBComponentDidChangeNotification);
    // No row is picked between opening the page and this call; the page itself brings the
    // selection that cut: works on.
    shown.cut(nullptr);
    EXPECT_TRUE(field->connections().empty());
    EXPECT_EQ(changes.count(), 1u);
}

// A component without connections shows an empty table and an empty combo box.
TEST_F(DesignerInspector, AComponentWithoutConnectionsShowsNothing)
{
    openPersonsForm();
    // The field keeps its label but has neither target nor connections, so the page has nothing to
    // list.
    SRComponentInspector& page = pageFor(fieldCarrier(), nullptr, "Value");
    EXPECT_EQ(page.numberOfRowsInTableView(nullptr), 0);
    EXPECT_EQ(page.connectionPageController()->connectionComboBox()->stringValue()->utf8(), "");
    // Asking for item 0 of an empty combo box gives an empty string, not null, so callers can use
    // the result without a test.
    EXPECT_EQ(as<String>(page.comboBoxObjectValueForItemAtIndex(nullptr, 0))->utf8(), "");
}

// The value inspector: alignment mapping, format defaults, kind 0, and alignments 3 and 4.
TEST_F(DesignerInspector, TheValueInspectorStoresItsControls)
{
    openPersonsForm();
    struct Case {
        // The alignment set on the field before the inspector reads it.
        uint64_t alignment;
        // The matrix numbers its cells differently from the element: alignment 1 is shown as tag 2
        // and alignment 2 as tag 1. Alignments 3 and 4 have no cell of their own and are shown as
        // tag 0.
        int shownTag;
        // What the field holds after the tag is mapped back: 1 goes to tag 2 and returns as 1,
        // while 3 goes to tag 0 and returns as 0.
        uint64_t storedAfterKeystroke;
    } alignments[] = {{0, 0, 0}, {1, 2, 1}, {2, 1, 2}, {3, 0, 0}, {4, 0, 0}};
    for (const Case& c : alignments) {
        field->setAlignment(c.alignment);
        // Activating the same carrier again makes the inspector read the alignment just set on the
        // field.
        inspector().activateClient(&fieldCarrier(), nullptr);
        SRValueElementInspector& value = valueInspector();
        EXPECT_EQ(value.alignmentMatrix()->selectedTag(), c.shownTag) << c.alignment;
        // A keystroke in a text field stores the alignment too, not just the text. This is why
        // alignments 3 and 4 become 0 although nobody touched the matrix.
        value.controlTextDidChange(nullptr);
        EXPECT_EQ(field->alignment(), c.storedAfterKeystroke) << c.alignment;
    }

    struct Format {
        int kind;
        // What the format field holds when the kind is chosen. An empty field gets the default of
        // the kind; text already there is kept, even a date pattern under kind 1.
        const char* typed;
        // The format on the field afterwards. Kind 0 drops whatever was typed, so "%d.%m.%Y" ends
        // as nothing.
        const char* stored;
        bool enabled;
    } formats[] = {
        {2, "", "%d.%m.%Y", true},
        {1, "", "#,###.00;0.00;-#,##0.00", true},
        {1, "%d.%m.%Y", "%d.%m.%Y", true},
        {0, "%d.%m.%Y", "", false},
    };
    SRValueElementInspector& value = valueInspector();
    for (const Format& f : formats) {
        // The text goes in before the kind is chosen, because the click handler looks at it to
        // decide whether a default is needed. Setting it in each round also keeps one round's
        // format out of the next.
        value.formatField()->setStringValue(*text(f.typed));
        value.formatterMatrix()->selectCellWithTag(f.kind);
        value.typeMatrixClicked();
        EXPECT_EQ(field->formatterKind(), f.kind);
        // A null format counts as an empty string here, so for kind 0 the element may hold either.
        EXPECT_EQ(field->format() ? field->format()->utf8() : "", f.stored) << f.kind << " " << f.typed;
        EXPECT_EQ(value.formatField()->isEnabled(), f.enabled) << f.kind;
    }

    value.attributeLabelField()->setStringValue(*text("Town:"));
    value.editableButton()->setState(OffState);
    value.secureButton()->setState(OnState);
    // Counting starts after the controls are set, so the single notification expected below covers
    // label, editable and secure stored together in one call.
    PostedNotifications changes(FBComponentDidChangeNotification);
    value.extractValues();
    EXPECT_EQ(field->label()->utf8(), "Town:");
    EXPECT_FALSE(field->editable());
    EXPECT_TRUE(field->secure());
    EXPECT_EQ(changes.count(), 1u);
}

// In design mode the form's controller answers the palette and inspector commands before the
// application's own; in data mode it leaves them to the application.
TEST_F(DesignerInspector, TheDesignWindowAnswersThePaletteAndInspectorCommands)
{
    openPersonsForm();
    Application& application = Application::sharedApplication();
    controller->formWindow()->makeKeyAndOrderFront(nullptr);
    // The commands are looked up starting from the key window, so the test waits until the form's
    // window has become key before it asks for targets.
    ASSERT_TRUE(runUntil([&] { return application.keyWindow() == controller->formWindow(); }));
    const char* commands[] = {"showPalette:", "showAttributes:", "showConnections:", "showColumns:"};
    for (const char* command : commands)
        EXPECT_EQ(application.targetForAction(Selector(command)), controller.get()) << command;

    // The palette is hidden first, so that finding it visible afterwards can only come from the
    // command.
    PaletteController::controller().mainWin()->orderOut(nullptr);
    application.sendAction(Selector("showPalette:"), nullptr, nullptr);
    EXPECT_TRUE(PaletteController::controller().mainWin()->isVisible());
    // The two page commands act on the current inspector, so a carrier is activated first.
    // "showConnections:" then gives tag 1 and "showAttributes:" tag 0.
    inspector().activateClient(&fieldCarrier(), nullptr);
    application.sendAction(Selector("showConnections:"), nullptr, nullptr);
    EXPECT_EQ(valueInspector().tagOfCurrentPage(), 1);
    EXPECT_TRUE(inspector().mainWin()->isVisible());
    application.sendAction(Selector("showAttributes:"), nullptr, nullptr);
    EXPECT_EQ(valueInspector().tagOfCurrentPage(), 0);

    // The same controller leaves design mode here, and the lookup is repeated with its window
    // unchanged. Only the mode differs between the two loops.
    controller->powerup();
    ASSERT_TRUE(controller->dataMode());
    for (const char* command : commands)
        EXPECT_NE(application.targetForAction(Selector(command)), controller.get()) << command;
}

// The button inspector: the return key names the return images only while no image is named; a
// cleared class name stores none.
TEST_F(DesignerInspector, TheButtonInspectorsReturnKeyRuleAndClassName)
{
    openPersonsForm();
    auto button = addElement<UIButtonElement>(*form, makeRect(220, 60, 80, 24));
    controller->formContent()->updateForDesign();
    struct Case {
        // The key is typed and stored as two characters, a backslash and an "r", not as a carriage
        // return.
        const char* key;
        const char* image;
        const char* storedImage;
        // The alternate image goes with the default pair only: "\\r" with no image stores
        // "common_ret" and "common_retH", whereas with "arrow" typed the alternate stays empty.
        const char* storedAlternate;
    } cases[] = {
        {"\\r", "", "common_ret", "common_retH"},
        {"\\r", "arrow", "arrow", ""},
        {"x", "", "", ""},
    };
    for (const Case& c : cases) {
        // One button serves all rounds, so both images are cleared before activation. The
        // alternate image field is never typed into below, and the first round's "common_retH"
        // could otherwise carry over into the second.
        button->setImage(nullptr);
        button->setAlternateImage(nullptr);
        button->setInstanceOf(text("MyButton").get());
        inspector().activateClient(controller->formContent()->elementCarrierForElement(button.get()), nullptr);
        auto* buttons = as<SRButtonElementInspector>(inspector().currentInspector());
        ASSERT_NE(buttons, nullptr);
        EXPECT_EQ(buttons->classNameField()->stringValue()->utf8(), "MyButton");
        // The name "MyButton" was set before activation, so the stored null below shows a name
        // being removed rather than one that was never there.
        buttons->classNameField()->setStringValue(*text(""));
        buttons->keyEquivalentField()->setStringValue(*text(c.key));
        buttons->imageField()->setStringValue(*text(c.image));
        // One text change stores all the fields set above together: class name, key and image.
        buttons->controlTextDidChange(nullptr);
        EXPECT_EQ(button->instanceOf(), nullptr) << "a cleared class name stores none";
        EXPECT_EQ(button->keyEquivalent()->utf8(), c.key);
        EXPECT_EQ(button->image() ? button->image()->utf8() : "", c.storedImage) << c.key << " " << c.image;
        EXPECT_EQ(button->alternateImage() ? button->alternateImage()->utf8() : "", c.storedAlternate) << c.key << " " << c.image;
    }
}

// The box inspector: titled boxes edit title, action and border, layout boxes their proportional
// layout; a cleared class name stores none and the prefix text is stored whole.
TEST_F(DesignerInspector, TheBoxInspectorFollowsTheBoxType)
{
    openPersonsForm();
    struct Case {
        int32_t boxType;
        bool titleEnabled;
    } cases[] = {{UIBoxElement::titledBox, true}, {UIBoxElement::column, false}};
    for (const Case& c : cases) {
        auto box = addElement<UIBoxElement>(*form, makeRect(240, 120, 120, 80));
        // The type is set before the inspector is activated, because that is when the controls are
        // enabled or disabled to suit it.
        box->setBoxType(c.boxType);
        box->setInstanceOf(text("MyBox").get());
        controller->formContent()->updateForDesign();
        inspector().activateClient(controller->formContent()->elementCarrierForElement(box.get()), nullptr);
        auto* boxes = as<SRBoxElementInspector>(inspector().currentInspector());
        ASSERT_NE(boxes, nullptr);
        EXPECT_EQ(boxes->titleField()->isEnabled(), c.titleEnabled) << c.boxType;
        EXPECT_EQ(boxes->formActionField()->isEnabled(), c.titleEnabled) << c.boxType;
        EXPECT_EQ(boxes->hasBorderButton()->isEnabled(), c.titleEnabled) << c.boxType;
        // The proportional switch is the opposite of the other three: off for a titled box, on for
        // a column.
        EXPECT_EQ(boxes->proportionalSwitch()->isEnabled(), !c.titleEnabled) << c.boxType;
        boxes->classNameField()->setStringValue(*text(""));
        boxes->formPrefixView()->setString(*text("<p>\nPrefix</p>"));
        // The prefix is edited in a text view, which reports through textDidChange rather than
        // controlTextDidChange. The message stores the class name field as well, as the null
        // instanceOf below shows.
        boxes->textDidChange(nullptr);
        EXPECT_EQ(box->instanceOf(), nullptr) << c.boxType;
        EXPECT_EQ(box->formContent()->utf8(), "<p>\nPrefix</p>") << c.boxType;
        // Each round adds a box in the same rectangle, so the finished one is taken out again.
        form->removeControl(box.get());
    }
}

// Item lists insert "Untitled" at 0 without rows, at 0 without a selection and after the selected
// row; a matrix refuses a 33rd item; the pop-up's label switched off stores no label.
TEST_F(DesignerInspector, TheItemListInspectorsEditTheItemsInPlace)
{
    openPersonsForm();
    auto popUp = addElement<UIPopUpElement>(*form, makeRect(220, 60, 120, 24));
    auto radio = addElement<UIRadioElement>(*form, makeRect(220, 100, 120, 60));
    controller->formContent()->updateForDesign();
    inspector().activateClient(controller->formContent()->elementCarrierForElement(popUp.get()), nullptr);
    auto* list = as<SRPopUpElementInspector>(inspector().currentInspector());
    ASSERT_NE(list, nullptr);
    EXPECT_FALSE(list->removeItemButton()->isEnabled()) << "nothing to remove";
    list->addItem();
    EXPECT_EQ(popUp->numberOfItems(), 1u) << "inserted at 0 into the empty list";
    // Renaming the item makes the next "Untitled" recognisable by its position. The list is
    // changed behind the table's back, so reloadData has to follow before the table is used.
    popUp->items().replaceObjectAtIndex(0, text("A").get());
    list->itemTableView()->reloadData();
    // Clears any selection left from the first insertion, so that the case without a selection is
    // really the one tried.
    list->itemTableView()->deselectAll(nullptr);
    list->addItem();
    EXPECT_EQ(as<String>(popUp->items().objectAtIndex(0))->utf8(), "Untitled") << "no selection: at 0";
    popUp->items().replaceObjectAtIndex(0, text("B").get());
    // Where this item lands is not checked; it brings the list to three items, so that row 2
    // exists for the selection below.
    list->addItem();
    popUp->items().replaceObjectAtIndex(0, text("C").get());
    list->itemTableView()->reloadData();
    // Row 2 is the last of three, so the new item goes to index 3 and the list grows to four.
    list->itemTableView()->selectRow(2, false);
    list->addItem();
    ASSERT_EQ(popUp->numberOfItems(), 4u);
    EXPECT_EQ(as<String>(popUp->items().objectAtIndex(3))->utf8(), "Untitled") << "after row 2: at 3";
    EXPECT_TRUE(list->removeItemButton()->isEnabled());

    popUp->setLabel(text("Kind:").get());
    // The label was set on the element, so the inspector is activated again to read it. The
    // pointer in list stays usable, because the same carrier class gets the same inspector.
    inspector().activateClient(controller->formContent()->elementCarrierForElement(popUp.get()), nullptr);
    EXPECT_EQ(list->labelSwitch()->state(), OnState);
    EXPECT_EQ(list->labelField()->stringValue()->utf8(), "Kind:");
    list->labelSwitch()->setState(OffState);
    // Setting the state in code is followed by the click handler, which removes the label and also
    // empties and disables the field, so the old text cannot be stored again by a later change.
    list->labelSwitchClicked();
    EXPECT_EQ(popUp->label(), nullptr) << "no label although the field held text";
    EXPECT_EQ(list->labelField()->stringValue()->utf8(), "");
    EXPECT_FALSE(list->labelField()->isEnabled());

    inspector().activateClient(controller->formContent()->elementCarrierForElement(radio.get()), nullptr);
    auto* matrix = as<SRMatrixElementInspector>(inspector().currentInspector());
    ASSERT_NE(matrix, nullptr);
    // The radio carrier has an inspector class of its own, derived from the matrix inspector, so
    // the cast above succeeds although the class name differs.
    EXPECT_EQ(matrix->className(), "SRRadioElementInspector");
    // Fills the list through the inspector itself until it holds 32 items, the limit that the next
    // addItem call runs into.
    while (radio->numberOfItems() < SRMatrixElementInspector::maximumItems)
        matrix->addItem();
    // Created after the filling, so that only the refused item could be counted. A refusal leaves
    // the element alone and posts nothing.
    PostedNotifications changes(FBComponentDidChangeNotification);
    matrix->addItem();
    EXPECT_EQ(radio->numberOfItems(), 32u) << "a 33rd item would read as the first";
    EXPECT_EQ(changes.count(), 0u);
}

// The field inspectors: every outlet filled; a cleared class name stores none; a space switched
// off both ways expands horizontally; editing an info text keeps its flags.
TEST_F(DesignerInspector, TheFieldInspectorsStoreTheirControls)
{
    openPersonsForm();
    auto textView = make<SRTextViewElementInspector>();
    auto info = make<SRInfoElementInspector>();
    auto space = make<SRSpaceElementInspector>();
    auto browser = make<SRBrowserElementInspector>();
    auto map = make<SRMapViewElementInspector>();
    auto web = make<SRWebViewElementInspector>();
    auto image = make<SRImageViewElementInspector>();
    // The inspectors are of different classes, so the list names their common base for the loop to
    // take them all.
    for (SRComponentInspector* each : std::initializer_list<SRComponentInspector*> {textView.get(), info.get(), space.get(), browser.get(), map.get(), web.get(), image.get()})
        ASSERT_NE(each->inspectorView(), nullptr) << each->className();
    const std::vector<std::pair<std::string, const Object*>> outlets = {{"text radioMatrix", textView->radioMatrix()},
        {"text textView", textView->textView()}, {"text editableButton", textView->editableButton()}, {"text classNameField", textView->classNameField()},
        {"text hexpandButton", textView->hexpandButton()}, {"text vexpandButton", textView->vexpandButton()}, {"info titleField", info->titleField()},
        {"info urlField", info->urlField()}, {"info htmlTagField", info->htmlTagField()}, {"info hexpandButton", info->hexpandButton()},
        {"info vexpandButton", info->vexpandButton()}, {"space horizontalSwitch", space->horizontalSwitch()}, {"space verticalSwitch", space->verticalSwitch()},
        {"browser classNameField", browser->classNameField()}, {"browser hexpandButton", browser->hexpandButton()},
        {"browser vexpandButton", browser->vexpandButton()}, {"map classNameField", map->classNameField()}, {"map resourceField", map->resourceField()},
        {"web classNameField", web->classNameField()}, {"web resourceField", web->resourceField()}, {"image scalingMatrix", image->scalingMatrix()},
        {"image frameMatrix", image->frameMatrix()}, {"image editableButton", image->editableButton()}, {"image hexpandButton", image->hexpandButton()}};
    for (const auto& [name, outlet] : outlets)
        EXPECT_NE(outlet, nullptr) << name;

    struct ClassNameCase {
        Ref<UIElement> element;
        // A function and not a value, so that the element is asked again after each store instead
        // of once when the table is built.
        std::function<String*()> stored;
    };
    auto browserElement = addElement<UIBrowserElement>(*form, makeRect(240, 20, 100, 80));
    auto mapElement = addElement<UIMapViewElement>(*form, makeRect(240, 120, 100, 80));
    auto webElement = addElement<UIWebViewElement>(*form, makeRect(240, 220, 100, 40));
    auto imageElement = addElement<UIImageElement>(*form, makeRect(360, 20, 60, 60));
    auto spaceElement = addElement<UISpaceElement>(*form, makeRect(360, 100, 60, 20));
    auto infoElement = addElement<UIInfoElement>(*form, makeRect(360, 140, 100, 20));
    controller->formContent()->updateForDesign();
    const std::vector<ClassNameCase> cases = {{browserElement, [&] { return browserElement->instanceOf(); }},
        {mapElement, [&] { return mapElement->instanceOf(); }}, {webElement, [&] { return webElement->instanceOf(); }},
        {imageElement, [&] { return imageElement->instanceOf(); }}};
    for (const ClassNameCase& c : cases) {
        inspector().activateClient(controller->formContent()->elementCarrierForElement(c.element.get()), nullptr);
        Object* current = inspector().currentInspector();
        ASSERT_NE(current, nullptr) << c.element->className();
        // This local field hides the fixture's field of the same name inside the loop. The browser
        // inspector has its own class name field, while those for map, web view and image share
        // the one of SRMediaElementInspector.
        TextField* field = as<SRBrowserElementInspector>(current) ? as<SRBrowserElementInspector>(current)->classNameField()
                                                                  : as<SRMediaElementInspector>(current)->classNameField();
        // A name is stored first, so that the empty text afterwards has something to remove.
        field->setStringValue(*text("Named"));
        as<SRComponentInspector>(current)->controlTextDidChange(nullptr);
        EXPECT_EQ(c.stored() ? c.stored()->utf8() : "", "Named") << c.element->className();
        field->setStringValue(*text(""));
        as<SRComponentInspector>(current)->controlTextDidChange(nullptr);
        EXPECT_EQ(c.stored(), nullptr) << c.element->className() << ": a cleared class name stores none";
    }

    inspector().activateClient(controller->formContent()->elementCarrierForElement(spaceElement.get()), nullptr);
    auto* spaces = as<SRSpaceElementInspector>(inspector().currentInspector());
    ASSERT_NE(spaces, nullptr);
    // An element that expands in neither direction is not accepted for a space: with both switches
    // off, horizontal expansion is turned on again and the switch is set back to show it.
    spaces->horizontalSwitch()->setState(OffState);
    spaces->verticalSwitch()->setState(OffState);
    spaces->extractValues();
    EXPECT_TRUE(spaceElement->horizontallyExpandable());
    EXPECT_FALSE(spaceElement->verticallyExpandable());
    EXPECT_EQ(spaces->horizontalSwitch()->state(), OnState) << "shown as the element holds it";

    // The two flags are given opposite values, so a mix-up of the switches or a reset to one
    // common value would show.
    infoElement->setHorizontallyExpandable(false);
    infoElement->setVerticallyExpandable(true);
    inspector().activateClient(controller->formContent()->elementCarrierForElement(infoElement.get()), nullptr);
    auto* infos = as<SRInfoElementInspector>(inspector().currentInspector());
    ASSERT_NE(infos, nullptr);
    EXPECT_EQ(infos->hexpandButton()->state(), OffState);
    EXPECT_EQ(infos->vexpandButton()->state(), OnState);
    infos->titleField()->setStringValue(*text("Hello"));
    // The text change stores the switches along with the title, so they must already show the
    // element's flags. Had activation not loaded them, typing "Hello" would change how the element
    // expands.
    infos->controlTextDidChange(nullptr);
    EXPECT_EQ(infoElement->text()->utf8(), "Hello");
    EXPECT_FALSE(infoElement->horizontallyExpandable());
    EXPECT_TRUE(infoElement->verticallyExpandable());
}

// The slider's limits are numbers, an empty field none; the sub-form's empty title is none.
TEST_F(DesignerInspector, TheSliderAndSubFormInspectorsStoreTheirFields)
{
    openPersonsForm();
    auto slider = addElement<UISliderElement>(*form, makeRect(240, 20, 120, 24));
    controller->formContent()->updateForDesign();
    inspector().activateClient(controller->formContent()->elementCarrierForElement(slider.get()), nullptr);
    auto* sliders = as<SRSliderElementInspector>(inspector().currentInspector());
    ASSERT_NE(sliders, nullptr);
    ASSERT_NE(sliders->maxField(), nullptr);
    sliders->minField()->setStringValue(*text("5"));
    // "5" is stored as the number 5, but empty text as null and not as 0, so a missing limit stays
    // distinct from a limit of zero.
    sliders->maxField()->setStringValue(*text(""));
    sliders->controlTextDidChange(nullptr);
    ASSERT_NE(slider->minValue(), nullptr);
    EXPECT_EQ(slider->minValue()->doubleValue(), 5);
    EXPECT_EQ(slider->maxValue(), nullptr);

    auto subForms = make<SRSubFormInspector>();
    auto subForm = make<UISubForm>();
    subForm->setTitle(text("Article").get());
    // The sub-form inspector is made by hand and given its client directly, without window or
    // registry. Activation loads the title "Article" into the field.
    subForms->activateClient(subForm.get());
    ASSERT_NE(subForms->titleField(), nullptr);
    EXPECT_EQ(subForms->titleField()->stringValue()->utf8(), "Article");
    subForms->titleField()->setStringValue(*text(""));
    subForms->modalSwitch()->setState(OnState);
    // The text change stores the switch as well: the empty title becomes null and the sub-form
    // becomes modal in the same call.
    subForms->controlTextDidChange(nullptr);
    EXPECT_EQ(subForm->title(), nullptr);
    EXPECT_TRUE(subForm->isModal());
}
