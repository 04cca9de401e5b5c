#pragma once

#include "Desivo/Components/UIControl.h"
#include "Platform/Core/Geometry/Geometry.h"

#include <vector>

class UIForm;

// Parts of a form grouped in a vertical (type 0) or horizontal (type 1) run. The form gives a
// group box an identifier but files it nowhere.
class UIGroupBox : public UIControl {
    OBJECT_CLASS(UIGroupBox)
public:
    static constexpr int32_t verticalType = 0;
    static constexpr int32_t horizontalType = 1;

    UIGroupBox() = default;

    static Ref<UIGroupBox> verticalBoxForControls(const std::vector<Ref<UIControl>>& controls);
    static Ref<UIGroupBox> horizontalBoxForControls(const std::vector<Ref<UIControl>>& controls);
    // The group box of the record, holding the parts of the form that "views" names; nil for a
    // record skipped for its identifier.
    static Ref<UIGroupBox> boxForPropertyList(const Dictionary& record, UIForm& form);

    bool initWithPropertyList(const Dictionary& record) override;
    Ref<MutableDictionary> propertyList() const override;

    void addView(UIControl* view);
    const std::vector<Ref<UIControl>>& views() const noexcept { return views_; }
    int32_t type() const noexcept { return type_; }
    void setType(int32_t type) { type_ = type; }
    // The union of the views' anchor rectangles (of those that are elements); empty without any.
    Rect anchorRect() const;

private:
    std::vector<Ref<UIControl>> views_;
    int32_t type_ = verticalType;
};
