/*
 * Adds a member to a relationship or removes it, and keeps the inverse relationships in step. Both
 * methods first run their checks, then register the undo step and change the carrier between
 * willChangeProperty and didChangeProperty. The member's side follows through the helpers, before
 * the carrier when adding and after it when removing. The helpers call the same methods on the
 * other object with forwarding suppressed, which stops the two sides from calling each other
 * without end.
 */
#include "Entavo/Objects/OVObject.h"

#include "Baserik/Errors/SRErrorManager.h"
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

// The one argument of the undo selector: it must name both the key and the member, as the owner is
// the target.
Ref<Dictionary> relationshipUndoDic(const String& key, OVObject& member)
{
    return Dictionary::withEntries({{"key"_s, Ref<Object>(const_cast<String*>(&key))}, {"object"_s, Ref<Object>(&member)}});
}

// The selector names the opposite step: an addition registers the removal, a removal the addition.
// Without an undo manager the change goes ahead and simply cannot be undone.
void registerRelationshipUndo(OVObject& owner, const Selector& selector, const String& key, OVObject& member)
{
    OVEditingContext* context = owner.editingContext();
    if (!context || !context->undoManager())
        return;
    context->undoManager()->registerUndoWithTarget(&owner, selector, relationshipUndoDic(key, member).get());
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
    // With force, belonging to the entity of the destination's table is enough.
    OVEntity* table = destination->tableEntity();
    return table && member.isKindOfEntity(table);
}

// A to-one inverse pointing at another owner: that owner lets the member go first.
void leaveFormerOwner(OVObject& member, const String& inverseName, OVObject& newOwner, const String& key, bool force)
{
    auto formerOwner = as<OVObject>(member.valueForKey(inverseName));
    // Deletion is prevented because the member only changes hands. When it moves from owner A to
    // B, A drops it from its list and clears the inverse, and the caller then sets B.
    if (formerOwner && formerOwner.get() != &newOwner)
        formerOwner->removeObjectFromBothSidesOfRelationshipWithKey(&member, key, true, true, force);
}

// A member that is already held: only its inverse side may need repair.
void repairInverses(OVObject& owner, OVObject& member, const String& key, const OVRelationshipList& inverses,
    bool suppressForwardToInverseRelationship)
{
    for (const auto& inverse : inverses) {
        // The relationship may have inverses meant for other kinds of owners; these are passed
        // over.
        if (!owner.isKindOfEntity(inverse->destinationEntity()))
            continue;
        const Ref<String> inverseName = inverse->name();
        if (inverse->isToMany()) {
            // The member is told to suppress forwarding in turn, so it does not call back to this
            // owner.
            if (!suppressForwardToInverseRelationship)
                member.addObjectToBothSidesOfRelationshipWithKey(&owner, *inverseName, true, false);
            continue;
        }
        if (member.valueForKey(*inverseName).get() == &owner)
            continue;
        leaveFormerOwner(member, *inverseName, owner, key, false);
        member.takeValueForKey(&owner, inverseName.get(), true);
    }
}

// The member's side of a new membership. NO when the member refuses a change; inverses handled
// before the refusal stay changed.
bool joinInverses(OVObject& owner, OVObject& member, const String& key, const OVRelationshipList& inverses,
    bool suppressForwardToInverseRelationship, bool force)
{
    OVEditingContext* context = owner.editingContext();
    for (const auto& inverse : inverses) {
        if (!owner.isKindOfEntity(inverse->destinationEntity()))
            continue;
        const Ref<String> inverseName = inverse->name();
        if (!force && !member.shouldChangeProperty(*inverseName))
            return false;
        if (inverse->isToMany()) {
            if (suppressForwardToInverseRelationship)
                continue;
            // The member needs a context first: adding to its to-many relationship throws without
            // one.
            if (!member.editingContext() && context)
                context->insertObject(member);
            member.addObjectToBothSidesOfRelationshipWithKey(&owner, *inverseName, true, force);
            continue;
        }
        // Order matters: the former owner clears this inverse as it lets go, so the new owner has
        // to be set afterwards.
        leaveFormerOwner(member, *inverseName, owner, key, force);
        if (member.valueForKey(*inverseName).get() != &owner)
            member.takeValueForKey(&owner, inverseName.get(), true, force);
    }
    return true;
}

