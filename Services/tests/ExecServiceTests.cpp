/*
 * Runs the exec service as a real process on a loopback address and drives it through host
 * managers, which find it by the port kept in the ExecService_PORT user default. The tests follow
 * databases from creation to status, stop and restart the service under an open form with unsaved
 * edits, and check that the local host is handled without it. With KIT_PROBE defined, a helper
 * program also tries a service that hangs. In each test the service must have reported its port
 * before the default is set, and the default must be set before a host manager is asked.
 */
#include "Baserik/tests/ServiceProcess.h"

#include "Appterra/Connections/FBConnectionController.h"
#include "Appterra/Databases/DatabaseWaiting.h"
#include "Appterra/Databases/FBDatabaseController.h"
#include "Appterra/Databases/SRHostManager.h"
#include "Appterra/Desktop/Windows/FBWindowController.h"
#include "Baserik/tests/ScopedUserDefault.h"
#include "Entavo/EditingContexts/OVEditingContext.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Geometry/Geometry.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Processes/Task.h"
#include "Platform/Core/Values/Data.h"
#include "Platform/Core/Values/Number.h"
#include "Platform/Gui/Application/Application.h"
#include "Platform/Gui/Windows/Window.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

// The exec service on the loopback address given, a free port and a folder of its own.
ServiceProcess execServiceOn(const char* address)
{
    // The service gets the subfolder "service" of the process's own folder, so a file that lands
    // one level too high can still be found by a test. The address is captured as a pointer and
    // has to outlive the returned process; the callers pass literals.
    return ServiceProcess(EXEC_SERVICE_PROGRAM, [address](int port, const std::string& portFile, const std::string& folder) {
        return std::vector<std::string> {"--folder", folder + "/service", "--address", address, "--port", std::to_string(port), "--port-file", portFile};
    });
}

// A null list and an empty one both give an empty vector, so a test can compare the result without
// checking for null first.
std::vector<std::string> namesOf(const Array* names)
{
    std::vector<std::string> texts;
    if (names) {
        for (const auto& name : names->elements())
            texts.push_back(descriptionOf(name.get())->utf8());
    }
    return texts;
}

// The host managers' one-second pauses, counted instead of slept.
struct CountedPauses {
    CountedPauses()
    {
        // The step holds a pointer to this object, so the object must stay where it was made, and
        // the destructor has to take the step away before the counter is gone.
        setDatabaseWaitStep([this](double) { ++count; });
    }
    ~CountedPauses() { setDatabaseWaitStep(nullptr); }
    int count = 0;
};

// A connection that needs no meta controller, so it logs on to any running database.
class ExecTestConnectionController : public FBConnectionController {
    OBJECT_CLASS(ExecTestConnectionController)
public:
    bool shouldCreateMetaController() override { return false; }
};

// A form shown in a real window offscreen, opened on the connection, with edits not yet saved.
Ref<FBWindowController> editedFormOn(FBConnectionController& connection)
{
    // Set before the application is made, since Qt picks its platform plugin at that moment.
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    Application::sharedApplication();
    auto window = make<Window>(makeRect(100, 100, 300, 200), TitledWindowMask | ClosableWindowMask);
    // The window must outlast its closing, because the caller still asks it afterwards whether it
    // is visible.
    window->setReleasedWhenClosed(false);
    window->makeKeyAndOrderFront(nullptr);
    auto form = make<FBWindowController>();
    form->setMainWin(window.get());
    form->setEditingContext(make<OVEditingContext>().get());
    // Marks the form as edited without changing any object. This mark and the editing context are
    // what the caller later checks for loss.
    form->setDocumentEdited(true);
    // Attached last, when window, context and edited mark are in place. From here on a shutdown of
    // the connection reaches the form.
    connection.addWindowController(form.get());
    return form;
}

} // namespace

// The form test asks for this class by its name as a string, which works through this definition.
DEFINE_CLASS(ExecTestConnectionController, FBConnectionController, );

