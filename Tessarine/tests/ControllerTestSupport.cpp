/*
 * Drives a real controller through its modal panels with nobody at the keyboard. A repeating timer
 * in the modal run loop mode looks at the window that is modal and answers it from the queues a
 * test filled beforehand, noting what it saw for the test to check. A test fills the queues first,
 * then launches or presses something; the call comes back once the modal run is answered. The
 * database and the settings are read from their files, past the program's own objects.
 */
#include "Tessarine/tests/ControllerTestSupport.h"

#include "Baserik/Errors/SRErrorManager.h"
#include "Baserik/ResourceBundles/SRBundleExtension.h"
#include "Platform/Core/Defaults/UserDefaults.h"
#include "Platform/Core/PropertyLists/PropertyList.h"
#include "Platform/Core/RunLoop/RunLoop.h"
#include "Platform/Gui/Application/Application.h"
#include "Platform/Gui/Controls/Button.h"
#include "Platform/Gui/Controls/ComboBox.h"
#include "Platform/Gui/Controls/TextField.h"
#include "Platform/Gui/Menus/MenuItem.h"
#include "Platform/Gui/Windows/Window.h"
#include "Platform/Gui/tests/GuiTestSupport.h"
#include "Quarivo/FormWindows/FBMarkupController.h"
#include "Tessarine/Controller/ApplicationSettings.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>

#include <sqlite3.h>

namespace {

// Seconds between two looks at the modal window.
constexpr double answerInterval = 0.05;

// What the program and the base launch write to the process's user defaults, taken away after
// each test so that the next launches as on a new machine.
const char* const launchKeys[] = {"application", "suppressSubmissions", "adaptorName", "database", "forceUpdate", "lastUser", "users",
    "startupArray", "AssistantEnabled", "SQLiteHomeBased", "broadcastUDP", "FrontBaseVersion", "ObjectBrowserImage",
    "BookLaTeXSectionTitles", "DataserverLookup", "CalligraphFont", "AllowVersatileSubPartIndexes", "GenerateLaTeXScript",
    "GenerateLaTeXWithIndexScript"};

} // namespace

void ControllerTest::SetUp()
{
    loadSQLiteAdaptor();
    home.emplace(*folder.path);
    // The program's own resources (models, forms, messages) are those of the application folder.
    registerResourceBundle(Bundle::bundleWithPath(*String::withUTF8(TESSARINE_RESOURCES_DIR)->stringByDeletingLastPathComponent()).get(), &*"Tessarine"_s);
    formMenu = make<Menu>(*"Forms"_s);
    // Added for the modal mode alone, so the timer answers nothing while no modal panel runs.
    responder_ = make<Timer>(answerInterval, true, [this](Timer&) { answerModalRun(); });
    RunLoop::main().addTimer(*responder_, ModalPanelRunLoopMode);
}

void ControllerTest::TearDown()
{
    SRErrorManager::setOutputStep(nullptr);
    responder_->invalidate();
    // Windows outlive their controller in the application: one left open with changes would have
    // the next test's log-off ask about it.
    for (const Ref<Window>& window : Application::sharedApplication().windows())
        if (window->isVisible())
            window->close();
    quit();
    // Removed after the controller is gone and while the home folder still stands, so that what it
    // writes on quitting goes too.
    for (const char* key : launchKeys)
        UserDefaults::standardUserDefaults().removeObjectForKey(*String::withUTF8(key));
    endOfEvent();
    home.reset();
}

