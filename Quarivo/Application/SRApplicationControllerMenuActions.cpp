// The main menu's actions of the application controller: log-off, quitting after a check of the
// windows with unsaved changes, the shared windows of other parts, and the validation of the items.

#include "Quarivo/Application/SRApplicationController.h"

#include "Appterra/Desktop/Panels/PreferencesController.h"
#include "Appterra/Desktop/Panels/SRRunAlertPanel.h"
#include "Appterra/Desktop/Windows/FBWindowController.h"
#include "Baserik/Errors/SRErrorManager.h"
#include "Entavo/DisplayGroups/OVDisplayGroup.h"
#include "Entavo/EditingContexts/OVEditingContext.h"
#include "Entavo/FormContexts/OVFormContext.h"
#include "Entavo/Model/OVModel.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/RunLoop/Timer.h"
#include "Platform/Core/Values/String.h"
#include "Platform/Gui/Application/Application.h"
#include "Platform/Gui/Panels/FontPanel.h"
#include "Platform/Gui/Windows/Panel.h"
#include "Platform/Gui/Windows/Window.h"
#include "Quarivo/CarrierForms/FBFormWindow.h"
#include "Quarivo/Application/SRDatabaseSelectController.h"
#include "Quarivo/Designer/SRInspectorController.h"
#include "Quarivo/Desktop/ObjectBrowserController.h"
#include "Quarivo/Files/SRBlobManagerQuarivoExtension.h"
#include "Quarivo/Files/SRFileAccessController.h"
#include "Quarivo/FormViews/Quarivo.h"
#include "Quarivo/FormWindows/FormWindowTexts.h"
#include "Quarivo/ObjectTools/SRSubmissionsController.h"

namespace {

// A form's window that holds changes not saved yet.
bool hasUnsavedChanges(Window& window)
{
    auto* controller = as<FBWindowController>(window.delegate());
    return controller && controller->isDocumentEdited();
}

// A window of a form that must be closed by the person before the application may quit.
bool mustCloseBeforeQuit(Window& window)
{
    auto* formWindow = as<FBFormWindow>(&window);
    return formWindow && formWindow->closeBeforeQuit();
}

// The form windows on the context or on a form context over it, shown or not.
std::vector<Ref<Window>> formWindowsOn(const OVEditingContext& context)
{
    std::vector<Ref<Window>> found;
    for (auto& window : Application::sharedApplication().windows()) {
        auto* controller = as<FBWindowController>(window->delegate());
        OVEditingContext* own = controller ? controller->editingContext() : nullptr;
        auto* form = as<OVFormContext>(own);
        if (own && (own == &context || (form && form->applicationContext() == &context)))
            found.push_back(window);
    }
    return found;
}

} // namespace

bool SRApplicationController::closeModels()
{
    std::vector<Ref<Window>> counted;
    for (auto& window : Application::sharedApplication().windows()) {
        // Documents count, panels do not.
        if (!window->isVisible() || as<Panel>(window.get()))
            continue;
        if (mustCloseBeforeQuit(*window)) {
            window->makeKeyAndOrderFront(nullptr);
            SRErrorManager::errorCode(46, Quarivo::projectKey());
            return false;
        }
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
        // Discarding answers for this window only: every later edited window is still asked, so
        // none of their changes goes unasked.
    }
    for (auto& window : counted)
        window->close();
    return true;
}

void SRApplicationController::logOff(Object*)
{
    if (!closeModels())
        return;
    // Hidden windows were not counted; left open they would work on a connection that is gone.
    if (OVEditingContext* context = editingContext())
        for (auto& window : formWindowsOn(*context))
            window->close();
    if (timer_)
        timer_->invalidate();
    timer_ = nullptr;
    intermediateGroupFormDisplayGroup_ = nullptr;
    intermediateUserFormDisplayGroup_ = nullptr;
    // Both list windows work on the log-on's context, which goes now.
    for (Window* window : {submissionsController_ ? submissionsController_->mainWin() : nullptr,
             fileAccessController_ ? fileAccessController_->mainWin() : nullptr})
        if (window)
            window->close();
    submissionsController_ = nullptr;
    fileAccessController_ = nullptr;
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
    if (*action == Selector("logOn:") || *action == Selector("multiLogOn:"))
        return editingContext() == nullptr;
    if (*action == Selector("logOff:"))
        return editingContext() != nullptr;
    if (*action == Selector("posAsUser:")) {
        OVEditingContext* context = menuContext();
        auto userName = context ? context->currentUserName() : nullptr;
        return userName && context->isPowerUser(*userName);
    }
    if (*action == Selector("showSubmissions:"))
        return submissionsController_ != nullptr;
    if (*action == Selector("showFileAccesses:")) {
        OVEditingContext* context = databaseConnection_ || oldStyleEditingContext_ ? editingContext() : nullptr;
        return context && context->model() && context->model()->entityNamed(*"Contacts_FileAccess"_s);
    }
    // The preferences window shows the pages other parts register; without any it has nothing.
    if (*action == Selector("showPreferences:"))
        return PreferencesController::sharedController().numberOfPages() > 0;
    return respondsToSelector(*action);
}

void SRApplicationController::showPreferences(Object*)
{
    PreferencesController::sharedController().showMainWin(nullptr);
}

void SRApplicationController::showColors(Object*)
{
    ColorPanel::sharedColorPanel().orderFront(nullptr);
}

void SRApplicationController::showAttributes(Object*) { SRInspectorController::controller().showPageWithTag(0); }

void SRApplicationController::showConnections(Object*) { SRInspectorController::controller().showPageWithTag(1); }

void SRApplicationController::showColumns(Object*) { SRInspectorController::controller().showPageWithTag(2); }

void SRApplicationController::clearLibraryOrvanta(Object*) { clearLocalCopies(); }

void SRApplicationController::multiLogOn(Object*)
{
    if (SRDatabaseSelectController* listed = SRDatabaseSelectController::controller())
        listed->showMainWin();
    else
        Application::beep();
}

void SRApplicationController::showSubmissions(Object*)
{
    if (submissionsController_)
        submissionsController_->showMainWin();
}

void SRApplicationController::showFileAccesses(Object*)
{
    OVEditingContext* context = databaseConnection_ || oldStyleEditingContext_ ? editingContext() : nullptr;
    if (!fileAccessController_ && context)
        fileAccessController_ = SRFileAccessController::initWithEditingContext(*context);
    if (!fileAccessController_) {
        Application::beep();
        return;
    }
    fileAccessController_->showMainWin();
}
