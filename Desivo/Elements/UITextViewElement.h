#pragma once

#include "Desivo/Components/UIElement.h"

#include <cstdint>

// A scrolled multi-line text view with an initial text.
class UITextViewElement : public UIElement {
    OBJECT_CLASS(UITextViewElement)
public:
    // Expandable in both directions, not editable.
    UITextViewElement();
    ~UITextViewElement() override;

    int kind() const override { return 9; }
    // The plain fields of the kind's records (UIRecordFields.h).
    static std::span<const UIRecordField<UITextViewElement>> recordFields();
    bool initWithPropertyList(const Dictionary& record) override;
    Ref<MutableDictionary> propertyList() const override;
    // A scroll view around the text view. An instance-of text "S#T" names the scroll view's class
    // S and the text view's class T; without "#" it names the text view's class.
    Ref<String> markup() const override;

    // 0 for a plain text value; the designer sets 1 when the bound value is no text.
    int32_t type() const noexcept { return type_; }
    void setType(int32_t type) { type_ = type; }
    String* text() const { return text_.get(); }
    void setText(const String* text);
    String* instanceOf() const { return instanceOf_.get(); }
    // An empty text stores none.
    void setInstanceOf(const String* name);
    bool editable() const noexcept { return editable_; }
    void setEditable(bool flag) { editable_ = flag; }
    bool horizontallyExpandable() const noexcept { return horizontallyExpandable_; }
    void setHorizontallyExpandable(bool flag) { horizontallyExpandable_ = flag; }
    bool verticallyExpandable() const noexcept { return verticallyExpandable_; }
    void setVerticallyExpandable(bool flag) { verticallyExpandable_ = flag; }

private:
    int32_t type_ = 0;
    Ref<String> text_;
    Ref<String> instanceOf_;
    bool editable_ = false;
    bool horizontallyExpandable_ = true;
    bool verticallyExpandable_ = true;
};
