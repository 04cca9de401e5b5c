// The forms of the menu opened for design by a super user: the "Design" submenu, the design
// session's saves into the form rows, the mode switch and the revert question.

#include "Desivo/Elements/UIValueElement.h"
#include "Desivo/Forms/UIForm.h"
#include "Entavo/Objects/OVObject.h"
#include "Entavo/DatabaseContexts/OVDatabaseConnection.h"
#include "Entavo/Adaptors/OVDatabaseChannel.h"
#include "Platform/Gui/Application/Application.h"
#include "Platform/Gui/Menus/MenuItem.h"
#include "Quarivo/CarrierForms/FBFormController.h"
#include "Quarivo/FormWindows/FBMarkupController.h"
#include "Quarivo/FormWindows/FormRows.h"
#include "Tessarine/Controller/DesignSession.h"
#include "Tessarine/tests/ControllerTestSupport.h"

#include <sqlite3.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

namespace {

using TableRows = std::map<std::string, std::vector<std::string>>;

// Opens the menu's forms for design as a super user and checks what the design windows, the
// session that holds them and the database file make of each edit. The helpers go the user's way:
// find the item in the "Design" submenu, open the form's window through the controller, change a
// label, then save, revert or switch the mode. Results are read from outside the design window as
// well, from a separate SQLite connection or from the form row the menu would open. A test must
// call launch() before it uses a menu helper.
class DesignEntry : public ControllerTest {
protected:
    // The forms menu's last item when it is the "Design" submenu.
    Menu* designMenu() const
    {
        size_t count = formMenu->numberOfItems();
        // The count is unsigned, so an empty menu has to be caught before 1 is taken from it.
        MenuItem* last = count ? formMenu->itemAtIndex(count - 1) : nullptr;
        return last && last->title()->utf8() == "Design" ? last->submenu() : nullptr;
    }

    // Looks the item up afresh at each call, so it also fits a menu built by a second launch. Null
    // means that either the submenu or the title is missing.
    MenuItem* designItem(const char* title) const
    {
        Menu* menu = designMenu();
        return menu ? menu->itemWithTitle(*text(title)) : nullptr;
    }

    // The form's carrier form window through the "Design" submenu.
    FBFormController* design(const char* title)
    {
        MenuItem* item = designItem(title);
        if (!item)
            return nullptr;
        controller->designForm(item);
        endOfEvent();
        DesignSession* session = controller->currentDesignSession();
        if (!session)
            return nullptr;
        // The session may hold several windows, so the one wanted is picked by its form's name,
        // which has to equal the menu title.
        for (const auto& held : session->windowControllers())
            if (auto* window = as<FBFormController>(held.get()); window && window->form() && window->form()->name()->utf8() == title)
                return window;
        return nullptr;
    }

    // When the form's window is already open, this brings back the same controller and does not
    // build a second one.
    FBMarkupController* openPersons() { return openMenuForm("Demo", "Persons", "DEMO-PERSONS"); }

    // The texts the window shows in fields nobody types into: its labels.
    static std::vector<std::string> labelsIn(Window& window)
    {
        std::vector<std::string> labels;
        for (TextField* field : viewsIn<TextField>(window))
            if (!field->isEditable())
                labels.push_back(field->stringValue()->utf8());
        return labels;
    }

    // Renames the label of the form's value element labelled so, as typing in place does.
    static UIValueElement* relabel(FBFormController& window, const char* label, const char* newLabel)
    {
        // Changes the first value element whose label matches exactly and returns it; null tells
        // the caller that no label matched. The notification is what marks the window as changed,
        // so it has to follow the new label.
        for (UIElement* element : window.form()->elements())
            if (auto* value = as<UIValueElement>(element); value && value->label() && value->label()->utf8() == label) {
                value->setLabel(text(newLabel).get());
                window.postFormDidChangeNotification();
                return value;
            }
        return nullptr;
    }

