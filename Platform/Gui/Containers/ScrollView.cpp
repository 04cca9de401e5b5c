/*
 * Shows a part of a larger document view and keeps scrollers, rulers and header in step with it.
 * The scroll position is the clip view's bounds origin. Scroller moves, wheel events and document
 * resizes all end in ClipView::scrollToPoint, which limits the origin and reports a change to
 * ScrollView::reflectScrolledClipView; that writes it back to the scrollers, rulers and header.
 * ScrollView::tile lays out the parts, and its tiling_ flag stops the reports that come during
 * layout from starting another one.
 */
#include "Platform/Gui/Containers/ScrollView.h"

#include "Platform/Core/Colors/Color.h"
#include "Platform/Core/Notifications/NotificationCenter.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Runtime/ScopeGuard.h"
#include "Platform/Graphics/Paths/BezierPath.h"
#include "Platform/Gui/Events/Event.h"
#include "Platform/Gui/Private/QtGui.h"

#include <QScrollBar>

#include <algorithm>
#include <cmath>

DEFINE_CLASS(ClipView, View);
DEFINE_CLASS(Scroller, Control);
DEFINE_CLASS(RulerView, View);
DEFINE_CLASS(ScrollView, View,
    c.method("tile", &ScrollView::tile););

namespace {

// Scroller positions in steps of this many per whole range.
constexpr int ScrollerSteps = 10000;

class ScrollBarWidget : public ViewWidget<QScrollBar> {
public:
    // Without a focus policy, a click on the bar leaves Qt's keyboard focus where it was.
    ScrollBarWidget() { setFocusPolicy(Qt::NoFocus); }
};

} // namespace

ClipView::ClipView()
    : ClipView(Rect {})
{
}

ClipView::ClipView(Rect frame)
    : View(frame)
    , backgroundColor_(Color::whiteColor())
{
}

ClipView::~ClipView() = default;

View* ClipView::documentView() const
{
    // The document is simply the first subview; setDocumentView removes the others before adding
    // one.
    return subviews().empty() ? nullptr : subviews().front().get();
}

void ClipView::setDocumentView(View* view)
{
    // The old observation ends first, so that taking the old document out cannot call back into
    // this clip view.
    documentObservation_.reset();
    while (!subviews().empty())
        subviews().front()->removeFromSuperview();
    if (!view)
        return;
    addSubview(*view);
    // The observer holds the clip view weakly: it neither keeps it alive nor touches it once it is
    // gone.
    WeakRef<ClipView> weakThis(this);
    documentObservation_ = std::make_unique<ObserverToken>(NotificationCenter::defaultCenter().observe(
        &ViewFrameDidChangeNotification, view, [weakThis](Notification&) {
            if (ClipView* clip = weakThis.get())
                clip->documentFrameChanged();
        }));
    // The document's own origin first: the bottom of an unflipped one, the top of a flipped one.
    setBoundsOrigin(constrainScrollPoint(view->frame().origin));
    documentFrameChanged();
}

void ClipView::documentFrameChanged()
{
    // The document may have shrunk, leaving the origin beyond its new end; scrolling to the same
    // point limits it again. scrollToPoint reports nothing when the origin stays, yet the
    // scrollers still need the new document size, so the report follows here in any case.
    scrollToPoint(bounds().origin);
    if (auto* scrollView = as<ScrollView>(superview()))
        scrollView->reflectScrolledClipView(*this);
}

// Takes the document's orientation, so the bounds origin and the document's frame count y in the
// same direction. Without a document it is unflipped.
bool ClipView::isFlipped() const
{
    View* document = documentView();
    return document && document->isFlipped();
}

// The document's frame in this view's coordinates, grown to at least the visible size: a document
// 100 wide in a clip view 300 wide counts as 300, which leaves nothing to scroll. Without a
// document it is the bounds.
Rect ClipView::documentRect() const
{
    View* document = documentView();
    if (!document)
        return bounds();
    Rect rect = document->frame();
    rect.size.width = std::max(rect.size.width, bounds().size.width);
    rect.size.height = std::max(rect.size.height, bounds().size.height);
    return rect;
}

Rect ClipView::documentVisibleRect() const
{
    View* document = documentView();
    if (!document)
        return Rect {};
    // Unlike documentRect this is in the document's own coordinates.
    return document->convertRectFromView(bounds(), this);
}

