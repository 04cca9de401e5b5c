#pragma once

#include "Platform/Gui/Lists/Browser.h"

#include <optional>

// A column browser with an action of its own for a double click with Shift held: that click goes
// to the browser itself, wherever in its columns it lands, and sends the Shift-double action to
// the target (with the browser) when the target answers it, and nothing else. Every other click
// is a browser's.
class FBBrowser : public Browser {
    OBJECT_CLASS(FBBrowser)
public:
    using Browser::Browser;

    std::optional<Selector> shiftDoubleAction() const { return _shiftDoubleAction; }
    void setShiftDoubleAction(std::optional<Selector> action);

    View* hitTest(Point pointInSuperview) override;
    void mouseDown(Event* event) override;
    bool acceptsFirstResponder() override { return true; }

private:
    std::optional<Selector> _shiftDoubleAction;
};
