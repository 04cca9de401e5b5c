/*
 * Takes and releases the lock of an object through its editing context, using the model's
 * ObjectLocking entity; where there is no such entity, lock succeeds and unlock does nothing.
 */
#include "Entavo/Objects/OVObject.h"

#include "Baserik/Logging/SRLog.h"
#include "Entavo/EditingContexts/OVEditingContext.h"
#include "Entavo/Model/OVModel.h"

namespace {

// The "ObjectLocking" entity of the model of the object's context; nil when the model has none.
Ref<OVEntity> objectLockingEntity(const OVObject& object)
{
    OVEditingContext* context = object.editingContext();
    OVModel* model = context ? context->model() : nullptr;
    return model ? model->entityNamed(*"ObjectLocking"_s) : nullptr;
}

} // namespace

bool OVObject::lock(Ref<String>* userName)
{
    // Cleared first, so no old name is left when the method returns early.
    if (userName)
        *userName = nullptr;
    if (!editingContext_) {
        SRLog("%@ has no editing context and cannot be locked", this);
        return false;
    }
    auto lockEntity = objectLockingEntity(*this);
    if (!lockEntity)
        return true;
    if (!entity_) {
        SRLog("%@ has no entity and cannot be locked", this);
        return false;
    }
    return editingContext_->takeObjectLock(*this, *lockEntity, userName);
}

void OVObject::unlock()
{
    // An entity is found only by way of the context, so the context is present when it is used
    // below.
    auto lockEntity = objectLockingEntity(*this);
    if (lockEntity && entity_)
        editingContext_->releaseObjectLock(*this, *lockEntity);
}
