// The design view's mouse: selecting by click and rubber band, and creating records, each gesture
// followed in a loop of its own until it ends.

#include "Docuvane/Desktop/PrimitiveDesignView.h"

#include "Baserik/Maps/SRRectFunctions.h"
#include "Baserik/Tools/SRGrid2DPoint.h"
#include "Baserik/Translations/SRInfoCenter.h"
#include "Docuvane/Desktop/PrimitiveGestureEvents.h"
#include "Docuvane/Desktop/PrimitiveViewDataSources.h"
#include "Docuvane/Shapes/ShapeRecordData.h"
#include "Entavo/EditingContexts/OVEditingContext.h"
#include "Entavo/Model/OVEntity.h"
#include "Entavo/Model/OVRelationship.h"
#include "Entavo/Objects/OVObject.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Geometry/RectFunctions.h"
#include "Platform/Core/Notifications/NotificationCenter.h"
#include "Platform/Core/Runtime/Key.h"
#include "Platform/Core/Values/Null.h"
#include "Platform/Core/Values/Number.h"
#include "Platform/Core/Values/Value.h"
#include "Platform/Graphics/Paths/BezierPath.h"
#include "Platform/Gui/Application/Application.h"
#include "Platform/Gui/Events/Event.h"
#include "Quarivo/Panels/GetObjectNameController.h"

#include <cmath>

namespace {

// Selecting and dragging out a shape need just the movement and the release that ends it.
constexpr uint64_t designDragMask = eventMaskFromType(EventType::LeftMouseDragged) | eventMaskFromType(EventType::LeftMouseUp);
// Releases are not asked for here: points are set by presses, and the rubber line follows the
// mouse with no button held.
constexpr uint64_t designPointByPointMask
    = eventMaskFromType(EventType::LeftMouseDown) | eventMaskFromType(EventType::MouseMoved) | eventMaskFromType(EventType::KeyDown);
constexpr uint16_t designEscapeKeyCode = 53;
constexpr size_t pointsOfACurve = 4;

// The rectangle between two points, widened by 1 in width and height: what a rubber shape covers.
Rect rubberArea(Rect rect) { return makeRect(rect.origin.x, rect.origin.y, rect.size.width + 1, rect.size.height + 1); }

// The bounds of a placed path, a line's zero width or height counted as 0.1 so that a band can
// catch it.
Rect catchableBounds(const BezierPath& path)
{
    Rect bounds = path.bounds();
    if (bounds.size.width == 0)
        bounds.size.width = 0.1;
    if (bounds.size.height == 0)
        bounds.size.height = 0.1;
    return bounds;
}

// Any value between the two ends passes. A new kind numbered between them becomes creatable at
// once, and unless createWithMouseDown gets a case for it, it is dragged out like a rectangle.
bool isCreatableKind(int32_t kind) { return kind >= ShapeKindRect && kind <= ShapeKindTorroid; }

Ref<String> translated(const char* key) { return SRInfoCenter::infoCenter().translationForKey(String::withUTF8(key).get()); }

// The text the shared input panel takes; nil when cancelled.
Ref<Object> askForName(const char* title)
{
    GetObjectNameController& panel = GetObjectNameController::controller();
    // The panel is shared, so a formatter set for an earlier question could otherwise still apply
    // to this text.
    panel.resetFormatter();
    return panel.runWithTitle(translated(title).get(), ""_s.get(), "Text:"_s.get());
}

// Whether the record left the primitive meanwhile (deleted elsewhere while the loop waited).
bool recordIsGone(OVObject& record, OVObject* primitive)
{
    // A record without an editing context, or a missing primitive, counts as gone. Otherwise the
    // list is searched by identity, so another record with equal contents does not pass for this
    // one.
    if (!record.editingContext() || !primitive)
        return true;
    auto records = as<Array>(nilForNull(primitive->valueForKey("bezierPaths"_key)));
    return !records || records->indexOfObjectIdenticalTo(&record) == NotFound;
}

} // namespace

// The nil view stands for the window, whose coordinates the event uses.
Point PrimitiveDesignView::locationInView(const Event& event) const { return convertPointFromView(event.locationInWindow(), nullptr); }

Point PrimitiveDesignView::viewPointOfGridPoint(const SRGrid2DPoint& gridPoint) { return pointForGridPoint(&gridPoint); }

void PrimitiveDesignView::postTouched(const char* key, OVObject* record)
{
    // User info is made only when both key and record are given; otherwise the notification goes
    // out without any, which is how selectWithMouseDown announces a new click.
    Ref<Dictionary> userInfo = key && record ? Dictionary::withEntries({{String::withUTF8(key), Ref<Object>(record)}}) : nullptr;
    NotificationCenter::defaultCenter().postNotificationName(PrimitiveDesignViewObjectTouchedNotification, this, userInfo.get());
}

