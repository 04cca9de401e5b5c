// The program's controller on a fresh home folder: the first start makes the database as ROOT and
// imports the demo application, the form "Persons" keeps what is typed into it, and a second start
// imports nothing twice.

#include "Entavo/DisplayGroups/OVDisplayGroup.h"
#include "Entavo/EditingContexts/OVEditingContext.h"
#include "Entavo/Fetching/OVFetchSpecification.h"
#include "Entavo/Objects/OVObject.h"
#include "Platform/Core/Defaults/UserDefaults.h"
#include "Platform/Core/PropertyLists/PropertyList.h"
#include "Platform/Gui/Controls/Button.h"
#include "Platform/Gui/Controls/TextField.h"
#include "Platform/Gui/Menus/MenuItem.h"
#include "Platform/Gui/Windows/Window.h"
#include "Platform/Gui/tests/GuiTestSupport.h"
#include "Quarivo/FormViews/FormTableView.h"
#include "Quarivo/FormWindows/FBMarkupController.h"
#include "Quarivo/Desktop/ObjectBrowserController.h"
#include "Tessarine/Controller/ApplicationSettings.h"
#include "Tessarine/tests/ControllerTestSupport.h"

#include <algorithm>

namespace {

const char* const personsTable = "C1000000";

std::string nameOf(Object* row) { return textOfValue(as<OVObject>(row)->valueForKey("name"_key).get()); }

Ref<Array> rowsOf(OVEditingContext& context, const char* entity)
{
    return context.objectsWithFetchSpecification(*OVFetchSpecification::fetchSpecificationWithEntityName(String::withUTF8(entity).get(), nullptr, nullptr));
}

std::vector<std::string> namesOf(OVEditingContext& context, const char* entity)
{
    std::vector<std::string> names;
    auto rows = rowsOf(context, entity);
    for (const auto& row : rows->elements())
        names.push_back(nameOf(row.get()));
    std::sort(names.begin(), names.end());
    return names;
}

class TessarineFirstStart : public ControllerTest {
protected:
    FBMarkupController* openPersons()
    {
        MenuItem* group = formMenu->itemWithTitle(*"Demo"_s);
        MenuItem* item = group && group->submenu() ? group->submenu()->itemWithTitle(*"Persons"_s) : nullptr;
        if (!item)
            return nullptr;
        controller->openForm(item);
        endOfEvent();
        return as<FBMarkupController>(controller->formManager().controllerForFormWithIdentifier(text("DEMO-PERSONS").get(), nullptr, false));
    }

    std::string guiTextOfPersons() const
    {
        auto gui = PropertyList::propertyListFromString(*String::withContentsOfFile(*applicationResource("GUI.plist"), StringEncoding::UTF8));
        return textOfValue(as<Dictionary>(gui.get())->objectForKey("DEMO-PERSONS"));
    }
};

} // namespace