    // Every row of every table of the file, as text, by table.
    TableRows tablesInFile() const
    {
        TableRows tables;
        sqlite3* db = nullptr;
        // A connection of its own, read-only, sees what has been committed to the file and not
        // what the program still holds in memory. If the file cannot be opened, the map stays
        // empty.
        if (sqlite3_open_v2(databaseFile()->utf8().c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK)
            return tables;
        std::vector<std::string> names;
        sqlite3_stmt* statement = nullptr;
        sqlite3_prepare_v2(db, "SELECT name FROM sqlite_master WHERE type = 'table'", -1, &statement, nullptr);
        while (sqlite3_step(statement) == SQLITE_ROW)
            names.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(statement, 0)));
        sqlite3_finalize(statement);
        for (const std::string& name : names) {
            // Sorting by the first column gives two snapshots the same row order, so they can be
            // compared index by index. The quotes allow for table names that SQL would otherwise
            // misread.
            sqlite3_prepare_v2(db, ("SELECT * FROM \"" + name + "\" ORDER BY 1").c_str(), -1, &statement, nullptr);
            // Makes the entry even when the table has no rows, so at() finds empty tables too.
            auto& rows = tables[name];
            while (sqlite3_step(statement) == SQLITE_ROW) {
                std::string row;
                for (int column = 0; column < sqlite3_column_count(statement); ++column) {
                    const unsigned char* value = sqlite3_column_text(statement, column);
                    // Each value ends in a bar and a null is spelled out, so a row of 7, null and
                    // All becomes "7|NULL|All|". The text is copied at once because SQLite may
                    // release it at the next step.
                    row += (value ? reinterpret_cast<const char*>(value) : "NULL") + std::string("|");
                }
                rows.push_back(row);
            }
            sqlite3_finalize(statement);
        }
        sqlite3_close_v2(db);
        return tables;
    }

    // The label of the form's value element at the index as the forms menu's row gives it now.
    std::string storedLabel(const char* identifier, size_t index)
    {
        int level = 0;
        auto row = controller->menuFormRow(*text(identifier), level);
        // Builds a new form from the stored row, so the label comes from what was saved and not
        // from an open design window.
        auto form = row ? menuFormFromRow(*row, nullptr) : nullptr;
        std::vector<UIValueElement*> values;
        for (UIElement* element : form ? form->elements() : std::vector<UIElement*> {})
            if (auto* value = as<UIValueElement>(element))
                values.push_back(value);
        // The index counts value elements alone, not other kinds: in the persons form 0 is the
        // name and 1 the city. A missing row, an index past the end and an element without a label
        // all give an empty string.
        return index < values.size() && values[index]->label() ? values[index]->label()->utf8() : "";
    }
};

// Separators become "-", so one comparison of the list covers titles, order and separators
// together.
std::vector<std::string> titlesOfItems(Menu& menu)
{
    std::vector<std::string> titles;
    for (const auto& item : menu.itemArray())
        titles.push_back(item->isSeparatorItem() ? "-" : item->title()->utf8());
    return titles;
}

} // namespace

