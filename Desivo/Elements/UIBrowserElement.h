#pragma once

#include "Desivo/Components/UIElement.h"

// A column browser. Its selection flags and title change only with its record.
class UIBrowserElement : public UIElement {
    OBJECT_CLASS(UIBrowserElement)
public:
    // Expandable in both directions.
    UIBrowserElement();
    ~UIBrowserElement() override;

    int kind() const override { return 3; }
    // The plain fields of the kind's records (UIRecordFields.h).
    static std::span<const UIRecordField<UIBrowserElement>> recordFields();
    bool initWithPropertyList(const Dictionary& record) override;
    Ref<MutableDictionary> propertyList() const override;
    // The title as stored (not translated), titled when there is one; no selection flags.
    Ref<String> markup() const override;

    String* instanceOf() const { return instanceOf_.get(); }
    // An empty text stores none.
    void setInstanceOf(const String* name);
    bool horizontallyExpandable() const noexcept { return horizontallyExpandable_; }
    void setHorizontallyExpandable(bool flag) { horizontallyExpandable_ = flag; }
    bool verticallyExpandable() const noexcept { return verticallyExpandable_; }
    void setVerticallyExpandable(bool flag) { verticallyExpandable_ = flag; }

private:
    bool allowsBranchSelection_ = false;
    bool allowsEmptySelection_ = false;
    bool allowsMultipleSelection_ = false;
    bool takesTitleFromPreviousColumn_ = false;
    bool acceptsArrowKeys_ = false;
    Ref<String> title_;
    Ref<String> instanceOf_;
    bool horizontallyExpandable_ = true;
    bool verticallyExpandable_ = true;
};
