// The program's controller on a fresh home folder: the first start makes the database as ROOT and
// imports the demo application, the form "Persons" keeps what is typed into it, and a second start
// imports nothing twice.

#include "Appterra/Desktop/Panels/PreferencesController.h"
#include "Appterra/Desktop/Windows/FBApplicationEditingContext.h"
#include "Baserik/Defaults/SRUserDefaults.h"
#include "Baserik/ResourceBundles/SRBundleExtension.h"
#include "Entavo/DisplayGroups/OVDisplayGroup.h"
#include "Entavo/EditingContexts/OVEditingContext.h"
#include "Entavo/Fetching/OVFetchSpecification.h"
#include "Entavo/Objects/OVObject.h"
#include "Platform/Core/Defaults/UserDefaults.h"
#include "Platform/Core/Notifications/NotificationCenter.h"
#include "Platform/Core/PropertyLists/PropertyList.h"
#include "Platform/Core/Runtime/Selector.h"
#include "Platform/Gui/Controls/Button.h"
#include "Platform/Gui/Controls/TextField.h"
#include "Platform/Gui/Menus/MenuItem.h"
#include "Platform/Gui/Windows/Window.h"
#include "Platform/Gui/tests/GuiTestSupport.h"
#include "Quarivo/FormViews/FormTableView.h"
#include "Quarivo/FormWindows/FBMarkupController.h"
#include "Quarivo/Desktop/ObjectBrowserController.h"
#include "Quarivo/Preferences/SRConnectionPreferencesPageController.h"
#include "Tessarine/Controller/ApplicationSettings.h"
#include "Tessarine/tests/ControllerTestSupport.h"

#include <algorithm>
#include <map>

#include <sys/stat.h>

namespace {

// The table is read with plain SQL on the database file, not through an editing context, so a
// count on it shows what a save really wrote.
const char* const personsTable = "C1000000";

// The cast result is used unchecked: the row must be an OVObject whose entity has a "name".
std::string nameOf(Object* row) { return textOfValue(as<OVObject>(row)->valueForKey("name"_key).get()); }

// The specification names the entity and passes null for the rest, so callers get the entity's
// rows in no promised order. They sort the names, as namesOf does, or count the rows.
Ref<Array> rowsOf(OVEditingContext& context, const char* entity)
{
    return context.objectsWithFetchSpecification(*OVFetchSpecification::fetchSpecificationWithEntityName(String::withUTF8(entity).get(), nullptr, nullptr));
}

// Sorting makes the comparison independent of the fetch order, and duplicates stay in, which is
// why "Persons" stands twice in the list of forms. The order is by bytes: a space comes before a
// letter, so "E-Mail Campaigns" precedes "E-Mails". A new name must be put into an expected list
// at that place.
std::vector<std::string> namesOf(OVEditingContext& context, const char* entity)
{
    std::vector<std::string> names;
    auto rows = rowsOf(context, entity);
    for (const auto& row : rows->elements())
        names.push_back(nameOf(row.get()));
    std::sort(names.begin(), names.end());
    return names;
}

// Adds what concerns the demo's Persons form to the common fixture. Both helpers depend on the
// identifier DEMO-PERSONS, which has to match the key in GUI.plist.
class TessarineFirstStart : public ControllerTest {
protected:
    FBMarkupController* openPersons() { return openMenuForm("Demo", "Persons", "DEMO-PERSONS"); }

    // The expected text is read from the application's own resource and not repeated here, so the
    // form can be edited in GUI.plist without touching the test. The result is a string of its own
    // and outlives the parsed property list.
    std::string guiTextOfPersons() const
    {
        auto gui = PropertyList::propertyListFromString(*String::withContentsOfFile(*applicationResource("GUI.plist"), StringEncoding::UTF8));
        return textOfValue(as<Dictionary>(gui.get())->objectForKey("DEMO-PERSONS"));
    }
};

} // namespace

