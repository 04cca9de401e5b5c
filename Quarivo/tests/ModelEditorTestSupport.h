#pragma once

// The ground of the model editor's tests: a database file logged on as ROOT in the model editor,
// its class model stored (classes, subclasses, a role and a reference) and two forms in its store.
// The tests run on each editor class they are instantiated with (ModelEditorClasses: both).

#include "Appterra/Databases/FBDatabaseController.h"
#include "Baserik/Errors/SRAlertPanel.h"
#include "Objekto/ClassModel/OBAttribute.h"
#include "Objekto/ClassModel/OBClass.h"
#include "Platform/Gui/Controls/Matrix.h"
#include "Platform/Gui/Lists/TableColumn.h"
#include "Platform/Gui/Lists/TableView.h"
#include "Platform/Gui/Windows/Window.h"
#include "Quarivo/Designer/ConnectionBrowser.h"
#include "Quarivo/ModelEditor/FBModelController.h"
#include "Quarivo/ModelEditor/OVModelController.h"
#include "Quarivo/tests/FormStoreTestSupport.h"
#include "Quarivo/tests/PanelsTestSupport.h"

#include <sqlite3.h>

// A real click on the row of the browser's column in the window.
inline void clickBrowserRow(Window& window, Browser& browser, long row, long columnIndex)
{
    Matrix* matrix = browser.matrixInColumn(columnIndex);
    ASSERT_TRUE(matrix);
    View& content = *window.contentView();
    Rect cell = matrix->convertRectToView(matrix->cellFrameAtRowColumn(row, 0), &content);
    double y = content.isFlipped() ? cell.midY() : content.frame().size.height - cell.midY();
    postMousePress(window, cell.midX(), y);
    postMouseRelease(window, cell.midX(), y);
    deliverPostedInput();
}

// The texts of the browser's column; none when it is not shown.
inline std::vector<std::string> browserColumn(Browser& browser, long index)
{
    std::vector<std::string> names;
    Matrix* matrix = index <= browser.lastColumn() ? browser.matrixInColumn(index) : nullptr;
    for (long row = 0; matrix && row < matrix->numberOfRows(); ++row)
        names.push_back(browser.loadedCellAtRowColumn(row, index)->stringValue()->utf8());
    return names;
}

// Keeps the messages said to the person.
struct ReportedMessages {
    ReportedMessages()
    {
        SRErrorManager::setOutputStep([this](const String& message) { said.push_back(message.utf8()); });
    }
    ~ReportedMessages() { SRErrorManager::setOutputStep(nullptr); }
    std::vector<std::string> said;
};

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

class ModelEditorTest : public FormStoreTest, public testing::WithParamInterface<const char*> {
protected:
    void SetUp() override
    {
        FormStoreTest::SetUp();
        ASSERT_TRUE(store);
        auto classes = PropertyList::propertyListFromString(*String::withUTF8(editorModel));
        ASSERT_TRUE(store->setOBModel(*OBModel::modelWithPropertyList(*as<Array>(classes.get())), false)) << textOfValue(SRErrorManager::errorMessage().get());
        store->setUIForms(*fixtureForms());
        database = make<FBDatabaseController>();
        database->initWithConnectionDic(*formsConnection(folder), false);
        editor = isFBEditor() ? Ref<ModelEditorController>(make<FBModelController>()) : Ref<ModelEditorController>(make<OVModelController>());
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

    // The forms stored before the editor logs on.
    virtual Ref<Array> fixtureForms() { return Array::withObjects({formNamed("Orders", "Sales"), formNamed("Shop", "Web")}); }

    bool isFBEditor() const { return std::string(GetParam()) == "FBModelController"; }

    // A browser click of the editor whose redisplay waits for the run loop is redisplayed.
    void deliverDelayedRedisplay() { RunLoop::main().runOnce(0); }

    std::vector<std::string> column(long index) { return browserColumn(*editor->browser(), index); }

    // A real click on the row of the browser column.
    void clickClass(long row, long columnIndex)
    {
        clickBrowserRow(*editor->mainWin(), *editor->browser(), row, columnIndex);
        deliverDelayedRedisplay();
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
    Ref<ModelEditorController> editor;
};


// Both editor classes, for INSTANTIATE_TEST_SUITE_P.
inline const auto ModelEditorClasses = testing::Values("FBModelController", "OVModelController");
