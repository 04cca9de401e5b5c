// The program as a person uses it with mouse and keyboard: the real main menu in the menu bar of
// the real windows, clicked and dragged through with synthetic input, the clipboard between the
// fields of a form, saving, printing, logging off and on, and quitting.

#include "Appterra/Desktop/Windows/FBWindowController.h"
#include "Appterra/Printing/PrintManager.h"
#include "Appterra/tests/PrintTestSupport.h"
#include "Facetta/Desktop/GSMarkupBundleLoading.h"
#include "Facetta/Markup/GSMarkupCarrier.h"
#include "Platform/Gui/Application/Application.h"
#include "Platform/Gui/Controls/Button.h"
#include "Platform/Gui/Controls/TextField.h"
#include "Platform/Gui/Menus/Menu.h"
#include "Platform/Gui/Menus/MenuItem.h"
#include "Platform/Gui/Panels/FontPanel.h"
#include "Platform/Gui/Views/View.h"
#include "Platform/Core/Notifications/NotificationCenter.h"
#include "Platform/Gui/Windows/Window.h"
#include "Platform/Gui/Events/Event.h"
#include "Platform/Gui/tests/GuiTestSupport.h"
#include "Quarivo/Desktop/IconImageView.h"
#include "Platform/Graphics/Images/Image.h"
#include "Entavo/Model/OVEntity.h"
#include "Appterra/Meta/FBMetaRows.h"
#include "Entavo/Identities/OVObjectID.h"
#include "Entavo/Objects/OVObject.h"
#include "Quarivo/CarrierForms/FBFormWindow.h"
#include "Quarivo/CarrierForms/FBRubberbandView.h"
#include "Quarivo/Desktop/EnterpriseObject.h"
#include "Quarivo/Desktop/IconImageView.h"
#include "Quarivo/Desktop/ObjectBrowserController.h"
#include "Tessarine/tests/ControllerTestSupport.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QAction>
#include <QMenu>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

// The middle of a view in pixels from the window content's top left, where a person clicks it.
std::pair<double, double> middleOf(View& view)
{
    Rect bounds = view.bounds();
    Point middle = view.convertPointToView(makePoint(bounds.midX(), bounds.midY()), nullptr);
    return {middle.x, view.window()->contentView()->bounds().size.height - middle.y};
}

void clickView(View& view)
{
    auto [x, y] = middleOf(view);
    postMousePress(*view.window(), x, y);
    postMouseRelease(*view.window(), x, y);
    deliverPostedInput();
    endOfEvent();
}

Window* windowTitled(const char* title)
{
    for (auto& window : Application::sharedApplication().windows())
        if (window->isVisible() && window->title()->utf8() == title)
            return window.get();
    return nullptr;
}

class MainMenuWalk : public ControllerTest {
protected:
    // The program's start: the application delegate, the main menu of its markup, the launch.
    void launchWithMainMenu()
    {
        quit();
        controller = make<Controller>();
        Application::sharedApplication().setDelegate(controller.get());
        auto markup = String::withContentsOfFile(*applicationResource("MainMenu-OSX.gsmarkup"), StringEncoding::UTF8);
        controller->setMarkupCarrier(loadGSMarkupFromString(*markup, controller.get()).get());
        controller->applicationDidFinishLaunching();
        endOfEvent();
    }

    void TearDown() override
    {
        if (QMenu* menu = openMenu())
            menu->close();
        Application::sharedApplication().setMainMenu(nullptr);
        Application::sharedApplication().setWindowsMenu(nullptr);
        Application::sharedApplication().setDelegate(nullptr);
        PrintManager::setSuppressOpenFile(false);
        PrintManager::setTempDir(nullptr);
        ControllerTest::TearDown();
    }

    // Clicks the title in the window's menu bar, then each item of the path in the menu that opens.
    // Answers whether every step found its menu and item.
    bool choose(Window& window, std::vector<const char*> path)
    {
        auto title = menuBarTitlePosition(window, path.front());
        if (!title)
            return false;
        clickAt(window, *title);
        for (size_t step = 1; step < path.size(); ++step) {
            if (!runUntil([&] { return openMenu() && openMenuItemPosition(window, path[step]); }, 2))
                return false;
            clickAt(window, *openMenuItemPosition(window, path[step]));
        }
        endOfEvent();
        return true;
    }

