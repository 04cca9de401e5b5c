// The program's main window, which carries the menu bar while nobody is logged on, and the
// validation of the menu items the controller answers.

#include "Tessarine/Controller/Controller.h"

#include "Appterra/Desktop/Panels/PanelControls.h"
#include "Entavo/EditingContexts/OVEditingContext.h"
#include "Entavo/Model/OVModel.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Defaults/UserDefaults.h"
#include "Platform/Core/Runtime/Class.h"
#include "Platform/Core/Values/Null.h"
#include "Platform/Gui/Controls/TextField.h"
#include "Platform/Gui/Menus/MenuItem.h"
#include "Platform/Gui/Views/View.h"
#include "Platform/Gui/Windows/Window.h"
#include "Quarivo/Desktop/ObjectBrowserController.h"
#include "Tessarine/Controller/DesignSession.h"
#include "Tessarine/Controller/WebServiceLauncher.h"

namespace {

// Wide enough for every title of the menu bar.
constexpr double mainWindowWidth = 640;
constexpr double mainWindowHeight = 360;

} // namespace

// Falls back to the bare program name while nobody is logged on, or when there is no context or no
// user name. A user name can only come from a context, so past the early return the context is
// known to exist.
Ref<String> Controller::mainWindowTitle() const
{
    OVEditingContext* context = isLoggedOn() ? editingContext() : nullptr;
    auto user = context ? context->currentUserName() : nullptr;
    if (!user)
        return "Tessarine"_s;
    OVModel* model = context->model();
    // The name in the model's connection dictionary wins; the "database" default is used only when
    // that entry is missing, Null or no string.
    auto* database = model ? as<String>(nilForNull(model->connectionDictionary()->objectForKey("databaseName"))) : nullptr;
    Ref<String> name = database ? Ref<String>(database) : UserDefaults::standardUserDefaults().stringForKey(*"database"_s);
    // Only the last path component is shown, so a file database "/data/shop.db" opened by ROOT
    // gives "shop.db – ROOT". Without any name the part before the dash is empty.
    return String::format("%@ – %@", name ? name->lastPathComponent().get() : ""_s.get(), user.get());
}

void Controller::showMainWindow()
{
    // The window is built on the first call and reused afterwards. It must not be released when
    // closed, because mainWindow_ still points to it and a later call brings the same window back.
    if (!mainWindow_) {
        mainWindow_ = make<Window>(makeRect(0, 0, mainWindowWidth, mainWindowHeight), TitledWindowMask | MiniaturizableWindowMask);
        mainWindow_->setReleasedWhenClosed(false);
        auto hint = makePanelLabel("The forms of the database open from the menu \"Forms\".", makeRect(20, mainWindowHeight / 2 - 10, mainWindowWidth - 40, 20));
        hint->setAlignment(CenterTextAlignment);
        mainWindow_->contentView()->addSubview(*hint);
        mainWindow_->center();
    }
    // Set on every call, not just at creation: the user and database in the title change with
    // log-on and log-off.
    mainWindow_->setTitle(*mainWindowTitle());
    mainWindow_->makeKeyAndOrderFront(nullptr);
}

// The desktop's window comes first, the small window second. The result is null when there is no
// desktop window and showMainWindow has not run yet, so callers must check it.
Window* Controller::menuBarWindow() const
{
    ObjectBrowserController* desktop = ObjectBrowserController::sharedObjectBrowserController();
    return desktop && desktop->mainWin() ? desktop->mainWin() : mainWindow_.get();
}

// Copies the desktop's frame from the user defaults into the program's own settings. With no frame
// in the defaults, the value already in the settings stays.
void Controller::keepDesktopPlace()
{
    Ref<Object> frame = UserDefaults::standardUserDefaults().objectForKey(*"NSWindow Frame Browser"_s);
    if (frame)
        settings().set("NSWindow Frame Browser", frame.get());
}

bool Controller::applicationShouldTerminate(Application* application)
{
    keepDesktopPlace();
    // The base class may refuse to quit. The design session and the web service are ended only
    // after it agrees, so a refused quit leaves both running.
    if (!SRApplicationController::applicationShouldTerminate(application))
        return false;
    endDesignSession();
    if (webService_)
        webService_->stop();
    return true;
}

void Controller::logOff(Object* sender)
{
    keepDesktopPlace();
    // Whether the log-off took place is read from isLoggedOn afterwards. If the user is still
    // logged on, the design session and the windows are left alone.
    SRApplicationController::logOff(sender);
    // The menu bar stays for the next log-on and for quitting.
    if (!isLoggedOn()) {
        endDesignSession();
        showMainWindow();
    }
}

bool Controller::validateMenuItem(MenuItem* item)
{
    auto action = item ? item->action() : std::nullopt;
    // The check mark stands for data mode: 1 with a session out of design mode, 0 in design mode
    // or without a session. Whether the item is enabled is still left to the base class below.
    if (action && *action == Selector("toggleMode:"))
        item->setState(designSession_ && !designSession_->designMode() ? 1 : 0);
    // The same condition startWebService tests before it does anything, so the two must change
    // together.
    if (action && *action == Selector("startWebService:"))
        return isLoggedOn() && connectionDictionary_;
    return SRApplicationController::validateMenuItem(item);
}
