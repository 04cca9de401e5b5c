#pragma once

#include "Desivo/Components/UIElement.h"
#include "Platform/Core/Runtime/WeakRef.h"

#include <vector>

class FBFormatter;
class UITableColumn;

// A scrolled table on a form: its rows are the objects of a display group, its columns show keys
// of them. The form binds the columns to the display group with column connectors; the element
// supplies their identifiers, keys and combo aspects.
class UITableViewElement : public UIElement {
    OBJECT_CLASS(UITableViewElement)
public:
    // No columns, expandable in both directions, every other flag off.
    UITableViewElement();
    ~UITableViewElement() override;

    int kind() const override { return 1; }
    // The plain fields of the kind's records (UIRecordFields.h).
    static std::span<const UIRecordField<UITableViewElement>> recordFields();
    bool initWithPropertyList(const Dictionary& record) override;
    Ref<MutableDictionary> propertyList() const override;
    Ref<String> markup() const override;

    // The form that holds the element (not held); the form sets it before it asks for markup.
    void setForm(UIForm* form);

    size_t numberOfColumns() const override { return columns_.size(); }
    // Index arguments must name an existing column (RangeException otherwise).
    UITableColumn& columnAtIndex(size_t index) const;
    const std::vector<Ref<UITableColumn>>& columns() const noexcept { return columns_; }
    // A new empty column; inserting after the first column also marks the table a plain web table.
    void insertColumnAtIndex(size_t index);
    void removeColumnAtIndex(size_t index);
    // Takes the column out and inserts it at the target (counted after the removal); indices that
    // name no column change nothing.
    void moveColumnAtIndex(size_t from, size_t to);
    // The element's prefixed identifier text, "_" and the index.
    Ref<String> identifierForColumnAtIndex(size_t index) const;

    String* labelForColumnAtIndex(size_t index) const;
    void setLabelForColumnAtIndex(const String* label, size_t index);
    String* keyForColumnAtIndex(size_t index) const;
    void setKeyForColumnAtIndex(const String* key, size_t index);
    Ref<String> comboAspectForColumnAtIndex(size_t index) const override;
    void setComboAspectForColumnAtIndex(const String* aspect, size_t index);
    int typeForColumnAtIndex(size_t index) const;
    void setTypeForColumnAtIndex(int type, size_t index);
    int cellForColumnAtIndex(size_t index) const override;
    void setCellForColumnAtIndex(int cell, size_t index);
    String* formatForColumnAtIndex(size_t index) const;
    void setFormatForColumnAtIndex(const String* format, size_t index);
    FBFormatter* formatterForColumnAtIndex(size_t index) const;
    // Justified and natural alignments answer 0 (left).
    uint64_t alignmentForColumnAtIndex(size_t index) const;
    void setAlignmentForColumnAtIndex(uint64_t alignment, size_t index);
    float widthForColumnAtIndex(size_t index) const;
    // Logged.
    void setWidthForColumnAtIndex(float width, size_t index);
    bool editableForColumnAtIndex(size_t index) const;
    void setEditableForColumnAtIndex(bool editable, size_t index);

    bool draggingEnabled() const noexcept { return draggingEnabled_; }
    void setDraggingEnabled(bool flag) { draggingEnabled_ = flag; }
    bool allowsMultipleSelection() const noexcept { return allowsMultipleSelection_; }
    void setAllowsMultipleSelection(bool flag) { allowsMultipleSelection_ = flag; }
    bool allowsEmptySelection() const noexcept { return allowsEmptySelection_; }
    void setAllowsEmptySelection(bool flag) { allowsEmptySelection_ = flag; }
    bool allowsDeletion() const noexcept { return allowsDeletion_; }
    void setAllowsDeletion(bool flag) { allowsDeletion_ = flag; }
    bool confirmDeletion() const noexcept { return confirmDeletion_; }
    void setConfirmDeletion(bool flag) { confirmDeletion_ = flag; }
    bool plainWebTable() const noexcept { return plainWebTable_; }
    void setPlainWebTable(bool flag) { plainWebTable_ = flag; }
    bool submitAfterChangingSelection() const noexcept { return submitAfterChangingSelection_; }
    void setSubmitAfterChangingSelection(bool flag) { submitAfterChangingSelection_ = flag; }
    bool sortOrderingsModifiable() const noexcept { return sortOrderingsModifiable_; }
    void setSortOrderingsModifiable(bool flag) { sortOrderingsModifiable_ = flag; }
    bool horizontallyExpandable() const noexcept { return horizontallyExpandable_; }
    void setHorizontallyExpandable(bool flag) { horizontallyExpandable_ = flag; }
    bool verticallyExpandable() const noexcept { return verticallyExpandable_; }
    void setVerticallyExpandable(bool flag) { verticallyExpandable_ = flag; }
    String* instanceOf() const { return instanceOf_.get(); }
    // An empty text stores none.
    void setInstanceOf(const String* name);

    // What markup templates read of the element: its size, "#NSOwner" and the columns.
    Ref<Number> templateWidth() const;
    Ref<Number> templateHeight() const;
    Ref<String> templateOwner() const { return "#NSOwner"_s; }
    Ref<Array> templateColumns() const;

protected:
    // The scroll view's opening line, shared with the container view.
    Ref<String> scrollViewOpening() const;

private:
    std::vector<Ref<UITableColumn>> columns_;
    bool draggingEnabled_ = false;
    bool allowsMultipleSelection_ = false;
    bool allowsEmptySelection_ = false;
    bool allowsDeletion_ = false;
    bool confirmDeletion_ = false;
    bool plainWebTable_ = false;
    bool submitAfterChangingSelection_ = false;
    bool sortOrderingsModifiable_ = false;
    Ref<String> instanceOf_;
    WeakRef<UIForm> form_;
    bool horizontallyExpandable_ = true;
    bool verticallyExpandable_ = true;
};
