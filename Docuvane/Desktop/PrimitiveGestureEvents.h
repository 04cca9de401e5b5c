#pragma once

#include "Platform/Core/Runtime/Ref.h"
#include "Platform/Core/Runtime/WeakRef.h"

#include <cstdint>

class Event;
class View;
class Window;

// The events of one gesture that a shape view follows with its own loop, taken from the view's
// window as they come (the other input waits, in order). The loop ends when the gesture is done,
// and also when the window closes or hides or the view leaves it: then next answers nil.
class PrimitiveGestureEvents {
public:
    explicit PrimitiveGestureEvents(View& view);

    // The next event of the mask; nil once the view is no longer shown in the window it started in.
    Ref<Event> next(uint64_t mask);

private:
    bool viewStillShown() const;

    View& view_;
    WeakRef<Window> window_;
};
