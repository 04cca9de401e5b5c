#pragma once

#include "Baserik/Logging/SRLog.h"
#include "Platform/Core/Runtime/Class.h"
#include "Platform/Core/Values/String.h"

// The one panel of a kind that the desktop library installs for the kit's controllers without
// windows: an object adopting the panel's protocol, kept until it is replaced.
template <class Protocol>
class InstalledPanel {
public:
    // Keeps the panel when it adopts the protocol; another object is refused with the log line
    // "<object> <refusal>"; nil removes the panel.
    void install(Object* panel, const char* refusal)
    {
        auto* protocol = dynamic_cast<Protocol*>(panel);
        if (panel && !protocol)
            SRLog("%@ %@", panel, String::withUTF8(refusal).get());
        object_ = protocol ? panel : nullptr;
        panel_ = protocol;
    }
    Protocol* panel() const { return panel_; }

private:
    Ref<Object> object_;
    Protocol* panel_ = nullptr;
};
