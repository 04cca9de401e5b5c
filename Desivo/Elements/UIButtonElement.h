#pragma once

#include "Desivo/Components/UIElement.h"

#include <cstdint>

// A push button. What it does is held by the form's connections; the action and aspect names
// here are kept for the designer only.
class UIButtonElement : public UIElement {
    OBJECT_CLASS(UIButtonElement)
public:
    // Not bordered; a record without "isBordered" reads as bordered.
    UIButtonElement();
    ~UIButtonElement() override;

    int kind() const override { return 5; }
    // The plain fields of the kind's records (UIRecordFields.h).
    static std::span<const UIRecordField<UIButtonElement>> recordFields();
    bool initWithPropertyList(const Dictionary& record) override;
    Ref<MutableDictionary> propertyList() const override;
    Ref<String> markup() const override;

    String* instanceOf() const { return instanceOf_.get(); }
    // Logged; an empty text stores none.
    void setInstanceOf(const String* name);
    String* action() const { return action_.get(); }
    void setAction(const String* action);
    String* aspect() const { return aspect_.get(); }
    void setAspect(const String* aspect);
    String* title() const { return title_.get(); }
    void setTitle(const String* title);
    String* keyEquivalent() const { return keyEquivalent_.get(); }
    void setKeyEquivalent(const String* key);
    String* image() const { return image_.get(); }
    void setImage(const String* image);
    String* alternateImage() const { return alternateImage_.get(); }
    void setAlternateImage(const String* image);
    // 0 ordinary, 1 submit, any other value reset.
    int32_t type() const noexcept { return type_; }
    void setType(int32_t type) { type_ = type; }
    // 0 leaves the image position to the default.
    int32_t imagePosition() const noexcept { return imagePosition_; }
    void setImagePosition(int32_t position) { imagePosition_ = position; }
    bool isBordered() const noexcept { return isBordered_; }
    void setBordered(bool flag) { isBordered_ = flag; }

private:
    Ref<String> instanceOf_;
    Ref<String> action_;
    Ref<String> aspect_;
    Ref<String> title_;
    Ref<String> keyEquivalent_;
    Ref<String> image_;
    Ref<String> alternateImage_;
    int32_t type_ = 0;
    int32_t imagePosition_ = 0;
    bool isBordered_ = false;
};
