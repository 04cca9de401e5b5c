// The close protocol of a markup window: retries while closing is not yet enabled or the form
// context's background thread still runs, the questions before the root window closes, and the
// shutdown that ends the form with its viewers and desktop items.

#include "Quarivo/FormWindows/FBMarkupController.h"

#include "Appterra/Desktop/Interface/OVObjectAppKitExtension.h"
#include "Baserik/Errors/SRErrorManager.h"
#include "Entavo/DisplayGroups/OVDisplayGroup.h"
#include "Entavo/EditingContexts/OVEditingContext.h"
#include "Facetta/Markup/GSMarkupCarrier.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Notifications/Notification.h"
#include "Platform/Core/Notifications/NotificationCenter.h"
#include "Platform/Core/RunLoop/DelayedPerforming.h"
#include "Platform/Core/Values/Date.h"
#include "Platform/Graphics/Images/Image.h"
#include "Platform/Gui/Windows/Window.h"
#include "Quarivo/FormWindows/FBFormOwner.h"
#include "Quarivo/FormWindows/FBPrivilegesDrawerController.h"
#include "Quarivo/FormWindows/FormWindowTexts.h"

namespace {

// A close may take several passes. windowShouldClose either lets the window go or refuses and
// schedules performWindowClose, which starts the whole close again a second later. When a retry's
// questions allowed the close but the window is still held back, dontAskAgain_ spares the
// following retries the questions. Once the root window closes, windowWillClose sets
// gotCloseWindow_, closes the form's other visible windows and calls shutdown, which removes
// observers and the window's delegate before it gives up the carrier.
constexpr double closeRetryDelay = 1.0;

double& backgroundWaitNoticeSeconds()
{
    static double seconds = 30.0;
    return seconds;
}

double secondsNow() { return Date::date()->timeIntervalSince1970(); }

} // namespace

void FBMarkupController::setBackgroundWaitNotice(double seconds) { backgroundWaitNoticeSeconds() = seconds; }

void FBMarkupController::scheduleCloseRetry()
{
    static const Selector retry("performWindowClose");
    // Cancelling first leaves at most one retry pending; a further close attempt starts the delay
    // anew instead of adding a second retry.
    cancelPreviousPerformRequestsWithTarget(*this, retry, nullptr);
    performSelector(*this, retry, nullptr, closeRetryDelay);
}

bool FBMarkupController::windowShouldClose(Window* window)
{
    // This comes before the questions, so the user is not asked while the window could not close
    // anyway.
    if (!isWindowCloseEnabled()) {
        scheduleCloseRetry();
        return false;
    }
    // Only the root window ends the form; its other windows may close at once, without questions.
    if (!carrier_ || window != carrier_->rootWindow())
        return true;
    if (!dontAskAgain_) {
        // The base class decides first, and the form's controller is asked only if it agreed; one
        // refusal is enough to keep the window open.
        bool allowed = FBWindowController::windowShouldClose(mainWin());
        if (allowed)
            if (FBFormOwner* owner = formOwner())
                allowed = owner->windowShouldClose(window);
        if (!allowed) {
            // A refusal (Cancel) ends the retries; the next close asks again.
            cancelPreviousPerformRequestsWithTarget(*this, Selector("performWindowClose"), nullptr);
            questionsAllowedClose_ = false;
            return false;
        }
        questionsAllowedClose_ = true;
    }
    OVEditingContext* context = editingContext();
    if (context && context->isFormContext()) {
        // Requested on each pass that gets this far, but the thread may still be running
        // afterwards, in which case the close is refused and tried again later.
        context->stopHandleUDPTrafficInBackground();
        if (context->handleUDPTrafficInBackgroundThreadIsRunning()) {
            noteWaitForBackgroundThread();
            scheduleCloseRetry();
            return false;
        }
    }
    // The consent is used up by this close, so a later one would ask again.
    dontAskAgain_ = false;
    return true;
}

