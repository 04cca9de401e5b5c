// The model editor on a database file logged on as ROOT: its class browser, class and attribute
// operations, the forms list, and saves that reach the file's schema and form store.

#include "Entavo/DatabaseContexts/OVDatabaseEditingContext.h"
#include "Facetta/Windows/GSWindow.h"
#include "Platform/Core/Runtime/ScopeGuard.h"
#include "Platform/Gui/Controls/Button.h"
#include "Platform/Gui/Menus/Menu.h"
#include "Quarivo/Application/SRApplicationController.h"
#include "Quarivo/Designer/PaletteController.h"
#include "Quarivo/Designer/SRAttributeInspector.h"
#include "Quarivo/Designer/SRInspectorController.h"
#include "Quarivo/tests/ModelEditorTestSupport.h"

// Each test drives the fixture's editor through its commands and tables, then checks what the
// class browser, the forms list and the window's edited mark show. Helpers click browser cells,
// answer the name panel and record alerts, so no test waits for a person. Edits stay in the editor
// until saveEditor() runs, which is why the forms test looks into the store on both sides of the
// save. The inspector and the palette are shared controllers, so the tests that choose an
// attribute deactivate their clients at the end.
TEST_P(ModelEditorTest, TheBrowserListsTopClassesOrEveryClassByRoleSortedAndAClickShowsTheAttributes)
{
    // The two kinds of editor title their windows differently: one with the qualified database
    // name and a space before the user, the other with fixed text.
    EXPECT_EQ(editor->mainWin()->title()->utf8(), isFBEditor() ? database->qualifiedDatabaseName()->utf8() + " (ROOT)" : "Forms(ROOT)");
    EXPECT_EQ(column(0), (std::vector<std::string> {"Customer", "Invoice", "Mid", "Zeta"}));
    // clickClass() takes the row first, then the column: row 3 of column 0 is Zeta, whose only
    // subclass Beta then fills column 1.
    clickClass(3, 0);
    EXPECT_EQ(column(1), (std::vector<std::string> {"Beta"}));
    clickClass(0, 0);
    // An ASSERT and not an EXPECT, because a null selection has to end the test before the next
    // line dereferences it.
    ASSERT_TRUE(editor->selectedClass());
    EXPECT_EQ(editor->selectedClass()->name()->utf8(), "Customer");
    EXPECT_EQ(editor->attributesTableView()->numberOfRows(), 1);

    // Role mode flattens column 0: Alpha and Beta, which the list of top classes left out, now
    // stand in one sorted list with the others.
    editor->toggleRoleSubclass(nullptr);
    EXPECT_EQ(editor->subclassRoleSelectionPopUp()->indexOfSelectedItem(), 1u);
    EXPECT_EQ(column(0), (std::vector<std::string> {"Alpha", "Beta", "Customer", "Invoice", "Mid", "Zeta"})) << "subclasses of any depth";
    // The flat list has moved the rows. Counting Alpha as 0, Beta 1, Customer 2 and Invoice 3, row
    // 4 is Mid, and column 1 now holds its role instead of subclasses.
    clickClass(4, 0);
    EXPECT_EQ(column(1), (std::vector<std::string> {"Buyer"})) << "then roles";
    EXPECT_FALSE(editor->timedRoleButton()->isEnabled()) << "column 0 selected";
    // Row 0 of column 1 is the role Buyer; a selected role is what turns the button on.
    clickClass(0, 1);
    EXPECT_TRUE(editor->timedRoleButton()->isEnabled());
    // Choosing classes and switching the mode are not edits, so the mark must still be off after
    // all of the above.
    EXPECT_FALSE(editor->mainWin()->isDocumentEdited());
}

