#include "Entavo/Objects/OVObject.h"

#include "Baserik/Logging/SRLog.h"
#include "Baserik/Undo/SRUndoManager.h"
#include "Entavo/EditingContexts/OVEditingContext.h"
#include "Entavo/Model/OVEntity.h"
#include "Entavo/Model/OVRelationship.h"
#include "Entavo/Relationships/OVRelationCarrier.h"
#include "Platform/Core/Runtime/Exception.h"

namespace {

// Above this a to-many list is suspicious enough to be logged.
constexpr size_t largeToManyCount = 500;

Ref<Dictionary> relationshipUndoDic(const String& key, OVObject& member)
{
    return Dictionary::withEntries({{"key"_s, Ref<Object>(const_cast<String*>(&key))}, {"object"_s, Ref<Object>(&member)}});
}

void registerRelationshipUndo(OVObject& owner, const char* selector, const String& key, OVObject& member)
{
    OVEditingContext* context = owner.editingContext();
    if (!context || !context->undoManager())
        return;
    context->undoManager()->registerUndoWithTarget(&owner, Selector(selector), relationshipUndoDic(key, member).get());
}

// The relationship, or the nearest ancestor relationship, whose destination the member belongs to.
Ref<OVRelationship> relationshipAcceptingMember(Ref<OVRelationship> relationship, const OVObject& member)
{
    while (relationship && !member.isKindOfEntity(relationship->destinationEntity()))
        relationship = relationship->parentRelationship();
    return relationship;
}

bool acceptsMember(const OVRelationship& relationship, const OVObject& member, bool force)
{
    OVEntity* destination = relationship.destinationEntity();
    if (member.isKindOfEntity(destination))
        return true;
    if (!force || !destination)
        return false;
    OVEntity* table = destination->tableEntity();
    return table && member.isKindOfEntity(table);
}

} // namespace

OVRelationCarrier* OVObject::relationCarrierForKey(const String& key, bool shouldHaveOne)
{
    return relationCarrierForResolution(resolutionForKey(key), key, shouldHaveOne);
}

OVRelationCarrier* OVObject::relationCarrierForResolution(const OVKeyResolution& resolution, const String& key, bool shouldHaveOne)
{
    OVRelationship* relationship = resolution.relationship;
    if (!relationship)
        return nullptr;
    OVRelationCarrier* carrier = carrierInSlot(resolution.carrierSlot);
    if (!carrier) {
        const bool isDerived = relationship->isDerived();
        OVRelationship* root = relationship->rootRelationship();
        Ref<OVRelationCarrier> shared;
        // A to-one relationship shares the carrier of the root relationship it refines.
        if (!relationship->isToMany() && !isDerived && root && root != relationship && root->name()) {
            const OVKeyResolution rootResolution = resolutionForKey(*root->name());
            if (rootResolution.relationship)
                shared = Ref<OVRelationCarrier>(carrierInSlot(rootResolution.carrierSlot));
        }
        if (!shared) {
            shared = make<OVRelationCarrier>(relationship->isToMany(), isDerived);
            if (isDerived && (relationship->isToMany() || !relationship->hasOperands()))
                shared->setShouldNotBeCached(true);
        }
        setCarrierInSlot(resolution.carrierSlot, shared.get());
        carrier = shared.get();
    }
    if (shouldHaveOne && !isInsertedObject_ && editingContext_ && (!carrier->isValid() || carrier->shouldNotBeCached()))
        editingContext_->validateRelationCarrier(*carrier, *this, key);
    return carrier;
}

bool OVObject::isRelationshipFired(const String& key)
{
    const OVKeyResolution resolution = resolutionForKey(key);
    OVRelationCarrier* carrier = resolution.relationship ? carrierInSlot(resolution.carrierSlot) : nullptr;
    return carrier && carrier->isValid();
}

