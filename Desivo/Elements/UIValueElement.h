#pragma once

#include "Desivo/Components/UIElement.h"

#include <cstdint>

// A one-line text field, optionally with a label, a number or date format, an alignment, secret
// entry and an upload marker. The class also holds the tables the designer and the form engine
// use for every value-like control: value types by value class, alignments by name, and the
// outlets through which a text field gives its value.
class UIValueElement : public UIElement {
    OBJECT_CLASS(UIValueElement)
public:
    // Value types.
    static constexpr int32_t textType = 0;
    static constexpr int32_t numberType = 1;
    static constexpr int32_t dateType = 2;

    // Horizontally expandable; not editable until the designer sets it.
    UIValueElement();
    ~UIValueElement() override;

    int kind() const override { return 0; }
    // The plain fields of the kind's records (UIRecordFields.h).
    static std::span<const UIRecordField<UIValueElement>> recordFields();
    bool initWithPropertyList(const Dictionary& record) override;
    Ref<MutableDictionary> propertyList() const override;
    Ref<String> markup() const override;
    bool isKeyViewElement() const override { return true; }
    // 2 with a label (label and field take two grid columns), else 1.
    int numberOfTagColumns() const override;

    // 1 for a number value class, 2 for a date value class, 0 otherwise.
    static int32_t typeFromValueClassName(const String* className);
    // The index of the platform's alignment name; 4 (natural) for any other text.
    static uint64_t alignmentFromString(const String* name);
    // "right" for 1, "center" for 2, "left" otherwise.
    static Ref<String> stringForAlignment(uint64_t alignment);
    static Ref<Array> alignmentNames();
    static Ref<Array> singleValueBaseOutlets();
    static Ref<Array> actionOutlets();

    int32_t formatterKind() const noexcept { return formatterKind_; }
    void setFormatterKind(int32_t kind) { formatterKind_ = kind; }
    uint64_t alignment() const noexcept { return alignment_; }
    void setAlignment(uint64_t alignment) { alignment_ = alignment; }
    String* label() const { return label_.get(); }
    void setLabel(const String* label);
    String* format() const { return format_.get(); }
    void setFormat(const String* format);
    bool editable() const noexcept { return editable_; }
    void setEditable(bool flag) { editable_ = flag; }
    bool secure() const noexcept { return secure_; }
    void setSecure(bool flag) { secure_ = flag; }
    bool upload() const noexcept { return upload_; }
    void setUpload(bool flag) { upload_ = flag; }
    bool horizontallyExpandable() const noexcept { return horizontallyExpandable_; }
    void setHorizontallyExpandable(bool flag) { horizontallyExpandable_ = flag; }
    String* instanceOf() const { return instanceOf_.get(); }
    // An empty text stores none.
    void setInstanceOf(const String* name);

private:
    int32_t formatterKind_ = textType;
    uint64_t alignment_ = 0;
    Ref<String> label_;
    Ref<String> format_;
    bool editable_ = false;
    bool secure_ = false;
    bool upload_ = false;
    Ref<String> instanceOf_;
    bool horizontallyExpandable_ = true;
};

// The number or date format attribute of a value type: numberFormat for 1, dateFormat for any
// other type but 0, none for 0.
Ref<String> formatAttributeForType(int32_t type, const String* format);
