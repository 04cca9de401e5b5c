// The application controller's log-on loop on an SQLite file: autologin files, the connect panel,
// the failed-attempt hook, refused and repeated log-ons.

#include "Appterra/Databases/FBExecPasswordPanel.h"
#include "Appterra/Framework/FBProgressPanel.h"
#include "Baserik/Errors/SRErrorManager.h"
#include "Baserik/Locating/SRLocateRequest.h"
#include "Baserik/Maps/SRMapRequest.h"
#include "Baserik/ResourceBundles/SRBundleExtension.h"
#include "Baserik/Routing/SRRouteRequest.h"
#include "Baserik/tests/LogCapture.h"
#include "Entavo/DatabaseContexts/OVDatabaseConnection.h"
#include "Entavo/DatabaseContexts/OVDatabaseEditingContext.h"
#include "Facetta/Tables/GSMarkupTagTableColumn.h"
#include "OVSQLiteBundle/tests/DatabaseContextTestSupport.h"
#include "Platform/Core/Runtime/ScopeGuard.h"
#include "Quarivo/Application/SRAutologinFile.h"
#include "Quarivo/Sessions/FBSessionController.h"
#include "Quarivo/tests/ApplicationControllerTestSupport.h"
#include "Quarivo/tests/FormWindowsTestSupport.h"

#include <sys/stat.h>

#include <fstream>
#include <map>

namespace {

// Keeps a missing field apart from an empty one: null gives "(nil)", an empty string gives "".
std::string textOrNil(const String* text) { return text ? text->utf8() : "(nil)"; }

// The temporary stream is closed at the end of its statement, so the contents are written before
// the mode changes. chmod sets the mode exactly, whereas the mode of a newly created file depends
// on the umask. A failed ASSERT leaves just this helper, not the calling test.
void writeAutologinFile(const String& path, const char* contents, mode_t mode)
{
    std::ofstream(path.utf8()) << contents;
    ASSERT_EQ(::chmod(path.utf8().c_str(), mode), 0);
}

} // namespace

TEST(AutologinFileTest, TheFirstLineGivesUserPasswordAndDatabasePassword)
{
    struct Case {
        const char* text;
        const char* userName;
        const char* password;
        const char* databasePassword;
    };
    // Two fields give user and password, and a third the database password. With four fields the
    // first two still count but the database password is dropped; with one field nothing is taken.
    // The space after a comma belongs to the separator, while other spaces are kept: " root ,pw x"
    // gives " root " and "pw x". A line break ends the reading.
    const Case cases[] = {
        {"ROOT, pw", "ROOT", "pw", "(nil)"},
        {"ROOT,pw", "ROOT", "pw", "(nil)"},
        {"ROOT, pw, dbpw", "ROOT", "pw", "dbpw"},
        {"ROOT, pw, dbpw, extra", "ROOT", "pw", "(nil)"},
        {"ROOT", "(nil)", "(nil)", "(nil)"},
        {"ROOT, pw\nOTHER, other", "ROOT", "pw", "(nil)"},
        {" root ,pw x", " root ", "pw x", "(nil)"},
        {"", "(nil)", "(nil)", "(nil)"},
    };
    for (const auto& testCase : cases) {
        auto credentials = autologinCredentialsFromText(testCase.text);
        EXPECT_EQ(textOrNil(credentials.userName.get()), testCase.userName) << testCase.text;
        EXPECT_EQ(textOrNil(credentials.password.get()), testCase.password) << testCase.text;
        EXPECT_EQ(textOrNil(credentials.databasePassword.get()), testCase.databasePassword) << testCase.text;
    }
}

// The password after "ROOT, " is empty, which is a valid answer and not a missing one. The second
// line names another user, so the check of the current user also shows that the first line was the
// one used.
TEST_F(ApplicationControllerTest, AnAutologinFileOfTheUserAloneLogsOnWithoutThePanel)
{
    buildTestApplication(false);
    // authPath() gives null while there is no file, and has to be asked again once the file is
    // written.
    auto path = controller->authPath();
    EXPECT_FALSE(path) << "no autologin file yet";
    writeAutologinFile(*(folder / ".orvanta_autologin"), "ROOT, \nCLERK, x\n", 0600);
    path = controller->authPath();
    ASSERT_TRUE(path);

    controller->logOnWithConnectionDictionary(*connectionDictionary());
    EXPECT_EQ(panel->runs, 0);
    ASSERT_TRUE(controller->databaseConnection());
    EXPECT_EQ(textOfValue(context().currentUser()->valueForKey(*"username"_s).get()), "ROOT");
    EXPECT_TRUE(controller->bundleLoaded()) << "TestBundle.bundle";
}

