/*
 * Lays subviews out as panes along one axis with a gap between neighbours, and lets the mouse move
 * those gaps. The pane frames are the only record of the division: adjustSubviews and
 * setPositionOfDividerAtIndex read the lengths back from them, work out new ones and hand these to
 * layOutPanes. Both wrap that step in a will and a did notification, sent to the delegate first
 * and then to the notification centre. A drag runs its own event loop inside mouseDown and goes
 * through setPositionOfDividerAtIndex for each event.
 */
#include "Platform/Gui/Containers/SplitView.h"

#include "Platform/Core/Colors/Color.h"
#include "Platform/Core/Logging/LogLine.h"
#include "Platform/Core/Notifications/NotificationCenter.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Values/String.h"
#include "Platform/Graphics/Paths/BezierPath.h"
#include "Platform/Gui/Events/Event.h"
#include "Platform/Gui/Windows/Window.h"

#include <algorithm>
#include <numeric>

DEFINE_NOTIFICATION_NAME_TEXT(SplitViewWillResizeSubviewsNotification, "NSSplitViewWillResizeSubviewsNotification");
DEFINE_NOTIFICATION_NAME_TEXT(SplitViewDidResizeSubviewsNotification, "NSSplitViewDidResizeSubviewsNotification");

DEFINE_CLASS(SplitView, View,
    c.method("adjustSubviews", &SplitView::adjustSubviews););

SplitView::SplitView()
    : SplitView(Rect {})
{
}

SplitView::SplitView(Rect frame)
    : View(frame)
{
}

SplitView::~SplitView() = default;

// The old frames are measured along the new axis. Two stacked panes that are each 201 wide
// therefore become equal columns of 100 with a divider of 1 between them.
void SplitView::setVertical(bool vertical)
{
    vertical_ = vertical;
    adjustSubviews();
}

// Null passes the check and clears the delegate; a refused object leaves the previous one in
// place.
void SplitView::setDelegate(Object* delegate)
{
    if (delegate && !dynamic_cast<SplitViewDelegate*>(delegate)) {
        writeLogLine("SplitView: " + delegate->className() + " does not adopt SplitViewDelegate and is not set as delegate");
        return;
    }
    delegate_ = delegate;
}

SplitViewDelegate* SplitView::typedDelegate() const
{
    return dynamic_cast<SplitViewDelegate*>(delegate_.get());
}

double SplitView::lengthOf(const View& view) const
{
    return vertical_ ? view.frame().size.width : view.frame().size.height;
}

// Null and views with another superview give false, so false does not prove that the view is a
// visible pane.
bool SplitView::isSubviewCollapsed(View* subview) const
{
    return subview && subview->superview() == this && lengthOf(*subview) <= 0;
}

// Needs one length for each pane, in subview order. Negative lengths count as 0, but the pane
// still gets its divider, so a collapsed pane leaves two dividers next to each other.
void SplitView::layOutPanes(const std::vector<double>& lengths)
{
    double position = 0;
    const auto& panes = subviews();
    for (size_t index = 0; index < panes.size(); ++index) {
        double length = std::max(0.0, lengths[index]);
        if (vertical_)
            panes[index]->setFrame(makeRect(position, 0, length, bounds().size.height));
        else
            panes[index]->setFrame(makeRect(0, position, bounds().size.width, length));
        position += length + dividerThickness();
    }
    setNeedsDisplay(true);
}

void SplitView::adjustSubviews()
{
    const auto& panes = subviews();
    if (panes.empty())
        return;
    postResizeNotification(false);
    double available = (vertical_ ? bounds().size.width : bounds().size.height) - dividerThickness() * static_cast<double>(panes.size() - 1);
    // A split view smaller than its dividers gives every pane 0. The proportions are then lost,
    // and the next enlargement takes the equal split below.
    available = std::max(0.0, available);
    std::vector<double> lengths;
    for (const Ref<View>& pane : panes)
        lengths.push_back(lengthOf(*pane));
    double total = std::accumulate(lengths.begin(), lengths.end(), 0.0);
    if (total <= 0) {
        std::fill(lengths.begin(), lengths.end(), available / static_cast<double>(panes.size()));
    } else {
        // Proportional shares, the rounding left over going to the last pane so they fill exactly.
        double given = 0;
        // Panes of 100 and 300 in a width of 201 with a divider of 1 share 200: the first gets 100
        // * 200 / 400 = 50, the last the remaining 150. A pane of length 0 before the last stays
        // at 0.
        for (size_t index = 0; index + 1 < lengths.size(); ++index) {
            lengths[index] = lengths[index] * available / total;
            given += lengths[index];
        }
        lengths.back() = available - given;
    }
    layOutPanes(lengths);
    postResizeNotification(true);
}

