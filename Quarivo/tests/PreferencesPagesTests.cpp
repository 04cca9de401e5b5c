// The application's preferences pages in the shared preferences window, offscreen, with the
// settings file in a home folder of the test's own.

#include "Quarivo/tests/DesktopTestSupport.h"
#include "Quarivo/tests/FormViewsTestSupport.h"
#include "Quarivo/tests/PanelsTestSupport.h"

#include "Appterra/Databases/FBDatabasesManager.h"
#include "Appterra/Desktop/Panels/FBSelectDatabaseController.h"
#include "Appterra/Desktop/Panels/PreferencesController.h"
#include "Baserik/Defaults/SRUserDefaults.h"
#include "Baserik/Formatters/FBFormatter.h"
#include "Baserik/Locating/SRLocateRequest.h"
#include "Baserik/Maps/SRMapRequest.h"
#include "Baserik/Routing/SRRouteRequest.h"
#include "Baserik/tests/ScopedUserDefault.h"
#include "Entavo/DisplayGroups/OVDisplayGroup.h"
#include "Entavo/EditingContexts/OVEditingContext.h"
#include "Entavo/tests/ChannelTestSupport.h"
#include "Facetta/LayoutViews/GSBox.h"
#include "OVSQLiteBundle/tests/SQLiteTestSupport.h"
#include "Facetta/Tables/GSMarkupTagTableColumn.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Colors/Color.h"
#include "Platform/Core/Files/FileManager.h"
#include "Platform/Core/Notifications/NotificationCenter.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Values/Number.h"
#include "Platform/Gui/Application/Application.h"
#include "Platform/Gui/Application/ApplicationDelegate.h"
#include "Platform/Gui/Controls/Matrix.h"
#include "Platform/Gui/Controls/PopUpButton.h"
#include "Platform/Gui/Lists/Browser.h"
#include "Platform/Gui/Lists/TableColumn.h"
#include "Platform/Gui/Lists/TableView.h"
#include "Platform/Gui/Private/QtGui.h"
#include "Platform/Gui/Windows/WindowNative.h"
#include <QWidget>
#include "Quarivo/Application/SRApplicationController.h"
#include "Quarivo/Desktop/ObjectBrowserView.h"
#include "Quarivo/Preferences/SRConnectionPreferencesPageController.h"
#include "Quarivo/Preferences/SRDatabasesPreferencesPageController.h"
#include "Quarivo/Preferences/SREnvironmentPreferencesPageController.h"
#include "Quarivo/Preferences/SRStartupPreferencesPageController.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace {

// Reads the running process's shared settings. The tests compare the answer with "(nil)" for a key
// that is absent and with "" for a key stored as an empty text, so the two cases stay apart.
std::string settingText(const char* key) { return textOfValue(UserDefaults::standardUserDefaults().objectForKey(*String::withUTF8(key)).get()); }

// Looks the key up through an SRUserDefaults made for the process's settings file instead of the
// shared settings. Used beside settingText, it shows that a change reached the file and not just
// the settings in memory.
std::string storedText(const char* key)
{
    return textOfValue(SRUserDefaults::withFile(*SRUserDefaults::processFilePath())->objectForKey(*String::withUTF8(key)).get());
}

// Answers the titles in the order in which the window holds its pages. The cast result is used
// unchecked, so a page in that list must implement PreferencesPageProtocol.
std::vector<std::string> pageTitles()
{
    std::vector<std::string> titles;
    for (const auto& page : PreferencesController::sharedController().pages().elements())
        titles.push_back(dynamic_cast<PreferencesPageProtocol*>(page.get())->title()->utf8());
    return titles;
}

// The application's pages join the shared window as its launch adds them.
void registerApplicationPages() { make<SRApplicationController>()->registerPreferencesPages(); }

// Registers the application's pages first, so a test can call this without preparing the window,
// then answers the first page of the wanted class. The pointer is borrowed from the shared
// window's list. It is null when no page matches, which the callers assert against before using
// it.
template <class Page>
Page* registeredPage()
{
    registerApplicationPages();
    for (const auto& page : PreferencesController::sharedController().pages().elements())
        if (auto* found = as<Page>(page.get()))
            return found;
    return nullptr;
}

// Chooses the page in the window's page selector, as a person does, and answers whether the box
// shows it.
bool showPage(PreferencesPageProtocol& page)
{
    PreferencesController& preferences = PreferencesController::sharedController();
    preferences.showMainWin(nullptr);
    const std::vector<Ref<String>> titles = preferences.popUp().itemTitles();
    // The loop runs on after a match, so if two pages had the same title the later one would end
    // up chosen, and the comparison below would tell whether it was the wanted page.
    for (size_t index = 0; index < titles.size(); ++index)
        if (titles[index]->isEqualToString(page.title().get()))
            preferences.popUp().nativeChose(index);
    auto* box = as<GSBox>(&preferences.box());
    // The null check on the client view matters: without it an empty box and a page without a view
    // would compare equal and count as shown.
    return box && box->clientView() && box->clientView() == page.pageView();
}

// An application delegate that answers the internal settings.
class SettingsDelegate : public Object, public ApplicationDelegate {
    OBJECT_CLASS(SettingsDelegate)
public:
    Ref<Object> internalDefaultSettings()
    {
        return Dictionary::withEntries({{"OSM_SERVER"_s, "maps.example"_s}, {"ALERT_MINUTES"_s, "45"_s}});
    }
};

