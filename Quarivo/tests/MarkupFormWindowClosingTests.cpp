// Closing a markup window with the run loop's timers: the retries while closing is not yet
// enabled or the form context's background thread runs, and which closes ask the person first.

#include "Quarivo/tests/FormWindowsTestSupport.h"

#include "Baserik/Errors/SRErrorManager.h"
#include "Entavo/DisplayGroups/OVDisplayGroup.h"
#include "Entavo/EditingContexts/OVEditingContext.h"
#include "Facetta/Markup/GSMarkupCarrier.h"
#include "Platform/Core/Runtime/ScopeGuard.h"
#include "Platform/Core/Values/Date.h"
#include "Platform/Gui/Windows/Window.h"
#include "Platform/Gui/tests/GuiTestSupport.h"
#include "Quarivo/FormWindows/FBMarkupController.h"

namespace {

// Drives a shown companies form through performClose on its root window and lets the run loop fire
// the retries. A close passes three gates that the tests take in turn: closing must be enabled,
// the person is asked about edits and then the business controller may refuse, and a running
// background thread must have ended. A close held up by the first or last gate is tried again by a
// timer, so those tests wait with runUntil, while the others check the result as soon as
// performClose returns. gotCloseWindow tells whether the form really ended.
class MarkupFormWindowClosingTest : public FormWindowsTest {
protected:
    void SetUp() override
    {
        FormWindowsTest::SetUp();
        insertObject("Contacts_Firm", "Acme");
        save();
    }

    // The companies form, shown, with closing enabled.
    Ref<FBMarkupController> shownCompanies()
    {
        auto window = openForm("F-COMPANIES");
        EXPECT_TRUE(window);
        // A function that returns a value cannot use ASSERT_TRUE, so the failure is recorded above
        // and null goes to the caller, whose own ASSERT_TRUE ends the test.
        if (!window)
            return nullptr;
        window->showMainWin();
        // Without this wait a close would be refused and left to the retry, and the tests that
        // count alerts right after performClose would count too early.
        EXPECT_TRUE(runUntil([&] { return window->isWindowCloseEnabled(); })) << "a second after the window became key";
        return window;
    }

    // Gives the one company a new name so that the form has unsaved changes. A failed ASSERT_TRUE
    // leaves only this helper, and the calling test goes on.
    void editCompany(FBMarkupController& window)
    {
        auto* group = as<OVDisplayGroup>(window.markupCarrier()->platformObjectForKey(&"1"_key));
        ASSERT_TRUE(group && group->displayedObjects().count() == 1);
        as<OVObject>(group->displayedObjects().objectAtIndex(0))->takeValueForKey(text("Acme Ltd").get(), &"name"_key);
        ASSERT_TRUE(window.isDocumentEdited());
    }

