/*
 * Ties an association to the life of its connector: establish connects it and registers the
 * connector, and the destructor breaks the connection.
 */
#include "Facetta/Connectors/GSMarkupAssociationConnector.h"

#include "Appterra/Desktop/Associations/FBAssociation.h"
#include "Entavo/DisplayGroups/OVDisplayGroup.h"
#include "Facetta/Markup/GSMarkupCarrier.h"
#include "Platform/Core/Runtime/ClassBuilder.h"

DEFINE_CLASS(GSMarkupAssociationConnector, GSMarkupConnector, );

GSMarkupAssociationConnector::GSMarkupAssociationConnector() = default;

GSMarkupAssociationConnector::~GSMarkupAssociationConnector()
{
    // Null when establish was not reached, as with a subclass whose markup was incomplete.
    if (association_)
        association_->breakConnection();
}

bool GSMarkupAssociationConnector::establish(Ref<FBAssociation> association, GSMarkupCarrier& carrier, bool refresh)
{
    association_ = std::move(association);
    association_->establishConnection();
    // The association must be connected before it is told to show the subject's value.
    if (refresh)
        association_->subjectChanged();
    carrier.addConnector(*this);
    return true;
}

OVDisplayGroup* GSMarkupAssociationConnector::displayGroupForAttribute(const char* name, const GSMarkupCarrier& carrier) const
{
    return as<OVDisplayGroup>(platformObjectForAttribute(name, carrier));
}