TEST_P(ModelEditorTest, ACreatedClassWithAnSQLWordSavesWithItsTableAndANameThatIsNoIdentifierIsRefused)
{
    // ORDER is a reserved word in SQL, so a table of this name can only be made when the statement
    // quotes it. The command is passed as a function because it runs a modal panel that has to be
    // answered while the command is still under way.
    answerPanel("Order", [&] { editor->createClass(nullptr); });
    EXPECT_EQ(column(0), (std::vector<std::string> {"Customer", "Invoice", "Mid", "Order", "Zeta"}));
    EXPECT_EQ(editor->selectedClass()->name()->utf8(), "Order");
    EXPECT_TRUE(editor->mainWin()->isDocumentEdited());
    // Creating the class also selected it, so the attribute goes to Order without another click.
    editor->addAttribute(nullptr);
    EXPECT_EQ(editor->attributesTableView()->numberOfRows(), 1);
    ASSERT_TRUE(editor->saveEditor()) << textOfValue(SRErrorManager::errorMessage().get());
    EXPECT_FALSE(editor->mainWin()->isDocumentEdited());
    EXPECT_TRUE(tableExists("Order"));
    // The save has two targets, the SQL table and the model list in the form store; the table
    // alone would not show that the class is found again at the next opening.
    auto stored = store->obmodelPropertyList();
    EXPECT_NE(descriptionOf(stored.get())->utf8().find("Order"), std::string::npos);

    // The panel takes this name as it is, and the refusal comes only at the save. The double quote
    // in it would end a quoted SQL identifier and leave the rest to be read as statement text.
    answerPanel("a\"; DROP", [&] { editor->createClass(nullptr); });
    {
        // While it lives, this object answers alerts with the given button and keeps their text;
        // the braces limit it to the one save.
        EditorAlerts alerts(SRAlertPanel::Answer::DefaultButton);
        EXPECT_FALSE(editor->saveEditor());
        ASSERT_EQ(alerts.asked.size(), 1u);
        EXPECT_NE(alerts.asked[0].find("\"a\"; DROP\""), std::string::npos) << alerts.asked[0];
    }
    EXPECT_TRUE(editor->mainWin()->isDocumentEdited()) << "the mark stays";
    EXPECT_TRUE(tableExists("Order")) << "nothing was changed";
    // The list is fetched from the store once more, so a save that wrote the model before it
    // refused the name would show here.
    EXPECT_EQ(descriptionOf(store->obmodelPropertyList().get())->utf8().find("DROP"), std::string::npos);
}

TEST_P(ModelEditorTest, CreatingAsksForANameAndOnlyCancellingCreatesNothing)
{
    clickClass(3, 0); // Zeta
    auto& panel = GetObjectNameController::controller();
    {
        // The answer must be in place before the command starts, since createSubclass() does not
        // return until the panel has ended.
        ModalAnswer answer([&] { panel.abortModal(); });
        editor->createSubclass(nullptr);
    }
    // Zeta had the one subclass Beta before, so a count of 1 means that nothing was added.
    EXPECT_EQ(editor->selectedClass()->numberOfSubClasses(), 1u);
    EXPECT_FALSE(editor->mainWin()->isDocumentEdited());
    // Empty text is an answer and not a cancel, so this call creates a role where the aborted
    // panel created nothing.
    answerPanel("", [&] { editor->createRole(nullptr); });
    EXPECT_TRUE(editor->roleMode()) << "a role switches to role mode";
    ASSERT_TRUE(editor->selectedClass());
    EXPECT_EQ(editor->selectedClass()->name()->utf8(), "") << "an empty name is taken";
    EXPECT_TRUE(editor->mainWin()->isDocumentEdited());
}

TEST_P(ModelEditorTest, RemovingAReferencedClassAsksAbortKeepsAllAndCascadeRemovesReferencesThenTheClass)
{
    clickClass(0, 0); // Customer, referenced by Invoice
    {
        EditorAlerts alerts(SRAlertPanel::Answer::DefaultButton);
        editor->removeClass(nullptr);
        ASSERT_EQ(alerts.asked.size(), 1u);
        EXPECT_NE(alerts.asked[0].find("is referenced by"), std::string::npos) << alerts.asked[0];
        // The recorded text joins the message, the default button's title and the alternate
        // button's title with bars. DefaultButton above therefore means Abort, and AlternateButton
        // further down means Cascade.
        EXPECT_NE(alerts.asked[0].find("|Abort|Cascade"), std::string::npos) << alerts.asked[0];
    }
    EXPECT_EQ(column(0).front(), "Customer");
    EXPECT_FALSE(editor->mainWin()->isDocumentEdited());
    {
        EditorAlerts refused(SRAlertPanel::Answer::DefaultButton);
        // Renaming offers no cascade: OK is the only button, so nothing follows the second bar.
        // The class stays as it is until its references are gone.
        editor->renameClass();
        EXPECT_EQ(refused.asked, std::vector<std::string> {"Please remove references first|OK|"});
    }
    {
        EditorAlerts alerts(SRAlertPanel::Answer::AlternateButton);
        // The aborted removal left Customer selected, so the same command can be given again and
        // this time takes the Cascade branch.
        editor->removeClass(nullptr);
    }
    EXPECT_EQ(column(0), (std::vector<std::string> {"Invoice", "Mid", "Zeta"}));
    // Invoice's only attribute was its reference to Customer. A count of 0 shows that the cascade
    // removed the reference along with the class, leaving nothing that points to it.
    EXPECT_EQ(editor->obmodel().classNamed(*"Invoice"_s)->numberOfAttributes(), 0u) << "the reference went first";
    EXPECT_TRUE(editor->mainWin()->isDocumentEdited());
}

