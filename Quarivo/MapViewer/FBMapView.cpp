#include "Quarivo/MapViewer/FBMapView.h"

#include "Baserik/Logging/SRLog.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Colors/Color.h"
#include "Platform/Core/Geometry/GeometryText.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Values/String.h"
#include "Platform/Graphics/Paths/BezierPath.h"
#include "Platform/Gui/Pasteboard/Pasteboard.h"

#include <cmath>

DEFINE_NOTIFICATION_NAME(MapViewMouseDownNotificationName);
DEFINE_NOTIFICATION_NAME(MapViewMouseUpNotificationName);
DEFINE_NOTIFICATION_NAME(MapViewMouseDoubleClickedNotificationName);
DEFINE_NOTIFICATION_NAME(MapViewSelectedRectNotificationName);
DEFINE_NOTIFICATION_NAME(MapViewSelectedObjectsNotificationName);
DEFINE_NOTIFICATION_NAME(MapViewCreatedPathNotificationName);

DEFINE_CLASS(FBMapView, VIZMapView,
    c.adopts<DraggingDestination>();
    c.method("updateDrawPath", &FBMapView::updateDrawPath);
    c.method("discardObjectsBeingCreated", &FBMapView::discardObjectsBeingCreated););

namespace {

constexpr double mapViewAnchorSide = 10;
constexpr double mapViewCrossHalf = 4;

std::vector<Point> mapViewPointsOfTexts(const Array* texts)
{
    std::vector<Point> points;
    if (!texts)
        return points;
    for (const Ref<Object>& each : *texts)
        if (auto* text = as<String>(each.get()))
            points.push_back(pointFromText(*text));
    return points;
}

void mapViewAppendPolyline(BezierPath& path, const std::vector<Point>& points)
{
    if (points.empty())
        return;
    path.moveToPoint(points.front());
    for (size_t index = 1; index < points.size(); ++index)
        path.lineToPoint(points[index]);
}

} // namespace

FBMapView::FBMapView(Rect frame) : VIZMapView(frame) {}

FBMapView::FBMapView() : FBMapView(Rect {}) {}

FBMapView::~FBMapView() = default;

void FBMapView::setSelectionAnchors(const Array* anchors) { selectionAnchors_ = mapViewPointsOfTexts(anchors); }

void FBMapView::setTrackPaths(const Array* trackPaths)
{
    trackPaths_.clear();
    if (!trackPaths)
        return;
    for (const Ref<Object>& each : *trackPaths)
        trackPaths_.push_back(mapViewPointsOfTexts(as<Array>(each.get())));
}

void FBMapView::setDrawPathColor(Color* color) { drawPathColor_ = color; }

Ref<Array> FBMapView::points() const
{
    Array::Elements texts;
    texts.reserve(points_.size());
    for (Point point : points_)
        texts.push_back(textFromPoint(point));
    return Array::withElements(std::move(texts));
}

void FBMapView::setImage(Image* image)
{
    drawPath_ = nullptr;
    points_.clear();
    VIZMapView::setImage(image);
}

void FBMapView::updateDrawPath()
{
    drawPath_ = nullptr;
    if (points_.size() >= 2) {
        drawPath_ = BezierPath::bezierPath();
        mapViewAppendPolyline(*drawPath_, points_);
        drawPath_->setLineWidth(3);
    }
    drawTrack_ = nullptr;
    if (trackPaths_.size() == 1 && trackPaths_.front().size() == 1) {
        const Point point = trackPaths_.front().front();
        drawTrack_ = BezierPath::bezierPath();
        drawTrack_->moveToPoint(makePoint(point.x - mapViewCrossHalf, point.y));
        drawTrack_->lineToPoint(makePoint(point.x + mapViewCrossHalf, point.y));
        drawTrack_->moveToPoint(makePoint(point.x, point.y + mapViewCrossHalf));
        drawTrack_->lineToPoint(makePoint(point.x, point.y - mapViewCrossHalf));
        drawTrack_->setLineWidth(2);
    } else if (!trackPaths_.empty()) {
        drawTrack_ = BezierPath::bezierPath();
        for (const std::vector<Point>& track : trackPaths_)
            mapViewAppendPolyline(*drawTrack_, track);
        drawTrack_->setLineWidth(4);
    }
    setNeedsDisplay(true);
}