// Finds columns by identifier, so the tests do not depend on the order in which the pages lay out
// their columns.
TableColumn* columnNamed(TableView& table, const char* identifier) { return table.tableColumnWithIdentifier(*String::withUTF8(identifier)); }

// The settings the pages read and write, removed before and after each test; the settings file is
// in a home folder of the test's own.
class PreferencesPagesTest : public ::testing::Test {
protected:
    void SetUp() override { ensureQuarivo(); }
    // The preferences window is shared by the whole process, so it is ordered out here and does
    // not stay on screen for the next test.
    void TearDown() override { PreferencesController::sharedController().mainWin().orderOut(nullptr); }

    // The order of these three members counts. The scratch folder must exist before scopedHome
    // takes its path, and the settings are cleared after that. Destruction runs in reverse, so the
    // closing cleanup of the settings still happens while the test's home is in effect.
    ScratchFolder home;
    ScopedHome scopedHome {*home.path};
    // A null value means that the key starts out absent. The array size has to be raised with each
    // key added here, since more initialisers than elements do not compile.
    ScopedUserDefault touched[21] = {{"host", nullptr}, {"application", nullptr}, {"adaptorName", nullptr}, {"database", nullptr},
        {"port", nullptr}, {"usesDatabaseName", nullptr}, {"readOnlyServer", nullptr}, {"readOnlyDatabase", nullptr},
        {"DownloadNewOrvantaFile", nullptr}, {"disableSetConnectionButton", nullptr}, {"MapServer", nullptr}, {"RouteServer", nullptr},
        {"LocateServer", nullptr}, {"ConstrainColumnWidth", nullptr}, {"NSDecimalSeparator", nullptr}, {"ObjectBrowserImage", nullptr},
        {"startupArray", nullptr}, {"broadcastUDP", nullptr}, {"minimizeObjectBrowser", nullptr}, {"databasesEntries", nullptr},
        {"language", nullptr}};
};

} // namespace

// Registers the protocol and the one method by name. No method for external settings is
// registered, and the test of the settings buttons relies on that absence.
DEFINE_CLASS(SettingsDelegate, Object, c.adopts<ApplicationDelegate>(); c.method("internalDefaultSettings", &SettingsDelegate::internalDefaultSettings););

// Runs without the fixture, so it prepares the application itself. It writes no settings: the
// fallback values are collected in a dictionary of its own.
TEST(PreferencesPages, TheApplicationAddsItsThreePagesOnceWhoseFallbackValuesFollowTheirTables)
{
    ensureQuarivo();
    registerApplicationPages();
    // Each call makes a new SRApplicationController, so the second registration cannot be
    // recognised by anything the first controller remembers. The check has to hold against the
    // shared window's own list.
    registerApplicationPages();
    std::vector<std::string> titles = pageTitles();
    // Other pages may stand before the application's, so the comparison starts at "Connection" and
    // takes the whole rest of the list. A page added twice would make that rest longer than three
    // and fail.
    auto first = std::find(titles.begin(), titles.end(), "Connection");
    ASSERT_NE(first, titles.end());
    EXPECT_EQ(std::vector<std::string>(first, titles.end()), (std::vector<std::string> {"Connection", "Environment", "Startup"}))
        << "in this order, each once";
    // The selector must have one item for each page, because showPage chooses pages through its
    // items.
    EXPECT_EQ(PreferencesController::sharedController().popUp().itemTitles().size(), titles.size());

    // The window passes one dictionary through the pages in their order: the connection page's
    // file overrides its own download value.
    auto registered = MutableDictionary::dictionary();
    // The application's pages are the last three, as compared above. Where two pages register the
    // same key, the later page's value is the one left in the dictionary.
    for (auto it = PreferencesController::sharedController().pages().elements().end() - 3;
         it != PreferencesController::sharedController().pages().elements().end(); ++it)
        dynamic_cast<PreferencesPageProtocol*>(it->get())->registerDefaults(*registered);
    // The databases page is not among the three that the launch adds, so its fallback values are
    // merged separately, after theirs.
    make<SRDatabasesPreferencesPageController>()->registerDefaults(*registered);
    // The whole map is compared, so a key that a page registers without being listed here fails
    // the test just as a missing key or a different value does.
    const std::map<std::string, std::string> expected = {
        {"DownloadNewOrvantaFile", "1"},
        {"adaptorName", "SQLite"},
        {"database", "Tessarine"},
        {"usesDatabaseName", "YES"},
        {"language", "English"},
        {"OSM_SERVER", "127.0.0.1"},
        {"OSM_PORT", "0"},
        {"SRMapRequest_IPADDRESS", "127.0.0.1"},
        {"SRRouteRequest_IPADDRESS", "127.0.0.1"},
        {"SRLocateRequest_IPADDRESS", "127.0.0.1"},
        {"SRMapRequest_PORT", "1508"},
        {"SRRouteRequest_PORT", "1520"},
        {"SRLocateRequest_PORT", "1521"},
        {"SRMapRequest_MAPNAME", "eu7"},
        {"BlobService_IPADDRESS", "127.0.0.1"},
        {"BlobService_PORT", "47002"},
        {"WeightService_IPADDRESS", "127.0.0.1"},
        {"WeightService_PORT", "47011"},
        {"Durozuzo_IPADDRESS", "127.0.0.1"},
        {"Durozuzo_PORT", "47000"},
        {"ALERT_MINUTES", "30"},
        {"MailService_Host", "127.0.0.1"},
        {"Default_Business", ""},
        {"ConstrainColumnWidth", "YES"},
        {"UsePTVIfOSMFails", "NO"},
        {"TimeTableFontSize", "10"},
        {"ReplicationPanel", "YES"},
        {"ObjectBrowserImage", "ObjectBrowserChain"},
        {"CalHourRange", "7-21"},
        {"NSDecimalSeparator", ","},
    };
    std::map<std::string, std::string> found;
    // Numbers and switches are registered as texts too, for example "1508" and "YES". The type is
    // checked separately because textOfValue would hide the difference between a number and its
    // text.
    for (const auto& [key, value] : *registered) {
        EXPECT_TRUE(as<String>(value.get())) << descriptionOf(key.get())->utf8() << " is registered as a text";
        found[descriptionOf(key.get())->utf8()] = textOfValue(value.get());
    }
    EXPECT_EQ(found, expected);
}

