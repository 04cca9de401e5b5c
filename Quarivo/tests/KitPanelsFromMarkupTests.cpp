// The application kit's shared panels as the form engine builds them from its markup documents
// and form descriptions, in offscreen windows.

#include "Quarivo/Panels/MarkupKitPanels.h"
#include "Quarivo/tests/FormViewsTestSupport.h"
#include "Quarivo/tests/PanelsTestSupport.h"

#include "Appterra/Connections/FBLogOnPanel.h"
#include "Appterra/Desktop/Panels/ConnectController.h"
#include "Appterra/Desktop/Panels/FBSelectDatabaseController.h"
#include "Appterra/Desktop/Panels/GetExecPasswordController.h"
#include "Appterra/Desktop/Panels/PreferencesController.h"
#include "Appterra/Desktop/Panels/ProgressIndicatorController.h"
#include "Baserik/Translations/SRInfoCenter.h"
#include "Baserik/tests/ScopedUserDefault.h"
#include "Facetta/Browser/GSBrowser.h"
#include "Facetta/Controls/GSChoiceControls.h"
#include "Facetta/Controls/GSTextField.h"
#include "Facetta/Desktop/GSMarkupBundleLoading.h"
#include "Facetta/LayoutViews/GSBox.h"
#include "Facetta/LayoutViews/GSBoxView.h"
#include "Facetta/Markup/GSMarkupCarrier.h"
#include "Facetta/Windows/GSWindow.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Values/String.h"
#include "Platform/Graphics/Fonts/Font.h"
#include "Platform/Gui/Containers/ScrollView.h"
#include "Platform/Gui/Controls/ComboBox.h"
#include "Platform/Gui/Controls/FieldEditor.h"
#include "Platform/Gui/Controls/ImageView.h"
#include "Platform/Gui/Controls/PopUpButton.h"
#include "Platform/Gui/Controls/TextField.h"
#include "Platform/Gui/Lists/Browser.h"
#include "Platform/Gui/Menus/MenuItem.h"
#include "Platform/Gui/Windows/Panel.h"
#include "Platform/Gui/Windows/Window.h"
#include "Platform/Gui/Windows/WindowDelegate.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

// A preferences page that shows a view of its own.
class PreferencesTestPage : public Object, public PreferencesPageProtocol {
    OBJECT_CLASS(PreferencesTestPage)
public:
    // The view is made once with a fixed 300 by 120 frame and kept by the page, so pageView()
    // returns the same pointer each time. The preferences test relies on that when it compares it
    // with the box's client view.
    explicit PreferencesTestPage(const char* title = "") : title_(String::withUTF8(title)), view_(make<View>(makeRect(0, 0, 300, 120))) {}
    Ref<String> title() override { return title_; }
    View* pageView() override { return view_.get(); }

private:
    Ref<String> title_;
    Ref<View> view_;
};

// The shared preferences window with two test pages, added once.
PreferencesController& preferencesWithTwoPages(std::vector<Ref<PreferencesTestPage>>& pages)
{
    // A function-local static is initialised on the first call only. The pages therefore join the
    // shared controller once per process, however many tests ask for them, and the references held
    // here keep them alive until the program ends.
    static std::vector<Ref<PreferencesTestPage>> added = [] {
        std::vector<Ref<PreferencesTestPage>> made {make<PreferencesTestPage>("First Test Page"), make<PreferencesTestPage>("Second Test Page")};
        for (const auto& page : made)
            PreferencesController::sharedController().addPage(page.get());
        return made;
    }();
    // Whatever the caller had in the vector is replaced by the same two pages in the order they
    // were added.
    pages = added;
    return PreferencesController::sharedController();
}

// Searches depth first and tests the view itself before its subviews, so the outermost scroll view
// on the first matching branch is returned. Without a match the result is null, which the progress
// test uses to show that the view is gone.
ScrollView* scrollViewIn(View& view)
{
    if (auto* scrollView = as<ScrollView>(&view))
        return scrollView;
    for (const auto& subview : view.subviews())
        if (ScrollView* found = scrollViewIn(*subview))
            return found;
    return nullptr;
}

