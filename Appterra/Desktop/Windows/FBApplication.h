#pragma once

#include "Platform/Core/Runtime/Class.h"

class Window;

// Placement of the application's new windows.
class FBApplication : public Object {
    OBJECT_CLASS(FBApplication)
public:
    FBApplication() = delete;

    // Cascades the window from the right-most visible window that can become key and main (left
    // edge beyond 0): 80 points to its right, its top 60 points below the other's top, when that
    // frame lies wholly on the main screen's visible frame; otherwise near the top left of that
    // visible frame. Main thread only; nil does nothing.
    static void positionNewWindow(Window* window);
};
