/*
 * Implements an image view, a progress bar and a titled box. The image view keeps its image and
 * scaling in its cell and reports changes through cellChanged(). The progress indicator holds its
 * state itself and copies it to a Qt bar once one exists. The box draws its own border and title,
 * and derives the content view's frame from one set of insets, so layout and size fitting agree.
 */
#include "Platform/Gui/Controls/ImageView.h"

#include "Platform/Core/Colors/Color.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Values/String.h"
#include "Platform/Graphics/Fonts/StringDrawing.h"
#include "Platform/Graphics/Images/Image.h"
#include "Platform/Graphics/Paths/BezierPath.h"
#include "Platform/Gui/Private/QtGui.h"

#include <QProgressBar>

#include <algorithm>
#include <cmath>

DEFINE_CLASS(ImageView, Control);
DEFINE_CLASS(ProgressIndicator, View,
    c.keyAccessor("doubleValue", &ProgressIndicator::doubleValue);
    c.method("startAnimation:", &ProgressIndicator::startAnimation);
    c.method("stopAnimation:", &ProgressIndicator::stopAnimation););
DEFINE_CLASS(Box, View, c.keyAccessor("title", &Box::title););

namespace {

// QProgressBar counts in ints, so the double range is mapped onto this many steps, each a
// hundredth of a percent.
constexpr int ProgressSteps = 10000;

class ProgressWidget : public ViewWidget<QProgressBar> {
public:
    ProgressWidget() { setTextVisible(false); }
};

} // namespace

ImageView::ImageView()
    : ImageView(Rect {})
{
}

ImageView::ImageView(Rect frame)
    : Control(frame)
{
}

ImageView::~ImageView() = default;

Ref<Cell> ImageView::makeCell() const { return make<ImageCell>(); }

void ImageView::setImage(Image* image)
{
    cell()->setImage(image);
    cellChanged();
}

// The static_casts here and in setImageScaling() rely on makeCell() supplying an ImageCell;
// another kind of cell would make them undefined.
int ImageView::imageScaling() const { return static_cast<ImageCell&>(*cell()).imageScaling(); }

void ImageView::setImageScaling(int scaling)
{
    static_cast<ImageCell&>(*cell()).setImageScaling(scaling);
    cellChanged();
}

ProgressIndicator::ProgressIndicator()
    : ProgressIndicator(Rect {})
{
}

ProgressIndicator::ProgressIndicator(Rect frame)
    : View(frame)
{
}

ProgressIndicator::~ProgressIndicator() = default;

void ProgressIndicator::setMinValue(double value)
{
    minValue_ = value;
    // Setting the value again clamps it to the new limit: a value of 20 becomes 50 when the
    // minimum rises to 50, and stays 50 if the minimum drops back.
    setDoubleValue(value_);
}

void ProgressIndicator::setMaxValue(double value)
{
    maxValue_ = value;
    setDoubleValue(value_);
}

void ProgressIndicator::setDoubleValue(double value)
{
    // std::clamp is undefined when its low bound exceeds its high one, so the limits are sorted
    // first. They can be reversed for a while when a caller sets them one after the other.
    value_ = std::clamp(value, std::min(minValue_, maxValue_), std::max(minValue_, maxValue_));
    show();
}

void ProgressIndicator::setIndeterminate(bool indeterminate)
{
    indeterminate_ = indeterminate;
    show();
}

void ProgressIndicator::startAnimation(Object* sender)
{
    animating_ = true;
    show();
}

void ProgressIndicator::stopAnimation(Object* sender)
{
    animating_ = false;
    show();
}

std::unique_ptr<NativeView> ProgressIndicator::makeNativeView()
{
    // Qt needs its application object before the first widget is constructed.
    ensureQtApplication();
    auto* bar = new ProgressWidget();
    return std::make_unique<NativeView>(bar, bar, false);
}

void ProgressIndicator::show()
{
    // Before the native view is made there is nothing to update; the fields keep the state and
    // nativeViewMade() calls show() again.
    NativeView* native = existingNativeView();
    auto* bar = native ? dynamic_cast<QProgressBar*>(native->widget.data()) : nullptr;
    if (!bar)
        return;
    // Qt shows a busy bar for an empty range.
    if (indeterminate_) {
        // While stopped, the range 0 to 1 with value 0 gives a still, empty bar instead of the
        // busy one.
        bar->setRange(0, animating_ ? 0 : 1);
        bar->setValue(0);
        return;
    }
    bar->setRange(0, ProgressSteps);
    double range = maxValue_ - minValue_;
    // From 0 to 100, a value of 25 gives step 2500. Reversed limits work too, since both
    // differences change sign; equal limits would divide by zero and show 0.
    bar->setValue(range != 0 ? static_cast<int>(std::lround((value_ - minValue_) / range * ProgressSteps)) : 0);
}

Box::Box()
    : Box(Rect {})
{
}

Box::Box(Rect frame)
    : View(frame)
    , title_("Title"_s)
    , contentView_(make<View>())
{
    addSubview(*contentView_);
    contentView_->setFrame(contentRect());
}

