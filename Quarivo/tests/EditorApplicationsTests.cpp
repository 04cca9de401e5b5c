// The editor applications with a real editor program (TestEditorApplication) listed as the editor
// of "Contacts_Firm", over the application context of a log-on to an SQLite file: the program is
// started once, registers with the token it was given, is told the context's database connection
// and gets the objects to edit; other registrations are refused and a program that died is dropped.

#include "FormWindowsTestSupport.h"

#include "Baserik/RemoteMessaging/SRConnection.h"
#include "Baserik/tests/LogCapture.h"
#include "Baserik/tests/ScopedUserDefault.h"
#include "Baserik/tests/SocketTestSupport.h"
#include "Entavo/ChangePropagation/OVApplicationContext.h"
#include "Entavo/Identities/OVObjectID.h"
#include "Entavo/Objects/OVObject.h"
#include "Entavo/tests/ChannelTestSupport.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Notifications/Notification.h"
#include "Platform/Core/Processes/Task.h"
#include "Platform/Core/PropertyLists/PropertyList.h"
#include "Platform/Core/Values/Data.h"
#include "Platform/Core/Values/Number.h"
#include "Quarivo/Application/SREditorApplications.h"
#include "Quarivo/FormWindows/FBMarkupController.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

namespace {

// An upper limit only, generous because a real program has to start; the waits end as soon as
// their condition holds.
constexpr double RegistrationWait = 30;

// What one notification said. `owner` is a bare pointer used for comparing and keeps nothing
// alive.
struct Registration {
    Object* owner;
    int port;
    std::string path;
};

class EditorApplicationsTest : public FormWindowsTest {
protected:
    void SetUp() override
    {
        // The base class comes first, as it provides the folder and the application context. The
        // list of editors is then written and announced through "OVAppsPath", and the record file
        // through the environment, both before the applications object is made and any program is
        // started.
        FormWindowsTest::SetUp();
        auto list = Dictionary::withEntries({{"Contacts_Firm"_s, editorPath}});
        ASSERT_TRUE(Data::withString(PropertyList::openStepText(list.get())->utf8())->writeToFile(*(folder / "OVApps"), false));
        appsPath_.emplace("OVAppsPath", folder / "OVApps");
        record_.emplace("TESSARINE_TEST_EDITOR_RECORD", *(folder / "editor.log"));
        // The function finds the editing context for an owner. Here the owner is the application
        // context itself, so a cast is enough.
        applications = make<SREditorApplications>(applicationContext(), [](Object& owner) { return as<OVEditingContext>(&owner); });
        // Observes without naming a sender, so a registration for another owner would be recorded
        // too and show up in the tests.
        observation_ = NotificationCenter::defaultCenter().observe(&EditorApplicationDidRegisterPortNotification, nullptr, [this](Notification& notification) {
            auto* userInfo = notification.userInfo().get();
            registrations.push_back({notification.object().get(), as<Number>(userInfo->objectForKey("port"))->intValue(),
                as<String>(userInfo->objectForKey("path"))->utf8()});
        });
    }

    void TearDown() override
    {
        // The program is ended while `applications` can still be asked for its task. The object is
        // then released before the base class takes down what it was built on.
        endEditor();
        applications = nullptr;
        FormWindowsTest::TearDown();
    }

    void endEditor()
    {
        // Does nothing if no program is running. Waiting for the exit matters: afterwards nothing
        // more is written to the record, and the process is really gone when a test asks about it.
        if (auto* task = applications->taskForApplicationPath(*editorPath)) {
            task->terminate();
            task->waitUntilExit();
        }
    }

    // The lines the editor program recorded so far.
    std::vector<std::string> recorded() const
    {
        // Reads the file anew on each call, since another process appends to it. As long as the
        // program has not written anything, the missing file gives an empty list.
        std::vector<std::string> lines;
        std::ifstream file((folder / "editor.log")->utf8());
        for (std::string line; std::getline(file, line);)
            lines.push_back(line);
        return lines;
    }
    bool hasRecorded(const std::string& line) const
    {
        const auto lines = recorded();
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    }

