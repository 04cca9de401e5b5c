/*
 * Finds, makes, fills and invalidates the carriers that hold an object's relationship values, each
 * kept in the slot its key resolves to. A lookup reads the slot and, on a miss, takes over the
 * carrier of the root relationship or makes a new one, then stores it in the slot. A refining
 * to-one relationship and its root can therefore point at one carrier, and a change made through
 * either name shows under both. Fetch results arrive through the validate methods; the invalidate
 * methods mark carriers stale, so that a later lookup with shouldHaveOne can send them to the
 * editing context again.
 */
#include "Entavo/Objects/OVObject.h"

#include "Baserik/Logging/SRLog.h"
#include "Entavo/EditingContexts/OVEditingContext.h"
#include "Entavo/Model/OVEntity.h"
#include "Entavo/Model/OVRelationship.h"
#include "Entavo/Relationships/OVRelationCarrier.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Values/Null.h"

OVRelationCarrier* OVObject::relationCarrierForKey(const String& key, bool shouldHaveOne)
{
    // A copy: finding the carrier may resolve other keys.
    const OVKeyResolution resolution = resolutionForKey(key);
    return relationCarrierForResolution(resolution, key, shouldHaveOne);
}

// A to-one relationship shares the carrier of the root relationship it refines.
OVRelationship* OVObject::sharedRootRelationship(OVRelationship& relationship)
{
    OVRelationship* root = relationship.rootRelationship();
    // A relationship that is its own root must not count as refining: relationCarrierForResolution
    // would look up the same key again without end. The name is checked here because callers
    // dereference it.
    const bool refines = !relationship.isToMany() && !relationship.isDerived() && root && root != &relationship && root->name();
    return refines ? root : nullptr;
}

// Never makes a carrier. When the slot is still empty, the root's slot is tried too, since the
// carrier may have been made under that name only.
OVRelationCarrier* OVObject::existingRelationCarrier(const String& key)
{
    const OVKeyResolution resolution = resolutionForKey(key);
    if (!resolution.relationship)
        return nullptr;
    if (OVRelationCarrier* carrier = carrierInSlot(resolution.carrierSlot))
        return carrier;
    OVRelationship* root = sharedRootRelationship(*resolution.relationship);
    return root ? existingRelationCarrier(*root->name()) : nullptr;
}

OVRelationCarrier* OVObject::relationCarrierForResolution(const OVKeyResolution& resolution, const String& key, bool shouldHaveOne)
{
    OVRelationship* relationship = resolution.relationship;
    if (!relationship)
        return nullptr;
    OVRelationCarrier* carrier = carrierInSlot(resolution.carrierSlot);
    if (!carrier) {
        const bool isDerived = relationship->isDerived();
        Ref<OVRelationCarrier> shared;
        if (OVRelationship* root = sharedRootRelationship(*relationship)) {
            const OVKeyResolution rootResolution = resolutionForKey(*root->name());
            // Passing false keeps the root lookup from starting a validation; if one is wanted, it
            // runs once at the end, under the key the caller asked for.
            if (rootResolution.relationship)
                shared = Ref<OVRelationCarrier>(relationCarrierForResolution(rootResolution, *root->name(), false));
        }
        if (!shared) {
            shared = make<OVRelationCarrier>(relationship->isToMany(), isDerived);
            // setFetchIdent reaches only carriers that exist at the time, so a new one has to pick
            // up the current ident here.
            shared->setFetchIdent(fetchIdent_);
            // Such a carrier is validated again on every lookup with shouldHaveOne, even while it
            // is valid.
            if (isDerived && (relationship->isToMany() || !relationship->hasOperands()))
                shared->setShouldNotBeCached(true);
        }
        // The slot must hold the carrier before the block ends, because shared releases its
        // reference there and only a raw pointer goes on.
        setCarrierInSlot(resolution.carrierSlot, shared.get());
        carrier = shared.get();
    }
    // Inserted objects and objects without a context get the carrier as it is, possibly invalid.
    if (shouldHaveOne && !isInsertedObject_ && editingContext_ && (!carrier->isValid() || carrier->shouldNotBeCached()))
        editingContext_->validateRelationCarrier(*carrier, *this, key);
    return carrier;
}

// Makes no carrier and starts no fetch; an empty slot counts as not fired.
bool OVObject::isRelationshipFired(const String& key)
{
    const OVKeyResolution resolution = resolutionForKey(key);
    OVRelationCarrier* carrier = resolution.relationship ? carrierInSlot(resolution.carrierSlot) : nullptr;
    return carrier && carrier->isValid();
}

