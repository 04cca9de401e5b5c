#include "Quarivo/CarrierForms/ValueElementCarrier.h"

#include "Desivo/Connections/UIConnection.h"
#include "Appterra/Desktop/Interface/NSCellExtension.h"
#include "Desivo/Elements/UIValueElement.h"
#include "Entavo/Model/OVAttribute.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Colors/Color.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Values/Number.h"
#include "Quarivo/CarrierForms/ElementLabelLayout.h"
#include "Quarivo/FormViews/FormControls.h"

DEFINE_CLASS(ValueElementCarrier, ElementCarrier,
    c.adopts<ControlTextEditingDelegate>();
    c.adopts<UIValueConnectionOwnerProtocol>();
    c.adopts<UIEnabledConnectionOwnerProtocol>();
    c.adopts<UIPickTextConnectionOwnerProtocol>();
    c.adopts<UIValueConnectionTargetProtocol>();
    c.adopts<UIEnabledConnectionTargetProtocol>();
    c.adopts<UIActionConnectionTargetProtocol>();
    c.method("clear", &ValueElementCarrier::clear););

ValueElementCarrier::ValueElementCarrier() = default;

ValueElementCarrier::~ValueElementCarrier() = default;

UIValueElement* ValueElementCarrier::valueElement() const { return as<UIValueElement>(element()); }

TextField* ValueElementCarrier::labelField() const { return label_.field(); }

TextField* ValueElementCarrier::valueField() const { return valueField_.get(); }

void ValueElementCarrier::updateForDesign()
{
    UIValueElement* element = valueElement();
    const Rect control = label_.layOut(*this, LabelledControlShape::Field, element ? element->label() : nullptr);
    if (!valueField_) {
        valueField_ = make<FormTextField>(control);
        addSubview(*valueField_);
    }
    valueField_->setFrame(control);
}

void ValueElementCarrier::setSelected(bool selected)
{
    ElementCarrier::setSelected(selected);
    label_.setEditable(selected);
}

View* ValueElementCarrier::firstKeyView() { return valueField_.get(); }

View* ValueElementCarrier::lastKeyView() { return valueField_.get(); }

void ValueElementCarrier::powerup()
{
    if (UIValueElement* element = valueElement(); element && valueField_) {
        valueField_->setAlignment(static_cast<int>(element->alignment()));
        setFormatterForKind(*valueField_->cell(), element->formatterKind(), element->format());
        valueField_->setEditable(element->editable());
        if (!element->editable())
            valueField_->setBackgroundColor(Color::colorWithDeviceWhite(0.9, 1.0).get());
        valueField_->setDelegate(this);
    }
    ElementCarrier::powerup();
}

void ValueElementCarrier::powerdown()
{
    ElementCarrier::powerdown();
    if (!valueField_)
        return;
    valueField_->setDelegate(nullptr);
    valueField_->setStringValue(*""_s);
    valueField_->setEnabled(true);
    valueField_->setBackgroundColor(Color::whiteColor().get());
}

void ValueElementCarrier::addedConnection(UIConnection* connection)
{
    UIValueElement* element = valueElement();
    if (!element || !connection)
        return;
    if (Ref<String> label = labelForUntitledElement(element->label(), connection->outlet())) {
        element->setLabel(label.get());
        updateForDesign();
    }
    Ref<OVAttribute> attribute = attributeForConnection(connection);
    if (!attribute)
        return;
    Dictionary* userInfo = attribute->userInfo().get();
    element->setFormatterKind(UIValueElement::typeFromValueClassName(attribute->valueClassName().get()));
    element->setAlignment(UIValueElement::alignmentFromString(userInfo ? as<String>(userInfo->objectForKey("alignment")) : nullptr));
    element->setFormat(userInfo ? as<String>(userInfo->objectForKey("format")) : nullptr);
    reactivateInspector();
}

void ValueElementCarrier::setValue(Object* value)
{
    if (!valueField_)
        return;
    if (value)
        valueField_->setObjectValue(value);
    else
        valueField_->setStringValue(*""_s);
    notifyObservers();
}

void ValueElementCarrier::setEnabled(bool enabled)
{
    if (valueField_)
        valueField_->setEnabled(enabled);
}

void ValueElementCarrier::clear()
{
    if (valueField_)
        valueField_->setStringValue(*""_s);
}

Ref<Array> ValueElementCarrier::outletsForMask(uint32_t mask, const String*, const String*)
{
    if (mask & UIConnection::actionMask)
        return Array::withObjects({"setString"_s, "setObject"_s});
    if (mask & UIConnection::valueKeyMask)
        return Array::withObjects({"string"_s, "number"_s, "object"_s});
    return nullptr;
}

Ref<Object> ValueElementCarrier::valueForConnection(UIConnection* connection)
{
    if (!valueField_)
        return nullptr;
    if (connectionOutletIs(connection, "string"))
        return valueField_->stringValue();
    if (connectionOutletIs(connection, "number"))
        return Number::numberWithInt(valueField_->intValue());
    if (connectionOutletIs(connection, "object"))
        return Ref<Object>(valueField_->objectValue());
    return nullptr;
}

bool ValueElementCarrier::enabledForConnection(UIConnection* connection)
{
    if (!valueField_)
        return false;
    if (connectionOutletIs(connection, "string"))
        return valueField_->stringValue()->length() > 0;
    if (connectionOutletIs(connection, "number"))
        return valueField_->intValue() > 0;
    if (connectionOutletIs(connection, "object"))
        return valueField_->objectValue() != nullptr;
    return false;
}

Ref<Object> ValueElementCarrier::receiverForConnection(UIConnection* connection)
{
    return isActionConnection(connection) ? Ref<Object>(valueField_.get()) : nullptr;
}

Ref<String> ValueElementCarrier::selectorForConnection(UIConnection* connection)
{
    if (!isActionConnection(connection))
        return nullptr;
    if (connectionOutletIs(connection, "setString"))
        return "setStringValue:"_s;
    if (connectionOutletIs(connection, "setObject"))
        return "setObjectValue:"_s;
    return nullptr;
}

void ValueElementCarrier::controlTextDidChange(Notification* notification)
{
    if (notification && notification->object().get() == valueField_.get()) {
        notifyObservers();
        return;
    }
    Ref<String> typed = label_.typedText(notification);
    if (UIValueElement* element = valueElement(); element && typed)
        element->setLabel(typed.get());
}

void ValueElementCarrier::controlTextDidEndEditing(Notification* notification)
{
    if (notification && notification->object().get() == valueField_.get())
        notifyObservers();
    else
        label_.endEditing(*this, notification);
}