// The member's side of a membership that ends without deleting the member.
void leaveInverses(OVObject& owner, OVObject& member, const OVRelationshipList& inverses,
    bool suppressForwardToInverseRelationship, bool force)
{
    OVEditingContext* context = owner.editingContext();
    for (const auto& inverse : inverses) {
        const Ref<String> inverseName = inverse->name();
        // A to-one inverse is cleared even when forwarding is suppressed; the flag spares only the
        // to-many ones.
        if (!inverse->isToMany()) {
            member.takeValueForKey(nullptr, inverseName.get(), true, force);
            continue;
        }
        if (suppressForwardToInverseRelationship)
            continue;
        // The context may decide that the owner stays in this list of the member.
        if (context && !context->shallRemoveReferencedObject(owner, member, *inverseName))
            continue;
        member.removeObjectFromBothSidesOfRelationshipWithKey(&owner, *inverseName, true, true, force);
    }
}

// The rights and the custom logic may refuse a deletion; the refusal is reported.
bool deletionAllowed(OVEditingContext* context, OVObject& member, bool force)
{
    // No message means consent, and without a context there is none to ask for.
    Ref<String> message = context ? context->messageForDeletingObject(&member, force) : nullptr;
    if (!message)
        return true;
    SRErrorManager::inputMessage(*message);
    return false;
}

} // namespace

// YES also when the member was held already. An unknown relationship throws, while a derived one,
// a member of the wrong entity or a refused change gives NO. With force the entity test is wider
// and shouldChangeProperty is not asked.
bool OVObject::addObjectToBothSidesOfRelationshipWithKey(
    OVObject* object, const String& key, bool suppressForwardToInverseRelationship, bool force)
{
    const Ref<String> entityName = entity_ ? entity_->name() : nullptr;
    if (!object) {
        SRLog("Cannot add nil to %@::%@", entityName, &key);
        return false;
    }
    // Keeps the member alive while a former owner lets go of it.
    Ref<OVObject> member(object);
    if (isObjectProxy_)
        standInWillAddMember(*member);
    // This comes before the checks, so the member stays in the context even when the membership is
    // refused.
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
            SRLog("relationships %@", entity_->allPropertyNames());
            return false;
        }
        // From here on the ancestor's destination and inverses count, while the carrier, the undo
        // step and the notices keep to the given key.
        relationship = accepting;
    }
    if (!acceptsMember(*relationship, *member, force)) {
        SRLog("%@ can't be added to %@::%@", member, entityName, &key);
        return false;
    }

    const auto inverses = relationship->inverseRelationships();
    const Ref<OVRelationCarrier> carrier(relationCarrierForKey(key));
    // No second entry, undo step or notice for this side, only a look at the inverses.
    if (carrier->containsObject(member.get())) {
        repairInverses(*this, *member, key, inverses, suppressForwardToInverseRelationship);
        return true;
    }
    if (!force && !shouldChangeProperty(key)) {
        SRLog("We should not change the property %@!", &key);
        return false;
    }
    // A to-one relationship replaces its value through takeValueForKey and takes no part in the
    // list steps below.
    if (!relationship->isToMany())
        return takeValueForKey(member.get(), &key, suppressForwardToInverseRelationship, force);
    // The member's side goes first because it can still refuse; this side's list and the undo
    // manager are untouched until then.
    if (!joinInverses(*this, *member, key, inverses, suppressForwardToInverseRelationship, force))
        return false;

    // Only to-many relationships come this far, and the steps below use the context unchecked.
    if (!editingContext_) {
        SRLog("Warning: Please insert object into editingContext before adding objects to ManyToMany relationship!");
        throw InternalInconsistencyException(String::format("%@ <-- insertObject: %@", this, member));
    }
    // For a member that belongs to another context; one without any was inserted at the start.
    if (member->editingContext() != editingContext_.get() && !editingContext_->insertObject(*member)) {
        SRLog("Could not insert %@ into %@", member, editingContext_.get());
        SRLog("Inserting into editinContext failed!");
        return false;
    }

    registerRelationshipUndo(*this, Selector("removeObjectFromRelationsipWithUndoDic:"), key, *member);
    willChangeProperty(&key);
    carrier->addObject(member.get());
    // Only a warning, the member stays: with the limit at 500, the 501st is the first to be
    // logged.
    if (auto* list = as<Array>(carrier->value().get()); list && list->count() > largeToManyCount)
        SRLog("WARNING: Adding %@ to %@::%@ resulted in array with %ld objects!", member, entityName, &key, list->count());
    // The call from the other side comes with forwarding suppressed, so the context hears of the
    // pair from one side only.
    if (!suppressForwardToInverseRelationship && relationship->isFlattened())
        editingContext_->addObjectToFlattenedRelationshipWithKey(*member, key, *this);
    didChangeProperty(&key);
    return true;
}