    // Presses on the menu's title, drags through the items of the path (a submenu opens under the
    // pointer) and lets go on the last.
    bool dragTo(Window& window, std::vector<const char*> path)
    {
        auto title = menuBarTitlePosition(window, path.front());
        if (!title)
            return false;
        pressAt(window, *title);
        QPointF target = *title;
        for (size_t step = 1; step < path.size(); ++step) {
            if (!runUntil([&] { return openMenu() && openMenuItemPosition(window, path[step]); }, 2))
                return false;
            target = *openMenuItemPosition(window, path[step]);
            moveAt(window, target, Qt::LeftButton);
        }
        releaseAt(window, target);
        endOfEvent();
        return true;
    }

    // Whether the main menu enables the item now.
    static bool enables(const char* menu, const char* item)
    {
        Menu* submenu = Application::sharedApplication().mainMenu()->itemWithTitle(*String::withUTF8(menu))->submenu();
        submenu->update();
        MenuItem* found = submenu->itemWithTitle(*String::withUTF8(item));
        return found && found->isEnabled();
    }

    // The desktop after the log-on.
    Window& mainWindow() const { return *controller->menuBarWindow(); }

    // Opens "Persons" from the menu bar of the desktop; nil when its window does not come.
    Window* openPersons()
    {
        if (!choose(mainWindow(), {"Forms", "Demo", "Persons"}))
            return nullptr;
        return windowTitled("Demo Persons");
    }

    // The persons form with a person of that name inserted and saved.
    Window* openPersonsWithSavedPerson(const char* name)
    {
        Window* persons = openPersons();
        if (!persons)
            return nullptr;
        clickView(*buttonIn(*persons, "Insert"));
        clickView(*fieldsIn(*persons)[0]);
        postText(*persons, name);
        deliverPostedInput();
        pressKey(*persons, Qt::Key_Tab);
        clickView(*buttonIn(*persons, "Save"));
        return persons;
    }
};

} // namespace