// The connect panel with fresh presets, installed as the kit's log-on panel while the test runs.
class ConnectPanelFromMarkupTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ensureQuarivo();
        // These presets are what later checks read back: "shop" is the database expected after
        // each log-on. The two calls that follow clear the forced and the default user, so no name
        // comes from an earlier test.
        connect.setHostDatabasePort("localhost"_s.get(), "shop"_s.get(), nullptr);
        connect.setForcedUser(nullptr);
        connect.setDefaultUser(nullptr);
        setLogOnPanel(&connect);
    }
    // The log-on panel is global state, so it is reset after each test and later tests do not find
    // this controller installed.
    void TearDown() override { setLogOnPanel(nullptr); }

    ConnectController& connect = ConnectController::controller();
    // Both defaults are overridden with no value for as long as the fixture lives, so names
    // remembered on the machine cannot reach the user name box.
    ScopedUserDefault users {"users", nullptr};
    ScopedUserDefault lastUser {"lastUser", nullptr};
};

} // namespace

// The definition stands outside the unnamed namespace and repeats the protocol for the runtime
// class, beside the C++ base class that already names it.
DEFINE_CLASS(PreferencesTestPage, Object, c.adopts<PreferencesPageProtocol>(););

TEST_F(ConnectPanelFromMarkupTest, HasTheOutletsOfItsDocumentWithTheActionsWired)
{
    // as<> gives null for an object of another class, so these checks tell the Facetta subclasses
    // apart from the plain platform controls that the accessors are declared to return.
    EXPECT_TRUE(as<GSPanel>(&connect.panel()));
    EXPECT_TRUE(as<GSComboBox>(&connect.userNameComboBox()));
    EXPECT_TRUE(as<GSSecureTextField>(&connect.userPasswordField()));
    EXPECT_TRUE(as<GSSecureTextField>(&connect.databasePasswordField()));
    for (TextField* field : {&connect.hostNameField(), &connect.useLabel(), &connect.databaseNamePortField(), &connect.adaptorNameField()})
        EXPECT_TRUE(as<GSTextField>(field));
    EXPECT_EQ(connect.okButton().title()->utf8(), "OK");
    PopUpButton& uses = connect.usePopUp();
    // The count must hold before the loop asks for items 0 to 2. Each item carries its own index
    // as its tag.
    ASSERT_EQ(uses.numberOfItems(), 3u);
    for (int tag = 0; tag < 3; ++tag)
        EXPECT_EQ(uses.itemAtIndex(size_t(tag))->tag(), tag);

    connect.seedFieldsWithValues();
    EXPECT_EQ(connect.useLabel().stringValue()->utf8(), "Database Name");
    // nativeChose stands for a person's choice and triggers the pop-up's action. The changed label
    // proves the wiring, and the database field is expected empty after the switch.
    uses.nativeChose(2);
    EXPECT_EQ(connect.useLabel().stringValue()->utf8(), "Filesystem Path") << "choosing a use reaches usePopUpClicked:";
    EXPECT_EQ(connect.databaseNamePortField().stringValue()->utf8(), "");
}

// The texts the view's tree shows: labels, field texts and pop-up titles.
void collectShownTexts(View& view, std::vector<std::string>& texts)
{
    // A hidden view ends the walk for its whole branch, so text below a hidden container is not
    // counted either.
    if (view.isHidden())
        return;
    // A pop-up contributes just the title of its selected item. The titles of the other choices
    // stay out of the list.
    if (auto* popUp = as<PopUpButton>(&view))
        texts.push_back(popUp->titleOfSelectedItem()->utf8());
    else if (auto* field = as<TextField>(&view))
        texts.push_back(field->stringValue()->utf8());
    for (const Ref<View>& subview : view.subviews())
        collectShownTexts(*subview, texts);
}

TEST_F(ConnectPanelFromMarkupTest, ShowsTheCaptionOfTheDatabaseFieldOnce)
{
    connect.seedFieldsWithValues();
    std::vector<std::string> texts;
    collectShownTexts(*connect.panel().contentView(), texts);
    // The label still holds the same string, as the next check shows, so a visible label would
    // raise this count to two.
    EXPECT_EQ(std::count(texts.begin(), texts.end(), "Database Name"), 1) << "the pop-up names the field";
    EXPECT_EQ(connect.useLabel().stringValue()->utf8(), "Database Name") << "the label still follows the pop-up";
}

// The field that has the keyboard: the control its field editor edits, or the first responder.
Object* focusedControl(Window& window)
{
    // While a text field is being edited, the first responder is the field editor and not the
    // field. Mapping it back to the edited control lets the Tab test compare against the panel's
    // own fields.
    if (auto* editor = as<FieldEditor>(window.firstResponder()))
        return editor->editedControl();
    return window.firstResponder();
}

