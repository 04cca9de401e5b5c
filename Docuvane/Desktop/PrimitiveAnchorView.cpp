/*
 * Draws a small square handle and turns mouse gestures on it into notifications about one point of
 * a record. A press goes to mouseDown, which converts window positions to host coordinates, has
 * the host snap them, moves the handle and posts the resulting grid point. The handle does not
 * change the record itself; that is left to whoever observes the notification. Side and shadow
 * come from the user defaults when a handle is made, so a later change of them does not reach
 * existing handles.
 */
#include "Docuvane/Desktop/PrimitiveAnchorView.h"

#include "Baserik/Tools/SRGrid2DPoint.h"
#include "Docuvane/Desktop/PrimitiveGestureEvents.h"
#include "Entavo/Objects/OVObject.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Colors/Color.h"
#include "Platform/Core/Defaults/UserDefaults.h"
#include "Platform/Core/Notifications/NotificationCenter.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Runtime/Key.h"
#include "Platform/Core/Values/Number.h"
#include "Platform/Graphics/Paths/BezierPath.h"
#include "Platform/Gui/Events/Event.h"

#include <cmath>

DEFINE_NOTIFICATION_NAME(PrimitiveAnchorViewWasMovedNotificationName);
DEFINE_NOTIFICATION_NAME(PrimitiveAnchorViewWasShiftDoubleClickedNotificationName);

DEFINE_CLASS(PrimitiveAnchorView, View);

namespace {

constexpr double defaultKnoteSize = 10;
constexpr double smallestKnoteSize = 2;
constexpr double largestKnoteSize = 100;
constexpr uint64_t anchorDragMask = eventMaskFromType(EventType::LeftMouseDragged) | eventMaskFromType(EventType::LeftMouseUp);

} // namespace

Ref<SRGrid2DPoint> PrimitiveAnchorHostProtocol::gridPointForPoint(Point point) { return SRGrid2DPoint::gridPointWithPoint(point); }

// The setting may be a number or a text. A value outside the range falls back to the default and
// is not clamped: "12" gives 12, but 1 and 150 both give 10. The comparison is written so that a
// value that is not a number fails it as well.
double PrimitiveAnchorView::knoteSize()
{
    Ref<Object> setting = UserDefaults::standardUserDefaults().objectForKey(*"KnoteSize"_s);
    auto number = as<Number>(setting);
    auto text = as<String>(setting);
    const double size = number ? number->doubleValue() : text ? text->doubleValue() : defaultKnoteSize;
    return size >= smallestKnoteSize && size <= largestKnoteSize ? size : defaultKnoteSize;
}

namespace {

Rect knoteFrame()
{
    const double size = PrimitiveAnchorView::knoteSize();
    return makeRect(0, 0, size, size);
}

} // namespace

// A handle made this way has no record, so postWithValue posts nothing for it.
PrimitiveAnchorView::PrimitiveAnchorView() : View(knoteFrame()) {}

PrimitiveAnchorView::PrimitiveAnchorView(OVObject& record, int32_t pointIndex, float sizeFactor)
    : View(knoteFrame())
    , pathObject_(&record)
    , pointIndex_(pointIndex)
{
    // Only the text "YES" turns the shadow on; a number stored under this key counts as off.
    auto shadow = as<String>(UserDefaults::standardUserDefaults().objectForKey(*"KnoteShadowEnabled"_s));
    knoteShadowEnabled_ = shadow && shadow->isEqualToASCII("YES");
}

PrimitiveAnchorView::~PrimitiveAnchorView() = default;

// The superview is asked for its other base class, so the result is null without a superview or
// when its class does not derive from the protocol.
PrimitiveAnchorHostProtocol* PrimitiveAnchorView::host() const { return dynamic_cast<PrimitiveAnchorHostProtocol*>(superview()); }

void PrimitiveAnchorView::setLocation(Point point)
{
    const Size size = frame().size;
    // With a side of 10, the point 50,40 puts the origin at 45,35.
    setFrameOrigin(Point {point.x - size.width / 2, point.y - size.height / 2});
}

void PrimitiveAnchorView::drawRect(const Rect& dirtyRect)
{
    const Size size = frame().size;
    const Size square {size.width * 0.8, size.height * 0.8};
    // The shadow must be drawn first or it would cover the square. It stays inside the frame, as
    // 1/6 + 0.8 is about 0.97 of the side.
    if (knoteShadowEnabled_) {
        Color::blackColor()->set();
        BezierPath::fillRect(Rect {{size.width / 6, size.height / 6}, square});
    }
    Color::darkGrayColor()->set();
    BezierPath::fillRect(Rect {{0, 0}, square});
}

void PrimitiveAnchorView::keyDown(Event* event)
{
    if (View* hostView = superview())
        hostView->keyDown(event);
}

void PrimitiveAnchorView::postWithValue(const Key& name, Object* value)
{
    if (!pathObject_ || !value)
        return;
    auto userInfo = Dictionary::withEntries({{"pathObject"_s, pathObject_}, {"pointIndex"_s, Number::numberWithInt(pointIndex_)},
        {"value"_s, Ref<Object>(value)}});
    NotificationCenter::defaultCenter().postNotificationName(name, this, userInfo.get());
}

void PrimitiveAnchorView::mouseDown(Event* event)
{
    // Observers run while this method is still working and may remove the handle from its host;
    // this reference keeps it alive until the method returns.
    Ref<PrimitiveAnchorView> keep(this);
    View* hostView = superview();
    PrimitiveAnchorHostProtocol* anchorHost = host();
    if (!hostView || !anchorHost)
        return;
    // Tested before isMovable_, so that a fixed handle still reports the double click. This path
    // sends the ordinary grid point and never the fine one.
    if ((event->modifierFlags() & ShiftKeyMask) && event->clickCount() == 2) {
        const Point snapped = anchorHost->correctPoint(hostView->convertPointFromView(event->locationInWindow(), nullptr));
        postWithValue(PrimitiveAnchorViewWasShiftDoubleClickedNotificationName, anchorHost->gridPointForPoint(snapped).get());
        return;
    }
    if (!isMovable_)
        return;
    mouseDownLoc_ = hostView->convertPointFromView(event->locationInWindow(), nullptr);
    // The loop uses the raw host pointer on every event, so the host is kept alive as well.
    Ref<View> keepHost(hostView);
    PrimitiveGestureEvents gesture(*this);
    while (Ref<Event> next = gesture.next(anchorDragMask)) {
        const bool released = next->type() == EventType::LeftMouseUp;
        const Point snapped = anchorHost->correctPoint(hostView->convertPointFromView(next->locationInWindow(), nullptr));
        // The handle moves before the notification goes out, so observers find it at its new
        // place.
        setLocation(snapped);
        if (released)
            setNeedsDisplay(true);
        Ref<SRGrid2DPoint> value = anchorHost->fineGridPointForPoint(snapped);
        // The release takes the same path as a drag step, so the last notification carries the
        // final position. The temporary reference in the fallback lives until the call has
        // returned.
        postWithValue(PrimitiveAnchorViewWasMovedNotificationName, value ? value.get() : anchorHost->gridPointForPoint(snapped).get());
        if (released)
            break;
    }
}