Ref<OVObject> PrimitiveDesignView::createRecord(OVObject& primitive, const char* relationship)
{
    // The entity of the new record is taken from the model through the relationship, so the same
    // code makes shapes and connectors.
    OVEntity* entity = primitive.entity();
    Ref<OVRelationship> link = entity ? entity->findRelationshipNamed(Key::named(relationship)) : nullptr;
    OVEditingContext* context = primitive.editingContext();
    OVEntity* destination = link ? link->destinationEntity() : nullptr;
    // Checked before anything is created, so an unknown relationship or a primitive outside a
    // context inserts no record.
    if (!context || !destination)
        return nullptr;
    auto record = context->createObjectForEntity(destination);
    if (!record || !primitive.addObjectToBothSidesOfRelationshipWithKey(record.get(), Key::named(relationship)))
        return nullptr;
    return record;
}

void PrimitiveDesignView::selectWithMouseDown(Event& event)
{
    const Point start = locationInView(event);
    GSImageView::mouseDown(&event);
    // Comes before the hits, so a listener can tell a new click from the records it touched. A
    // click on an empty spot sends this one alone.
    postTouched(nullptr, nullptr);
    auto shown = primitive();
    auto shapes = recordsOfPrimitive(shown.get(), "bezierPaths");
    auto connectors = recordsOfPrimitive(shown.get(), "connectors");
    for (const auto& element : shapes->elements()) {
        auto* record = as<OVObject>(element.get());
        BezierPath* placed = record ? placedBezierPathForRecord(*record) : nullptr;
        if (placed && placed->containsPoint(start)) {
            postTouched("pathObject", record);
            // Shapes may overlap, and just the first one hit is reported. The loop over connectors
            // has no such stop and reports each hit.
            break;
        }
    }
    for (const auto& element : connectors->elements()) {
        auto* record = as<OVObject>(element.get());
        BezierPath* placed = record ? placedBezierPathForRecord(*record) : nullptr;
        if (placed && placed->containsPoint(start))
            postTouched("connector", record);
    }

    bool dragged = false;
    Rect band {};
    PrimitiveGestureEvents gesture(*this);
    // Ends at the release or when no further event comes; in both cases a band already drawn is
    // still evaluated below.
    while (Ref<Event> next = gesture.next(designDragMask)) {
        if (next->type() == EventType::LeftMouseUp)
            break;
        const Point current = locationInView(*next);
        const Rect previous = band;
        // The band runs from the start point, so dragging left or down gives a negative size. From
        // (50, 50) to (30, 80) it is -20 by 30, which normalizes to 20 by 30 at (30, 50).
        band = Rect {start, Size {current.x - start.x, current.y - start.y}};
        setRubberPath(BezierPath::bezierPathWithRect(band));
        setNeedsDisplayInRect(rubberArea(NSFixedUnionRect(NSNormalizedRect(band), NSNormalizedRect(previous))));
        setNeedsDisplay(true);
        dragged = true;
    }
    // A plain click drew no band: nothing to take away, no redraw.
    if (!dragged)
        return;
    setRubberPath(nullptr);
    setNeedsDisplay(true);
    // The records are tested against a band with a non-negative size, so the direction of the drag
    // does not matter.
    band = NSNormalizedRect(band);
    auto selectedShapes = MutableArray::array();
    auto selectedConnectors = MutableArray::array();
    for (const auto& [records, selected] : {std::pair {shapes, selectedShapes}, std::pair {connectors, selectedConnectors}}) {
        // A horizontal line from x 10 to x 60 has bounds 50 by 0 and is tested as 50 by 0.1. That
        // widening is for shapes; connectors are tested with their bounds as they are.
        const bool catchLines = selected == selectedShapes;
        for (const auto& element : records->elements()) {
            auto* record = as<OVObject>(element.get());
            BezierPath* placed = record ? placedBezierPathForRecord(*record) : nullptr;
            if (placed && intersectsRect(catchLines ? catchableBounds(*placed) : placed->bounds(), band))
                selected->addObject(record);
        }
    }
    // Sent even when the band caught nothing, with two empty lists, so a listener learns of that
    // result too.
    auto userInfo = Dictionary::withEntries({{"pathObjects"_s, selectedShapes}, {"connectors"_s, selectedConnectors}});
    NotificationCenter::defaultCenter().postNotificationName(PrimitiveDesignViewObjectsSelectedNotification, this, userInfo.get());
}

