// The shared preferences window with the kit's general page, the progress panel, and the error
// manager's output in a process that is no desktop application.

#include "DesktopTestSupport.h"

#include "Appterra/Desktop/Panels/PreferencesController.h"
#include "Appterra/Desktop/Panels/ProgressIndicatorController.h"
#include "Appterra/Desktop/Panels/SRErrorManagerExtension.h"
#include "Baserik/Defaults/SRUserDefaults.h"
#include "Baserik/Errors/SRErrorManager.h"
#include "Baserik/tests/ScopedUserDefault.h"
#include "Entavo/tests/ChannelTestSupport.h"
#include "Platform/Core/Defaults/UserDefaults.h"
#include "Platform/Core/Notifications/NotificationCenter.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Values/String.h"
#include "Platform/Gui/Application/Application.h"
#include "Platform/Gui/Controls/Button.h"
#include "Platform/Gui/Controls/PopUpButton.h"
#include "Platform/Gui/Controls/ImageView.h"
#include "Platform/Gui/Controls/TextField.h"
#include "Platform/Gui/Views/View.h"
#include "Platform/Gui/Windows/Panel.h"
#include "Platform/Gui/Windows/Window.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Counts what it is sent.
class ProgressActionTarget : public Object {
    OBJECT_CLASS(ProgressActionTarget)
public:
    // Keeps the argument, so the test can tell which object was handed along with the action.
    void cancelImport(Object* argument) { received = argument; }
    Ref<Object> received;
};

// The kit's general page, added once to the shared window.
GeneralPreferencesPageController& generalPage()
{
    // The static is initialised on the first call only. The controller is shared by the whole
    // process, and adding the page again would give its pop-up a second entry.
    static Ref<GeneralPreferencesPageController> page = [] {
        auto made = GeneralPreferencesPageController::controller();
        PreferencesController::sharedController().addPage(made.get());
        return made;
    }();
    return *page;
}

} // namespace

// The method is registered under its selector name, which is how the panel's action finds it at
// run time.
DEFINE_CLASS(ProgressActionTarget, Object, c.method("cancelImport:", &ProgressActionTarget::cancelImport););

TEST(Preferences, LeavingTheWindowStoresWhatThePageShowsAndDefaultsReplaceTheUsersValues)
{
    desktopApplication();
    ScratchFolder home;
    // Home is redirected before any setting is touched, and both defaults are put aside after
    // that. Scopes end in reverse order, so the defaults are restored while the scratch folder is
    // still home.
    ScopedHome scopedHome(*home.path);
    ScopedUserDefault containerView("showContainerView", nullptr);
    ScopedUserDefault listView("showListView", nullptr);
    PreferencesController& preferences = PreferencesController::sharedController();
    GeneralPreferencesPageController& page = generalPage();
    // Runs after generalPage() has added the page, since the defaults registered here include the
    // page's own.
    preferences.registerDefaults();
    EXPECT_EQ(UserDefaults::standardUserDefaults().integerForKey(*"showListView"_s), 1) << "the page's default";

    ASSERT_EQ(preferences.popUp().numberOfItems(), preferences.numberOfPages());
    EXPECT_EQ(preferences.popUp().itemTitles().front()->utf8(), "General");
    preferences.showMainWin(nullptr);
    // Becoming the key window is reported by the window system, so the test waits for it; that is
    // also the moment when the controls take up the defaults.
    ASSERT_TRUE(runUntil([&] { return preferences.mainWin().isKeyWindow(); }));
    ASSERT_EQ(preferences.box().subviews().size(), 1u);
    EXPECT_EQ(preferences.box().subviews().front().get(), page.pageView()) << "the first page is shown";
    EXPECT_EQ(page.containerViewCell().state(), 0);
    EXPECT_EQ(page.listViewCell().state(), 1) << "the controls show the defaults when the window becomes key";

    // The clicks turn the cells from 0 to 1 and from 1 to 0. Showing another window then takes the
    // key status away, and that is what stores the values.
    page.containerViewCell().performClick(nullptr);
    page.listViewCell().performClick(nullptr);
    auto other = makeShownWindow(makeRect(600, 100, 200, 100));
    ASSERT_TRUE(runUntil([&] { return other->isKeyWindow(); }));
    EXPECT_EQ(UserDefaults::standardUserDefaults().integerForKey(*"showContainerView"_s), 1);
    EXPECT_EQ(UserDefaults::standardUserDefaults().integerForKey(*"showListView"_s), 0);
    // Reads the settings file afresh, so the checks see what was written and not the values in
    // memory.
    auto stored = SRUserDefaults::withFile(*SRUserDefaults::processFilePath());
    EXPECT_EQ(stored->integerForKey(*"showContainerView"_s), 1) << "leaving the window writes the settings file";
    EXPECT_EQ(stored->integerForKey(*"showListView"_s), 0);
    // A missing key would also read as 0, so this proves that the 0 was really stored.
    EXPECT_TRUE(stored->objectForKey(*"showListView"_s));

    // Puts both values back to the page's defaults, 0 and 1, in the defaults and in the controls.
    preferences.setDefaults(nullptr);
    EXPECT_EQ(UserDefaults::standardUserDefaults().integerForKey(*"showContainerView"_s), 0) << "the user's value is replaced";
    EXPECT_EQ(UserDefaults::standardUserDefaults().integerForKey(*"showListView"_s), 1);
    EXPECT_EQ(page.containerViewCell().state(), 0) << "and the controls show it";
    EXPECT_EQ(page.listViewCell().state(), 1);

    preferences.popUp().selectItemAtIndex(7);
    // Sends the pop-up as the sender, as a choice by the user would.
    preferences.setContents(&preferences.popUp());
    EXPECT_EQ(preferences.box().subviews().front().get(), page.pageView()) << "an index outside the pages changes nothing";
    // The preferences window belongs to the shared controller and outlives the test, so it is
    // hidden again.
    preferences.mainWin().orderOut(nullptr);
    other->orderOut(nullptr);
}

