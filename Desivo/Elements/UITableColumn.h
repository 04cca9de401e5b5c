#pragma once

#include "Desivo/Components/UIRecordFields.h"
#include "Platform/Core/Runtime/Class.h"
#include "Platform/Core/Values/String.h"

#include <cstdint>

class Dictionary;
class FBFormatter;
class MutableDictionary;

// One column of a table or container view element: the key of the shown value, its title, its
// formatter, its cell kind and its width.
class UITableColumn : public Object {
    OBJECT_CLASS(UITableColumn)
public:
    static constexpr int32_t textCell = 0;
    static constexpr int32_t comboCell = 1;
    static constexpr int32_t switchCell = 2;

    UITableColumn();
    ~UITableColumn() override;

    // Every text unset, every number 0, not editable.
    static Ref<UITableColumn> column();
    static Ref<UITableColumn> columnWithPropertyList(const Dictionary& record);
    // The fields of the column's records (UIRecordFields.h).
    static std::span<const UIRecordField<UITableColumn>> recordFields();
    void initWithPropertyList(const Dictionary& record);
    Ref<MutableDictionary> propertyList() const;

    String* key() const { return key_.get(); }
    void setKey(const String* key);
    String* label() const { return label_.get(); }
    void setLabel(const String* label);
    String* format() const { return format_.get(); }
    void setFormat(const String* format);
    // The aspect of the table's connection that supplies the items of a combo cell: only for a
    // combo cell; the text stays stored (and written) for every cell kind.
    String* comboAspect() const { return cellKind_ == comboCell ? comboAspect_.get() : nullptr; }
    String* storedComboAspect() const { return comboAspect_.get(); }
    void setComboAspect(const String* aspect);
    // 0 left, 1 right, 2 center, 3 justified, 4 natural.
    uint64_t alignment() const noexcept { return alignment_; }
    void setAlignment(uint64_t alignment) { alignment_ = alignment; }
    // 0 no formatter, 1 number formatter, 2 (or any other) date formatter.
    int32_t formatterKind() const noexcept { return formatterKind_; }
    void setFormatterKind(int32_t kind) { formatterKind_ = kind; }
    int32_t cellKind() const noexcept { return cellKind_; }
    void setCellKind(int32_t kind) { cellKind_ = kind; }
    double width() const noexcept { return width_; }
    void setWidth(double width) { width_ = width; }
    bool editable() const noexcept { return editable_; }
    void setEditable(bool editable) { editable_ = editable; }
    // "50", whatever the width.
    Ref<String> widthString() const { return "50"_s; }

    // The formatter of the formatter kind and format, made on first use and kept (later changes
    // of kind or format leave it as it is); nil for kind 0 and kinds other than 1 and 2.
    FBFormatter* formatter();

    // The tableColumn tag; `identifier` is the column's identifier text in the element's markup.
    Ref<String> markup(const String& identifier) const;
    // The numberFormat or dateFormat attribute by the formatter kind; the empty text for kind 0.
    Ref<String> formatAttribute() const;

private:
    Ref<String> key_;
    Ref<String> label_;
    Ref<String> format_;
    Ref<String> comboAspect_;
    uint64_t alignment_ = 0;
    int32_t formatterKind_ = 0;
    int32_t cellKind_ = textCell;
    double width_ = 0;
    bool editable_ = false;
    Ref<FBFormatter> formatter_;
};
