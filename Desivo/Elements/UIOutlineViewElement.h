#pragma once

#include "Desivo/Components/UIElement.h"

#include <cstdint>
#include <string_view>

class MutableArray;

// An outline view: one binding per level (level 0 first) naming the keys by which the level's
// objects are sorted and shown. It writes no markup of its own; the form engine's outline
// association reads the bindings.
class UIOutlineViewElement : public UIElement {
    OBJECT_CLASS(UIOutlineViewElement)
public:
    UIOutlineViewElement();
    ~UIOutlineViewElement() override;

    int kind() const override { return 2; }
    // The plain fields of the kind's records (UIRecordFields.h).
    static std::span<const UIRecordField<UIOutlineViewElement>> recordFields();
    bool initWithPropertyList(const Dictionary& record) override;
    Ref<MutableDictionary> propertyList() const override;

    bool draggingEnabled() const noexcept { return draggingEnabled_; }
    void setDraggingEnabled(bool flag) { draggingEnabled_ = flag; }
    bool allowsMultipleSelection() const noexcept { return allowsMultipleSelection_; }
    void setAllowsMultipleSelection(bool flag) { allowsMultipleSelection_ = flag; }

    // The level dictionaries.
    MutableArray& binding() const { return *bindArray_; }
    size_t numberOfBindings() const;
    // Appends an empty level; removes the last level.
    void addBinding();
    void removeBinding();

    // Level indices must name an existing level (RangeException otherwise). Setting a text to nil
    // removes the entry.
    String* sortKeyForLevel(size_t level) const;
    void setSortKeyForLevel(const String* key, size_t level);
    String* valueKeyForLevel(size_t level) const;
    void setValueKeyForLevel(const String* key, size_t level);
    String* formatForLevel(size_t level) const;
    void setFormatForLevel(const String* format, size_t level);
    // Value type and alignment as the value element's, stored as decimal texts.
    int typeForLevel(size_t level) const;
    void setTypeForLevel(int type, size_t level);
    int alignmentForLevel(size_t level) const;
    void setAlignmentForLevel(int alignment, size_t level);
    bool editableForLevel(size_t level) const;
    void setEditableForLevel(bool flag, size_t level);
    bool receptiveForLevel(size_t level) const;
    void setReceptiveForLevel(bool flag, size_t level);

private:
    MutableDictionary& level(size_t index) const;
    String* textForLevel(size_t index, std::string_view key) const;
    void setTextForLevel(const String* text, size_t index, std::string_view key);

    Ref<MutableArray> bindArray_;
    bool draggingEnabled_ = false;
    bool allowsMultipleSelection_ = false;
};