// Takes the member out of the list and, when the relationship owns its destination and
// preventDeletion is not set, deletes it too. A member that is not held gives NO and changes
// nothing.
bool OVObject::removeObjectFromBothSidesOfRelationshipWithKey(OVObject* object, const String& key,
    bool preventDeletion, bool suppressForwardToInverseRelationship, bool force)
{
    if (!object || !entity_)
        return false;
    Ref<OVRelationship> relationship = entity_->findRelationshipNamed(key);
    if (!relationship)
        return false;
    const Ref<OVRelationCarrier> carrier(relationCarrierForKey(key));
    if (!carrier->containsObject(object))
        return false;
    // The list may hold the last other reference, and the member is still needed after it has
    // left.
    Ref<OVObject> member(object);
    OVEditingContext* context = editingContext_.get();
    if (relationship->isDerived()) {
        // A derived list has no inverse to detach from: leaving it means being deleted.
        if (!context || !deletionAllowed(context, *member, force))
            return false;
        return context->deleteObjectForce(*member, force);
    }
    const auto inverses = relationship->inverseRelationships();
    // Both sides are asked before anything is changed, so a refusal leaves them as they were.
    if (!force) {
        if (!shouldChangeProperty(key))
            return false;
        for (const auto& inverse : inverses) {
            if (!member->shouldChangeProperty(*inverse->name()))
                return false;
        }
    }
    const bool importing = context && context->importingXML();
    const bool deletesMember = relationship->ownsDestination() && !preventDeletion;
    // Asked while the member is still attached. An import does not ask, as it only postpones the
    // deletion.
    if (deletesMember && !importing && !deletionAllowed(context, *member, force))
        return false;

    // Letting go of the member or deleting it may release the last reference to this object, which
    // still has to send didChangeProperty.
    const Ref<OVObject> keepAlive(this);
    registerRelationshipUndo(*this, Selector("addObjectToRelationsipWithUndoDic:"), key, *member);
    willChangeProperty(&key);
    if (!suppressForwardToInverseRelationship && relationship->isFlattened() && context)
        context->removeObjectFromFlattenedRelationshipWithKey(*member, key, *this);
    carrier->removeObject(member.get());

    if (!deletesMember) {
        leaveInverses(*this, *member, inverses, suppressForwardToInverseRelationship, force);
    } else if (importing) {
        // The import may bring the member a new owner; it goes only when none came.
        leaveInverses(*this, *member, inverses, suppressForwardToInverseRelationship, force);
        // Of several inverses the last one is passed on, and nil when there are none.
        Ref<String> backRelKey = inverses.empty() ? nullptr : inverses.back()->name();
        context->postponeDeletionOfObject(member.get(), backRelKey.get());
    } else if (context) {
        // The marker stands for this owner and relationship only while the deletion runs, so
        // adding and removing it must enclose deleteObjectForce.
        const Ref<String> marker = OVEditingContext::deleteRelationshipMarker(*this, *relationship->name());
        context->addDeleteRelationship(*marker);
        context->deleteObjectForce(*member, force);
        context->removeDeleteRelationship(*marker);
    }
    didChangeProperty(&key);
    return true;
}
