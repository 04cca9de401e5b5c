#pragma once

#include "Appterra/Framework/FBProgressPanel.h"
#include "Platform/Core/Notifications/NotificationName.h"
#include "Platform/Core/Runtime/Class.h"
#include "Platform/Core/Runtime/Selector.h"

#include <optional>

class Button;
class ProgressIndicator;
class TextField;
class Window;

// Posted with the progress panel's controller when its Cancel button is pressed.
DECLARE_NOTIFICATION_NAME(ProgressIndicatorCancelNotification);

// The shared progress panel of long operations: a moving indicator, a message and a Cancel button
// that posts ProgressIndicatorCancelNotification; a caller may also attach an action to it. The
// panel comes from the markup construction that a library able to load form descriptions installs
// (setMarkupConstruction); without one it is built in code with the same outlets. Main thread only.
class ProgressIndicatorController : public Object, public FBProgressPanel {
    OBJECT_CLASS(ProgressIndicatorController)
public:
    static ProgressIndicatorController& sharedController();
    // Loads the panel with the controller as owner, which sets the outlets by name, and answers the
    // loaded document; the controller keeps it as long as the panel.
    using MarkupConstruction = Ref<Object> (*)(ProgressIndicatorController& controller);
    // The shared panel, when made already, is built again through the construction.
    static void setMarkupConstruction(MarkupConstruction construction);
    ProgressIndicatorController();
    ~ProgressIndicatorController() override;

    // Places the panel, shows it drawn and animated before the caller goes on.
    void orderFront() override;
    void hide() override;
    void setTitle(String* title) override;
    void setMessage(String* message) { setMessageDisplay(message, false); }
    // display YES draws the message at once and greys Cancel out; NO leaves Cancel enabled.
    void setMessageDisplay(String* message, bool display) override;
    // The panel's modal run: Cancel ends it.
    bool runUntil(FunctionRef<bool()> finished) override;
    // Posts the notification, and ends a modal run of the panel.
    void cancelPressed(Object* sender);
    void setTarget(Object* target) { target_ = target; }
    void setSelector(Selector selector) { selector_ = selector; }
    // Sends the attached selector to the attached target, with the argument when it takes one.
    void performAction(Object* argument);

    // Outlets.
    Window& panel() const { return *panel_; }
    ProgressIndicator& indicator() const { return *indicator_; }
    TextField& messageField() const { return *messageField_; }
    Button& cancelButton() const { return *cancelButton_; }

private:
    void buildPanel();
    void buildPanelInCode();

    Ref<Object> markupDocument_;
    Ref<Window> panel_;
    Ref<ProgressIndicator> indicator_;
    Ref<TextField> messageField_;
    Ref<Button> cancelButton_;
    Ref<Object> target_;
    std::optional<Selector> selector_;
    // Modal runs of the panel under way (they nest when two waits meet).
    int modalRuns_ = 0;
};