TEST_P(ModelEditorTest, AttributeEditsMarkTheModelUnlessNothingChangesAndAnUnknownCategoryIsRefused)
{
    clickClass(0, 0);
    TableView& table = *editor->attributesTableView();
    struct Edit {
        const char* column;
        const char* value;
        // Whether the window counts as edited after this edit.
        bool marks;
        // What the cell reads back afterwards, which for a refused value is the old one.
        const char* shown;
    };
    // The order matters: the mark is not cleared between the cases, so the one edit that sets it
    // has to come last. The first case writes the value already there, the next two write names
    // that cannot be resolved.
    const Edit edits[] = {
        {"name", "name", false, "name"},
        {"category", "no such category", false, "Attribute"},
        {"type", "no such type", false, "String"},
        {"name", "title", true, "title"},
    };
    for (const Edit& edit : edits) {
        TableColumn* column = table.tableColumnWithIdentifier(*text(edit.column));
        // Calls the data source method directly, as the table would after editing a cell; row 0 is
        // Customer's only attribute.
        editor->tableViewSetObjectValueForTableColumnRow(&table, text(edit.value).get(), column, 0);
        EXPECT_EQ(editor->mainWin()->isDocumentEdited(), edit.marks) << edit.column << " " << edit.value;
        EXPECT_EQ(textOfValue(editor->tableViewObjectValueForTableColumnRow(&table, column, 0)), edit.shown);
    }
}

TEST_P(ModelEditorTest, ANewFormOpensInDesignModeDeletingAsksAndTheSaveWritesTheFormStore)
{
    EXPECT_EQ(editor->formsTableView()->numberOfRows(), 2);
    answerPanel("Invoices", [&] { editor->newForm(nullptr); });
    ASSERT_EQ(editor->numberOfWindowControllers(), 1u);
    auto* window = dynamic_cast<FBFormController*>(editor->windowControllers().objectAtIndex(0));
    ASSERT_TRUE(window);
    EXPECT_TRUE(window->designMode());
    EXPECT_EQ(editor->formsTableView()->numberOfRows(), 3);
    EXPECT_TRUE(editor->mainWin()->isDocumentEdited());

    // With the new form the sorted list is Invoices, Orders, Shop, so Orders is row 1.
    editor->formsTableView()->selectRowIndexes({1}, false); // "Orders" of "Sales"
    // Taken before the deletion and held by a Ref, because the identifier is needed to look into
    // the store after the form itself has left the editor.
    Ref<String> orders = editor->selectedForms().front()->identifier();
    {
        EditorAlerts alerts(SRAlertPanel::Answer::DefaultButton);
        editor->deleteSelectedForms();
        EXPECT_EQ(alerts.asked, std::vector<std::string> {"1 forms selected for deletion. Do you want to continue?|No|Yes"});
    }
    EXPECT_EQ(editor->formsTableView()->numberOfRows(), 3) << "No keeps all";
    {
        EditorAlerts alerts(SRAlertPanel::Answer::AlternateButton);
        editor->deleteSelectedForms();
    }
    EXPECT_EQ(namesOfForms(editor->sortedForms()), (std::vector<std::string> {"Invoices", "Shop"}));
    EXPECT_TRUE(store->formsDic()->objectForKey(*orders)) << "the store changes at the save";

    ASSERT_TRUE(editor->saveEditor());
    EXPECT_FALSE(editor->mainWin()->isDocumentEdited());
    // Drops what the editing context holds in memory, so that the next formsDic() has to come from
    // the database file.
    store->editingContext()->discardFetchedObjects();
    auto stored = store->formsDic();
    // Two forms, plus one new, minus one deleted, make two again. The count cannot tell these
    // forms from the old ones, so the two lookups below do.
    EXPECT_EQ(stored->count(), 2u);
    EXPECT_FALSE(stored->objectForKey(*orders)) << "unlinked";
    EXPECT_TRUE(stored->objectForKey(*static_cast<UIForm*>(editor->sortedForms().objectAtIndex(0))->identifier())) << "the new form";
}

