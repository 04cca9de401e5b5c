/*
 * Keeps derived attributes and relationships in step with what they are computed from.
 * Invalidations by name, by prefix or of all properties end in invalidateDerivedProperty, which
 * resets the relation carrier if the key has one. Otherwise it drops the attribute's mark in
 * validDerivedAttributes and, if asked, computes the value again through the entity's custom
 * instance. A name in that shared list means that the value in valueDic is current. A change found
 * in an uncached attribute or a relationship is announced with willChangeProperty and
 * didChangeProperty.
 */
#include "Entavo/Objects/OVObject.h"

#include "Baserik/Logging/SRLog.h"
#include "Entavo/EditingContexts/OVEditingContext.h"
#include "Entavo/MetaModel/TXClassDescription.h"
#include "Entavo/MetaModel/TXPropertyDescription.h"
#include "Entavo/Model/OVEntity.h"
#include "Entavo/Objects/OVCustomClassProtocol.h"
#include "Entavo/Relationships/OVRelationCarrier.h"
#include "Platform/Core/Values/Null.h"

namespace {

// Raises the context's invalidation depth for the scope, so revalidations meanwhile report changes.
class InvalidationDepth {
public:
    explicit InvalidationDepth(OVEditingContext* context) : context_(context)
    {
        if (context_)
            context_->increaseInvalidationDepthCounter();
    }
    ~InvalidationDepth()
    {
        if (context_)
            context_->decreaseInvalidationDepthCounter();
    }
    InvalidationDepth(const InvalidationDepth&) = delete;
    InvalidationDepth& operator=(const InvalidationDepth&) = delete;

private:
    // Held by reference so that the context is still there when the destructor lowers the counter.
    Ref<OVEditingContext> context_;
};

// A to-one value changed when it is another object; a to-many value when the lists differ.
bool relationshipValueChanged(const Object* before, const Object* after, bool isToMany)
{
    if (!isToMany)
        return before != after;
    auto* oldList = dynamic_cast<const Array*>(before);
    // A null earlier value counts as unchanged, whatever the new list holds.
    return oldList && !oldList->isEqual(after);
}

} // namespace

void OVObject::invalidateDerivedProperty(Object* property, bool validate)
{
    auto* metaProperty = propertyDescriptionOf(property);
    if (!metaProperty) {
        SRLog("Warning: %s called with %@", "invalidateDerivedProperty:validate:", property);
        return;
    }
    // Custom code and change notifications run below; this reference keeps the object alive until
    // the method returns.
    const Ref<OVObject> keepAlive(this);
    InvalidationDepth depth(editingContext_.get());
    const Ref<String> key = metaProperty->name();
    if (!key)
        return;
    const bool deleting = isBeingDeleted();

    OVRelationCarrier* carrier = relationCarrierForKey(*key, false);
    if (!carrier) {
        // Without its mark the attribute is computed again at the next unforced validation, even
        // when nothing is computed now.
        if (side_ && side_->validDerivedAttributes)
            side_->validDerivedAttributes->removeObject(key.get());
        if (!validate || deleting)
            return;
        if (metaProperty->isCached()) {
            if (editingContext_)
                editingContext_->registerValidationOfProperty(*key, *this);
            OVCustomClassProtocol* instance = entityCustomInstance();
            takeValueForKeyForce(instance ? instance->valueForKey(*key, *this).get() : nullptr, key.get(), true);
            return;
        }
        // Forced, so it computes whether or not the mark is there, and returns true only when the
        // value differs from the row's.
        if (validateUncachedDerivedAttributeNamed(*key, true)) {
            valueForKey(*key);
            willChangeProperty(key.get());
            if (editingContext_)
                editingContext_->registerUpdateOfNonCachedDerivedProperty(*key, *this);
            didChangeProperty(key.get());
        }
        return;
    }

    if (deleting)
        return;
    Ref<Object> before = carrier->value();
    // The copy keeps the old members apart from the carrier's own list, which could otherwise
    // change under the comparison below.
    if (carrier->isToMany() && before)
        before = before->copy();
    carrier->invalidate();
    // Looked up again after the reset, this time with the caller's validate flag, because the
    // comparison needs the new value.
    carrier = relationCarrierForKey(*key, validate);
    if (validate && relationshipValueChanged(before.get(), carrier->value().get(), carrier->isToMany())) {
        willChangeProperty(key.get());
        didChangeProperty(key.get());
    }
}

