#pragma once

class Event;
class UIElement;
class View;

// What the window of a carrier form answers: YES while its form is being designed. The views of
// the form engine ask their window; a window that does not adopt the protocol shows data.
//
// A class adopts it by deriving from it next to its window class and registering it with
// `c.adopts<FormDesignModeWindow>()`, so that "designMode" also answers by name.
class FormDesignModeWindow {
public:
    virtual ~FormDesignModeWindow() = default;

    virtual bool designMode() const { return false; }

    template <class Builder>
    static void registerSelectors(Builder& c)
    {
        c.method("designMode", &FormDesignModeWindow::designMode);
    }
};

// Adopted by the views that carry one component of a form on the design surface: in design mode
// the clicks on the views they hold go to them.
class FormComponentCarrier {
public:
    virtual ~FormComponentCarrier() = default;

    // The element of the form description the carrier shows; nil when it has none.
    virtual UIElement* componentElement() const { return nullptr; }
};

// Whether the view's window is a carrier form window in design mode; NO without a window.
bool isInDesignMode(const View& view);
// The nearest superview that carries a form component (the view itself not counted); nil when
// the view sits in no carrier.
View* componentCarrierOfView(const View& view);
// Hands a click on the view to its component carrier, as a click in design mode goes; nothing when
// the view sits in no carrier.
void passClickToComponentCarrier(const View& view, Event* event);
