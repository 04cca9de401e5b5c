#include "Docuvane/Desktop/PrimitiveGestureEvents.h"

#include "Platform/Core/RunLoop/RunLoop.h"
#include "Platform/Gui/Events/Event.h"
#include "Platform/Gui/Views/View.h"
#include "Platform/Gui/Windows/Window.h"

namespace {

// How long a gesture waits for input before it looks whether its view is still shown: nothing
// else wakes a loop whose mask leaves out the release a closing window posts.
constexpr double gestureCheckSeconds = 0.25;

} // namespace

PrimitiveGestureEvents::PrimitiveGestureEvents(View& view) : view_(view), window_(view.window()) {}

bool PrimitiveGestureEvents::viewStillShown() const
{
    Window* window = window_.get();
    return window && window->isVisible() && view_.window() == window;
}

Ref<Event> PrimitiveGestureEvents::next(uint64_t mask)
{
    while (viewStillShown()) {
        Ref<Event> event = window_->nextEventMatchingMask(mask, gestureCheckSeconds, EventTrackingRunLoopMode, true);
        if (event && viewStillShown())
            return event;
    }
    return nullptr;
}
