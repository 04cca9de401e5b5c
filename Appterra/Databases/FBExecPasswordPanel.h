#pragma once

#include "Platform/Core/Values/String.h"

// The exec-password panel as the kit's controllers without windows see it: it asks for the
// password of a host's exec service and is then read. The desktop library installs the process's
// one panel with setExecPasswordPanel; without one nobody is asked and every run is cancelled.
//
// A class adopts the protocol by deriving from it next to Object and registering it with
// `c.adopts<FBExecPasswordPanel>()` in its DEFINE_CLASS.
class FBExecPasswordPanel {
public:
    virtual ~FBExecPasswordPanel() = default;

    // runModalForHost: — shows the host, empties the password; YES when the user confirmed.
    virtual bool runModalForHost(String* host) { return false; }
    virtual Ref<String> password() { return nullptr; }

    template <class Builder>
    static void registerSelectors(Builder& c)
    {
        c.method("runModalForHost:", &FBExecPasswordPanel::runModalForHost);
        c.method("password", &FBExecPasswordPanel::password);
    }
};

// Installs the panel (an object adopting FBExecPasswordPanel; another object is refused with a
// log line; nil removes it).
void setExecPasswordPanel(Object* panel);
// The installed panel; nil when there is none.
FBExecPasswordPanel* execPasswordPanel();
