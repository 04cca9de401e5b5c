#pragma once

#include "Platform/Core/Runtime/Class.h"
#include "Platform/Core/Values/String.h"

// Fetches the shipping-invoice records of the telematics service's REST interface as JSON text.
// Its host and port are the settings NavConceptRESTHost and NavConceptRESTPort (80), its Basic
// credential the setting NavConceptRESTCredential; the credential is never logged.
class SRNavConceptJSONRequest : public Object {
    OBJECT_CLASS(SRNavConceptJSONRequest)
public:
    // The text after the head of the reply (read until the service closes, ISO Latin-1); nil when
    // the host is not set, no connection comes about or the reply has no head.
    Ref<String> executeRequest();
    // "/restapi/Displays/ShippingInvoice/?lastID=" and the setting navKonzeptJSONLastNoteID
    // ("0" when not set), percent-encoded.
    Ref<String> requestString() const;
};