// The forms list shows "Web" as a check box: a real click on a form's box turns it on and marks the
// forms, a click on its name changes nothing, a second click on the box turns it off.
TEST_P(ModelEditorTest, AClickOnAFormsWebCheckBoxTurnsItOnAndOff)
{
    TableView& forms = *editor->formsTableView();
    const long web = forms.columnWithIdentifier(*text("isWebForm"));
    // A missing column would give a negative index, and the size_t cast below would turn that into
    // a huge one.
    ASSERT_GE(web, 0);
    EXPECT_TRUE(dynamic_cast<ButtonCell*>(forms.tableColumns()[size_t(web)]->dataCell()));
    // click() works on row 0 only, so this makes sure that row is the form whose flag is checked.
    ASSERT_EQ(namesOfForms(editor->sortedForms()), (std::vector<std::string> {"Orders", "Shop"}));
    auto* orders = static_cast<UIForm*>(editor->sortedForms().objectAtIndex(0));
    auto click = [&](long column) {
        View& content = *editor->mainWin()->contentView();
        Rect cell = forms.convertRectToView(forms.frameOfCellAtColumnRow(column, 0), &content);
        // The posted y counts from the top of the content. A flipped view already measures that
        // way; in an unflipped one 300 high, a cell with its middle at 290 is clicked at 300 - 290
        // = 10.
        double y = content.isFlipped() ? cell.midY() : content.frame().size.height - cell.midY();
        postMousePress(*editor->mainWin(), cell.midX(), y);
        postMouseRelease(*editor->mainWin(), cell.midX(), y);
        // Posted events only wait in the queue; without this the checks after the click would run
        // before the click is handled.
        deliverPostedInput();
    };
    click(web);
    EXPECT_TRUE(orders->isWebForm());
    EXPECT_TRUE(editor->mainWin()->isDocumentEdited());
    click(0);
    EXPECT_TRUE(orders->isWebForm());
    click(web);
    EXPECT_FALSE(orders->isWebForm());
}

// The editor whose window became key is the inspector's model editor; a chosen attribute is shown
// in the attribute inspector: an edit there marks the editor's window and drops the sorted entities
// of the object-model view.
TEST_P(ModelEditorTest, AChosenAttributeIsInspectedAndItsEditsMarkTheEditor)
{
    SRInspectorController& inspectors = SRInspectorController::controller();
    EXPECT_EQ(inspectors.formController(), editor.get());
    // Comes before the choice below, so that an inspector for attributes is known when one is
    // selected.
    SRInspectorController::registerObjectBuilderInspectors();
    // The first toggle goes to the object-model view, which needs the sorted entities, and the
    // second returns to the browser for the clicks below. The list must survive the way back, or
    // the later check that an edit drops it would prove nothing.
    editor->toggleView(nullptr);
    editor->toggleView(nullptr);
    ASSERT_TRUE(editor->sortedEntities());
    clickClass(0, 0);
    ASSERT_EQ(editor->selectedClass()->name()->utf8(), "Customer");
    editor->attributesTableView()->selectRow(0, false);
    deliverPostedInput();
    auto* inspector = as<SRAttributeInspector>(inspectors.currentInspector());
    ASSERT_TRUE(inspector);
    OBAttribute* name = editor->selectedClass()->attributes().front().get();
    EXPECT_EQ(inspector->attribute(), name);
    EXPECT_EQ(inspectors.formController(), editor.get());
    EXPECT_FALSE(editor->mainWin()->isDocumentEdited());

    ASSERT_TRUE(inspector->allowsNullSwitch()->isEnabled());
    // Setting the state stands in for the user's click, and extractValues() then carries the
    // switch into the attribute, so the two calls must stay in this order.
    inspector->allowsNullSwitch()->setState(OffState);
    inspector->extractValues();
    EXPECT_FALSE(name->allowsNull());
    EXPECT_TRUE(editor->mainWin()->isDocumentEdited());
    EXPECT_TRUE(editor->isModelEdited());
    EXPECT_FALSE(editor->sortedEntities());
    // The shared inspector controller lives on after this test, so it has to let go of the
    // attribute and of the editor; only when both are gone is there no model editor left.
    inspectors.deactivateClient(name);
    inspectors.deactivateClient(editor.get());
    EXPECT_FALSE(inspectors.formController());
}