Box::~Box() = default;

void Box::setTitle(const String& title)
{
    title_ = as<String>(title.copy());
    // The title's height is part of the insets, so the content view is laid out again. The size
    // passed is ignored.
    resizeSubviewsWithOldSize(frame().size);
    setNeedsDisplay(true);
}

void Box::setTitlePosition(int position)
{
    titlePosition_ = std::clamp(position, static_cast<int>(NoTitle), static_cast<int>(BelowBottom));
    resizeSubviewsWithOldSize(frame().size);
    setNeedsDisplay(true);
}

void Box::setBoxType(int type)
{
    boxType_ = type;
    setNeedsDisplay(true);
}

void Box::setBorderType(int type)
{
    borderType_ = type;
    resizeSubviewsWithOldSize(frame().size);
    setNeedsDisplay(true);
}

void Box::setContentViewMargins(Size margins)
{
    margins_ = margins;
    resizeSubviewsWithOldSize(frame().size);
}

void Box::setContentView(View* view)
{
    // contentView_ still holds the old view during its removal and releases it at the assignment
    // below. A null view leaves the box without content, which the layout methods check for.
    if (contentView_)
        contentView_->removeFromSuperview();
    contentView_ = view;
    if (view) {
        addSubview(*view);
        view->setFrame(contentRect());
    }
}

double Box::titleHeight() const
{
    if (titlePosition_ == NoTitle || boxType_ == BoxSeparator)
        return 0;
    return sizeWithAttributes(*title_, nullptr).height;
}

Box::Insets Box::insets() const
{
    double border = borderType_ == 0 ? 0 : 1;
    // With a border, margins of 5 and a title 16 high at the top, the side is 6, the top 22 and
    // the bottom 6.
    Insets insets {border + margins_.width, border + margins_.height, border + margins_.height};
    // These comparisons depend on the order of TitlePosition: 1 to 3 are at the top edge, 4 to 6
    // at the bottom one.
    if (titlePosition_ >= AboveTop && titlePosition_ <= BelowTop)
        insets.top += titleHeight();
    else if (titlePosition_ >= AboveBottom)
        insets.bottom += titleHeight();
    return insets;
}

Rect Box::contentRect() const
{
    auto inner = insets();
    // The origin is at the bottom left, so the bottom inset is the y. With insets 6, 22 and 6, a
    // 200 × 100 box gives a content rect of 188 × 72 at (6, 6). A box smaller than its insets
    // gives zero, not a negative size.
    return makeRect(inner.side, inner.bottom, std::max(0.0, bounds().size.width - 2 * inner.side),
        std::max(0.0, bounds().size.height - inner.top - inner.bottom));
}

Size Box::frameSizeForContentSize(Size contentSize) const
{
    // The inverse of contentRect(): with the same insets, 188 × 72 leads back to 200 × 100.
    auto inner = insets();
    return Size {contentSize.width + 2 * inner.side, contentSize.height + inner.top + inner.bottom};
}

void Box::sizeToFit()
{
    if (contentView_)
        setFrameSize(frameSizeForContentSize(contentView_->frame().size));
}

void Box::setFrame(Rect frame)
{
    // The base class goes first because contentRect() reads the bounds, which must already have
    // the new size.
    View::setFrame(frame);
    if (contentView_)
        contentView_->setFrame(contentRect());
}

void Box::resizeSubviewsWithOldSize(Size oldSize)
{
    // The content view is placed afresh from the current bounds, not scaled from the old size, so
    // repeated resizing gathers no rounding error.
    if (contentView_)
        contentView_->setFrame(contentRect());
}

void Box::drawRect(const Rect& dirtyRect)
{
    Color::grayColor()->set();
    Rect all = bounds();
    if (boxType_ == BoxSeparator) {
        // The longer side decides the line's direction. Rounding down keeps it on whole units: a
        // 100 × 5 box gets a line at y 2.
        if (all.size.width >= all.size.height)
            BezierPath::fillRect(makeRect(0, std::floor(all.size.height / 2), all.size.width, 1));
        else
            BezierPath::fillRect(makeRect(std::floor(all.size.width / 2), 0, 1, all.size.height));
        return;
    }
    double title = titleHeight();
    bool titleOnTop = titlePosition_ >= AboveTop && titlePosition_ <= BelowTop;
    // The half-unit inset centres a one-unit line inside the edge. The border stops half a title
    // height short, so that it runs through the title's middle: at height 100 with a 16 high title
    // on top, its upper edge is at 91.5 and the title spans 84 to 100.
    Rect border = makeRect(0.5, (titleOnTop ? 0 : title / 2) + 0.5, all.size.width - 1, all.size.height - title / 2 - 1);
    if (borderType_ != 0)
        BezierPath::strokeRect(border);
    if (title > 0) {
        double y = titleOnTop ? all.size.height - title : 0;
        drawAtPoint(*title_, Point {8, y}, nullptr);
    }
}