// One long sequence instead of several tests, because the second start needs the database, the
// saved row and the settings the first one left. The ASSERT lines guard pointers and indexes used
// further down; the EXPECT lines let the run go on.
TEST_F(TessarineFirstStart, LogsOnAsROOTMakesTheDatabaseImportsTheApplicationAndKeepsTheRowTypedIntoPersons)
{
    launch();
    EXPECT_EQ(shownUsers, (std::vector<std::string> {"ROOT"})) << "the connect panel offers ROOT and Return logs on";
    ASSERT_TRUE(controller->databaseConnection());
    EXPECT_TRUE(controller->performedSchemaCheck());

    EXPECT_EQ(countInFile("SELECT count(*) FROM sqlite_master WHERE name = 'META_USERS'"), 1) << "the meta tables";
    // Belongs to the first log-on. After quit() and the next launch() the context is asked for
    // anew, as `again`; this reference must not be used past that point.
    OVEditingContext& context = *controller->editingContext();
    EXPECT_EQ(namesOf(context, "TXForm"), (std::vector<std::string> {"Access Check", "Appointments", "Bibliography", "Birthdays", "Calendar", "Check-outs", "Code Projects",
                                                 "Companies", "Company Exports", "Company Search", "Contact Classes", "Countries", "Creditors", "Debitors", "Document Manager", "E-Mail Campaigns",
                                                 "E-Mails", "Employees", "File Categories", "File Depot", "Files", "Folders", "Illnesses", "Imbedded Databases",
                                                 "Invitations", "Localities", "Locality Lookup", "Mail Settings", "Person Categories", "Person Manager", "Persons", "Persons", "Proceeding Entries", "Proceedings", "Public Holidays", "Role Assignment", "Roles", "Shapes",
                                                 "Tax Kinds", "Telecommunication Kinds", "To-Do Items", "Vacations", "Vacations and Illnesses", "Website", "Zip Regions"}))
        << "the demo's, the contacts module's and the website's";
    auto forms = rowsOf(context, "TXForm");
    // Two forms are called Persons, so the name alone does not tell which is the demo's. The row
    // is chosen by its place in the fetch: the first if it is a Persons form, otherwise the
    // second. The comparison with the text from GUI.plist then settles that it is the right one.
    auto* persons = as<OVObject>(forms->objectAtIndex(nameOf(forms->objectAtIndex(0)) == "Persons" ? 0 : 1));
    EXPECT_EQ(textOfValue(persons->valueForKey("propertyList"_key).get()), guiTextOfPersons());
    EXPECT_EQ(namesOf(context, "TXGroup"), (std::vector<std::string> {"All", "MailAdmin"})) << "the mail settings' role group";
    EXPECT_EQ(namesOf(context, "TXMenuGroup"), (std::vector<std::string> {"Calendar", "Contacts", "Demo", "Documents", "Files", "Website"}));
    EXPECT_EQ(rowsOf(context, "TXGroup_users")->count(), 0u) << "ROOT, a super user, joins no group";

    // The import has used up forceUpdate. The running defaults and the settings file are looked at
    // separately, since a flag left in the file alone would be found by the next start.
    EXPECT_FALSE(UserDefaults::standardUserDefaults().objectForKey(*"forceUpdate"_s));
    EXPECT_FALSE(settingsFile()->objectForKey("forceUpdate")) << "nor in the settings that outlive the program";
    EXPECT_EQ(textOfValue(settingsFile()->objectForKey("lastUser")), "ROOT");
    ASSERT_TRUE(controller->menuBarWindow() && controller->menuBarWindow()->isVisible()) << "a window carries the menu bar";
    EXPECT_EQ(controller->menuBarWindow(), ObjectBrowserController::sharedObjectBrowserController()->mainWin()) << "the desktop's";

    // Five submenus, the separator and Design make 7. This has to hold before the items are taken
    // by index.
    ASSERT_EQ(formMenu->numberOfItems(), 7u) << "Demo, Contacts, Files, Calendar, Website, a separator and ROOT's Design";
    EXPECT_EQ(formMenu->itemAtIndex(1)->title()->utf8(), "Contacts");
    EXPECT_EQ(formMenu->itemAtIndex(2)->title()->utf8(), "Files");
    EXPECT_EQ(formMenu->itemAtIndex(3)->title()->utf8(), "Calendar");
    EXPECT_EQ(formMenu->itemAtIndex(4)->title()->utf8(), "Website");
    Menu* demo = formMenu->itemAtIndex(0)->submenu();
    EXPECT_EQ(formMenu->itemAtIndex(0)->title()->utf8(), "Demo");
    ASSERT_TRUE(demo);
    ASSERT_EQ(demo->numberOfItems(), 6u) << "the demo's forms, then the documents list, the code projects, the embedded databases and the bibliography";
    EXPECT_EQ(demo->itemAtIndex(0)->title()->utf8(), "Persons");
    EXPECT_EQ(demo->itemAtIndex(1)->title()->utf8(), "Shapes");
    EXPECT_EQ(demo->itemAtIndex(2)->title()->utf8(), "Texts and Books");
    EXPECT_EQ(demo->itemAtIndex(3)->title()->utf8(), "Texts and Code Projects");
    EXPECT_EQ(demo->itemAtIndex(4)->title()->utf8(), "Texts and Imbedded Databases");
    EXPECT_EQ(demo->itemAtIndex(5)->title()->utf8(), "Texts and Sources");
    FBMarkupController* form = openPersons();
    ASSERT_TRUE(form);
    Window& window = *form->mainWin();
    auto tables = viewsIn<FormTableView>(window);
    auto fields = fieldsIn(window);
    ASSERT_EQ(tables.size(), 1u);
    ASSERT_EQ(fields.size(), 4u) << "name, city, longitude and latitude";
    // The group behind the form's table, not the TXForm row `persons` above. It is empty until
    // Insert is pressed, so the one row counted afterwards comes from the button.
    OVDisplayGroup* persons_ = tables[0]->displayGroup();
    ASSERT_TRUE(persons_);
    EXPECT_EQ(persons_->displayedObjects().count(), 0u);

    buttonIn(window, "Insert")->performClick(nullptr);
    endOfEvent();
    ASSERT_EQ(persons_->displayedObjects().count(), 1u);
    // The text goes in as key events to the focused field, the way a person types it, so the path
    // from field to display group to database is tested too. Setting the value directly would
    // bypass that.
    window.makeFirstResponder(fields[0]);
    postText(window, "Ada");
    pressKey(window, Qt::Key_Tab);
    endOfEvent();
    EXPECT_EQ(window.firstResponder(), fields[1]) << "Tab goes from the name to the city";
    // Tab goes on round the form (past its buttons, through the table) and comes back to the name.
    for (int step = 0; step < 12 && window.firstResponder() != fields[0]; ++step)
        pressKey(window, Qt::Key_Tab);
    // The loop gives up after 12 Tabs, so a chain that never returns to the name fails here
    // instead of running forever. It starts at the city, since the first Tab was already pressed.
    EXPECT_EQ(window.firstResponder(), fields[0]) << "the key-view loop is closed";
    buttonIn(window, "Save")->performClick(nullptr);
    endOfEvent();
    // Either column may hold the name, so the test does not depend on how the form's fields are
    // spread over the two. A row matching in both would still count once.
    EXPECT_EQ(countInFile((std::string("SELECT count(*) FROM ") + personsTable + " WHERE A1000000 = 'Ada' OR A1000001 = 'Ada'").c_str()), 1);

    // A second start on the same home, asked to import again: nothing comes twice and the row
    // is there.
    const size_t metaRows = rowsOf(context, "TXForm")->count() + rowsOf(context, "TXMenuGroup")->count() + rowsOf(context, "TXGroup_forms")->count();
    // Arms a repeated import. Without the flag, unchanged counts after the second start would not
    // show that importing twice adds nothing.
    controller->settings().set("forceUpdate", Number::numberWithInt(1).get());
    quit();
    // shownUsers collects across launches; uncleared, it would still hold the first start's ROOT
    // and the comparison below would fail.
    shownUsers.clear();
    launch();
    EXPECT_EQ(shownUsers, (std::vector<std::string> {"ROOT"})) << "the user of the last log-on";
    ASSERT_TRUE(controller->databaseConnection());
    EXPECT_TRUE(controller->performedSchemaCheck());
    OVEditingContext& again = *controller->editingContext();
    // The sum must equal the one taken before quit(). TXGroup_forms is part of it, so a second set
    // of those rows shows even when the forms and menu groups themselves stay the same.
    EXPECT_EQ(rowsOf(again, "TXForm")->count() + rowsOf(again, "TXMenuGroup")->count() + rowsOf(again, "TXGroup_forms")->count(), metaRows);
    EXPECT_EQ(namesOf(again, "TXGroup"), (std::vector<std::string> {"All", "MailAdmin"}));
    // Counts without a condition, unlike the query after Save: the repeated import may neither
    // empty the table nor add a row to it.
    EXPECT_EQ(countInFile((std::string("SELECT count(*) FROM ") + personsTable).c_str()), 1);
    form = openPersons();
    ASSERT_TRUE(form);
    auto shown = viewsIn<FormTableView>(*form->mainWin());
    ASSERT_EQ(shown.size(), 1u);
    ASSERT_EQ(shown[0]->displayGroup()->displayedObjects().count(), 1u);
    // Nothing was clicked in the reopened form, so the first row must be selected on opening. The
    // name field then shows "Ada" through that selection.
    EXPECT_EQ(shown[0]->displayGroup()->selectedObject(), shown[0]->displayGroup()->displayedObjects().objectAtIndex(0));
    EXPECT_EQ(fieldsIn(*form->mainWin())[0]->stringValue()->utf8(), "Ada") << "the field shows the table's selected row: one display group";
}

