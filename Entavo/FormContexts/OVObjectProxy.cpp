#include "Entavo/FormContexts/OVObjectProxy.h"

#include "Baserik/Logging/SRLog.h"
#include "Entavo/ChangePropagation/OVApplicationContext.h"
#include "Entavo/EditingContexts/OVDirectUpdateSuppression.h"
#include "Entavo/EditingContexts/OVEditingContext.h"
#include "Entavo/FormContexts/OVFormContext.h"
#include "Entavo/Model/OVAttribute.h"
#include "Entavo/Model/OVEntity.h"
#include "Entavo/Model/OVRelationship.h"
#include "Entavo/Relationships/OVRelationCarrier.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Runtime/Exception.h"
#include "Platform/Core/Runtime/ScopeGuard.h"
#include "Platform/Core/Values/Null.h"

DEFINE_CLASS(OVObjectProxy, OVObject, (void)c;);

namespace {

// Keeping the null value in place of nil lets a property whose real value was nil still count as
// recorded, so a second change does not record it again.
Ref<Object> nullForNil(Ref<Object> value) { return value ? value : Ref<Object>(Null::null()); }

OVObject* realObjectOf(Object* value)
{
    auto* object = as<OVObject>(value);
    if (!object || !object->isObjectProxy())
        return object;
    return static_cast<OVObjectProxy*>(object)->realObject();
}

// A value of the form in the terms of the application context: stand-ins become their objects.
Ref<Object> realValueOf(Object* value)
{
    // A property the form cleared is held as the null value, while the real object is given nil.
    // Values that are not model objects pass through unchanged.
    if (Null::isNull(value))
        return nullptr;
    if (!as<OVObject>(value))
        return Ref<Object>(value);
    return Ref<Object>(realObjectOf(value));
}

[[noreturn]] void refuseWriteThrough(OVObject& realObject, const String& key, Object* value)
{
    auto reason = String::format("%@ refused %@ for %@ while the form's changes were written", &realObject, descriptionOf(value).get(), &key);
    SRLog("%@", reason);
    throw InternalInconsistencyException(reason);
}

} // namespace

OVObjectProxy::OVObjectProxy() { setObjectProxy(); }

OVObjectProxy::~OVObjectProxy() = default;

Ref<OVObjectProxy> OVObjectProxy::proxyWithObject(OVObject* realObject)
{
    if (!realObject)
        return nullptr;
    auto proxy = make<OVObjectProxy>();
    proxy->initWithEntity(realObject->entity());
    proxy->realObject_ = realObject;
    return proxy;
}

void OVObjectProxy::setRealObject(OVObject* realObject)
{
    realObject_ = realObject;
    if (realObject && realObject->entity() != entity())
        setEntity(realObject->entity());
}

void OVObjectProxy::establishWith(OVObject& realObject)
{
    setRealObject(&realObject);
    setValueDic(*Dictionary::dictionary());
}

Object* OVObjectProxy::valueBehindRow(const String& key)
{
    return realObject_ ? realObject_->storedValueForKey(key) : nullptr;
}

OVFormContext* OVObjectProxy::formContext() const
{
    OVEditingContext* context = editingContext();
    return context && context->isFormContext() ? static_cast<OVFormContext*>(context) : nullptr;
}

Ref<Object> OVObjectProxy::standInValueFor(OVObject& value)
{
    OVFormContext* form = formContext();
    if (value.isObjectProxy() || !form || !value.editingContext() || value.editingContext() != form->applicationContext())
        return Ref<Object>(&value);
    return form->proxyForFetchedObject(&value);
}

void OVObjectProxy::standInDidTakePrimaryKey(Object* primaryKey)
{
    const Ref<String> keyName = entity() ? entity()->primaryKeyAttributeName() : nullptr;
    if (realObject_ && keyName)
        realObject_->takeValueForKey(primaryKey, keyName.get());
}

void OVObjectProxy::standInWillAddMember(OVObject& member)
{
    if (!member.isObjectProxy())
        OVFormContext::refuseObjectOfAnotherContext(member);
}