// Only the two panes beside the divider change; their sum stays the same, so the others keep their
// places. With three panes of 100 and dividers of 1, index 1 has start 101 and pair length 200;
// position 150 gives these panes 49 and 151. The last pane has no divider after it, so its index
// is ignored.
void SplitView::setPositionOfDividerAtIndex(double position, long index)
{
    const auto& panes = subviews();
    if (index < 0 || static_cast<size_t>(index) + 1 >= panes.size())
        return;
    std::vector<double> lengths;
    for (const Ref<View>& pane : panes)
        lengths.push_back(lengthOf(*pane));
    double start = 0;
    for (long pane = 0; pane < index; ++pane)
        start += lengths[static_cast<size_t>(pane)] + dividerThickness();
    double pairLength = lengths[static_cast<size_t>(index)] + lengths[static_cast<size_t>(index) + 1];
    double minimum = start;
    double maximum = start + pairLength;
    if (SplitViewDelegate* delegate = typedDelegate()) {
        // The delegate can narrow the range but not widen it beyond the two panes.
        minimum = std::max(minimum, delegate->splitViewConstrainMinCoordinateOfSubviewAt(this, minimum, index));
        maximum = std::min(maximum, delegate->splitViewConstrainMaxCoordinateOfSubviewAt(this, maximum, index));
    }
    // std::clamp needs its upper bound not below the lower one. When the delegate's limits cross,
    // the minimum wins.
    position = std::clamp(position, minimum, std::max(minimum, maximum));
    postResizeNotification(false);
    lengths[static_cast<size_t>(index)] = position - start;
    lengths[static_cast<size_t>(index) + 1] = pairLength - (position - start);
    layOutPanes(lengths);
    postResizeNotification(true);
}

// The old size is not needed, since the shares come from the lengths the panes still have.
void SplitView::resizeSubviewsWithOldSize(Size oldSize)
{
    adjustSubviews();
}

long SplitView::dividerIndexAt(Point point) const
{
    const auto& panes = subviews();
    for (size_t index = 0; index + 1 < panes.size(); ++index) {
        Rect frame = panes[index]->frame();
        double dividerStart = vertical_ ? frame.maxX() : frame.maxY();
        // With a pane ending at 100 and a divider of 1, coordinates 98 to 103 hit. Where the
        // ranges of two dividers overlap, the lower index wins.
        double coordinate = vertical_ ? point.x : point.y;
        // A thin divider is hard to hit: it takes the points two either side of it too.
        if (coordinate >= dividerStart - 2 && coordinate <= dividerStart + dividerThickness() + 2)
            return static_cast<long>(index);
    }
    return -1;
}

void SplitView::mouseDown(Event* event)
{
    if (!event)
        return;
    long index = dividerIndexAt(convertPointFromView(event->locationInWindow(), nullptr));
    Window* window = this->window();
    if (index < 0 || !window) {
        View::mouseDown(event);
        return;
    }
    // Events and delegate calls run while the loop is active and could drop the last other
    // reference to this view.
    Ref<SplitView> keep(this);
    // Follows the pointer until the button is released.
    for (;;) {
        Ref<Event> next = window->nextEventMatchingMask(eventMaskFromType(EventType::LeftMouseDragged) | eventMaskFromType(EventType::LeftMouseUp));
        if (!next)
            return;
        Point point = convertPointFromView(next->locationInWindow(), nullptr);
        // Half the thickness is taken off so that the divider's middle, not its leading edge,
        // follows the pointer. The release is applied as a last position before the loop ends.
        setPositionOfDividerAtIndex((vertical_ ? point.x : point.y) - dividerThickness() / 2, index);
        if (next->type() == EventType::LeftMouseUp)
            return;
    }
}

// Paints the gaps that layOutPanes left, each starting at the far edge of the pane before it.
void SplitView::drawRect(const Rect& dirtyRect)
{
    Color::grayColor()->set();
    const auto& panes = subviews();
    for (size_t index = 0; index + 1 < panes.size(); ++index) {
        Rect frame = panes[index]->frame();
        if (vertical_)
            BezierPath::fillRect(makeRect(frame.maxX(), 0, dividerThickness(), bounds().size.height));
        else
            BezierPath::fillRect(makeRect(0, frame.maxY(), bounds().size.width, dividerThickness()));
    }
}

void SplitView::postResizeNotification(bool did)
{
    const Key& name = did ? SplitViewDidResizeSubviewsNotification : SplitViewWillResizeSubviewsNotification;
    auto notification = make<Notification>(Ref<String>(const_cast<Key*>(&name)), Ref<Object>(this));
    if (SplitViewDelegate* delegate = typedDelegate()) {
        // The delegate is held weakly, so this reference keeps it alive until its own callback has
        // returned.
        Ref<Object> keepDelegate(delegate_.get());
        runCatchingExceptions(*keepDelegate, name.utf8().c_str(), [&] {
            if (did)
                delegate->splitViewDidResizeSubviews(notification.get());
            else
                delegate->splitViewWillResizeSubviews(notification.get());
        });
    }
    NotificationCenter::defaultCenter().postNotification(notification);
}