TEST_F(PreferencesPagesTest, TheConnectionPageStoresWhatItShowsAndEnablesByItsMode)
{
    SRConnectionPreferencesPageController& page = SRConnectionPreferencesPageController::controller();
    registerApplicationPages();
    UserDefaults& defaults = UserDefaults::standardUserDefaults();
    // The settings are written before the page is shown and loaded, and both a database and a port
    // are given, so the fields show which of the two the mode picks.
    defaults.setObjectForKey("db.example"_s.get(), *"host"_s);
    defaults.setObjectForKey("Sales"_s.get(), *"application"_s);
    defaults.setObjectForKey("YES"_s.get(), *"usesDatabaseName"_s);
    defaults.setObjectForKey("Stock"_s.get(), *"database"_s);
    defaults.setObjectForKey("20020"_s.get(), *"port"_s);
    defaults.setObjectForKey("ro.example"_s.get(), *"readOnlyServer"_s);
    defaults.setObjectForKey("SQLite"_s.get(), *"adaptorName"_s);
    defaults.setObjectForKey("1"_s.get(), *"DownloadNewOrvantaFile"_s);
    ASSERT_TRUE(showPage(page));
    // The window's key handlers are called directly, here and below, so loading and storing do not
    // depend on an offscreen window really gaining or losing the focus.
    PreferencesController::sharedController().windowDidBecomeKey(nullptr);

    EXPECT_EQ(page.hostField()->stringValue()->utf8(), "db.example");
    EXPECT_EQ(page.applicationField()->stringValue()->utf8(), "Sales");
    EXPECT_EQ(page.useLabel()->stringValue()->utf8(), "Database:");
    // One field serves for database and port. With usesDatabaseName at "YES" it shows "Stock" and
    // leaves the stored port "20020" out of sight.
    EXPECT_EQ(page.databaseportField()->stringValue()->utf8(), "Stock");
    EXPECT_EQ(page.adaptorNameField()->stringValue()->utf8(), "SQLite");
    EXPECT_EQ(page.downloadSwitch()->state(), 1);
    EXPECT_FALSE(page.hostField()->isEditable()) << "the browser chooses host and database";
    EXPECT_FALSE(page.databaseportField()->isEditable());
    // The light grey marks the field as locked; in port mode below it turns white. The tolerance
    // allows for rounding in the colour component.
    EXPECT_NEAR(page.databaseportField()->backgroundColor()->whiteComponent(), 0.925, 1e-6);

    // Emptied fields remove their keys, also from the settings file.
    page.hostField()->setStringValue(*""_s);
    page.readOnlyServerField()->setStringValue(*""_s);
    // Losing the key state is what stores the fields, so the emptied ones are still in the
    // settings until this call.
    PreferencesController::sharedController().windowDidResignKey(nullptr);
    EXPECT_EQ(settingText("host"), "(nil)");
    EXPECT_EQ(settingText("readOnlyServer"), "(nil)");
    EXPECT_EQ(storedText("host"), "(nil)");
    EXPECT_EQ(storedText("database"), "Stock");
    // The port is stored as an empty text and its key is kept, unlike the emptied host, whose key
    // is removed and reads "(nil)".
    EXPECT_EQ(settingText("port"), "") << "database-name mode empties the port";

    // Port mode: the shared field shows and stores the port, the database goes empty.
    page.usePopUp()->nativeChose(1);
    // Item 1 of the selector is port mode and item 0 is database-name mode. Choosing an item
    // relabels the shared field and refills it at once, before anything is saved.
    EXPECT_EQ(page.useLabel()->stringValue()->utf8(), "Port:");
    EXPECT_EQ(page.databaseportField()->stringValue()->utf8(), "") << "the stored port, emptied above";
    EXPECT_TRUE(page.hostField()->isEditable());
    EXPECT_TRUE(page.databaseportField()->isEditable());
    EXPECT_NEAR(page.databaseportField()->backgroundColor()->whiteComponent(), 1.0, 1e-6);
    page.databaseportField()->setStringValue(*"20021"_s);
    page.hostField()->setStringValue(*"db2.example"_s);
    page.downloadSwitch()->setState(0);
    // Saves directly, without the window losing its key state. The shared field's text goes to the
    // key of the current mode and the other key is emptied: here port becomes "20021" and database
    // becomes "", the reverse of the first save.
    page.savePreferences();
    EXPECT_EQ(settingText("usesDatabaseName"), "NO");
    EXPECT_EQ(settingText("database"), "");
    EXPECT_EQ(settingText("port"), "20021");
    // The switch is stored as a text, "0" or "1", matching the form of its registered fallback
    // value.
    EXPECT_EQ(settingText("DownloadNewOrvantaFile"), "0");
    EXPECT_EQ(storedText("port"), "20021");
    EXPECT_EQ(storedText("host"), "db2.example");

    // The choose button: database-name mode and not disabled by the setting.
    struct Case {
        size_t mode;
        const char* disabled;
        bool enabled;
    };
    // The four cases cover both modes with and without the disabling setting. The button is
    // enabled in just the first: mode 0 and no setting.
    for (const Case& each : {Case {0, nullptr, true}, Case {0, "YES", false}, Case {1, nullptr, false}, Case {1, "YES", false}}) {
        // The setting must be in place before the mode is chosen, because the choice is what
        // updates the button. The first two cases both choose mode 0, so choosing the current mode
        // again has to read the setting anew.
        ScopedUserDefault disable("disableSetConnectionButton", each.disabled ? String::withUTF8(each.disabled) : nullptr);
        page.usePopUp()->nativeChose(each.mode);
        EXPECT_EQ(page.setButton()->isEnabled(), each.enabled) << "mode " << each.mode << ", disabled " << (each.disabled ? "YES" : "-");
    }

    // The program fixes its application name.
    page.setApplicationNameEditable(false);
    EXPECT_FALSE(page.applicationField()->isEditable());
    // The controller is shared with other tests, so the name is left editable again.
    page.setApplicationNameEditable(true);
    EXPECT_TRUE(page.applicationField()->isEditable());
}

