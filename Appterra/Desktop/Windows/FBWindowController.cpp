/*
 * Runs one main window together with the editing context behind it, from creation through saving
 * and reverting to teardown. The window manager doubles as the source of the model when it is a
 * connection controller. Closing passes through windowShouldClose, which may save first;
 * windowWillClose then schedules shutdown, which releases the context and signs the controller off
 * at the manager.
 */
#include "Appterra/Desktop/Windows/FBWindowController.h"

#include "Appterra/Connections/FBConnectionController.h"
#include "Appterra/Desktop/Panels/SRRunAlertPanel.h"
#include "Appterra/Desktop/Windows/FBApplication.h"
#include "Appterra/Framework/AppterraResources.h"
#include "Appterra/Meta/FBMetaController.h"
#include "Baserik/Errors/SRErrorManager.h"
#include "Baserik/Logging/SRLog.h"
#include "Entavo/EditingContexts/OVEditingContext.h"
#include "Entavo/Model/OVModel.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Notifications/NotificationCenter.h"
#include "Platform/Core/Processes/ProcessInfo.h"
#include "Platform/Core/RunLoop/DelayedPerforming.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Runtime/Exception.h"
#include "Platform/Gui/Windows/Window.h"

DEFINE_NOTIFICATION_NAME(PlugInSuccessfullySavedToTemperaryDataStoreNotificationName);

DEFINE_CLASS(FBWindowController, Object,
    c.adopts<WindowDelegate>();
    c.adopts<FBManagedWindowController>();
    c.keyAccessor("mainWin", &FBWindowController::mainWin);
    c.method("setWindowManager:", &FBWindowController::setWindowManager);
    c.method("showMainWin", &FBWindowController::showMainWin);
    c.method("enableWindowClose", &FBWindowController::enableWindowClose);
    c.method("save:", &FBWindowController::saveAction);
    c.method("revert:", &FBWindowController::revertAction);
    c.method("shutdown", &FBWindowController::shutdown););

FBWindowController::FBWindowController() = default;

FBWindowController::~FBWindowController()
{
    // Withdraws delayed calls still pending for this object, such as shutdown or
    // enableWindowClose.
    cancelPreviousPerformRequestsWithTarget(*this);
    if (editingContext_ && !contextIsShared_)
        editingContext_->shutdown();
}

void FBWindowController::setMainWin(Window* window)
{
    mainWin_ = window;
    if (window)
        window->setDelegate(this);
}

void FBWindowController::setWindowManager(Object* windowManager)
{
    if (windowManager && !dynamic_cast<FBWindowManagerProtocol*>(windowManager)) {
        SRLog("%@ is no window manager", windowManager);
        return;
    }
    windowManager_ = windowManager;
}

FBConnectionController* FBWindowController::connectionController() const
{
    // Nil when the manager is of another class, which leaves the controller without a model.
    return as<FBConnectionController>(windowManager_.get());
}

void FBWindowController::showMainWin()
{
    if (!mainWin_)
        return;
    mainWin_->makeKeyAndOrderFront(this);
    mainWin_->makeFirstResponder(nullptr);
}

void FBWindowController::setTitle(const String& title)
{
    if (mainWin_)
        mainWin_->setTitle(title);
}

void FBWindowController::setEditingContext(OVEditingContext* context) { editingContext_ = context; }

void FBWindowController::createEditingContext()
{
    // A context already set or created is kept, so repeated calls do no harm.
    if (editingContext_)
        return;
    FBConnectionController* connection = connectionController();
    OVModel* model = connection ? connection->fbmodel() : nullptr;
    if (!model) {
        SRLog("%@: no object model to edit", this);
        return;
    }
    // The model gets its connection dictionary before the context is created on it.
    FBMetaController* metaController = connection->metaController();
    if (auto dictionary = metaController ? metaController->connectionDictionary() : nullptr)
        model->setConnectionDictionary(*dictionary);
    editingContext_ = OVEditingContext::createEditingContextForModel(model);
}

