#include "Facetta/Controls/GSValueViews.h"

#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Graphics/Images/BitmapImageRep.h"
#include "Platform/Graphics/Images/Image.h"

DEFINE_CLASS(GSSlider, Slider, );
DEFINE_CLASS(GSTextView, TextView, );
DEFINE_CLASS(GSImageView, ImageView, );
DEFINE_CLASS(GSMapView, Control, );
DEFINE_CLASS(GSWebView, View, );

GSSlider::~GSSlider() = default;
GSTextView::~GSTextView() = default;
GSImageView::~GSImageView() = default;
GSMapView::~GSMapView() = default;
GSWebView::~GSWebView() = default;

void GSImageView::setImage(Image* image)
{
    if (image) {
        const BitmapImageRep& bitmap = image->bitmap();
        image->setSize(makeSize(static_cast<double>(bitmap.pixelsWide()), static_cast<double>(bitmap.pixelsHigh())));
    }
    ImageView::setImage(image);
}

void GSImageView::mouseDown(Event* event)
{
    mouseIsDown_ = true;
    ImageView::mouseDown(event);
}

void GSImageView::mouseUp(Event* event)
{
    mouseIsDown_ = false;
    ImageView::mouseUp(event);
}
