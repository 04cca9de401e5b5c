#pragma once

#include "Desivo/Components/UIElement.h"

// Empty room in a box layout that grows in one or both directions.
class UISpaceElement : public UIElement {
    OBJECT_CLASS(UISpaceElement)
public:
    // Horizontally expandable.
    UISpaceElement();
    ~UISpaceElement() override;

    int kind() const override { return 16; }
    // The plain fields of the kind's records (UIRecordFields.h).
    static std::span<const UIRecordField<UISpaceElement>> recordFields();
    bool initWithPropertyList(const Dictionary& record) override;
    Ref<MutableDictionary> propertyList() const override;
    Ref<String> markup() const override;

    bool horizontallyExpandable() const noexcept { return horizontallyExpandable_; }
    void setHorizontallyExpandable(bool flag) { horizontallyExpandable_ = flag; }
    bool verticallyExpandable() const noexcept { return verticallyExpandable_; }
    void setVerticallyExpandable(bool flag) { verticallyExpandable_ = flag; }
    // A space that does not grow vertically grows horizontally: it always expands somewhere.
    void validateSettings();

private:
    bool horizontallyExpandable_ = true;
    bool verticallyExpandable_ = false;
};
