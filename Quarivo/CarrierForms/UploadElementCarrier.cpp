/*
 * Runs the upload field of a form: it puts a fixed text in the field for design, sets the editable
 * state from the element at power-up, and refreshes the inspector after a connection that leads to
 * an attribute. These steps call FieldElementCarrier before or after their own work and leave the
 * shared field handling to it.
 */
#include "Quarivo/CarrierForms/UploadElementCarrier.h"

#include "Desivo/Connections/UIConnection.h"
#include "Desivo/Elements/UIUploadElement.h"
#include "Entavo/Model/OVAttribute.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Quarivo/FormViews/FormControls.h"

DEFINE_CLASS(UploadElementCarrier, FieldElementCarrier, c.adopts<UIUploadConnectionOwnerProtocol>(););

UploadElementCarrier::UploadElementCarrier() = default;

UploadElementCarrier::~UploadElementCarrier() = default;

UIUploadElement* UploadElementCarrier::uploadElement() const { return as<UIUploadElement>(element()); }

String* UploadElementCarrier::elementLabel() const
{
    UIUploadElement* element = uploadElement();
    return element ? element->label() : nullptr;
}

void UploadElementCarrier::setElementLabel(String* label)
{
    if (UIUploadElement* element = uploadElement())
        element->setLabel(label);
}

void UploadElementCarrier::updateForDesign()
{
    FieldElementCarrier::updateForDesign();
    // Written after the base update, so this text is what remains in the field.
    valueField()->setStringValue(*"Upload"_s);
}

void UploadElementCarrier::powerup()
{
    // The field is prepared first, so the base powerup finds its editable state already set.
    if (UIUploadElement* element = uploadElement())
        prepareFieldForData(element->editable());
    FieldElementCarrier::powerup();
}

void UploadElementCarrier::addedConnection(UIConnection* connection)
{
    FieldElementCarrier::addedConnection(connection);
    if (attributeForConnection(connection))
        reactivateInspector();
}

Ref<Array> UploadElementCarrier::outletsForMask(uint32_t mask, const String*, const String*)
{
    return mask & (UIConnection::actionMask | UIConnection::valueKeyMask) ? Array::array() : nullptr;
}
