// The carrier form window's delegate operations (becoming key, resizing, closing), the designer's
// "PlugIn" submenu and the tools that show the form's markup and property list.

#include "Quarivo/CarrierForms/FBFormController.h"

#include "Baserik/Logging/SRLog.h"
#include "Desivo/Forms/UIForm.h"
#include "Facetta/Markup/GSMarkupMessaging.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/RunLoop/DelayedPerforming.h"
#include "Platform/Gui/Application/Application.h"
#include "Platform/Gui/Application/Workspace.h"
#include "Platform/Gui/Menus/Menu.h"
#include "Platform/Gui/Menus/MenuItem.h"
#include "Quarivo/CarrierForms/CarrierFormInspector.h"
#include "Quarivo/CarrierForms/CarrierFormPalette.h"
#include "Quarivo/CarrierForms/FBFormContent.h"
#include "Quarivo/CarrierForms/FBFormContentView.h"
#include "Quarivo/CarrierForms/FBFormWindow.h"
#include "Quarivo/FormViews/OpenedItemFolders.h"

#include <optional>

namespace {

// An item without an action only carries a submenu; an empty key means no shortcut.
struct PlugInItem {
    const char* title;
    std::optional<Selector> action;
    const char* key;
};

Ref<Menu> menuOfItems(const char* title, std::initializer_list<PlugInItem> items)
{
    auto menu = make<Menu>(*String::withUTF8(title));
    for (const PlugInItem& item : items)
        menu->addItem(*make<MenuItem>(*String::withUTF8(item.title), item.action, *String::withUTF8(item.key)));
    return menu;
}

// The inspector's registration of the object builders' inspectors, which the designer brings; told
// by name while no inspector answers it, once in the log per process.
void registerObjectBuilderInspectors()
{
    // The inspector is reached through its own interface, so it is cast to a runtime object before
    // a message can be sent by name; the result is null if there is no inspector.
    auto* inspector = dynamic_cast<Object*>(carrierFormInspector());
    if (sendIfAnswered(inspector, Selector::existing("registerObjectBuilderInspectors")))
        return;
    // This runs each time a form window in design mode becomes key, so without the flag the log
    // would fill with the same line.
    static bool logged = false;
    if (!logged)
        SRLog("No inspector registers the object builders' inspectors: skipped");
    logged = true;
}

} // namespace

Ref<Menu> FBFormController::plugInMenu()
{
    Ref<Menu> menu = menuOfItems("PlugIn",
        {{"Palette", Selector("showPalette:"), "P"}, {"Show Attributes", Selector("showAttributes:"), "1"},
            {"Show Connections", Selector("showConnections:"), "2"}, {"Show Columns", Selector("showColumns:"), "3"},
            {"Group", std::nullopt, ""}, {"Ungroup", Selector("ungroup:"), "U"}});
    // The item is found by its title, so the word here must match the one in the list above.
    menu->itemWithTitle(*"Group"_s)->setSubmenu(groupMenu().get());
    return menu;
}

Ref<Menu> FBFormController::groupMenu()
{
    return menuOfItems("Group",
        {{"in vertical box", Selector("groupInVBox:"), "V"}, {"in horizontal box", Selector("groupInHBox:"), "H"},
            {"in titeld box", Selector("groupInTBox:"), "T"}, {"in vertical split", Selector("groupInVSplit:"), ""},
            {"in horizontal split", Selector("groupInHSplit:"), ""}, {"in grid", Selector("groupInGrid:"), ""}});
}

// The submenu is built anew on each call and replaces the one before. If the main menu has no
// "PlugIn" item, the object builders' inspectors aren't registered either.
void FBFormController::installPlugInMenu()
{
    Menu* mainMenu = Application::sharedApplication().mainMenu();
    MenuItem* item = mainMenu ? mainMenu->itemWithTitle(*"PlugIn"_s) : nullptr;
    SRLog("populate PlugIn menu %@", item);
    if (!item)
        return;
    item->setSubmenu(plugInMenu().get());
    registerObjectBuilderInspectors();
}

namespace {

// These must match the registered selector names letter for letter, since respondsToSelector
// compares them as text.
constexpr const char* designerCommands[] = {"showPalette:", "showAttributes:", "showConnections:", "showColumns:"};

void showInspectorPage(int tag)
{
    if (CarrierFormInspector* inspector = carrierFormInspector())
        inspector->showPageWithTag(tag);
}

} // namespace

