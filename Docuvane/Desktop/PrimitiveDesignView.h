#pragma once

#include "Docuvane/Desktop/PrimitiveAnchorView.h"
#include "Docuvane/Desktop/PrimitivePresentationView.h"
#include "Platform/Core/Notifications/NotificationCenter.h"

#include <cstdint>
#include <vector>

class Notification;
class PrimitiveDesignViewDataSourceProocol;
class TrackingArea;

// Posted by the design view (the object) at every mouse down outside creation, first without user
// info, then with "pathObject" for the shape hit (the first in the primitive's order) and with
// "connector" for each connector hit; also with "pathObject" or "connector" for a record created.
DECLARE_NOTIFICATION_NAME(PrimitiveDesignViewObjectTouchedNotification);
// Posted after a rubber band was dragged: "pathObjects" and "connectors", the records whose drawn
// bounds meet the band (either list may be empty).
DECLARE_NOTIFICATION_NAME(PrimitiveDesignViewObjectsSelectedNotification);

// The editable shape view of the primitive editors: the presentation view's drawing on a fixed
// grid of zoom level × 4 view points per grid unit, every point snapped to the grid or, with fine
// on, to tenths; records selected by click and rubber band, created with the mouse once the data
// source arms creation, and handles on the points of one shape. The data source keeps the
// selection and answers it back; the view tells it what happened by the two notifications.
//
// Records are created and moved only while the primitive's editing context allows inserting and
// updating (the form's editability): otherwise an armed click disarms with a beep and handles are
// fixed, so clicks only select.
class PrimitiveDesignView : public PrimitivePresentationView, public PrimitiveAnchorHostProtocol {
    OBJECT_CLASS(PrimitiveDesignView)
public:
    // initWithFrame: — zoom level 1.
    explicit PrimitiveDesignView(Rect frame);
    PrimitiveDesignView();
    ~PrimitiveDesignView() override;

    // The data source must adopt PrimitiveDesignViewDataSourceProocol; another object is refused
    // with a log line. Not retained.
    void setDesignViewDataSource(Object* dataSource);
    Object* designViewDataSource() const;

    // Zoom level × 4; a zoom level below 1 counts as 1.
    double viewPointsPerSquareGrid() override;
    int zoomLevel() const noexcept { return zoomLevel_; }
    // Stores the level, drops every built and placed path, redraws.
    void setZoomLevel(int zoomLevel);
    bool fine() const noexcept { return fine_; }
    void setFine(bool fine) { fine_ = fine; }
    void showGrid(bool showGrid);
    // Arms (or disarms) creation: the next mouse down creates one record of the selected kind.
    void setAcceptClicksForPathCreation(bool accept) { createNewPathObject_ = accept; }
    bool acceptsClicksForPathCreation() const noexcept { return createNewPathObject_; }
    bool isCreatingPolygon() const noexcept { return creatingPolygon_; }

    // The view point in grid units, rounded to whole units (halves away from zero) or, with fine
    // on, to tenths.
    Point nodePointForPoint(Point point);
    Point correctPoint(Point point) override;
    Ref<SRGrid2DPoint> gridPointForPoint(Point point) override;
    Ref<SRGrid2DPoint> fineGridPointForPoint(Point point) override;
    // The same area with its origin at the lower left and a non-negative size.
    static Rect correctRect(Rect rect);

    // Drops the built path of every shape and connector of the primitive and every placed path.
    void clearCachedBezierPaths();
    // Drops the record's placed path (after the data source moved it by the arrow keys).
    void invalidatePlacedBezierPathForPathObject(OVObject* record);
    Ref<Array> selectedBezierPaths() override;
    Ref<Array> selectedConnectors() override;
    // The union of the placed bounds of every record (a record without a placed path counts as the
    // empty rectangle at the origin), widened by 18 on every side; empty without records.
    Rect filledBounds();

    // Handles on the points of the shape, or none for nil.
    void activateAnchorViewsForBezierPath(OVObject* record);
    const std::vector<Ref<PrimitiveAnchorView>>& anchorViews() const { return anchorViews_; }
    // Writes a moved handle's grid point into its shape.
    void anchorViewWasMoved(Notification* notification);

    void updateTrackingAreas() override;
    bool acceptsFirstResponder() override { return true; }
    bool acceptsFirstMouse(Event* event) override { return true; }
    // Keys reaching the view are consumed; the data source moves records by the arrow keys.
    void keyDown(Event* event) override {}
    void mouseDown(Event* event) override;

private:
    PrimitiveDesignViewDataSourceProocol* designDataSource() const;
    void removeAnchorViews();
    // The creations (PrimitiveDesignViewCreation.cpp).
    void selectWithMouseDown(Event& event);
    void createWithMouseDown(Event& event);
    void dragOutRectangle(int32_t kind, Ref<SRGrid2DPoint> start);
    void drawPointByPoint(int32_t kind, Ref<SRGrid2DPoint> start);
    void askForText(OVObject& primitive, Ref<SRGrid2DPoint> at);
    void askForConnector(OVObject& primitive, Ref<SRGrid2DPoint> at);
    // A new record of the destination of the primitive's relationship, added to both sides.
    Ref<OVObject> createRecord(OVObject& primitive, const char* relationship);
    void postTouched(const char* key, OVObject* record);
    Point viewPointOfGridPoint(const SRGrid2DPoint& gridPoint);
    Point locationInView(const Event& event) const;

    std::vector<Ref<PrimitiveAnchorView>> anchorViews_;
    std::vector<ObserverToken> anchorObservations_;
    Ref<TrackingArea> trackingArea_;
    int zoomLevel_ = 1;
    bool fine_ = false;
    bool creatingPolygon_ = false;
    bool createNewPathObject_ = false;
    Rect lastDrawingRect_ {};
};