// Limits each axis so that the visible area stays inside documentRect: with a document from 0 to
// 1000 and 200 shown, y stays within 0 to 800. The inner max keeps the upper limit from falling
// below the lower one, which std::clamp requires.
Point ClipView::constrainScrollPoint(Point proposed) const
{
    Rect document = documentRect();
    Size size = bounds().size;
    double x = std::clamp(proposed.x, document.minX(), std::max(document.minX(), document.maxX() - size.width));
    double y = std::clamp(proposed.y, document.minY(), std::max(document.minY(), document.maxY() - size.height));
    return Point {x, y};
}

void ClipView::scrollToPoint(Point point)
{
    Point constrained = constrainScrollPoint(point);
    // An unchanged origin ends here, which also ends the round trip from a scroller through the
    // scroll view and back.
    if (constrained == bounds().origin)
        return;
    setBoundsOrigin(constrained);
    if (auto* scrollView = as<ScrollView>(superview()))
        scrollView->reflectScrolledClipView(*this);
}

void ClipView::setBackgroundColor(Color* color)
{
    backgroundColor_ = color;
    setNeedsDisplay(true);
}

void ClipView::setDrawsBackground(bool draws)
{
    drawsBackground_ = draws;
    setNeedsDisplay(true);
}

void ClipView::setFrame(Rect frame)
{
    View::setFrame(frame);
    // A larger frame can show space past the document's end at the old origin, so the origin is
    // limited again for the new size.
    scrollToPoint(bounds().origin);
}

void ClipView::drawRect(const Rect& dirtyRect)
{
    if (!drawsBackground_ || !backgroundColor_)
        return;
    backgroundColor_->set();
    BezierPath::fillRect(dirtyRect);
}

Scroller::Scroller()
    : Scroller(Rect {})
{
}

Scroller::Scroller(Rect frame)
    : Control(frame)
{
}

Scroller::~Scroller() = default;

// Takes the position as 0 to 1 and the knob as the share of the document shown; values outside are
// limited. The proportion is stored first because cellChanged computes the bar's range from it.
void Scroller::setDoubleValueKnobProportion(double value, double proportion)
{
    knobProportion_ = std::clamp(proportion, 0.0, 1.0);
    cell()->setDoubleValue(std::clamp(value, 0.0, 1.0));
    cellChanged();
}

std::unique_ptr<NativeView> Scroller::makeNativeView()
{
    ensureQtApplication();
    auto* bar = new ScrollBarWidget();
    // Both signals report the user's input. valueChanged is not used because setValue in
    // cellChanged emits it too, and the scroller's own updates would come back as moves.
    QObject::connect(bar, &QScrollBar::sliderMoved, bar, [bar](int position) {
        if (auto* scroller = dynamic_cast<Scroller*>(bar->linkedView))
            scroller->nativeMoved(position);
    });
    QObject::connect(bar, &QScrollBar::actionTriggered, bar, [bar](int) {
        // Qt emits actionTriggered before the bar's value follows, so the new place is read from
        // sliderPosition.
        if (auto* scroller = dynamic_cast<Scroller*>(bar->linkedView))
            scroller->nativeMoved(bar->sliderPosition());
    });
    return std::make_unique<NativeView>(bar, bar, true);
}

// Copies the state to the Qt bar, if one has been made. With a proportion of 0.25 the page is 2500
// steps and the range 0 to 7500, so a value of 0.5 becomes 3750. A proportion of 1 leaves an empty
// range and disables the bar.
void Scroller::cellChanged()
{
    NativeView* native = existingNativeView();
    auto* bar = native ? dynamic_cast<QScrollBar*>(native->widget.data()) : nullptr;
    if (!bar)
        return;
    bar->setOrientation(isVertical() ? Qt::Vertical : Qt::Horizontal);
    int page = static_cast<int>(std::lround(knobProportion_ * ScrollerSteps));
    bar->setRange(0, ScrollerSteps - page);
    bar->setPageStep(page);
    bar->setValue(static_cast<int>(std::lround(doubleValue() * (ScrollerSteps - page))));
    bar->setEnabled(isEnabled() && knobProportion_ < 1);
}

