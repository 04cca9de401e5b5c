// The model editor on a database file logged on as ROOT: its class browser, class and attribute
// operations, the forms list, and saves that reach the file's schema and form store.

#include "Appterra/Databases/FBDatabaseController.h"
#include "Baserik/Errors/SRAlertPanel.h"
#include "Objekto/ClassModel/OBAttribute.h"
#include "Objekto/ClassModel/OBClass.h"
#include "Platform/Gui/Controls/Matrix.h"
#include "Platform/Gui/Lists/TableColumn.h"
#include "Platform/Gui/Lists/TableView.h"
#include "Platform/Gui/Windows/Window.h"
#include "Quarivo/Designer/ConnectionBrowser.h"
#include "Quarivo/ModelEditor/OVModelController.h"
#include "Quarivo/tests/FormStoreTestSupport.h"
#include "Quarivo/tests/PanelsTestSupport.h"

#include <sqlite3.h>

namespace {

// Answers every alert with the given button and keeps the questions.
struct EditorAlerts {
    explicit EditorAlerts(SRAlertPanel::Answer answer)
    {
        SRAlertPanel::setAskStep([this, answer](const String&, const String& message, const String& defaultButton, const String& alternateButton) {
            asked.push_back(message.utf8() + "|" + defaultButton.utf8() + "|" + alternateButton.utf8());
            return answer;
        });
    }
    ~EditorAlerts() { SRAlertPanel::setAskStep(nullptr); }
    std::vector<std::string> asked;
};

// "Order" with a to-one "customer" of "Customer"; "Zeta" with the subclass "Beta", whose subclass
// is "Alpha"; "Mid" with the role "Buyer".
const char* const editorModel = "({name = Customer; attributes = ({name = name; category = Attribute; type = String; allowsNull = 1; width = 40; info = \"\";});},"
                                " {name = Zeta; attributes = (); subClasses = ({name = Beta; attributes = (); subClasses = ({name = Alpha; attributes = ();});});},"
                                " {name = Mid; attributes = (); roles = ({name = Buyer; attributes = ();});},"
                                " {name = Invoice; attributes = ({name = customer; category = Reference; type = Customer; allowsNull = 1; width = 0; info = \"\";});})";

class ModelEditorTest : public FormStoreTest {
protected:
    void SetUp() override
    {
        FormStoreTest::SetUp();
        ASSERT_TRUE(store);
        auto classes = PropertyList::propertyListFromString(*String::withUTF8(editorModel));
        ASSERT_TRUE(store->setOBModel(*OBModel::modelWithPropertyList(*as<Array>(classes.get())), false)) << textOfValue(SRErrorManager::errorMessage().get());
        store->setUIForms(*Array::withObjects({formNamed("Orders", "Sales"), formNamed("Shop", "Web")}));
        database = make<FBDatabaseController>();
        database->initWithConnectionDic(*formsConnection(folder), false);
        editor = make<OVModelController>();
        ASSERT_TRUE(editor->initWithDatabaseController(*database, text("ROOT").get(), text("").get(), nullptr));
        ASSERT_TRUE(editor->readModel());
        editor->showMainWin();
        deliverPostedInput();
    }
    void TearDown() override
    {
        if (editor) {
            editor->removeAllWindowControllers();
            editor->mainWin()->orderOut(nullptr);
        }
        FormStoreTest::TearDown();
    }

    std::vector<std::string> column(long index)
    {
        std::vector<std::string> names;
        HeaderBrowser& browser = *editor->browser();
        if (index > browser.lastColumn())
            return names;
        Matrix* matrix = browser.matrixInColumn(index);
        for (long row = 0; matrix && row < matrix->numberOfRows(); ++row)
            names.push_back(browser.loadedCellAtRowColumn(row, index)->stringValue()->utf8());
        return names;
    }

    // A real click on the row of the browser column.
    void clickClass(long row, long columnIndex)
    {
        HeaderBrowser& browser = *editor->browser();
        Matrix* matrix = browser.matrixInColumn(columnIndex);
        ASSERT_TRUE(matrix);
        Window& window = *editor->mainWin();
        View& content = *window.contentView();
        Rect cell = matrix->convertRectToView(matrix->cellFrameAtRowColumn(row, 0), &content);
        double height = content.frame().size.height;
        postMousePress(window, cell.midX(), height - cell.midY());
        postMouseRelease(window, cell.midX(), height - cell.midY());
        deliverPostedInput();
    }

    // Runs the action whose name panel the person answers with the text and Return.
    void answerPanel(const char* name, const std::function<void()>& action)
    {
        auto& panel = GetObjectNameController::controller();
        ModalAnswer answer([&] {
            typeIntoNameField(panel, name);
            pressKey(*panel.mainWin(), Qt::Key_Return);
        });
        action();
    }

