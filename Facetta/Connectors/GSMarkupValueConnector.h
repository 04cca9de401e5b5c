#pragma once

#include "Facetta/Connectors/GSMarkupAssociationConnector.h"

// "value": a control or text view shows and edits a key of a display group's selected object. A
// text view gets a text view association (rich text when the key's attribute stores data), a
// radio matrix binds its selected tag, any other control its value.
class GSMarkupValueConnector : public GSMarkupAssociationConnector {
    OBJECT_CLASS(GSMarkupValueConnector)
public:
    bool initWithContents(const GSMarkupElement& element, GSMarkupCarrier& carrier) override;
};

// "image": an image view shows (and takes drops of) the image under a key.
class GSMarkupImageConnector : public GSMarkupAssociationConnector {
    OBJECT_CLASS(GSMarkupImageConnector)
public:
    bool initWithContents(const GSMarkupElement& element, GSMarkupCarrier& carrier) override;
};