TEST_F(ApplicationControllerTest, AnAutologinFileOthersMayReadIsIgnoredAndItsPasswordIsNeverLogged)
{
    buildTestApplication(false);
    // The modes open the file to group and others, to the group alone and to others alone, so
    // either kind of access by itself must be enough for a refusal.
    for (mode_t mode : {mode_t(0644), mode_t(0640), mode_t(0604)}) {
        writeAutologinFile(*(folder / ".orvanta_autologin"), "ROOT, secret-password", mode);
        // A capture for each mode keeps the messages of one round from satisfying the checks of
        // the next.
        LogCapture log;
        // The panel adds up its runs across log-ons, so the count is cleared before each.
        panel->runs = 0;
        controller->logOnWithConnectionDictionary(*connectionDictionary());
        EXPECT_TRUE(log.containsText("is ignored: others than its owner may access it")) << std::oct << mode;
        EXPECT_TRUE(log.containsText("only you may read and write (mode 0600)")) << "the user's message";
        EXPECT_EQ(panel->runs, 1) << "the panel is shown instead, and cancelled";
        EXPECT_FALSE(controller->databaseConnection());
    }

    // A private file with a wrong password: the attempt fails, the panel follows, nothing logs
    // the password.
    writeAutologinFile(*(folder / ".orvanta_autologin"), "NOBODY, secret-password, secret-database", 0600);
    LogCapture log;
    panel->runs = 0;
    controller->logOnWithConnectionDictionary(*connectionDictionary());
    EXPECT_FALSE(controller->databaseConnection());
    EXPECT_EQ(panel->runs, 1);
    // The one count comes from the refused autologin attempt; the cancelled panel that follows
    // adds none.
    EXPECT_EQ(controller->askedCounts.size(), 1u);
    // The password and the database password share this prefix, so one search covers both.
    EXPECT_FALSE(log.containsText("secret-"));
}

// Follows the static count of failures through three log-ons on one controller: one given up, one
// that succeeds after a failure, and one made while already logged on.
TEST_F(ApplicationControllerTest, TheFailedAttemptHookSeesTheCountUntilItGivesUpAndASuccessResetsIt)
{
    buildTestApplication(false);
    const unsigned before = SRApplicationController::failedLogOnAttempts();
    // The hook is asked with the count after each failure. Starting from 0 it sees 1 and lets the
    // panel return, then sees 2 and ends the log-on, so the scripted ROOT is not reached.
    controller->attemptsAllowed = before + 2;
    panel->script({{"NOBODY", ""}, {"NOBODY", ""}, {"ROOT", ""}});
    controller->logOnWithConnectionDictionary(*connectionDictionary());
    ASSERT_EQ(controller->askedCounts, (std::vector<unsigned> {before + 1, before + 2}));
    EXPECT_EQ(panel->runs, 2) << "NO after the second failure ends the log-on at once";
    EXPECT_FALSE(controller->databaseConnection());
    EXPECT_EQ(SRApplicationController::failedLogOnAttempts(), before + 2) << "the count survives the log-on";

    // A generous limit, so that the next failure does not end the log-on. The count goes on from
    // where the first log-on left it: 2 becomes 3, and the connection then sets it to 0.
    controller->attemptsAllowed = 1000;
    controller->askedCounts.clear();
    panel->runs = 0;
    // The new script takes the place of the ROOT answer left over from before; had that one come
    // first, there would be no failure to count.
    panel->script({{"NOBODY", ""}, {"ROOT", ""}});
    controller->logOnWithConnectionDictionary(*connectionDictionary());
    EXPECT_EQ(controller->askedCounts, (std::vector<unsigned> {before + 3}));
    ASSERT_TRUE(controller->databaseConnection());
    EXPECT_EQ(SRApplicationController::failedLogOnAttempts(), 0u);
    EXPECT_EQ(textOfValue(panel->presetDatabase.get()), "Test");

    // A log-on while connected returns early: CLERK is scripted, yet the runs stay at 2 and the
    // connection is the same object.
    OVDatabaseConnection* connection = controller->databaseConnection();
    panel->script({{"CLERK", ""}});
    controller->logOnWithConnectionDictionary(*connectionDictionary());
    EXPECT_EQ(panel->runs, 2) << "logged on: no panel";
    EXPECT_EQ(controller->databaseConnection(), connection);
}

