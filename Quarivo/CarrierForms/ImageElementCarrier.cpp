/*
 * Shows an element's image resource in an image view placed on the carrier. Each updateForDesign
 * starts afresh: it puts the carrier on the anchor, resets the view's frame and image, applies the
 * element's settings and then hands the resource name to showResource. That method checks the
 * name, finds the file and gives the view the image's own size. A step that fails leaves the view
 * empty at the anchor's size.
 */
#include "Quarivo/CarrierForms/ImageElementCarrier.h"

#include "Baserik/Logging/SRLog.h"
#include "Baserik/ResourceBundles/SRBundleExtension.h"
#include "Desivo/Elements/UIMediaElements.h"
#include "Platform/Core/Geometry/GeometryText.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Graphics/Images/Image.h"
#include "Quarivo/CarrierForms/ElementLabelLayout.h"
#include "Quarivo/FormViews/FormImageViews.h"

DEFINE_CLASS(ImageElementCarrier, ElementCarrier, c.adopts<UIImageConnectionOwnerProtocol>(););

namespace {

// Names that could leave the resources folders are no resource names.
bool isPlainResourceName(const String& resource)
{
    const std::string name = resource.utf8();
    // "logo.tiff" passes, while an empty name, "icons/logo.tiff" and "../logo.tiff" do not. Two
    // dots are refused anywhere, so "a..b" fails as well.
    return !name.empty() && name.find('/') == std::string::npos && name.find("..") == std::string::npos;
}

} // namespace

ImageElementCarrier::ImageElementCarrier() = default;

ImageElementCarrier::~ImageElementCarrier() = default;

UIImageElement* ImageElementCarrier::imageElement() const { return as<UIImageElement>(element()); }

ImageView* ImageElementCarrier::imageView() const { return imageView_.get(); }

void ImageElementCarrier::updateForDesign()
{
    const Rect anchor = anchorRect();
    SRLog("ImageElementCarrier updateForDesign %@", textFromRect(anchor).get());
    setControlRect(anchor);
    // The origin is zero because the view lies inside the carrier, which already stands at the
    // anchor.
    const Rect frame = makeRect(0, 0, anchor.size.width, anchor.size.height);
    if (!imageView_) {
        imageView_ = make<FormImageView>(frame);
        addSubview(*imageView_);
    }
    // Undoes the size an earlier image gave the view, as showResource may have changed it.
    imageView_->setFrame(frame);
    // Cleared before the name is looked at, so a removed, refused or unfound resource does not
    // leave the former image showing.
    imageView_->setImage(nullptr);
    UIImageElement* element = imageElement();
    SRLog("ImageElementCarrier resource %@", element ? element->resource() : nullptr);
    if (!element)
        return;
    // A style outside the known range is skipped and the view keeps the one it has; the scaling
    // below is treated likewise, with 0 to 2 accepted.
    if (element->frameStyle() >= ImageFrameNone && element->frameStyle() <= ImageFrameButton)
        imageView_->setImageFrameStyle(element->frameStyle());
    if (element->scaling() >= 0 && element->scaling() <= 2)
        imageView_->setImageScaling(element->scaling());
    imageView_->setEditable(element->editable());
    if (element->resource())
        showResource(*element->resource());
}

void ImageElementCarrier::showResource(const String& resource)
{
    if (!isPlainResourceName(resource)) {
        SRLog("ImageElementCarrier refuses the resource name %@", &resource);
        return;
    }
    Ref<String> extension = resource.pathExtension();
    // The lookup takes name and extension apart: "logo.tiff" becomes "logo" and "tiff". A name
    // without an extension passes null, not an empty string.
    Ref<String> path = pathForResource(*resource.stringByDeletingPathExtension(), extension->length() ? extension.get() : nullptr);
    Ref<Image> image = path ? Image::imageWithContentsOfFile(*path) : nullptr;
    if (!image)
        return;
    // Only the view takes the image's size; the carrier's rectangle and the element's anchor stay
    // as they were.
    imageView_->setFrameSize(image->size());
    imageView_->setImage(image.get());
}

View* ImageElementCarrier::firstKeyView() { return imageView_.get(); }

View* ImageElementCarrier::lastKeyView() { return imageView_.get(); }

Ref<Array> ImageElementCarrier::outletsForMask(uint32_t mask, const String*, const String*)
{
    // The required class and property path are ignored; the mask alone decides, and no outlet name
    // is given.
    return singleValueOutletsForMask(mask, nullptr);
}