TEST(ExecService, AHostManagerListsCreatesAndReadsItsDatabasesThroughTheService)
{
    auto service = execServiceOn("127.0.0.2");
    ASSERT_NE(service.port(), 0);
    ScopedUserDefault port("ExecService_PORT", Number::numberWithInt(service.port()));
    CountedPauses pauses;
    const auto folder = service.folder() / "service";

    auto host = make<SRHostManager>();
    ASSERT_TRUE(host->initWithHost(*"127.0.0.2"_s));
    EXPECT_TRUE(host->hasExecConnection());
    // The service has just started on a folder of its own, so there is nothing to list yet.
    EXPECT_EQ(namesOf(host->availableQualifiedDatabaseNames().get()), std::vector<std::string> {});

    EXPECT_TRUE(host->createDatabase(*"Stock"_s, *"SQLite"_s));
    EXPECT_TRUE(std::filesystem::is_regular_file(folder / "Stock"));
    // Creating Stock took exactly one pause, and neither connecting nor listing took any before
    // it.
    EXPECT_EQ(pauses.count, 1);
    EXPECT_TRUE(host->startDatabaseWithQualifiedDatabaseName(*"[SQLite]::Sales"_s)) << "starting a database file makes it";
    // Sales comes first although Stock was made first: the list is ordered by name. Each entry
    // carries its adaptor in brackets, the form in which the status calls expect it back.
    EXPECT_EQ(namesOf(host->availableQualifiedDatabaseNames().get()), (std::vector<std::string> {"[SQLite]::Sales", "[SQLite]::Stock"}));

    struct Case {
        const char* qualifiedName;
        int32_t status;
    };
    // A status hangs on adaptor and file together. Stock exists, yet under FrontBase it is as
    // unknown as a file that was never made, and a name with a path in it gets no status either.
    const Case statuses[] = {
        {"[SQLite]::Stock", DatabaseRunning},
        {"[SQLite]::Missing", DatabaseStatusNotDetermined},
        {"[FrontBase]::Stock", DatabaseStatusNotDetermined},
        {"[SQLite]::../Stock", DatabaseStatusNotDetermined},
    };
    for (const auto& c : statuses)
        EXPECT_EQ(host->statusForDatabaseWithQualifiedDatabaseName(*String::withUTF8(c.qualifiedName)), c.status) << c.qualifiedName;
    EXPECT_FALSE(host->stopDatabaseWithQualifiedDatabaseName(*"[SQLite]::Stock"_s)) << "a database file keeps running";

    // Names that would leave the service's folder or hide in it are refused.
    for (const char* name : {"../Escape", "sub/Escape", ".hidden"}) {
        EXPECT_FALSE(host->createDatabase(*String::withUTF8(name), *"SQLite"_s)) << name;
        EXPECT_TRUE(host->hasExecConnection()) << "a refusal is no lost service";
    }
    // The service's folder is "service" inside this one, so "../Escape" would have ended up
    // exactly here.
    EXPECT_FALSE(std::filesystem::exists(service.folder() / "Escape"));
    EXPECT_FALSE(std::filesystem::exists(folder / ".hidden"));
    EXPECT_EQ(namesOf(host->availableQualifiedDatabaseNames().get()), (std::vector<std::string> {"[SQLite]::Sales", "[SQLite]::Stock"}));
}

// Follows one form with unsaved edits through a lost and a regained service. An unknown status
// must not be taken for a stopped database, because a shutdown closes the forms and their editing
// contexts.
TEST(ExecService, AStatusThatCannotBeReadWhileTheServiceIsGoneClosesNoFormWithUnsavedEdits)
{
    auto service = execServiceOn("127.0.0.2");
    ASSERT_NE(service.port(), 0);
    ScopedUserDefault port("ExecService_PORT", Number::numberWithInt(service.port()));
    CountedPauses pauses;
    // The file the service will make for the name Stock. It doesn't exist yet, which gives the
    // first status below.
    const auto file = service.folder() / "service" / "Stock";

    auto database = make<FBDatabaseController>();
    auto dictionary = MutableDictionary::dictionary();
    dictionary->setObjectForKey("SQLite"_s.get(), "adaptorName");
    dictionary->setObjectForKey("127.0.0.2"_s.get(), "hostName");
    dictionary->setObjectForKey("Stock"_s.get(), "databaseName");
    dictionary->setObjectForKey(String::withUTF8(file.string()).get(), "pathToDatabase");
    database->initWithConnectionDic(*dictionary, false);
    ASSERT_TRUE(database->hostManager());
    EXPECT_EQ(database->status(), DatabaseStatusNotDetermined) << "no file yet";
    ASSERT_TRUE(database->hostManager()->createDatabase(*"Stock"_s, *"SQLite"_s));
    // The database was created through the host manager, so the controller learns of it when it is
    // asked to update.
    database->updateStatus();
    EXPECT_EQ(database->status(), DatabaseRunning);
    auto connection = database->newConnectionControllerOfClassNamed(*"ExecTestConnectionController"_s);
    ASSERT_TRUE(connection);
    auto form = editedFormOn(*connection);
    // Window and editing context are held here, so they can still be examined after the shutdown
    // at the end has let go of the form.
    Ref<Window> window(form->mainWin());
    Ref<OVEditingContext> edits(form->editingContext());
    // Checked twice, after the loss and after the return of the service. It looks at each link of
    // the chain from database to connection to form, and then at the edits themselves.
    auto formKeepsItsEdits = [&] {
        EXPECT_EQ(connection->databaseController(), database.get()) << "an unreadable status shuts nothing down";
        EXPECT_EQ(database->connectionControllers().size(), 1u);
        EXPECT_EQ(connection->numberOfWindowControllers(), 1u);
        EXPECT_TRUE(window->isVisible());
        EXPECT_TRUE(form->isDocumentEdited());
        EXPECT_EQ(form->editingContext(), edits.get());
        EXPECT_FALSE(edits->contextWasShutDown());
    };

    service.stop();
    database->updateStatus();
    EXPECT_EQ(database->status(), DatabaseStatusNotDetermined);
    formKeepsItsEdits();

    // Neither the port default nor the host manager is renewed, so the same manager has to find
    // the restarted service on the same port.
    service.restart();
    ASSERT_NE(service.port(), 0);
    database->updateStatus();
    EXPECT_EQ(database->status(), DatabaseRunning) << "the restarted service is asked again";
    EXPECT_TRUE(database->hostManager()->hasExecConnection());
    formKeepsItsEdits();

    // The counterpart to the checks above: a real shutdown does hide the window and shut the
    // context down, so those checks would have noticed one.
    database->shutdown();
    EXPECT_FALSE(window->isVisible()) << "shutting the database down takes its forms along";
    EXPECT_TRUE(edits->contextWasShutDown());
}