// A form's design window showing its own choice in the inspector does not take the chosen
// attribute away from the editor: when the editor's window is key again the attribute is inspected
// again, the editor its model editor.
TEST_P(ModelEditorTest, TheChosenAttributeIsInspectedAgainWhenTheEditorBecomesKey)
{
    SRInspectorController& inspectors = SRInspectorController::controller();
    // The design window's inspector, which the stand-ins of other tests take out when they go.
    setCarrierFormInspector(&inspectors);
    SRInspectorController::registerObjectBuilderInspectors();
    clickClass(0, 0);
    editor->attributesTableView()->selectRow(0, false);
    deliverPostedInput();
    // Kept as an address because the same attribute object must come back later, not merely an
    // equal one.
    OBAttribute* chosen = editor->selectedClass()->attributes().front().get();
    ASSERT_EQ(inspectors.client(), chosen);

    editor->formsTableView()->selectRowIndexes({0}, false);
    editor->formDoubledClicked();
    ASSERT_EQ(editor->numberOfWindowControllers(), 1u);
    deliverPostedInput();
    // Shows that the design window really took the inspector over. If the attribute had stayed
    // there all along, the final checks would pass without the return being tested.
    ASSERT_NE(inspectors.formController(), editor.get()) << "the design window shows its form";
    ASSERT_NE(inspectors.client(), chosen);

    editor->mainWin()->makeKeyAndOrderFront(nullptr);
    deliverPostedInput();
    // Confirms that the window did become key, so that a failure below can only concern the
    // inspector.
    ASSERT_EQ(Application::sharedApplication().keyWindow(), editor->mainWin());
    EXPECT_EQ(inspectors.client(), chosen);
    EXPECT_EQ(inspectors.formController(), editor.get());
    inspectors.deactivateClient(chosen);
    inspectors.deactivateClient(editor.get());
}

