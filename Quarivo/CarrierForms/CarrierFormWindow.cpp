/*
 * Finds a view's carrier form window and form controller by casting, so that surfaces in other
 * windows get null.
 */
#include "Quarivo/CarrierForms/CarrierFormWindow.h"

#include "Platform/Gui/Views/View.h"
#include "Platform/Gui/Windows/Window.h"

CarrierFormWindowProtocol* carrierFormWindowOf(const View& view)
{
    // The cast also yields null for a view that is in no window.
    return dynamic_cast<CarrierFormWindowProtocol*>(view.window());
}

Object* formControllerOf(const View& view)
{
    CarrierFormWindowProtocol* window = carrierFormWindowOf(view);
    return window ? window->formController() : nullptr;
}

CarrierFormControllerProtocol* carrierFormControllerOf(const View& view)
{
    return dynamic_cast<CarrierFormControllerProtocol*>(formControllerOf(view));
}