TEST_F(TessarineFirstStart, LogsOnAsROOTMakesTheDatabaseImportsTheApplicationAndKeepsTheRowTypedIntoPersons)
{
    launch();
    EXPECT_EQ(shownUsers, (std::vector<std::string> {"ROOT"})) << "the connect panel offers ROOT and Return logs on";
    ASSERT_TRUE(controller->databaseConnection());
    EXPECT_TRUE(controller->performedSchemaCheck());

    EXPECT_EQ(countInFile("SELECT count(*) FROM sqlite_master WHERE name = 'META_USERS'"), 1) << "the meta tables";
    OVEditingContext& context = *controller->editingContext();
    auto forms = rowsOf(context, "TXForm");
    ASSERT_EQ(forms->count(), 1u);
    auto* persons = as<OVObject>(forms->objectAtIndex(0));
    EXPECT_EQ(nameOf(persons), "Persons");
    EXPECT_EQ(textOfValue(persons->valueForKey("propertyList"_key).get()), guiTextOfPersons());
    EXPECT_EQ(namesOf(context, "TXGroup"), (std::vector<std::string> {"All"}));
    EXPECT_EQ(namesOf(context, "TXMenuGroup"), (std::vector<std::string> {"Documents"}));
    EXPECT_EQ(rowsOf(context, "TXGroup_users")->count(), 0u) << "ROOT, a super user, joins no group";

    EXPECT_FALSE(UserDefaults::standardUserDefaults().objectForKey(*"forceUpdate"_s));
    EXPECT_FALSE(settingsFile()->objectForKey("forceUpdate")) << "nor in the settings that outlive the program";
    EXPECT_EQ(textOfValue(settingsFile()->objectForKey("lastUser")), "ROOT");
    ASSERT_TRUE(controller->menuBarWindow() && controller->menuBarWindow()->isVisible()) << "a window carries the menu bar";
    EXPECT_EQ(controller->menuBarWindow(), ObjectBrowserController::sharedObjectBrowserController()->mainWin()) << "the desktop's";

    ASSERT_EQ(formMenu->numberOfItems(), 1u);
    Menu* demo = formMenu->itemAtIndex(0)->submenu();
    EXPECT_EQ(formMenu->itemAtIndex(0)->title()->utf8(), "Demo");
    ASSERT_TRUE(demo);
    ASSERT_EQ(demo->numberOfItems(), 1u);
    EXPECT_EQ(demo->itemAtIndex(0)->title()->utf8(), "Persons");
    FBMarkupController* form = openPersons();
    ASSERT_TRUE(form);
    Window& window = *form->mainWin();
    auto tables = viewsIn<FormTableView>(window);
    auto fields = fieldsIn(window);
    ASSERT_EQ(tables.size(), 1u);
    ASSERT_EQ(fields.size(), 2u) << "name and city";
    OVDisplayGroup* persons_ = tables[0]->displayGroup();
    ASSERT_TRUE(persons_);
    EXPECT_EQ(persons_->displayedObjects().count(), 0u);

    buttonIn(window, "Insert")->performClick(nullptr);
    endOfEvent();
    ASSERT_EQ(persons_->displayedObjects().count(), 1u);
    window.makeFirstResponder(fields[0]);
    postText(window, "Ada");
    pressKey(window, Qt::Key_Tab);
    endOfEvent();
    buttonIn(window, "Save")->performClick(nullptr);
    endOfEvent();
    EXPECT_EQ(countInFile((std::string("SELECT count(*) FROM ") + personsTable + " WHERE A1000000 = 'Ada' OR A1000001 = 'Ada'").c_str()), 1);

    // A second start on the same home, asked to import again: nothing comes twice and the row
    // is there.
    const size_t metaRows = rowsOf(context, "TXForm")->count() + rowsOf(context, "TXMenuGroup")->count() + rowsOf(context, "TXGroup_forms")->count();
    controller->settings().set("forceUpdate", Number::numberWithInt(1).get());
    quit();
    shownUsers.clear();
    launch();
    EXPECT_EQ(shownUsers, (std::vector<std::string> {"ROOT"})) << "the user of the last log-on";
    ASSERT_TRUE(controller->databaseConnection());
    EXPECT_TRUE(controller->performedSchemaCheck());
    OVEditingContext& again = *controller->editingContext();
    EXPECT_EQ(rowsOf(again, "TXForm")->count() + rowsOf(again, "TXMenuGroup")->count() + rowsOf(again, "TXGroup_forms")->count(), metaRows);
    EXPECT_EQ(namesOf(again, "TXGroup"), (std::vector<std::string> {"All"}));
    EXPECT_EQ(countInFile((std::string("SELECT count(*) FROM ") + personsTable).c_str()), 1);
    form = openPersons();
    ASSERT_TRUE(form);
    auto shown = viewsIn<FormTableView>(*form->mainWin());
    ASSERT_EQ(shown.size(), 1u);
    ASSERT_EQ(shown[0]->displayGroup()->displayedObjects().count(), 1u);
    EXPECT_EQ(shown[0]->displayGroup()->selectedObject(), shown[0]->displayGroup()->displayedObjects().objectAtIndex(0));
    EXPECT_EQ(fieldsIn(*form->mainWin())[0]->stringValue()->utf8(), "Ada") << "the field shows the table's selected row: one display group";
}

TEST_F(ControllerTest, EveryLaunchRewritesApplicationAndSubmissionsButKeepsTheOtherSettingsThePersonMade)
{
    {
        ApplicationSettings earlier;
        earlier.set("application", "Other"_s.get());
        earlier.set("suppressSubmissions", "NO"_s.get());
        earlier.set("CalligraphFont", ""_s.get());
        earlier.set("FrontBaseVersion", "7"_s.get());
    }
    launch();
    ASSERT_TRUE(controller->databaseConnection());
    auto settings = settingsFile();
    for (auto [key, value] : {std::pair {"application", "Tessarine"}, {"suppressSubmissions", "YES"}, {"CalligraphFont", ""},
             {"FrontBaseVersion", "7"}, {"DataserverLookup", "NO"}, {"adaptorName", "SQLite"}, {"database", "Tessarine"}}) {
        EXPECT_EQ(textOfValue(settings->objectForKey(key)), value) << key;
        EXPECT_EQ(textOfValue(UserDefaults::standardUserDefaults().objectForKey(*String::withUTF8(key)).get()), value) << key;
    }
    EXPECT_FALSE(controller->checkedTeXInstallation()) << "the import took forceUpdate away before the check";

    controller->settings().set("forceUpdate", Number::numberWithInt(1).get());
    answers = {{"", ""}};
    launch();
    EXPECT_TRUE(controller->checkedTeXInstallation()) << "forceUpdate stays set when the log-on is cancelled";
}