TEST_F(PreferencesPagesTest, EditingAServerInTheEnvironmentTableChoosesTheRequestServersByTheLaunchRule)
{
    auto* page = registeredPage<SREnvironmentPreferencesPageController>();
    ASSERT_TRUE(page);
    ASSERT_TRUE(showPage(*page));
    TableView& table = *page->envTableView();
    auto names = SREnvironmentPreferencesPageController::envVarNames();
    ASSERT_TRUE(names);
    // The table has one row for each known variable name, whether or not a value is stored for it.
    ASSERT_EQ(table.numberOfRows(), long(names->count()));
    // Finds the row by the text of the name column, so the test does not rely on the order of the
    // names. It answers -1 when the key is not listed, written as a long so that both returns have
    // the same type.
    auto rowOf = [&](const char* key) {
        for (long row = 0; row < table.numberOfRows(); ++row)
            if (textOfValue(page->tableViewObjectValueForTableColumnRow(&table, columnNamed(table, "name"), row)) == key)
                return row;
        return -1L;
    };
    for (const char* key : {"MapServer", "RouteServer", "LocateServer", "ConstrainColumnWidth", "OSM_SERVER", "Default_Business"})
        EXPECT_GE(rowOf(key), 0) << key << " is listed";

    // The types before each edit; a rule that leaves a type unchanged keeps these. Locate requests
    // know the types 0 and 3 only, so their "Mapsolute…" changes nothing either.
    constexpr int mapBefore = 1, routeBefore = 2, locateBefore = 3;
    struct Case {
        const char* key;
        const char* value;
        int map, route, locate;
    };
    // An edit of one row applies the rule to all three servers. With "PTV x" typed for RouteServer
    // the types go from 1, 2, 3 to 3, 0, 3: the map type becomes 3 because MapServer has no text
    // beginning with "PTV", the route type becomes 0, and the locate type stays. The added " x"
    // shows that more text may follow the word.
    const Case cases[] = {
        {"MapServer", "PTV x", 0, routeBefore, locateBefore},
        {"MapServer", "Mapsolute x", 3, routeBefore, locateBefore},
        {"MapServer", "OSM", 3, routeBefore, locateBefore},
        {"MapServer", "", 3, routeBefore, locateBefore},
        {"RouteServer", "PTV x", 3, 0, locateBefore},
        {"RouteServer", "Mapsolute x", 3, 1, locateBefore},
        {"RouteServer", "OSM", 3, routeBefore, locateBefore},
        {"RouteServer", "", 3, routeBefore, locateBefore},
        {"LocateServer", "PTV x", 3, routeBefore, 0},
        {"LocateServer", "Mapsolute x", 3, routeBefore, locateBefore},
        {"LocateServer", "OSM", 3, routeBefore, locateBefore},
        {"LocateServer", "", 3, routeBefore, locateBefore},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(std::string(each.key) + " = \"" + each.value + "\"");
        // A text left by the case before would take part in the rule again. "PTV x" kept under
        // MapServer, for example, would hold the map type at 0 in the cases that edit another row.
        for (const char* key : {"MapServer", "RouteServer", "LocateServer"})
            UserDefaults::standardUserDefaults().removeObjectForKey(*String::withUTF8(key));
        // The types belong to the request classes, not to the page, so they carry over from case
        // to case unless they are set again.
        SRMapRequest::setServerType(mapBefore);
        SRRouteRequest::setServerType(routeBefore);
        SRLocateRequest::setServerType(locateBefore);
        // Hands the text to the page as its table would after an edited cell, which stores the
        // value and applies the rule in one call.
        page->tableViewSetObjectValueForTableColumnRow(&table, String::withUTF8(each.value).get(), columnNamed(table, "value"), rowOf(each.key));
        EXPECT_EQ(SRMapRequest::serverType(), each.map);
        EXPECT_EQ(SRRouteRequest::serverType(), each.route);
        EXPECT_EQ(SRLocateRequest::serverType(), each.locate);
        EXPECT_EQ(textOfValue(page->tableViewObjectValueForTableColumnRow(&table, columnNamed(table, "value"), rowOf(each.key))), each.value)
            << "the row shows the typed text";
        // An emptied row keeps its key with an empty text, so "" is expected here and not "(nil)".
        // The connection page's host field behaves differently and removes its key.
        EXPECT_EQ(storedText(each.key), each.value) << "and the settings file keeps it";
    }
    // The last case leaves the types at 3, 2 and 3. Fixed values are set so that later tests do
    // not inherit the result of whichever case ran last.
    SRMapRequest::setServerType(3);
    SRRouteRequest::setServerType(3);
    SRLocateRequest::setServerType(1);

    // Column widths follow "YES…"; the name column is not edited.
    page->tableViewSetObjectValueForTableColumnRow(&table, "YES"_s.get(), columnNamed(table, "value"), rowOf("ConstrainColumnWidth"));
    EXPECT_TRUE(GSMarkupTagTableColumn::constrainColumnWidth());
    page->tableViewSetObjectValueForTableColumnRow(&table, "no"_s.get(), columnNamed(table, "value"), rowOf("ConstrainColumnWidth"));
    EXPECT_FALSE(GSMarkupTagTableColumn::constrainColumnWidth());
    // The edit is directed at the name column. Afterwards the row must still be found under its
    // old name, and nothing may be stored under the typed one.
    page->tableViewSetObjectValueForTableColumnRow(&table, "Renamed"_s.get(), columnNamed(table, "name"), rowOf("OSM_SERVER"));
    EXPECT_GE(rowOf("OSM_SERVER"), 0);
    EXPECT_EQ(settingText("Renamed"), "(nil)");
}

