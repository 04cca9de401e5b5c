#pragma once

#include "Desivo/Components/UIElement.h"

#include <cstdint>
#include <vector>

// The layout element of a form: it holds other elements and arranges them in a row, a column, a
// grid, a split view or a titled frame. The box that no box holds is the form's master box, whose
// markup is the visible layout of the whole form. Every held element has the box as foundation.
class UIBoxElement : public UIElement {
    OBJECT_CLASS(UIBoxElement)
public:
    // Box types.
    static constexpr int32_t titledBox = 0;
    static constexpr int32_t row = 1;
    static constexpr int32_t column = 2;
    static constexpr int32_t grid = 3;
    static constexpr int32_t horizontalSplit = 4;
    static constexpr int32_t verticalSplit = 5;

    // A titled box without elements.
    UIBoxElement();
    ~UIBoxElement() override;

    int kind() const override { return boxKind; }
    // Finds its elements in the form by identifier; identifiers that name none are logged and
    // skipped.
    // The plain fields of the kind's records (UIRecordFields.h).
    static std::span<const UIRecordField<UIBoxElement>> recordFields();
    bool initWithPropertyListForm(const Dictionary& record, UIForm& form) override;
    Ref<MutableDictionary> propertyList() const override;

    // Appends the element and becomes its foundation.
    void addElement(UIElement* element) override;
    // Clears the element's foundation and lets it go.
    void removeElement(UIElement* element) override;
    void addElements(const std::vector<Ref<UIElement>>& elements);
    // With the box's own element list: empties the box; otherwise removeElement for each entry.
    void removeElements(const std::vector<Ref<UIElement>>& elements);
    const std::vector<Ref<UIElement>>& elements() const noexcept { return elements_; }
    size_t numberOfElements() const noexcept { return elements_.size(); }

    // nil unless a titled box; then the title, or "Box" when none is set.
    Ref<String> title() const;
    void setTitle(const String* title);
    String* formAction() const { return formAction_.get(); }
    void setFormAction(const String* action);
    String* formContent() const { return formContent_.get(); }
    void setFormContent(const String* content);
    int32_t boxType() const noexcept { return boxType_; }
    void setBoxType(int32_t type) { boxType_ = type; }
    bool proportional() const noexcept { return proportional_; }
    void setProportional(bool flag) { proportional_ = flag; }
    bool hasBorder() const noexcept { return hasBorder_; }
    void setHasBorder(bool flag) { hasBorder_ = flag; }
    bool resizable() const noexcept { return resizable_; }
    void setResizable(bool flag) { resizable_ = flag; }
    String* instanceOf() const { return instanceOf_.get(); }
    // Logged; an empty text stores none.
    void setInstanceOf(const String* name);

    // The content layout of a titled box: a row (1) when the elements lie more side by side than
    // above one another (by the centres of neighbours in element order), else a column (2).
    int32_t innerBoxType() const;
    // A row takes the grid columns of its elements (0 when empty); every other type 1.
    int numberOfTagColumns() const override;

    Ref<String> markup() const override { return markupWithTag(true); }
    // Without the tag a row or column writes only its elements' markups (a row inside a grid lays
    // them straight into the grid row); a titled box always writes its box tag. nil for a type
    // outside 0 to 5.
    Ref<String> markupWithTag(bool withTag) const;

private:
    Ref<String> instanceOf_;
    Ref<String> title_;
    Ref<String> formAction_;
    Ref<String> formContent_;
    std::vector<Ref<UIElement>> elements_;
    int32_t boxType_ = titledBox;
    bool proportional_ = false;
    bool hasBorder_ = false;
    bool resizable_ = false;
};