void OVObjectProxy::standInHasNoIdentity()
{
    if (!realObject_)
        throw InternalInconsistencyException(String::format("Can't generate objectID for %@", this));
}

void OVObjectProxy::willChangeProperty(const String* key)
{
    if (!key)
        return;
    // Each property is recorded once, so the locking check starts from the value at the form's
    // first change. If the real value is 10 and the form sets 12 and then 15, the snapshot stays
    // 10; a real value of 11 at save time is then a conflict. New objects are not recorded.
    if (realObject_ && !OVEditingContext::suppressDirectUpdateActivity() && !isInsertedObject() && entity()) {
        const bool snapshotted = lockingSnapshot_ && lockingSnapshot_->objectForKey(*key);
        Ref<OVAttribute> attribute = snapshotted ? nullptr : entity()->findAttributeNamed(*key);
        if (attribute && attribute->isSnapshotType()) {
            if (!lockingSnapshot_)
                lockingSnapshot_ = MutableDictionary::dictionary();
            lockingSnapshot_->setObjectForKey(nullForNil(realObject_->proposedValueForKey(*key)).get(), *key);
        }
    }
    if (OVEditingContext* context = editingContext())
        context->objectWillChange(*this, key);
}

void OVObjectProxy::didChangeProperty(const String* key)
{
    if (key && entity() && entity()->findRelationshipNamed(*key)) {
        if (!changedRelationships_)
            changedRelationships_ = MutableArray::array();
        // One entry per name is enough, because the write-through copies the relationship's whole
        // present value, not the single steps.
        if (!changedRelationships_->containsObject(key))
            changedRelationships_->addObject(const_cast<String*>(key));
    }
    OVObject::didChangeProperty(key);
}

bool OVObjectProxy::causesProxyLockingFailureWithMessage(Ref<String>* message)
{
    if (!lockingSnapshot_ || !realObject_)
        return false;
    // The real value is compared with the snapshot, not with the form's value, so a conflict is
    // reported even if both forms entered the same new value.
    for (const auto& [key, snapshotValue] : *lockingSnapshot_) {
        auto* property = static_cast<String*>(key.get());
        Ref<Object> realValue = realObject_->valueForKey(*property);
        Ref<OVAttribute> attribute = entity() ? entity()->findAttributeNamed(*property) : nullptr;
        if (leftValueIdenticaltoRightValue(snapshotValue.get(), realValue.get(), attribute.get()))
            continue;
        if (message) {
            OVEditingContext* context = editingContext();
            *message = String::format("Session: %@ Object: %@ propertyName %@ snapValue %@ realValue %@ identical %d",
                context ? context->sessionIdent().get() : nullptr, this, property, snapshotValue.get(), realValue.get(), 0);
        }
        return true;
    }
    return false;
}

void OVObjectProxy::populateChangesToRealObject()
{
    if (!realObject_ || !entity())
        return;
    OVEditingContext* realContext = realObject_->editingContext();
    if (realContext)
        realContext->setPopulatingChangesToRealObject(true);
    // The guard ends populating mode on every way out, including the exception for a refused
    // value; otherwise the shared context would stay in that mode.
    ScopeGuard populating([&] {
        if (realContext)
            realContext->setPopulatingChangesToRealObject(false);
    });
    const Ref<Dictionary> changedValues = rawValueDic().dictionary();
    for (const auto& [name, value] : *changedValues) {
        auto* key = static_cast<String*>(name.get());
        Ref<OVAttribute> attribute = entity()->findAttributeNamed(*key);
        // A primary key needs no copying here, since standInDidTakePrimaryKey already gave it to
        // the real object. Relationship names found in the row are handled after this loop.
        if (!attribute || attribute->isForeignKey() || attribute->isPrimaryKey())
            continue;
        Ref<Object> realValue = realValueOf(value.get());
        // The result is tested for concrete attributes only; for the others no refusal is noticed
        // here.
        if (!attribute->isConcrete()) {
            realObject_->setValueForKey(realValue.get(), *key);
            continue;
        }
        if (!realObject_->takeValueForKey(realValue.get(), key, false))
            refuseWriteThrough(*realObject_, *key, realValue.get());
    }
    if (!changedRelationships_)
        return;
    for (const Ref<Array> names = Array::withElements(changedRelationships_->elements()); const auto& name : *names)
        if (Ref<OVRelationship> relationship = entity()->findRelationshipNamed(*static_cast<String*>(name.get())))
            populateRelationship(*relationship);
}

