#pragma once

#include "Desivo/Components/UIElement.h"

#include <cstdint>

// What the image, map and web view elements share: a view class, a resource to show and the two
// expansion flags, which a record stores only when they are on.
class UIMediaViewElement : public UIElement {
    OBJECT_CLASS(UIMediaViewElement)
public:
    UIMediaViewElement();
    ~UIMediaViewElement() override;

    // The plain fields of the kind's records (UIRecordFields.h).
    static std::span<const UIRecordField<UIMediaViewElement>> recordFields();
    bool initWithPropertyList(const Dictionary& record) override;
    Ref<MutableDictionary> propertyList() const override;

    String* instanceOf() const { return instanceOf_.get(); }
    // An empty text stores none.
    void setInstanceOf(const String* name);
    String* resource() const { return resource_.get(); }
    // An empty text stores none.
    void setResource(const String* resource);
    bool horizontallyExpandable() const noexcept { return horizontallyExpandable_; }
    void setHorizontallyExpandable(bool flag) { horizontallyExpandable_ = flag; }
    bool verticallyExpandable() const noexcept { return verticallyExpandable_; }
    void setVerticallyExpandable(bool flag) { verticallyExpandable_ = flag; }

protected:
    // The self-closing view tag with size, id, class, resource, the kind's own attributes and the
    // alignments.
    Ref<String> viewMarkup(const char* tag, const String& ownAttributes) const;

private:
    bool horizontallyExpandable_ = false;
    bool verticallyExpandable_ = false;
    Ref<String> instanceOf_;
    Ref<String> resource_;
};

// An image view.
class UIImageElement : public UIMediaViewElement {
    OBJECT_CLASS(UIImageElement)
public:
    int kind() const override { return 10; }
    // The plain fields of the kind's records (UIRecordFields.h).
    static std::span<const UIRecordField<UIImageElement>> recordFields();
    bool initWithPropertyList(const Dictionary& record) override;
    Ref<MutableDictionary> propertyList() const override;
    Ref<String> markup() const override;

    // 1 scale to fit, 2 no scaling, other values the default.
    int32_t scaling() const noexcept { return scaling_; }
    void setScaling(int32_t scaling) { scaling_ = scaling; }
    // 1 photo, 2 gray bezel, 3 groove, 4 button, other values none.
    int32_t frameStyle() const noexcept { return frameStyle_; }
    void setFrameStyle(int32_t style) { frameStyle_ = style; }
    bool editable() const noexcept { return editable_; }
    void setEditable(bool flag) { editable_ = flag; }

private:
    int32_t scaling_ = 0;
    int32_t frameStyle_ = 0;
    bool editable_ = false;
};

// A map view; the designer's new ones show the platform's map view class.
class UIMapViewElement : public UIMediaViewElement {
    OBJECT_CLASS(UIMapViewElement)
public:
    UIMapViewElement();
    int kind() const override { return 19; }
    Ref<String> markup() const override;
};

// A web view; the designer's new ones show the platform's web view class.
class UIWebViewElement : public UIMediaViewElement {
    OBJECT_CLASS(UIWebViewElement)
public:
    UIWebViewElement();
    int kind() const override { return 18; }
    Ref<String> markup() const override;
};
