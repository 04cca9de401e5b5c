// The carrier form window and its controller: the size a form opens at, resizing in both modes,
// the "PlugIn" submenu, the modes, edit tracking, saving and the close question, the boxes offered
// for an entity and the markup shown for inspection.

#include "Quarivo/tests/CarrierFormWindowsTestSupport.h"

#include "Appterra/Framework/AppterraResources.h"
#include "Baserik/Errors/SRErrorManager.h"
#include "Baserik/tests/LogCapture.h"
#include "Platform/Core/Files/FileManager.h"
#include "Platform/Gui/Application/Application.h"
#include "Platform/Gui/Menus/Menu.h"
#include "Platform/Gui/Menus/MenuItem.h"
#include "Platform/Gui/Windows/Screen.h"
#include "Platform/Gui/Private/QtGui.h"
#include "Platform/Gui/tests/GuiTestSupport.h"
#include "Platform/Gui/tests/WorkspaceTestSupport.h"
#include "Quarivo/CarrierForms/DataAccessController.h"

#include <QWidget>

#include <cmath>
#include <limits>
#include <sys/stat.h>

namespace {

// Stored form sizes are content sizes, so the frame's decoration has to be taken off before a
// window is compared with one.
Size contentSizeOf(Window& window) { return window.contentRectForFrame().size; }

// The desktop resizes the window's content to the size, as a person dragging its corner does; a
// shown widget hears of it at once.
void resizeByDesktop(Window& window, Size size)
{
    // The resize goes to the Qt widget and not through the Window's own setters, so it takes the
    // path of a resize that comes from outside. The casts cut off fractions, so whole numbers are
    // needed for an exact comparison afterwards.
    QWidget* top = topLevelWidgetOfWindow(window);
    top->resize(static_cast<int>(size.width), static_cast<int>(size.height));
}

// The main menu of the test: an application menu and, when asked, an empty "PlugIn" item.
struct MainMenu {
    // Installs the menu at once, so an instance has to exist before the window becomes key and
    // looks for the "PlugIn" item.
    explicit MainMenu(bool withPlugIn)
    {
        menu = make<Menu>(*"Main"_s);
        menu->addItem(*make<MenuItem>(*"Tessarine"_s, std::nullopt, *""_s));
        if (withPlugIn)
            menu->addItem(*make<MenuItem>(*"PlugIn"_s, std::nullopt, *""_s));
        // The menu in place is held before it is replaced, which lets the destructor put it back.
        // Instances must therefore end in the reverse order of their making.
        previous = Application::sharedApplication().mainMenu();
        Application::sharedApplication().setMainMenu(menu.get());
    }
    ~MainMenu() { Application::sharedApplication().setMainMenu(previous.get()); }
    Ref<Menu> menu;
    Ref<Menu> previous;
};

} // namespace

