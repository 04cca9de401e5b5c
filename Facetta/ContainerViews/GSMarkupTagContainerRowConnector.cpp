/*
 * Looks up a row, a display group and a key by the names in the markup and joins them with a row
 * association. The association is owned elsewhere once connected, so the connector holds a weak
 * reference and uses it to break the binding when it is destroyed. Init fails, and leaves the
 * carrier without this connector, unless all three parts are found.
 */
#include "Facetta/ContainerViews/GSMarkupTagContainerRowConnector.h"

#include "Appterra/Desktop/Containers/FBContainerRow.h"
#include "Baserik/Logging/SRLog.h"
#include "Entavo/DisplayGroups/OVDisplayGroup.h"
#include "Facetta/ContainerViews/GSContainerRowAssociation.h"
#include "Facetta/Markup/GSMarkupCarrier.h"
#include "Facetta/Markup/GSMarkupTagObject.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Values/String.h"

DEFINE_CLASS(GSMarkupTagContainerRowConnector, GSMarkupConnector, );

GSMarkupTagContainerRowConnector::GSMarkupTagContainerRowConnector() = default;

GSMarkupTagContainerRowConnector::~GSMarkupTagContainerRowConnector()
{
    // The weak reference is turned into a strong one first, so the association cannot go away in
    // the middle of its own break; if it is already gone, there is nothing to do.
    if (Ref<GSContainerRowAssociation> association = association_.get())
        association->breakConnection();
}

GSContainerRowAssociation* GSMarkupTagContainerRowConnector::association() const
{
    return association_.get();
}

bool GSMarkupTagContainerRowConnector::initWithContents(const GSMarkupElement& element, GSMarkupCarrier& carrier)
{
    GSMarkupConnector::initWithContents(element, carrier);
    auto* source = as<String>(attributes()->objectForKey("source"));
    auto* targetName = as<String>(attributes()->objectForKey("target"));
    auto* key = as<String>(attributes()->objectForKey("key"));
    GSMarkupTagObject* sourceTag = carrier.tagObjectForKey(source);
    // The row is taken from its tag and must be a container row, so a "source" naming another kind
    // of tag ends in the failure below.
    auto* row = sourceTag ? as<FBContainerRow>(sourceTag->platformObject()) : nullptr;
    Object* target = carrier.platformObjectForKey(targetName);
    if (!row || !target || !key)
        return false;
    auto* displayGroup = as<OVDisplayGroup>(target);
    if (!displayGroup) {
        SRLog("target of container row connector must be of kind OVDisplayGroup");
        SRLog("displayGroup %@", target);
        return false;
    }
    // The display group keeps the connected association; the connector only refers to it.
    auto association = FBAssociation::associationWithObject<GSContainerRowAssociation>(row);
    // The aspect must be bound before connecting, because the row association passes its display
    // group on to the view association while it connects.
    association->bindAspect(&"value"_key, displayGroup, key);
    association->establishConnection();
    // Kept only after connecting, when the display group holds the association; the local
    // reference ends with this method and would otherwise leave the weak one empty.
    association_ = association.get();
    carrier.addConnector(*this);
    return true;
}
