#pragma once

#include "Platform/Gui/Windows/Panel.h"

// A panel that ends its modal run from the keyboard: Escape aborts it, Return stops it (the
// confirming answer), each after taking the focus away (so an edit under way is written) and
// ordering the panel out.
class NSEscapePanel : public Panel {
    OBJECT_CLASS(NSEscapePanel)
public:
    using Panel::Panel;

    void sendEvent(Event& event) override;
};
