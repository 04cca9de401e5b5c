// Roles (separate objects linked to the object by a relationship named after the role) and the
// upgrade of an object to a more special entity in place.

#include "Entavo/Objects/OVObject.h"

#include "Baserik/Logging/SRLog.h"
#include "Entavo/EditingContexts/OVEditingContext.h"
#include "Entavo/MetaModel/TXClassDescription.h"
#include "Entavo/Model/OVEntity.h"
#include "Entavo/Model/OVModel.h"
#include "Entavo/Model/OVRelationship.h"
#include "Platform/Core/Runtime/Exception.h"
#include "Platform/Core/Runtime/Key.h"

namespace {

// The relationship to the role object: the role name without its module prefix, as the naming
// rules make it.
Ref<String> roleRelationshipName(const String& roleName)
{
    const Range separator = roleName.rangeOfString(*"_"_s);
    auto bare = separator.found() ? roleName.substringFromIndex(separator.end()) : Ref<String>(const_cast<String*>(&roleName));
    return OVEditingContext::toDestRelationshipNameForRoleWithName(*bare);
}

OVModel* modelOfObject(const OVObject& object)
{
    if (OVEditingContext* context = object.editingContext(); context && context->model())
        return context->model();
    return object.entity() ? object.entity()->model() : nullptr;
}

} // namespace

Ref<OVObject> OVObject::role(const String& roleName) { return as<OVObject>(valueForKey(*roleRelationshipName(roleName))); }

void OVObject::takeRole(const String& roleName)
{
    auto relationshipName = roleRelationshipName(roleName);
    if (valueForKey(*relationshipName)) {
        SRLog("Role %@ is already asssigned!", &roleName);
        return;
    }
    auto relationship = entity_ ? entity_->findRelationshipNamed(*relationshipName) : nullptr;
    OVEntity* roleEntity = relationship ? relationship->destinationEntity() : nullptr;
    auto roleObject = roleEntity && editingContext_ ? editingContext_->createObjectForEntity(roleEntity) : nullptr;
    if (!roleObject) {
        OVModel* model = modelOfObject(*this);
        SRLog("entityNames %@", model ? model->entityNames().get() : nullptr);
        return;
    }
    editingContext_->insertObject(*roleObject);
    takeValueForKey(roleObject.get(), relationshipName.get());
    roleObject->takeValueForKey(this, OVEditingContext::backRelationshipNameForRelationshipWithName(*relationshipName, nullptr).get());
}

void OVObject::discardRole(const String& roleName)
{
    auto relationshipName = roleRelationshipName(roleName);
    auto roleObject = as<OVObject>(valueForKey(*relationshipName));
    if (!roleObject)
        throw InternalInconsistencyException(String::format("Role %@ not assigned!", &roleName));
    if (editingContext_ && editingContext_->deleteObject(*roleObject))
        takeValueForKey(nullptr, relationshipName.get());
}

bool OVObject::upgradeToEntityNamed(const String& entityName, bool force)
{
    SRLog("%@ upgradeToEntityNamed %@", this, &entityName);
    OVModel* model = modelOfObject(*this);
    auto target = model ? model->entityNamed(entityName) : nullptr;
    const bool fits = target && entity_
        && (force ? target->tableEntity() && target->tableEntity() == entity_->tableEntity() : target->isKindOfEntity(entity_.get()));
    if (!fits) {
        SRLog("%@ is no subEntity of %@", &entityName, entity_ ? entity_->name().get() : nullptr);
        return false;
    }
    TXClassDescription* metaClass = target->txclass();
    if (!metaClass)
        return false;
    // The relationship "class" takes the meta class's stored row; a meta class read from a model
    // directory has none, and the object then only changes its entity.
    if (auto* row = as<OVObject>(&metaClass->row()))
        takeValueForKey(row, &"class"_key);
    else
        SRLog("%@: the meta class %@ of %@ has no stored row to refer to", this, metaClass->name(), &entityName);
    setEntity(target.get());
    return true;
}

void OVObject::become(const String& entityName)
{
    if (!entity_ || !editingContext_)
        return;
    for (const auto& subEntity : entity_->subEntities())
        if (subEntity->name() && subEntity->name()->isEqual(&entityName)) {
            editingContext_->upgradeObject(*this, *subEntity);
            return;
        }
}