TEST_F(CarrierFormWindowTest, AFormOpensAtItsStoredSizeUnmarkedAndAnUnusableSizeOpensSanelyWithoutBeingStored)
{
    auto form = newForm("Persons", makeSize(400, 250));
    auto controller = openForm(*form);
    EXPECT_EQ(contentSizeOf(*controller->mainWin()), makeSize(400, 250));
    EXPECT_FALSE(controller->hasChanges());
    EXPECT_FALSE(form->isFormEdited());
    // The minimum belongs to the window and is smaller than the form's stored 400 x 250, so it
    // does not disturb the opening size.
    EXPECT_EQ(controller->mainWin()->minSize(), makeSize(235, 100));
    EXPECT_EQ(controller->mainWin()->styleMask(), 15u);

    // The largest content that fits the screen under the same style mask, 15, that the form window
    // has. Measuring it here keeps the expected values right on a screen of any size.
    const Size visible = Window::contentRectForFrameRect(Screen::mainScreen()->visibleFrame(), 15).size;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double infinite = std::numeric_limits<double>::infinity();
    struct Case {
        Size stored;
        Size opened;
    };
    // A dimension that is not finite or not positive discards both: 400 x infinite opens at 300 x
    // 200, not at 400 x 200. A dimension that is merely too large is cut alone, so 1e6 x 250 keeps
    // its height of 250. The last row takes the minimum because a small test screen may not hold
    // 640 x 480.
    const Case cases[] = {
        {makeSize(nan, 250), makeSize(300, 200)},
        {makeSize(400, infinite), makeSize(300, 200)},
        {makeSize(-5, 250), makeSize(300, 200)},
        {makeSize(400, 0), makeSize(300, 200)},
        {makeSize(1e6, 250), makeSize(visible.width, 250)},
        {makeSize(400, 1e6), makeSize(400, visible.height)},
        {makeSize(640, 480), makeSize(std::min(640.0, visible.width), std::min(480.0, visible.height))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.stored.width) + " x " + std::to_string(c.stored.height));
        EXPECT_EQ(FBFormController::openingContentSize(c.stored, 15), c.opened);
    }

    auto broken = newForm("Broken", makeSize(nan, -1));
    auto brokenWindow = openForm(*broken);
    EXPECT_EQ(contentSizeOf(*brokenWindow->mainWin()), makeSize(300, 200));
    // NaN is unequal to itself, so isnan is the check that works here; comparing the size with the
    // stored one would fail even when nothing had changed.
    EXPECT_TRUE(std::isnan(broken->size().width)) << "the stored size is left as it was";
    EXPECT_FALSE(brokenWindow->hasChanges());
}

TEST_F(CarrierFormWindowTest, DataModeKeepsTheSizeAndDesignModeStoresAResizeOnlyAfterATenthOfASecond)
{
    session->setShowForms(true);
    auto dataForm = newForm("Data", makeSize(400, 250));
    auto data = openForm(*dataForm);
    ASSERT_TRUE(data->dataMode());
    // Waits out the opening delay first. Otherwise the unchanged form could be owed to the delay
    // and would say nothing about data mode.
    runUntil([&] { return data->isResizeHandlingEnabled(); });
    resizeByDesktop(*data->mainWin(), makeSize(520, 330));
    EXPECT_EQ(contentSizeOf(*data->mainWin()), makeSize(400, 250)) << "data mode vetoes the resize";
    EXPECT_EQ(dataForm->size(), makeSize(400, 250));
    EXPECT_FALSE(data->hasChanges());

    // Set before the next form is opened, because its controller comes up in the mode the session
    // names. The data form opened above is not touched again.
    session->designing = true;
    auto designForm = newForm("Design", makeSize(400, 250));
    // Opened without showing, since openForm would otherwise run events until the window is
    // exposed and could use up the 0.1 s. The direct showMainWin below leaves the delay still
    // running, which the ASSERT_FALSE confirms.
    auto design = openForm(*designForm, 2, false);
    design->showMainWin();
    ASSERT_TRUE(design->designMode());
    ASSERT_FALSE(design->isResizeHandlingEnabled());
    resizeByDesktop(*design->mainWin(), makeSize(450, 260));
    EXPECT_EQ(contentSizeOf(*design->mainWin()), makeSize(450, 260)) << "design mode takes the resize";
    EXPECT_EQ(designForm->size(), makeSize(400, 250)) << "within the first 0.1 s the size is not stored";
    EXPECT_FALSE(design->hasChanges());
    EXPECT_FALSE(session->isFormsEdited());

    runUntil([&] { return design->isResizeHandlingEnabled(); });
    // The size must differ from the 450 x 260 the window already has, because Qt reports no resize
    // when the size stays the same. One stored resize then marks the controller, the form and the
    // session together.
    resizeByDesktop(*design->mainWin(), makeSize(500, 300));
    EXPECT_EQ(designForm->size(), makeSize(500, 300));
    EXPECT_TRUE(design->hasChanges());
    EXPECT_TRUE(designForm->isFormEdited());
    EXPECT_TRUE(session->isFormsEdited());
}

