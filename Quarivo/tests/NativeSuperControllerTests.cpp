// The base of the business form controllers on a real SQLite file: building a form's window for
// the current user from the grants, and opening another form to talk to its controller.

#include "Quarivo/tests/FormWindowsTestSupport.h"

#include "Entavo/ChangePropagation/OVApplicationContext.h"
#include "Entavo/DatabaseContexts/OVDatabaseConnection.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Gui/Application/Application.h"
#include "Platform/Gui/Windows/Window.h"
#include "Quarivo/FormWindows/FBMarkupController.h"
#include "Quarivo/FormWindows/NativeSuperController.h"

namespace {

// Builds form windows through NativeSuperController under different grants and users, then lets
// one form reach another form's controller. The fixture's services supply the grants and the
// application context, so they must be set before a window is asked for. The access level of the
// window's editing context tells which grant won, and a refused window is null and comes with one
// beep. In the last test the way to the other form leads through a form manager or a session
// controller.
class NativeSuperControllerTest : public FormWindowsTest {
protected:
    // The window the controller builds for the form, kept to the end of the test.
    Ref<FBMarkupController> built(const char* identifier, const char* windowTitle = nullptr)
    {
        // Stays empty when no title is given, which leaves the window with the form row's menu
        // name.
        auto userInfo = MutableDictionary::dictionary();
        if (windowTitle)
            userInfo->setObjectForKey(text(windowTitle).get(), "windowTitle");
        auto window = controller->createWindowControllerForIdentifierUserInfo(text(identifier).get(), userInfo.get());
        // A refused form stays null through the cast and keep(), so the tests can check the result
        // directly.
        return keep(Ref<FBMarkupController>(as<FBMarkupController>(window.get())));
    }
    static std::string titleOf(FBMarkupController& window) { return textOfValue(window.mainWin()->title().get()); }

    // GoogleTest makes a new fixture object for each test, so each one starts with a fresh
    // controller.
    Ref<NativeSuperController> controller = make<NativeSuperController>();
};

TEST_F(NativeSuperControllerTest, AFormOpensAtTheHighestOfTheUsersGrantsOnItsOwnFormContext)
{
    // F-COMPANIES has levels 1 and 2, so 2 is expected. F-PERSONS has only 1, which shows that the
    // highest level is sought per form and not over the whole list.
    services.grants = Array::withObjects({grant("F-COMPANIES", 1), grant("F-PERSONS", 1), grant("F-COMPANIES", 2)});
    auto window = built("F-COMPANIES");
    ASSERT_TRUE(window);
    EXPECT_EQ(window->editingContext()->accesslevel(), 2);
    EXPECT_TRUE(window->editingContext()->isFormContext());
    EXPECT_EQ(titleOf(*window), "Companies") << "the form row's menu name";
    EXPECT_TRUE(as<CompaniesTestController>(window->filesOwner()));

    auto persons = built("F-PERSONS", "People");
    ASSERT_TRUE(persons);
    EXPECT_EQ(persons->editingContext()->accesslevel(), 1);
    EXPECT_EQ(titleOf(*persons), "People") << "a title in the user info replaces the menu name";

    auto beeps = Application::beepCount();
    // The form exists, as the next test opens it, so the missing grant is what refuses it here.
    EXPECT_FALSE(built("F-DIRECTORY")) << "no grant for the form";
    EXPECT_EQ(Application::beepCount(), beeps + 1);
}

TEST_F(NativeSuperControllerTest, WithoutGrantsOnlyTheSuperUserOpensFormsAtLevelTwo)
{
    // An empty list is a case of its own: with no grants at all, who the user is decides.
    services.grants = Array::array();
    auto window = built("F-DIRECTORY");
    ASSERT_TRUE(window) << "ROOT opens any form";
    EXPECT_EQ(window->editingContext()->accesslevel(), 2);
    EXPECT_EQ(titleOf(*window), "Directory");

    auto beeps = Application::beepCount();
    EXPECT_FALSE(built("F-UNKNOWN")) << "no such form";
    EXPECT_EQ(Application::beepCount(), beeps + 1);

    auto clerk = logOnAs("clerk");
    ASSERT_TRUE(clerk);
    // The user is found through the application context, so putting in the clerk's changes who is
    // asking.
    services.context = static_cast<OVApplicationContext*>(clerk->editingContext());
    EXPECT_FALSE(built("F-DIRECTORY")) << "anyone else needs a grant";
    // Counted from before the unknown form, so this refusal adds the second beep.
    EXPECT_EQ(Application::beepCount(), beeps + 2);
    // Put back before the clerk's connection, a local, is released, so that the services do not
    // keep its context.
    services.context = &applicationContext();
}

// A session controller that lists one open window.
class OneWindowSession : public FBSessionControllerProtocol {
public:
    FBWindowController* controllerForFormWithIdentifier(const String& identifier) override
    {
        return identifier.isEqualToASCII("F-COMPANIES") ? window : nullptr;
    }
    bool formWithIdentifierIsOpen(const String& identifier) override { return window && identifier.isEqualToASCII("F-COMPANIES"); }
    // Borrowed, and null until a test sets it; a null window counts as not open.
    FBWindowController* window = nullptr;
};

TEST_F(NativeSuperControllerTest, AnotherFormIsOpenedOrBroughtForwardAndAnswersItsController)
{
    // With no grants ROOT may open any known form, so this test is only about finding and opening.
    services.grants = Array::array();
    auto manager = make<SRFormManager>();
    manager->setFormManagerClient(controller.get());
    auto business = make<NativeSuperController>();
    EXPECT_FALSE(business->filesOwnerForIdentifier(*text("F-COMPANIES"))) << "neither session nor form manager";
    business->setFormManager(manager.get());
    EXPECT_FALSE(business->formWithIdentifierIsOpen(*text("F-COMPANIES"))) << "no session controller in a markup window";

    auto* owner = as<CompaniesTestController>(business->filesOwnerForIdentifier(*text("F-COMPANIES")));
    ASSERT_TRUE(owner);
    auto* window = owner->formController();
    ASSERT_TRUE(window) << "the new form's controller knows its window";
    EXPECT_EQ(owner->formManager(), manager.get()) << "and the form manager it was opened with";
    EXPECT_TRUE(window->mainWin()->isVisible());
    // Hidden on purpose, so that the next call has to bring the window forward.
    window->mainWin()->orderOut(nullptr);

    EXPECT_EQ(business->filesOwnerForIdentifier(*text("F-COMPANIES")), owner) << "an open form answers its existing controller";
    EXPECT_TRUE(window->mainWin()->isVisible()) << "brought forward";
    // Still one window: the second request opened nothing new.
    EXPECT_EQ(manager->numberOfWindowControllers(), 1u);
    EXPECT_FALSE(business->filesOwnerForIdentifier(*text("F-UNKNOWN")));

    OneWindowSession session;
    session.window = window;
    // This form gets a session controller but no form manager, so its answers can only come from
    // the session's window.
    auto carrierForm = make<NativeSuperController>();
    carrierForm->setSessionController(&session);
    EXPECT_TRUE(carrierForm->formWithIdentifierIsOpen(*text("F-COMPANIES")));
    EXPECT_EQ(carrierForm->filesOwnerForIdentifier(*text("F-COMPANIES")), owner) << "the session's window first";

    // Comes last because window, owner and the session's pointer must not be used once the manager
    // has let the form go.
    manager->closeForms();
    EXPECT_EQ(manager->numberOfWindowControllers(), 0u);
}

} // namespace
