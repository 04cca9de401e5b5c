/*
 * Builds a text area inside a scroll view, sets it up from the element when data mode starts, and
 * answers connections that read its text. The first design layout creates both views, and later
 * layouts only move the carrier, so the views keep their state. Until that layout the text view is
 * null, which power-up and the connection answers test for. A connection added in design changes
 * the element's type, and the next power-up applies that type to the view.
 */
#include "Quarivo/CarrierForms/TextViewElementCarrier.h"

#include "Desivo/Connections/UIConnection.h"
#include "Desivo/Elements/UITextViewElement.h"
#include "Entavo/Model/OVAttribute.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Gui/Containers/ScrollView.h"
#include "Quarivo/CarrierForms/ElementLabelLayout.h"
#include "Quarivo/FormViews/FormControls.h"

DEFINE_CLASS(TextViewElementCarrier, ElementCarrier,
    c.adopts<UITextViewConnectionOwnerProtocol>();
    c.adopts<UIValueConnectionTargetProtocol>();
    c.adopts<UIEnabledConnectionTargetProtocol>(););

TextViewElementCarrier::TextViewElementCarrier() = default;

TextViewElementCarrier::~TextViewElementCarrier() = default;

UITextViewElement* TextViewElementCarrier::textViewElement() const { return as<UITextViewElement>(element()); }

TextView* TextViewElementCarrier::textView() const { return textView_.get(); }

void TextViewElementCarrier::updateForDesign()
{
    const Rect anchor = anchorRect();
    setControlRect(anchor);
    // The views exist after the first layout. Their autoresizing masks let them follow the new
    // control rect, so they are not built again.
    if (scrollView_)
        return;
    setAutoresizesSubviews(true);
    scrollView_ = make<ScrollView>(makeRect(0, 0, anchor.size.width, anchor.size.height));
    scrollView_->setBorderType(2);
    scrollView_->setHasVerticalScroller(true);
    scrollView_->setHasHorizontalScroller(false);
    scrollView_->setHasHorizontalRuler(true);
    scrollView_->setRulersVisible(false);
    scrollView_->setAutoresizingMask(ViewWidthSizable | ViewHeightSizable);
    // Read after the border and scrollers are set, because both take room from the content area
    // that gives the text view its size.
    const Size content = scrollView_->contentSize();
    textView_ = make<FormTextView>(makeRect(0, 0, content.width, content.height));
    textView_->setAutoresizingMask(ViewWidthSizable);
    scrollView_->setDocumentView(textView_.get());
    addSubview(*scrollView_);
}

View* TextViewElementCarrier::firstKeyView() { return textView_.get(); }

View* TextViewElementCarrier::lastKeyView() { return textView_.get(); }

void TextViewElementCarrier::powerup()
{
    UITextViewElement* element = textViewElement();
    if (element && textView_) {
        // Runs before the base power-up, so the text mode and any starting text are in place when
        // that begins. An unknown type leaves the view as it is.
        switch (element->type()) {
        case richTextWithGraphics:
        case richText: textView_->setRichText(true); break;
        case plainText:
            textView_->setRichText(false);
            // A null text leaves the view's present string alone. The rich types never read the
            // element's text.
            if (element->text())
                textView_->setString(*element->text());
            break;
        default: break;
        }
    }
    ElementCarrier::powerup();
}

void TextViewElementCarrier::addedConnection(UIConnection* connection)
{
    UITextViewElement* element = textViewElement();
    Ref<OVAttribute> attribute = element ? attributeForConnection(connection) : nullptr;
    if (!attribute)
        return;
    // An attribute without a value class counts as not being a string. In that branch only plain
    // text changes: type 0 becomes 1, while type 2 stays 2 and keeps its graphics.
    const String* valueClass = attribute->valueClassName().get();
    if (valueClass && valueClass->utf8() == "NSString")
        element->setType(plainText);
    else if (element->type() == plainText)
        element->setType(richText);
    reactivateInspector();
}

Ref<Array> TextViewElementCarrier::outletsForMask(uint32_t mask, const String*, const String*)
{
    return singleValueOutletsForMask(mask, "string");
}

Ref<Object> TextViewElementCarrier::valueForConnection(UIConnection* connection)
{
    return textView_ && connectionOutletIs(connection, "string") ? textView_->string() : nullptr;
}

bool TextViewElementCarrier::enabledForConnection(UIConnection* connection)
{
    // The outlet is tested before the text is read, so a connection to any other outlet answers
    // disabled whatever the view holds.
    return textView_ && connectionOutletIs(connection, "string") && textView_->string()->length() > 0;
}
