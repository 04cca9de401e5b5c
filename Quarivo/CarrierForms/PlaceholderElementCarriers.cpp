/*
 * Fills an element's anchor with one image view, which also serves as both the first and the last
 * key view. The map and web view classes add no behaviour of their own: layout, key views and
 * outlets all come from their shared base class.
 */
#include "Quarivo/CarrierForms/PlaceholderElementCarriers.h"

#include "Baserik/Logging/SRLog.h"
#include "Platform/Core/Geometry/GeometryText.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Quarivo/CarrierForms/ElementLabelLayout.h"
#include "Quarivo/FormViews/FormImageViews.h"

DEFINE_CLASS(PlaceholderElementCarrier, ElementCarrier, );
DEFINE_CLASS(MapViewElementCarrier, PlaceholderElementCarrier, );
DEFINE_CLASS(WebViewElementCarrier, PlaceholderElementCarrier, );

PlaceholderElementCarrier::PlaceholderElementCarrier() = default;

PlaceholderElementCarrier::~PlaceholderElementCarrier() = default;

void PlaceholderElementCarrier::updateForDesign()
{
    const Rect anchor = anchorRect();
    SRLog("%@ updateForDesign %@", String::withUTF8(className()).get(), textFromRect(anchor).get());
    setControlRect(anchor);
    const Rect frame = makeRect(0, 0, anchor.size.width, anchor.size.height);
    // The image view is made once and only moved afterwards; until the first layout both key view
    // getters return null.
    if (!imageView_) {
        imageView_ = make<FormImageView>(frame);
        imageView_->setImageFrameStyle(ImageFrameGrayBezel);
        addSubview(*imageView_);
    }
    imageView_->setFrame(frame);
    SRLog("%@ placeholder at %@", String::withUTF8(className()).get(), textFromRect(imageView_->frame()).get());
}

View* PlaceholderElementCarrier::firstKeyView() { return imageView_.get(); }

View* PlaceholderElementCarrier::lastKeyView() { return imageView_.get(); }

Ref<Array> PlaceholderElementCarrier::outletsForMask(uint32_t mask, const String*, const String*)
{
    // The required class and the property path play no part, so the answer depends on the mask
    // alone.
    return singleValueOutletsForMask(mask, nullptr);
}

MapViewElementCarrier::MapViewElementCarrier() = default;

MapViewElementCarrier::~MapViewElementCarrier() = default;

WebViewElementCarrier::WebViewElementCarrier() = default;

WebViewElementCarrier::~WebViewElementCarrier() = default;