TEST_F(CarrierFormWindowTest, ThePlugInSubmenuIsMadeWhenTheMainMenuHasItsItemAndDesignWorksWithoutIt)
{
    session->designing = true;
    auto form = newForm("Design");
    {
        // The block ends this menu before the second one is installed, so the second saves the
        // menu that was there at the start and not this one.
        MainMenu without(false);
        LogCapture log;
        auto controller = openForm(*form);
        controller->windowDidBecomeKey(nullptr);
        EXPECT_TRUE(log.containsText("populate PlugIn menu"));
        // The missing item costs only the submenu: the rest of windowDidBecomeKey still runs and
        // makes the form's content view the one for rubber banding.
        EXPECT_EQ(controller->formWindow()->currentRubberbandView(), controller->formContentView());
        EXPECT_TRUE(controller->designMode());
    }
    MainMenu with(true);
    auto controller = openForm(*newForm("Other"));
    // Called directly, so the check does not depend on the desktop giving the window the focus.
    controller->windowDidBecomeKey(nullptr);
    Menu* submenu = with.menu->itemWithTitle(*"PlugIn"_s)->submenu();
    ASSERT_TRUE(submenu);
    EXPECT_EQ(textOfValue(submenu->title().get()), "PlugIn");

    struct Expected {
        const char* title;
        const char* action;
        const char* key;
    };
    // Compares a menu entry by entry, order included. A failed ASSERT_EQ leaves only this lambda,
    // so a wrong count ends the comparison of one menu while the test goes on; the lambda must
    // return void for that.
    auto check = [](const Menu& menu, std::vector<Expected> expected) {
        ASSERT_EQ(menu.numberOfItems(), expected.size());
        for (size_t index = 0; index < expected.size(); ++index) {
            MenuItem* item = menu.itemAtIndex(index);
            SCOPED_TRACE(expected[index].title);
            EXPECT_EQ(textOfValue(item->title().get()), expected[index].title);
            // An item without an action counts as the empty string. "Group" is expected that way,
            // since it opens a submenu instead of sending a command.
            EXPECT_EQ(item->action() ? item->action()->name() : std::string(), expected[index].action);
            EXPECT_EQ(textOfValue(item->keyEquivalent().get()), expected[index].key);
        }
    };
    check(*submenu, {{"Palette", "showPalette:", "P"}, {"Show Attributes", "showAttributes:", "1"}, {"Show Connections", "showConnections:", "2"},
                        {"Show Columns", "showColumns:", "3"}, {"Group", "", ""}, {"Ungroup", "ungroup:", "U"}});
    ASSERT_TRUE(submenu->itemWithTitle(*"Group"_s)->submenu());
    check(*submenu->itemWithTitle(*"Group"_s)->submenu(), {{"in vertical box", "groupInVBox:", "V"}, {"in horizontal box", "groupInHBox:", "H"},
                                                             {"in titeld box", "groupInTBox:", "T"}, {"in vertical split", "groupInVSplit:", ""},
                                                             {"in horizontal split", "groupInHSplit:", ""}, {"in grid", "groupInGrid:", ""}});
}

