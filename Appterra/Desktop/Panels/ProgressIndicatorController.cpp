/*
 * Shows a progress panel with a message, an indicator and a Cancel button, in two ways. With
 * orderFront and hide the caller does its own work in between, while runUntil keeps a modal loop
 * going and polls a condition until it holds or the user cancels. Cancel posts a notification in
 * both cases and aborts the modal loop only while modalRuns_ shows that runUntil has one going.
 * One shared controller owns the panel, built from markup or in code.
 */
#include "Appterra/Desktop/Panels/ProgressIndicatorController.h"

#include "Appterra/Desktop/Panels/PanelControls.h"
#include "Appterra/Desktop/Windows/FBApplication.h"
#include "Baserik/Translations/SRInfoCenter.h"
#include "Platform/Core/Notifications/NotificationCenter.h"
#include "Platform/Core/RunLoop/RunLoop.h"
#include "Platform/Core/RunLoop/Timer.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Threads/MainThread.h"
#include "Platform/Core/Values/String.h"
#include "Platform/Gui/Application/Application.h"
#include "Platform/Gui/Controls/Button.h"
#include "Platform/Gui/Controls/ImageView.h"
#include "Platform/Gui/Controls/TextField.h"
#include "Platform/Gui/Views/View.h"
#include "Platform/Gui/Windows/Panel.h"

DEFINE_NOTIFICATION_NAME(ProgressIndicatorCancelNotification);

DEFINE_CLASS(ProgressIndicatorController, Object,
    c.adopts<FBProgressPanel>();
    c.keySetter("setPanel:", &setPanelOutlet<ProgressIndicatorController, Window, &ProgressIndicatorController::panel_>);
    c.keySetter("setIndicator:", &setPanelOutlet<ProgressIndicatorController, ProgressIndicator, &ProgressIndicatorController::indicator_>);
    c.keySetter("setMessageField:", &setPanelOutlet<ProgressIndicatorController, TextField, &ProgressIndicatorController::messageField_>);
    c.keySetter("setCancelButton:", &setPanelOutlet<ProgressIndicatorController, Button, &ProgressIndicatorController::cancelButton_>);
    c.method("cancelPressed:", &ProgressIndicatorController::cancelPressed);
    c.method("performAction:", &ProgressIndicatorController::performAction););

namespace {

ProgressIndicatorController* sharedProgressController = nullptr;
ProgressIndicatorController::MarkupConstruction progressMarkupConstruction = nullptr;

} // namespace

ProgressIndicatorController& ProgressIndicatorController::sharedController()
{
    assertMainThread();
    // Keeps its creator's reference for the life of the process.
    if (!sharedProgressController)
        sharedProgressController = new ProgressIndicatorController();
    return *sharedProgressController;
}

void ProgressIndicatorController::setMarkupConstruction(MarkupConstruction construction)
{
    assertMainThread();
    progressMarkupConstruction = construction;
    if (sharedProgressController)
        sharedProgressController->buildPanel();
}

ProgressIndicatorController::ProgressIndicatorController() { buildPanel(); }

void ProgressIndicatorController::buildPanel()
{
    // Starts from empty outlets so that the check after the construction counts only what the new
    // markup has set.
    panel_ = nullptr;
    indicator_ = nullptr;
    messageField_ = nullptr;
    cancelButton_ = nullptr;
    markupDocument_ = progressMarkupConstruction ? progressMarkupConstruction(*this) : nullptr;
    if (!keepsMarkupPanel(markupDocument_, panel_ && indicator_ && messageField_ && cancelButton_, "progress panel"))
        buildPanelInCode();
    // Done after either build, so the translated title also replaces one given by the markup;
    // without a translation the button reads "Cancel".
    auto cancel = SRInfoCenter::infoCenter().translationForKey("Cancel"_s.get());
    cancelButton_->setTitle(cancel ? *cancel : *"Cancel"_s);
}

