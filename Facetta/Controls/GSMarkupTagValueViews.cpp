/*
 * Makes sliders, text views and the picture-like views for images, maps and web pages. Each
 * platformObjectInit calls its base class first and then refines the existing object, so the
 * picture views share one frame and minimum-size rule and the image view adds scaling and frame
 * style on top. An image resource is loaded in the later platformObjectAfterInit step, where its
 * size replaces the minimum set earlier. Objects of an unexpected class skip the settings they
 * cannot take.
 */
#include "Facetta/Controls/GSMarkupTagValueViews.h"

#include "Baserik/Logging/SRLog.h"
#include "Baserik/ResourceBundles/SRBundleExtension.h"
#include "Facetta/Controls/GSMarkupTagTextFields.h"
#include "Facetta/Controls/GSValueViews.h"
#include "Facetta/Markup/GSMarkupConnector.h"
#include "Facetta/Markup/GSMarkupDocument.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Values/String.h"
#include "Platform/Graphics/Images/Image.h"

DEFINE_CLASS(GSMarkupTagSlider, GSMarkupTagControl, );
// Registering the accessor lets other objects read displayObjectIsEditable by its name as a key,
// without knowing this class.
DEFINE_CLASS(GSMarkupTagTextView, GSMarkupTagView, c.keyAccessor("displayObjectIsEditable", &GSMarkupTagTextView::displayObjectIsEditable););
DEFINE_CLASS(GSMarkupTagPictureView, GSMarkupTagView, );
DEFINE_CLASS(GSMarkupTagImageView, GSMarkupTagPictureView, );
DEFINE_CLASS(GSMarkupTagMapView, GSMarkupTagPictureView, );
DEFINE_CLASS(GSMarkupTagWebView, GSMarkupTagPictureView, );

namespace {

constexpr double SliderDefaultMinimumHeight = 20;
constexpr Rect TextViewFrame = makeRect(0, 0, 100, 100);
constexpr Rect PictureViewFrame = makeRect(0, 0, 20, 20);
constexpr double PictureViewDefaultMinimumLength = 80;

// The words are compared exactly, including case. Null or any other word, such as "scaletofit",
// gives proportional scaling.
int imageScalingForText(const String* text)
{
    if (text && text->isEqualToASCII("ScaleToFit"))
        return ScaleToFit;
    if (text && text->isEqualToASCII("ScaleNone"))
        return ScaleNone;
    return ScaleProportionally;
}

struct FrameStyleName {
    const char* name;
    int style;
};

constexpr FrameStyleName frameStyleNames[] = {
    {"ImageFrameGrayBezel", ImageFrameGrayBezel},
    {"ImageFrameGroove", ImageFrameGroove},
    {"ImageFrameButton", ImageFrameButton},
};

int imageFrameStyleForText(const String* text)
{
    for (const auto& entry : frameStyleNames) {
        if (text && text->isEqualToASCII(entry.name))
            return entry.style;
    }
    // Null and unknown words reach this point, so an image view has no frame unless one of the
    // listed names is given.
    return ImageFrameNone;
}

} // namespace

const Class* GSMarkupTagSlider::defaultPlatformObjectClass() const { return &GSSlider::staticClass(); }

void GSMarkupTagSlider::platformObjectInit()
{
    GSMarkupTagControl::platformObjectInit();
    auto* slider = as<Slider>(existingPlatformObject());
    if (!slider)
        return;
    // Only the margins are flexible, so extra room in the superview goes around the slider and not
    // into it.
    slider->setAutoresizingMask(ViewMinXMargin | ViewMaxXMargin | ViewMinYMargin | ViewMaxYMargin);
    // Each bound is set only when given, so a slider with just "max" keeps its own minimum.
    if (valueForAttribute("min"))
        slider->setMinValue(doubleValueForAttribute("min"));
    if (valueForAttribute("max"))
        slider->setMaxValue(doubleValueForAttribute("max"));
    applyForcedMinimumSize(*this, slider, SliderDefaultMinimumHeight);
}

const Class* GSMarkupTagTextView::defaultPlatformObjectClass() const { return &GSTextView::staticClass(); }
const Class* GSMarkupTagTextView::instanceOfFamilyClass() const { return &TextView::staticClass(); }

