#pragma once

#include "Facetta/Markup/GSMarkupConnector.h"

class FBAssociation;
class OVDisplayGroup;

// The base of connectors that bind a control to display groups through an association of the
// application kit. The display groups keep the association once it is established; the carrier
// keeps the connector, and letting it go breaks the binding.
class GSMarkupAssociationConnector : public GSMarkupConnector {
    OBJECT_CLASS(GSMarkupAssociationConnector)
public:
    GSMarkupAssociationConnector();
    ~GSMarkupAssociationConnector() override;

    FBAssociation* association() const noexcept { return association_.get(); }

protected:
    // Establishes the bound association, shows the current value at once when asked to and
    // registers the connector with the carrier. Answers true.
    bool establish(Ref<FBAssociation> association, GSMarkupCarrier& carrier, bool refresh = true);
    // The display group the attribute names, or nil when it names none.
    OVDisplayGroup* displayGroupForAttribute(const char* name, const GSMarkupCarrier& carrier) const;

private:
    Ref<FBAssociation> association_;
};