TEST_F(ConnectPanelFromMarkupTest, TabCyclesThroughEveryFieldAndReturnsToTheFirst)
{
    connect.seedFieldsWithValues();
    Window& window = connect.panel();
    window.makeKeyAndOrderFront(nullptr);
    // The loop below starts after this control, so the first Tab is expected to land on the
    // password field.
    window.makeFirstResponder(&connect.userNameComboBox());
    // Six different fields take part. The sixth Tab returns to the user name box and the seventh
    // reaches the password field again, which shows that the cycle goes on instead of stopping at
    // its start.
    const std::vector<Object*> loop {&connect.userPasswordField(), &connect.hostNameField(), &connect.databaseNamePortField(),
        &connect.databasePasswordField(), &connect.adaptorNameField(), &connect.userNameComboBox(), &connect.userPasswordField()};
    for (size_t step = 0; step < loop.size(); ++step) {
        pressKey(window, Qt::Key_Tab);
        EXPECT_EQ(focusedControl(window), loop[step]) << "Tab number " << step + 1;
    }
    // After seven Tabs the password field has the focus. The two posted events together make one
    // step back, to the user name box; two steps would end on the adaptor field.
    postKey(window, Qt::Key_Backtab, Qt::ShiftModifier);
    postKey(window, Qt::Key_Backtab, Qt::ShiftModifier, {}, true);
    deliverPostedInput();
    EXPECT_EQ(focusedControl(window), &connect.userNameComboBox()) << "Shift-Tab goes back";
    EXPECT_TRUE(window.isVisible()) << "Tab confirms nothing";
    // The panel belongs to the shared controller and outlives this test, so it is taken off the
    // screen here.
    window.orderOut(nullptr);
}

TEST_F(ConnectPanelFromMarkupTest, ReturnInEachOfTheThreeFieldsConfirmsAndTheValuesReachTheLogOn)
{
    // The control is looked up through a function when the panel is already running, and the name
    // only labels failures.
    struct Case {
        const char* field;
        Control* (*control)(ConnectController&);
    };
    const Case cases[] = {
        {"user name", [](ConnectController& panel) -> Control* { return &panel.userNameComboBox(); }},
        {"password", [](ConnectController& panel) -> Control* { return &panel.userPasswordField(); }},
        {"database password", [](ConnectController& panel) -> Control* { return &panel.databasePasswordField(); }},
    };
    for (const Case& each : cases) {
        FBLogOnPanel* logOn = logOnPanel();
        // The cast turns the controller's address into that of its FBLogOnPanel base, so both
        // sides compare as the same pointer type.
        ASSERT_EQ(logOn, static_cast<FBLogOnPanel*>(&connect));
        // The answer is set up before runModal, because that call returns only once the panel has
        // been confirmed or cancelled. The function given here types and presses Return while the
        // panel is up.
        ModalAnswer answer([&] {
            Window& window = connect.panel();
            connect.userNameComboBox().setStringValue(*"anna"_s);
            window.makeFirstResponder(&connect.userPasswordField());
            postText(window, "geheim");
            // Posted text goes to whatever has the focus when it is delivered. Delivering it
            // before the first responder changes keeps each password in its own field.
            deliverPostedInput();
            window.makeFirstResponder(&connect.databasePasswordField());
            postText(window, "schluessel");
            deliverPostedInput();
            // Everything is filled in by now, so the three cases differ only in the field that
            // holds the focus when Return is pressed.
            window.makeFirstResponder(each.control(connect));
            pressKey(window, Qt::Key_Return);
        });
        EXPECT_TRUE(logOn->runModal()) << each.field;
        EXPECT_FALSE(connect.panel().isVisible()) << each.field;
        // The name set as "anna" comes back in capitals, while both passwords keep the case in
        // which they were typed.
        EXPECT_EQ(logOn->username()->utf8(), "ANNA") << each.field;
        EXPECT_EQ(logOn->password()->utf8(), "geheim") << each.field;
        EXPECT_EQ(logOn->databasePassword()->utf8(), "schluessel") << each.field;
        EXPECT_EQ(connect.database()->utf8(), "shop") << each.field;
    }
}

