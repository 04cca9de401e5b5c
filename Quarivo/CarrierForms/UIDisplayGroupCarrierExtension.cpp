/*
 * Turns display group descriptions into running groups and works out which entity a description
 * shows. Both tasks climb the master-detail connections: a named description ends the entity
 * search, while building makes the master's group first, then the detail over it, and finally
 * applies qualifier and flags. Master chains can loop, so the climbs record the descriptions they
 * have met. The carrier keeps the result, and where a group cannot be built it gets one without a
 * data source instead.
 */
#include "Quarivo/CarrierForms/UIDisplayGroupCarrierExtension.h"

#include "Baserik/Logging/SRLog.h"
#include "Desivo/Connections/UIConnectionKinds.h"
#include "Desivo/DisplayGroups/UIDisplayGroup.h"
#include "Entavo/DisplayGroups/OVDataSource.h"
#include "Entavo/DisplayGroups/OVDisplayGroup.h"
#include "Entavo/Model/OVEntity.h"
#include "Entavo/Model/OVModel.h"
#include "Entavo/Model/OVRelationship.h"
#include "Entavo/Qualifiers/OVQualifier.h"
#include "Platform/Core/Runtime/Exception.h"
#include "Quarivo/CarrierForms/DisplayGroupCarrier.h"
#include "Quarivo/CarrierForms/FBFormContent.h"
#include "Quarivo/CarrierForms/FBFormContentView.h"

#include <algorithm>
#include <vector>

namespace {

bool hasEntityName(const UIDisplayGroup& displayGroup) { return displayGroup.entityName() && displayGroup.entityName()->length() > 0; }

UIDisplayGroup* masterOf(const UIDisplayGroup& displayGroup)
{
    UIMasterDetailConnection* connection = displayGroup.masterDetailConnection();
    return connection ? as<UIDisplayGroup>(connection->target()) : nullptr;
}

OVEntity* entityFollowingMasters(const UIDisplayGroup& displayGroup, OVModel& model, std::vector<const UIDisplayGroup*>& seen)
{
    // A name settles the matter before any master is looked at, so a loop above a named
    // description is not followed.
    if (hasEntityName(displayGroup))
        return model.entityNamed(*displayGroup.entityName()).get();
    UIMasterDetailConnection* connection = displayGroup.masterDetailConnection();
    UIDisplayGroup* master = masterOf(displayGroup);
    if (!master || !connection->outlet())
        return nullptr;
    // The description is recorded before its master is looked up in the list, so one that is its
    // own master is caught too. With A under B and B under A, neither named, the list is A, then A
    // and B; B's master A is found in it and the result is nil.
    seen.push_back(&displayGroup);
    if (std::find(seen.begin(), seen.end(), master) != seen.end()) {
        SRLog("The master display groups of %@ return to %@: it shows no entity", &displayGroup, master);
        return nullptr;
    }
    OVEntity* masterEntity = entityFollowingMasters(*master, model, seen);
    Ref<OVRelationship> relationship = masterEntity ? masterEntity->findRelationshipNamed(*connection->outlet(), true) : nullptr;
    return relationship ? relationship->destinationEntity() : nullptr;
}

// The description's qualifier text parsed against the entity; a text that does not parse is logged
// and gives none.
Ref<OVQualifier> parsedQualifier(const UIDisplayGroup& displayGroup, OVEntity* entity)
{
    String* text = displayGroup.qualifier();
    if (!text || !text->length() || !entity)
        return nullptr;
    try {
        return OVQualifier::qualifierWithQualifierString(*text, *entity);
    } catch (const Exception& error) {
        SRLog("Warning: %@ qualifier %@ does not parse: %@", &displayGroup, text, &error.reason());
        return nullptr;
    }
}

void setPlainDisplayGroup(DisplayGroupCarrier& carrier)
{
    auto group = make<OVDisplayGroup>();
    carrier.setDisplayGroup(group.get());
    // These groups never reach copyFlags, so fetching is switched off here whatever the
    // description asks for.
    group->setFetchOnLoad(false);
}

void copyFlags(const UIDisplayGroup& description, OVDisplayGroup& group)
{
    group.setFetchOnLoad(description.fetchOnLoad());
    group.setObserveObjects(description.observeObjects());
    group.setAutoSelect(description.autoSelect());
    group.setDelayed(description.delayed());
}

} // namespace

