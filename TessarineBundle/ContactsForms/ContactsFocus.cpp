/*
 * A one-shot timer of zero delay carries the focus request, and the caller's reference holds the
 * latest one: each call invalidates the timer kept there before storing its own.
 */
#include "TessarineBundle/ContactsForms/ContactsFocus.h"

#include "Platform/Core/Runtime/WeakRef.h"
#include "Platform/Gui/Controls/TextField.h"
#include "Platform/Gui/Windows/Window.h"

void focusFieldAtNextTurn(TextField* field, Ref<Timer>& pending)
{
    if (pending)
        pending->invalidate();
    // The timer must not keep the field alive; if the field or its window is gone when it fires,
    // nothing happens.
    WeakRef<TextField> target(field);
    pending = Timer::scheduledTimer(0, false, [target](Timer&) {
        TextField* shown = target.get();
        if (Window* window = shown ? shown->window() : nullptr)
            window->makeFirstResponder(shown);
    });
}
