#pragma once

#include "Desivo/Components/UIElement.h"

#include <cstdint>

// A fixed label text on a form, with an alignment, a link and an HTML tag for the web rendering.
class UIInfoElement : public UIElement {
    OBJECT_CLASS(UIInfoElement)
public:
    UIInfoElement();
    ~UIInfoElement() override;

    int kind() const override { return 11; }
    // The plain fields of the kind's records (UIRecordFields.h).
    static std::span<const UIRecordField<UIInfoElement>> recordFields();
    bool initWithPropertyList(const Dictionary& record) override;
    Ref<MutableDictionary> propertyList() const override;
    // The label tag; alignment and link are not written.
    Ref<String> markup() const override;

    static uint64_t alignmentFromString(const String* name);

    uint64_t alignment() const noexcept { return alignment_; }
    void setAlignment(uint64_t alignment) { alignment_ = alignment; }
    String* text() const { return text_.get(); }
    void setText(const String* text);
    String* url() const { return url_.get(); }
    void setURL(const String* url);
    String* htmlTag() const { return htmlTag_.get(); }
    void setHTMLTag(const String* tag);
    bool horizontallyExpandable() const noexcept { return horizontallyExpandable_; }
    void setHorizontallyExpandable(bool flag) { horizontallyExpandable_ = flag; }
    bool verticallyExpandable() const noexcept { return verticallyExpandable_; }
    void setVerticallyExpandable(bool flag) { verticallyExpandable_ = flag; }

private:
    uint64_t alignment_ = 0;
    Ref<String> text_;
    Ref<String> url_;
    bool horizontallyExpandable_ = false;
    bool verticallyExpandable_ = false;
    Ref<String> htmlTag_;
};