bool FBFormController::respondsToSelector(const Selector& selector) const
{
    for (const char* command : designerCommands)
        if (selector.name() == command)
            return designMode() && FBWindowController::respondsToSelector(selector);
    return FBWindowController::respondsToSelector(selector);
}

void FBFormController::showPalette(Object*)
{
    // The mode is checked again because a direct call doesn't pass through respondsToSelector.
    if (CarrierFormPaletteShower show = designMode() ? carrierFormPaletteShower() : nullptr)
        show();
}

void FBFormController::showAttributes(Object*) { showInspectorPage(0); }
void FBFormController::showConnections(Object*) { showInspectorPage(1); }
void FBFormController::showColumns(Object*) { showInspectorPage(2); }

void FBFormController::showMainWin()
{
    Ref<FBFormController> keep(this);
    if (FBSessionController* session = sessionController()) {
        auto* designing = dynamic_cast<FBFormControllerSessionProtocol*>(session);
        // Data mode is entered before the window is shown, so it doesn't appear in design mode
        // first. A session that doesn't adopt the protocol gets data mode as well; without a
        // session the form stays in design mode.
        if (!designing || !designing->openNewFormControllerInDesignMode())
            powerup();
    }
    FBWindowController::showMainWin();
    // Resizes caused by opening the window fall within this delay, so they are neither stored as
    // the form's size nor marked as edits.
    performSelector(*this, Selector("enableResizeHandling"), nullptr, 0.1);
}

void FBFormController::windowDidBecomeKey(Notification* notification)
{
    Ref<FBFormController> keep(this);
    Ref<FBFormContent> content = formContent();
    if (designMode()) {
        if (content)
            content->populateSelectedObjectToInspector();
        FBFormWindow* window = formWindow();
        // A rubberband view that is already set is kept; the form's own view only fills the gap.
        if (window && !window->currentRubberbandView())
            window->setCurrentRubberbandView(formContentView());
        installPlugInMenu();
    } else if (content) {
        // Brings the carriers up to date on each return to the window, including the first
        // showing, when powerup left this out.
        content->updateForData();
        content->windowDidBecomeKey();
    }
    updateTitle();
    FBWindowController::windowDidBecomeKey(notification);
}

Size FBFormController::windowWillResizeToSize(Window* window, Size proposedFrameSize)
{
    // Answering the present frame size refuses the resize: a window of 300 by 222 asked to become
    // 400 by 300 stays at 300 by 222. In design mode the proposed size passes unchanged.
    return dataMode() && window ? window->frame().size : proposedFrameSize;
}

void FBFormController::windowDidResize(Notification*)
{
    if (!resizeHandlingEnabled_ || !designMode())
        return;
    Ref<FBFormController> keep(this);
    UIForm* form = this->form();
    FBFormContentView* view = formContentView();
    if (!form || !view)
        return;
    // The view's size leaves out the title bar and so matches the content size that setForm gives
    // the window. It is stored before the notification goes out, so that observers read the new
    // size.
    form->setSize(view->frame().size);
    postFormDidChangeNotification();
    if (Ref<FBFormContent> content = formContent())
        content->updateForDesign();
}

void FBFormController::windowWillClose(Notification* notification)
{
    // The inspector lets go of its client before the window closes, so it doesn't go on showing
    // something from a form that is no longer open.
    if (CarrierFormInspector* inspector = carrierFormInspector())
        inspector->activateClient(nullptr, nullptr);
    FBWindowController::windowWillClose(notification);
}

void FBFormController::generateMarkup(Object*)
{
    UIForm* form = this->form();
    Ref<String> markup = form ? form->markup() : nullptr;
    if (!markup)
        return;
    // Each call asks for a new folder, so the fixed file name doesn't overwrite markup opened
    // earlier.
    Ref<String> folder = makeOpenedItemFolder();
    Ref<String> path = folder ? folder->stringByAppendingPathComponent(*"temp.gsmarkup"_s) : nullptr;
    if (!path || !markup->writeToFile(*path, true, StringEncoding::UTF8)) {
        Application::beep();
        return;
    }
    Workspace::openFile(*path);
}

void FBFormController::showPropertyList(Object*)
{
    UIForm* form = this->form();
    // The property list is a temporary that lives until the end of this statement, long enough for
    // the log call to use the bare pointer.
    SRLog("%@", form ? form->propertyList().get() : nullptr);
}