TEST_F(ControllerTest, EveryLaunchRewritesApplicationAndSubmissionsButKeepsTheOtherSettingsThePersonMade)
{
    {
        // The inner block ends this object before the launch, which then meets the values as
        // settings left by an earlier run. "Other" has to become "Tessarine" and "NO" become
        // "YES", while "7" stays; keys not set here, such as DataserverLookup, are filled in by
        // the launch.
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
        // The connection page registers adaptor and database as well; once an earlier launch of
        // this test program registered them, the launch finds them set and writes nothing.
        const bool registeredBefore = std::string(key) == "adaptorName" || std::string(key) == "database";
        // For adaptorName and database a missing entry in the file is accepted, but an entry that
        // is there must have the right value. The running defaults are checked for every key
        // regardless.
        if (!registeredBefore || settings->objectForKey(key))
            EXPECT_EQ(textOfValue(settings->objectForKey(key)), value) << key;
        EXPECT_EQ(textOfValue(UserDefaults::standardUserDefaults().objectForKey(*String::withUTF8(key)).get()), value) << key;
    }
    EXPECT_FALSE(controller->checkedTeXInstallation()) << "the import took forceUpdate away before the check";

    controller->settings().set("forceUpdate", Number::numberWithInt(1).get());
    // The empty pair cancels the connect panel. Without a log-on there is no import to remove
    // forceUpdate, so the check that follows still sees it, the opposite of the first launch.
    answers = {{"", ""}};
    launch();
    EXPECT_TRUE(controller->checkedTeXInstallation()) << "forceUpdate stays set when the log-on is cancelled";
}

