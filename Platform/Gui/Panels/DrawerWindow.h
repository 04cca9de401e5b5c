#pragma once

#include "Platform/Gui/Windows/Panel.h"

class Drawer;

// The borderless window of a drawer. A left mouse down within a few points of the edge away from
// the parent starts a resize: the drags propose content sizes to the drawer until the mouse goes
// up; every other event goes to the views as in any window.
//
// Ownership: the drawer owns this window; the drawer is a back link.
class DrawerWindow : public Panel {
    OBJECT_CLASS(DrawerWindow)
public:
    // How far from the outer edge a press still grabs it.
    static constexpr double edgeGrabWidth = 5;

    DrawerWindow(Drawer& drawer, Size contentSize);
    void sendEvent(Event& event) override;

private:
    bool isOnOuterEdge(Point locationInWindow) const;
    Point screenLocation(const Event& event) const;

    WeakRef<Drawer> drawer_;
    bool resizing_ = false;
    Point dragStart_;
    Size sizeAtDragStart_;
};
