#pragma once

// The mouse loops of the surfaces that place views freely (the design surface of carrier forms and
// the desktop): each takes only left-mouse-up and left-mouse-dragged events from the view's window
// until the release. A window that closes or loses the pointer meanwhile queues a release, so a
// loop always ends; the loops hold the view and its window until they return.

#include "Platform/Core/Geometry/Geometry.h"
#include "Platform/Core/Support/FunctionRef.h"

class Event;
class View;

// Calls dragged with the point of each drag in the view's coordinates until the release, whose
// point it gives back when asked; answers whether any drag came. Nothing happens without a window.
bool trackLeftMouseDrags(View& view, FunctionRef<void(Point)> dragged, Point* releasedAt = nullptr);

// The rectangle spanned by two points, with positive width and height.
Rect rectBetween(Point start, Point end);

// The point in the view's coordinates of an event of its window.
Point eventLocationInView(const View& view, const Event& event);

// The rubber rectangle drawn on a surface to select what it touches.
class SelectionRectangle {
public:
    // Follows the mouse from the start point until the release, redisplaying the old and the new
    // rectangle at every drag; answers whether it was dragged. It is drawn only meanwhile.
    bool track(View& surface, Point start);
    bool isSelecting() const { return selecting_; }
    Rect rect() const { return rect_; }
    // Frames the rectangle in gray while it is drawn.
    void draw() const;

private:
    bool selecting_ = false;
    Rect rect_ {};
};

// Moving with the mouse from the start point: every drag's pointer, held inside the view's bounds
// (a pointer outside counts as the nearest point of the bounds), gives move the difference to the
// previous one, rounded to whole points when asked. Answers whether any drag came.
bool trackMovingPointer(View& surface, Point start, bool wholePoints, FunctionRef<void(double dx, double dy)> move);
