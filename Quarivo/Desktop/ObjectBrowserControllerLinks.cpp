// The link gesture between two items: their objects linked by a relationship the person picks, or
// by a generic link row.

#include "Quarivo/Desktop/ObjectBrowserController.h"

#include "Baserik/Errors/SRErrorManager.h"
#include "Entavo/Model/OVEntity.h"
#include "Entavo/Model/OVRelationship.h"
#include "Entavo/Objects/OVObject.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Notifications/Notification.h"
#include "Platform/Core/Runtime/Exception.h"
#include "Platform/Gui/Application/Application.h"
#include "Quarivo/Desktop/EnterpriseObject.h"
#include "Quarivo/ObjectTools/CreateRelationController.h"

namespace {

// The relationships that lead from the source's entity to the destination's; all of the source's
// when none does.
Ref<Array> candidateRelationships(const OVEntity& source, const OVEntity& destination)
{
    OVRelationshipList candidates = source.relationshipsWithDestinationEntity(destination);
    if (candidates.empty())
        candidates = source.allRelationships();
    Array::Elements elements(candidates.begin(), candidates.end());
    return Array::withElements(std::move(elements));
}

// Whether the destination can stand at the far end of the relationship.
bool fits(const OVRelationship& relationship, const OVObject& destination)
{
    // A relationship without a destination entity never fits. Otherwise the test also accepts the
    // parent of the far entity: if far is F with parent P, an object of another child of P passes
    // as well.
    OVEntity* far = relationship.destinationEntity();
    return far && (destination.isKindOfEntity(far) || (far->parentEntity() && destination.isKindOfEntity(far->parentEntity())));
}

} // namespace

void ObjectBrowserController::objectBrowserViewDidTrackItem(Notification* notification)
{
    Ref<ObjectBrowserController> keep(this);
    // Each missing piece, from the notification down to an item's object, turns into null here, so
    // all of them end in the single beep below.
    const Dictionary* userInfo = notification ? notification->userInfo().get() : nullptr;
    Ref<EnterpriseObject> origin(userInfo ? as<EnterpriseObject>(userInfo->objectForKey("origin")) : nullptr);
    Ref<EnterpriseObject> target(userInfo ? as<EnterpriseObject>(userInfo->objectForKey("target")) : nullptr);
    Ref<OVObject> source = origin ? origin->object() : nullptr;
    Ref<OVObject> destination = target ? target->object() : nullptr;
    try {
        // The entity tests guard the dereferences in the next branch, which is reached only when
        // both objects have an entity.
        if (!source || !destination || !source->entity() || !destination->entity()) {
            Application::beep();
        } else if (Ref<Array> candidates = candidateRelationships(*source->entity(), *destination->entity()); candidates->count() == 0) {
            // Reached only when the source entity has no relationships at all, since
            // candidateRelationships falls back to the full list.
            linkGenerically(*source, *destination, *origin);
        } else {
            CreateRelationController& panel = CreateRelationController::controller();
            panel.setRelationships(*candidates);
            // A null result means nothing was picked: no branch below applies and the objects stay
            // unlinked.
            Ref<OVRelationship> chosen(panel.run());
            // The fit is tested before the kind of relationship, so an unsuitable pick ends as a
            // generic link and never reaches the typed setters. A fitting to-many pick adds the
            // destination on both sides, while a to-one pick sets the source's value for that key.
            if (chosen && !fits(*chosen, *destination))
                linkGenerically(*source, *destination, *origin);
            else if (chosen && chosen->isToMany())
                source->addObjectToBothSidesOfRelationshipWithKey(destination.get(), *chosen->name());
            else if (chosen)
                source->takeValueForKey(destination.get(), chosen->name().get());
        }
    } catch (const Exception& error) {
        // Catching here lets control go on to the removal of the line, even when linking throws.
        SRErrorManager::outputMessage(error.reason());
    }
    if (objectBrowserView_)
        objectBrowserView_->removeRubberband();
}

void ObjectBrowserController::linkGenerically(OVObject& source, OVObject& destination, EnterpriseObject& origin)
{
    // The link is made before the origin item handles controlDoubleClicked. An exception from
    // either call is left to the catch in objectBrowserViewDidTrackItem.
    source.linkObject(destination);
    origin.controlDoubleClicked();
}
