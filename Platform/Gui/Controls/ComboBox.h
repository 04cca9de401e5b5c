#pragma once

#include "Platform/Gui/Controls/TextField.h"

#include <vector>

class ComboBox;

// Where a combo box takes its items from when it uses a data source. Every answer has a default.
// A class adopts it by deriving from it next to Object and registering
// `c.adopts<ComboBoxDataSource>()`.
class ComboBoxDataSource {
public:
    virtual ~ComboBoxDataSource() = default;
    virtual long numberOfItemsInComboBox(ComboBox* comboBox) { return 0; }
    virtual Object* comboBoxObjectValueForItemAtIndex(ComboBox* comboBox, long index) { return nullptr; }
    // The item text that completes the typed text; nil for none.
    virtual Ref<String> comboBoxCompletedString(ComboBox* comboBox, String* string) { return nullptr; }
    virtual long comboBoxIndexOfItemWithStringValue(ComboBox* comboBox, String* string) { return -1; }

    template <class Builder>
    static void registerSelectors(Builder& c)
    {
        c.method("numberOfItemsInComboBox:", &ComboBoxDataSource::numberOfItemsInComboBox);
        c.method("comboBox:objectValueForItemAtIndex:", &ComboBoxDataSource::comboBoxObjectValueForItemAtIndex);
        c.method("comboBox:completedString:", &ComboBoxDataSource::comboBoxCompletedString);
        c.method("comboBox:indexOfItemWithStringValue:", &ComboBoxDataSource::comboBoxIndexOfItemWithStringValue);
    }
};

// A text field with a list of items to choose from: its own items or a data source's, which is
// asked only for the items the list shows. With completion on, typing at the end of the text
// completes it to the first item that starts with it, the completed part selected.
class ComboBox : public TextField {
    OBJECT_CLASS(ComboBox)
public:
    ComboBox();
    explicit ComboBox(Rect frame);
    ~ComboBox() override;

    bool usesDataSource() const { return usesDataSource_; }
    void setUsesDataSource(bool uses);
    Object* dataSource() const { return dataSource_.get(); }
    // The data source must adopt ComboBoxDataSource; another object is refused with a log line.
    void setDataSource(Object* dataSource);
    bool completes() const { return completes_; }
    void setCompletes(bool completes) { completes_ = completes; }
    long numberOfVisibleItems() const { return visibleItems_; }
    void setNumberOfVisibleItems(long count);

    // Own items (without a data source).
    void addItemWithObjectValue(Object* value);
    void addItemsWithObjectValues(const std::vector<Ref<Object>>& values);
    void removeAllItems();
    const std::vector<Ref<Object>>& objectValues() const { return items_; }

    long numberOfItems() const;
    Object* itemObjectValueAtIndex(long index) const;
    long indexOfSelectedItem() const { return selectedIndex_; }
    void selectItemAtIndex(long index);
    void reloadData();
    // The item text that completes the text: the data source's answer, or the first own item
    // starting with it (letter case ignored); nil for none.
    Ref<String> completedString(const String& text) const;

    // Called by the native side.
    void nativeChose(long index);
    void nativeTextEditedAtEnd(const String& text, bool grew);
    // Its line editor was made (when first shown or used): it takes the field's settings.
    void nativeEditorMade();

protected:
    std::unique_ptr<NativeView> makeNativeView() override;
    void cellChanged() override;

private:
    ComboBoxDataSource* typedDataSource() const;

    std::vector<Ref<Object>> items_;
    WeakRef<Object> dataSource_;
    long selectedIndex_ = -1;
    long visibleItems_ = 5;
    bool usesDataSource_ = false;
    bool completes_ = false;
};