TEST(KitPanelsFromMarkup, ThePreferencesWindowShowsTheChosenPageAndIgnoresNoSelection)
{
    ensureQuarivo();
    std::vector<Ref<PreferencesTestPage>> pages;
    PreferencesController& preferences = preferencesWithTwoPages(pages);
    ASSERT_TRUE(as<GSWindow>(&preferences.mainWin()));
    auto* box = as<GSBox>(&preferences.box());
    ASSERT_TRUE(box);
    EXPECT_EQ(preferences.mainWin().windowDelegate(), static_cast<WindowDelegate*>(&preferences));
    // Other tests of this program may have added pages of their own before.
    ASSERT_EQ(preferences.popUp().itemTitles().size(), preferences.numberOfPages()) << "the selector lists the pages and nothing else";
    // Pages are looked up by identity and not assumed to start at index 0, since the controller is
    // shared and may hold others before these two.
    const size_t first = preferences.pages().indexOfObjectIdenticalTo(pages[0].get());
    // The index has to lie inside the page list before it serves as an item position in the
    // selector.
    ASSERT_LT(first, preferences.numberOfPages());

    preferences.showMainWin(nullptr);
    preferences.popUp().nativeChose(first);
    EXPECT_EQ(box->clientView(), pages[0]->pageView());
    // The next index is the second test page, because preferencesWithTwoPages adds the two
    // directly after each other.
    preferences.popUp().nativeChose(first + 1);
    EXPECT_EQ(box->clientView(), pages[1]->pageView()) << "choosing a page shows it in the box";
    EXPECT_TRUE(runUntil([&] { return preferences.mainWin().isVisible(); }));

    // Selecting in code is followed by an explicit setContents call with the pop-up as sender,
    // which is how the controller comes to see a selector with nothing chosen.
    preferences.popUp().selectItemAtIndex(NotFound);
    preferences.setContents(&preferences.popUp());
    EXPECT_EQ(box->clientView(), pages[1]->pageView()) << "no selection changes nothing";
    preferences.mainWin().orderOut(nullptr);
}

TEST(KitPanelsFromMarkup, TheProgressIndicatorTakesTheScrollViewsPlaceAndCancelIsTranslated)
{
    ensureQuarivo();
    ProgressIndicatorController& progress = ProgressIndicatorController::sharedController();
    // Built again while the translations are German.
    SRInfoCenter& center = SRInfoCenter::infoCenter();
    // The reference keeps the present dictionary alive while the German one takes its place, so it
    // can be put back afterwards.
    Ref<Dictionary> language = center.languageDic();
    auto german = MutableDictionary::dictionary();
    german->setObjectForKey("Abbrechen"_s.get(), "Cancel");
    center.setLanguageDic(german.get());
    installMarkupPanels();
    // The old translations return before anything is checked. That the button still reads
    // "Abbrechen" further down shows that its title is fixed while the panel is built. No
    // assertion stands between the swap and this line, so a failure cannot leave German behind.
    center.setLanguageDic(language.get());

    Window& panel = progress.panel();
    ASSERT_TRUE(as<GSPanel>(&panel));
    EXPECT_FALSE(scrollViewIn(*panel.contentView())) << "the scroll view is gone";
    EXPECT_EQ(progress.indicator().window(), &panel);
    EXPECT_TRUE(as<GSBoxView>(progress.indicator().superview())) << "the indicator sits in the scroll view's box entry";

    Object owner;
    // The controller's own panel no longer has a scroll view to measure, so the form is loaded a
    // second time, with a plain object as owner, to learn which frame it gives that view.
    Ref<GSMarkupCarrier> form = loadSmibNamed(*"ProgressIndicator"_s, &owner);
    auto* formWindow = form ? as<Window>(form->rootWindow()) : nullptr;
    // Each step yields null when the one before it did, so the single assertion below covers a
    // missing form, window or scroll view.
    ScrollView* place = formWindow ? scrollViewIn(*formWindow->contentView()) : nullptr;
    ASSERT_TRUE(place);
    EXPECT_EQ(progress.indicator().frame(), place->frame()) << "at the frame the form gives the scroll view";
    // The size is copied while the form is still up, because the scroll view belongs to it and
    // must not be used after the shutdown below.
    const Size placeSize = place->frame().size;
    form->shutdown();

    EXPECT_EQ(progress.cancelButton().title()->utf8(), "Abbrechen");
    progress.setMessage("Loading"_s.get());
    progress.orderFront();
    EXPECT_TRUE(panel.isVisible());
    EXPECT_TRUE(progress.indicator().isAnimating());
    EXPECT_EQ(progress.messageField().stringValue()->utf8(), "Loading");
    // Laid out again on screen, the bar keeps its place and the message its line's width.
    EXPECT_EQ(progress.indicator().frame().size, placeSize);
    // The message may be wider than the bar but not narrower, so a text is not squeezed when the
    // panel is laid out again on screen.
    EXPECT_GE(progress.messageField().frame().size.width, placeSize.width);
    progress.hide();
    EXPECT_FALSE(panel.isVisible());
}

