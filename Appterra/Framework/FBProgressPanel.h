#pragma once

#include "Platform/Core/Support/FunctionRef.h"
#include "Platform/Core/Values/String.h"

// The shared progress panel as the kit's controllers without windows see it: a titled panel with a
// message that shows while a long operation blocks the main thread. The desktop library installs
// the process's one panel with setProgressPanel; without one nothing is shown.
//
// A class adopts the protocol by deriving from it next to Object and registering it with
// `c.adopts<FBProgressPanel>()` in its DEFINE_CLASS.
class FBProgressPanel {
public:
    virtual ~FBProgressPanel() = default;

    // Places the panel and shows it drawn before the caller goes on.
    virtual void orderFront() {}
    virtual void hide() {}
    virtual void setTitle(String* title) {}
    // setMessage:display: — display YES draws the message at once and greys Cancel out.
    virtual void setMessageDisplay(String* message, bool display) {}
    // Shows the panel with Cancel enabled and runs its modal loop until `finished` answers YES
    // (asked every twentieth of a second) or Cancel is pressed; NO for Cancel. A panel without a
    // window (the default) waits without a loop.
    virtual bool runUntil(FunctionRef<bool()> finished);

    template <class Builder>
    static void registerSelectors(Builder& c)
    {
        c.method("orderFront", &FBProgressPanel::orderFront);
        c.method("hide", &FBProgressPanel::hide);
        c.method("setTitle:", &FBProgressPanel::setTitle);
        c.method("setMessage:display:", &FBProgressPanel::setMessageDisplay);
    }
};

// Installs the panel (an object adopting FBProgressPanel; another object is refused with a log
// line; nil removes it).
void setProgressPanel(Object* panel);
// The installed panel; nil when there is none.
FBProgressPanel* progressPanel();
