#pragma once

#include "Desivo/Components/UIElement.h"

// A file upload field of a web form; it writes no markup of its own.
class UIUploadElement : public UIElement {
    OBJECT_CLASS(UIUploadElement)
public:
    UIUploadElement();
    ~UIUploadElement() override;

    int kind() const override { return 14; }
    // The plain fields of the kind's records (UIRecordFields.h).
    static std::span<const UIRecordField<UIUploadElement>> recordFields();
    bool initWithPropertyList(const Dictionary& record) override;
    Ref<MutableDictionary> propertyList() const override;
    bool isKeyViewElement() const override { return true; }
    // 2 with a label, else 1.
    int numberOfTagColumns() const override;

    String* label() const { return label_.get(); }
    void setLabel(const String* label);
    bool editable() const noexcept { return editable_; }
    void setEditable(bool flag) { editable_ = flag; }
    bool emphasized() const noexcept { return emphasized_; }
    void setEmphasized(bool flag) { emphasized_ = flag; }

private:
    Ref<String> label_;
    bool editable_ = false;
    bool emphasized_ = false;
};
