/*
 * Sets the delegate on each window the carrier lists, passing over entries of other classes and a
 * carrier without a list.
 */
#include "Facetta/Desktop/GSMarkupCarrierWindows.h"

#include "Facetta/Markup/GSMarkupCarrier.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Gui/Windows/Window.h"

void setDelegateForWindows(GSMarkupCarrier& carrier, Object* delegate)
{
    Ref<Array> windows = carrier.windows();
    if (!windows)
        return;
    for (const auto& object : windows->elements()) {
        if (auto* window = as<Window>(object.get()))
            window->setDelegate(delegate);
    }
}
