/*
 * Keeps a tree of views whose order, superview, window and responder links and native widgets have
 * to change together. Adding and removing a view goes through setSuperview and setWindow, with the
 * hooks called around them. Points travel between views through the root: up by each view's bounds
 * and frame, then down again by the inverse. A new frame size is handed down as autoresizing, and
 * each subview whose frame changes does the same for its own. Input goes to a native widget with
 * behaviour of its own first, else to the Responder.
 */
#include "Platform/Gui/Views/View.h"

#include "Platform/Core/Geometry/RectFunctions.h"
#include "Platform/Core/Notifications/NotificationCenter.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Values/Value.h"
#include "Platform/Gui/Application/Cursor.h"
#include "Platform/Gui/Events/Event.h"
#include "Platform/Gui/Private/QtGui.h"
#include "Platform/Gui/Views/TrackingArea.h"
#include "Platform/Gui/Windows/Window.h"

#include <algorithm>

// The text is not the C++ name: whoever finds the notification by its text needs the NS form.
DEFINE_NOTIFICATION_NAME_TEXT(ViewFrameDidChangeNotification, "NSViewFrameDidChangeNotification");
DEFINE_NOTIFICATION_NAME_TEXT(ViewBoundsDidChangeNotification, "NSViewBoundsDidChangeNotification");

DEFINE_CLASS(View, Responder,
    c.keyAccessor("frame", &View::frame);
    c.keyAccessor("bounds", &View::bounds);
    c.keyAccessor("isFlipped", &View::isFlipped);
    c.keyAccessor("superview", &View::superview);
    c.keyAccessor("window", &View::window);
    c.method("setNeedsDisplay:", &View::setNeedsDisplay);
    c.method("removeFromSuperview", &View::removeFromSuperview););

namespace {

// Scale from a view's bounds to its frame along one axis.
double boundsScale(double frameLength, double boundsLength)
{
    // An empty frame or empty bounds gives 1, so that pointFromSuperview can divide by the result.
    // A frame 200 wide over bounds 100 wide gives 2.
    return boundsLength > 0 && frameLength > 0 ? frameLength / boundsLength : 1;
}

// An axis of autoresizing: the margin before the view, its length and the margin after it share
// the superview's change evenly among those that are flexible.
void resizeAxis(double& origin, double& length, double change, bool minFlexible, bool lengthFlexible, bool maxFlexible)
{
    int flexible = int(minFlexible) + int(lengthFlexible) + int(maxFlexible);
    if (flexible == 0 || change == 0)
        return;
    // With a change of 30 and a flexible length and margin after it, the length grows by 15 and
    // the origin stays; the other 15 is simply the space left behind the view.
    double share = change / flexible;
    if (minFlexible)
        origin += share;
    // A length that would fall below zero stops there, so shrinking and growing back may not
    // restore it: 10 less 30 gives 0, and 30 more gives 30.
    if (lengthFlexible)
        length = std::max(0.0, length + share);
}

Rect normalizedRect(Point a, Point b)
{
    // Takes opposite corners in either order, since a flip between two views swaps top and bottom.
    return makeRect(std::min(a.x, b.x), std::min(a.y, b.y), std::abs(a.x - b.x), std::abs(a.y - b.y));
}

// The point of a view's bounds in its superview's (or, for a content view, its window's) coordinates.
Point pointToSuperview(const View& view, Point point)
{
    Rect frame = view.frame();
    Rect bounds = view.bounds();
    double scaleX = boundsScale(frame.size.width, bounds.size.width);
    double scaleY = boundsScale(frame.size.height, bounds.size.height);
    // Without a superview the surroundings count as unflipped, so y runs upwards in root
    // coordinates.
    bool superFlipped = view.superview() && view.superview()->isFlipped();
    double u = (point.x - bounds.origin.x) * scaleX;
    double v = (point.y - bounds.origin.y) * scaleY;
    if (view.isFlipped() == superFlipped)
        return makePoint(frame.origin.x + u, frame.origin.y + v);
    // The directions differ, so the distance is taken from the frame's far edge: with a frame from
    // y 10 to 110 and no scaling, 30 in the view becomes 80 in the superview.
    return makePoint(frame.origin.x + u, frame.maxY() - v);
}

Point pointFromSuperview(const View& view, Point point)
{
    Rect frame = view.frame();
    Rect bounds = view.bounds();
    double scaleX = boundsScale(frame.size.width, bounds.size.width);
    double scaleY = boundsScale(frame.size.height, bounds.size.height);
    bool superFlipped = view.superview() && view.superview()->isFlipped();
    double u = (point.x - frame.origin.x) / scaleX;
    // The inverse of pointToSuperview, with the flip undone before the scale: 80 under a frame
    // ending at 110 gives 30 again.
    double v = view.isFlipped() == superFlipped ? (point.y - frame.origin.y) / scaleY : (frame.maxY() - point.y) / scaleY;
    return makePoint(bounds.origin.x + u, bounds.origin.y + v);
}

Point pointToRoot(const View& view, Point point)
{
    for (const View* current = &view; current; current = current->superview())
        point = pointToSuperview(*current, point);
    return point;
}

Point pointFromRoot(const View& view, Point point)
{
    // The superview links lead only upwards, while the conversion has to begin at the root, so the
    // path is collected first and walked backwards.
    std::vector<const View*> chain;
    for (const View* current = &view; current; current = current->superview())
        chain.push_back(current);
    for (auto it = chain.rbegin(); it != chain.rend(); ++it)
        point = pointFromSuperview(**it, point);
    return point;
}

void postViewNotification(const Key& name, View& view)
{
    NotificationCenter::defaultCenter().postNotificationName(name, &view);
}

} // namespace

