/*
 * Backs a form's value field in both directions. For its own connections it copies formatter kind,
 * alignment and format from an attribute into the element, and at power-up from the element into
 * the field. As the target of other connections it answers by outlet name, reading the field for
 * values and giving the field and a selector for actions. The names offered by outletsForMask must
 * match those tested in the methods after it.
 */
#include "Quarivo/CarrierForms/ValueElementCarrier.h"

#include "Appterra/Desktop/Interface/NSCellExtension.h"
#include "Desivo/Connections/UIConnection.h"
#include "Desivo/Elements/UIValueElement.h"
#include "Entavo/Model/OVAttribute.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Values/Number.h"
#include "Quarivo/FormViews/FormControls.h"

DEFINE_CLASS(ValueElementCarrier, FieldElementCarrier,
    c.adopts<UIPickTextConnectionOwnerProtocol>();
    c.adopts<UIValueConnectionTargetProtocol>();
    c.adopts<UIActionConnectionTargetProtocol>(););

ValueElementCarrier::ValueElementCarrier() = default;

ValueElementCarrier::~ValueElementCarrier() = default;

UIValueElement* ValueElementCarrier::valueElement() const { return as<UIValueElement>(element()); }

String* ValueElementCarrier::elementLabel() const
{
    UIValueElement* element = valueElement();
    return element ? element->label() : nullptr;
}

void ValueElementCarrier::setElementLabel(String* label)
{
    if (UIValueElement* element = valueElement())
        element->setLabel(label);
}

void ValueElementCarrier::powerup()
{
    // Formatting and editable state are in place before the base powers up; without an element or
    // a field only the base part runs.
    if (UIValueElement* element = valueElement(); element && valueField()) {
        valueField()->setAlignment(static_cast<int>(element->alignment()));
        setFormatterForKind(*valueField()->cell(), element->formatterKind(), element->format());
        prepareFieldForData(element->editable());
    }
    FieldElementCarrier::powerup();
}

void ValueElementCarrier::addedConnection(UIConnection* connection)
{
    FieldElementCarrier::addedConnection(connection);
    UIValueElement* element = valueElement();
    Ref<OVAttribute> attribute = element ? attributeForConnection(connection) : nullptr;
    if (!attribute)
        return;
    // The attribute overwrites what the element had: with no userInfo or no format entry, the
    // format is set to nil and not kept. The values are stored in the element and reach the field
    // at powerup.
    Dictionary* userInfo = attribute->userInfo().get();
    element->setFormatterKind(UIValueElement::typeFromValueClassName(attribute->valueClassName().get()));
    element->setAlignment(UIValueElement::alignmentFromString(userInfo ? as<String>(userInfo->objectForKey("alignment")) : nullptr));
    element->setFormat(userInfo ? as<String>(userInfo->objectForKey("format")) : nullptr);
    reactivateInspector();
}

Ref<Array> ValueElementCarrier::outletsForMask(uint32_t mask, const String*, const String*)
{
    // The action bit is tested first, so a mask with both bits set offers the two action outlets
    // alone.
    if (mask & UIConnection::actionMask)
        return Array::withObjects({"setString"_s, "setObject"_s});
    if (mask & UIConnection::valueKeyMask)
        return Array::withObjects({"string"_s, "number"_s, "object"_s});
    return nullptr;
}

Ref<Object> ValueElementCarrier::valueForConnection(UIConnection* connection)
{
    if (!valueField())
        return nullptr;
    if (connectionOutletIs(connection, "string"))
        return valueField()->stringValue();
    if (connectionOutletIs(connection, "number"))
        return Number::numberWithInt(valueField()->intValue());
    if (connectionOutletIs(connection, "object"))
        return Ref<Object>(valueField()->objectValue());
    return nullptr;
}

bool ValueElementCarrier::enabledForConnection(UIConnection* connection)
{
    if (!valueField())
        return false;
    if (connectionOutletIs(connection, "string"))
        return valueField()->stringValue()->length() > 0;
    // Zero and negative numbers count as disabled: a field reading 0 or -3 is disabled for number
    // but, its text not being empty, enabled for string.
    if (connectionOutletIs(connection, "number"))
        return valueField()->intValue() > 0;
    if (connectionOutletIs(connection, "object"))
        return valueField()->objectValue() != nullptr;
    return false;
}

Ref<Object> ValueElementCarrier::receiverForConnection(UIConnection* connection)
{
    return isActionConnection(connection) ? Ref<Object>(valueField()) : nullptr;
}

Ref<String> ValueElementCarrier::selectorForConnection(UIConnection* connection)
{
    // The selector depends on the outlet, while receiverForConnection returns the field for any
    // action connection; an unknown outlet therefore has a receiver but a nil selector.
    if (!isActionConnection(connection))
        return nullptr;
    if (connectionOutletIs(connection, "setString"))
        return "setStringValue:"_s;
    if (connectionOutletIs(connection, "setObject"))
        return "setObjectValue:"_s;
    return nullptr;
}