// Turns the bar's steps back into 0 to 1, the reverse of cellChanged: 3750 of 7500 gives 0.5, and
// an empty range gives 0. The scroll view moves the document first, so the action's target already
// finds it scrolled.
void Scroller::nativeMoved(int position)
{
    int range = ScrollerSteps - static_cast<int>(std::lround(knobProportion_ * ScrollerSteps));
    cell()->setDoubleValue(range > 0 ? static_cast<double>(position) / range : 0);
    if (auto* scrollView = as<ScrollView>(superview()))
        scrollView->scrollerMoved(*this);
    sendAction(action(), target());
}

RulerView::RulerView(ClipView& clipView, bool horizontal)
    : clipView_(&clipView)
    , horizontal_(horizontal)
{
}

void RulerView::drawRect(const Rect& dirtyRect)
{
    Color::lightGrayColor()->set();
    BezierPath::fillRect(bounds());
    ClipView* clip = clipView_.get();
    if (!clip)
        return;
    // A mark every 10 points of the document, longer every 50.
    Color::darkGrayColor()->set();
    double offset = horizontal_ ? clip->bounds().origin.x : clip->bounds().origin.y;
    double length = horizontal_ ? bounds().size.width : bounds().size.height;
    // The first multiple of 10 at or after the visible start: an offset of 23 gives 30, drawn at
    // 7. Marks are counted in document coordinates, so they move with the document and the long
    // ones stay on multiples of 50.
    double first = std::ceil(offset / 10) * 10;
    for (double mark = first; mark - offset <= length; mark += 10) {
        double position = mark - offset;
        double size = std::fmod(mark, 50) == 0 ? RulerView::Thickness / 2 : RulerView::Thickness / 4;
        if (horizontal_)
            BezierPath::fillRect(makeRect(position, 0, 1, size));
        else
            BezierPath::fillRect(makeRect(0, position, size, 1));
    }
}

ScrollView::ScrollView()
    : ScrollView(Rect {})
{
}

ScrollView::ScrollView(Rect frame)
    : View(frame)
    , clipView_(make<ClipView>(Rect {{0, 0}, frame.size}))
{
    addSubview(*clipView_);
    tile();
}

ScrollView::~ScrollView() = default;

View* ScrollView::documentView() const { return clipView_->documentView(); }

void ScrollView::setDocumentView(View* view)
{
    clipView_->setDocumentView(view);
    tile();
}

Rect ScrollView::documentVisibleRect() const { return clipView_->documentVisibleRect(); }
Size ScrollView::contentSize() const { return clipView_->frame().size; }

// Computes the content size for a frame without a scroll view. The border widths must agree with
// borderWidth. A horizontal scroller is counted whenever asked for, even where tile would hide it,
// and rulers and a header are not counted.
Size ScrollView::contentSizeForFrameSize(Size frameSize, bool horizontalScroller, bool verticalScroller, int borderType)
{
    double border = borderType == NoBorder ? 0 : borderType == LineBorder ? 1 : 2;
    return Size {std::max(0.0, frameSize.width - 2 * border - (verticalScroller ? Scroller::Width : 0)),
        std::max(0.0, frameSize.height - 2 * border - (horizontalScroller ? Scroller::Width : 0))};
}

double ScrollView::borderWidth() const
{
    return borderType_ == NoBorder ? 0 : borderType_ == LineBorder ? 1 : 2;
}

void ScrollView::setHasVerticalScroller(bool has)
{
    if (has == hasVerticalScroller())
        return;
    if (has) {
        // The length of 100 is only a placeholder; tile sets the real frame.
        verticalScroller_ = make<Scroller>(makeRect(0, 0, Scroller::Width, 100));
        addSubview(*verticalScroller_);
    } else {
        verticalScroller_->removeFromSuperview();
        verticalScroller_ = nullptr;
    }
    tile();
}

void ScrollView::setHasHorizontalScroller(bool has)
{
    if (has == hasHorizontalScroller())
        return;
    if (has) {
        horizontalScroller_ = make<Scroller>(makeRect(0, 0, 100, Scroller::Width));
        addSubview(*horizontalScroller_);
    } else {
        horizontalScroller_->removeFromSuperview();
        horizontalScroller_ = nullptr;
    }
    // tile also decides whether the new scroller shows at all, from the document's width.
    tile();
}

void ScrollView::setBorderType(int type)
{
    // A number outside the known border types becomes the nearest one.
    borderType_ = std::clamp(type, static_cast<int>(NoBorder), static_cast<int>(GrooveBorder));
    tile();
}

void ScrollView::setHasHorizontalRuler(bool has)
{
    hasHorizontalRuler_ = has;
    updateRulers();
}

