#include "Entavo/EditingContexts/OVEditingContext.h"

#include "Entavo/Model/OVEntity.h"
#include "Entavo/Model/OVRelationship.h"
#include "Entavo/Objects/OVObject.h"
#include "Entavo/Objects/OVRuleConditions.h"

namespace {

constexpr int deletingNotAllowedError = 17;

} // namespace

bool OVEditingContext::deleteAccessGranted(OVObject&, OVObject*) { return true; }

Ref<String> OVEditingContext::messageForDeletingObject(OVObject& object, bool force)
{
    if (force)
        return nullptr;
    Ref<OVObject> user = currentUser();
    if (isDeleteEnabled() && deleteAccessGranted(object, user.get()))
        return nullptr;
    return ruleMessage(deletingNotAllowedError, {&object});
}

bool OVEditingContext::shallRemoveReferencedObject(OVObject& referenced, OVObject& owner, const String& key)
{
    if (owner.isRelationshipFired(key))
        return true;
    Ref<OVRelationship> relationship = owner.entity() ? owner.entity()->findRelationshipNamed(key) : nullptr;
    if (relationship && relationship->isFlattened())
        return false;
    return !(referenced.entity() && referenced.entity()->isRoleEntity());
}
