/*
 * Draws the overlays of a map view and takes drops on it. Point texts are parsed into vectors of
 * points by the setters; updateDrawPath turns the path points and tracks into what drawRect
 * paints, so it has to run after either changes. Tracks take a further step through a cached
 * image, which updateDrawPath discards and drawTrackLayer builds again when next needed. Drops go
 * to a weakly held handler, which names the types it accepts and receives the finished drop.
 */
#include "Quarivo/MapViewer/FBMapView.h"

#include "Baserik/Logging/SRLog.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Colors/Color.h"
#include "Platform/Core/Geometry/GeometryText.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Values/String.h"
#include "Platform/Graphics/Geometry/AffineTransform.h"
#include "Platform/Graphics/Images/Image.h"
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
constexpr double mapViewTrackWidth = 4;

// Elements that are not strings are skipped, so the result may be shorter than the array; a null
// array gives no points.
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

// A single point only moves the pen and leaves nothing to stroke.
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
    // An element that is not an array becomes an empty track, so the tracks keep the positions
    // they had in the array.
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
    // The created points are in view coordinates and would not fit another image, so they go
    // before the new one is set. Tracks and anchors stay.
    drawPath_ = nullptr;
    points_.clear();
    VIZMapView::setImage(image);
}

void FBMapView::updateDrawPath()
{
    // Everything is rebuilt from points_ and trackPaths_, so calling this again without a change
    // gives the same drawing.
    drawPath_ = nullptr;
    if (points_.size() >= 2) {
        drawPath_ = BezierPath::bezierPath();
        mapViewAppendPolyline(*drawPath_, points_);
        drawPath_->setLineWidth(3);
    }
    // Without its layer the next drawTrackLayer has to draw the tracks afresh; keeping it would go
    // on showing the old ones.
    trackLayer_ = nullptr;
    trackCross_ = nullptr;
    drawnTracks_.clear();
    // Exactly one track of exactly one point becomes a cross. For a point at (50, 20) the arms run
    // from 46 to 54 across and from 16 to 24 up.
    if (trackPaths_.size() == 1 && trackPaths_.front().size() == 1) {
        const Point point = trackPaths_.front().front();
        trackCross_ = BezierPath::bezierPath();
        trackCross_->moveToPoint(makePoint(point.x - mapViewCrossHalf, point.y));
        trackCross_->lineToPoint(makePoint(point.x + mapViewCrossHalf, point.y));
        trackCross_->moveToPoint(makePoint(point.x, point.y + mapViewCrossHalf));
        trackCross_->lineToPoint(makePoint(point.x, point.y - mapViewCrossHalf));
        trackCross_->setLineWidth(2);
    } else {
        // A point repeated adds no line (a track of one point shows nothing).
        for (const std::vector<Point>& track : trackPaths_) {
            // The points A, A, B, B, A become A, B, A: only neighbours are compared, so a track
            // may return to an earlier point. strokeTrackLineByLine relies on neighbours being
            // different.
            std::vector<Point>& drawn = drawnTracks_.emplace_back();
            drawn.reserve(track.size());
            for (Point point : track)
                if (drawn.empty() || drawn.back() != point)
                    drawn.push_back(point);
        }
    }
    setNeedsDisplay(true);
}

namespace {

// A track line by line, each with butt ends, and a bevel at each corner: the same band as one
// stroke of the whole track (but for bevelled instead of mitred corners), at a cost that grows with
// the lines. One stroke of a long track crossing itself costs the rasterizer far more: 100,000
// selected records of vehicles took minutes to draw.
void strokeTrackLineByLine(const std::vector<Point>& track)
{
    for (size_t index = 1; index < track.size(); ++index) {
        Ref<BezierPath> line = BezierPath::bezierPath();
        line->moveToPoint(track[index - 1]);
        line->lineToPoint(track[index]);
        line->setLineWidth(mapViewTrackWidth);
        line->stroke();
    }
    // Gives a vector at right angles to the line and half the track width long. From (0, 0) to (3,
    // 4) the length is 5 and the scale 0.4, which gives (-1.6, 1.2). Equal points would divide by
    // zero, which is why updateDrawPath removes repeats.
    auto halfNormal = [](Point from, Point to) {
        const double length = std::hypot(to.x - from.x, to.y - from.y);
        const double scale = mapViewTrackWidth / 2 / length;
        return makePoint(-(to.y - from.y) * scale, (to.x - from.x) * scale);
    };
    // Only inner points have a corner. Writing index + 1 keeps the unsigned arithmetic from
    // wrapping round for an empty track.
    for (size_t index = 1; index + 1 < track.size(); ++index) {
        const Point corner = track[index];
        const Point before = halfNormal(track[index - 1], corner);
        const Point after = halfNormal(corner, track[index + 1]);
        Ref<BezierPath> bevel = BezierPath::bezierPath();
        // Two butt ends leave a wedge open on the outer side of a turn. Triangles on both sides
        // save working out which way the track turns; the layer is painted opaque, so overlaps do
        // not show.
        for (double side : {1.0, -1.0}) {
            bevel->moveToPoint(corner);
            bevel->lineToPoint(makePoint(corner.x + side * before.x, corner.y + side * before.y));
            bevel->lineToPoint(makePoint(corner.x + side * after.x, corner.y + side * after.y));
            bevel->closePath();
        }
        bevel->fill();
    }
}

} // namespace

