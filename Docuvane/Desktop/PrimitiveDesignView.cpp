/*
 * Puts an editable layer over the presentation view: mouse positions are snapped to a grid, and
 * the shape geometry in the records is in grid units. Drawing works from two caches, a built path
 * for a record and its placed path in the view, so code that changes geometry or zoom has to drop
 * what it made stale. Handles are rebuilt for one shape at a time; a handle reports its move by
 * notification, and the new point is written back into the record. A mouse down goes either to
 * creation or to selection, depending on whether creation was armed before.
 */
#include "Docuvane/Desktop/PrimitiveDesignView.h"

#include "Baserik/Logging/SRLog.h"
#include "Baserik/Maps/SRRectFunctions.h"
#include "Baserik/Tools/SRGrid2DPoint.h"
#include "Docuvane/Desktop/PrimitiveViewDataSources.h"
#include "Docuvane/Shapes/ShapeRecordData.h"
#include "Entavo/EditingContexts/OVEditingContext.h"
#include "Entavo/Objects/OVObject.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Notifications/Notification.h"
#include "Platform/Core/Notifications/NotificationCenter.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Runtime/Key.h"
#include "Platform/Core/Values/Null.h"
#include "Platform/Core/Values/Number.h"
#include "Platform/Core/Values/Value.h"
#include "Platform/Graphics/Paths/BezierPath.h"
#include "Platform/Gui/Views/TrackingArea.h"

#include <algorithm>
#include <cmath>

DEFINE_NOTIFICATION_NAME(PrimitiveDesignViewObjectTouchedNotification);
DEFINE_NOTIFICATION_NAME(PrimitiveDesignViewObjectsSelectedNotification);

DEFINE_CLASS(PrimitiveDesignView, PrimitivePresentationView,
    c.adopts<PrimitiveAnchorHostProtocol>();
    c.method("setDesignViewDataSource:", &PrimitiveDesignView::setDesignViewDataSource);
    c.method("designViewDataSource", &PrimitiveDesignView::designViewDataSource);
    c.method("setZoomLevel:", &PrimitiveDesignView::setZoomLevel);
    c.method("setFine:", &PrimitiveDesignView::setFine);
    c.method("showGrid:", &PrimitiveDesignView::showGrid);
    c.method("setAcceptClicksForPathCreation:", &PrimitiveDesignView::setAcceptClicksForPathCreation);
    c.method("clearCachedBezierPaths", &PrimitiveDesignView::clearCachedBezierPaths);
    c.method("invalidatePlacedBezierPathForPathObject:", &PrimitiveDesignView::invalidatePlacedBezierPathForPathObject);
    c.method("filledBounds", &PrimitiveDesignView::filledBounds);
    c.method("activateAnchorViewsForBezierPath:", &PrimitiveDesignView::activateAnchorViewsForBezierPath););

namespace {

constexpr double viewPointsPerZoomStep = 4;
constexpr double filledBoundsMargin = 18;

// The points a shape's handles mark: the elements of a list (a text's position only), the origin
// and the opposite corner of a rectangle.
std::vector<Point> handlePointsOfShape(OVObject& record)
{
    auto data = shapeDataObject(record);
    if (auto rect = rectOfShapeData(data.get()))
        return {rect->origin, Point {rect->maxX(), rect->maxY()}};
    auto* list = as<Array>(data.get());
    if (!list)
        return {};
    // A text's list holds its position and then the string itself, so reading beyond the first
    // element would add a handle for something that is no point.
    const bool firstPointOnly = record.integerForKey("kind"_key) == ShapeKindText;
    std::vector<Point> points;
    for (const auto& element : list->elements()) {
        // An element without a point still gets a handle, at the origin, so that the position in
        // this vector stays equal to the element's index. The handle carries that index, and
        // shapeDataWithMovedPoint uses it to pick the element to replace.
        points.push_back(pointOfShapeElement(element.get()).value_or(Point {}));
        if (firstPointOnly)
            break;
    }
    return points;
}

// The shape's data with the point of the handle moved to the value; nil when nothing changes.
Ref<Object> shapeDataWithMovedPoint(OVObject& record, size_t index, SRGrid2DPoint& value)
{
    const int32_t kind = record.integerForKey("kind"_key);
    if (isRectangleShapeKind(kind)) {
        Rect rect = rectOfShapeData(shapeDataObject(record).get()).value_or(Rect {});
        const Point to = value.pointValue();
        // Handle 0 is the origin, and moving it keeps the opposite corner fixed. A rectangle at
        // (2, 3) of size 4 by 5 has its corner at (6, 8); moving the origin to (1, 1) gives a size
        // of 5 by 7. The other handle leaves the origin and changes the size alone.
        if (index == 0) {
            const Point corner {rect.maxX(), rect.maxY()};
            rect = Rect {to, Size {corner.x - to.x, corner.y - to.y}};
        } else {
            rect.size = Size {to.x - rect.origin.x, to.y - rect.origin.y};
        }
        return Value::valueWithRect(rect);
    }
    if (kind != ShapeKindPolyline && kind != ShapeKindCurve && kind != ShapeKindText)
        return nullptr;
    // Element 1 of a text is its string, so whatever index arrives, the position is the element
    // replaced.
    if (kind == ShapeKindText)
        index = 0;
    auto list = as<Array>(shapeDataObject(record));
    if (!list || index >= list->count())
        return nullptr;
    // Works on a copy of the elements and returns a new array, leaving the list that the record
    // still holds unchanged.
    Array::Elements elements = list->elements();
    elements[index] = Ref<Object>(&value);
    return Array::withElements(std::move(elements));
}

// False also for a nil record and for one that belongs to no editing context.
bool updatesAllowed(OVObject* record)
{
    OVEditingContext* context = record ? record->editingContext() : nullptr;
    return context && context->isUpdateEnabled();
}

} // namespace