TEST(ExecService, TheLocalHostIsNeverReachedThroughTheService)
{
    // This service listens on the local address itself, so a host manager that asked it would get
    // an answer. The test would prove little with a service out of reach.
    auto service = execServiceOn("127.0.0.1");
    ASSERT_NE(service.port(), 0);
    ScopedUserDefault port("ExecService_PORT", Number::numberWithInt(service.port()));
    std::filesystem::create_directories(service.folder() / "service");
    // The name exists in the service's folder alone. Seeing it listed or running would show that
    // the service had been asked.
    std::ofstream(service.folder() / "service" / "OnlyInTheService") << "";

    for (const char* name : {"localhost", "127.0.0.1"}) {
        auto host = make<SRHostManager>();
        ASSERT_TRUE(host->initWithHost(*String::withUTF8(name)));
        EXPECT_FALSE(host->hasExecConnection()) << name;
        EXPECT_EQ(host->statusForDatabaseWithQualifiedDatabaseName(*"[SQLite]::OnlyInTheService"_s), DatabaseStatusNotDetermined) << name;
        // The machine may have databases of its own, so the list is searched for the one name
        // instead of being compared as a whole.
        for (const auto& listed : namesOf(host->availableQualifiedDatabaseNames().get()))
            EXPECT_NE(listed, "[SQLite]::OnlyInTheService") << name;
        // Checked again because the status and the list might have opened a connection that was
        // not there at first.
        EXPECT_FALSE(host->hasExecConnection()) << name;
    }
}

#ifdef KIT_PROBE
// A service that accepts calls but no longer answers (stopped) freezes nothing: in a desktop
// application the host manager's wait shows the progress panel with Cancel, its loop goes on, and
// Cancel ends the wait with a status that is not known; once the service goes on, it answers again.
TEST(ExecService, WaitingForAServiceThatDoesNotAnswerShowsTheProgressPanelWhoseCancelEndsIt)
{
    auto service = execServiceOn("127.0.0.2");
    ASSERT_NE(service.port(), 0);
    ASSERT_NE(service.processIdentifier(), 0);
    // The probe gets the port to reach the service and its process number to halt and resume it.
    auto arguments = Array::withObjects({"hung-exec-service"_s, String::withUTF8(std::to_string(service.port())),
        String::withUTF8(std::to_string(service.processIdentifier()))});
    Ref<Data> output;
    Ref<Data> error;
    // Runs the probe to its end and collects both streams. The error text serves as the message
    // when the exit status is not 0.
    const int status = Task::run(*String::withUTF8(KIT_PROBE), arguments.get(), nullptr, &output, &error);
    // A probe that ended early must not leave the service stopped: it could not be ended then.
    ::kill(service.processIdentifier(), SIGCONT);
    EXPECT_EQ(status, 0) << (error ? std::string(error->view()) : "");
    // The probe's report in order: a status of 2 while the service answers, the panel while it is
    // halted, -1 after Cancel with the connection dropped, and 2 again once the service goes on,
    // now with the connection kept.
    EXPECT_EQ(output ? std::string(output->view()) : "",
        "status: 2\n"
        "panel: KitProbe | Waiting for the host 127.0.0.2 to answer. | Cancel enabled\n"
        "status: -1\n"
        "loop: went on | panel: hidden | exec connection: dropped\n"
        "status: 2\n"
        "exec connection: kept\n");
}
#endif