    // Runs the loop for the time given, for what must not happen meanwhile.
    static void runFor(double seconds)
    {
        // The condition never holds, so the loop runs until the time is up. The result is of no
        // interest here.
        runUntil([] { return false; }, seconds);
    }
};

TEST_F(MarkupFormWindowClosingTest, ACloseInTheFirstSecondIsRefusedAndDoneByTheRetry)
{
    auto window = openForm("F-COMPANIES");
    ASSERT_TRUE(window);
    window->showMainWin();
    // Held by a reference of its own, because the form lets go of its objects when it ends and the
    // window is still asked for its visibility afterwards.
    Ref<Window> root(window->mainWin());
    auto started = Date::date();
    root->performClose(nullptr);
    EXPECT_TRUE(root->isVisible()) << "closing is not enabled yet";
    EXPECT_FALSE(window->gotCloseWindow());

    ASSERT_TRUE(runUntil([&] { return window->gotCloseWindow(); }));
    // Slightly less than the full second is accepted, to leave room for the timer's and the
    // clock's precision.
    EXPECT_GE(Date::date()->timeIntervalSinceDate(*started), 0.9) << "the retry comes a second later";
    EXPECT_FALSE(root->isVisible());
    EXPECT_FALSE(window->markupCarrier()) << "the form ended with its window";
    EXPECT_FALSE(window->editingContext());
}

// Only the form's root window asks; a panel or a second window of the form closes unasked.
TEST_F(MarkupFormWindowClosingTest, AnotherWindowOfTheFormClosesUnaskedAndLeavesTheFormOpen)
{
    auto window = shownCompanies();
    ASSERT_TRUE(window);
    editCompany(*window);
    auto* controller = as<CompaniesTestController>(window->filesOwner());
    ASSERT_TRUE(controller);
    EXPECT_GE(controller->menusPrepared, 1) << "the controller prepares its menu when the window becomes key";
    AlertAnswers alerts;
    auto panel = makeShownWindow(Rect {0, 0, 200, 100});
    // The form is edited at this point, so the plain yes comes from the panel not being the root
    // window, not from a lack of changes.
    EXPECT_TRUE(window->windowShouldClose(panel.get()));
    EXPECT_EQ(alerts.shown, 0);
    EXPECT_EQ(controller->closeQuestions, 0);
    EXPECT_FALSE(window->gotCloseWindow());

    // The same edit now meets the root window: one alert, answered with "Don't Save", then one
    // question to the controller, whose refusal keeps the form open.
    alerts.answer({"Don't Save"});
    controller->refuseClose = true;
    window->mainWin()->performClose(nullptr);
    EXPECT_EQ(alerts.shown, 1);
    EXPECT_EQ(controller->closeQuestions, 1) << "after the question the business controller is asked";
    EXPECT_FALSE(window->gotCloseWindow()) << "the controller refused";
}

// Retries go on without limit behind the thread; once the wait is long, the person is told, once.
// "Save" in the close question saves as the window's own save does: the business controller
// prepares it first.
TEST_F(MarkupFormWindowClosingTest, SaveInTheCloseQuestionLetsTheControllerPrepareTheSave)
{
    auto window = shownCompanies();
    ASSERT_TRUE(window);
    Ref<CompaniesTestController> controller(as<CompaniesTestController>(window->filesOwner()));
    ASSERT_TRUE(controller) << "kept beyond the close, which lets the form go";
    editCompany(*window);
    AlertAnswers alerts;
    alerts.answer({"Save"});

    window->mainWin()->performClose(nullptr);
    EXPECT_EQ(alerts.shown, 1);
    EXPECT_EQ(controller->savesPrepared, 1);
    EXPECT_TRUE(window->gotCloseWindow());
    EXPECT_EQ(alerts.unexpected, 0);
}

TEST_F(MarkupFormWindowClosingTest, BehindARunningThreadTheFirstRetryAsksAgainAndLaterOnesDoNot)
{
    HeldTicketThread thread;
    // The wait is cut to 1.5 seconds so that the notice falls due while the test runs. With the
    // usual 30 it would not come before the thread is let go.
    FBMarkupController::setBackgroundWaitNotice(1.5);
    // The setting is static and would carry over into later tests. The guard also puts it back
    // when an ASSERT_TRUE leaves the test early.
    ScopeGuard restoreNotice([] { FBMarkupController::setBackgroundWaitNotice(30); });
    std::vector<std::string> told;
    SRErrorManager::setOutputStep([&told](const String& message) { told.push_back(message.utf8()); });
    // Declared after the vector it protects, so the output step is removed before the vector is
    // destroyed.
    ScopeGuard restoreOutput([] { SRErrorManager::setOutputStep(nullptr); });
    auto window = shownCompanies();
    ASSERT_TRUE(window);
    window->editingContext()->startHandleUDPTrafficInBackground();
    editCompany(*window);
    AlertAnswers alerts;
    // One answer is for the close itself and one for the first retry. No third is provided, since
    // later retries must stay silent.
    alerts.answer({"Don't Save", "Don't Save"});

    window->mainWin()->performClose(nullptr);
    EXPECT_EQ(alerts.shown, 1);
    EXPECT_TRUE(thread.stopRequested()) << "the window asks the thread to stop";
    EXPECT_FALSE(window->gotCloseWindow()) << "the thread still runs";
    ASSERT_TRUE(runUntil([&] { return alerts.shown == 2; })) << "the first retry asks again";
    runFor(2.5);
    EXPECT_EQ(alerts.shown, 2) << "later retries do not ask";
    EXPECT_FALSE(window->gotCloseWindow());
    // Comparing the whole list proves that the notice came and that it was not repeated by the
    // following retries.
    EXPECT_EQ(told, std::vector<std::string> {"The window closes as soon as its work in the background has ended."});

    thread.letEnd();
    ASSERT_TRUE(runUntil([&] { return window->gotCloseWindow(); }));
    EXPECT_EQ(alerts.shown, 2);
    EXPECT_EQ(alerts.unexpected, 0);
}

TEST_F(MarkupFormWindowClosingTest, CancelDuringARetrySchedulesNothingAndTheNextCloseAsks)
{
    HeldTicketThread thread;
    auto window = shownCompanies();
    ASSERT_TRUE(window);
    window->editingContext()->startHandleUDPTrafficInBackground();
    editCompany(*window);
    AlertAnswers alerts;
    alerts.answer({"Don't Save", "Cancel"});

    window->mainWin()->performClose(nullptr);
    ASSERT_TRUE(runUntil([&] { return alerts.shown == 2; }));
    EXPECT_FALSE(window->dontAskAgain());
    // Long enough for a retry to show itself, had Cancel left one scheduled.
    runFor(2.5);
    EXPECT_EQ(alerts.shown, 2) << "no retry after Cancel";
    EXPECT_FALSE(window->gotCloseWindow());

    thread.letEnd();
    // The next close must find the thread ended, or it would be held up again instead of finishing
    // within performClose.
    ASSERT_TRUE(runUntil([&] { return thread.ended(); }));
    alerts.answer({"Don't Save"});
    window->mainWin()->performClose(nullptr);
    EXPECT_EQ(alerts.shown, 3) << "the next close asks again";
    EXPECT_TRUE(window->gotCloseWindow());
    EXPECT_EQ(alerts.unexpected, 0);
}

} // namespace