PrimitiveDesignView::PrimitiveDesignView(Rect frame) : PrimitivePresentationView(frame) {}

PrimitiveDesignView::PrimitiveDesignView() : PrimitiveDesignView(Rect {}) {}

PrimitiveDesignView::~PrimitiveDesignView() = default;

void PrimitiveDesignView::setDesignViewDataSource(Object* dataSource)
{
    // Nil passes this test and clears the data source; a refused object leaves the former source
    // in place.
    if (dataSource && !dynamic_cast<PrimitiveDesignViewDataSourceProocol*>(dataSource)) {
        SRLog("%@ does not adopt PrimitiveDesignViewDataSourceProocol and is not set as data source",
            String::withUTF8(dataSource->className()).get());
        return;
    }
    setDataSourceObject(dataSource);
}

Object* PrimitiveDesignView::designViewDataSource() const { return dynamic_cast<Object*>(designDataSource()); }

PrimitiveDesignViewDataSourceProocol* PrimitiveDesignView::designDataSource() const
{
    return dynamic_cast<PrimitiveDesignViewDataSourceProocol*>(presentationDataSource());
}

double PrimitiveDesignView::viewPointsPerSquareGrid() { return zoomLevel_ * viewPointsPerZoomStep; }

void PrimitiveDesignView::setZoomLevel(int zoomLevel)
{
    // A level below 1 would scale every point to nothing and snap by dividing by zero.
    zoomLevel_ = std::max(zoomLevel, 1);
    // Placed paths are in view points at the old scale, so they would be drawn and hit in the
    // wrong place after a zoom.
    clearCachedBezierPaths();
    setNeedsDisplay(true);
}

void PrimitiveDesignView::showGrid(bool showGrid)
{
    setShowsGrid(showGrid);
    setNeedsDisplay(true);
}

Point PrimitiveDesignView::nodePointForPoint(Point point)
{
    const double scale = viewPointsPerSquareGrid();
    // At zoom level 2 the scale is 8, so the coordinate 21 is 2.625 grid units: it snaps to 3, or
    // with fine on to 2.6 (26.25 rounds to 26, then is divided by 10).
    auto snap = [&](double coordinate) { return fine_ ? std::round(coordinate / scale * 10) / 10 : std::round(coordinate / scale); };
    return Point {snap(point.x), snap(point.y)};
}

Point PrimitiveDesignView::correctPoint(Point point)
{
    // Goes to grid units and back, so the result is again in view points: at a scale of 8, 21
    // becomes 24, or 20.8 with fine on.
    const Point node = nodePointForPoint(point);
    const double scale = viewPointsPerSquareGrid();
    return Point {node.x * scale, node.y * scale};
}

Ref<SRGrid2DPoint> PrimitiveDesignView::gridPointForPoint(Point point) { return SRGrid2DPoint::gridPointWithPoint(nodePointForPoint(point)); }

Ref<SRGrid2DPoint> PrimitiveDesignView::fineGridPointForPoint(Point point) { return gridPointForPoint(point); }

Rect PrimitiveDesignView::correctRect(Rect rect) { return NSNormalizedRect(rect); }

void PrimitiveDesignView::clearCachedBezierPaths()
{
    auto shown = primitive();
    for (const char* key : {"bezierPaths", "connectors"})
        for (const auto& element : recordsOfPrimitive(shown.get(), key)->elements())
            if (auto* record = as<OVObject>(element.get()))
                dropCachedBezierPath(*record);
    removeAllPlacedBezierPaths();
    updateTrackingAreas();
}

void PrimitiveDesignView::invalidatePlacedBezierPathForPathObject(OVObject* record)
{
    if (record)
        removePlacedBezierPathForRecord(*record);
}

Ref<Array> PrimitiveDesignView::selectedBezierPaths()
{
    // Without a design data source the answer is nil, not an empty array; selectedConnectors does
    // the same.
    PrimitiveDesignViewDataSourceProocol* source = designDataSource();
    return source ? source->selectedBezierPaths() : nullptr;
}

Ref<Array> PrimitiveDesignView::selectedConnectors()
{
    PrimitiveDesignViewDataSourceProocol* source = designDataSource();
    return source ? source->selectedConnectors() : nullptr;
}