TEST_F(CarrierFormWindowTest, AWindowWithoutControllerAnswersDesignModeAndTheModesFollowTheContent)
{
    auto window = make<FBFormWindow>(makeRect(100, 100, 300, 200), 15);
    // Called by hand because the window is made in code; the content view and its form content are
    // checked only after it.
    window->awakeFromNib();
    EXPECT_TRUE(window->designMode());
    EXPECT_EQ(window->formController(), nullptr);
    ASSERT_TRUE(window->formContentView());
    EXPECT_TRUE(window->formContentView()->formContent());

    storePersons();
    auto form = newForm("Persons");
    auto persons = addGroup(*form, "Test_Person", "Persons");
    session->designing = true;
    auto controller = openForm(*form);
    EXPECT_TRUE(controller->designMode());
    EXPECT_TRUE(controller->formWindow()->designMode());
    // The data access controller exists in data mode only: powerup makes it and
    // powerdownForDesignMode takes it away again. Code that reaches the editing context through it
    // must check the mode first.
    EXPECT_FALSE(controller->dataAccessController());
    controller->powerup();
    EXPECT_TRUE(controller->dataMode());
    EXPECT_FALSE(controller->formWindow()->designMode());
    ASSERT_TRUE(controller->dataAccessController());
    // The three rows of storePersons arrive without an explicit fetch, because addGroup sets the
    // group to fetch on load.
    EXPECT_EQ(groupOf(*controller, persons.get()).allObjects().count(), 3u) << "power-up fetches";
    controller->powerdownForDesignMode();
    EXPECT_TRUE(controller->designMode());
    EXPECT_FALSE(controller->dataAccessController());
    // The carrier is still found in design mode but has no display group, so groupOf, which
    // dereferences it, may be used in data mode only.
    EXPECT_FALSE(carrierOf(*controller, persons.get()).displayGroup());

    // The controller passes the wish on to the session, which counts it here.
    controller->toggleMode(nullptr);
    EXPECT_EQ(session->toggles, 1) << "the session decides the switch";
}

// The surface's commands reach the form in design mode only: a cut in data mode would lay the
// running form out anew under its associations.
TEST_F(CarrierFormWindowTest, TheSurfaceCommandsAreDisabledInDataMode)
{
    session->designing = true;
    auto form = newForm("Commands");
    auto field = addField(*form, makeRect(10, 10, 120, 22));
    auto controller = openForm(*form);
    controller->windowDidBecomeKey(nullptr);
    FBFormWindow& window = *controller->formWindow();
    // Validation is asked with a fresh item that carries nothing but the action, so the answer can
    // depend only on the selector and the window's state.
    auto item = [](const char* action) { return make<MenuItem>(*text("Item"), Selector(action), *text("")); };
    auto enabled = [&](const char* action) { return window.validateMenuItem(item(action).get()); };
    // The carrier is looked up through the element on each call, so no carrier from before a mode
    // switch is selected by mistake.
    auto selectField = [&] { controller->formContentView()->selectObject(controller->formContent()->elementCarrierForElement(field.get())); };

    // The test has selected nothing yet, so in design mode the command does not wait for a
    // selection.
    EXPECT_TRUE(enabled("cut:"));
    controller->powerup();
    // With the field selected, the refusals below cannot be put down to an empty selection.
    selectField();
    for (const char* action : {"cut:", "copy:", "paste:", "groupInVBox:", "ungroup:", "makeRow:"})
        EXPECT_FALSE(enabled(action)) << action;
    EXPECT_TRUE(enabled("performClose:")) << "other commands are not the window's to judge";
    // Calls the command past its menu item. The element still being there shows that cut itself
    // checks the mode and does not rely on the disabled menu.
    window.cut(nullptr);
    EXPECT_EQ(form->elements().size(), 1u);
    EXPECT_TRUE(controller->dataMode());

    controller->powerdownForDesignMode();
    selectField();
    EXPECT_TRUE(enabled("cut:"));
    window.cut(nullptr);
    EXPECT_TRUE(form->elements().empty()) << "the same cut in design mode";
}

TEST_F(CarrierFormWindowTest, EditsMarkTheWindowInDesignModeOnlyAndASaveOfTheModelClearsTheMark)
{
    session->setShowForms(true);
    session->designing = true;
    auto form = newForm("Persons");
    auto controller = openForm(*form);
    // One notice marks three places: the controller, the form and the session. A change to any of
    // them has to keep the others in step.
    controller->postFormDidChangeNotification();
    EXPECT_TRUE(controller->hasChanges());
    EXPECT_TRUE(form->isFormEdited());
    EXPECT_TRUE(session->isFormsEdited());
    // Clears the controller's mark, and the window's title is the plain form name afterwards.
    controller->modelDidSave();
    EXPECT_FALSE(controller->hasChanges());
    EXPECT_EQ(textOfValue(controller->mainWin()->title().get()), "Persons");

    controller->powerup();
    // Captured only after powerup, so the message found can come from the notification alone.
    LogCapture log;
    controller->postFormDidChangeNotification();
    EXPECT_FALSE(controller->hasChanges());
    EXPECT_TRUE(log.contains("formDidChange should not be called in dataMode"));
}