TEST_F(DesignEntry, TheDesignSubmenuListsTheMenusFormsForASuperUserOnly)
{
    launch();
    ASSERT_TRUE(controller->databaseConnection());
    ASSERT_TRUE(designMenu()) << "ROOT is a super user";
    std::vector<std::string> expected;
    // Flattens the groups in menu order: a group Demo with Persons and Shapes adds those two
    // titles and not its own. The "Design" submenu is itself an item of this menu and must be left
    // out.
    for (const auto& group : formMenu->itemArray())
        if (group->submenu() && group->submenu() != designMenu())
            for (const auto& form : group->submenu()->itemArray())
                expected.push_back(form->title()->utf8());
    ASSERT_FALSE(expected.empty());
    expected.insert(expected.end(), {"-", "Data Mode"});
    EXPECT_EQ(titlesOfItems(*designMenu()), expected);
    EXPECT_TRUE(formMenu->itemAtIndex(formMenu->numberOfItems() - 2)->isSeparatorItem());
    MenuItem* dataMode = designItem("Data Mode");
    ASSERT_TRUE(dataMode);
    // Validation also sets the item's check mark, so it has to run before the state is read.
    EXPECT_TRUE(controller->validateMenuItem(dataMode));
    EXPECT_EQ(dataMode->state(), 0) << "design mode";

    OVDatabaseChannel* channel = controller->databaseConnection()->editingContext()->masterChannel();
    channel->createUser(*text("CLERK"));
    // The next launch logs on as this user, so the new account must be committed before the
    // program quits.
    if (channel->hasTransaction())
        channel->commitAndNotify(false);
    quit();
    // Has to be in place before launch(), which takes the log-on's answers from here.
    answers = {{"CLERK", ""}};
    launch();
    ASSERT_TRUE(controller->databaseConnection());
    // Without this check, a log-on under another name could make the missing submenu look like a
    // correct result.
    EXPECT_EQ(textOfValue(controller->editingContext()->currentUserName().get()), "CLERK");
    EXPECT_FALSE(designMenu());
    for (const auto& item : formMenu->itemArray())
        EXPECT_FALSE(item->isSeparatorItem()) << "no separator without the submenu";
}

TEST_F(DesignEntry, ADesignSaveChangesOnlyTheEditedFormRowAndNothingElse)
{
    collectMessages();
    launch();
    ASSERT_TRUE(controller->databaseConnection());
    // What the log-on left pending (the desktop's state) goes with any save of the application
    // context; saved first, it stays out of the comparison.
    controller->editingContext()->saveChanges();
    const TableRows before = tablesInFile();
    const size_t forms = before.at("TXFORM").size();
    ASSERT_GE(forms, 2u) << "the demo's persons and shapes at least";
    FBFormController* persons = design("Persons");
    ASSERT_TRUE(persons);
    EXPECT_TRUE(persons->designMode());
    // Opened but left unedited, so the test can tell whether an edit or a save in one window
    // spills over to the other.
    FBFormController* shapes = design("Shapes");
    ASSERT_TRUE(shapes);
    EXPECT_EQ(controller->currentDesignSession()->numberOfWindowControllers(), 2u) << "one session for both";
    ASSERT_TRUE(relabel(*persons, "City:", "Town:"));
    EXPECT_TRUE(persons->hasChanges());
    EXPECT_FALSE(shapes->hasChanges());

    ASSERT_TRUE(persons->save());
    EXPECT_FALSE(persons->hasChanges());
    const TableRows after = tablesInFile();
    for (const auto& [table, rows] : before) {
        SCOPED_TRACE(table);
        if (table != "TXFORM")
            EXPECT_EQ(after.at(table), rows);
    }
    ASSERT_EQ(after.at("TXFORM").size(), forms);
    int changed = 0;
    // Pairing rows by index works because both snapshots are sorted the same way and their sizes
    // were just found equal.
    for (size_t row = 0; row < forms; ++row)
        if (after.at("TXFORM")[row] != before.at("TXFORM")[row]) {
            ++changed;
            EXPECT_NE(after.at("TXFORM")[row].find("Town:"), std::string::npos);
            EXPECT_NE(after.at("TXFORM")[row].find("DEMO-PERSONS"), std::string::npos);
        }
    EXPECT_EQ(changed, 1) << "every other form's row stays as it was";
    EXPECT_EQ(storedLabel("DEMO-PERSONS", 1), "Town:") << "the forms menu opens what was designed";
    EXPECT_EQ(storedLabel("DEMO-PERSONS", 0), "Name:");
}