OVModel* FBWindowController::fbmodel() const
{
    FBConnectionController* connection = connectionController();
    return connection ? connection->fbmodel() : nullptr;
}

void FBWindowController::positionWindow()
{
    if (!mainWin_)
        return;
    // The delegate is detached during the move so that it hears nothing of it, and held here so
    // that it survives until it is put back. A window that had none gets this controller.
    Ref<Object> delegate(mainWin_->delegate());
    mainWin_->setDelegate(nullptr);
    FBApplication::positionNewWindow(mainWin_.get());
    mainWin_->setDelegate(delegate ? delegate.get() : this);
}

bool FBWindowController::save()
{
    try {
        // Having no context counts as success, and the notification is still posted. An exception
        // is reported here and becomes false, with no notification.
        if (editingContext_)
            editingContext_->saveChanges();
    } catch (const Exception& exception) {
        SRErrorManager::reportException(exception);
        return false;
    }
    NotificationCenter::defaultCenter().postNotificationName(PlugInSuccessfullySavedToTemperaryDataStoreNotificationName, this);
    return true;
}

void FBWindowController::saveAction(Object*)
{
    // Giving up the first responder ends an edit under way, so that the text typed last is part of
    // what is saved.
    if (mainWin_)
        mainWin_->makeFirstResponder(nullptr);
    save();
}

void FBWindowController::revertAction(Object*)
{
    // The edit ends before the refetch; ended afterwards, it could write its old text over the
    // fresh values.
    if (mainWin_)
        mainWin_->makeFirstResponder(nullptr);
    if (editingContext_)
        editingContext_->refetch();
}

bool FBWindowController::windowShouldClose(Window* window)
{
    if (!windowCloseEnabled_)
        return false;
    if (mainWin_)
        mainWin_->makeFirstResponder(nullptr);
    if (!documentEdited_)
        return true;
    appterraResourcesBundle();
    auto message = [](int code) { return SRErrorManager::messageForErrorCode(code, appterraProjectKey()); };
    // "Cancel" keeps the window and its changes: Escape and the close box answer it, never "Save".
    long answer = SRRunAlertPanel(ProcessInfo::processInfo().processName().get(), message(8).get(), message(9).get(), message(10).get(),
        message(11).get(), AlertOtherReturn);
    // 1 saves and lets the window close only if that succeeded; -1 keeps it open; any other answer
    // closes it without saving.
    if (answer == 1)
        return save();
    return answer != -1;
}

bool FBWindowController::windowMayClose(Object*) { return windowShouldClose(mainWin_.get()); }

// Delay 0 puts the teardown into a later pass of the run loop, after the window has finished the
// close that is calling here.
void FBWindowController::windowWillClose(Notification*) { performSelector(*this, Selector("shutdown"), nullptr, 0); }

// The close permission that windowShouldClose checks is requested one second after the window
// becomes key.
void FBWindowController::windowDidBecomeKey(Notification*) { performSelector(*this, Selector("enableWindowClose"), nullptr, 1.0); }

void FBWindowController::shutdown()
{
    // The manager may drop the last reference in removeWindowController, so the controller holds
    // itself until the method returns.
    Ref<FBWindowController> keep(this);
    if (mainWin_) {
        // Without a delegate, the close below cannot come back through windowWillClose and
        // schedule another shutdown. Release on close is turned off because mainWin_ still refers
        // to the window.
        mainWin_->setDelegate(nullptr);
        mainWin_->setReleasedWhenClosed(false);
        mainWin_->close();
    }
    // A shared context is merely let go, since others may still use it. Clearing the field also
    // keeps the destructor from shutting an own context down twice.
    if (editingContext_ && !contextIsShared_)
        editingContext_->shutdown();
    editingContext_ = nullptr;
    if (auto* manager = dynamic_cast<FBWindowManagerProtocol*>(windowManager_.get()))
        manager->removeWindowController(this);
}
