/*
 * Decides whether an object may be deleted, with the message to show if not, and whether an object
 * referenced through a relationship is to be removed along with its owner's reference.
 */
#include "Entavo/EditingContexts/OVEditingContext.h"

#include "Baserik/Errors/SRErrorManager.h"
#include "Entavo/Framework/EntavoResources.h"
#include "Entavo/Model/OVEntity.h"
#include "Entavo/Model/OVRelationship.h"
#include "Entavo/Objects/OVObject.h"
#include "Platform/Core/Runtime/Exception.h"

namespace {

constexpr int deletingNotAllowedError = 17;

} // namespace

// Nil means that deletion may go ahead. Force skips both checks, and validateForDelete runs only
// if shouldDelete agrees.
Ref<String> OVEditingContext::messageForDeletingObject(OVObject& object, bool force)
{
    if (force)
        return nullptr;
    if (!object.shouldDelete()) {
        entavoResourcesBundle();
        return SRErrorManager::messageForErrorCode(deletingNotAllowedError, entavoProjectKey());
    }
    std::shared_ptr<Exception> refusal = object.validateForDelete();
    return refusal ? String::withUTF8(refusal->reason()) : nullptr;
}

bool OVEditingContext::shallRemoveReferencedObject(OVObject& referenced, OVObject& owner, const String& key)
{
    if (owner.isRelationshipFired(key))
        return true;
    // An owner without an entity, or a key without a relationship, falls through to the role
    // entity check.
    Ref<OVRelationship> relationship = owner.entity() ? owner.entity()->findRelationshipNamed(key) : nullptr;
    if (relationship && relationship->isFlattened())
        return false;
    return !(referenced.entity() && referenced.entity()->isRoleEntity());
}