// The carriers hand fetch results to their members; the same operation answers by name.
DEFINE_CATEGORY(OVObject, RelationCarriers, c.adopts<OVRelationCarrierMember>(););

void OVObject::validateRelationCarrierForKey(const String* key, Object* value)
{
    if (!key)
        return;
    // With true, an invalid carrier would go to the context for validation before the value in
    // hand is stored.
    OVRelationCarrier* carrier = relationCarrierForKey(*key, false);
    if (!carrier) {
        SRLog("%@ was asked to validateRelationCarrierForKey %@ but found no such  relationship", this, key);
        return;
    }
    if (!carrier->isToMany()) {
        carrier->setValue(nilForNull(value));
        return;
    }
    auto* members = as<Array>(value);
    Ref<OVRelationship> relationship = entity_->findRelationshipNamed(*key);
    Ref<OVRelationship> inverse = relationship ? relationship->inverseRelationship() : nullptr;
    // Only a to-one inverse gives a back key; for a many-to-many relationship or a missing inverse
    // it stays null.
    Ref<String> backKey = inverse && !inverse->isToMany() ? inverse->name() : nullptr;
    // A value that is no array, nil included, is stored as an empty list.
    carrier->setFetchResult(members ? *members : *Array::array(), this, backKey.get());
}

void OVObject::validateRelationCarrierWithValue(const Array& fetchResult, const String& key)
{
    if (OVRelationCarrier* carrier = relationCarrierForKey(key, false))
        carrier->setFetchResult(fetchResult, this, nullptr);
}

void OVObject::setFetchIdent(uint32_t fetchIdent)
{
    fetchIdent_ = fetchIdent;
    for (uint32_t slot = 0; slot < carriers_.size(); ++slot)
        if (OVRelationCarrier* carrier = carrierInSlot(slot))
            carrier->setFetchIdent(fetchIdent);
}

void OVObject::invalidateRelationForKey(const String& key)
{
    // A carrier not made yet is invalid already.
    if (OVRelationCarrier* carrier = existingRelationCarrier(key))
        carrier->invalidate();
}

void OVObject::invalidateRelationsForKeys(const Array& keys)
{
    SRLog("invalidateRelationsForKeys %@ of %@", &keys, this);
    for (const auto& element : keys) {
        auto* key = as<String>(element.get());
        if (!key)
            continue;
        // The two notifications must enclose the invalidation, so that the first goes out while
        // the carrier still has its old state.
        willChangeProperty(key);
        invalidateRelationForKey(*key);
        didChangeProperty(key);
    }
}

void OVObject::invalidateRelationDics()
{
    // Carriers stay in their slots and are only marked invalid, so a root and its refinements go
    // on sharing one.
    for (uint32_t slot = 0; slot < carriers_.size(); ++slot) {
        if (OVRelationCarrier* carrier = carrierInSlot(slot))
            carrier->invalidate();
    }
    if (side_) {
        side_->remoteObjectCarriers = nullptr;
        side_->transientValues = nullptr;
    }
}

// One-to-many lists whose members are being imported right now are complete without a fetch: the
// import brings every member along.
void OVObject::validateToManyRelations()
{
    const Ref<Array> importing = editingContext_ ? editingContext_->entityNamesCurrentlyBeingImported() : nullptr;
    if (!importing || !entity_)
        return;
    for (const auto& relationship : entity_->allRelationships()) {
        Ref<OVRelationship> inverse = relationship->inverseRelationship();
        OVEntity* destination = relationship->destinationEntity();
        // A to-many relationship without an inverse passes this test; many-to-many ones and those
        // leading to help entities do not.
        if (!relationship->isToMany() || (inverse && inverse->isToMany()) || !destination || destination->isHelpEntity())
            continue;
        if (!destination->name() || !importing->containsObject(destination->name().get()))
            continue;
        // Makes the carrier if there is none yet, without a fetch, and marks it valid with the
        // members it has.
        if (OVRelationCarrier* carrier = relationCarrierForKey(*relationship->name(), false))
            carrier->validate();
    }
}

// A key that resolves to no relationship has no carrier, and the call then does nothing.
void OVObject::addObjectToRelationCarrierForKey(OVObject* object, const String& key)
{
    if (OVRelationCarrier* carrier = relationCarrierForKey(key))
        carrier->addObject(object);
}

void OVObject::removeObjectFromRelationCarrierForKey(OVObject* object, const String& key)
{
    if (OVRelationCarrier* carrier = relationCarrierForKey(key))
        carrier->removeObject(object);
}
