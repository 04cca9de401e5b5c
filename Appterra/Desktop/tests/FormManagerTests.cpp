/*
 * Tests how the form manager keeps window controllers and how a controller decides whether its
 * window may close. The manager asks its client for a controller when it has none for an
 * identifier; the recording client here notes each request and can refuse. The closing test first
 * waits until closing is enabled, then answers the question about unsaved edits from a timer,
 * since windowShouldClose() blocks while the alert runs. It ends with shutdown(), where the shared
 * flag decides what becomes of the editing context.
 */
#include "DesktopTestSupport.h"

#include "Appterra/Desktop/Windows/SRFormManager.h"
#include "Baserik/Errors/SRErrorManager.h"
#include "Entavo/EditingContexts/OVEditingContext.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/RunLoop/RunLoop.h"
#include "Platform/Core/RunLoop/Timer.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Runtime/Exception.h"
#include "Platform/Core/Values/String.h"
#include "Platform/Gui/Application/Application.h"
#include "Platform/Gui/Windows/Window.h"

#include <QPushButton>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A form window's controller registered under the identifier it was made for (nil: none).
class IdentifiedWindowController : public FBWindowController {
    OBJECT_CLASS(IdentifiedWindowController)
public:
    Ref<String> identifier() const override { return formIdentifier; }
    Ref<String> formIdentifier;
};

// Makes controllers with a window each and records what it was asked.
class RecordingFormClient : public Object, public SRFormManagerClientProtocol {
    OBJECT_CLASS(RecordingFormClient)
public:
    Ref<FBWindowController> createWindowControllerForIdentifierUserInfo(String* identifier, Dictionary* userInfo) override
    {
        // Noted as text and before the refusal, so refused requests are recorded too and the test
        // can search for the title and the viewer ident.
        asked.push_back(descriptionOf(userInfo)->utf8());
        if (refuse)
            return nullptr;
        auto controller = make<IdentifiedWindowController>();
        controller->formIdentifier = identifier;
        auto window = make<Window>(makeRect(0, 0, 300, 200), TitledWindowMask | ClosableWindowMask);
        // Leaves the window's lifetime to the references that hold it, so the test can still ask
        // it about visibility once the forms are closed.
        window->setReleasedWhenClosed(false);
        controller->setMainWin(window.get());
        return controller;
    }
    std::vector<std::string> asked;
    bool refuse = false;
};

// A context whose saves fail.
class RefusingEditingContext : public OVEditingContext {
    OBJECT_CLASS(RefusingEditingContext)
public:
    // Stands in for any failing save; the test looks for this text in the error manager's output.
    void saveChanges() override { throw GenericException("the disk is full"); }
};

} // namespace

DEFINE_CLASS(IdentifiedWindowController, FBWindowController, );
DEFINE_CLASS(RecordingFormClient, Object, c.adopts<SRFormManagerClientProtocol>(););
DEFINE_CLASS(RefusingEditingContext, OVEditingContext, );

TEST(FormManager, KeepsOneControllerPerIdentifierAndFindsOthersByIdentity)
{
    desktopApplication();
    auto manager = make<SRFormManager>();
    auto client = make<RecordingFormClient>();
    manager->setFormManagerClient(client.get());

    // With the create argument false a missing controller is not made, and the client is not even
    // asked.
    EXPECT_FALSE(manager->controllerForFormWithIdentifier("Orders"_s.get(), nullptr, false)) << "create NO";
    EXPECT_TRUE(client->asked.empty());

    FBWindowController* orders = manager->controllerForFormWithIdentifier("Orders"_s.get(), "4_711"_s.get(), true, "Orders of Anna"_s.get());
    ASSERT_TRUE(orders);
    // The second request passes no ident or title and still gets the same controller, so the
    // identifier alone decides.
    EXPECT_EQ(manager->controllerForFormWithIdentifier("Orders"_s.get()), orders);
    ASSERT_EQ(client->asked.size(), 1u) << "the client is asked once per identifier";
    EXPECT_NE(client->asked[0].find("Orders of Anna"), std::string::npos) << client->asked[0];
    EXPECT_NE(client->asked[0].find("4_711"), std::string::npos) << client->asked[0];
    EXPECT_EQ(orders->windowManager(), manager.get());

    FBWindowController* first = manager->controllerForFormWithIdentifier(nullptr);
    FBWindowController* second = manager->controllerForFormWithIdentifier(nullptr);
    ASSERT_TRUE(first && second);
    EXPECT_NE(first, second) << "without an identifier every call registers a new controller";
    EXPECT_EQ(manager->numberOfWindowControllers(), 3u);
    EXPECT_EQ(client->asked[1], "{}") << "no viewer ident, no title";

    // Keeps the controller alive past its removal, since the test goes on to ask it for its
    // manager and removes it a second time.
    Ref<FBWindowController> removed(second);
    manager->removeWindowController(removed.get());
    EXPECT_EQ(manager->numberOfWindowControllers(), 2u);
    EXPECT_FALSE(removed->windowManager());
    manager->removeWindowController(removed.get());
    EXPECT_EQ(manager->numberOfWindowControllers(), 2u) << "an unknown controller changes nothing";

    client->refuse = true;
    // A refusal gives null and registers nothing, so the count stays at 2.
    EXPECT_FALSE(manager->controllerForFormWithIdentifier("Invoices"_s.get()));
    EXPECT_EQ(manager->numberOfWindowControllers(), 2u);

    // Taken before closeForms(), which empties the manager; afterwards the orders pointer must not
    // be relied on to reach the window.
    Ref<Window> ordersWindow(orders->mainWin());
    manager->closeForms();
    EXPECT_EQ(manager->numberOfWindowControllers(), 0u);
    EXPECT_FALSE(ordersWindow->isVisible());
}