TEST_F(CarrierFormWindowTest, AFailingDataModeSaveAnswersNoKeepsTheMarkAndTheCloseQuestionsSaveKeepsTheWindow)
{
    storePersons();
    auto form = newForm("Persons");
    auto persons = addGroup(*form, "Test_Person", "Persons");
    auto controller = openForm(*form);
    ASSERT_TRUE(controller->dataMode());
    OVDisplayGroup& group = groupOf(*controller, persons.get());
    // The selection comes from the auto-select that addGroup switches on; without it there would
    // be no row to edit.
    ASSERT_TRUE(group.selectedObject());
    // "Refused" is the one name that Test_PersonLogic::validateForSave turns down. The edit itself
    // succeeds, and the refusal comes only with the save.
    ASSERT_TRUE(group.setSelectedObjectValue(text("Refused").get(), *text("name")));
    // Ends the event so that the pending change is processed before the mark is checked.
    endOfEvent();
    EXPECT_TRUE(controller->hasChanges()) << "the store's change marks the window";

    {
        // The driver must exist before save is called, because the alert runs modally and save
        // does not return until it is answered.
        AlertDriver alerts({"OK"});
        EXPECT_FALSE(controller->save());
        ASSERT_EQ(alerts.alerts.size(), 1u);
        // The alert's texts are listed in the order of its labels, and the reason is the last of
        // them.
        EXPECT_EQ(alerts.alerts[0].back(), Test_PersonLogic::refusal()) << "the reason, unchanged";
    }
    EXPECT_TRUE(controller->hasChanges());
    EXPECT_TRUE(contextOf(*controller).hasChanges()) << "the edit is kept";

    appterraResourcesBundle();
    // The button's title is read from the resources, so the answer matches the text the alert
    // really shows and not a spelling fixed here.
    Ref<String> saveButton = SRErrorManager::messageForErrorCode(9, appterraProjectKey());
    controller->enableWindowClose();
    {
        // The first answer chooses saving in the close question, the second dismisses the report
        // of the failed save. A third alert would find no answer left and raise unexpected above
        // 0.
        AlertDriver alerts({saveButton->utf8(), "OK"});
        controller->mainWin()->performClose(nullptr);
        EXPECT_EQ(alerts.alerts.size(), 2u) << "the close question, then the failed save";
        EXPECT_EQ(alerts.unexpected, 0);
    }
    // Gives a close that was put off to the end of the event the chance to happen before the
    // window is looked at.
    endOfEvent();
    EXPECT_TRUE(controller->mainWin()->isVisible()) << "the window stays open";
    EXPECT_TRUE(controller->hasChanges());

    // The group taken at the start is still valid, since the controller has not left data mode.
    // "Anke" passes the validation.
    ASSERT_TRUE(group.setSelectedObjectValue(text("Anke").get(), *text("name")));
    EXPECT_TRUE(controller->save());
    EXPECT_FALSE(controller->hasChanges()) << "the store's save clears the mark";
    // Reads the database file directly, past the editing context, so the new name must really have
    // been written over "Anna".
    EXPECT_EQ(rowsInFile(*file, "SELECT NAME FROM TEST_PERSON WHERE ID = 1"), (std::vector<std::vector<std::string>> {{"Anke"}}));
}

TEST_F(CarrierFormWindowTest, AFailingDesignModeSaveAnswersNo)
{
    session->setShowForms(true);
    session->designing = true;
    auto form = newForm("Persons");
    auto controller = openForm(*form);
    // An edit is posted first, so there is a mark that the failed save could wrongly clear.
    controller->postFormDidChangeNotification();
    EXPECT_FALSE(controller->save()) << "the session has no store to write the forms to";
    EXPECT_TRUE(controller->hasChanges());
}