TEST_F(MainMenuWalk, EveryMenuOfTheBarOpensByClickAndByDragAndItsItemsActWithoutABeep)
{
    collectMessages();
    launchWithMainMenu();
    ASSERT_TRUE(controller->menuBarWindow());
    ASSERT_NE(controller->menuBarWindow(), controller->mainWindow()) << "the desktop carries the menu bar";
    EXPECT_FALSE(controller->mainWindow() && controller->mainWindow()->isVisible()) << "the small window only while nobody is logged on";
    const std::string desktopTitle = mainWindow().title()->utf8();
    EXPECT_EQ(desktopTitle, databaseFile()->lastPathComponent()->utf8() + " (SQLite)");
    mainWindow().performClose(nullptr);
    EXPECT_TRUE(mainWindow().isVisible()) << "the desktop's close box does nothing";
    const unsigned long beeps = Application::beepCount();

    // A click on each title opens its menu; Escape closes it.
    for (const char* title : {"Tessarine", "Database", "Edit", "Forms", "Documents", "Help", "Window"}) {
        SCOPED_TRACE(title);
        clickAt(mainWindow(), *menuBarTitlePosition(mainWindow(), title));
        ASSERT_TRUE(runUntil([] { return openMenu() != nullptr; }, 2));
        EXPECT_EQ(openMenu()->title().toStdString(), title);
        pressKey(mainWindow(), Qt::Key_Escape);
        EXPECT_TRUE(runUntil([] { return openMenu() == nullptr; }, 2));
    }

    // An item of every menu chosen by click-click and one by press-drag-release, in the main
    // window's bar or, for the editing commands, in that of a form with a name typed.
    ASSERT_TRUE(choose(mainWindow(), {"Tessarine", "About Tessarine"}));
    ASSERT_TRUE(dragTo(mainWindow(), {"Tessarine", "About Tessarine"}));
    ASSERT_EQ(alerts.size(), 2u);
    EXPECT_NE(alerts[1].find("Copyright"), std::string::npos);
    ASSERT_TRUE(dragTo(mainWindow(), {"Database", "Databases"}));
    Window* databases = windowTitled("Databases Manager");
    ASSERT_TRUE(databases) << "the databases overview opens";
    databases->close();
    ASSERT_TRUE(choose(mainWindow(), {"Database", "Databases"}));
    EXPECT_TRUE(windowTitled("Databases Manager"));
    ASSERT_TRUE(choose(mainWindow(), {"Help", "Enable Assistant"}));
    EXPECT_EQ(textOfValue(settingsFile()->objectForKey("AssistantEnabled")), "YES");
    const std::filesystem::path copies = std::filesystem::path(folder.path->utf8()) / "Library" / "Orvanta";
    std::filesystem::create_directories(copies);
    std::ofstream(copies / "left over.txt") << "an old copy";
    ASSERT_TRUE(choose(mainWindow(), {"Database", "Clear Local Copies"}));
    EXPECT_FALSE(std::filesystem::exists(copies / "left over.txt"));
    EXPECT_TRUE(std::filesystem::is_directory(copies));
    ASSERT_TRUE(dragTo(mainWindow(), {"Help", "Enable Assistant"}));
    ASSERT_TRUE(dragTo(mainWindow(), {"Edit", "Colors"}));
    EXPECT_TRUE(ColorPanel::sharedColorPanel().isVisible());
    ColorPanel::sharedColorPanel().orderOut(nullptr);
    ASSERT_TRUE(choose(mainWindow(), {"Window", desktopTitle.c_str()})) << "the window list";
    EXPECT_TRUE(mainWindow().isKeyWindow());
    ASSERT_TRUE(dragTo(mainWindow(), {"Forms", "Demo", "Persons"}));
    Window* persons = windowTitled("Demo Persons");
    ASSERT_TRUE(persons);
    persons->close();
    persons = openPersons();
    ASSERT_TRUE(persons) << "and by clicks";
    clickView(*buttonIn(*persons, "Insert"));
    clickView(*fieldsIn(*persons)[0]);
    postText(*persons, "Ada");
    deliverPostedInput();
    ASSERT_TRUE(choose(*persons, {"Edit", "Select All"}));
    ASSERT_TRUE(dragTo(*persons, {"Edit", "Copy"}));
    EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(), "Ada");

    // The document commands, the palette and the stroke map editor are there, enabled.
    for (const char* item : {"Create Document", "Create Book", "Open Document"})
        EXPECT_TRUE(enables("Documents", item)) << item;
    EXPECT_TRUE(enables("Documents", "Palette")) << "the formula symbol palette";
    EXPECT_TRUE(enables("Documents", "Stroke Map…")) << "the stroke map editor";
    EXPECT_TRUE(enables("Documents", "New Code Project…")) << "the code-project dialog";
    EXPECT_TRUE(enables("Documents", "Code Projects")) << "the code projects list";
    EXPECT_TRUE(enables("Documents", "Bibliography")) << "the bibliography list";
    EXPECT_TRUE(enables("Tessarine", "Preferences…")) << "the application's pages";
    EXPECT_FALSE(enables("Database", "Log On"));
    EXPECT_TRUE(enables("Database", "Log Off"));
    EXPECT_TRUE(enables("Database", "View as User…")) << "ROOT is a power user";
    EXPECT_FALSE(enables("Database", "Log On to Listed Database…")) << "logged on already";
    // The projects form does not exist yet.
    EXPECT_FALSE(enables("Database", "Projects"));
    EXPECT_FALSE(enables("Database", "Form Privileges…")) << "only while a model editor is key";
    ASSERT_TRUE(choose(mainWindow(), {"Database", "Resubmissions"}));
    Window* resubmissions = windowTitled("Resubmissions");
    ASSERT_TRUE(resubmissions) << "the log-on's resubmissions window";
    EXPECT_TRUE(resubmissions->isVisible());
    resubmissions->close();
    ASSERT_TRUE(choose(mainWindow(), {"Database", "Open Files"}));
    Window* openFiles = windowTitled("Open Files");
    ASSERT_TRUE(openFiles) << "the open-file list of the contacts module";
    EXPECT_TRUE(openFiles->isVisible());
    openFiles->close();
    // Choosing a disabled item does nothing and the menu stays open, as the desktop's menus do;
    // the desktop, key, fills the PlugIn menu with the document commands, disabled while nothing
    // answers them.
    ASSERT_TRUE(choose(mainWindow(), {"Database", "Projects"}));
    EXPECT_NE(openMenu(), nullptr);
    pressKey(mainWindow(), Qt::Key_Escape);
    ASSERT_TRUE(runUntil([] { return openMenu() == nullptr; }, 2));
    clickAt(mainWindow(), *menuBarTitlePosition(mainWindow(), "PlugIn"));
    ASSERT_TRUE(runUntil([] { return openMenu() != nullptr; }, 2));
    EXPECT_FALSE(openMenu()->actions().isEmpty());
    pressKey(mainWindow(), Qt::Key_Escape);
    for (const char* item : {"Formula", "Show Context", "HTML", "Print"})
        EXPECT_FALSE(enables("PlugIn", item)) << item;
    EXPECT_TRUE(enables("PlugIn", "Create Document")) << "the program answers it";
    EXPECT_FALSE(enables("Database", "Classes")) << "the class panel is the desktop's";
    mainWindow().makeKeyAndOrderFront(nullptr);
    EXPECT_TRUE(enables("Database", "Classes")) << "while the desktop is key";
    EXPECT_EQ(Application::beepCount(), beeps) << "no item beeps";
}

