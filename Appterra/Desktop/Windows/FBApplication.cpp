/*
 * Chooses where a new window appears: beside an existing window where that fits, otherwise at a
 * place worked out from the main screen's visible frame. cascadeReference picks the neighbour,
 * rectLiesWithin tests the candidate frame, and positionNewWindow then sets the origin once,
 * leaving the size alone.
 */
#include "Appterra/Desktop/Windows/FBApplication.h"

#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Threads/MainThread.h"
#include "Platform/Gui/Application/Application.h"
#include "Platform/Gui/Windows/Screen.h"
#include "Platform/Gui/Windows/Window.h"

DEFINE_CLASS(FBApplication, Object, );

namespace {

// The visible window with the greatest left edge beyond 0, the first of equals in the
// application's order; nil when there is none.
Window* cascadeReference(Window& placed)
{
    Window* reference = nullptr;
    for (const auto& window : Application::sharedApplication().windows()) {
        if (window.get() == &placed || !window->isVisible() || !window->canBecomeKeyWindow() || !window->canBecomeMainWindow())
            continue;
        double x = window->frame().origin.x;
        if (x > 0 && (!reference || x > reference->frame().origin.x))
            reference = window.get();
    }
    return reference;
}

bool rectLiesWithin(const Rect& inner, const Rect& outer)
{
    // Shared edges count as within.
    return inner.origin.x >= outer.origin.x && inner.origin.y >= outer.origin.y
        && inner.origin.x + inner.size.width <= outer.origin.x + outer.size.width
        && inner.origin.y + inner.size.height <= outer.origin.y + outer.size.height;
}

} // namespace

void FBApplication::positionNewWindow(Window* window)
{
    if (!window)
        return;
    assertMainThread();
    Ref<Window> placed(window);
    Size size = window->frame().size;
    auto screen = Screen::mainScreen();
    Rect visible = screen ? screen->visibleFrame() : Rect {};
    if (Window* reference = cascadeReference(*window)) {
        Rect other = reference->frame();
        // Frames are measured from the bottom left, so a top is origin plus height. Beside a
        // window at (100, 300) sized 800 by 500, a 600 by 400 window goes to (180, 340), its top
        // at 740 against 800.
        Point candidate {other.origin.x + 80, other.origin.y + other.size.height - 60 - size.height};
        if (rectLiesWithin(Rect {candidate, size}, visible)) {
            window->setFrameOrigin(candidate);
            return;
        }
    }
    // A 790 by 460 window on a 1440 by 900 area at (0, 0) lands at (50, 400), its top 40 points
    // below the area's.
    window->setFrameOrigin(Point {visible.origin.x + (visible.size.width - size.width) / 13,
        visible.origin.y + (visible.size.height - size.height) / 1.1});
}