TEST_F(PreferencesPagesTest, TheEnvironmentPageRebuildsTheFormattersOnlyForAnotherSeparatorAndAnnouncesTheImage)
{
    auto* page = registeredPage<SREnvironmentPreferencesPageController>();
    ASSERT_TRUE(page);
    UserDefaults& defaults = UserDefaults::standardUserDefaults();
    defaults.setObjectForKey("German"_s.get(), *"language"_s);
    defaults.setObjectForKey(","_s.get(), *"NSDecimalSeparator"_s);
    defaults.setObjectForKey("ObjectBrowserChain.jpg"_s.get(), *"ObjectBrowserImage"_s);
    ASSERT_TRUE(showPage(*page));
    PreferencesController::sharedController().windowDidBecomeKey(nullptr);
    EXPECT_EQ(page->languagePopUp()->titleOfSelectedItem()->utf8(), "German");
    // The separator's selector names languages instead of showing the character: a stored ","
    // selects "German". The cases below show item 0 storing "." and item 1 storing ",".
    EXPECT_EQ(page->decimalSepPopUp()->titleOfSelectedItem()->utf8(), "German");
    EXPECT_EQ(page->imagePopUp()->titleOfSelectedItem()->utf8(), "ObjectBrowserChain") << "the program stores the file name";
    // The count is asserted first because the next check reads the title at index 1.
    ASSERT_EQ(page->languagePopUp()->numberOfItems(), 11u);
    EXPECT_EQ(page->languagePopUp()->itemTitles()[1]->utf8(), "German") << "in the order of the language numbers";

    struct Case {
        size_t title;
        bool rebuilds;
        const char* stored;
    };
    // The separator starts as ",". Choosing item 1 stores the same "," and rebuilds nothing, item
    // 0 changes it to "." and rebuilds, item 0 again does nothing, and item 1 changes it back and
    // rebuilds.
    for (const Case& each : {Case {1, false, ","}, Case {0, true, "."}, Case {0, false, "."}, Case {1, true, ","}}) {
        const uint64_t before = FBFormatter::registrationCount();
        page->decimalSepPopUp()->nativeChose(each.title);
        // The counter is tested for any change and not for an amount, so the check does not depend
        // on how many formatters one rebuild registers.
        EXPECT_EQ(FBFormatter::registrationCount() != before, each.rebuilds) << "title " << each.title;
        EXPECT_EQ(settingText("NSDecimalSeparator"), each.stored);
        EXPECT_EQ(storedText("NSDecimalSeparator"), each.stored);
    }
    // The formatters of the tests that follow have the point.
    defaults.setObjectForKey("."_s.get(), *"NSDecimalSeparator"_s);
    // The last case left formatters made for the comma. The point has to be stored before this
    // call, so that the new formatters are made with it.
    FBFormatter::createFormatters();

    std::vector<std::string> announced;
    // The closure writes into announced by reference. The list is declared before the token, so it
    // outlives the token when the test ends.
    ObserverToken observer = NotificationCenter::defaultCenter().observe(&ObjectBrowserImageChangedNotification, page, [&](Notification& notification) {
        announced.push_back(textOfValue(notification.userInfo()->objectForKey("imageName")));
    });
    page->imagePopUp()->nativeChose(1);
    // Comparing the whole list also checks that one choice sends one announcement, with the image
    // name in its user info.
    EXPECT_EQ(announced, std::vector<std::string> {"ClassicAquaBlue"});
    EXPECT_EQ(settingText("ObjectBrowserImage"), "ClassicAquaBlue");

}

