// The main menu's actions of the application controller: log-off, quitting after a check of the
// windows with unsaved changes, the shared windows of other parts, and the validation of the items.

#include "Quarivo/Application/SRApplicationController.h"

#include "Appterra/Desktop/Panels/PreferencesController.h"
#include "Appterra/Desktop/Panels/SRRunAlertPanel.h"
#include "Appterra/Desktop/Windows/FBWindowController.h"
#include "Entavo/DisplayGroups/OVDisplayGroup.h"
#include "Entavo/EditingContexts/OVEditingContext.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/RunLoop/Timer.h"
#include "Platform/Core/Values/String.h"
#include "Platform/Gui/Application/Application.h"
#include "Platform/Gui/Panels/FontPanel.h"
#include "Platform/Gui/Windows/Panel.h"
#include "Platform/Gui/Windows/Window.h"
#include "Quarivo/Desktop/ObjectBrowserController.h"
#include "Quarivo/FormWindows/FormWindowTexts.h"

namespace {

// A form's window that holds changes not saved yet.
bool hasUnsavedChanges(Window& window)
{
    auto* controller = as<FBWindowController>(window.delegate());
    return controller && controller->isDocumentEdited();
}

} // namespace

bool SRApplicationController::closeModels()
{
    std::vector<Ref<Window>> counted;
    for (auto& window : Application::sharedApplication().windows()) {
        // Documents count, panels do not.
        if (!window->isVisible() || as<Panel>(window.get()))
            continue;
        counted.push_back(window);
        if (!hasUnsavedChanges(*window))
            continue;
        auto message = String::format(quarivoMessage(41)->utf8(), window->title().get());
        long answer = SRRunAlertPanel(quarivoMessage(40).get(), message.get(), quarivoMessage(42).get(), quarivoMessage(43).get(),
            quarivoMessage(44).get(), AlertOtherReturn);
        if (answer == 1) {
            window->makeKeyAndOrderFront(nullptr);
            return false;
        }
        if (answer != 0)
            return false;
        // Discarding closes what was counted so far; later windows are neither asked nor closed.
        break;
    }
    for (auto& window : counted)
        window->close();
    return true;
}

void SRApplicationController::logOff(Object*)
{
    if (!closeModels())
        return;
    if (timer_)
        timer_->invalidate();
    timer_ = nullptr;
    intermediateGroupFormDisplayGroup_ = nullptr;
    intermediateUserFormDisplayGroup_ = nullptr;
    databaseConnection_ = nullptr;
    oldStyleEditingContext_ = nullptr;
    ObjectBrowserController::destroySharedObjectBrowserController();
    updateFormMenu(false);
}

bool SRApplicationController::applicationShouldTerminate(Application*)
{
    deleteFileAccesses();
    if (!closeModels())
        return false;
    formManager_->shutdown();
    formManager_->setFormManagerClient(nullptr);
    return true;
}

bool SRApplicationController::validateMenuItem(MenuItem* item)
{
    auto action = item ? item->action() : std::nullopt;
    if (!action)
        return true;
    if (*action == Selector("logOn:"))
        return editingContext() == nullptr;
    if (*action == Selector("logOff:"))
        return editingContext() != nullptr;
    if (*action == Selector("posAsUser:")) {
        OVEditingContext* context = menuContext();
        auto userName = context ? context->currentUserName() : nullptr;
        return userName && context->isPowerUser(*userName);
    }
    // The preferences window shows the pages other parts register; without any it has nothing.
    if (*action == Selector("showPreferences:"))
        return PreferencesController::sharedController().numberOfPages() > 0;
    return true;
}

void SRApplicationController::showPreferences(Object*)
{
    PreferencesController::sharedController().showMainWin(nullptr);
}

void SRApplicationController::showColors(Object*)
{
    ColorPanel::sharedColorPanel().orderFront(nullptr);
}