TEST_F(ControllerTest, ThePreferencesOfferTheApplicationsPagesAndADatabaseChosenThereArmsTheUpdate)
{
    // The log-on is cancelled on purpose: the pages have to be there without a database
    // connection, as that is where one is set up.
    answers = {{"", ""}};
    launch();
    std::vector<std::string> titles;
    for (const auto& page : PreferencesController::sharedController().pages().elements())
        titles.push_back(dynamic_cast<PreferencesPageProtocol*>(page.get())->title()->utf8());
    EXPECT_EQ(titles, (std::vector<std::string> {"Connection", "Environment", "Startup"}));
    SRConnectionPreferencesPageController& connection = SRConnectionPreferencesPageController::controller();
    ASSERT_TRUE(connection.pageView());
    connection.loadPreferences();
    EXPECT_FALSE(connection.applicationField()->isEditable()) << "the application name is the program's";
    EXPECT_EQ(connection.applicationField()->stringValue()->utf8(), "Tessarine");

    // Starts from an unarmed state, so that the "1" found at the end can come from the
    // notification alone. The file is written at the end of a pass, hence endOfEvent() before each
    // look at it.
    controller->settings().remove("forceUpdate");
    endOfEvent();
    ASSERT_FALSE(settingsFile()->objectForKey("forceUpdate"));
    auto userInfo = Dictionary::withEntries({{"fullyQualifiedDatabaseName"_s, "[SQLite]::Sales@localhost"_s}});
    // Stands in for a person choosing a database on the page; the controller has to react to the
    // notification itself.
    NotificationCenter::defaultCenter().postNotificationName(SRConnectionPreferencePageDatabaseWasSetNotification, &connection, userInfo.get());
    endOfEvent();
    EXPECT_TRUE(UserDefaults::standardUserDefaults().boolForKey(*"forceUpdate"_s));
    EXPECT_EQ(textOfValue(settingsFile()->objectForKey("forceUpdate")), "1") << "the settings that outlive the program";
}

