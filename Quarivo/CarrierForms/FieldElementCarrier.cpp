/*
 * Lays out a label and a text field for one element and passes edits in them to the right place.
 * updateForDesign makes the field, and the methods that touch it do nothing to it before that. In
 * data mode prepareFieldForData makes the carrier the field's delegate, setValue fills it, and
 * powerdown undoes this. Both text callbacks serve two fields, telling them apart by the
 * notification's object: the value field notifies observers, while the rest goes to the label.
 */
#include "Quarivo/CarrierForms/FieldElementCarrier.h"

#include "Desivo/Connections/UIConnection.h"
#include "Platform/Core/Colors/Color.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Quarivo/FormViews/FormControls.h"

DEFINE_CLASS(FieldElementCarrier, ElementCarrier,
    c.adopts<ControlTextEditingDelegate>();
    c.adopts<UIValueConnectionOwnerProtocol>();
    c.adopts<UIEnabledConnectionOwnerProtocol>();
    c.adopts<UIEnabledConnectionTargetProtocol>();
    c.method("clear", &FieldElementCarrier::clear););

FieldElementCarrier::FieldElementCarrier() = default;

FieldElementCarrier::~FieldElementCarrier() = default;

TextField* FieldElementCarrier::valueField() const { return valueField_.get(); }

void FieldElementCarrier::updateForDesign()
{
    const Rect control = label_.layOut(*this, LabelledControlShape::Field, elementLabel());
    // Made once; later layouts only move the field, so its text and delegate survive them.
    if (!valueField_) {
        valueField_ = make<FormTextField>(control);
        addSubview(*valueField_);
    }
    valueField_->setFrame(control);
}

void FieldElementCarrier::setSelected(bool selected)
{
    ElementCarrier::setSelected(selected);
    // The label can be typed into only while the carrier is selected.
    label_.setEditable(selected);
}

View* FieldElementCarrier::firstKeyView() { return valueField_.get(); }

View* FieldElementCarrier::lastKeyView() { return valueField_.get(); }

void FieldElementCarrier::prepareFieldForData(bool editable)
{
    if (!valueField_)
        return;
    valueField_->setEditable(editable);
    // Only the grey is set here. An editable field relies on powerdown having restored white after
    // an earlier read-only use.
    if (!editable)
        valueField_->setBackgroundColor(Color::colorWithDeviceWhite(0.9, 1.0).get());
    valueField_->setDelegate(this);
}

void FieldElementCarrier::powerdown()
{
    ElementCarrier::powerdown();
    if (!valueField_)
        return;
    // The delegate goes first, so that emptying the field is not taken for an edit by the user.
    valueField_->setDelegate(nullptr);
    valueField_->setStringValue(*""_s);
    valueField_->setEnabled(true);
    valueField_->setBackgroundColor(Color::whiteColor().get());
}

void FieldElementCarrier::addedConnection(UIConnection* connection)
{
    if (!connection)
        return;
    // A null answer means the label stays as it is. A new name needs a fresh layout, since the
    // label's text has changed.
    if (Ref<String> label = labelForUntitledElement(elementLabel(), connection->outlet())) {
        setElementLabel(label.get());
        updateForDesign();
    }
}

void FieldElementCarrier::setValue(Object* value)
{
    if (!valueField_)
        return;
    // A null value shows as empty text, and observers are told in both cases.
    if (value)
        valueField_->setObjectValue(value);
    else
        valueField_->setStringValue(*""_s);
    notifyObservers();
}

void FieldElementCarrier::setEnabled(bool enabled)
{
    if (valueField_)
        valueField_->setEnabled(enabled);
}

void FieldElementCarrier::clear()
{
    // Unlike setValue, this tells no observers.
    if (valueField_)
        valueField_->setStringValue(*""_s);
}

void FieldElementCarrier::controlTextDidChange(Notification* notification)
{
    // Compares identity, not content, so only this carrier's own value field counts as a change of
    // state.
    if (notification && valueField_ && notification->object().get() == valueField_.get()) {
        notifyObservers();
        return;
    }
    // Typed label text goes straight into the element; the layout is not redone at each keystroke.
    if (Ref<String> typed = label_.typedText(notification))
        setElementLabel(typed.get());
}

void FieldElementCarrier::controlTextDidEndEditing(Notification* notification)
{
    // Observers hear of the value once more when editing ends, after the notices sent for each
    // change.
    if (notification && valueField_ && notification->object().get() == valueField_.get())
        notifyObservers();
    else
        label_.endEditing(*this, notification);
}
