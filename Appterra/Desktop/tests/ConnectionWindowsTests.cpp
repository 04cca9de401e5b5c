// Form windows opened on a connection logged on to a database file: they edit the connection's
// object model, close with the connection's own window and go when the connection shuts down.

#include "DesktopTestSupport.h"

#include "Appterra/Connections/FBConnectionController.h"
#include "Appterra/Databases/FBDatabaseController.h"
#include "Appterra/Desktop/Windows/FBWindowController.h"
#include "Appterra/tests/ShopDatabaseTestSupport.h"
#include "Entavo/DatabaseContexts/OVDatabaseEditingContext.h"
#include "Entavo/Model/OVModel.h"
#include "Platform/Core/Notifications/NotificationCenter.h"
#include "Platform/Core/RunLoop/Timer.h"
#include "Platform/Core/Runtime/Exception.h"
#include "Platform/Gui/Application/Application.h"
#include "Platform/Gui/Windows/Window.h"

#include <QPushButton>

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

// Logs a connection on to a fresh shop database before each test and adds two shared steps:
// opening a form window on it, and asking it to close while a timer answers. A failed ASSERT in
// SetUp makes GoogleTest skip the test body, so the bodies use the connection unchecked.
class ConnectionWindowsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        desktopApplication();
        loadSQLiteAdaptor();
        ASSERT_TRUE(bringUpShopDatabase(folder, "Customer"));
        database = make<FBDatabaseController>();
        database->initWithConnectionDic(*shopConnection(folder), false);
        connection = make<FBConnectionController>();
        ASSERT_TRUE(connection->initWithDatabaseController(*database, text("ROOT").get(), text("geheim").get(), nullptr));
        ASSERT_TRUE(connection->readModel());
    }

    // A controller of a shown window, on the connection.
    Ref<FBWindowController> openWindow(double x)
    {
        auto controller = make<FBWindowController>();
        auto window = makeShownWindow(makeRect(x, 100, 300, 200));
        // Shutdown closes the window and the tests ask mainWin() for its visibility afterwards, so
        // closing must not release it.
        window->setReleasedWhenClosed(false);
        controller->setMainWin(window.get());
        connection->addWindowController(controller.get());
        return controller;
    }

    // Asks the connection's window whether it may close, the close question of an edited form
    // answered with the button titled so.
    bool connectionWindowShouldClose(const char* button)
    {
        Application& application = desktopApplication();
        // windowShouldClose blocks in a modal run when a form asks, so the answer is armed
        // beforehand and in the modal mode, where it fires inside that run. When no visible button
        // has the title, the run is stopped with 99, so the test does not hang.
        auto answer = after(0.05, ModalPanelRunLoopMode, [&] {
            if (QPushButton* pushButton = visiblePushButtonTitled(button))
                pushButton->click();
            else
                application.stopModalWithCode(99);
        });
        auto safety = modalRunGuard(99);
        bool answered = connection->windowShouldClose(nullptr);
        safety->invalidate();
        return answered;
    }

    // The order of these members matters: home is built from folder.path, and destruction runs
    // backwards, so the connection and the database are let go before the folder that holds their
    // file.
    ScratchFolder folder;
    ScopedHome home {*folder.path};
    ScopedUserDefault suppressed {"SuppressSQLAffirmation", "YES"_s.get()};
    Ref<FBDatabaseController> database;
    Ref<FBConnectionController> connection;
};

} // namespace

// Escape and the close box answer "Cancel" to the unsaved-changes question: the form stays open
// and nothing is saved.
TEST_F(ConnectionWindowsTest, EscapeOnTheUnsavedChangesQuestionKeepsTheFormAndSavesNothing)
{
    auto edited = openWindow(100);
    // Closing is enabled so that the refusal tested below comes from the answer to the question; a
    // form with closing disabled refuses as well, as the last test here shows.
    edited->enableWindowClose();
    edited->setEditingContext(make<OVEditingContext>().get());
    edited->setDocumentEdited(true);
    int saves = 0;
    // No sender is named, so the count is not tied to one object's saves. The counter is declared
    // before the token and therefore outlives the observer that refers to it.
    ObserverToken saved = NotificationCenter::defaultCenter().observe(&PlugInSuccessfullySavedToTemperaryDataStoreNotificationName, nullptr,
        [&](Notification&) { ++saves; });
    Application& application = desktopApplication();
    struct Case {
        const char* how;
        std::function<void(Window&)> dismiss;
    };
    const Case cases[] = {
        {"Escape", [](Window& question) { postKey(question, Qt::Key_Escape, Qt::NoModifier, "\x1b"); }},
        {"close box", [](Window& question) { question.performClose(nullptr); }},
    };
    for (const Case& each : cases) {
        // The key window is dismissed only if it is not the form itself, since closing the form
        // would ask the very thing under test. If no question has come up nothing is sent, and the
        // guard is left to end the run.
        auto answer = after(0.05, ModalPanelRunLoopMode, [&] {
            if (Window* question = application.keyWindow(); question && question != edited->mainWin())
                each.dismiss(*question);
        });
        auto safety = modalRunGuard(99);
        EXPECT_FALSE(edited->windowShouldClose(edited->mainWin())) << each.how;
        safety->invalidate();
        EXPECT_TRUE(edited->mainWin()->isVisible()) << each.how;
        EXPECT_EQ(saves, 0) << each.how;
    }
    // No timer is armed here: shutdown closes the form that has just refused, without waiting for
    // anyone to answer a question.
    connection->shutdown();
    EXPECT_FALSE(edited->mainWin()->isVisible());
}

