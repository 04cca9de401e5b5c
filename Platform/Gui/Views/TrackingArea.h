#pragma once

#include "Platform/Core/Geometry/Geometry.h"
#include "Platform/Core/Runtime/Class.h"
#include "Platform/Core/Runtime/WeakRef.h"

class Dictionary;
class Responder;

// What a tracking area reports and when it is active.
enum TrackingAreaOptions : unsigned {
    TrackingMouseEnteredAndExited = 0x01,
    TrackingMouseMoved = 0x02,
    TrackingCursorUpdate = 0x04,
    TrackingActiveWhenFirstResponder = 0x10,
    TrackingActiveInKeyWindow = 0x20,
    TrackingActiveInActiveApp = 0x40,
    TrackingActiveAlways = 0x80,
    TrackingAssumeInside = 0x100,
    TrackingInVisibleRect = 0x200,
    TrackingEnabledDuringMouseDrag = 0x400,
};

// A rectangle of a view (its visible rectangle with TrackingInVisibleRect) whose owner hears of the
// pointer entering, leaving and moving in it. The owner is a back link; the view owns the area.
class TrackingArea : public Object {
    OBJECT_CLASS(TrackingArea)
public:
    TrackingArea(Rect rect, unsigned options, Responder* owner, Dictionary* userInfo);
    ~TrackingArea() override;

    Rect rect() const { return rect_; }
    unsigned options() const { return options_; }
    Responder* owner() const;
    Dictionary* userInfo() const { return userInfo_.get(); }

    // Whether the pointer was inside at the last event the window tracked.
    bool isInside() const { return inside_; }
    void setInside(bool inside) { inside_ = inside; }

private:
    Rect rect_;
    unsigned options_;
    WeakRef<Responder> owner_;
    Ref<Dictionary> userInfo_;
    bool inside_;
};