void GSMarkupTagTextView::initWithContents(const GSMarkupElement& element, GSMarkupCarrier& carrier, int kind)
{
    GSMarkupTagView::initWithContents(element, carrier, kind);
    // The contents are kept without a translation step, unlike those of a label, and are shown
    // once the view exists.
    text_ = element.decodedContents();
}

void GSMarkupTagTextView::platformObjectInit()
{
    GSMarkupTagView::platformObjectInit();
    // The frame needs only a View, so it is set before the narrower test for a TextView.
    auto* view = as<View>(existingPlatformObject());
    if (view)
        view->setFrame(TextViewFrame);
    auto* textView = as<TextView>(view);
    if (!textView)
        return;
    if (text_ && text_->length() > 0)
        textView->setString(*text_);
    std::optional<bool> editable = setFlagValueForAttribute("editable");
    // The field starts as false and changes only here, so it stays false when the object is no
    // TextView and the method has already returned.
    displayObjectIsEditable_ = editable.value_or(true);
    textView->setEditable(displayObjectIsEditable_);
    // Editing implies selecting: with "editable" "yes" and "selectable" "no" the text can still be
    // selected. "selectable" is read only for a view that is not editable, and when missing it
    // leaves the view's own setting.
    if (displayObjectIsEditable_)
        textView->setSelectable(true);
    else if (auto selectable = setFlagValueForAttribute("selectable"))
        textView->setSelectable(*selectable);
}

void GSMarkupTagPictureView::platformObjectInit()
{
    GSMarkupTagView::platformObjectInit();
    auto* view = as<View>(existingPlatformObject());
    if (view)
        view->setFrame(PictureViewFrame);
    // A view named through "instanceOf" may lack the stored minimum size; it then keeps the small
    // frame and its "width" and "height" are not read here.
    auto* sized = dynamic_cast<GSStoredMinimumSize*>(view);
    if (!sized)
        return;
    // Each side falls back by itself: "width" 200 without "height" gives a minimum of 200 by 80.
    double width = valueForAttribute("width") ? doubleValueForAttribute("width") : PictureViewDefaultMinimumLength;
    double height = valueForAttribute("height") ? doubleValueForAttribute("height") : PictureViewDefaultMinimumLength;
    sized->setMinSize(makeSize(width, height));
}

const Class* GSMarkupTagImageView::defaultPlatformObjectClass() const { return &GSImageView::staticClass(); }

const Class* GSMarkupTagImageView::instanceOfFamilyClass() const { return &View::staticClass(); }

void GSMarkupTagImageView::platformObjectInit()
{
    GSMarkupTagPictureView::platformObjectInit();
    auto* imageView = as<ImageView>(existingPlatformObject());
    if (!imageView)
        return;
    imageView->setImageScaling(imageScalingForText(valueForAttribute("imageScaling").get()));
    // The frame style goes through GSImageView, so another ImageView class gets the scaling but no
    // style.
    if (auto* markupImageView = as<GSImageView>(imageView))
        markupImageView->setImageFrameStyle(imageFrameStyleForText(valueForAttribute("imageFrameStyle").get()));
}

void GSMarkupTagImageView::platformObjectAfterInit()
{
    auto* imageView = as<ImageView>(existingPlatformObject());
    Ref<String> resource = valueForAttribute("resource");
    if (!imageView || !resource)
        return;
    Ref<String> extension = resource->pathExtension();
    // The name is split for the lookup: "photo.png" asks for "photo" with extension "png", while
    // "photo" passes a null extension.
    Ref<String> path = pathForResource(*resource->stringByDeletingPathExtension(), extension->length() > 0 ? extension.get() : nullptr);
    Ref<Image> image = path ? Image::imageWithContentsOfFile(*path) : nullptr;
    // A missing file and one that cannot be read as an image end the same way: the miss is logged,
    // and the view keeps its earlier minimum size and image.
    if (!image) {
        SRLog("The image resource %@ of %@ was not found or is no image", resource.get(), this);
        return;
    }
    // This overrides "width" and "height": with "width" 200 and an image of 64 by 48, the minimum
    // becomes 64 by 48.
    if (auto* sized = dynamic_cast<GSStoredMinimumSize*>(imageView))
        sized->setMinSize(image->size());
    imageView->setImage(image.get());
}

const Class* GSMarkupTagMapView::defaultPlatformObjectClass() const { return &GSMapView::staticClass(); }
const Class* GSMarkupTagWebView::defaultPlatformObjectClass() const { return &GSWebView::staticClass(); }