View::View() = default;

View::View(Rect frame) : frame_(frame), bounds_ {{0, 0}, frame.size} {}

View::~View()
{
    // A subview may outlive this view when others hold it, so its links back are cut before the
    // array lets go of it.
    for (auto& subview : subviews_) {
        subview->superview_ = nullptr;
        subview->setWindow(nullptr);
        subview->setNextResponder(nullptr);
    }
    subviews_.clear();
    // Comes after the subviews are released: those whose last reference was the array drop their
    // native side while this one still stands.
    native_.reset();
}

Window* View::window() const
{
    return window_.get();
}

void View::addSubview(View& view)
{
    addSubview(view, true, nullptr);
}

void View::addSubview(View& view, bool above, View* relativeTo)
{
    // isDescendantOf counts the view itself, so this catches both cases. A loop in the tree would
    // make the walks up the superviews endless.
    if (isDescendantOf(&view))
        throw InvalidArgumentException("a view cannot become a subview of itself or of its own subview");
    // The array the view is taken out of may hold its last reference.
    Ref<View> keep(&view);
    // A view that is here already only changes its place in the order: the window stays and the
    // hooks for moving are not called.
    bool moved = view.superview() != this;
    if (moved) {
        view.removeFromSuperview();
        view.viewWillMoveToSuperview(this);
    } else {
        std::erase(subviews_, keep);
    }
    // Looked up only after the view has left the array, because erasing shifts the elements and
    // invalidates iterators.
    auto position = relativeTo ? std::find(subviews_.begin(), subviews_.end(), Ref<View>(relativeTo)) : subviews_.end();
    if (relativeTo && position == subviews_.end())
        throw InvalidArgumentException("the view to place a subview against is no subview of " + className());
    // Later in the array means further in front. In A, B, C, a view above B gives A, B, new, C,
    // and one below B gives A, new, B, C.
    if (!relativeTo)
        position = above ? subviews_.end() : subviews_.begin();
    else if (above)
        ++position;
    subviews_.insert(position, keep);

    view.setSuperview(this);
    if (native_)
        view.attachNativeToSuperview();
    if (moved) {
        // The superview is linked by now, so the window hooks can already use it;
        // viewDidMoveToSuperview comes last and finds both links set.
        view.setWindow(window());
        didAddSubview(&view);
        view.viewDidMoveToSuperview();
    }
}

void View::removeFromSuperview()
{
    View* superview = this->superview();
    if (!superview)
        return;
    // Keeps the view alive to the end of the method, as the erase below may drop the last other
    // reference.
    Ref<View> keep(this);
    superview->willRemoveSubview(this);
    viewWillMoveToSuperview(nullptr);
    // The window is told while the view still has its place in the tree and its window link.
    if (Window* window = this->window())
        window->viewWillLeaveWindow(*this);
    std::erase(superview->subviews_, keep);
    if (native_ && native_->widget) {
        // A QWidget without a parent is a window of its own, so it is hidden before it is
        // detached.
        native_->widget->hide();
        native_->widget->setParent(nullptr);
    }
    // Uses the local pointer and frame_, the area the view leaves free in the superview's
    // coordinates.
    superview->setNeedsDisplayInRect(frame_);
    setSuperview(nullptr);
    setWindow(nullptr);
    viewDidMoveToSuperview();
}