TEST(KitPanelsFromMarkup, TheDatabaseChooserIsTheControllersBrowserOfItsDocument)
{
    ensureQuarivo();
    FBSelectDatabaseController& chooser = FBSelectDatabaseController::controller();
    ASSERT_TRUE(as<GSPanel>(&chooser.panel()));
    auto* browser = as<GSBrowser>(&chooser.browser());
    ASSERT_TRUE(browser);
    // Delegate, target and both selectors must lead to the same controller: the delegate role and
    // the single and double clicks all end there.
    EXPECT_EQ(browser->delegate(), &chooser);
    EXPECT_EQ(browser->target(), &chooser);
    EXPECT_EQ(browser->action(), Selector("browserHit:"));
    EXPECT_EQ(browser->doubleAction(), Selector("browserDoubleClicked:"));
    EXPECT_FALSE(browser->allowsEmptySelection());
    EXPECT_EQ(browser->cellPrototype()->font()->pointSize(), 12);
    EXPECT_EQ(chooser.hostNameField().delegate(), &chooser);
}

TEST(KitPanelsFromMarkup, TheExecPasswordPanelHidesWhatIsTypedAndReturnInThePasswordConfirms)
{
    ensureQuarivo();
    GetExecPasswordController& panel = GetExecPasswordController::controller();
    ASSERT_TRUE(as<GSPanel>(&panel.panel()));
    EXPECT_EQ(panel.panel().title()->utf8(), "Exec Service Password");
    ASSERT_TRUE(as<GSSecureTextField>(&panel.passwordField()));
    // The first flag says how the panel is answered, by Return or by Cancel, and the second what
    // runModalForHost must then return.
    struct Case {
        bool confirm;
        bool confirmed;
    };
    for (const Case& each : {Case {true, true}, Case {false, false}}) {
        ModalAnswer answer([&] {
            Window& window = panel.panel();
            EXPECT_EQ(panel.hostField().stringValue()->utf8(), "db.example");
            // An editor already open in the field means that typing works straight after the panel
            // opens. That is why the text below is posted without choosing a first responder.
            EXPECT_TRUE(panel.passwordField().currentEditor()) << "the password is typed at once";
            postText(window, "exec-geheim");
            deliverPostedInput();
            if (each.confirm)
                pressKey(window, Qt::Key_Return);
            else
                panel.cancelButton().performClick(nullptr);
        });
        EXPECT_EQ(panel.runModalForHost("db.example"_s.get()), each.confirmed);
        EXPECT_FALSE(panel.panel().isVisible());
        // The password is compared only after a confirmed run; nothing is asserted about what a
        // cancelled one leaves behind.
        if (each.confirmed)
            EXPECT_EQ(panel.password()->utf8(), "exec-geheim");
    }
}

TEST(KitPanelsFromMarkup, AConstructionThatLeavesOutletsUnsetGivesWayToTheKitsOwn)
{
    ensureQuarivo();
    // This construction returns an object but sets none of the controller's outlets, which is the
    // condition for falling back to the panel built in code.
    ConnectController::setMarkupConstruction([](ConnectController&) -> Ref<Object> { return make<Object>(); });
    ConnectController& connect = ConnectController::controller();
    // The fallback is a Panel but not a GSPanel, and this pair of checks tells the two
    // constructions apart.
    EXPECT_FALSE(as<GSPanel>(&connect.panel())) << "built in code";
    EXPECT_TRUE(as<Panel>(&connect.panel()));
    EXPECT_EQ(connect.userPasswordField().target(), &connect) << "and wired like the markup panel";
    // Puts the markup construction back for later tests. The controller reference stays the same,
    // but panel() now gives a different window, so no panel pointer should be kept across this
    // call.
    installMarkupPanels();
    EXPECT_TRUE(as<GSPanel>(&connect.panel()));
}
