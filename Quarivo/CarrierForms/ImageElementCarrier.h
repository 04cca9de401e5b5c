#pragma once

#include "Quarivo/CarrierForms/ConnectionProtocols.h"
#include "Quarivo/CarrierForms/ElementCarrier.h"

class FormImageView;
class UIImageElement;

// The carrier of an image element: an image view with the element's frame style, scaling and
// editable state, showing the element's image resource (looked up in the bundles) at its natural
// size from the top left corner. A resource name holding "/" or ".." shows no image: stored names
// never reach files outside the bundles' resources. Its image connection binds the view in data
// mode.
//
// Ownership: the image view, made at the first layout.
class ImageElementCarrier : public ElementCarrier, public UIImageConnectionOwnerProtocol {
    OBJECT_CLASS(ImageElementCarrier)
public:
    ImageElementCarrier();
    ~ImageElementCarrier() override;

    UIImageElement* imageElement() const;
    ImageView* imageView() const override;

    void updateForDesign() override;
    View* firstKeyView() override;
    View* lastKeyView() override;
    Ref<Array> outletsForMask(uint32_t mask, const String* requiredClass, const String* propertyPath) override;

private:
    void showResource(const String& resource);

    Ref<FormImageView> imageView_;
};