void ProgressIndicatorController::buildPanelInCode()
{
    panel_ = make<Panel>(makeRect(0, 0, 360, 110), TitledWindowMask);
    panel_->setReleasedWhenClosed(false);
    View& content = *panel_->contentView();
    messageField_ = make<TextField>(makeRect(20, 70, 320, 22));
    messageField_->setEditable(false);
    messageField_->setBezeled(false);
    messageField_->setDrawsBackground(false);
    indicator_ = make<ProgressIndicator>(makeRect(20, 46, 320, 16));
    cancelButton_ = make<Button>(makeRect(250, 8, 90, 28));
    cancelButton_->setTarget(this);
    cancelButton_->setAction(Selector("cancelPressed:"));
    content.addSubview(*messageField_);
    content.addSubview(*indicator_);
    content.addSubview(*cancelButton_);
}

ProgressIndicatorController::~ProgressIndicatorController() = default;

void ProgressIndicatorController::orderFront()
{
    FBApplication::positionNewWindow(panel_.get());
    panel_->makeKeyAndOrderFront(this);
    // Draws the content at once instead of waiting for the next pass of the run loop, which may
    // not come until the caller's work is over.
    panel_->contentView()->display();
    indicator_->startAnimation(this);
    // The panel is seen before the caller's work blocks the loop.
    RunLoop::main().runOnce(0);
}

void ProgressIndicatorController::hide()
{
    indicator_->stopAnimation(this);
    panel_->orderOut(this);
}

void ProgressIndicatorController::setTitle(String* title) { panel_->setTitle(title ? *title : *""_s); }

// With display true the Cancel button is disabled, and the field and button are drawn immediately,
// which suits a caller that will not return to the run loop soon. With false the button is enabled
// and drawing is left to the loop. The indicator is stopped during the change and always
// restarted, even if it was not running before.
void ProgressIndicatorController::setMessageDisplay(String* message, bool display)
{
    indicator_->stopAnimation(this);
    messageField_->setStringValue(message ? *message : *""_s);
    cancelButton_->setEnabled(!display);
    if (display) {
        messageField_->display();
        cancelButton_->display();
    }
    indicator_->startAnimation(this);
}

bool ProgressIndicatorController::runUntil(FunctionRef<bool()> finished)
{
    cancelButton_->setEnabled(true);
    orderFront();
    Application& application = Application::sharedApplication();
    // Polls every 0.05 seconds, so work that ends 0.12 seconds in is noticed at about 0.15. The
    // lambda holds references to this call's locals and must not outlive it.
    auto check = make<Timer>(0.05, true, [&](Timer&) {
        if (finished())
            application.stopModal();
    });
    // Added for the mode the modal loop runs in; a timer in the default mode alone would not fire
    // there, and the end of the work would go unnoticed.
    RunLoop::main().addTimer(*check, ModalPanelRunLoopMode);
    ++modalRuns_;
    // The condition is tested once beforehand, so work already finished counts as success without
    // entering the modal loop.
    const long response = finished() ? RunStoppedResponse : application.runModalForWindow(*panel_);
    --modalRuns_;
    // Stops the timer before the function returns, while the references it captured are still
    // valid.
    check->invalidate();
    hide();
    return response == RunStoppedResponse;
}

void ProgressIndicatorController::cancelPressed(Object*)
{
    // An observer of the notification may release the controller, and modalRuns_ is still read
    // after the post.
    Ref<ProgressIndicatorController> keep(this);
    NotificationCenter::defaultCenter().postNotificationName(ProgressIndicatorCancelNotification, this);
    // Outside runUntil only the notification goes out, so a modal run started elsewhere is not
    // aborted by this button.
    if (modalRuns_ > 0)
        Application::sharedApplication().abortModal();
}

// Does nothing until both target_ and selector_ are set. A selector such as "reload" takes no
// argument and is sent alone, while "reload:" takes one and receives the argument, which may be
// null.
void ProgressIndicatorController::performAction(Object* argument)
{
    if (!target_ || !selector_)
        return;
    if (selector_->argumentCount() == 0)
        target_->perform(*selector_);
    else
        target_->perform(*selector_, {Ref<Object>(argument)});
}
