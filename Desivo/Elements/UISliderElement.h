#pragma once

#include "Desivo/Components/UIElement.h"

class Number;

// A slider with an optional label and limits.
class UISliderElement : public UIElement {
    OBJECT_CLASS(UISliderElement)
public:
    // No label or limits, horizontally expandable.
    UISliderElement();
    ~UISliderElement() override;

    int kind() const override { return 17; }
    // The limits read numbers as they stand and texts with either decimal separator ("0,5" is
    // 0.5); anything else is no limit.
    // The plain fields of the kind's records (UIRecordFields.h).
    static std::span<const UIRecordField<UISliderElement>> recordFields();
    bool initWithPropertyList(const Dictionary& record) override;
    Ref<MutableDictionary> propertyList() const override;
    Ref<String> markup() const override;
    // 2 with a label, else 1.
    int numberOfTagColumns() const override;

    String* label() const { return label_.get(); }
    void setLabel(const String* label);
    Number* minValue() const { return min_.get(); }
    void setMinValue(Number* value);
    Number* maxValue() const { return max_.get(); }
    void setMaxValue(Number* value);
    bool horizontallyExpandable() const noexcept { return horizontallyExpandable_; }
    void setHorizontallyExpandable(bool flag) { horizontallyExpandable_ = flag; }

private:
    Ref<String> label_;
    Ref<Number> min_;
    Ref<Number> max_;
    bool horizontallyExpandable_ = true;
};