TEST_F(CarrierFormWindowTest, TheBoxesOfAnEntityIncludeThoseOfItsParentsSortedByName)
{
    // Makes a form whose anchor group shows the entity and enters it in the session's dictionary
    // of boxes under its name.
    auto box = [&](const char* name, const char* entityName) {
        auto form = newForm(name);
        bool created = false;
        form->anchorDisplayGroupForEntityNamed(text(entityName).get(), &created);
        session->boxDic().setObjectForKey(form.get(), *text(name));
    };
    // Entered out of alphabetical order, so the order of entry cannot pass for a sorted result.
    box("Zeta", "Test_Person");
    box("Alpha", "Test_Employee");
    box("Mu", "Test_Address");
    box("Beta", "Test_Person");
    auto controller = openForm(*newForm("Persons"), 2, false);
    auto names = [](const Array* boxes) {
        std::vector<std::string> result;
        for (const Ref<Object>& each : *boxes)
            result.push_back(textOfValue(static_cast<UIForm*>(each.get())->name()));
        return result;
    };
    // Test_Employee has Test_Person as its parent, so it gets its own "Alpha" and the parent's
    // "Beta" and "Zeta". The rule runs upwards only: Test_Person is not offered "Alpha". "Mu"
    // belongs to an unrelated entity and appears in neither list.
    EXPECT_EQ(names(controller->availableBoxesForEntityName(text("Test_Employee").get()).get()), (std::vector<std::string> {"Alpha", "Beta", "Zeta"}));
    EXPECT_EQ(names(controller->availableBoxesForEntityName(text("Test_Person").get()).get()), (std::vector<std::string> {"Beta", "Zeta"}));
    // An unknown entity yields an empty array, not null, so callers may loop over the result
    // directly.
    EXPECT_TRUE(controller->availableBoxesForEntityName(text("Nothing").get())->isEmpty());
}

TEST_F(CarrierFormWindowTest, TheMarkupIsWrittenIntoAPrivateFolderAndOpenedAsOneArgument)
{
    RecordingLauncher launcher;
    Workspace::setLauncher(&launcher);
    auto form = newForm("Persons");
    addGroup(*form, "Test_Person", "Persons");
    auto controller = openForm(*form, 2, false);
    controller->generateMarkup(nullptr);
    // Taken out before the first ASSERT, because a failed one leaves the test and would let
    // Workspace keep a pointer to a launcher that no longer exists.
    Workspace::setLauncher(nullptr);
    ASSERT_EQ(launcher.calls.size(), 1u);
    ASSERT_EQ(launcher.calls[0].second.size(), 1u);
    const std::string path = launcher.calls[0].second[0];
    // "/temp.gsmarkup" has 14 characters, so this compares the end of the path from the last slash
    // on. The folder's own name is left open.
    EXPECT_EQ(path.substr(path.size() - 14), "/temp.gsmarkup");
    Ref<String> written = String::withContentsOfFile(*String::withUTF8(path), StringEncoding::UTF8);
    ASSERT_TRUE(written);
    EXPECT_NE(written->utf8().find("Test_Person"), std::string::npos);
    struct stat folderStatus {};
    ASSERT_EQ(::stat(String::withUTF8(path)->stringByDeletingLastPathComponent()->utf8().c_str(), &folderStatus), 0);
    // The mask keeps the nine permission bits. 0700 gives the owner full access and group and
    // others none, and the next check ties that owner to the user running the test.
    EXPECT_EQ(folderStatus.st_mode & 0777, 0700u);
    EXPECT_EQ(folderStatus.st_uid, ::getuid());

    // The property list goes to the log and not to a file, so capturing has to begin before the
    // call.
    LogCapture log;
    controller->showPropertyList(nullptr);
    EXPECT_TRUE(log.containsText("Test_Person"));
}