OVEntity* entityWithModel(const UIDisplayGroup& displayGroup, OVModel* model)
{
    std::vector<const UIDisplayGroup*> seen;
    return model ? entityFollowingMasters(displayGroup, *model, seen) : nullptr;
}

bool masterChainReturns(const UIDisplayGroup& displayGroup, const UIDisplayGroup* owner)
{
    if (&displayGroup == owner)
        return true;
    // Unlike the entity search, this ignores entity names and reports a loop anywhere up the
    // chain, even one that leaves out the starting description: A under B, with B under itself,
    // gives true. A nil owner never equals a description, which leaves only the loop test.
    std::vector<const UIDisplayGroup*> seen {&displayGroup};
    for (UIDisplayGroup* master = masterOf(displayGroup); master; master = masterOf(*master)) {
        if (master == owner || std::find(seen.begin(), seen.end(), master) != seen.end())
            return true;
        seen.push_back(master);
    }
    return false;
}

void createDisplayGroupWithEditingContext(UIDisplayGroup& displayGroup, OVEditingContext* editingContext, FBFormContentView* formContentView)
{
    FBFormContent* content = formContentView ? formContentView->formContent() : nullptr;
    Ref<DisplayGroupCarrier> carrier(as<DisplayGroupCarrier>(content ? content->displayGroupCarrierForDisplayGroup(&displayGroup) : nullptr));
    // Makes the call repeatable: two details of one master each ask for it, and the second request
    // finds the group already there.
    if (!carrier || carrier->displayGroup())
        return;
    Ref<OVDisplayGroup> group;
    // A group connected to a master is its detail, whatever entity it names.
    if (hasEntityName(displayGroup) && !displayGroup.masterDetailConnection()) {
        group = OVDisplayGroup::createDisplayGroupForEntityNamed(*displayGroup.entityName(), editingContext);
        if (!group) {
            SRLog("%@: no entity %@ in the editing context; the group shows nothing", &displayGroup, displayGroup.entityName());
            return setPlainDisplayGroup(*carrier);
        }
        carrier->setDisplayGroup(group.get());
    } else {
        UIMasterDetailConnection* connection = displayGroup.masterDetailConnection();
        UIDisplayGroup* master = masterOf(displayGroup);
        // A description with neither name nor master ends here; master is tested first because it
        // is nil whenever connection is.
        if (!master || !connection->outlet())
            return setPlainDisplayGroup(*carrier);
        // Has to precede the recursive call below, which would not end on a looping chain, as a
        // detail's carrier gets its group only after that call returns.
        if (masterChainReturns(displayGroup)) {
            SRLog("The master display groups of %@ return to it: it is made without master and shows nothing", &displayGroup);
            return setPlainDisplayGroup(*carrier);
        }
        createDisplayGroupWithEditingContext(*master, editingContext, formContentView);
        auto* masterCarrier = dynamic_cast<DisplayGroupCarrierProtocol*>(content->displayGroupCarrierForDisplayGroup(master));
        OVDisplayGroup* masterGroup = masterCarrier ? masterCarrier->displayGroup() : nullptr;
        group = masterGroup ? OVDisplayGroup::createDisplayGroupForParentDisplayGroup(masterGroup, *connection->outlet()) : nullptr;
        if (!group) {
            SRLog("%@: its master %@ has no display group to be the detail of", &displayGroup, master);
            return setPlainDisplayGroup(*carrier);
        }
        carrier->setDetailDisplayGroup(group.get(), masterGroup);
    }
    OVDataSource* dataSource = group->dataSource();
    // A qualifier comes back only if the data source supplied an entity, so dataSource is non-nil
    // inside the test.
    if (Ref<OVQualifier> qualifier = parsedQualifier(displayGroup, dataSource ? dataSource->entity() : nullptr))
        dataSource->setAuxiliaryQualifier(qualifier.get());
    copyFlags(displayGroup, *group);
}