// The base hook answers here in place of the test's own, so askedCounts stays empty. Two refusals
// and one success make three runs of the panel, with no limit coming into play.
TEST_F(ApplicationControllerTest, WithTheBaseHookAMissingConnectionIsToldAndThePanelComesBackWithoutCounting)
{
    buildTestApplication(false);
    controller->keepsBaseAnswer = true;
    const unsigned before = SRApplicationController::failedLogOnAttempts();
    LogCapture log;
    panel->script({{"NOBODY", ""}, {"NOBODY", ""}, {"ROOT", ""}});
    controller->logOnWithConnectionDictionary(*connectionDictionary());
    EXPECT_EQ(panel->runs, 3);
    EXPECT_TRUE(controller->askedCounts.empty());
    EXPECT_EQ(SRApplicationController::failedLogOnAttempts(), 0u) << "reset by the connection (was " << before << ")";
    EXPECT_TRUE(controller->databaseConnection());
}

// An exception is not handled like a refusal: it shows one alert and ends the loop. The second
// ROOT in the script is there to show that it stays unused.
TEST_F(ApplicationControllerTest, AnExceptionEndsTheLogOnWithOneAlert)
{
    buildTestApplication(false);
    controller->raisesOnConnect = true;
    AlertAnswers alerts;
    alerts.answer({"OK"});
    panel->script({{"ROOT", ""}, {"ROOT", ""}});
    controller->logOnWithConnectionDictionary(*connectionDictionary());
    EXPECT_EQ(alerts.shown, 1);
    EXPECT_EQ(alerts.unexpected, 0);
    EXPECT_EQ(panel->runs, 1) << "no further attempt";
    EXPECT_FALSE(controller->databaseConnection());
}

// An empty application name is not the same as none at all. A dictionary without the name leads to
// an old-style context, while an empty one is turned down before the panel runs, with a message in
// the log.
TEST_F(ApplicationControllerTest, AnEmptyApplicationNameIsRefusedWithoutAnAttempt)
{
    buildTestApplication(false);
    LogCapture log;
    panel->script({{"ROOT", ""}});
    controller->logOnWithConnectionDictionary(*connectionDictionary(""));
    EXPECT_EQ(panel->runs, 0);
    EXPECT_FALSE(controller->databaseConnection());
    EXPECT_TRUE(log.containsText("No application is named")) << "message 57";
}

