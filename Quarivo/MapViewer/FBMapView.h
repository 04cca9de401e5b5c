#pragma once

#include "Mapestra/Desktop/VIZMapView.h"
#include "Platform/Core/Notifications/NotificationName.h"
#include "Platform/Core/Runtime/WeakRef.h"
#include "Platform/Gui/Pasteboard/Dragging.h"

#include <vector>

class Array;
class BezierPath;
class Color;
class Event;
class Image;

DECLARE_NOTIFICATION_NAME(MapViewMouseDownNotificationName);
DECLARE_NOTIFICATION_NAME(MapViewMouseUpNotificationName);
DECLARE_NOTIFICATION_NAME(MapViewMouseDoubleClickedNotificationName);
DECLARE_NOTIFICATION_NAME(MapViewSelectedRectNotificationName);
DECLARE_NOTIFICATION_NAME(MapViewSelectedObjectsNotificationName);
DECLARE_NOTIFICATION_NAME(MapViewCreatedPathNotificationName);

class FBMapView;

// What a map view controller does with drops on its view.
class FBMapViewDropHandlerProtocol {
public:
    virtual ~FBMapViewDropHandlerProtocol() = default;

    // The pasteboard types the view registers for.
    virtual Ref<Array> pboardTypes() { return nullptr; }
    // The objects taken from the drop, or nil.
    virtual Ref<Array> concludeDragOperation(DraggingInfo* info, FBMapView* mapView) { return nullptr; }

    template <class Builder>
    static void registerSelectors(Builder& c)
    {
        c.method("pboardTypes", &FBMapViewDropHandlerProtocol::pboardTypes);
        c.method("concludeDragOperation:mapView:", &FBMapViewDropHandlerProtocol::concludeDragOperation);
    }
};

// The map viewer's view: the map of VIZMapView, and over it the rubber rectangle of a drag, the
// path a person creates point by point (Control-clicks), recorded tracks and the anchors of a
// selected hint path. Input becomes notifications (object: the view) with points and rectangles as
// point and rectangle texts in the view's own coordinates; the controllers turn them into
// positions on earth.
//
// The mouse loops end also when the window goes or loses the pointer: the window layer then queues
// a release at the last point.
class FBMapView : public VIZMapView, public DraggingDestination {
    OBJECT_CLASS(FBMapView)
public:
    explicit FBMapView(Rect frame);
    FBMapView();
    ~FBMapView() override;

    // Point texts; tracks take effect at the next updateDrawPath, anchors at the next redisplay.
    void setSelectionAnchors(const Array* anchors);
    void setTrackPaths(const Array* trackPaths);
    void setTrackPoints(std::vector<std::vector<Point>> trackPaths) { trackPaths_ = std::move(trackPaths); }
    const std::vector<std::vector<Point>>& trackPoints() const { return trackPaths_; }
    void setDrawPathColor(Color* color);
    // The points of the path being created, as point texts.
    Ref<Array> points() const;

    // Drops the path being created, then shows the image.
    void setImage(Image* image) override;
    void updateDrawPath();
    void discardObjectsBeingCreated();

    void drawRect(const Rect& dirtyRect) override;
    void keyDown(Event* event) override;
    void mouseDown(Event* event) override;
    static Ref<BezierPath> rectPathFromOrigin(Point origin, Point current);
    void rubberRectWithEvent(Event* event, const Key& notificationName);

    bool acceptsFirstResponder() override { return true; }
    bool becomeFirstResponder() override { return true; }
    bool resignFirstResponder() override { return true; }

    // The handler must adopt FBMapViewDropHandlerProtocol; nil unregisters every dragged type.
    void setDropHandler(Object* handler);
    Object* dropHandler() const { return dropHandler_.get(); }
    unsigned draggingEntered(DraggingInfo* info) override;
    unsigned draggingUpdated(DraggingInfo* info) override;
    void draggingExited(DraggingInfo* info) override {}
    bool prepareForDragOperation(DraggingInfo* info) override { return true; }
    bool performDragOperation(DraggingInfo* info) override;
    void concludeDragOperation(DraggingInfo* info) override;

private:
    void postPoint(const Key& name, Point point);
    void postPath();
    void drawTrackLayer();

    WeakRef<Object> dropHandler_;
    Ref<BezierPath> rubberPath_;
    Ref<BezierPath> drawPath_;
    std::vector<Point> points_;
    std::vector<std::vector<Point>> trackPaths_;
    Ref<Color> drawPathColor_;
    std::vector<Point> selectionAnchors_;
    // What updateDrawPath took of the track paths: the cross of a lone point, or the tracks without
    // repeated points; and the tracks drawn, kept between redraws.
    Ref<BezierPath> trackCross_;
    std::vector<std::vector<Point>> drawnTracks_;
    Ref<Image> trackLayer_;
};

// The rectangle spanned by two points (origin at the smaller coordinates).
Rect NSRectFromPoints(Point first, Point second);
// "{{x, y}, {width, height}}" with six decimals.
Ref<String> SRStringFromRect(const Rect& rect);
