/*
 * Passes rule lookups and the notice of deletion on to the custom instance, which belongs to the
 * entity rather than to the object, so the notice carries the object as an argument. Change and
 * save rules go through customInstance, which yields null during a deletion; delete rules and the
 * notice bypass that check. Without an entity or an instance the rules are null and the notice
 * does nothing.
 */
#include "Entavo/Objects/OVObject.h"

#include "Entavo/EditingContexts/OVEditingContext.h"
#include "Entavo/Model/OVEntity.h"
#include "Entavo/Objects/OVCustomClassProtocol.h"

bool OVObject::isBeingDeleted() const
{
    return editingContext_ && editingContext_->isObjectBeingDeleted(*this);
}

OVCustomClassProtocol* OVObject::entityCustomInstance() const
{
    if (!entity_)
        return nullptr;
    return as<OVCustomClassProtocol>(entity_->customInstance().get());
}

OVCustomClassProtocol* OVObject::customInstance() const
{
    if (isBeingDeleted())
        return nullptr;
    return entityCustomInstance();
}

Ref<Array> OVObject::changePropertyRules() const
{
    OVCustomClassProtocol* instance = customInstance();
    return instance ? instance->changePropertyRules() : nullptr;
}

Ref<Array> OVObject::saveObjectRules() const
{
    OVCustomClassProtocol* instance = customInstance();
    return instance ? instance->saveObjectRules() : nullptr;
}

// Asked while the object is being deleted too, so it goes to the entity's instance directly.
Ref<Array> OVObject::deleteObjectRules() const
{
    OVCustomClassProtocol* instance = entityCustomInstance();
    return instance ? instance->deleteObjectRules() : nullptr;
}

void OVObject::objectWillBeDeleted()
{
    if (editingContext_ && editingContext_->populatingChangesToRealObject())
        return;
    if (OVCustomClassProtocol* instance = entityCustomInstance())
        instance->objectWillBeDeleted(*this);
}