TEST_F(MainMenuWalk, APersonTypesCopiesPastesSavesAndPrintsThroughTheMenus)
{
    launchWithMainMenu();
    Window* persons = openPersons();
    ASSERT_TRUE(persons);
    std::vector<TextField*> fields = fieldsIn(*persons);
    ASSERT_EQ(fields.size(), 4u) << "name, city, longitude and latitude";
    Button* insert = buttonIn(*persons, "Insert");
    ASSERT_TRUE(insert);
    const unsigned long beeps = Application::beepCount();

    clickView(*insert);
    clickView(*fields[0]);
    postText(*persons, "Ada Lovelace");
    deliverPostedInput();
    pressCommandKey(*persons, 'a');
    pressCommandKey(*persons, 'c');
    EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(), "Ada Lovelace");
    clickView(*fields[1]);
    ASSERT_EQ(persons->firstResponder(), fields[1]);
    pressCommandKey(*persons, 'v');
    ASSERT_TRUE(choose(*persons, {"Database", "Save"}));
    EXPECT_EQ(countInFile("SELECT count(*) FROM C1000000 WHERE A1000000 = A1000001 AND A1000000 = 'Ada Lovelace'"), 1);

    // Cut and undo in the city field, then a name no Latin font sets, printed from the menu.
    clickView(*fields[1]);
    pressCommandKey(*persons, 'a');
    pressCommandKey(*persons, 'x');
    EXPECT_EQ(fields[1]->displayedText()->utf8(), "");
    pressCommandKey(*persons, 'z');
    EXPECT_EQ(fields[1]->displayedText()->utf8(), "Ada Lovelace");
    clickView(*fields[0]);
    pressCommandKey(*persons, 'a');
    postText(*persons, "Ελλάδα 東京 😀");
    pressKey(*persons, Qt::Key_Tab);
    ASSERT_TRUE(choose(*persons, {"Database", "Save"}));
    ScratchFolder printFolder;
    PrintManager::setTempDir(printFolder.path.get());
    PrintManager::setSuppressOpenFile(true);
    ASSERT_TRUE(enables("Database", "Print")) << "the person has a print template";
    pressCommandKey(*persons, 'p');
    std::string printed = textOfPDF((printFolder / "output.pdf").get());
    EXPECT_TRUE(textHolds(printed, "Ελλάδα")) << printed;
    EXPECT_EQ(std::count(printed.begin(), printed.end(), '?'), 3) << "東, 京 and the emoji, each a mark: " << printed;
    EXPECT_TRUE(log.containsText("U+6771 U+4EAC U+1F600"));
    EXPECT_EQ(Application::beepCount(), beeps);
}