TEST_F(PreferencesPagesTest, TheSettingsButtonsStoreWhatTheApplicationsDelegateAnswers)
{
    // These two keys are not among those the fixture clears, so they are removed and put back
    // here.
    ScopedUserDefault server("OSM_SERVER", nullptr);
    ScopedUserDefault minutes("ALERT_MINUTES", nullptr);
    auto page = SREnvironmentPreferencesPageController::controller();
    ASSERT_TRUE(page->pageView());
    Application& application = Application::sharedApplication();
    // The previous delegate is held by a Ref so that it stays alive while another one is installed
    // and can be put back afterwards.
    Ref<Object> previous(application.delegate());
    auto delegate = make<SettingsDelegate>();
    application.setDelegate(delegate.get());
    // A fallback value may already answer for this key, so the test compares with the text found
    // beforehand instead of expecting "(nil)".
    const std::string before = settingText("OSM_SERVER");
    page->externalDefaultsButton()->performClick(nullptr);
    EXPECT_EQ(settingText("OSM_SERVER"), before) << "the delegate answers no external settings";
    page->internalDefaultsButton()->performClick(nullptr);
    // The application's delegate is restored right after the click, before the results are checked
    // and before the test's own delegate goes out of scope.
    application.setDelegate(previous.get());
    EXPECT_EQ(settingText("OSM_SERVER"), "maps.example");
    EXPECT_EQ(settingText("ALERT_MINUTES"), "45");
    EXPECT_EQ(storedText("ALERT_MINUTES"), "45");
}

TEST_F(PreferencesPagesTest, TheStartupPageAddsSelectsDeletesAndSwitchesBroadcastingOfEveryContext)
{
    auto stored = MutableArray::array();
    auto entry = MutableDictionary::dictionary();
    entry->setObjectForKey("Contacts"_s.get(), "menuGroup");
    entry->setObjectForKey("Firms"_s.get(), "menuName");
    entry->setObjectForKey(Number::numberWithInt(1).get(), "active");
    stored->addObject(entry.get());
    UserDefaults::standardUserDefaults().setObjectForKey(stored.get(), *"startupArray"_s);
    UserDefaults::standardUserDefaults().setObjectForKey(Number::numberWithBool(true).get(), *"minimizeObjectBrowser"_s);
    auto* page = registeredPage<SRStartupPreferencesPageController>();
    ASSERT_TRUE(page);
    // The registered page may already exist from an earlier test, so it is told to load after the
    // settings above have been written.
    page->loadPreferences();
    ASSERT_TRUE(showPage(*page));
    EXPECT_EQ(page->minimizeSwitch()->state(), 1);
    EXPECT_EQ(page->udpSwitch()->state(), 0);
    ASSERT_EQ(page->displayGroup().displayedObjects().count(), 1u);
    TableView& table = *page->tableView();
    // The table takes up the display group's entries as events are processed, so its row count is
    // waited for. The assertion that follows reports a wait that ran out.
    runUntil([&] { return table.numberOfRows() == 1; });
    ASSERT_EQ(table.numberOfRows(), 1);

    // Delete without a selected row does nothing.
    table.deselectAll(nullptr);
    buttonTitled(*page->pageView(), "Delete")->performClick(nullptr);
    EXPECT_EQ(page->displayGroup().displayedObjects().count(), 1u);

    buttonTitled(*page->pageView(), "Add")->performClick(nullptr);
    ASSERT_EQ(page->displayGroup().displayedObjects().count(), 2u);
    auto* added = as<Dictionary>(page->displayGroup().selectedObject());
    ASSERT_TRUE(added) << "the new entry is selected";
    EXPECT_EQ(textOfValue(added->objectForKey("active")), "1");
    // The pointers are compared, not the contents: the selected object must be the very entry that
    // was appended after the stored one.
    EXPECT_EQ(added, page->displayGroup().displayedObjects().objectAtIndex(1));

    // The first row goes; the new one stays.
    ASSERT_TRUE(runUntil([&] { return table.numberOfRows() == 2; }));
    // Add left the new entry selected. Row 0 is selected without extending that selection, so
    // Delete removes the stored entry alone. The wait above makes sure the table already has both
    // rows.
    table.selectRow(0, false);
    buttonTitled(*page->pageView(), "Delete")->performClick(nullptr);
    ASSERT_EQ(page->displayGroup().displayedObjects().count(), 1u);
    // The stored entry had the menu name "Firms" and the added one has none, so "(nil)" proves
    // that the right entry was left.
    EXPECT_EQ(textOfValue(as<Dictionary>(page->displayGroup().displayedObjects().objectAtIndex(0))->objectForKey("menuName")), "(nil)");

    // The broadcasting switch turns every context's broadcasting on and off and is saved.
    const bool broadcasting = OVEditingContext::classUDPBroadcastingEnabled();
    page->udpSwitch()->performClick(nullptr);
    EXPECT_TRUE(OVEditingContext::classUDPBroadcastingEnabled());
    // The switch is saved by the click itself, whereas the list of entries is read from the
    // settings after the window has lost its key state.
    EXPECT_EQ(settingText("broadcastUDP"), "1");
    EXPECT_EQ(storedText("broadcastUDP"), "1");
    page->udpSwitch()->performClick(nullptr);
    EXPECT_FALSE(OVEditingContext::classUDPBroadcastingEnabled());
    OVEditingContext::setUDPBroadcastingEnabled(broadcasting);

    PreferencesController::sharedController().windowDidResignKey(nullptr);
    auto* saved = as<Array>(UserDefaults::standardUserDefaults().objectForKey(*"startupArray"_s).get());
    ASSERT_TRUE(saved);
    ASSERT_EQ(saved->count(), 1u);
    EXPECT_EQ(textOfValue(as<Dictionary>(saved->objectAtIndex(0))->objectForKey("active")), "1");
}