TEST_F(DesignEntry, AFormOpenedBeforeADesignSaveShowsTheSavedDesignWhenOpenedAgain)
{
    collectMessages();
    launch();
    ASSERT_TRUE(controller->databaseConnection());
    const auto shows = [](const std::vector<std::string>& labels, const char* label) {
        return std::find(labels.begin(), labels.end(), label) != labels.end();
    };
    FBMarkupController* before = openPersons();
    ASSERT_TRUE(before && before->mainWin());
    ASSERT_TRUE(shows(labelsIn(*before->mainWin()), "City:"));
    // The window has to be gone first, since the menu would otherwise bring it forward with its
    // old labels.
    before->mainWin()->close();
    endOfEvent();
    ASSERT_FALSE(controller->formManager().controllerForFormWithIdentifier(text("DEMO-PERSONS").get(), nullptr, false)) << "closed";

    FBFormController* persons = design("Persons");
    ASSERT_TRUE(persons);
    ASSERT_TRUE(relabel(*persons, "City:", "Town:"));
    ASSERT_TRUE(persons->save());

    FBMarkupController* again = openPersons();
    ASSERT_TRUE(again && again->mainWin());
    const std::vector<std::string> labels = labelsIn(*again->mainWin());
    EXPECT_TRUE(shows(labels, "Town:")) << "the saved design";
    EXPECT_FALSE(shows(labels, "City:"));
    EXPECT_TRUE(shows(labels, "Name:"));

    // A window still open keeps what it shows (and whatever was typed into it) when its form is
    // saved again; the menu brings it to the front, and its next opening shows the new design.
    ASSERT_TRUE(relabel(*persons, "Town:", "Place:"));
    ASSERT_TRUE(persons->save());
    // Comparing the controllers' addresses proves that no second window was built.
    EXPECT_EQ(openPersons(), again) << "the open window in front";
    EXPECT_TRUE(shows(labelsIn(*again->mainWin()), "Town:"));
    again->mainWin()->close();
    endOfEvent();
    FBMarkupController* third = openPersons();
    ASSERT_TRUE(third && third->mainWin());
    EXPECT_TRUE(shows(labelsIn(*third->mainWin()), "Place:"));
}

TEST_F(DesignEntry, DataModeWithAnUnsavedWindowShowsMessageTwoAndSwitchesNothing)
{
    collectMessages();
    launch();
    ASSERT_TRUE(controller->databaseConnection());
    MenuItem* dataMode = designItem("Data Mode");
    ASSERT_TRUE(dataMode);
    const unsigned long beeps = Application::beepCount();
    controller->toggleMode(dataMode);
    EXPECT_EQ(Application::beepCount(), beeps + 1) << "no window to switch";

    FBFormController* persons = design("Persons");
    ASSERT_TRUE(persons);
    // Opening a form must not beep, so the one beep counted so far belongs to the refused switch.
    EXPECT_EQ(Application::beepCount(), beeps + 1);
    ASSERT_TRUE(relabel(*persons, "Name:", "Called:"));
    alerts.clear();
    controller->toggleMode(dataMode);
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_NE(alerts[0].find("Save or revert them before switching between design and data mode."), std::string::npos) << alerts[0];
    EXPECT_TRUE(persons->designMode());
    // Window and session each have a mode, and a refused switch must leave both alone, or the next
    // form would open in a different mode from this one.
    EXPECT_TRUE(controller->currentDesignSession()->designMode());
    EXPECT_TRUE(persons->hasChanges());

    ASSERT_TRUE(persons->save());
    controller->toggleMode(dataMode);
    // Still the one message from before: once the window is saved, the switch goes through without
    // another.
    EXPECT_EQ(alerts.size(), 1u);
    EXPECT_TRUE(persons->dataMode());
    controller->validateMenuItem(dataMode);
    EXPECT_EQ(dataMode->state(), 1) << "checked in data mode";
    FBFormController* shapes = design("Shapes");
    ASSERT_TRUE(shapes);
    EXPECT_TRUE(shapes->dataMode()) << "a form opens in the session's mode";
    // One switch takes every window of the session with it, including the one that was opened in
    // data mode.
    controller->toggleMode(dataMode);
    EXPECT_TRUE(persons->designMode());
    EXPECT_TRUE(shapes->designMode());
    controller->validateMenuItem(dataMode);
    EXPECT_EQ(dataMode->state(), 0);
}