void View::replaceSubview(View& oldView, View& newView)
{
    if (oldView.superview() != this)
        throw InvalidArgumentException("the view to replace is no subview of " + className());
    Ref<View> keep(&oldView);
    auto position = std::find(subviews_.begin(), subviews_.end(), keep);
    // The neighbour in front marks the place, since positions shift on removal: replacing B in A,
    // B, C puts the new view below C. With no neighbour the new view is appended.
    View* next = position + 1 == subviews_.end() ? nullptr : (position + 1)->get();
    oldView.removeFromSuperview();
    if (next)
        addSubview(newView, false, next);
    else
        addSubview(newView);
}

bool View::isDescendantOf(const View* view) const
{
    // Starts at the view itself, which therefore counts as its own descendant; null is never
    // found.
    for (const View* current = this; current; current = current->superview()) {
        if (current == view)
            return true;
    }
    return false;
}

View* View::viewWithTag(int tag)
{
    if (this->tag() == tag)
        return this;
    // Depth first, from the rearmost subview on: where tags repeat, the first one met wins.
    for (auto& subview : subviews_) {
        if (View* found = subview->viewWithTag(tag))
            return found;
    }
    return nullptr;
}

void View::setSuperview(View* superview)
{
    superview_ = superview;
    // The responder chain follows the tree, so a view taken out of its superview has no next
    // responder.
    setNextResponder(superview);
}

void View::setWindow(Window* window)
{
    if (this->window() == window)
        return;
    // The hook still sees the old window. The subviews move before viewDidMoveToWindow, so that
    // hook finds the whole subtree in the new one.
    viewWillMoveToWindow(window);
    window_ = window;
    for (auto& subview : subviews_)
        subview->setWindow(window);
    viewDidMoveToWindow();
    if (window)
        updateTrackingAreas();
}

void View::setFrame(Rect frame)
{
    Rect oldFrame = frame_;
    if (frame == oldFrame)
        return;
    frame_ = frame;
    // Any change of the frame, even a mere move, sets the bounds back to the frame's size and so
    // ends a scale made by setBounds; the origin of the bounds stays.
    bounds_.size = frame.size;
    frameChanged(oldFrame);
}

void View::setFrameOrigin(Point origin)
{
    setFrame(Rect {origin, frame_.size});
}

void View::setFrameSize(Size size)
{
    setFrame(Rect {frame_.origin, size});
}

void View::frameChanged(Rect oldFrame)
{
    // While the count is above zero the new frame is stored, but no widget is placed, no subview
    // resized, nothing redrawn and nothing posted.
    if (quietChanges_ > 0)
        return;
    placeNativeWidget();
    if (oldFrame.size != frame_.size) {
        // Subviews whose frames stay the same need this too: Qt measures y from the top, an
        // unflipped view from the bottom, so a new height moves them within the widget.
        for (auto& subview : subviews_)
            subview->placeNativeWidget();
        if (autoresizesSubviews_)
            resizeSubviewsWithOldSize(oldFrame.size);
        setNeedsDisplay(true);
    }
    // The union covers both the place left and the place taken.
    if (superview())
        superview()->setNeedsDisplayInRect(unionRect(oldFrame, frame_));
    if (window())
        updateTrackingAreas();
    // Posted last, so that observers find the subviews resized and the tracking areas updated.
    if (postsFrameChanged_)
        postViewNotification(ViewFrameDidChangeNotification, *this);
}

void View::setBounds(Rect bounds)
{
    if (bounds == bounds_)
        return;
    bounds_ = bounds;
    // The subviews' frames do not change, but they are measured in these bounds, so a new origin
    // or scale moves their widgets.
    for (auto& subview : subviews_)
        subview->placeNativeWidget();
    setNeedsDisplay(true);
    if (postsBoundsChanged_)
        postViewNotification(ViewBoundsDidChangeNotification, *this);
}

void View::setBoundsOrigin(Point origin)
{
    setBounds(Rect {origin, bounds_.size});
}