bool OVObject::addObjectToBothSidesOfRelationshipWithKey(
    OVObject* object, const String& key, bool suppressForwardToInverseRelationship, bool force)
{
    const Ref<String> entityName = entity_ ? entity_->name() : nullptr;
    if (!object) {
        SRLog("Cannot add nil to %@::%@", entityName, &key);
        return false;
    }
    Ref<OVObject> member(object);
    if (!member->editingContext() && editingContext_)
        editingContext_->insertObject(*member);

    Ref<OVRelationship> relationship = entity_ ? entity_->findRelationshipNamed(key) : nullptr;
    if (!relationship)
        throw InternalInconsistencyException("relationship != nil");
    if (relationship->isDerived())
        return false;
    if (!force) {
        Ref<OVRelationship> accepting = relationshipAcceptingMember(relationship, *member);
        if (!accepting) {
            SRLog("%@ (%@) has no relationship named %@", this, entityName, &key);
            SRLog("No relationship named %@", &key);
            return false;
        }
        relationship = accepting;
    }
    if (!acceptsMember(*relationship, *member, force)) {
        SRLog("%@ can't be added to %@::%@", member, entityName, &key);
        return false;
    }

    const auto inverses = relationship->inverseRelationships();
    const Ref<OVRelationCarrier> carrier(relationCarrierForKey(key));
    if (carrier->containsObject(member.get())) {
        // Already a member: only the other side may need repair.
        for (const auto& inverse : inverses) {
            if (!isKindOfEntity(inverse->destinationEntity()))
                continue;
            const Ref<String> inverseName = inverse->name();
            if (inverse->isToMany()) {
                if (!suppressForwardToInverseRelationship)
                    member->addObjectToBothSidesOfRelationshipWithKey(this, *inverseName, true, false);
                continue;
            }
            auto formerOwner = as<OVObject>(member->valueForKey(*inverseName));
            if (formerOwner.get() == this)
                continue;
            if (formerOwner)
                formerOwner->removeObjectFromBothSidesOfRelationshipWithKey(member.get(), key, true, true, false);
            member->takeValueForKey(this, inverseName.get(), true);
        }
        return true;
    }

    if (!force && !shouldChangeProperty(key)) {
        SRLog("We should not change the property %@!", &key);
        return false;
    }
    if (!relationship->isToMany())
        return takeValueForKey(member.get(), &key, suppressForwardToInverseRelationship, force);

    for (const auto& inverse : inverses) {
        if (!isKindOfEntity(inverse->destinationEntity()))
            continue;
        const Ref<String> inverseName = inverse->name();
        if (!force && !member->shouldChangeProperty(*inverseName))
            return false;
        if (inverse->isToMany()) {
            if (suppressForwardToInverseRelationship)
                continue;
            if (!member->editingContext() && editingContext_)
                editingContext_->insertObject(*member);
            member->addObjectToBothSidesOfRelationshipWithKey(this, *inverseName, true, force);
            continue;
        }
        auto formerOwner = as<OVObject>(member->valueForKey(*inverseName));
        if (formerOwner && formerOwner.get() != this)
            formerOwner->removeObjectFromBothSidesOfRelationshipWithKey(member.get(), key, true, true, force);
        if (formerOwner.get() != this)
            member->takeValueForKey(this, inverseName.get(), true, force);
    }

    if (!editingContext_) {
        SRLog("Warning: Please insert object into editingContext before adding objects to ManyToMany relationship!");
        throw InternalInconsistencyException(String::format("%@ <-- insertObject: %@", this, member)->utf8());
    }
    if (member->editingContext() != editingContext_.get() && !editingContext_->insertObject(*member)) {
        SRLog("Could not insert %@ into %@", member, editingContext_);
        SRLog("Inserting into editinContext failed!");
        return false;
    }

    registerRelationshipUndo(*this, "removeObjectFromRelationsipWithUndoDic:", key, *member);
    willChangeProperty(&key);
    carrier->addObject(member.get());
    if (auto* list = as<Array>(carrier->value().get()); list && list->count() > largeToManyCount)
        SRLog("WARNING: Adding %@ to %@::%@ resulted in array with %ld objects!", member, entityName, &key, list->count());
    didChangeProperty(&key);
    return true;
}

bool OVObject::removeObjectFromBothSidesOfRelationshipWithKey(OVObject* object, const String& key,
    bool preventDeletion, bool suppressForwardToInverseRelationship, bool force)
{
    (void)preventDeletion; // owned members are detached like any other (no deletion here yet)
    if (!object || !entity_)
        return false;
    Ref<OVRelationship> relationship = entity_->findRelationshipNamed(key);
    if (!relationship)
        return false;
    const Ref<OVRelationCarrier> carrier(relationCarrierForKey(key));
    if (!carrier->containsObject(object))
        return false;
    Ref<OVObject> member(object);
    if (relationship->isDerived()) {
        if (editingContext_)
            editingContext_->deleteObject(*member);
        return true;
    }
    const auto inverses = relationship->inverseRelationships();
    if (!force) {
        if (!shouldChangeProperty(key))
            return false;
        for (const auto& inverse : inverses) {
            if (!member->shouldChangeProperty(*inverse->name()))
                return false;
        }
    }

    const Ref<OVObject> keepAlive(this);
    registerRelationshipUndo(*this, "addObjectToRelationsipWithUndoDic:", key, *member);
    willChangeProperty(&key);
    carrier->removeObject(member.get());
    for (const auto& inverse : inverses) {
        const Ref<String> inverseName = inverse->name();
        if (!inverse->isToMany())
            member->takeValueForKey(nullptr, inverseName.get(), true, force);
        else if (!suppressForwardToInverseRelationship)
            member->removeObjectFromBothSidesOfRelationshipWithKey(this, *inverseName, true, true, force);
    }
    didChangeProperty(&key);
    return true;
}
