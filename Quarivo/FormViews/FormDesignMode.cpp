/*
 * Finds the design mode and the component carrier by casting the window and the superviews, so a
 * view without a window acts as in a running form.
 */
#include "Quarivo/FormViews/FormDesignMode.h"

#include "Platform/Gui/Views/View.h"
#include "Platform/Gui/Windows/Window.h"

bool isInDesignMode(const View& view)
{
    auto* window = dynamic_cast<const FormDesignModeWindow*>(view.window());
    return window && window->designMode();
}

View* componentCarrierOfView(const View& view)
{
    for (View* superview = view.superview(); superview; superview = superview->superview())
        if (dynamic_cast<FormComponentCarrier*>(superview))
            return superview;
    return nullptr;
}

void passClickToComponentCarrier(const View& view, Event* event)
{
    // Held while it handles the click.
    if (Ref<View> carrier = componentCarrierOfView(view))
        carrier->mouseDown(event);
}