TEST(ProgressPanel, ShowsItsMessageAndCancelTellsTheObservers)
{
    desktopApplication();
    ProgressIndicatorController& progress = ProgressIndicatorController::sharedController();
    progress.setTitle("Sales"_s.get());
    progress.orderFront();
    EXPECT_TRUE(progress.panel().isVisible());
    EXPECT_TRUE(progress.indicator().isAnimating());
    EXPECT_EQ(progress.cancelButton().title()->utf8(), "Cancel");

    progress.setMessageDisplay("Waiting for Sales"_s.get(), true);
    EXPECT_EQ(progress.messageField().stringValue()->utf8(), "Waiting for Sales");
    EXPECT_FALSE(progress.cancelButton().isEnabled()) << "a message on display greys Cancel out";
    EXPECT_TRUE(progress.indicator().isAnimating());
    // An ordinary message ends the display state and makes Cancel available again, which the click
    // further down needs.
    progress.setMessage("Importing"_s.get());
    EXPECT_TRUE(progress.cancelButton().isEnabled());

    int cancels = 0;
    {
        // The token ends the observation with this block, so the closure does not outlive its
        // reference to the counter.
        auto token = NotificationCenter::defaultCenter().observe(&ProgressIndicatorCancelNotification, &progress, [&](Notification&) { ++cancels; });
        progress.cancelButton().performClick(nullptr);
    }
    EXPECT_EQ(cancels, 1);

    auto target = make<ProgressActionTarget>();
    progress.setTarget(target.get());
    // Target and selector together make the action; performAction sends the selector to the target
    // with the given argument.
    progress.setSelector(Selector("cancelImport:"));
    progress.performAction(&progress);
    EXPECT_EQ(target->received.get(), &progress);
    // The controller is shared and outlives the local target, so it is detached here.
    progress.setTarget(nullptr);

    progress.hide();
    EXPECT_FALSE(progress.panel().isVisible());
    EXPECT_FALSE(progress.indicator().isAnimating());
}

TEST(DesktopMessages, AToolKeepsMessagesInTheBufferAndAnswersQuestionsWithTheFirstButton)
{
    desktopApplication();
    // The buffer is shared by the process, so anything an earlier test left is removed before the
    // message is compared.
    SRErrorManager::clear();
    SRErrorManagerExtension::desktopOutputMessage(*"The database Sales did not stop."_s);
    EXPECT_EQ(SRErrorManager::message()->utf8(), "The database Sales did not stop.");
    EXPECT_EQ(visiblePushButtons().size(), 0u) << "no alert";

    // With immediate raising off, the question's text stays readable through errorMessage. The
    // switch is shared as well and is turned on again at the end.
    SRErrorManager::setRaiseImmediately(false);
    // Nobody is there to answer, so the call returns at once with 1, the first button.
    EXPECT_EQ(SRErrorManagerExtension::alertMessage(*"Replace the file?"_s, false), 1);
    EXPECT_EQ(SRErrorManager::errorMessage()->utf8(), "Replace the file?");
    SRErrorManager::setRaiseImmediately(true);
}