// The "PlugIn" menu's second half: the grouping commands go to a form's design window and are off
// while the editor's window is key; the palette is the editor's, the inspector's pages the
// application controller's, each shown on its page.
TEST_P(ModelEditorTest, ThePlugInMenuOffersWhatTheChainAnswersAndShowsPaletteAndInspectorPages)
{
    Application& application = Application::sharedApplication();
    // Held by a Ref so that the old delegate is still alive when it is put back.
    Ref<Object> previousDelegate(application.delegate());
    auto applicationController = make<SRApplicationController>();
    application.setDelegate(applicationController.get());
    // Runs at every way out of the test, a failed ASSERT included. Being declared after
    // applicationController, it is destroyed first, so the delegate is replaced before that
    // controller is released.
    auto restore = ScopeGuard([&] { application.setDelegate(previousDelegate.get()); });
    ASSERT_EQ(application.keyWindow(), editor->mainWin());
    SRInspectorController::registerObjectBuilderInspectors();
    // A chosen attribute gives the inspector pages below something to show.
    clickClass(0, 0);
    editor->attributesTableView()->selectRow(0, false);
    deliverPostedInput();

    auto menu = editor->plugInMenu();
    menu->update();
    MenuItem* group = menu->itemWithTitle(*text("Group"));
    ASSERT_TRUE(group && group->submenu());
    EXPECT_FALSE(group->action());
    Menu& grouping = *group->submenu();
    // The submenu is updated by itself, so that its items' enabled state is current when it is
    // read.
    grouping.update();
    ASSERT_EQ(grouping.numberOfItems(), 6u);
    for (const auto& item : grouping.itemArray())
        EXPECT_FALSE(item->isEnabled()) << item->title()->utf8() << ": no design window is key";

    struct Case {
        const char* title;
        const char* action;
        const char* key;
        // The object the responder chain must find for the action; null means that nobody answers
        // and the item is off.
        Object* target;
        // Tag of the inspector page the action shows, or -1 where it shows none.
        int page;
    };
    const Case cases[] = {
        {"Ungroup", "ungroup:", "U", nullptr, -1},
        {"Palette", "showPalette:", "P", editor.get(), -1},
        {"showAttributes:", "showAttributes:", "1", applicationController.get(), 0},
        {"showConnections", "showConnections:", "2", applicationController.get(), 1},
        {"showColumns", "showColumns:", "3", applicationController.get(), 2},
    };
    const auto& items = menu->itemArray();
    const auto ungroup = std::find_if(items.begin(), items.end(), [](const Ref<MenuItem>& item) { return item->title()->isEqualToASCII("Ungroup"); });
    ASSERT_NE(ungroup, items.end());
    // Five cases and one separator: six items from Ungroup to the end of the menu.
    ASSERT_EQ(items.end() - ungroup, long(std::size(cases)) + 1) << "after the Group item: Ungroup, a separator and the palette and pages";
    EXPECT_TRUE((*(ungroup + 1))->isSeparatorItem());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        MenuItem* item = menu->itemWithTitle(*text(c.title));
        ASSERT_TRUE(item && item->action());
        EXPECT_EQ(item->action()->name(), c.action);
        EXPECT_EQ(item->keyEquivalent()->utf8(), c.key);
        EXPECT_FALSE(item->target()) << "the items go along the responder chain";
        EXPECT_EQ(application.targetForAction(*item->action()), c.target);
        EXPECT_EQ(item->isEnabled(), c.target != nullptr);
        if (c.page < 0)
            continue;
        // Hidden before each page command, so that a visible window afterwards is the work of that
        // command and not of the one before.
        SRInspectorController::controller().mainWin()->orderOut(nullptr);
        ASSERT_TRUE(application.sendAction(*item->action(), nullptr, item));
        EXPECT_TRUE(SRInspectorController::controller().mainWin()->isVisible());
        auto* inspector = as<SRAttributeInspector>(SRInspectorController::controller().currentInspector());
        ASSERT_TRUE(inspector);
        EXPECT_EQ(inspector->tagOfCurrentPage(), c.page);
    }
    // The loop left the palette's command unsent because its page is -1, so it is sent here, again
    // starting from a hidden window.
    PaletteController::controller().mainWin()->orderOut(nullptr);
    ASSERT_TRUE(application.sendAction(Selector("showPalette:"), nullptr, nullptr));
    EXPECT_TRUE(PaletteController::controller().mainWin()->isVisible());
    PaletteController::controller().mainWin()->orderOut(nullptr);
    SRInspectorController::controller().mainWin()->orderOut(nullptr);
    SRInspectorController::controller().deactivateClient(editor->selectedClass()->attributes().front().get());
    SRInspectorController::controller().deactivateClient(editor.get());
}

TEST_P(ModelEditorTest, TogglingWithoutFormWindowsBeepsAndWithChangesSaysSo)
{
    // The counter covers the whole process, so only the difference from this value means anything.
    const auto beeps = Application::beepCount();
    // With no form window open there is nothing to switch, so the command beeps and design mode
    // stays.
    editor->toggleMode(nullptr);
    EXPECT_EQ(Application::beepCount(), beeps + 1);
    EXPECT_TRUE(editor->designMode());

    editor->formsTableView()->selectRowIndexes({0}, false);
    // Opens the window of the form selected in row 0, which gives the next toggle something to
    // switch.
    editor->formDoubledClicked();
    ASSERT_EQ(editor->numberOfWindowControllers(), 1u);
    editor->toggleMode(nullptr);
    EXPECT_FALSE(editor->designMode());
    EXPECT_FALSE(editor->mainWin()->isVisible()) << "data mode hides the editor";
    editor->toggleMode(nullptr);
    EXPECT_TRUE(editor->designMode());
    EXPECT_TRUE(editor->mainWin()->isVisible());

    editor->addAttribute(nullptr); // beeps: no class selected
    clickClass(0, 0);
    // This time a class is selected, so the attribute is really added and becomes the unsaved
    // change that stops the next toggle.
    editor->addAttribute(nullptr);
    EditorAlerts alerts(SRAlertPanel::Answer::DefaultButton);
    editor->toggleMode(nullptr);
    EXPECT_EQ(alerts.asked.size(), 1u);
    EXPECT_TRUE(editor->designMode()) << "unsaved changes keep the mode";
}

INSTANTIATE_TEST_SUITE_P(EachEditor, ModelEditorTest, ModelEditorClasses);
