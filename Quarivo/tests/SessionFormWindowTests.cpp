// Sessions opening the designer's window of a form by class name: the kind a model editor names.

#include "Appterra/Databases/FBDatabaseController.h"
#include "Appterra/Desktop/Windows/FBWindowController.h"
#include "Desivo/Controllers/UIController.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Values/Number.h"
#include "Quarivo/Sessions/FBSessionController.h"
#include "Quarivo/tests/FormStoreTestSupport.h"

namespace {

// A designer form window as the session drives it, without a window of its own: it notes what the
// session tells it.
class SessionTestFormWindow : public FBWindowController {
    OBJECT_CLASS(SessionTestFormWindow)
public:
    // A plain pointer that does not keep the session alive; the test compares it with its own
    // session.
    void initWithSessionController(Object* session) { this->session = session; }
    void setAccesslevel(int level) { accesslevel = level; }
    // With no postponement the form is set while the window is being opened, so the test can read
    // form() right after asking for the controller.
    bool postponeSettingOfForm() { return false; }
    void setForm(UIForm* form) { form_ = form; }
    UIForm* form() const { return form_.get(); }
    // Counting instead of showing lets the test tell a window that was merely made from one that
    // was brought to the screen.
    void showMainWin() override { ++shown; }

    Object* session = nullptr;
    // Starts at a value that differs from the level expected later, so a session that does not set
    // the level is noticed.
    int accesslevel = -1;
    int shown = 0;

private:
    Ref<UIForm> form_;
};

// A session whose designer windows are those above.
class DesigningSession : public FBSessionController {
    OBJECT_CLASS(DesigningSession)
public:
    // The session finds the class by this name at run time, so it must match the name defined
    // below; a change in one place needs the other.
    Ref<String> formControllerClassName() const override { return "SessionTestFormWindow"_s; }
};

} // namespace

// Of these window methods showMainWin alone is marked as an override. The others are reached by
// the names registered here, so a misspelt one would compile and fail when the session calls it.
DEFINE_CLASS(SessionTestFormWindow, FBWindowController,
    c.method("initWithSessionController:", &SessionTestFormWindow::initWithSessionController);
    c.method("setAccesslevel:", &SessionTestFormWindow::setAccesslevel);
    c.method("postponeSettingOfForm", &SessionTestFormWindow::postponeSettingOfForm);
    c.method("setForm:", &SessionTestFormWindow::setForm);
    c.method("form", &SessionTestFormWindow::form););
DEFINE_CLASS(DesigningSession, FBSessionController, );

TEST_F(FormStoreTest, ASessionOpensTheDesignerWindowOfAFormOnceAndShowsFormsUsingAControllerClass)
{
    auto plain = formNamed("Orders", "Sales");
    auto scripted = formNamed("Letters", "Office");
    // A controller element with this class name makes "Letters" the one form that refers to
    // LetterLogic; "Orders" has none and must stay out of the search below.
    auto logic = make<UIController>();
    logic->setClassName(text("LetterLogic").get());
    scripted->addControl(logic.get());
    // Stored before the session reads its model, since the session gets its forms from the store's
    // file.
    store->setUIForms(*Array::withObjects({plain, scripted}));

    auto database = make<FBDatabaseController>();
    database->initWithConnectionDic(*formsConnection(folder), false);
    auto session = make<DesigningSession>();
    ASSERT_TRUE(session->initWithDatabaseController(*database, text("ROOT").get(), text("").get(), nullptr));
    session->setShowForms(true);
    ASSERT_TRUE(session->readModel());
    // The name "_system" is answered with ROOT, while another name comes back as it was given.
    EXPECT_EQ(textOfValue(session->validateLogin(text("_system").get()).get()), "ROOT");
    EXPECT_EQ(textOfValue(session->validateLogin(text("anna").get()).get()), "anna");

    auto* window = as<SessionTestFormWindow>(session->controllerForFormWithIdentifier(*plain->identifier()));
    ASSERT_TRUE(window);
    EXPECT_EQ(window->session, session.get());
    EXPECT_EQ(window->accesslevel, 2) << "ROOT's level";
    ASSERT_TRUE(window->form());
    EXPECT_TRUE(window->form()->identifier()->isEqualToString(plain->identifier()));
    EXPECT_EQ(window->windowManager(), session.get());
    EXPECT_TRUE(session->formWithIdentifierIsOpen(*plain->identifier()));
    EXPECT_FALSE(session->formWithIdentifierIsOpen(*scripted->identifier()));
    // Asking a second time gives the window already open, not another one for the same form.
    EXPECT_EQ(session->controllerForFormWithIdentifier(*plain->identifier()), window);

    session->openFormsReferencingClassName(*"LetterLogic"_s);
    // The count is checked first: with two controllers, the last is the one the search by class
    // name has just opened.
    ASSERT_EQ(session->numberOfWindowControllers(), 2u);
    auto* letters = as<SessionTestFormWindow>(session->windowControllers().lastObject());
    EXPECT_TRUE(letters->form()->identifier()->isEqualToString(scripted->identifier()));
    EXPECT_EQ(letters->shown, 1);
    // Asking for a controller opens the form without showing it. Opening by class name shows the
    // window, so the counts are 0 and 1.
    EXPECT_EQ(window->shown, 0);
    session->shutdown();
}
