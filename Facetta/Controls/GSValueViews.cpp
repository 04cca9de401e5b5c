/*
 * Defines the markup's value views, of which the image view alone has behaviour of its own here.
 * It replaces an image whose size differs from its bitmap's pixels, notes whether the mouse is
 * down, and strokes a frame over the image in the style last set.
 */
#include "Facetta/Controls/GSValueViews.h"

#include "Platform/Core/Colors/Color.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Graphics/Images/BitmapImageRep.h"
#include "Platform/Graphics/Images/Image.h"
#include "Platform/Graphics/Paths/BezierPath.h"

DEFINE_CLASS(GSSlider, Slider, );
DEFINE_CLASS(GSTextView, TextView, );
DEFINE_CLASS(GSImageView, ImageView, );
DEFINE_CLASS(GSMapView, Control, );
DEFINE_CLASS(GSWebView, View, );

namespace {

// Strokes a one-point line just inside the rectangle.
void strokeInside(Rect rect, const Color& color)
{
    color.setStroke();
    // A stroke is centred on its path, so the half-point inset keeps it inside: a 10 by 10
    // rectangle at 0, 0 is stroked along 0.5 to 9.5 and covers 0 to 1 and 9 to 10.
    BezierPath::strokeRect(makeRect(rect.origin.x + 0.5, rect.origin.y + 0.5, rect.size.width - 1, rect.size.height - 1));
}

Rect insetByOne(Rect rect)
{
    return makeRect(rect.origin.x + 1, rect.origin.y + 1, rect.size.width - 2, rect.size.height - 2);
}

} // namespace

GSSlider::~GSSlider() = default;
GSTextView::~GSTextView() = default;
GSImageView::~GSImageView() = default;
GSMapView::~GSMapView() = default;
GSWebView::~GSWebView() = default;

void GSImageView::setImage(Image* image)
{
    // Holds a replacement image until the base class has it; nil goes through unchanged and clears
    // the view.
    Ref<Image> shown(image);
    if (image) {
        BitmapImageRep& bitmap = image->bitmap();
        // A bitmap of 200 by 100 pixels in an image of size 100 by 50 is shown at 200 by 100.
        Size pixelSize = makeSize(static_cast<double>(bitmap.pixelsWide()), static_cast<double>(bitmap.pixelsHigh()));
        // The image may be shared (a named one): the view shows its bitmap at pixel size through
        // an image of its own and leaves the given one as it is.
        if (image->size() != pixelSize) {
            shown = make<Image>(Ref<BitmapImageRep>(&bitmap));
            shown->setSize(pixelSize);
        }
    }
    ImageView::setImage(shown.get());
}

void GSImageView::mouseDown(Event* event)
{
    // Set before the base class handles the event, so code it runs already reads the new state.
    mouseIsDown_ = true;
    ImageView::mouseDown(event);
}

void GSImageView::mouseUp(Event* event)
{
    mouseIsDown_ = false;
    ImageView::mouseUp(event);
}

void GSImageView::setImageFrameStyle(int style)
{
    // A value outside the enum is kept as well and draws no frame.
    imageFrameStyle_ = style;
    setNeedsDisplay(true);
}

void GSImageView::drawRect(const Rect& dirtyRect)
{
    ImageView::drawRect(dirtyRect);
    // The frame follows the whole bounds, not the dirty part, and comes after the image so that it
    // lies on top.
    Rect outer = bounds();
    switch (imageFrameStyle_) {
    case ImageFramePhoto:
        strokeInside(outer, *Color::blackColor());
        break;
    case ImageFrameGrayBezel:
        strokeInside(outer, *Color::grayColor());
        break;
    case ImageFrameGroove:
        strokeInside(outer, *Color::darkGrayColor());
        // The white line sits directly inside the dark one: for 10 by 10 bounds it runs round the
        // 8 by 8 rectangle at 1, 1.
        strokeInside(insetByOne(outer), *Color::whiteColor());
        break;
    case ImageFrameButton:
        strokeInside(outer, *Color::lightGrayColor());
        break;
    default:
        break;
    }
}