TEST_F(ConnectionWindowsTest, AWindowOnAConnectionEditsTheConnectionsModelOnItsDatabase)
{
    auto controller = openWindow(100);
    EXPECT_EQ(controller->connectionController(), connection.get());
    EXPECT_EQ(controller->windowManager(), connection.get());
    EXPECT_EQ(connection->numberOfWindowControllers(), 1u);

    auto other = make<FBConnectionController>();
    other->addWindowController(controller.get());
    EXPECT_EQ(other->numberOfWindowControllers(), 0u) << "a window already on a connection stays there";
    EXPECT_EQ(controller->connectionController(), connection.get());

    ASSERT_TRUE(controller->fbmodel());
    EXPECT_EQ(controller->fbmodel(), connection->fbmodel());
    EXPECT_TRUE(controller->fbmodel()->entityNamed(*"Customer"_s));
    controller->createEditingContext();
    auto* context = as<OVDatabaseEditingContext>(controller->editingContext());
    ASSERT_TRUE(context) << "a context on the connection's database";
    controller->createEditingContext();
    EXPECT_EQ(controller->editingContext(), context) << "a context present is kept";
    EXPECT_EQ(textOfValue(controller->fbmodel()->connectionDictionary()->objectForKey("pathToDatabase")), (folder / "Shop.sqlite")->utf8());

    auto unconnected = make<FBWindowController>();
    unconnected->createEditingContext();
    EXPECT_FALSE(unconnected->editingContext()) << "no model without a connection";
    EXPECT_FALSE(unconnected->fbmodel());

    controller->setTitle(*"Customers"_s);
    EXPECT_EQ(controller->mainWin()->title()->utf8(), "Customers");

    // Shutdown may drop the controller's context, so this reference keeps it alive for
    // contextWasShutDown(); the raw pointer alone could dangle by then.
    Ref<OVEditingContext> owned(context);
    connection->shutdown();
    EXPECT_EQ(connection->numberOfWindowControllers(), 0u);
    EXPECT_FALSE(controller->mainWin()->isVisible()) << "the connection's windows close with it";
    EXPECT_FALSE(controller->windowManager());
    EXPECT_TRUE(owned->contextWasShutDown());
    EXPECT_FALSE(connection->databaseController());
}

TEST_F(ConnectionWindowsTest, TheConnectionsWindowClosesOnlyWhenEveryFormAgreesAndThenShutsTheConnectionDown)
{
    // The windows are 300 wide and start at 100 and 450, so the first ends at 400 and they do not
    // overlap. Only the second is marked edited, which leaves one question per attempt for the
    // single armed click.
    auto saved = openWindow(100);
    auto edited = openWindow(450);
    for (const auto& controller : {saved, edited}) {
        controller->enableWindowClose();
        controller->setEditingContext(make<OVEditingContext>().get());
    }
    edited->setDocumentEdited(true);

    EXPECT_FALSE(connectionWindowShouldClose("Cancel")) << "the edited form keeps its window";
    EXPECT_TRUE(edited->mainWin()->isKeyWindow()) << "the form that asks comes to the front";
    // A yes only permits the closing: both controllers are still counted after windowWillClose
    // further down.
    EXPECT_TRUE(connectionWindowShouldClose("Don't Save"));

    edited->disableWindowClose();
    EXPECT_FALSE(connection->windowShouldClose(nullptr)) << "a form refusing to close";

    connection->windowWillClose(nullptr);
    EXPECT_EQ(connection->numberOfWindowControllers(), 2u) << "the shutdown waits for the closing to finish";
    // The shutdown is left to a later turn of the run loop, so the count falls from 2 to 0 only
    // while runUntil turns it.
    EXPECT_TRUE(runUntil([&] { return connection->numberOfWindowControllers() == 0; }));
    EXPECT_FALSE(saved->mainWin()->isVisible());
    EXPECT_FALSE(edited->mainWin()->isVisible());
    EXPECT_FALSE(connection->databaseController());

    // The connection takes windows even after its shutdown. Removing one only detaches the
    // controller, so the test shuts it down itself.
    auto window = openWindow(100);
    ASSERT_EQ(connection->numberOfWindowControllers(), 1u);
    connection->removeWindowController(window.get());
    EXPECT_EQ(connection->numberOfWindowControllers(), 0u);
    EXPECT_FALSE(window->windowManager());
    window->shutdown();
}
