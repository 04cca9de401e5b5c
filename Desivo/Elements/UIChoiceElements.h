#pragma once

#include "Desivo/Components/UIElement.h"

class MutableArray;

// What the switch and radio elements share: item texts, editability and a web submit on click.
class UIChoiceElement : public UIElement {
    OBJECT_CLASS(UIChoiceElement)
public:
    UIChoiceElement();
    ~UIChoiceElement() override;

    // The plain fields of the kind's records (UIRecordFields.h).
    static std::span<const UIRecordField<UIChoiceElement>> recordFields();
    bool initWithPropertyList(const Dictionary& record) override;
    Ref<MutableDictionary> propertyList() const override;

    // The items, edited in place by the designer.
    MutableArray& items() const { return *items_; }
    size_t numberOfItems() const;
    bool editable() const noexcept { return editable_; }
    void setEditable(bool flag) { editable_ = flag; }
    bool submitOnClick() const noexcept { return submitOnClick_; }
    void setSubmitOnClick(bool flag) { submitOnClick_ = flag; }

protected:
    // The items a record without "items" has, and how a record's "editable" reads.
    virtual Ref<MutableArray> defaultItems() const = 0;
    virtual bool editableOfRecord(const Dictionary& record) const = 0;
    void setItems(Ref<MutableArray> items);

private:
    Ref<MutableArray> items_;
    bool editable_ = true;
    bool submitOnClick_ = false;
};

// Check boxes: one button of type switch per item, all with the element's id.
class UISwitchElement : public UIChoiceElement {
    OBJECT_CLASS(UISwitchElement)
public:
    // The item "Switch", editable.
    UISwitchElement();

    int kind() const override { return 7; }
    Ref<String> markup() const override;

protected:
    Ref<MutableArray> defaultItems() const override;
    // By value; a missing key is off.
    bool editableOfRecord(const Dictionary& record) const override;
};

// A radio group: one radio item per item text.
class UIRadioElement : public UIChoiceElement {
    OBJECT_CLASS(UIRadioElement)
public:
    // Two items "Radio", editable.
    UIRadioElement();

    int kind() const override { return 8; }
    Ref<String> markup() const override;

protected:
    Ref<MutableArray> defaultItems() const override;
    // When positive; a missing key is on.
    bool editableOfRecord(const Dictionary& record) const override;
};