void ScrollView::setHasVerticalRuler(bool has)
{
    hasVerticalRuler_ = has;
    updateRulers();
}

void ScrollView::setRulersVisible(bool visible)
{
    rulersVisible_ = visible;
    updateRulers();
}

// A ruler exists only while it is both wanted and visible, so hiding the rulers removes the views
// but keeps the two wishes for the next showing. Calling it again without a change makes no new
// rulers and only lays out again.
void ScrollView::updateRulers()
{
    auto update = [&](Ref<RulerView>& ruler, bool wanted, bool horizontal) {
        if (wanted && !ruler) {
            ruler = make<RulerView>(*clipView_, horizontal);
            addSubview(*ruler);
        } else if (!wanted && ruler) {
            ruler->removeFromSuperview();
            ruler = nullptr;
        }
    };
    update(horizontalRuler_, hasHorizontalRuler_ && rulersVisible_, true);
    update(verticalRuler_, hasVerticalRuler_ && rulersVisible_, false);
    tile();
}

// Gives out the space from the outside in: border, scrollers, rulers, header, and the rest to the
// clip view. Each step takes its part from left, bottom, width and height, so the order decides
// who gets the corners. Sizes stop at zero when the frame is too small.
void ScrollView::tile()
{
    // Setting the clip view's frame below can scroll it and report back here, which must not start
    // a second layout.
    if (tiling_)
        return;
    TemporaryChange guard(tiling_, true);
    double border = borderWidth();
    Rect inner = makeRect(border, border, std::max(0.0, bounds().size.width - 2 * border), std::max(0.0, bounds().size.height - 2 * border));
    // Unflipped: the horizontal scroller along the bottom, rulers along the top and left.
    double left = inner.minX();
    double bottom = inner.minY();
    double width = inner.size.width;
    double height = inner.size.height;
    if (verticalScroller_)
        width = std::max(0.0, width - Scroller::Width);
    // A document as narrow as the width shown needs no sideways scrolling: its scroller hides and
    // leaves the height to the document (its width, which decides, stays the same).
    double shownWidth = std::max(0.0, width - (verticalRuler_ ? RulerView::Thickness : 0));
    // The half point of tolerance keeps rounding from bringing up a scroller;
    // reflectScrolledClipView must test with the same one, or the two would disagree about hiding
    // it.
    bool needsHorizontalScroller = documentView() && documentView()->frame().size.width > shownWidth + 0.5;
    if (horizontalScroller_) {
        horizontalScroller_->setHidden(!needsHorizontalScroller);
        horizontalScroller_->setFrame(makeRect(left, bottom, width, Scroller::Width));
    }
    if (horizontalScroller_ && needsHorizontalScroller) {
        bottom += Scroller::Width;
        height = std::max(0.0, height - Scroller::Width);
    }
    // Placed before rulers and header take their height, so it runs beside them up to the top
    // border.
    if (verticalScroller_)
        verticalScroller_->setFrame(makeRect(left + width, bottom, Scroller::Width, height));
    // Goes first to take the height off the top; the vertical ruler then ends below it, and this
    // one starts to the right of the vertical ruler.
    if (horizontalRuler_) {
        height = std::max(0.0, height - RulerView::Thickness);
        horizontalRuler_->setFrame(makeRect(left + (verticalRuler_ ? RulerView::Thickness : 0), bottom + height,
            std::max(0.0, width - (verticalRuler_ ? RulerView::Thickness : 0)), RulerView::Thickness));
    }
    if (verticalRuler_) {
        verticalRuler_->setFrame(makeRect(left, bottom, RulerView::Thickness, height));
        left += RulerView::Thickness;
        width = std::max(0.0, width - RulerView::Thickness);
    }
    if (headerView_) {
        double headerHeight = std::min(height, headerHeight_);
        height -= headerHeight;
        headerView_->setFrame(makeRect(left, bottom + height, width, headerHeight));
    }
    clipView_->setFrame(makeRect(left, bottom, width, height));
    // Needed even after setFrame: the clip view reports only a changed origin, while the knobs
    // depend on the sizes too.
    reflectScrolledClipView(*clipView_);
}

