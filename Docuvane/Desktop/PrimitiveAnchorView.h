#pragma once

#include "Baserik/Tools/SRGrid2DPoint.h"
#include "Platform/Core/Notifications/NotificationName.h"
#include "Platform/Gui/Views/View.h"

#include <cstdint>

class OVObject;

// Posted by a handle (the object) at every drag step and once more when the button goes up, and at
// a shift double click: user info "pathObject" (the record), "pointIndex" (a number) and "value"
// (the grid point from the host).
DECLARE_NOTIFICATION_NAME(PrimitiveAnchorViewWasMovedNotificationName);
DECLARE_NOTIFICATION_NAME(PrimitiveAnchorViewWasShiftDoubleClickedNotificationName);

// What a handle asks the view it is a subview of (the shape design view, the schematic and PCB
// views): the host snaps positions to its grid and makes grid points of them. The host observes
// the handles' moved notification and writes the position into the record.
//
// A class adopts it by deriving from it next to its view class and registering it with
// `c.adopts<PrimitiveAnchorHostProtocol>()`.
class PrimitiveAnchorHostProtocol {
public:
    virtual ~PrimitiveAnchorHostProtocol() = default;

    // The point (host coordinates) snapped to the host's grid, in host coordinates.
    virtual Point correctPoint(Point point) { return point; }
    // The grid point of a point in host coordinates.
    virtual Ref<SRGrid2DPoint> gridPointForPoint(Point point);
    // The grid point on the fine grid; a host without a fine grid answers nil, and its handles
    // report gridPointForPoint instead.
    virtual Ref<SRGrid2DPoint> fineGridPointForPoint(Point point) { return nullptr; }

    template <class Builder>
    static void registerSelectors(Builder& c)
    {
        c.method("correctPoint:", &PrimitiveAnchorHostProtocol::correctPoint);
        c.method("gridPointForPoint:", &PrimitiveAnchorHostProtocol::gridPointForPoint);
        c.method("fineGridPointForPoint:", &PrimitiveAnchorHostProtocol::fineGridPointForPoint);
    }
};

// A small square handle on one point of one shape record in a shape editor, which lets the user
// drag that point. It knows nothing of shapes: it snaps through its host and reports each move.
// Its side is the user default "KnoteSize" (10 when unset or outside 2 … 100); "KnoteShadowEnabled"
// "YES" draws a shadow under it.
class PrimitiveAnchorView : public View {
    OBJECT_CLASS(PrimitiveAnchorView)
public:
    PrimitiveAnchorView();
    // initWithObject:pointIndex:sizeFactor: — keeps the record; the size factor is not used (every
    // caller passes 1.0).
    PrimitiveAnchorView(OVObject& record, int32_t pointIndex, float sizeFactor);
    ~PrimitiveAnchorView() override;

    // The side of a handle in view points from the user defaults.
    static double knoteSize();

    OVObject* pathObject() const { return pathObject_.get(); }
    int32_t pointIndex() const noexcept { return pointIndex_; }
    bool isMovable() const noexcept { return isMovable_; }
    bool knoteShadowEnabled() const noexcept { return knoteShadowEnabled_; }
    // The handle can no longer be dragged; a shift double click is still reported.
    void disableMovability() { isMovable_ = false; }
    // Centres the handle on the point (host coordinates).
    void setLocation(Point point);

    // A dark grey square of 0.8 of the side at the origin, over a black one 1/6 of the side right
    // and up when the shadow is on.
    void drawRect(const Rect& dirtyRect) override;
    // Passed on to the host.
    void keyDown(Event* event) override;
    // A shift double click is reported; otherwise a movable handle follows the pointer, snapped
    // by the host, until the button goes up, the window closes or the host leaves it.
    void mouseDown(Event* event) override;
    bool acceptsFirstMouse(Event* event) override { return true; }

private:
    PrimitiveAnchorHostProtocol* host() const;
    void postWithValue(const Key& name, Object* value);

    Point mouseDownLoc_ {};
    Ref<OVObject> pathObject_;
    int32_t pointIndex_ = 0;
    bool knoteShadowEnabled_ = false;
    bool isMovable_ = true;
};
