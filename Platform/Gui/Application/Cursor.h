#pragma once

#include "Platform/Core/Runtime/Class.h"

// A mouse pointer shape. `set` shows it over the application's windows until another is set;
// push and pop keep a stack.
class Cursor : public Object {
    OBJECT_CLASS(Cursor)
public:
    // The shapes of the platform, kept by Qt's names for them (Qt::CursorShape).
    enum class Shape { Arrow, IBeam, Crosshair, PointingHand, OpenHand, ClosedHand, ResizeLeftRight, ResizeUpDown, OperationNotAllowed };

    explicit Cursor(Shape shape) : shape_(shape) {}

    static Cursor& arrowCursor();
    static Cursor& IBeamCursor();
    static Cursor& crosshairCursor();
    static Cursor& pointingHandCursor();
    static Cursor& openHandCursor();
    static Cursor& closedHandCursor();
    static Cursor& resizeLeftRightCursor();
    static Cursor& resizeUpDownCursor();
    static Cursor& operationNotAllowedCursor();
    // The cursor set last (the arrow at start).
    static Cursor& currentCursor();

    Shape shape() const { return shape_; }
    void set();
    void push();
    static void pop();

private:
    Shape shape_;
};
