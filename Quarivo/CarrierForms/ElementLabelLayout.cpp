/*
 * Places and edits the text label to the left of an element's control, and offers small helpers
 * for labels and outlets. The label is measured first, then labelledControlLayout derives the
 * carrier's rectangle and the places of label and control inside it, and ElementLabelField applies
 * them to the carrier and its text field. The field is made on the first layOut and reused
 * afterwards. While the person types, its text is read from the field editor; the end of editing
 * updates the carrier and announces the change.
 */
#include "Quarivo/CarrierForms/ElementLabelLayout.h"

#include "Desivo/Connections/UIConnection.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Notifications/Notification.h"
#include "Platform/Core/Notifications/NotificationCenter.h"
#include "Platform/Core/Geometry/RectFunctions.h"
#include "Platform/Graphics/Fonts/Font.h"
#include "Platform/Graphics/Fonts/StringDrawing.h"
#include "Platform/Gui/Controls/FieldEditor.h"
#include "Platform/Gui/Controls/TextField.h"
#include "Quarivo/CarrierForms/ElementCarrier.h"
#include "Quarivo/CarrierForms/FBFormContent.h"
#include "Quarivo/CarrierForms/FBFormContentView.h"

namespace {

// Measuring and drawing share this font. If they used different ones, elementLabelSize would no
// longer fit the text in the field.
Ref<Font> elementLabelFont() { return Font::messageFontOfSize(12); }

} // namespace

Size elementLabelSize(const String* label)
{
    Ref<String> text = label ? Ref<String>(const_cast<String*>(label)) : ""_s;
    auto attributes = Dictionary::withEntries({{String::withUTF8(FontAttributeName), elementLabelFont()}});
    Size size = sizeWithAttributes(*text, attributes.get());
    // Each dimension gets 4 points on top of the text: a text measuring 40 by 15 gives a label of
    // 44 by 19.
    return makeSize(size.width + 4, size.height + 4);
}

LabelledControlLayout labelledControlLayout(LabelledControlShape shape, const Rect& anchor, Size labelSize)
{
    const double x = anchor.origin.x, y = anchor.origin.y, w = anchor.size.width, h = anchor.size.height;
    Rect control = anchor;
    Rect labelRect = makeRect(x - labelSize.width, y + 3, labelSize.width, labelSize.height);
    switch (shape) {
    case LabelledControlShape::Field: break;
    case LabelledControlShape::Combo: control = makeRect(x, y - 2, w + 3, h + 4); break;
    case LabelledControlShape::PopUp:
        control = makeRect(x - 2, y - 2, w + 5, h + 4);
        labelRect = makeRect(x - 2 - labelSize.width, y + 1, labelSize.width, labelSize.height);
        break;
    }
    // Example for PopUp with the anchor (100, 50, 80, 20) and a label of 44 by 19: the control is
    // (98, 48, 85, 24), the label (54, 51, 44, 19) and the carrier their union (54, 48, 129, 24).
    // Inside the carrier the label lies at (0, 3) and the control at (44, 0). The control's y can
    // be the constant 0 because in each shape its top lies above the label's.
    const Rect carrier = unionRect(labelRect, control);
    const Point origin = carrier.origin;
    return {carrier, makeRect(labelRect.origin.x - origin.x, labelRect.origin.y - origin.y, labelSize.width, labelSize.height),
        makeRect(labelRect.origin.x - origin.x + labelSize.width, 0, control.size.width, control.size.height)};
}

Ref<TextField> makeElementLabelField(const Rect& frame, Object& delegate)
{
    auto field = make<TextField>(frame);
    field->setBordered(false);
    field->setBezeled(false);
    field->setEditable(false);
    field->setDrawsBackground(false);
    field->setAlignment(1);
    field->setFont(elementLabelFont().get());
    field->setDelegate(&delegate);
    return field;
}

Ref<String> typedLabel(const TextField& labelField)
{
    // During editing the typed text is in the field editor, which exists only then; the result is
    // nil at other times.
    FieldEditor* editor = labelField.currentEditor();
    return editor ? editor->string() : nullptr;
}

Rect ElementLabelField::layOut(ElementCarrier& carrier, LabelledControlShape shape, const String* label)
{
    const LabelledControlLayout layout = labelledControlLayout(shape, carrier.anchorRect(), elementLabelSize(label));
    carrier.setControlRect(layout.carrier);
    // The carrier becomes the field's delegate when the field is made, so later calls must pass
    // the same carrier. They only renew the frame and the text.
    if (!field_) {
        field_ = makeElementLabelField(layout.label, carrier);
        carrier.addSubview(*field_);
    }
    field_->setFrame(layout.label);
    field_->setStringValue(label ? *label : *""_s);
    return layout.control;
}

void ElementLabelField::setEditable(bool editable)
{
    // Before the first layOut there is no field, and the call has no effect; the setting is not
    // remembered.
    if (field_)
        field_->setEditable(editable);
}

bool ElementLabelField::isSender(const Notification* notification) const
{
    return field_ && notification && notification->object().get() == field_.get();
}

Ref<String> ElementLabelField::typedText(const Notification* notification) const
{
    return isSender(notification) ? typedLabel(*field_) : nullptr;
}

bool ElementLabelField::endEditing(ElementCarrier& carrier, const Notification* notification) const
{
    // NO tells the caller that the notification came from another field and that nothing was done.
    if (!isSender(notification))
        return false;
    carrier.updateForDesign();
    if (FBFormContentView* contentView = carrier.formContentView())
        contentView->setNeedsDisplay(true);
    // The renamed element is a change of the form, which its window marks for saving.
    NotificationCenter::defaultCenter().postNotificationName(FBComponentDidChangeNotification, carrier.element());
    return true;
}

Ref<String> labelForUntitledElement(const String* label, const String* outlet)
{
    // Only the exact text "Untitled" is replaced, so a label the person has typed stays. The
    // outlet "customer.name" then gives "Name:", from its last component. nil means that the label
    // should be kept.
    if (!label || label->utf8() != "Untitled" || !outlet)
        return nullptr;
    Ref<Array> parts = outlet->componentsSeparatedByString(*"."_s);
    auto* last = as<String>(parts->lastObject());
    Ref<String> name = last ? last->capitalizedString() : ""_s;
    return String::withUTF8(name->utf8() + ":");
}

Ref<Array> itemTitleOutletsForMask(uint32_t mask)
{
    // The to-one bit is tested first, so a mask with both bits gets "selectedTitle".
    if (mask & toOneAspectMask)
        return Array::withObjects({"selectedTitle"_s});
    if (mask & toManyAspectMask)
        return Array::withObjects({"titles"_s});
    return nullptr;
}

Ref<Array> singleValueOutletsForMask(uint32_t mask, const char* outlet)
{
    // The to-many bit rules the outlet out even when the value bit is set. nil means the mask does
    // not fit; a fitting mask without an outlet name gives an empty array instead.
    if (!(mask & UIConnection::valueKeyMask) || (mask & toManyAspectMask))
        return nullptr;
    return outlet ? Array::withObjects({String::withUTF8(outlet)}) : Array::array();
}