TEST_F(ControllerTest, ALaunchRegistersTheCodeProjectToolsWhoseClassesAreFoundByName)
{
    launch();
    ASSERT_TRUE(controller->databaseConnection());
    // The classes are looked up by string, so a name missing from the runtime gives no compile
    // error and would show only when the tool is opened.
    for (const char* name : {"Projekta", "ProjectMaker", "ProjectInspector", "Apple2GNUConverter", "NewFileController", "SaveModifiedFilesController"})
        EXPECT_TRUE(Class::named(name)) << name;
    EXPECT_TRUE(registeredResourceKeys()->containsObject(&*"Projekta"_s));
    // The code-project tools ask the application's delegate for its context through the kit.
    auto* adopter = dynamic_cast<FBApplicationEditingContext*>(controller.get());
    ASSERT_TRUE(adopter);
    EXPECT_EQ(adopter->editingContext(), controller->editingContext());
    // The cast above covers callers that use the C++ interface; this covers those that ask by
    // selector, which the cast does not prove.
    EXPECT_TRUE(controller->respondsToSelector(Selector("editingContext")));
}

// The settings file is written once per run-loop pass in which something changed, and not at all
// for values set to what they hold: a launch no longer rewrites it a dozen times.
TEST_F(ControllerTest, TheSettingsFileIsWrittenOncePerPassAndOnlyForChanges)
{
    auto path = SRUserDefaults::processFilePath();
    // Tells one written state of the file from another. Replacing the file changes the inode,
    // rewriting it in place changes the time. A file that does not exist gives -1, which no real
    // inode check below accepts.
    auto identity = [&] {
        struct stat status {};
        return stat(path->utf8().c_str(), &status) == 0 ? std::pair<long, long>(status.st_ino, status.st_mtim.tv_nsec) : std::pair<long, long>(-1, 0);
    };
    ApplicationSettings settings;
    settings.set("first", "1"_s.get());
    settings.set("second", "2"_s.get());
    // Overwrites "first" within the same pass: the single write at its end must carry "3", not
    // "1".
    settings.set("first", "3"_s.get());
    EXPECT_EQ(identity().first, -1) << "nothing written within the pass";
    endOfEvent();
    const auto written = identity();
    ASSERT_NE(written.first, -1);
    EXPECT_EQ(textOfValue(settingsFile()->objectForKey("first")), "3");
    EXPECT_EQ(textOfValue(settingsFile()->objectForKey("second")), "2");

    // Neither call changes anything: "first" already holds "3" and "absent" was never set. The
    // file must keep its identity even though a pass ends.
    settings.set("first", "3"_s.get());
    settings.remove("absent");
    endOfEvent();
    EXPECT_EQ(identity(), written) << "unchanged values write nothing";
    // Setting null removes the key, which counts as a change and so causes a write.
    settings.set("second", nullptr);
    endOfEvent();
    EXPECT_NE(identity(), written);
    EXPECT_FALSE(settingsFile()->objectForKey("second"));
}

// Ten log-ons and log-offs in one process leave nothing behind per log-on: the contexts, their
// connections and the formula realm's read-only context of each log-on go with it (at most the
// last one stays with the realm), and so do their objects.
TEST_F(ControllerTest, TenLogOnsAndLogOffsLeaveNothingBehindPerLogOn)
{
    // Without live counts the comparisons below would say nothing, so the test stops here.
    ASSERT_TRUE(Class::liveCountsKept());
    launch();
    ASSERT_TRUE(controller->databaseConnection());
    quit();
    const char* const counted[] = {"OVDatabaseConnection", "OVApplicationContext", "SDMReadOnlyContext", "OVObject", "OVModel"};
    // A class the runtime does not know counts as -1, so one that first appears during the rounds
    // makes the maps differ.
    auto liveCounts = [&] {
        std::map<std::string, long> counts;
        for (const char* name : counted)
            counts[name] = Class::named(name) ? Class::named(name)->liveCount() : -1;
        return counts;
    };
    // The baseline is taken after a log-on to an existing database, the same as each round makes.
    // The launch before it created the database and would not be comparable.
    answers = {{"ROOT", ""}};
    launch();
    quit();
    const auto afterOne = liveCounts();
    for (int round = 0; round < 10; ++round) {
        answers = {{"ROOT", ""}};
        launch();
        ASSERT_TRUE(controller->databaseConnection()) << "round " << round;
        quit();
    }
    // Exact equality over ten rounds: a single object kept per log-on would put its class 10 above
    // the baseline.
    EXPECT_EQ(liveCounts(), afterOne);
    // The baseline itself could already contain leftovers, so these three classes also get an
    // absolute limit. OVObject and OVModel are held to the baseline only.
    for (const char* name : {"OVDatabaseConnection", "OVApplicationContext", "SDMReadOnlyContext"})
        EXPECT_LE(liveCounts().at(name), 1) << name;
}