TEST_F(MainMenuWalk, LoggingOffKeepsTheMenuBarForTheNextLogOnAndQuittingAsksForUnsavedChanges)
{
    launchWithMainMenu();
    ASSERT_TRUE(choose(mainWindow(), {"Database", "Log Off"}));
    EXPECT_FALSE(controller->databaseConnection());
    EXPECT_TRUE(mainWindow().isVisible());
    EXPECT_EQ(mainWindow().title()->utf8(), "Tessarine");
    EXPECT_TRUE(enables("Database", "Log On"));
    EXPECT_FALSE(enables("Database", "Log Off"));
    EXPECT_FALSE(enables("Database", "View as User…"));

    ASSERT_TRUE(choose(mainWindow(), {"Database", "Log On"}));
    ASSERT_TRUE(controller->databaseConnection());
    EXPECT_EQ(mainWindow().title()->utf8(), "Tessarine (SQLite)") << "the desktop again";
    EXPECT_FALSE(controller->mainWindow()->isVisible());

    // A hidden form window of the log-on does not block, and does not outlive it.
    Ref<Window> hidden(openPersons());
    ASSERT_TRUE(hidden);
    clickView(*buttonIn(*hidden, "Insert"));
    hidden->orderOut(nullptr);
    alerts.clear();
    int closed = 0;
    {
        ObserverToken closing = NotificationCenter::defaultCenter().observe(&WindowWillCloseNotification, hidden.get(), [&closed](Notification&) { ++closed; });
        ASSERT_TRUE(choose(mainWindow(), {"Database", "Log Off"}));
    }
    EXPECT_TRUE(alerts.empty());
    EXPECT_FALSE(controller->databaseConnection());
    EXPECT_GE(closed, 1) << "closed with the log-off";
    ASSERT_TRUE(choose(mainWindow(), {"Database", "Log On"}));
    ASSERT_TRUE(controller->databaseConnection());

    // An unsaved edit: the first answer shows the form and quits nothing, the second discards.
    // The window goes when it closes, so the test holds it.
    Ref<Window> persons(openPersons());
    ASSERT_TRUE(persons);
    ASSERT_TRUE(buttonIn(*persons, "Insert"));
    clickView(*buttonIn(*persons, "Insert"));
    alerts.clear();
    EXPECT_FALSE(controller->applicationShouldTerminate(&Application::sharedApplication()));
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_NE(alerts[0].find("Demo Persons holds changes that are not saved"), std::string::npos) << alerts[0];
    EXPECT_TRUE(persons->isVisible());
    alertButtons.push_back("Discard Changes");
    EXPECT_TRUE(controller->applicationShouldTerminate(&Application::sharedApplication()));
    EXPECT_FALSE(persons->isVisible());
    EXPECT_FALSE(mainWindow().isVisible()) << "quitting closes the desktop too";
}

TEST_F(MainMenuWalk, EveryVisibleEditedWindowIsAskedAndACancelKeepsThemAll)
{
    launchWithMainMenu();
    // A form window that must be closed first blocks, brought forward, with message 46.
    collectMessages();
    auto mustClose = make<FBFormWindow>(makeRect(100, 100, 200, 100), TitledWindowMask | ClosableWindowMask);
    mustClose->setCloseBeforeQuit(true);
    mustClose->orderFront(nullptr);
    mainWindow().makeKeyAndOrderFront(nullptr);
    EXPECT_FALSE(controller->closeModels());
    EXPECT_TRUE(mustClose->isKeyWindow());
    EXPECT_TRUE(mainWindow().isVisible()) << "nothing closed";
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], "This window must be closed before you quit or log off.");
    mustClose->close();

    // Three form windows with unsaved changes, the middle one not on screen.
    std::vector<Ref<FBWindowController>> forms;
    for (const char* title : {"First", "Hidden", "Last"}) {
        auto form = make<FBWindowController>();
        form->setMainWin(make<Window>(makeRect(100, 100, 200, 100), TitledWindowMask | ClosableWindowMask).get());
        form->setTitle(*String::withUTF8(title));
        form->setDocumentEdited(true);
        if (std::string_view(title) != "Hidden")
            form->mainWin()->orderFront(nullptr);
        forms.push_back(form);
    }
    // Discarding the first and cancelling at the second keeps both.
    alerts.clear();
    alertButtons.push_back("Discard Changes");
    alertButtons.push_back("Cancel");
    EXPECT_FALSE(controller->closeModels());
    ASSERT_EQ(alerts.size(), 2u) << "the hidden window is not asked";
    EXPECT_NE(alerts[0].find("First holds changes"), std::string::npos) << alerts[0];
    EXPECT_NE(alerts[1].find("Last holds changes"), std::string::npos) << alerts[1];
    EXPECT_TRUE(forms[0]->mainWin()->isVisible());
    EXPECT_TRUE(forms[2]->mainWin()->isVisible());

    // The default answer shows the window and quits nothing.
    alerts.clear();
    EXPECT_FALSE(controller->closeModels());
    EXPECT_EQ(alerts.size(), 1u);
    EXPECT_TRUE(forms[0]->mainWin()->isKeyWindow());

    // Discarding both closes every counted window; the hidden one does not block.
    alerts.clear();
    alertButtons.push_back("Discard Changes");
    alertButtons.push_back("Discard Changes");
    EXPECT_TRUE(controller->closeModels());
    EXPECT_EQ(alerts.size(), 2u);
    EXPECT_FALSE(mainWindow().isVisible());
    EXPECT_FALSE(forms[0]->mainWin()->isVisible());
    EXPECT_FALSE(forms[2]->mainWin()->isVisible());
}

