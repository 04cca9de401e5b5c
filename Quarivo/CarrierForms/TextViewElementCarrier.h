#pragma once

#include "Quarivo/CarrierForms/ConnectionProtocols.h"
#include "Quarivo/CarrierForms/ElementCarrier.h"

class FormTextView;
class ScrollView;
class UITextViewElement;

// The carrier of a text view element: a scrolling text area, empty in design mode. In data mode it
// is plain or rich text as the element's type says (a plain one starts with the element's text),
// and other elements' connections read its "string". Connecting it to an attribute of a display
// group's entity makes it plain text for a string attribute and rich text for another.
//
// Ownership: the scroll view and the text view inside it, made at the first layout.
class TextViewElementCarrier : public ElementCarrier,
                               public UITextViewConnectionOwnerProtocol,
                               public UIValueConnectionTargetProtocol,
                               public UIEnabledConnectionTargetProtocol {
    OBJECT_CLASS(TextViewElementCarrier)
public:
    // The element's text types.
    static constexpr int32_t plainText = 0;
    static constexpr int32_t richText = 1;
    static constexpr int32_t richTextWithGraphics = 2;

    TextViewElementCarrier();
    ~TextViewElementCarrier() override;

    UITextViewElement* textViewElement() const;
    TextView* textView() const override;

    void updateForDesign() override;
    View* firstKeyView() override;
    View* lastKeyView() override;
    void powerup() override;
    void addedConnection(UIConnection* connection) override;

    // "string" to a single value that is not to-many: the whole text; enabled while it is not
    // empty.
    Ref<Array> outletsForMask(uint32_t mask, const String* requiredClass, const String* propertyPath) override;
    Ref<Object> valueForConnection(UIConnection* connection) override;
    bool enabledForConnection(UIConnection* connection) override;

private:
    Ref<ScrollView> scrollView_;
    Ref<FormTextView> textView_;
};