void PrimitiveDesignView::createWithMouseDown(Event& event)
{
    PrimitiveDesignViewDataSourceProocol* source = designDataSource();
    // Without a data source there is no selected kind, and -1 stands for that.
    const int32_t kind = source ? source->selectedKind() : -1;
    auto shown = primitive();
    OVEditingContext* context = shown ? shown->editingContext() : nullptr;
    // Nothing can be drawn here, so creation is disarmed silently. The beep below is kept for a
    // valid kind that the editing context does not let the user add.
    if (!isCreatableKind(kind) || !shown) {
        createNewPathObject_ = false;
        return;
    }
    // Both rights are needed, because a record is first inserted and then has its kind, data or
    // position written.
    if (!context || !context->isInsertEnabled() || !context->isUpdateEnabled()) {
        createNewPathObject_ = false;
        Application::beep();
        return;
    }
    // Snapped once here, so all kinds begin at the same grid point whichever way they continue.
    Ref<SRGrid2DPoint> start = gridPointForPoint(locationInView(event));
    switch (kind) {
    case ShapeKindPolyline:
    case ShapeKindCurve: drawPointByPoint(kind, start); break;
    case ShapeKindText: askForText(*shown, start); break;
    case ShapeKindConnector: askForConnector(*shown, start); break;
    default: dragOutRectangle(kind, start); break;
    }
}

void PrimitiveDesignView::dragOutRectangle(int32_t kind, Ref<SRGrid2DPoint> start)
{
    // The rubber shape is drawn in view points, while start and end stay in grid units for the
    // record.
    const Point from = viewPointOfGridPoint(*start);
    // Remains nil until the mouse is dragged, so a plain click makes no record.
    Ref<SRGrid2DPoint> end;
    PrimitiveGestureEvents gesture(*this);
    // Tells a real release from a gesture that ended because no event came; only the former
    // creates a record.
    bool released = false;
    while (Ref<Event> next = gesture.next(designDragMask)) {
        released = next->type() == EventType::LeftMouseUp;
        if (released)
            break;
        end = gridPointForPoint(locationInView(*next));
        const Point to = viewPointOfGridPoint(*end);
        const Rect rect = NSNormalizedRect(Rect {from, Size {to.x - from.x, to.y - from.y}});
        setRubberPath(kind == ShapeKindRect ? BezierPath::bezierPathWithRect(rect) : BezierPath::bezierPathWithOvalInRect(rect));
        setNeedsDisplayInRect(rubberArea(NSFixedUnionRect(rect, lastDrawingRect_)));
        setNeedsDisplay(true);
        lastDrawingRect_ = rect;
    }
    // Done before the early returns below, so creation is disarmed and the rubber shape removed
    // however the drag ended.
    createNewPathObject_ = false;
    setRubberPath(nullptr);
    setNeedsDisplay(true);
    // Asked for again, since the shown primitive may have changed while the loop ran.
    auto shown = primitive();
    if (!released || !end || !shown)
        return;
    const Point startPoint = start->pointValue();
    const Point endPoint = end->pointValue();
    // Computed anew from the grid points, not from the rubber rectangle, so the stored value does
    // not depend on the zoom level. Dragging from (5, 2) to (1, 6) stores an origin of (1, 2) and
    // a size of 4 by 4.
    const Rect rect = NSNormalizedRect(Rect {startPoint, Size {endPoint.x - startPoint.x, endPoint.y - startPoint.y}});
    auto record = createRecord(*shown, "bezierPaths");
    if (!record)
        return;
    record->takeValueForKey(Number::numberWithInt(kind).get(), &"kind"_key);
    setShapeDataObject(*record, Value::valueWithRect(rect).get());
    // Posted last, when kind and data are set, so listeners see a finished record.
    postTouched("pathObject", record.get());
}