void OVObjectProxy::populateRelationship(OVRelationship& relationship)
{
    const Ref<String> key = relationship.name();
    if (relationship.isDerived() || (relationship.isToMany() && relationship.isFlattened() && relationship.isBackRelationship()))
        return;
    Ref<Object> value = valueForKey(*key);
    if (relationship.isToMany()) {
        populateToManyRelationship(relationship, as<Array>(value.get()));
        return;
    }
    Ref<Object> realValue = realValueOf(value.get());
    if (!realObject_->takeValueForKey(realValue.get(), key.get(), false))
        refuseWriteThrough(*realObject_, *key, realValue.get());
}

// The real list becomes the real objects of the form's list; the members the form took out leave
// on both sides, and an owned one is deleted by the application context's save.
void OVObjectProxy::populateToManyRelationship(OVRelationship& relationship, const Array* proxies)
{
    // If the form's list is P1, P3 and the real list R1, R2, then kept becomes R1, R3 and removed
    // becomes R2. R2 is taken off both sides, and marked for deletion if the relationship owns it,
    // before the real list is set to R1, R3.
    const Ref<String> key = relationship.name();
    auto* formContext = static_cast<OVFormContext*>(editingContext());
    auto kept = MutableArray::array();
    for (const Ref<Array> members = proxies ? Array::withElements(proxies->elements()) : Array::array(); const auto& member : *members) {
        auto* proxy = as<OVObject>(member.get());
        if (!proxy)
            continue;
        if (formContext && !formContext->isValidObject(*proxy)) {
            removeObjectFromRelationCarrierForKey(proxy, *key);
            continue;
        }
        if (OVObject* real = realObjectOf(proxy))
            kept->addObject(real);
    }
    // A null list from the form leaves kept empty, so every present member counts as removed.
    Ref<Object> current = realObject_->valueForKey(*key);
    auto removed = MutableArray::array();
    if (auto* currentList = as<Array>(current.get()))
        for (const auto& member : *currentList)
            if (kept->indexOfObjectIdenticalTo(member.get()) == NotFound)
                removed->addObject(member.get());
    OVEditingContext* realContext = realObject_->editingContext();
    if (!removed->isEmpty()) {
        realObject_->removeObjectsFromBothSidesOfRelationshipWithKey(removed.get(), *key, true, false, false);
        if (relationship.ownsDestination() && realContext)
            realContext->addObjectsToBeDeletedBeforeSave(*removed);
    }
    if (!realObject_->setObjectsForRelationshipWithKey(kept.get(), *key, false))
        refuseWriteThrough(*realObject_, *key, kept.get());
    // An object kept here must survive the save even if another list marked it for deletion
    // earlier, as when an owned object moves to a new owner.
    if (realContext)
        realContext->removeObjectsToBeDeletedBeforeSave(*kept);
}

// The relationship names have to go with the row, or the next write-through would copy those
// relationships again. The locking snapshot is not reset here.
void OVObjectProxy::invalidate()
{
    setValueDic(*Dictionary::dictionary());
    changedRelationships_ = nullptr;
    OVObject::invalidate();
    if (realObject_)
        realObject_->invalidate();
}

void OVObjectProxy::invalidateRelationForKey(const String& key)
{
    OVObject::invalidateRelationForKey(key);
    if (realObject_)
        realObject_->invalidateRelationForKey(key);
}

void OVObjectProxy::invalidateRelationDics()
{
    OVObject::invalidateRelationDics();
    if (realObject_)
        realObject_->invalidateRelationDics();
}

// After this, the next change of a property records the real value of that moment as the new basis
// for the locking check.
void OVObjectProxy::clearProxySnapshot()
{
    lockingSnapshot_ = nullptr;
    clearSnapshotDic();
}