TEST_F(DesignEntry, RevertWithAnotherEditedWindowAsksAndCancelKeepsBoth)
{
    collectMessages();
    launch();
    ASSERT_TRUE(controller->databaseConnection());
    // The references keep both controllers alive after their windows close. Further down the
    // reopened controller is compared with this one by address, and a freed address could be used
    // again for the new object.
    Ref<FBFormController> persons(design("Persons"));
    Ref<FBFormController> shapes(design("Shapes"));
    ASSERT_TRUE(persons && shapes);
    UIValueElement* city = relabel(*persons, "City:", "Town:");
    ASSERT_TRUE(city);
    // The notification alone counts as an edit, so no element of the shapes form has to change.
    shapes->postFormDidChangeNotification();
    ASSERT_TRUE(shapes->hasChanges());

    alerts.clear();
    persons->revert(nullptr);
    ASSERT_EQ(alerts.size(), 1u) << "Return answers the default";
    // The question names the other edited window, because its changes would be lost as well.
    EXPECT_NE(alerts[0].find("Shapes"), std::string::npos) << alerts[0];
    DesignSession* session = controller->currentDesignSession();
    EXPECT_EQ(session->numberOfWindowControllers(), 2u);
    EXPECT_TRUE(persons->hasChanges());
    EXPECT_TRUE(shapes->hasChanges());
    // The element is still the one edited above and keeps its new text, so cancelling has not read
    // the form again.
    EXPECT_EQ(city->label()->utf8(), "Town:");

    // Answers the next question by button title; without an entry here the default button was
    // taken, which cancelled.
    alertButtons = {"Revert"};
    persons->revert(nullptr);
    EXPECT_EQ(alerts.size(), 2u);
    EXPECT_EQ(session->numberOfWindowControllers(), 0u) << "the windows close";
    FBFormController* again = design("Persons");
    ASSERT_TRUE(again);
    // A different controller shows that the form was opened anew and not merely put back on the
    // screen.
    EXPECT_NE(again, persons.get());
    EXPECT_FALSE(again->hasChanges());
    bool cityAgain = false;
    for (UIElement* element : again->form()->elements())
        if (auto* value = as<UIValueElement>(element); value && value->label() && value->label()->utf8() == "City:")
            cityAgain = true;
    EXPECT_TRUE(cityAgain) << "the form read again from its row";

    // Alone with its changes, a window reverts without a question.
    relabel(*again, "City:", "Place:");
    again->revert(nullptr);
    // The count stays at 2, the cancelled and the confirmed question, so this revert asked
    // nothing.
    EXPECT_EQ(alerts.size(), 2u);
    EXPECT_EQ(session->numberOfWindowControllers(), 0u);
}

TEST_F(DesignEntry, LoggingOffAsksAboutAnEditedDesignWindowAndEndsTheSession)
{
    collectMessages();
    launch();
    ASSERT_TRUE(controller->databaseConnection());
    // Held by reference because the window is asked about once more after the log-off has ended
    // its session.
    Ref<FBFormController> persons(design("Persons"));
    ASSERT_TRUE(persons);
    relabel(*persons, "City:", "Town:");
    alerts.clear();
    alertButtons = {"Cancel"};
    controller->logOff(nullptr);
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_TRUE(controller->databaseConnection()) << "cancelled: still logged on";
    // Cancelling must leave the session in place, or the edit would be lost while the user is
    // still logged on.
    EXPECT_TRUE(controller->currentDesignSession());

    alertButtons = {"Discard Changes"};
    controller->logOff(nullptr);
    EXPECT_FALSE(controller->databaseConnection());
    EXPECT_FALSE(controller->currentDesignSession());
    // After the log-off the controller may have no window left or a hidden one; either counts as
    // closed.
    EXPECT_FALSE(persons->mainWin() && persons->mainWin()->isVisible());
}
