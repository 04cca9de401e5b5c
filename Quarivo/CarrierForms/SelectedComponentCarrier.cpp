/*
 * Wraps a view in a larger frame with eight handles and later unwraps it in place. The constructor
 * moves the view out of its superview into the frame, and goAway reverses this, converting between
 * the coordinates of the surface and those of the frame. Every change of frame passes through
 * setFrame, which lays out the handles again. The conversions rest on one rule: the wrapped view
 * sits half a handle inside the frame's top left corner.
 */
#include "Quarivo/CarrierForms/SelectedComponentCarrier.h"

#include "Baserik/Logging/SRLog.h"
#include "Platform/Core/RunLoop/Timer.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Quarivo/CarrierForms/AnchorView.h"
#include "Quarivo/CarrierForms/ComponentCarrier.h"
#include "Quarivo/CarrierForms/FBFormContentView.h"

DEFINE_CLASS(SelectedComponentCarrier, View, );

namespace {

// Holds the object until the event under way (and any tracking loop in it) has been handled: the
// timer fires in a run of the default mode only.
void keepUntilEndOfEvent(Object& object)
{
    // The callback does nothing when it runs; its captured reference is what keeps the object
    // alive for as long as the timer holds the callback.
    Timer::scheduledTimer(0, false, [kept = Ref<Object>(&object)](Timer&) {});
}

// The origin of the handle at the position in a frame of the size; s is half the handle's width.
bool handleOrigin(int position, Size frame, double s, Point& origin)
{
    // For a frame of 100 by 60 and s = 2.8125, right is 94.375, bottom 54.375, centreX 47.1875 and
    // middleY 27.1875. Positions run clockwise from the top left corner, as y grows downwards in
    // the flipped frame.
    const double right = frame.width - 2 * s;
    const double bottom = frame.height - 2 * s;
    const double centreX = frame.width / 2 - s;
    const double middleY = frame.height / 2 - s;
    switch (position) {
    case 0: origin = makePoint(0, 0); return true;
    case 1: origin = makePoint(centreX, 0); return true;
    case 2: origin = makePoint(right, 0); return true;
    case 3: origin = makePoint(right, middleY); return true;
    case 4: origin = makePoint(right, bottom); return true;
    case 5: origin = makePoint(centreX, bottom); return true;
    case 6: origin = makePoint(0, bottom); return true;
    case 7: origin = makePoint(0, middleY); return true;
    // The origin is left untouched here, so the caller must check the result before using it.
    default: return false;
    }
}

} // namespace

SelectedComponentCarrier::SelectedComponentCarrier(View& wrapped) : wrapped_(&wrapped)
{
    // Read before the view is moved, while its frame is still in the old superview's coordinates.
    const Rect rect = wrapped.frame();
    setFrame(carrierRectForComponentRect(rect));
    wrapped.removeFromSuperview();
    addSubview(wrapped);
    wrapped.setFrame(componentRectForComponentRect(rect));
    // The handles are added after the wrapped view, which puts them in front of it where they
    // overlap.
    for (int position = 0; position < 8; ++position) {
        anchorViews_.push_back(make<AnchorView>(position));
        addSubview(*anchorViews_.back());
    }
    // The setFrame call above ran before there were any handles, so they get their places here.
    positionAnchorViews();
}

SelectedComponentCarrier::~SelectedComponentCarrier() = default;

double SelectedComponentCarrier::halfHandle() { return static_cast<float>(AnchorView::size() / 2); }

Rect SelectedComponentCarrier::carrierRectForComponentRect(const Rect& rect)
{
    const double h = halfHandle();
    // With h = 2.8125, a component of 100 by 50 at (10, 20) gives a frame of 105.625 by 55.625 at
    // (7.1875, 17.1875).
    return makeRect(rect.origin.x - h, rect.origin.y - h, rect.size.width + 2 * h, rect.size.height + 2 * h);
}

Rect SelectedComponentCarrier::componentRectForComponentRect(const Rect& rect)
{
    const double h = halfHandle();
    // Only the size of the argument counts; the origin is the fixed inset.
    return makeRect(h, h, rect.size.width, rect.size.height);
}

void SelectedComponentCarrier::setFrame(Rect frame)
{
    View::setFrame(frame);
    positionAnchorViews();
}

Rect SelectedComponentCarrier::controlRect() const
{
    const double h = halfHandle();
    const Rect rect = frame();
    // The exact reverse of carrierRectForComponentRect; the two must change together.
    return makeRect(rect.origin.x + h, rect.origin.y + h, rect.size.width - 2 * h, rect.size.height - 2 * h);
}

void SelectedComponentCarrier::setControlRect(const Rect& rect) { setFrame(carrierRectForComponentRect(rect)); }

ComponentCarrier* SelectedComponentCarrier::componentCarrier() const { return as<ComponentCarrier>(wrapped_.get()); }

void SelectedComponentCarrier::updateDisplay()
{
    // Moves the rectangle into the superview's coordinates: a view at (2.8125, 2.8125) in a frame
    // at (7.1875, 17.1875) is at (10, 20) there. A pure change of size therefore leaves the
    // frame's origin where it is.
    Rect rect = wrapped_->frame();
    rect.origin.x += frame().origin.x;
    rect.origin.y += frame().origin.y;
    setFrame(carrierRectForComponentRect(rect));
}

void SelectedComponentCarrier::goAway()
{
    // Must come first: removeFromSuperview drops the superview's reference, which could otherwise
    // destroy this frame while the method is still running.
    keepUntilEndOfEvent(*this);
    // The surface and the origin are noted before the removal, since afterwards the superview can
    // no longer be asked for.
    Ref<View> surface(superview());
    const Point origin = frame().origin;
    removeFromSuperview();
    Ref<View> wrapped = wrapped_;
    Rect rect = wrapped->frame();
    rect.origin.x += origin.x;
    rect.origin.y += origin.y;
    wrapped->removeFromSuperview();
    wrapped->setFrame(rect);
    // Without a superview to return to, the wrapped view ends up detached, its frame already
    // converted.
    if (surface)
        surface->addSubview(*wrapped);
}

FBFormContentView* SelectedComponentCarrier::formContentView() const
{
    for (View* view = superview(); view; view = view->superview())
        if (auto* contentView = as<FBFormContentView>(view))
            return contentView;
    return nullptr;
}

void SelectedComponentCarrier::positionAnchorViews()
{
    const Size size = bounds().size;
    for (const Ref<AnchorView>& handle : anchorViews_) {
        const double s = static_cast<float>(handle->bounds().size.width / 2);
        Point origin;
        if (!handleOrigin(handle->position(), size, s, origin)) {
            SRLog("Warning: Invalid position");
            continue;
        }
        handle->setFrameOrigin(origin);
    }
}