void OVObject::invalidateDerivedPropertyNamed(const String& name, bool validate)
{
    TXClassDescription* metaClass = txclass();
    TXPropertyDescription* property = metaClass ? metaClass->propertyNamed(name) : nullptr;
    if (!property) {
        SRLog("invalidateDerivedPropertyNamed %@::%@ failed", entity_ ? entity_->name() : nullptr, &name);
        return;
    }
    invalidateDerivedProperty(&property->row(), validate);
}

void OVObject::invalidateDerivedProperties()
{
    TXClassDescription* metaClass = txclass();
    if (!metaClass)
        return;
    if (Ref<Array> properties = metaClass->allDerivedProperties()) {
        for (const auto& property : *properties)
            invalidateDerivedProperty(property.get());
    }
}

void OVObject::invalidateDerivedPropertiesDependingOnOperandWithPrefix(const String& prefix)
{
    TXClassDescription* metaClass = txclass();
    if (!metaClass)
        return;
    if (Ref<Array> properties = metaClass->propertiesToBeInvalidatedForOperandPrefix(prefix, this)) {
        for (const auto& property : *properties)
            invalidateDerivedProperty(property.get());
    }
}

void OVObject::invalidateDerivedAttributes()
{
    if (side_ && side_->validDerivedAttributes)
        side_->validDerivedAttributes->removeAllObjects();
}

// Computes an uncached derived attribute, stores it in valueDic and marks it valid. The result
// says whether to report a change, not whether anything was computed. With 5 in the row and 7
// computed, a forced call returns true; with 5 computed it returns false, though valueDic and the
// mark are set all the same.
bool OVObject::validateUncachedDerivedAttributeNamed(const String& name, bool force)
{
    auto& validDerivedAttributes = sideParts().validDerivedAttributes;
    if (!validDerivedAttributes)
        validDerivedAttributes = make<MutableArray>();
    if (!force && validDerivedAttributes->containsObject(&name))
        return false;
    // The comparison is with the row's value, not with the previous entry in valueDic, and a
    // stored Null counts as null.
    Ref<Object> stored(nilForNull(rowValueForKey(name)));
    OVCustomClassProtocol* instance = entityCustomInstance();
    Ref<Object> computed = instance ? instance->valueForKey(name, *this) : nullptr;
    valueDic().setObjectForKey(computed ? computed.get() : Null::null(), name);
    if (!validDerivedAttributes->containsObject(&name))
        validDerivedAttributes->addObject(const_cast<String*>(&name));
    // An unforced call reports a difference only while the context is invalidating.
    const bool reportable = force || (editingContext_ && editingContext_->currentlyInvalidating());
    return reportable && !::isEqual(stored, computed);
}

void OVObject::updateCachedDerivedProperties(bool includeUncached)
{
    TXClassDescription* metaClass = txclass();
    Ref<Array> properties = metaClass ? metaClass->allDerivedProperties() : nullptr;
    SRLog("updateCachedDerivedProperties... %@ %ld", this, properties ? static_cast<long>(properties->count()) : 0L);
    // The returned carriers are dropped; the lookup comes before the loop below, where
    // invalidateDerivedProperty picks its branch by whether a carrier is found.
    if (entity_) {
        for (const auto& relationship : entity_->allRelationships())
            relationCarrierForKey(*relationship->name());
    }
    if (properties) {
        for (const auto& element : *properties) {
            auto* property = propertyDescriptionOf(element.get());
            if (!property || (!includeUncached && !property->isCached()))
                continue;
            SRLog("Invalidating %@::%@", entity_ ? entity_->name() : nullptr, property->name());
            invalidateDerivedProperty(element.get());
        }
    }
    SRLog("done");
}

void OVObject::recalculateAllDerivedNonCachedProperties()
{
    // Clearing the marks first means that none of the attributes read below still counts as valid.
    invalidateDerivedAttributes();
    if (!entity_)
        return;
    for (const auto& attribute : entity_->allAttributes()) {
        if (!attribute->isConcrete())
            valueForKey(*attribute->name());
    }
}

// Nothing registers postponed validations, so the lists stay empty; emptying them keeps the
// object's state clean for callers that send this at the end of a pass.
void OVObject::performPostponeHandling()
{
    if (!side_)
        return;
    if (auto& postponed = side_->postponedPropertyUpdates) {
        // The list is copied and emptied before the loop, so an entry added meanwhile neither
        // disturbs the walk nor gets lost; it waits for the next call.
        const Ref<Array> pending = as<Array>(postponed->copy());
        postponed->removeAllObjects();
        for (const auto& property : *pending)
            invalidateDerivedProperty(property.get());
    }
    if (side_->alreadyUpdatedProperties)
        side_->alreadyUpdatedProperties->removeAllObjects();
}