void FBMarkupController::noteWaitForBackgroundThread()
{
    // Zero means that no wait has begun. The first held-back pass stores the time; with the
    // 30-second default and retries one second apart, the message appears on the first pass at
    // least 30 seconds later, and toldAboutWait_ keeps it from coming again.
    if (waitingSince_ == 0)
        waitingSince_ = secondsNow();
    if (toldAboutWait_ || secondsNow() - waitingSince_ < backgroundWaitNoticeSeconds())
        return;
    toldAboutWait_ = true;
    SRErrorManager::outputMessage(*quarivoText("CloseWaitsForBackgroundWork"));
}

void FBMarkupController::performWindowClose()
{
    if (gotCloseWindow_ || !mainWin())
        return;
    // performClose can run windowWillClose and shutdown before it returns, and the members read
    // afterwards must still exist.
    Ref<FBMarkupController> keep(this);
    // Cleared first, so that after performClose it speaks for this pass alone.
    questionsAllowedClose_ = false;
    mainWin()->performClose(this);
    // Later retries skip the questions only when these allowed the close.
    if (!gotCloseWindow_ && questionsAllowedClose_)
        dontAskAgain_ = true;
}

void FBMarkupController::windowWillClose(Notification* notification)
{
    Object* closing = notification ? notification->object().get() : nullptr;
    if (!carrier_ || closing != carrier_->rootWindow() || gotCloseWindow_)
        return;
    Ref<FBMarkupController> keep(this);
    // No pending retry may fire once the window is closing.
    cancelPreviousPerformRequestsWithTarget(*this);
    gotCloseWindow_ = true;
    if (Ref<Array> others = carrier_->windowsWithoutRootWindow())
        for (const auto& element : *others) {
            auto* window = as<Window>(element.get());
            if (!window || window == closing || !window->isVisible())
                continue;
            // The carrier still holds these windows, so closing must not release them.
            window->setReleasedWhenClosed(false);
            window->close();
        }
    shutdown();
}

void FBMarkupController::windowDidBecomeKey(Notification* notification)
{
    FBWindowController::windowDidBecomeKey(notification);
    if (carrier_)
        carrier_->windowDidBecomeKey();
    if (FBFormOwner* owner = formOwner())
        owner->preparePlugInMenuForWindowController(this);
    // An object without an image leaves the window's present icon in place.
    if (OVObject* object = selectedObject(); object && mainWin())
        if (Ref<Image> image = imageRepresentation(*object))
            mainWin()->setIcon(image.get());
}

void FBMarkupController::shutdown()
{
    Ref<FBMarkupController> keep(this);
    NotificationCenter::defaultCenter().removeObserver(this);
    if (localFormManager_) {
        // Viewers close before this window's own parts are taken down, since they show objects of
        // its editing context. The client link is cut afterwards.
        localFormManager_->closeWindowControllersExcept(this);
        localFormManager_->setFormManagerClient(nullptr);
    }
    if (enterpriseObjectDic_) {
        Ref<Array> items = enterpriseObjectDic_->allValues();
        for (const auto& item : *items)
            if (auto* desktopItem = dynamic_cast<FormDesktopItem*>(item.get()))
                desktopItem->shutdown();
    }
    if (Ref<Window> window = mainWin()) {
        // Without a delegate, this close does not call back into windowWillClose.
        window->setDelegate(nullptr);
        window->setReleasedWhenClosed(false);
        window->close();
    }
    enterpriseObjectDic_ = nullptr;
    if (privilegesDrawerController_)
        privilegesDrawerController_->shutdown();
    // Moving the carrier out first leaves carrier_ nil while it shuts down, so calls arriving
    // meanwhile find no carrier, and a second shutdown skips this step.
    if (Ref<GSMarkupCarrier> carrier = std::move(carrier_))
        carrier->shutdown();
    setMainWin(nullptr);
    FBWindowController::shutdown();
}