TEST_F(PreferencesPagesTest, TheDatabasesPageOffersTessarineWithoutEntriesAndBeepsForRemoveWithoutSelection)
{
    auto page = SRDatabasesPreferencesPageController::controller();
    ASSERT_TRUE(page->pageView());
    // The fixture removed databasesEntries, so this single entry is the page's default and not a
    // stored one.
    ASSERT_EQ(page->entries().count(), 1u);
    TableView& table = *page->tableView();
    EXPECT_EQ(textOfValue(page->tableViewObjectValueForTableColumnRow(&table, columnNamed(table, "database"), 0)), "Tessarine");
    EXPECT_EQ(textOfValue(page->tableViewObjectValueForTableColumnRow(&table, columnNamed(table, "host"), 0)), "127.0.0.1");

    table.deselectAll(nullptr);
    // The counter runs on through the whole process, so the difference is tested and not the
    // total.
    const unsigned long beeps = Application::beepCount();
    buttonTitled(*page->pageView(), "Remove")->performClick(nullptr);
    EXPECT_EQ(Application::beepCount(), beeps + 1);
    EXPECT_EQ(page->entries().count(), 1u);

    // An edited cell is kept when the page stops being shown; the last entry can go.
    page->tableViewSetObjectValueForTableColumnRow(&table, "db.example"_s.get(), columnNamed(table, "host"), 0);
    // The page is used here without the shared window, so the call that the loss of the key state
    // would bring is made directly.
    page->preferencesDidResignKey();
    auto* saved = as<Array>(UserDefaults::standardUserDefaults().objectForKey(*"databasesEntries"_s).get());
    ASSERT_TRUE(saved && saved->count() == 1);
    EXPECT_EQ(textOfValue(as<Dictionary>(saved->objectAtIndex(0))->objectForKey("host")), "db.example");
    EXPECT_NE(storedText("databasesEntries"), "(nil)");
    table.selectRow(0, false);
    buttonTitled(*page->pageView(), "Remove")->performClick(nullptr);
    // Removing the last entry leaves the list empty; the default entry does not come back at that
    // moment.
    EXPECT_EQ(page->entries().count(), 0u);
}

TEST_F(DesktopTest, TheBackgroundFollowsTheImageChosenOnTheEnvironmentPage)
{
    // This test runs in the desktop's fixture, which does not clear the page's settings. Loading
    // the page reads language and separator as well, so both are given definite values.
    ScopedUserDefault image("ObjectBrowserImage", nullptr);
    ScopedUserDefault language("language", "English"_s);
    ScopedUserDefault separator("NSDecimalSeparator", "."_s);
    auto page = SREnvironmentPreferencesPageController::controller();
    ASSERT_TRUE(page->pageView());
    page->loadPreferences();
    ObjectBrowserView& view = *desktop->objectBrowserView();
    // Holding the old image keeps its memory in use, so a newly loaded image cannot get the same
    // address and pass for the old one in the pointer comparison.
    Ref<Image> before(view.image());
    page->imagePopUp()->nativeChose(1);
    EXPECT_EQ(settingText("ObjectBrowserImage"), "ClassicAquaBlue");
    // Asserted first, because a missing image would also differ from the old one and let the next
    // check pass.
    ASSERT_TRUE(view.image());
    EXPECT_NE(view.image(), before.get()) << "the desktop loaded the chosen image";
}

