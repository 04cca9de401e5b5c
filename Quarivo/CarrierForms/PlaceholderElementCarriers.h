#pragma once

#include "Quarivo/CarrierForms/ElementCarrier.h"

class FormImageView;

// The carriers of map and web view elements: the live map and page exist only in the markup
// window, so the carrier form shows an empty grey-bezelled image view in both modes. Both offer
// an empty outlet list to single values.
//
// Ownership: the image view, made at the first layout.
class PlaceholderElementCarrier : public ElementCarrier {
    OBJECT_CLASS(PlaceholderElementCarrier)
public:
    PlaceholderElementCarrier();
    ~PlaceholderElementCarrier() override;

    void updateForDesign() override;
    View* firstKeyView() override;
    View* lastKeyView() override;
    Ref<Array> outletsForMask(uint32_t mask, const String* requiredClass, const String* propertyPath) override;

private:
    Ref<FormImageView> imageView_;
};

class MapViewElementCarrier : public PlaceholderElementCarrier {
    OBJECT_CLASS(MapViewElementCarrier)
public:
    MapViewElementCarrier();
    ~MapViewElementCarrier() override;
};

class WebViewElementCarrier : public PlaceholderElementCarrier {
    OBJECT_CLASS(WebViewElementCarrier)
public:
    WebViewElementCarrier();
    ~WebViewElementCarrier() override;
};