TEST(WindowController, ClosingIsRefusedAtFirstAndAsksBeforeUnsavedEditsGo)
{
    Application& application = desktopApplication();
    auto controller = make<IdentifiedWindowController>();
    auto window = makeShownWindow(makeRect(100, 100, 300, 200));
    controller->setMainWin(window.get());
    EXPECT_FALSE(controller->windowShouldClose(window.get())) << "a new controller refuses to close";
    // Starts the delay after which closing is enabled. The check straight after it still gets a
    // refusal, and only running the loop lets the time pass.
    controller->windowDidBecomeKey(nullptr);
    EXPECT_FALSE(controller->windowShouldClose(window.get()));
    EXPECT_TRUE(runUntil([&] { return controller->isWindowCloseEnabled(); }, 5)) << "a second after the window became key";
    EXPECT_TRUE(controller->windowShouldClose(window.get())) << "nothing edited";

    auto refusing = make<RefusingEditingContext>();
    struct Case {
        const char* button;
        bool saveFails;
        bool closes;
    };
    // The window stays open in two cases: when the user cancels and when saving fails. Not saving
    // closes it without touching the context.
    const Case cases[] = {
        {"Save", false, true},
        {"Save", true, false},
        {"Don't Save", false, true},
        {"Cancel", false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.button) + (c.saveFails ? ", failing" : ""));
        // The conversion gives both branches the same type, which the conditional operator needs.
        auto context = c.saveFails ? Ref<OVEditingContext>(refusing) : make<OVEditingContext>();
        controller->setEditingContext(context.get());
        controller->setEditingContextIsShared(true);
        // Set anew for each case, because a window without edits closes with no question, as seen
        // above.
        controller->setDocumentEdited(true);
        std::string output;
        SRErrorManager::setOutputStep([&output](const String& message) { output += message.utf8(); });
        // Has to be scheduled before windowShouldClose(), which does not return until the alert is
        // answered, and in the modal mode, the one the loop runs in meanwhile. If the button is
        // not there, the modal run is stopped, so the test does not hang.
        auto answer = after(0.05, ModalPanelRunLoopMode, [&] {
            if (QPushButton* button = visiblePushButtonTitled(c.button))
                button->click();
            else
                application.stopModalWithCode(99);
        });
        auto safety = modalRunGuard(99);
        EXPECT_EQ(controller->windowShouldClose(window.get()), c.closes);
        // Withdrawn once the answer is in, so that it cannot end the modal run of the next case.
        safety->invalidate();
        SRErrorManager::setOutputStep(nullptr);
        // The message must appear exactly when the save fails: the exception is reported through
        // the error manager and does not escape from windowShouldClose().
        EXPECT_EQ(output.find("the disk is full") != std::string::npos, c.saveFails) << output;
    }

    // A shared context belongs to someone else and survives the controller's end; its own does not.
    auto shared = make<OVEditingContext>();
    controller->setEditingContext(shared.get());
    controller->setEditingContextIsShared(true);
    // Also closes the window and lets go of the context, which the checks below confirm.
    controller->shutdown();
    EXPECT_FALSE(shared->contextWasShutDown());
    EXPECT_FALSE(controller->editingContext());
    EXPECT_FALSE(window->isVisible());

    auto owned = make<OVEditingContext>();
    auto other = make<IdentifiedWindowController>();
    // The shared flag is left unset here, so the controller counts as the context's owner and
    // shuts it down with itself.
    other->setEditingContext(owned.get());
    other->shutdown();
    EXPECT_TRUE(owned->contextWasShutDown());
}
