#pragma once

#include "Platform/Core/Geometry/Geometry.h"
#include "Platform/Core/Runtime/Class.h"

#include <vector>

// A display. Screen coordinates are points with the origin at the bottom left of the main screen.
class Screen : public Object {
    OBJECT_CLASS(Screen)
public:
    Screen(Rect frame, Rect visibleFrame) : frame_(frame), visibleFrame_(visibleFrame) {}

    static Ref<Screen> mainScreen();
    static std::vector<Ref<Screen>> screens();

    Rect frame() const { return frame_; }
    // The frame less what the desktop keeps for itself (panels, docks).
    Rect visibleFrame() const { return visibleFrame_; }

private:
    Rect frame_;
    Rect visibleFrame_;
};
