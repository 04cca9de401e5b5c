#pragma once

#include "Appterra/Framework/FBProgressPanel.h"
#include "Platform/Core/Notifications/NotificationName.h"
#include "Platform/Core/Runtime/Class.h"
#include "Platform/Core/Runtime/Selector.h"

#include <optional>

class Button;
class Panel;
class ProgressIndicator;
class TextField;

// Posted with the progress panel's controller when its Cancel button is pressed.
DECLARE_NOTIFICATION_NAME(ProgressIndicatorCancelNotification);

// The shared progress panel of long operations: a moving indicator, a message and a Cancel button
// that posts ProgressIndicatorCancelNotification; a caller may also attach an action to it. Built
// in code with the outlets its form description names. Main thread only.
class ProgressIndicatorController : public Object, public FBProgressPanel {
    OBJECT_CLASS(ProgressIndicatorController)
public:
    static ProgressIndicatorController& sharedController();
    ProgressIndicatorController();
    ~ProgressIndicatorController() override;

    // Places the panel, shows it drawn and animated before the caller goes on.
    void orderFront() override;
    void hide() override;
    void setTitle(String* title) override;
    void setMessage(String* message) { setMessageDisplay(message, false); }
    // display YES draws the message at once and greys Cancel out; NO leaves Cancel enabled.
    void setMessageDisplay(String* message, bool display) override;
    void cancelPressed(Object* sender);
    void setTarget(Object* target) { target_ = target; }
    void setSelector(Selector selector) { selector_ = selector; }
    // Sends the attached selector to the attached target, with the argument when it takes one.
    void performAction(Object* argument);

    // Outlets.
    Panel& panel() const { return *panel_; }
    ProgressIndicator& indicator() const { return *indicator_; }
    TextField& messageField() const { return *messageField_; }
    Button& cancelButton() const { return *cancelButton_; }

private:
    Ref<Panel> panel_;
    Ref<ProgressIndicator> indicator_;
    Ref<TextField> messageField_;
    Ref<Button> cancelButton_;
    Ref<Object> target_;
    std::optional<Selector> selector_;
};