    // Starts the firms' editor and waits until it registered.
    FormEditorApplication* registeredEditor()
    {
        // EXPECT and not ASSERT, because ASSERT cannot be used in a function that returns a value.
        // The wait ends at the first entry in `registrations`, so a test that starts a second
        // program has to clear the list before.
        EXPECT_TRUE(applications->startApplicationForEntityName(*"Contacts_Firm"_s));
        EXPECT_TRUE(runMainLoopUntil([&] { return !registrations.empty(); }, RegistrationWait));
        return applications->editorApplicationConnectionForEntityName(*"Contacts_Firm"_s);
    }

    Ref<String> editorPath = String::withUTF8(TEST_EDITOR_APPLICATION);
    Ref<SREditorApplications> applications;
    std::vector<Registration> registrations;
    LogCapture log;

private:
    // Optional because their values depend on the folder, which is not there until the base class
    // has been set up.
    std::optional<ScopedUserDefault> appsPath_;
    std::optional<ScopedEnvironmentVariable> record_;
    ObserverToken observation_;
};

TEST_F(EditorApplicationsTest, AProgramStartedTwiceRunsOnceAndRegistersWithItsToken)
{
    EXPECT_TRUE(applications->applicationPathForEntityName(*"Contacts_Firm"_s)->isEqualToString(editorPath.get()));
    EXPECT_FALSE(applications->applicationPathForEntityName(*"Contacts_Person"_s));
    EXPECT_FALSE(applications->startApplicationForEntityName(*"Contacts_Person"_s)) << "an entity without editor";

    ASSERT_TRUE(applications->startApplicationForEntityName(*"Contacts_Firm"_s));
    Task* started = applications->taskForApplicationPath(*editorPath);
    ASSERT_TRUE(started);
    EXPECT_TRUE(applications->startApplicationForEntityName(*"Contacts_Firm"_s));
    // The second start succeeds but returns to the same task; comparing the pointers shows that no
    // other process took its place.
    EXPECT_EQ(applications->taskForApplicationPath(*editorPath), started);

    ASSERT_TRUE(runMainLoopUntil([&] { return !registrations.empty(); }, RegistrationWait));
    // Lets the main loop run a little longer, so that a second registration would have time to
    // arrive before they are counted.
    runMainLoopUntil([] { return false; }, 0.3);
    ASSERT_EQ(registrations.size(), 1u);
    EXPECT_EQ(registrations[0].owner, &applicationContext());
    EXPECT_EQ(registrations[0].path, editorPath->utf8());
    auto port = applications->editorApplicationPortForEntityName(*"Contacts_Firm"_s);
    ASSERT_TRUE(port);
    EXPECT_EQ(port->intValue(), registrations[0].port);
    // Asking for the port does not connect to the program. Its record therefore lacks the
    // "establishDatabaseConnection" line that appears once a connection is requested.
    EXPECT_EQ(recorded(), std::vector<std::string> {"registration answered"});
}

// Another loopback address reaches a server bound to every address, not this one.
TEST_F(EditorApplicationsTest, TheServerListensOnTheLoopbackAddressOnly)
{
    // The user default asks for every address, and the object browser's server has to ignore it.
    ScopedUserDefault everyAddress("SRServerBindAddress", "0.0.0.0"_s);
    const int port = applications->objectBrowserPort();
    ASSERT_NE(port, 0);
    EXPECT_EQ(applications->objectBrowserPort(), port) << "made once";
    EXPECT_TRUE(SRConnection::initWithPort(port, *"127.0.0.1"_s));
    EXPECT_FALSE(SRConnection::initWithPort(port, *"127.0.0.2"_s));
    // The counter-check: a server made without an address follows the default and does answer on
    // 127.0.0.2. So the failure above comes from the binding and not from a machine that cannot
    // reach that address.
    auto everywhere = SRConnection::initWithPort(0);
    ASSERT_TRUE(everywhere);
    EXPECT_TRUE(SRConnection::initWithPort(everywhere->port(), *"127.0.0.2"_s)) << "the loopback range reaches a server on every address";
}

TEST_F(EditorApplicationsTest, RegistrationsWithoutTheTokenOfAStartedProgramAreRefused)
{
    for (const char* token : {"none", "0123-not-the-token"}) {
        // The started program inherits the environment and presents this text in place of the
        // token it was given. The variable is restored at the end of each round.
        ScopedEnvironmentVariable replaced("TESSARINE_TEST_EDITOR_TOKEN", *String::withUTF8(token));
        ASSERT_TRUE(applications->startApplicationForEntityName(*"Contacts_Firm"_s));
        // A refused program gets its answer too, so the wait goes by its record; waiting for a
        // registration would run into the time limit.
        EXPECT_TRUE(runMainLoopUntil([&] { return hasRecorded("registration answered"); }, RegistrationWait)) << token;
        EXPECT_TRUE(registrations.empty()) << token;
        EXPECT_FALSE(applications->editorApplicationPortForEntityName(*"Contacts_Firm"_s)) << token;
        EXPECT_TRUE(log.containsText("is refused: its token is missing or wrong")) << token;
        // The log line may tell that the token was wrong, but must not repeat it.
        EXPECT_FALSE(log.containsText("0123-not-the-token"));
        // Without ending the program the next round would find it running and start none. Without
        // removing the record, its wait would be satisfied by the line of the previous round.
        endEditor();
        std::remove((folder / "editor.log")->utf8().c_str());
    }

    // A program this process did not start, with a token of its own.
    applications->registerPort(Number::numberWithInt(4711).get(), "/usr/local/bin/OtherEditor"_s.get(), "a-token"_s.get());
    EXPECT_TRUE(log.containsText("is refused: no editor application was started for it"));
    EXPECT_TRUE(registrations.empty());
}

TEST_F(EditorApplicationsTest, TheProgramIsToldTheDatabaseConnectionAndGetsTheObjectToEdit)
{
    FormEditorApplication* editor = registeredEditor();
    ASSERT_TRUE(editor);
    // The database connection is announced when the connection to the editor is first made, which
    // registeredEditor() does in its last step.
    EXPECT_EQ(recorded(), (std::vector<std::string> {"registration answered", "establishDatabaseConnection Shop Shop"}));

    // Asking again checks the existing connection instead of making a second one, which is where
    // the "keepAlive" line below comes from.
    EXPECT_EQ(applications->editorApplicationConnectionForEntityName(*"Contacts_Firm"_s), editor) << "the live connection is kept";
    auto firm = insertObject("Contacts_Firm", "Acme");
    save();
    auto representation = firm->objectID()->externalRepresentationWithEditingContext(&applicationContext());
    editor->editObjectWithObjectIDRepresentation(*representation);
    // The record is read without waiting, so the program must have carried out the edit request by
    // the time the call returns.
    EXPECT_EQ(recorded(), (std::vector<std::string> {"registration answered", "establishDatabaseConnection Shop Shop", "keepAlive",
                              "edit " + representation->utf8()}));
}

TEST_F(EditorApplicationsTest, AProgramThatDiedIsDroppedAndStartedAnew)
{
    ASSERT_TRUE(registeredEditor());
    // Ends the process behind the back of `applications`, which still holds its port and task at
    // this point.
    endEditor();

    // This request has to come first: in trying the old connection it notices the death and logs
    // it. The port and the task are then forgotten as well, so that a later start is not taken for
    // a second start of a running program.
    EXPECT_FALSE(applications->editorApplicationConnectionForEntityName(*"Contacts_Firm"_s));
    EXPECT_TRUE(log.contains("Application died!"));
    EXPECT_FALSE(applications->editorApplicationPortForEntityName(*"Contacts_Firm"_s));
    EXPECT_FALSE(applications->taskForApplicationPath(*editorPath));

    // The entry of the dead program would end the wait in registeredEditor() at once, before the
    // new one has registered.
    registrations.clear();
    EXPECT_TRUE(registeredEditor()) << "a new program registered and answers";
    EXPECT_EQ(registrations.size(), 1u);
}

} // namespace