    bool tableExists(const std::string& name)
    {
        sqlite3* handle = nullptr;
        bool found = false;
        if (sqlite3_open_v2((folder / "Forms.sqlite")->utf8().c_str(), &handle, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
            sqlite3_stmt* statement = nullptr;
            if (sqlite3_prepare_v2(handle, "SELECT count(*) FROM sqlite_master WHERE type = 'table' AND lower(name) = lower(?1)", -1, &statement, nullptr) == SQLITE_OK) {
                sqlite3_bind_text(statement, 1, name.c_str(), -1, SQLITE_TRANSIENT);
                found = sqlite3_step(statement) == SQLITE_ROW && sqlite3_column_int(statement, 0) > 0;
            }
            sqlite3_finalize(statement);
        }
        sqlite3_close(handle);
        return found;
    }

    Ref<FBDatabaseController> database;
    Ref<OVModelController> editor;
};

} // namespace

TEST_F(ModelEditorTest, TheBrowserListsTopClassesOrEveryClassByRoleSortedAndAClickShowsTheAttributes)
{
    EXPECT_EQ(editor->mainWin()->title()->utf8(), "Forms(ROOT)");
    EXPECT_EQ(column(0), (std::vector<std::string> {"Customer", "Invoice", "Mid", "Zeta"}));
    clickClass(3, 0);
    EXPECT_EQ(column(1), (std::vector<std::string> {"Beta"}));
    clickClass(0, 0);
    ASSERT_TRUE(editor->selectedClass());
    EXPECT_EQ(editor->selectedClass()->name()->utf8(), "Customer");
    EXPECT_EQ(editor->attributesTableView()->numberOfRows(), 1);

    editor->toggleRoleSubclass(nullptr);
    EXPECT_EQ(editor->subclassRoleSelectionPopUp()->indexOfSelectedItem(), 1u);
    EXPECT_EQ(column(0), (std::vector<std::string> {"Alpha", "Beta", "Customer", "Invoice", "Mid", "Zeta"})) << "subclasses of any depth";
    clickClass(4, 0);
    EXPECT_EQ(column(1), (std::vector<std::string> {"Buyer"})) << "then roles";
    EXPECT_FALSE(editor->timedRoleButton()->isEnabled()) << "column 0 selected";
    clickClass(0, 1);
    EXPECT_TRUE(editor->timedRoleButton()->isEnabled());
    EXPECT_FALSE(editor->mainWin()->isDocumentEdited());
}

TEST_F(ModelEditorTest, ACreatedClassWithAnSQLWordSavesWithItsTableAndANameThatIsNoIdentifierIsRefused)
{
    answerPanel("Order", [&] { editor->createClass(nullptr); });
    EXPECT_EQ(column(0), (std::vector<std::string> {"Customer", "Invoice", "Mid", "Order", "Zeta"}));
    EXPECT_EQ(editor->selectedClass()->name()->utf8(), "Order");
    EXPECT_TRUE(editor->mainWin()->isDocumentEdited());
    editor->addAttribute(nullptr);
    EXPECT_EQ(editor->attributesTableView()->numberOfRows(), 1);
    ASSERT_TRUE(editor->saveEditor()) << textOfValue(SRErrorManager::errorMessage().get());
    EXPECT_FALSE(editor->mainWin()->isDocumentEdited());
    EXPECT_TRUE(tableExists("Order"));
    auto stored = store->obmodelPropertyList();
    EXPECT_NE(descriptionOf(stored.get())->utf8().find("Order"), std::string::npos);

    answerPanel("a\"; DROP", [&] { editor->createClass(nullptr); });
    {
        EditorAlerts alerts(SRAlertPanel::Answer::DefaultButton);
        EXPECT_FALSE(editor->saveEditor());
        ASSERT_EQ(alerts.asked.size(), 1u);
        EXPECT_NE(alerts.asked[0].find("\"a\"; DROP\""), std::string::npos) << alerts.asked[0];
    }
    EXPECT_TRUE(editor->mainWin()->isDocumentEdited()) << "the mark stays";
    EXPECT_TRUE(tableExists("Order")) << "nothing was changed";
    EXPECT_EQ(descriptionOf(store->obmodelPropertyList().get())->utf8().find("DROP"), std::string::npos);
}

TEST_F(ModelEditorTest, CreatingAsksForANameAndOnlyCancellingCreatesNothing)
{
    clickClass(3, 0); // Zeta
    auto& panel = GetObjectNameController::controller();
    {
        ModalAnswer answer([&] { panel.abortModal(); });
        editor->createSubclass(nullptr);
    }
    EXPECT_EQ(editor->selectedClass()->numberOfSubClasses(), 1u);
    EXPECT_FALSE(editor->mainWin()->isDocumentEdited());
    answerPanel("", [&] { editor->createRole(nullptr); });
    EXPECT_TRUE(editor->roleMode()) << "a role switches to role mode";
    ASSERT_TRUE(editor->selectedClass());
    EXPECT_EQ(editor->selectedClass()->name()->utf8(), "") << "an empty name is taken";
    EXPECT_TRUE(editor->mainWin()->isDocumentEdited());
}

TEST_F(ModelEditorTest, RemovingAReferencedClassAsksAbortKeepsAllAndCascadeRemovesReferencesThenTheClass)
{
    clickClass(0, 0); // Customer, referenced by Invoice
    {
        EditorAlerts alerts(SRAlertPanel::Answer::DefaultButton);
        editor->removeClass(nullptr);
        ASSERT_EQ(alerts.asked.size(), 1u);
        EXPECT_NE(alerts.asked[0].find("is referenced by"), std::string::npos) << alerts.asked[0];
        EXPECT_NE(alerts.asked[0].find("|Abort|Cascade"), std::string::npos) << alerts.asked[0];
    }
    EXPECT_EQ(column(0).front(), "Customer");
    EXPECT_FALSE(editor->mainWin()->isDocumentEdited());
    {
        EditorAlerts refused(SRAlertPanel::Answer::DefaultButton);
        editor->renameClass();
        EXPECT_EQ(refused.asked, std::vector<std::string> {"Please remove references first|OK|"});
    }
    {
        EditorAlerts alerts(SRAlertPanel::Answer::AlternateButton);
        editor->removeClass(nullptr);
    }
    EXPECT_EQ(column(0), (std::vector<std::string> {"Invoice", "Mid", "Zeta"}));
    EXPECT_EQ(editor->obmodel().classNamed(*"Invoice"_s)->numberOfAttributes(), 0u) << "the reference went first";
    EXPECT_TRUE(editor->mainWin()->isDocumentEdited());
}

TEST_F(ModelEditorTest, AttributeEditsMarkTheModelUnlessNothingChangesAndAnUnknownCategoryIsRefused)
{
    clickClass(0, 0);
    TableView& table = *editor->attributesTableView();
    struct Edit {
        const char* column;
        const char* value;
        bool marks;
        const char* shown;
    };
    const Edit edits[] = {
        {"name", "name", false, "name"},
        {"category", "no such category", false, "Attribute"},
        {"type", "no such type", false, "String"},
        {"name", "title", true, "title"},
    };
    for (const Edit& edit : edits) {
        TableColumn* column = table.tableColumnWithIdentifier(*text(edit.column));
        editor->tableViewSetObjectValueForTableColumnRow(&table, text(edit.value).get(), column, 0);
        EXPECT_EQ(editor->mainWin()->isDocumentEdited(), edit.marks) << edit.column << " " << edit.value;
        EXPECT_EQ(textOfValue(editor->tableViewObjectValueForTableColumnRow(&table, column, 0)), edit.shown);
    }
}

TEST_F(ModelEditorTest, ANewFormOpensInDesignModeDeletingAsksAndTheSaveWritesTheFormStore)
{
    EXPECT_EQ(editor->formsTableView()->numberOfRows(), 2);
    answerPanel("Invoices", [&] { editor->newForm(nullptr); });
    ASSERT_EQ(editor->numberOfWindowControllers(), 1u);
    auto* window = dynamic_cast<FBFormController*>(editor->windowControllers().objectAtIndex(0));
    ASSERT_TRUE(window);
    EXPECT_TRUE(window->designMode());
    EXPECT_EQ(editor->formsTableView()->numberOfRows(), 3);
    EXPECT_TRUE(editor->mainWin()->isDocumentEdited());

    editor->formsTableView()->selectRowIndexes({1}, false); // "Orders" of "Sales"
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
    store->editingContext()->discardFetchedObjects();
    auto stored = store->formsDic();
    EXPECT_EQ(stored->count(), 2u);
    EXPECT_FALSE(stored->objectForKey(*orders)) << "unlinked";
    EXPECT_TRUE(stored->objectForKey(*static_cast<UIForm*>(editor->sortedForms().objectAtIndex(0))->identifier())) << "the new form";
}

TEST_F(ModelEditorTest, TogglingWithoutFormWindowsBeepsAndWithChangesSaysSo)
{
    const auto beeps = Application::beepCount();
    editor->toggleMode(nullptr);
    EXPECT_EQ(Application::beepCount(), beeps + 1);
    EXPECT_TRUE(editor->designMode());

    editor->formsTableView()->selectRowIndexes({0}, false);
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
    editor->addAttribute(nullptr);
    EditorAlerts alerts(SRAlertPanel::Answer::DefaultButton);
    editor->toggleMode(nullptr);
    EXPECT_EQ(alerts.asked.size(), 1u);
    EXPECT_TRUE(editor->designMode()) << "unsaved changes keep the mode";
}