TEST_F(MainMenuWalk, APersonBookmarkedFromItsFormOpensItsViewerFromTheDesktop)
{
    launchWithMainMenu();
    Window* persons = openPersonsWithSavedPerson("Ada");
    ASSERT_TRUE(persons);
    ASSERT_TRUE(buttonIn(*persons, "Bookmark") && buttonIn(*persons, "Resubmit"));
    clickView(*buttonIn(*persons, "Bookmark"));
    ObjectBrowserController* desktop = ObjectBrowserController::sharedObjectBrowserController();
    ASSERT_EQ(desktop->items().size(), 1u) << "the person is on the desktop";
    auto* item = as<EnterpriseObject>(desktop->items()[0].get());
    ASSERT_TRUE(item && item->object());
    EXPECT_EQ(item->object()->entity()->name()->utf8(), "Demo_Person");
    EXPECT_TRUE(item->isDescendantOf(desktop->objectBrowserView()));
    EXPECT_TRUE(desktop->desktopStateObject()->valueForKey("value"_key)) << "and in the saved state";

    // The icon's double click as the window hands it on (the second click of two).
    const size_t windows = Application::sharedApplication().windows().size();
    const Rect icon = item->imageView()->convertRectToView(item->imageView()->bounds(), nullptr);
    item->imageView()->mouseDown(Event::mouseEvent(EventType::LeftMouseDown, makePoint(icon.midX(), icon.midY()), 0, 0, &mainWindow(), 2).get());
    ASSERT_GT(Application::sharedApplication().windows().size(), windows) << "a double click on its icon opens the person's viewer";
    Window* viewer = Application::sharedApplication().windows().back().get();
    EXPECT_TRUE(viewer->isVisible());
    EXPECT_EQ(fieldsIn(*viewer).size(), 2u) << "its name and city";
}

// An object-link file opens its object's viewer a moment after the desktop hands it over; other
// kinds are refused, and a file that holds no identity opens nothing.
TEST_F(MainMenuWalk, AnObjectLinkFileOpensTheObjectsViewer)
{
    launchWithMainMenu();
    Window* persons = openPersonsWithSavedPerson("Ada");
    ASSERT_TRUE(persons);
    Ref<Array> rows = metaRows(*controller->editingContext(), "Demo_Person", nullptr);
    ASSERT_EQ(rows->count(), 1u);
    const std::string identity = as<OVObject>(rows->objectAtIndex(0))->objectID()->stringRepresentation()->utf8();

    const std::filesystem::path links = std::filesystem::path(folder.path->utf8());
    struct Case {
        const char* name;
        std::string contents;
        bool taken;
        bool opens;
    };
    const Case cases[] = {
        {"ada.sdm", identity + "\n", true, true},
        {"ada.txt", identity, false, false},
        {"garbage.sdm", "rm -rf ~_1", true, false},
        {"long.sdm", identity + std::string(5000, ' '), true, false},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.name);
        std::ofstream(links / each.name) << each.contents;
        const size_t windows = Application::sharedApplication().windows().size();
        EXPECT_EQ(controller->applicationOpenFile(&Application::sharedApplication(), String::withUTF8((links / each.name).string()).get()), each.taken);
        EXPECT_EQ(Application::sharedApplication().windows().size(), windows) << "not at once";
        const bool opened = runUntil([windows] { return Application::sharedApplication().windows().size() > windows; }, each.opens ? 5 : 0.5);
        EXPECT_EQ(opened, each.opens);
        if (!opened)
            continue;
        Window* viewer = Application::sharedApplication().windows().back().get();
        // The viewer's fields are filled on the run loop's next pass.
        EXPECT_TRUE(runUntil([viewer] { return fieldsIn(*viewer)[0]->stringValue()->utf8() == "Ada"; }, 5)) << "the person's viewer";
        viewer->close();
    }
}

