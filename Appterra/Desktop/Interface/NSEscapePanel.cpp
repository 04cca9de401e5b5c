/*
 * Intercepts key presses before the panel's normal dispatch, so Escape and Return work whichever
 * control has the focus. A matched key is consumed; other events go on to Panel.
 */
#include "Appterra/Desktop/Interface/NSEscapePanel.h"

#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Gui/Application/Application.h"
#include "Platform/Gui/Events/Event.h"

DEFINE_CLASS(NSEscapePanel, Panel, );

void NSEscapePanel::sendEvent(Event& event)
{
    if (event.type() == EventType::KeyDown) {
        const Ref<String> characters = event.characters();
        // The length is tested first, so a key press without characters is never indexed.
        const bool escape = characters->length() == 1 && characters->characterAtIndex(0) == 27;
        const bool carriageReturn = characters->length() == 1 && characters->characterAtIndex(0) == 13;
        if (escape || carriageReturn) {
            // Giving up the focus comes before the modal run ends, so an edit is finished before
            // the code that started the run continues.
            makeFirstResponder(nullptr);
            orderOut(nullptr);
            if (escape)
                Application::sharedApplication().abortModal();
            else
                Application::sharedApplication().stopModal();
            return;
        }
    }
    Panel::sendEvent(event);
}