void FBMapView::discardObjectsBeingCreated()
{
    points_.clear();
    updateDrawPath();
}

void FBMapView::drawRect(const Rect& dirtyRect)
{
    VIZMapView::drawRect(dirtyRect);
    if (rubberPath_) {
        Color::blackColor()->setStroke();
        rubberPath_->stroke();
    }
    if (drawPath_) {
        (drawPathColor_ ? drawPathColor_ : Color::blueColor())->setStroke();
        drawPath_->stroke();
    }
    if (drawTrack_) {
        Color::colorWithDeviceWhite(0.2, 0.5)->setStroke();
        drawTrack_->stroke();
    }
    Color::blackColor()->setFill();
    Color::blackColor()->setStroke();
    for (size_t index = 0; index < selectionAnchors_.size(); ++index) {
        const Point anchor = selectionAnchors_[index];
        const Rect square = makeRect(anchor.x - mapViewAnchorSide / 2, anchor.y - mapViewAnchorSide / 2, mapViewAnchorSide, mapViewAnchorSide);
        if (index == 0)
            BezierPath::fillRect(square);
        else
            BezierPath::strokeRect(square);
    }
}

Ref<BezierPath> FBMapView::rectPathFromOrigin(Point origin, Point current)
{
    Ref<BezierPath> path = BezierPath::bezierPath();
    path->moveToPoint(origin);
    path->lineToPoint(makePoint(current.x, origin.y));
    path->lineToPoint(current);
    path->lineToPoint(makePoint(origin.x, current.y));
    path->closePath();
    path->setLineWidth(1);
    return path;
}

void FBMapView::setDropHandler(Object* handler)
{
    unregisterDraggedTypes();
    auto* protocol = dynamic_cast<FBMapViewDropHandlerProtocol*>(handler);
    if (handler && !protocol) {
        SRLog("FBMapView: %@ handles no map drops", handler->description().get());
        handler = nullptr;
    }
    dropHandler_ = handler;
    if (protocol)
        if (Ref<Array> types = protocol->pboardTypes())
            registerForDraggedTypes(*types);
}

unsigned FBMapView::draggingEntered(DraggingInfo*)
{
    return DragOperationCopy | DragOperationLink | DragOperationGeneric | DragOperationPrivate;
}

unsigned FBMapView::draggingUpdated(DraggingInfo* info) { return draggingEntered(info); }

bool FBMapView::performDragOperation(DraggingInfo* info)
{
    auto* handler = dynamic_cast<FBMapViewDropHandlerProtocol*>(dropHandler_.get());
    Pasteboard* pasteboard = info ? info->draggingPasteboard() : nullptr;
    if (!handler || !pasteboard)
        return false;
    Ref<Array> types = handler->pboardTypes();
    return types && pasteboard->availableTypeFromArray(*types);
}

void FBMapView::concludeDragOperation(DraggingInfo* info)
{
    if (auto* handler = dynamic_cast<FBMapViewDropHandlerProtocol*>(dropHandler_.get()))
        handler->concludeDragOperation(info, this);
}

Rect NSRectFromPoints(Point first, Point second)
{
    return makeRect(std::fmin(first.x, second.x), std::fmin(first.y, second.y), std::fabs(first.x - second.x), std::fabs(first.y - second.y));
}

Ref<String> SRStringFromRect(const Rect& rect)
{
    return String::format("{{%f, %f}, {%f, %f}}", rect.origin.x, rect.origin.y, rect.size.width, rect.size.height);
}