void View::setHidden(bool hidden)
{
    if (hidden_ == hidden)
        return;
    hidden_ = hidden;
    if (hidden && window())
        window()->viewWillLeaveWindow(*this);
    // A view with neither superview nor window is left alone, because showing a widget without a
    // parent would open it as a window.
    if (native_ && native_->widget && (superview() || window()))
        native_->widget->setVisible(!hidden);
    if (superview())
        superview()->setNeedsDisplayInRect(frame_);
}

bool View::isHiddenOrHasHiddenAncestor() const
{
    for (const View* current = this; current; current = current->superview()) {
        if (current->hidden_)
            return true;
    }
    return false;
}

void View::resizeSubviewsWithOldSize(Size oldSize)
{
    // Walks a copy, since a subview's resizing can run code that changes the array; the references
    // keep the subviews alive meanwhile.
    for (auto& subview : std::vector<Ref<View>>(subviews_))
        subview->resizeWithOldSuperviewSize(oldSize);
}

void View::resizeWithOldSuperviewSize(Size oldSize)
{
    View* superview = this->superview();
    if (!superview || autoresizingMask_ == ViewNotSizable)
        return;
    // The superview has its new size already, which is why the old one is passed in: the
    // difference is what resizeAxis shares out.
    Size newSize = superview->bounds().size;
    Rect frame = frame_;
    unsigned mask = autoresizingMask_;
    resizeAxis(frame.origin.x, frame.size.width, newSize.width - oldSize.width, mask & ViewMinXMargin, mask & ViewWidthSizable, mask & ViewMaxXMargin);
    // The minimum margin lies on the side y counts from: the bottom in an unflipped superview, the
    // top in a flipped one.
    resizeAxis(frame.origin.y, frame.size.height, newSize.height - oldSize.height, mask & ViewMinYMargin, mask & ViewHeightSizable,
        mask & ViewMaxYMargin);
    // Through setFrame the change goes on to this view's own subviews; an unchanged frame ends it
    // here.
    setFrame(frame);
}

Point View::convertPointFromView(Point point, const View* view) const
{
    // A null view means the point is in root coordinates already. Two views convert meaningfully
    // only under the same root.
    Point inRoot = view ? pointToRoot(*view, point) : point;
    return pointFromRoot(*this, inRoot);
}

Point View::convertPointToView(Point point, const View* view) const
{
    Point inRoot = pointToRoot(*this, point);
    return view ? pointFromRoot(*view, inRoot) : inRoot;
}

Rect View::convertRectFromView(const Rect& rect, const View* view) const
{
    // Two opposite corners are enough, because the conversions shift, scale and flip but never
    // rotate.
    return normalizedRect(convertPointFromView(rect.origin, view), convertPointFromView(makePoint(rect.maxX(), rect.maxY()), view));
}

Rect View::convertRectToView(const Rect& rect, const View* view) const
{
    return normalizedRect(convertPointToView(rect.origin, view), convertPointToView(makePoint(rect.maxX(), rect.maxY()), view));
}

View* View::hitTest(Point pointInSuperview)
{
    if (hidden_)
        return nullptr;
    // frame_ is in the superview's coordinates, so the superview's direction counts here, not this
    // view's.
    bool superFlipped = superview() && superview()->isFlipped();
    if (!::mouseInRect(pointInSuperview, frame_, superFlipped))
        return nullptr;
    Point local = pointFromSuperview(*this, pointInSuperview);
    // Front to back, so the topmost of overlapping subviews wins. A subview reaching beyond this
    // view's frame is not hit there, as the test above has already failed.
    for (auto it = subviews_.rbegin(); it != subviews_.rend(); ++it) {
        if (View* hit = (*it)->hitTest(local))
            return hit;
    }
    return this;
}

bool View::mouseInRect(Point point, const Rect& rect) const
{
    // The leading colons are needed: inside the class the plain name finds this two-argument
    // method and hides the geometry function.
    return ::mouseInRect(point, rect, isFlipped());
}

Rect View::visibleRect() const
{
    if (isHiddenOrHasHiddenAncestor())
        return Rect {};
    // Clipped in root coordinates, where the bounds of all ancestors can be compared, and
    // converted back at the end.
    Rect visible = convertRectToView(bounds_, nullptr);
    for (const View* ancestor = superview(); ancestor; ancestor = ancestor->superview())
        visible = intersectionRect(visible, ancestor->convertRectToView(ancestor->bounds(), nullptr));
    // Returns the same empty rectangle as for a hidden view, not one with a converted origin.
    if (visible.isEmpty())
        return Rect {};
    return convertRectFromView(visible, nullptr);
}

