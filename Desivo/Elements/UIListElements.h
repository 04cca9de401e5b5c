#pragma once

#include "Desivo/Components/UIElement.h"

class MutableArray;

// What the pop-up and combo elements share: a list of item texts, a label before the control,
// a web submit after a change of the selection, and horizontal expansion.
class UIItemListElement : public UIElement {
    OBJECT_CLASS(UIItemListElement)
public:
    // No items, horizontally expandable.
    UIItemListElement();
    ~UIItemListElement() override;

    // The plain fields of the kind's records (UIRecordFields.h).
    static std::span<const UIRecordField<UIItemListElement>> recordFields();
    bool initWithPropertyList(const Dictionary& record) override;
    Ref<MutableDictionary> propertyList() const override;
    // 2 with a label, else 1.
    int numberOfTagColumns() const override;

    // The items, edited in place by the designer.
    MutableArray& items() const { return *items_; }
    size_t numberOfItems() const;
    String* label() const { return label_.get(); }
    void setLabel(const String* label);
    bool submitAfterChangingSelection() const noexcept { return submitAfterChangingSelection_; }
    void setSubmitAfterChangingSelection(bool flag) { submitAfterChangingSelection_ = flag; }
    bool horizontallyExpandable() const noexcept { return horizontallyExpandable_; }
    void setHorizontallyExpandable(bool flag) { horizontallyExpandable_ = flag; }

protected:
    // The label prefix, the control's opening tag (with the extra attribute text after halign),
    // one item tag per item with its title translated, and the closing tag.
    Ref<String> listMarkup(const char* tag, const String& extraAttributes, const char* itemTag) const;

private:
    Ref<MutableArray> items_;
    Ref<String> label_;
    bool submitAfterChangingSelection_ = false;
    bool horizontallyExpandable_ = true;
};

// A pop-up button with a fixed list of titles, or titles from its connections.
class UIPopUpElement : public UIItemListElement {
    OBJECT_CLASS(UIPopUpElement)
public:
    int kind() const override { return 6; }
    Ref<String> markup() const override;
};

// A combo box; it takes its items from a data source once it has a connection.
class UIComboElement : public UIItemListElement {
    OBJECT_CLASS(UIComboElement)
public:
    int kind() const override { return 13; }
    Ref<String> markup() const override;
};