Rect PrimitiveDesignView::filledBounds()
{
    auto shown = primitive();
    // Stays unset until the first record, which tells a primitive without records from one whose
    // bounds are empty. The former returns an empty rectangle; a single record without a placed
    // path still gets the margin, giving 36 by 36 at (-18, -18).
    std::optional<Rect> filled;
    for (const char* key : {"bezierPaths", "connectors"}) {
        for (const auto& element : recordsOfPrimitive(shown.get(), key)->elements()) {
            auto* record = as<OVObject>(element.get());
            BezierPath* placed = record ? placedBezierPathForRecord(*record) : nullptr;
            const Rect bounds = placed ? placed->bounds() : Rect {};
            filled = filled ? NSFixedUnionRect(*filled, bounds) : bounds;
        }
    }
    if (!filled)
        return Rect {};
    // The origin moves by one margin and the size grows by two: bounds starting at x 50 and 100
    // wide become 136 wide from x 32.
    return makeRect(filled->origin.x - filledBoundsMargin, filled->origin.y - filledBoundsMargin,
        filled->size.width + 2 * filledBoundsMargin, filled->size.height + 2 * filledBoundsMargin);
}

void PrimitiveDesignView::removeAnchorViews()
{
    // The observations go before the handles they listen to, so both lists are emptied together
    // and stay equally long.
    anchorObservations_.clear();
    for (const auto& handle : anchorViews_)
        handle->removeFromSuperview();
    anchorViews_.clear();
}

void PrimitiveDesignView::activateAnchorViewsForBezierPath(OVObject* record)
{
    // Old handles go first even when a record follows, so at most one shape has handles at a time
    // and a second call does not double them.
    removeAnchorViews();
    if (record) {
        const bool movable = updatesAllowed(record);
        const std::vector<Point> points = handlePointsOfShape(*record);
        const double scale = viewPointsPerSquareGrid();
        for (size_t index = 0; index < points.size(); ++index) {
            auto handle = make<PrimitiveAnchorView>(*record, static_cast<int32_t>(index), 1.0f);
            if (!movable)
                handle->disableMovability();
            // Observes this one handle, not anchor views in general, so handles in another design
            // view do not reach this one.
            anchorObservations_.push_back(NotificationCenter::defaultCenter().observe(
                &PrimitiveAnchorViewWasMovedNotificationName, handle.get(), [this](Notification& moved) { anchorViewWasMoved(&moved); }));
            addSubview(*handle);
            handle->setLocation(Point {points[index].x * scale, points[index].y * scale});
            anchorViews_.push_back(handle);
        }
    }
    setNeedsDisplay(true);
}

void PrimitiveDesignView::anchorViewWasMoved(Notification* notification)
{
    Dictionary* userInfo = notification ? notification->userInfo().get() : nullptr;
    auto* record = userInfo ? as<OVObject>(userInfo->objectForKey("pathObject")) : nullptr;
    auto* index = userInfo ? as<Number>(userInfo->objectForKey("pointIndex")) : nullptr;
    auto* value = userInfo ? as<SRGrid2DPoint>(userInfo->objectForKey("value")) : nullptr;
    // The index is checked for a negative value here because the cast to size_t below would turn
    // it into a huge one. Too large an index is caught in shapeDataWithMovedPoint.
    if (!record || !index || !value || index->intValue() < 0)
        return;
    // Holds the record while its data is replaced and its paths are dropped, whatever happens to
    // the notification's user info meanwhile.
    Ref<OVObject> keep(record);
    if (auto moved = shapeDataWithMovedPoint(*record, static_cast<size_t>(index->intValue()), *value))
        setShapeDataObject(*record, moved.get());
    setNeedsDisplay(true);
    // Both paths were made from the old points. Dropping just one would leave the other showing
    // the shape where it was before the move.
    dropCachedBezierPath(*record);
    removePlacedBezierPathForRecord(*record);
}

void PrimitiveDesignView::updateTrackingAreas()
{
    PrimitivePresentationView::updateTrackingAreas();
    // The old area is removed on each call, since the bounds may have changed. A new one is added
    // only while points are being placed, so drawPointByPoint calls this after each change of
    // creatingPolygon_.
    if (trackingArea_)
        removeTrackingArea(*trackingArea_);
    trackingArea_ = nullptr;
    if (!creatingPolygon_)
        return;
    trackingArea_ = make<TrackingArea>(bounds(), TrackingMouseEnteredAndExited | TrackingActiveAlways, this, nullptr);
    addTrackingArea(*trackingArea_);
}

void PrimitiveDesignView::mouseDown(Event* event)
{
    // Both branches run an event loop of their own, during which the last outside reference to the
    // view may go; this one keeps it alive until the gesture is over.
    Ref<PrimitiveDesignView> keep(this);
    if (createNewPathObject_)
        createWithMouseDown(*event);
    else
        selectWithMouseDown(*event);
}