TEST_F(PreferencesPagesTest, TheDatabasesPageAddsADatabaseChosenInTheKitsChooserOnce)
{
    loadSQLiteAdaptor();
    ScopedUserDefault homeBased("SQLiteHomeBased", "YES"_s);
    auto folder = home.path->stringByAppendingPathComponent(*"Library/SQLite/Databases"_s);
    ASSERT_TRUE(FileManager::defaultManager().createDirectoryAtPath(*folder, true));
    // Writing an empty text still creates the file. The temporary stream is closed at the end of
    // this statement, so "Orders" is on disk before the manager is given its host.
    std::ofstream(folder->utf8() + "/Orders") << "";
    auto manager = make<FBDatabasesManager>();
    ASSERT_TRUE(manager->addMonitoredHost(*"localhost"_s));
    FBSelectDatabaseController& chooser = FBSelectDatabaseController::controller();
    // The chooser is shared by the process while the manager belongs to this test, which is why
    // the manager is taken away again at the end.
    chooser.setDatabasesManager(manager.get());
    auto page = SRDatabasesPreferencesPageController::controller();
    ASSERT_TRUE(page->pageView());
    Button& add = *buttonTitled(*page->pageView(), "Add…");

    // Chooses "Orders" on the host, or cancels; answers what the column offered.
    auto choose = [&](bool select) {
        std::vector<std::string> offered;
        // The click on Add does not return until the chooser's modal session ends, so the answer
        // has to be prepared before it. The closure runs while the panel is open.
        ModalAnswer answer([&] {
            // The arguments are row and column: this picks the first host in column 0. The
            // browserHit call then handles the selection as a click would, after which column 1
            // can be read for the host's databases.
            chooser.browser().selectRowInColumn(0, 0);
            chooser.browserHit(&chooser.browser());
            Matrix* databases = chooser.browser().matrixInColumn(1);
            // Without a matrix for the second column the loop is skipped and offered stays empty.
            for (long row = 0; databases && row < databases->numberOfRows(); ++row)
                offered.push_back(databases->cellAtRowColumn(row, 0)->title()->utf8());
            // An empty column is cancelled as well. There would be no row to select, and a session
            // that nobody ends would keep the click on Add from returning.
            if (!select || offered.empty())
                return chooser.abortModal(nullptr);
            chooser.browser().selectRowInColumn(0, 1);
            chooser.browserHit(&chooser.browser());
            chooser.selectButton().performClick(nullptr);
        });
        add.performClick(nullptr);
        return offered;
    };
    choose(false);
    EXPECT_EQ(page->entries().count(), 1u) << "cancelled: only the default entry";

    const unsigned long beeps = Application::beepCount();
    EXPECT_EQ(choose(true), std::vector<std::string> {"[SQLite]::Orders"});
    ASSERT_EQ(page->entries().count(), 2u);
    auto* added = as<Dictionary>(page->entries().objectAtIndex(1));
    EXPECT_EQ(textOfValue(added->objectForKey("host")), "localhost");
    // The chooser shows the database as "[SQLite]::Orders", but the entry keeps the bare name and
    // has the host under a key of its own.
    EXPECT_EQ(textOfValue(added->objectForKey("database")), "Orders");
    auto* saved = as<Array>(UserDefaults::standardUserDefaults().objectForKey(*"databasesEntries"_s).get());
    EXPECT_EQ(saved ? saved->count() : 0u, 2u) << "saved at once";
    EXPECT_EQ(Application::beepCount(), beeps);

    // Host and database are the same as before, so the page beeps once and stays at two entries.
    // The chooser still offers the database; the duplicate is refused by the page.
    EXPECT_EQ(choose(true), std::vector<std::string> {"[SQLite]::Orders"}) << "all databases are offered, also monitored ones";
    EXPECT_EQ(Application::beepCount(), beeps + 1) << "listed already";
    EXPECT_EQ(page->entries().count(), 2u);
    chooser.setDatabasesManager(nullptr);
}

// The window takes the page's size as it shows it: a window shrunk a moment after it appeared kept
// the old size on the desktop, and clicks landed beside the controls drawn under them.
TEST_F(PreferencesPagesTest, TheWindowHasThePagesSizeWhenItAppearsAndAClickReachesTheControlUnderThePointer)
{
    SRConnectionPreferencesPageController& page = SRConnectionPreferencesPageController::controller();
    registerApplicationPages();
    ASSERT_TRUE(showPage(page));
    Window& window = PreferencesController::sharedController().mainWin();
    // The size is copied before any events run, so a later layout cannot change the value it is
    // compared with.
    const Size shown = window.contentView()->frame().size;
    // The condition is never true, so this simply processes events for 0.3 seconds and gives a
    // delayed layout the chance to happen. The result is not needed.
    runUntil([] { return false; }, 0.3);
    EXPECT_EQ(window.contentView()->frame().size.height, shown.height) << "the later layout changes nothing";
    EXPECT_EQ(window.contentView()->frame().size.width, shown.width);

    ASSERT_TRUE(runUntil([&] { return window.isKeyWindow(); }, 2)) << "a first click would only make the window key";
    Button& download = *page.downloadSwitch();
    // The native widget is looked up without being created, so the test stops at the assertion if
    // the switch has not really been drawn.
    QWidget* drawn = download.existingNativeView() ? download.existingNativeView()->widget.data() : nullptr;
    ASSERT_TRUE(drawn);
    // The point lies 8 pixels from the left edge at half height, near the switch's mark and not in
    // the space beside a short title. It is converted to the content area's coordinates, which the
    // posted mouse events use.
    const QPoint inContent = drawn->mapTo(window.native().contentArea, QPoint(8, drawn->height() / 2));
    const long before = download.state();
    postMousePress(window, inContent.x(), inContent.y());
    postMouseRelease(window, inContent.x(), inContent.y());
    // The press and the release are just queued until this call, so the state must not be read
    // earlier. Comparing it with the state before the click works whichever way the switch was
    // set.
    deliverPostedInput();
    EXPECT_NE(download.state(), before);
}
