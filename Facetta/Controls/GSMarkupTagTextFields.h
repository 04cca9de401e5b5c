#pragma once

#include "Facetta/Desktop/GSMarkupTagControl.h"

// "label": a text field that shows the translation of the element's contents and cannot be edited,
// selected, bordered or filled.
class GSMarkupTagLabel : public GSMarkupTagControl {
    OBJECT_CLASS(GSMarkupTagLabel)
public:
    const Class* defaultPlatformObjectClass() const override;
    // Keeps the translation of the contents as written (no entity decoded).
    void initWithContents(const GSMarkupElement& element, GSMarkupCarrier& carrier, int kind) override;
    String* label() const noexcept { return label_.get(); }

protected:
    void platformObjectInit() override;

private:
    Ref<String> label_;
};

// "textField": an editable field (without the control settings of other controls), or a secure
// one through "instanceOf" "GSSecureTextField".
class GSMarkupTagTextField : public GSMarkupTagControl {
    OBJECT_CLASS(GSMarkupTagTextField)
public:
    const Class* defaultPlatformObjectClass() const override;

protected:
    // The secure field is a class of the family too, though it derives from the platform's.
    const Class* platformObjectAlloc() override;
    void platformObjectInit() override;
};

// Sets "width" and "height" as forced minimum sizes on a view that takes them; the height falls
// back to `defaultHeight` when given.
void applyForcedMinimumSize(const GSMarkupTagObject& tag, Object* view, std::optional<double> defaultHeight = std::nullopt);