// Handles one window per tick, the most particular case first: a save panel with an answer
// waiting, another window with one, an alert, and last the connect panel.
void ControllerTest::answerModalRun()
{
    Window* modal = Application::sharedApplication().modalWindow();
    if (!modal)
        return;
    if (auto* panel = as<SavePanel>(modal); panel && !panelAnswers.empty()) {
        auto answer = std::move(panelAnswers.front());
        // Taken off the queue before it runs: should the answer start a modal run of its own, the
        // next tick finds the following answer in front.
        panelAnswers.pop_front();
        answer(*panel);
        return;
    }
    ConnectController& connect = ConnectController::controller();
    if (modal != &connect.panel() && !windowAnswers.empty()) {
        auto answer = std::move(windowAnswers.front());
        windowAnswers.pop_front();
        answer(*modal);
        return;
    }
    if (modal != &connect.panel()) {
        // The alert draws its texts with labels of its own.
        std::string texts;
        // Takes the visible labels of the whole application, so the text can hold those of other
        // windows: search it rather than compare it whole.
        for (QWidget* widget : QApplication::allWidgets())
            if (auto* label = qobject_cast<QLabel*>(widget); label && label->isVisible())
                texts += label->text().toStdString() + "\n";
        alerts.push_back(texts);
        if (!alertButtons.empty()) {
            QString title = QString::fromStdString(alertButtons.front());
            // The title is used up even when no visible button bears it; Return then answers the
            // alert.
            alertButtons.pop_front();
            for (QWidget* widget : QApplication::allWidgets())
                if (auto* button = qobject_cast<QPushButton*>(widget); button && button->isVisible() && button->text() == title) {
                    button->click();
                    return;
                }
        }
        pressKey(*modal, Qt::Key_Return);
        return;
    }
    // Noted before anything is typed, so it is the name the panel proposed.
    shownUsers.push_back(connect.userNameComboBox().stringValue()->utf8());
    if (answers.empty()) {
        pressKey(*modal, Qt::Key_Return);
        return;
    }
    Answer answer = answers.front();
    answers.pop_front();
    // An empty user name stands for Cancel: {"ROOT", ""} logs on without a password, {"", ""}
    // cancels.
    if (answer.userName.empty()) {
        connect.cancelButton().performClick(nullptr);
        return;
    }
    connect.userNameComboBox().setStringValue(*String::withUTF8(answer.userName));
    connect.userPasswordField().setStringValue(*String::withUTF8(answer.password));
    pressKey(*modal, Qt::Key_Return);
}

void ControllerTest::collectMessages()
{
    SRErrorManager::setOutputStep([this](const String& message) { messages.push_back(message.utf8()); });
}

void ControllerTest::launch()
{
    quit();
    controller = make<Controller>();
    // Set before the launch runs, so that the menu is in place for it.
    controller->setFormMenu(formMenu.get());
    controller->applicationDidFinishLaunching();
    endOfEvent();
}

void ControllerTest::quit()
{
    controller = nullptr;
    endOfEvent();
}

Ref<String> ControllerTest::databaseFile() const { return folder / "Library/SQLite/Databases/Tessarine"; }

FBMarkupController* ControllerTest::openMenuForm(const char* group, const char* title, const char* identifier)
{
    MenuItem* groupItem = formMenu->itemWithTitle(*text(group));
    MenuItem* item = groupItem && groupItem->submenu() ? groupItem->submenu()->itemWithTitle(*text(title)) : nullptr;
    if (!item)
        return nullptr;
    controller->openForm(item);
    endOfEvent();
    return as<FBMarkupController>(controller->formManager().controllerForFormWithIdentifier(text(identifier).get(), nullptr, false));
}

std::string ControllerTest::textInFile(const std::string& sql) const
{
    sqlite3* db = nullptr;
    // Stays "(none)" also when the file cannot be opened or the SQL fails; opening read-only never
    // creates the file.
    std::string value = "(none)";
    if (sqlite3_open_v2(databaseFile()->utf8().c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr) == SQLITE_OK && sqlite3_step(statement) == SQLITE_ROW) {
            const unsigned char* column = sqlite3_column_text(statement, 0);
            value = column ? reinterpret_cast<const char*>(column) : "(null)";
        }
        sqlite3_finalize(statement);
    }
    // SQLite hands out a connection even when opening fails, so it is closed on both paths.
    sqlite3_close_v2(db);
    return value;
}

long long ControllerTest::countInFile(const char* sql) const
{
    const std::string count = textInFile(sql);
    // -1 keeps a query without a result apart from a count of 0.
    return count == "(none)" || count == "(null)" ? -1 : std::stoll(count);
}

Ref<Dictionary> ControllerTest::settingsFile() const
{
    auto data = Data::withContentsOfFile(*(folder / "SRUserDefaults_TessarineTests"));
    auto settings = data ? PropertyList::propertyListFromData(*data) : nullptr;
    // A file whose root is no dictionary counts as empty, like a missing one.
    auto* dictionary = as<Dictionary>(settings.get());
    return dictionary ? Ref<Dictionary>(dictionary) : Dictionary::dictionary();
}