// The tracks are one grey at half opacity also where they cross: drawn opaque into a layer of the
// view's size, kept until the tracks or the size change, and laid over the map at half opacity.
void FBMapView::drawTrackLayer()
{
    const Size size = bounds().size;
    // A view less than one unit wide or high has no room for a layer image.
    if (size.width < 1 || size.height < 1)
        return;
    if (!trackLayer_ || trackLayer_->size() != size) {
        trackLayer_ = Image::imageWithSize(size);
        trackLayer_->lockFocus();
        try {
            Ref<Color> grey = Color::colorWithDeviceWhite(0.2, 1);
            // Lines and the cross are stroked but bevels are filled, so both colours have to be
            // set.
            grey->setStroke();
            grey->setFill();
            Ref<AffineTransform> toLayer = AffineTransform::transform();
            // The layer starts at zero while the view's bounds may not: with bounds starting at
            // (100, 50), the track point (120, 60) lands at (20, 10).
            toLayer->translateXBy(-bounds().origin.x, -bounds().origin.y);
            toLayer->concat();
            if (trackCross_)
                trackCross_->stroke();
            for (const std::vector<Point>& track : drawnTracks_)
                strokeTrackLineByLine(track);
        } catch (...) {
            // The focus has to be given back on a failure too. Dropping the half-drawn layer makes
            // the next redraw start over instead of showing it.
            trackLayer_->unlockFocus();
            trackLayer_ = nullptr;
            throw;
        }
        trackLayer_->unlockFocus();
    }
    // The empty source rectangle takes the whole image. Halving the opacity here, once for the
    // finished layer, keeps crossings from turning darker.
    trackLayer_->drawInRect(bounds(), Rect {}, CompositingOperation::SourceOver, 0.5);
}

void FBMapView::discardObjectsBeingCreated()
{
    // updateDrawPath then finds no points, removes the drawn path and asks for a redisplay; the
    // tracks are kept.
    points_.clear();
    updateDrawPath();
}

void FBMapView::drawRect(const Rect& dirtyRect)
{
    // The order decides what covers what: the map lies at the bottom, then the rubber rectangle,
    // the created path and the tracks, with the anchors on top.
    VIZMapView::drawRect(dirtyRect);
    if (rubberPath_) {
        Color::blackColor()->setStroke();
        rubberPath_->stroke();
    }
    if (drawPath_) {
        (drawPathColor_ ? drawPathColor_ : Color::blueColor())->setStroke();
        drawPath_->stroke();
    }
    if (trackCross_ || !drawnTracks_.empty())
        drawTrackLayer();
    Color::blackColor()->setFill();
    Color::blackColor()->setStroke();
    for (size_t index = 0; index < selectionAnchors_.size(); ++index) {
        const Point anchor = selectionAnchors_[index];
        // The square is centred on its anchor: (100, 40) gives one from (95, 35) to (105, 45). The
        // first is filled to tell the start of the path from the rest.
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
    // Goes round by way of the two mixed corners, so a drag in any direction gives a closed
    // rectangle.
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
    // Comes first so that types registered for an earlier handler do not linger when the new one
    // takes fewer or none.
    unregisterDraggedTypes();
    auto* protocol = dynamic_cast<FBMapViewDropHandlerProtocol*>(handler);
    if (handler && !protocol) {
        SRLog("FBMapView: %@ handles no map drops", handler->description().get());
        handler = nullptr;
    }
    // A handler without the protocol has become nil by now and is treated as none. The reference
    // is weak, so the handler's owner must keep it alive.
    dropHandler_ = handler;
    if (protocol)
        if (Ref<Array> types = protocol->pboardTypes())
            registerForDraggedTypes(*types);
}

unsigned FBMapView::draggingEntered(DraggingInfo*)
{
    // Offers the same operations whatever is dragged; the types are checked in
    // performDragOperation.
    return DragOperationCopy | DragOperationLink | DragOperationGeneric | DragOperationPrivate;
}

unsigned FBMapView::draggingUpdated(DraggingInfo* info) { return draggingEntered(info); }

bool FBMapView::performDragOperation(DraggingInfo* info)
{
    // Looked up again for each drop, since the weakly held handler may have gone since it was set.
    auto* handler = dynamic_cast<FBMapViewDropHandlerProtocol*>(dropHandler_.get());
    Pasteboard* pasteboard = info ? info->draggingPasteboard() : nullptr;
    if (!handler || !pasteboard)
        return false;
    Ref<Array> types = handler->pboardTypes();
    return types && pasteboard->availableTypeFromArray(*types);
}

void FBMapView::concludeDragOperation(DraggingInfo* info)
{
    // The handler does the work with the drop; the objects it returns are not used here.
    if (auto* handler = dynamic_cast<FBMapViewDropHandlerProtocol*>(dropHandler_.get()))
        handler->concludeDragOperation(info, this);
}

Rect NSRectFromPoints(Point first, Point second)
{
    // The points (30, 10) and (10, 40) give origin (10, 10), width 20 and height 30, in whichever
    // order they come.
    return makeRect(std::fmin(first.x, second.x), std::fmin(first.y, second.y), std::fabs(first.x - second.x), std::fabs(first.y - second.y));
}

Ref<String> SRStringFromRect(const Rect& rect)
{
    return String::format("{{%f, %f}, {%f, %f}}", rect.origin.x, rect.origin.y, rect.size.width, rect.size.height);
}