// Runs the whole launch, which changes settings shared by the process: defaults, server types,
// language and installed panels. The guards below put these back, even when an ASSERT leaves the
// test early.
TEST_F(ApplicationControllerTest, TheLaunchSetsItsDefaultsAndServerTypesAndLogsOnAtOnceWithAnAutologinFile)
{
    // The log-on of the launch takes the database from the defaults.
    placeFileInDatabaseFolder();
    buildTestApplication(false);
    ScopedUserDefault adaptor("adaptorName", "SQLite"_s);
    ScopedUserDefault database("database", "Test"_s);
    // The launch installs the kit's connect panel, which a failed attempt must not run here.
    controller->attemptsAllowed = 0;
    // Puts the test's panel back in place of the one the launch installs.
    auto reinstall = ScopeGuard([&] { setLogOnPanel(panel.get()); });
    // The guard refers to these three values, so they are declared ahead of it and are still alive
    // when it runs at the end of the test.
    const int mapType = SRMapRequest::serverType(), routeType = SRRouteRequest::serverType(), locateType = SRLocateRequest::serverType();
    auto restore = ScopeGuard([&] {
        SRMapRequest::setServerType(mapType);
        SRRouteRequest::setServerType(routeType);
        SRLocateRequest::setServerType(locateType);
        GSMarkupTagTableColumn::setConstrainColumnWidth(false);
        FBSessionController::setResizableFormsOnly(false);
        setUserLanguage(0);
        // The desktop's panels and alerts that the launch installed.
        setProgressPanel(nullptr);
        setExecPasswordPanel(nullptr);
        SRErrorManager::setOutputStep(nullptr);
    });
    // Three defaults start without a value, so what is read after the launch was supplied by it.
    // MapServer starts with another value, which shows that the launch overwrites it with "OSM"
    // and does not merely fill a gap.
    ScopedUserDefault written[] = {{"DownloadNewOrvantaFile", nullptr}, {"OSM_USEVECTOR", nullptr}, {"MapServer", "PTV"_s}, {"broadcastUDP", nullptr}};
    // The launch turns the names of servers into type numbers: this route server has to give 1 and
    // the locate server below 0.
    ScopedUserDefault routeServer("RouteServer", "Mapsolute 3"_s);
    ScopedUserDefault locateServer("LocateServer", "PTV xLocate"_s);
    // The extra word checks that a text beginning with YES still counts as yes.
    ScopedUserDefault constrain("ConstrainColumnWidth", "YES please"_s);
    ScopedUserDefault language("language", "German"_s);
    // Each type starts at a number other than the expected one: map goes from 0 to 3, route from 3
    // to 1, locate from 1 to 0. A launch that left one alone would fail the checks.
    SRMapRequest::setServerType(0);
    SRRouteRequest::setServerType(3);
    SRLocateRequest::setServerType(1);
    // Nothing follows the comma, not even a space, and this too must be read as an empty password.
    writeAutologinFile(*(folder / ".orvanta_autologin"), "ROOT,", 0600);

    controller->applicationDidFinishLaunching(nullptr);
    auto& defaults = UserDefaults::standardUserDefaults();
    EXPECT_EQ(defaults.integerForKey(*"DownloadNewOrvantaFile"_s), 1);
    EXPECT_EQ(textOfValue(defaults.stringForKey(*"OSM_USEVECTOR"_s).get()), "YES");
    EXPECT_EQ(textOfValue(defaults.stringForKey(*"MapServer"_s).get()), "OSM") << "set at every launch";
    EXPECT_TRUE(defaults.boolForKey(*"broadcastUDP"_s));
    EXPECT_EQ(SRMapRequest::serverType(), 3);
    EXPECT_EQ(SRRouteRequest::serverType(), 1);
    EXPECT_EQ(SRLocateRequest::serverType(), 0);
    EXPECT_TRUE(GSMarkupTagTableColumn::constrainColumnWidth());
    EXPECT_TRUE(FBSessionController::resizableFormsOnly()) << "sessions load only resizable forms";
    EXPECT_EQ(userLanguage(), 1);
    ASSERT_TRUE(controller->databaseConnection()) << "the autologin file logs on at once";
    EXPECT_EQ(textOfValue(context().currentUser()->valueForKey(*"username"_s).get()), "ROOT");
    EXPECT_EQ(menuTitles().size(), 2u);

    EXPECT_EQ(formApplicationServices().applicationContext(), controller->applicationContext()) << "the form windows' services";
    EXPECT_EQ(formApplicationServices().formIntermediates()->count(), 0u) << "no group forms";
    // Lets go of the controller inside the test, as the form windows' services must lose its
    // application context along with it.
    controller = nullptr;
    EXPECT_FALSE(formApplicationServices().applicationContext()) << "removed when the controller goes";
}

// Ten log-ons and log-offs of the application in one process leave nothing per log-on: the
// connections, contexts, models and objects of each go with its controller (the sanitized build's
// leak detection checks what the counts cannot see).
TEST_F(ApplicationControllerTest, TenLogOnsAndLogOffsLeaveNothingBehind)
{
    // Without live counts the comparison at the end would prove nothing, so the test fails here if
    // they are not kept.
    ASSERT_TRUE(Class::liveCountsKept());
    buildTestApplication(false);
    const char* const counted[] = {"OVDatabaseConnection", "OVDatabaseEditingContext", "OVModel", "OVObject", "OVEntity"};
    auto liveCounts = [&] {
        std::map<std::string, long> counts;
        for (const char* name : counted)
            counts[name] = Class::named(name)->liveCount();
        return counts;
    };
    // One full round: a new controller, a log-on as ROOT and the release of the controller.
    // endOfEvent() comes after the release and before any count, so that objects held until the
    // end of the event are not taken for leftovers.
    auto logOnAndOff = [&] {
        controller = make<TestApplicationController>();
        controller->setFormMenu(formMenu.get());
        logOnAs("ROOT");
        ASSERT_TRUE(controller->databaseConnection());
        controller = nullptr;
        endOfEvent();
    };
    // The first round is not measured. It replaces the controller the test began with and makes
    // whatever a first log-on sets up once, so the baseline already includes both.
    logOnAndOff();
    const auto afterOne = liveCounts();
    for (int round = 0; round < 10; ++round)
        logOnAndOff();
    // Ten rounds must leave all five counts where they were after one. A single object left per
    // round would show up as 10 more of its class.
    EXPECT_EQ(liveCounts(), afterOne);
}