void ScrollView::setHeaderView(View* headerView)
{
    // Setting the same header again must not reach the height below, since its frame may be
    // squeezed at that moment.
    if (headerView_.get() == headerView)
        return;
    if (headerView_)
        headerView_->removeFromSuperview();
    headerView_ = headerView;
    // A scroll view tiled smaller than its header (a page not yet shown) squeezes it: the header
    // gets its own height back when the scroll view grows again.
    headerHeight_ = headerView_ ? headerView_->frame().size.height : 0;
    if (headerView_)
        addSubview(*headerView_);
    tile();
}

// Brings scrollers, rulers and header in line with the clip view's origin and sizes. Another clip
// view's report is ignored.
void ScrollView::reflectScrolledClipView(ClipView& clipView)
{
    if (&clipView != clipView_.get())
        return;
    Rect document = clipView.documentRect();
    Rect visible = clipView.bounds();
    // True when the scroller is hidden though needed, or shown though not: a document 300 wide
    // with 200 visible and a hidden scroller needs a new layout. tile calls back here at its end
    // with tiling_ set, so the rest is done by then and this call can return.
    if (!tiling_ && horizontalScroller_ && horizontalScroller_->isHidden() == (document.size.width > visible.size.width + 0.5)) {
        tile();
        return;
    }
    auto reflect = [](Scroller* scroller, double start, double shown, double total, bool fromEnd) {
        if (!scroller)
            return;
        // For a document 1000 high with 200 shown from 200, the range is 800, the value 0.25 and
        // the knob 0.2; counted from the end the value is 0.75. A range of zero avoids the
        // division.
        double range = total - shown;
        double value = range > 0 ? (start / range) : 0;
        scroller->setDoubleValueKnobProportion(fromEnd ? 1 - value : value, total > 0 ? shown / total : 1);
    };
    reflect(horizontalScroller_.get(), visible.minX() - document.minX(), visible.size.width, document.size.width, false);
    // A vertical scroller's value 0 is the top: the document's end when it is unflipped.
    reflect(verticalScroller_.get(), visible.minY() - document.minY(), visible.size.height, document.size.height, !clipView.isFlipped());
    if (horizontalRuler_)
        horizontalRuler_->setNeedsDisplay(true);
    // The header follows sideways only, so its columns stay over the document while it scrolls up
    // and down.
    if (headerView_)
        headerView_->setBoundsOrigin(Point {visible.minX(), 0});
    if (verticalRuler_)
        verticalRuler_->setNeedsDisplay(true);
}

// The reverse of the reflection above: a value of 0.75 over a range of 800 in an unflipped
// document puts the origin 200 above its start. A scroller other than the horizontal one is taken
// as the vertical one. The clip view limits the result and reports it back.
void ScrollView::scrollerMoved(Scroller& scroller)
{
    Rect document = clipView_->documentRect();
    Point origin = clipView_->bounds().origin;
    double value = scroller.doubleValue();
    if (&scroller == horizontalScroller_.get()) {
        origin.x = document.minX() + value * (document.size.width - clipView_->bounds().size.width);
    } else {
        double range = document.size.height - clipView_->bounds().size.height;
        origin.y = document.minY() + (clipView_->isFlipped() ? value : 1 - value) * range;
    }
    clipView_->scrollToPoint(origin);
}

void ScrollView::setFrame(Rect frame)
{
    View::setFrame(frame);
    tile();
}

void ScrollView::resizeSubviewsWithOldSize(Size oldSize)
{
    // The layout comes from the current bounds alone, so the old size is not needed.
    tile();
}

void ScrollView::scrollWheel(Event* event)
{
    if (!event)
        return;
    Point origin = clipView_->bounds().origin;
    // Wheel deltas are positive towards the top of the document.
    double down = -event->deltaY() * lineScroll_;
    origin.x -= event->deltaX() * lineScroll_;
    // With a delta of 1 and a lineScroll_ of 10, down is -10: y falls by 10 in a flipped document
    // and rises by 10 in an unflipped one, towards the top in both. At an edge scrollToPoint
    // limits the origin.
    origin.y += clipView_->isFlipped() ? down : -down;
    clipView_->scrollToPoint(origin);
}

void ScrollView::drawRect(const Rect& dirtyRect)
{
    if (borderType_ == NoBorder)
        return;
    (borderType_ == LineBorder ? Color::blackColor() : Color::grayColor())->set();
    // The half-point inset puts a line one point wide wholly inside the bounds.
    BezierPath::strokeRect(makeRect(0.5, 0.5, bounds().size.width - 1, bounds().size.height - 1));
}