void PrimitiveDesignView::drawPointByPoint(int32_t kind, Ref<SRGrid2DPoint> start)
{
    // Set before updateTrackingAreas, which reads it to decide whether to add an area.
    creatingPolygon_ = true;
    updateTrackingAreas();
    auto points = MutableArray::array();
    Ref<OVObject> record;
    // The rubber line runs from last, the point most recently set, to current, the grid point
    // under the mouse.
    Ref<SRGrid2DPoint> last = start;
    Ref<SRGrid2DPoint> current = start;
    auto shown = primitive();
    PrimitiveGestureEvents gesture(*this);
    bool ended = false;
    while (!ended) {
        Ref<Event> next = gesture.next(designPointByPointMask);
        // Forgetting the record here keeps the code after the loop from announcing one that has
        // been deleted or whose gesture broke off.
        if (!next || (record && recordIsGone(*record, shown.get()))) {
            record = nullptr;
            break;
        }
        if (next->type() == EventType::MouseMoved) {
            current = gridPointForPoint(locationInView(*next));
        } else if (next->type() == EventType::LeftMouseDown) {
            // The press that began the gesture only fixed the start; the record is made at the
            // next one. Leaving with Escape before that leaves nothing to delete.
            if (!record) {
                record = shown ? createRecord(*shown, "bezierPaths") : nullptr;
                if (!record)
                    break;
                record->takeValueForKey(Number::numberWithInt(kind).get(), &"kind"_key);
                points->addObject(start.get());
            }
            Ref<SRGrid2DPoint> clicked = gridPointForPoint(locationInView(*next));
            // A point equal to the last one is not added again. With start (0, 0), a click at (4,
            // 0) and a double click at (4, 3), the first press of the double click adds (4, 3),
            // the second adds nothing and ends the shape with three points.
            if (!clicked->isEqualToValue(points->lastObject()))
                points->addObject(clicked.get());
            // Written after each press, so the shape already appears with the points set so far;
            // its built path has to be dropped for that.
            setShapeDataObject(*record, points.get());
            dropCachedBezierPath(*record);
            setNeedsDisplay(true);
            last = clicked;
            // A curve is complete at its fourth point, the start and three further ones, without a
            // double click. A polyline has no limit and ends with the double click.
            ended = kind == ShapeKindCurve ? points->count() >= pointsOfACurve : next->clickCount() >= 2;
        } else if (next->type() == EventType::KeyDown && next->keyCode() == designEscapeKeyCode) {
            // Before a record exists, Escape gives up the whole creation; afterwards it takes back
            // one point at a time.
            if (!record)
                break;
            points->removeLastObject();
            // With three points, two presses of Escape leave one and the third deletes the record.
            // Clearing the variable then keeps it from being announced after the loop.
            if (points->isEmpty()) {
                record->editingContext()->deleteObject(*record);
                record = nullptr;
                break;
            }
            setShapeDataObject(*record, points.get());
            dropCachedBezierPath(*record);
            // The rubber line now has to start at the point that became the last.
            last = Ref<SRGrid2DPoint>(as<SRGrid2DPoint>(points->lastObject()));
        }
        // Built anew after each event that did not leave the loop, since either end may have
        // moved. A key other than Escape changes neither.
        auto rubber = BezierPath::bezierPath();
        rubber->moveToPoint(viewPointOfGridPoint(*last));
        rubber->lineToPoint(viewPointOfGridPoint(*current));
        setRubberPath(rubber);
        setNeedsDisplay(true);
    }
    // Every way out of the loop passes here, so the view never stays armed or in polygon mode. The
    // flag is cleared before updateTrackingAreas so that the call takes the area away.
    createNewPathObject_ = false;
    setRubberPath(nullptr);
    creatingPolygon_ = false;
    updateTrackingAreas();
    setNeedsDisplay(true);
    // Announced once, at the end, not at each point set.
    if (record)
        postTouched("pathObject", record.get());
}

void PrimitiveDesignView::askForText(OVObject& primitive, Ref<SRGrid2DPoint> at)
{
    createNewPathObject_ = false;
    // The view and the primitive are held because the panel waits for the user, and either could
    // be released elsewhere in that time.
    Ref<PrimitiveDesignView> keep(this);
    Ref<OVObject> keepPrimitive(&primitive);
    auto text = as<String>(askForName("Add Text"));
    // Cancelling and confirming an empty text have the same result: no record is made.
    if (!text || text->length() == 0)
        return;
    auto record = createRecord(primitive, "bezierPaths");
    if (!record)
        return;
    record->setIVarObject(text.get(), "text"_key);
    record->takeValueForKey(Number::numberWithInt(ShapeKindText).get(), &"kind"_key);
    // The order matters: handlePointsOfShape and shapeDataWithMovedPoint both take element 0 as
    // the position.
    setShapeDataObject(*record, Array::withObjects({at, text}).get());
    postTouched("pathObject", record.get());
}

void PrimitiveDesignView::askForConnector(OVObject& primitive, Ref<SRGrid2DPoint> at)
{
    createNewPathObject_ = false;
    Ref<PrimitiveDesignView> keep(this);
    Ref<OVObject> keepPrimitive(&primitive);
    Ref<Object> name = askForName("Add Connector");
    // Cancelled, the connector is made all the same, without a name.
    auto record = createRecord(primitive, "connectors");
    if (!record)
        return;
    if (name)
        record->takeValueForKey(name.get(), &"name"_key);
    // A connector is stored at whole grid units, cut toward zero. With fine on, a click at (2.9,
    // -1.4) therefore gives x 2 and y -1.
    record->takeValueForKey(Number::numberWithInt(static_cast<int32_t>(std::trunc(at->x()))).get(), &"x"_key);
    record->takeValueForKey(Number::numberWithInt(static_cast<int32_t>(std::trunc(at->y()))).get(), &"y"_key);
    postTouched("connector", record.get());
}