void View::setNextKeyView(View* view)
{
    // The back link is cleared only while it is this view's. If A and then B chose C as next, C
    // points back to B, and A moving on must not break that.
    if (View* old = nextKeyView(); old && old->previousKeyView() == this)
        old->previousKeyView_ = nullptr;
    nextKeyView_ = view;
    if (view)
        view->previousKeyView_ = this;
}

namespace {

// The first view along the links (next or previous) that can become key; the walk ends where it
// began or at a view already seen, so a loop of views that cannot become key ends.
View* firstValidKeyView(const View& start, View* (View::*step)() const)
{
    // Remembering the start alone would not do: from A, the links A to B, B to C and C to B never
    // lead back to A.
    std::vector<const View*> seen {&start};
    for (View* view = (start.*step)(); view; view = (view->*step)()) {
        if (std::find(seen.begin(), seen.end(), view) != seen.end())
            return nullptr;
        if (view->canBecomeKeyView())
            return view;
        seen.push_back(view);
    }
    return nullptr;
}

} // namespace

View* View::nextValidKeyView() const
{
    return firstValidKeyView(*this, &View::nextKeyView);
}

View* View::previousValidKeyView() const
{
    return firstValidKeyView(*this, &View::previousKeyView);
}

bool View::canBecomeKeyView()
{
    return window() && !isHiddenOrHasHiddenAncestor() && acceptsFirstResponder();
}

void View::addTrackingArea(TrackingArea& area)
{
    trackingAreas_.push_back(Ref<TrackingArea>(&area));
}

void View::removeTrackingArea(TrackingArea& area)
{
    // Erases every entry equal to the area, so one added twice is gone after a single call.
    std::erase(trackingAreas_, Ref<TrackingArea>(&area));
}

void View::addCursorRect(const Rect& rect, Cursor& cursor)
{
    // The entry holds a reference to the cursor until discardCursorRects clears the list.
    cursorRects_.push_back({rect, Ref<Cursor>(&cursor)});
}

void View::discardCursorRects()
{
    cursorRects_.clear();
}

bool View::passToNative(Event* event)
{
    // An event without a native one behind it has nothing to give to the widget; false sends it to
    // the Responder instead.
    if (!event || !native_ || !native_->ownBehaviour || !event->nativeEvent())
        return false;
    // Tab and Shift-Tab move along the window's key-view loop, never inside a native widget.
    if (event->isKeyEvent() && event->keyCode() == KeyCodeTab)
        return false;
    passEventToNativeWidget(*native_, *this, *event);
    // True whatever the widget made of the event, so the calling handler does not pass it to
    // Responder as well.
    return true;
}

void View::mouseDown(Event* event)
{
    // The handlers from here to scrollWheel share this pattern: the widget or the Responder gets
    // the event, not both.
    if (!passToNative(event))
        Responder::mouseDown(event);
}

void View::mouseUp(Event* event)
{
    if (!passToNative(event))
        Responder::mouseUp(event);
}

void View::mouseDragged(Event* event)
{
    if (!passToNative(event))
        Responder::mouseDragged(event);
}

void View::rightMouseDown(Event* event)
{
    if (!passToNative(event))
        Responder::rightMouseDown(event);
}

void View::rightMouseUp(Event* event)
{
    if (!passToNative(event))
        Responder::rightMouseUp(event);
}

void View::keyDown(Event* event)
{
    // Tab comes out here even for a view with a native widget, as passToNative refuses it.
    if (!passToNative(event))
        Responder::keyDown(event);
}

void View::keyUp(Event* event)
{
    if (!passToNative(event))
        Responder::keyUp(event);
}

void View::scrollWheel(Event* event)
{
    if (!passToNative(event))
        Responder::scrollWheel(event);
}

bool View::performKeyEquivalent(Event* event)
{
    // A copy again, because the action a key sets off may add or remove views. The first subview
    // to take the key ends the search; the view itself takes none.
    for (auto& subview : std::vector<Ref<View>>(subviews_)) {
        if (subview->performKeyEquivalent(event))
            return true;
    }
    return false;
}
