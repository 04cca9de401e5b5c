// Whether an object may be deleted: the deletion check that walks cascade and deny
// relationships, the deletion markers of the relationships being walked, and the submissions
// that go with a deleted object.

#include "Entavo/EditingContexts/OVEditingContext.h"

#include "Baserik/Errors/SRErrorManager.h"
#include "Baserik/Logging/SRLog.h"
#include "Entavo/EditingContexts/OVDirectUpdateSuppression.h"
#include "Entavo/Identities/OVObjectID.h"
#include "Entavo/Model/OVEntity.h"
#include "Entavo/Model/OVModel.h"
#include "Entavo/Model/OVRelationship.h"
#include "Entavo/Objects/OVObject.h"
#include "Entavo/Objects/OVRuleConditions.h"
#include "Entavo/Relationships/OVRelationCarrier.h"
#include "Platform/Core/Runtime/Exception.h"
#include "Platform/Core/Runtime/ScopeGuard.h"
#include "Platform/Core/Threads/MainThread.h"
#include "Platform/Core/Values/Null.h"
#include "Platform/Core/Values/Number.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

// Shared filter of the deletion check, of the rule application and of the release of a leaving
// object, so the three agree on which relationships count. A relationship without a destination
// entity still passes, because the view test applies just when there is one.
bool OVEditingContext::isWalkedByDeletion(const OVRelationship& relationship)
{
    const OVEntity* destination = relationship.destinationEntity();
    return !relationship.isFlattened() && !(destination && destination->isViewEntity());
}

// Gives to-one and to-many values the same shape: a list yields its elements, a single value
// yields a list of one, and nil or Null yields an empty list. The result is a copy, so callers may
// change the relationship while they iterate.
Array::Elements OVEditingContext::destinationObjects(OVObject& object, const String& key)
{
    auto value = nilForNull(object.valueForKey(key));
    if (auto* members = as<Array>(value.get()))
        return members->elements();
    return value ? Array::Elements {value} : Array::Elements {};
}

bool OVEditingContext::shouldDeleteObject(OVObject& object)
{
    // With deleting switched off, an object that is still newly inserted may go on to the object's
    // own check; others are refused here.
    if (!isDeleteEnabled() && !isInsertedObject(object))
        return false;
    return object.shouldDelete();
}

// The answer is all or nothing: one object that declines refuses the whole array. Elements that
// are not an OVObject have no say.
bool OVEditingContext::shouldDeleteObjects(const Array& objects)
{
    if (!isDeleteEnabled() && !isInsertedObjects(objects))
        return false;
    for (const auto& element : objects) {
        auto* object = as<OVObject>(element.get());
        if (object && !object->shouldDelete())
            return false;
    }
    return true;
}

// Builds the text that stands for one relationship of one object. With the object at address 4096
// and its relationship at 8192 the marker is "4096_8192"; when the entity has no relationship of
// that name, the name itself takes the second place.
Ref<String> OVEditingContext::deleteRelationshipMarker(OVObject& object, const String& relationshipName)
{
    // Both live while the walk holds the marker, so their addresses tell every pair apart; the
    // whole address is written, as its low half alone may repeat. The relationship is the one the
    // object's entity answers for the name, so that the walk from the other side (which finds it
    // by name too) meets the same marker.
    const OVEntity* entity = object.entity();
    const Ref<OVRelationship> relationship = entity ? entity->findRelationshipNamed(relationshipName) : nullptr;
    const std::string objectPart = std::to_string(reinterpret_cast<std::uintptr_t>(&object)) + "_";
    if (!relationship)
        return String::withUTF8(objectPart + relationshipName.utf8());
    return String::withUTF8(objectPart + std::to_string(reinterpret_cast<std::uintptr_t>(relationship.get())));
}

void OVEditingContext::addDeleteRelationship(const String& marker)
{
    deleteRelationships_->addObject(const_cast<String*>(&marker));
}

void OVEditingContext::removeDeleteRelationship(const String& marker)
{
    // The lookup has to compare text, not identity, since cameAlongInverse builds a new string for
    // the same pair. One entry is taken out per call, so an equal marker added by an outer step
    // stays.
    const auto index = deleteRelationships_->indexOfObject(&marker);
    if (index != NotFound)
        deleteRelationships_->removeObjectAtIndex(index);
}

bool OVEditingContext::hasDeleteRelationship(const String& marker) const
{
    return deleteRelationships_->containsObject(&marker);
}

// Returns the reason why the object can't be deleted, or nullptr when nothing stands against it.
// It calls itself for cascade destinations and hands the first refusal up unchanged. Force skips
// shouldDelete and validateForDelete, but not the context test or the deny rule.
Ref<String> OVEditingContext::messageForDeletingObject(OVObject* object, bool force)
{
    // A cascade destination that is not an OVObject arrives here as null and raises no objection.
    if (!object)
        return nullptr;
    if (!force && !shouldDeleteObject(*object))
        return ruleMessage(17, {});
    if (deletedObjects_->containsObject(object))
        return nullptr;
    if (!force) {
        if (auto refusal = object->validateForDelete())
            return Ref<String>(const_cast<String*>(&refusal->reason()));
    }
    // An object that belongs to another context is refused even under force, while one without a
    // context passes with no message and its relationships are not walked.
    if (object->editingContext() != this) {
        if (!object->editingContext())
            return nullptr;
        return String::format("%@ does not know %@ (%@)", this, object, object->editingContext());
    }
    // Ends cycles. If A cascades to B and B back to A, the second visit finds A on the stack and
    // returns no message, leaving the verdict to the first visit.
    if (deleteMessageObjectStack_->containsObject(object))
        return nullptr;

    Ref<OVObject> deleted(object);
    deleteMessageObjectStack_->addObject(object);
    // Takes the object off again on every way out, including the early returns with a message.
    // Without that, a later check of the same object would end at the stack test and miss its
    // refusals.
    ScopeGuard popObject([&] { deleteMessageObjectStack_->removeObjectAtIndex(deleteMessageObjectStack_->indexOfObjectIdenticalTo(deleted.get())); });
    OVEntity* entity = object->entity();
    for (const auto& relationship : entity ? entity->allRelationships() : OVRelationshipList {}) {
        if (!isWalkedByDeletion(*relationship))
            continue;
        const Ref<String> name = relationship->name();
        // Skips the way back to the object the walk came from; otherwise a deny rule on the
        // child's to-one side would count its parent and block the parent's own cascade.
        if (cameAlongInverse(*object, *relationship))
            continue;
        const auto marker = deleteRelationshipMarker(*object, *name);
        // The marker must be listed before the recursion below, because the destinations look for
        // it to recognise the side they were reached from.
        addDeleteRelationship(*marker);
        ScopeGuard removeMarker([&] { removeDeleteRelationship(*marker); });
        const auto destinations = destinationObjects(*object, *name);
        if (relationship->deleteRule() == OVRelationship::DeleteRuleCascade) {
            for (const auto& destination : destinations) {
                auto* target = as<OVObject>(destination.get());
                if (target == object)
                    continue;
                if (auto message = messageForDeletingObject(target, force))
                    return message;
            }
        } else if (relationship->deleteRule() == OVRelationship::DeleteRuleDeny && !destinations.empty()) {
            // A deny rule refuses as soon as one destination exists, and the message carries the
            // count: three destinations give entity, relationship name and 3. Destinations that
            // the same cascade would delete are counted too.
            return ruleMessage(22, {entity->name().get(), name.get(), static_cast<long long>(destinations.size())});
        }
    }
    return nullptr;
}

// Tells whether the walk reached the object through the other side of this to-one relationship. If
// a parent with key 7 is walking its to-many side, the child's foreign key 7 leads to that parent,
// and the parent's marker for the inverse is found in the list.
bool OVEditingContext::cameAlongInverse(OVObject& object, const OVRelationship& relationship)
{
    auto inverse = relationship.inverseRelationship();
    OVEntity* destination = relationship.destinationEntity();
    auto source = relationship.sourceAttribute();
    // The test works from a foreign key, so a to-many relationship, or one without inverse,
    // destination or source attribute, counts as not walked yet.
    if (!inverse || relationship.isToMany() || !destination || !source)
        return false;
    // Reads the key attribute instead of the relationship, so the relationship's own value is not
    // asked for. An empty or non-numeric key means there is no object to have come from.
    auto key = as<Number>(nilForNull(object.valueForKey(*source->name())));
    if (!key)
        return false;
    auto referenced = objectForObjectIDFetch(*OVObjectID::objectIDWithEntity(destination, key->unsignedIntValue()), false);
    return referenced && hasDeleteRelationship(*deleteRelationshipMarker(*referenced, *inverse->name()));
}

void OVEditingContext::deleteSubmissionsOfObject(OVObject& object)
{
    const auto entityName = "TXSubmission"_s;
    auto primaryKey = object.primaryKey();
    // Does nothing for objects without a txclass or a primary key, or when the model lacks the
    // submission entity, so models without submissions can use the same deletion path.
    if (!object.txclass() || !primaryKey || !entityNamed(*entityName, false))
        return;
    auto submissions = objectsForEntityName(*entityName, "targetId"_s.get(), primaryKey.get());
    if (!submissions || submissions->isEmpty())
        return;
    SRLog("Deleting %d submissions ...", static_cast<long long>(submissions->count()));
    deleteObjects(*submissions);
}

// Carries out the rules that messageForDeletingObject checked. Cascade deletes the destinations
// and nullify detaches them; deny needs no work here, as the check has already refused when
// destinations existed. False means that a cascaded deletion was refused.
bool OVEditingContext::applyDeleteRules(OVObject& object, bool force)
{
    OVEntity* entity = object.entity();
    for (const auto& relationship : entity ? entity->allRelationships() : OVRelationshipList {}) {
        if (!isWalkedByDeletion(*relationship) || cameAlongInverse(object, *relationship))
            continue;
        const Ref<String> name = relationship->name();
        const auto marker = deleteRelationshipMarker(object, *name);
        // As in the check, the marker stays listed while the destinations are deleted, so a child
        // does not turn back to its parent through the inverse.
        addDeleteRelationship(*marker);
        ScopeGuard removeMarker([&] { removeDeleteRelationship(*marker); });
        if (relationship->deleteRule() == OVRelationship::DeleteRuleCascade) {
            // Every destination goes, also when the relationship does not own it.
            for (const auto& element : destinationObjects(object, *name)) {
                auto* target = as<OVObject>(element.get());
                if (target && target != &object && !deleteObjectForce(*target, force))
                    return false;
            }
            continue;
        }
        if (relationship->deleteRule() != OVRelationship::DeleteRuleNullify)
            continue;
        if (relationship->isToMany()) {
            // Iterates over the copy that destinationObjects returns, since each call takes a
            // member out of the relationship.
            for (const auto& element : destinationObjects(object, *name))
                object.removeObjectFromBothSidesOfRelationshipWithKey(as<OVObject>(element.get()), *name, true, false, true);
            continue;
        }
        auto inverse = relationship->inverseRelationship();
        auto owner = as<OVObject>(nilForNull(object.valueForKey(*name)));
        // For a to-one relationship the removal starts at the owner and uses the inverse name.
        // Without an inverse or a referenced object there is nothing to undo.
        if (inverse && owner && shallRemoveReferencedObject(object, *owner, *inverse->name()))
            owner->removeObjectFromBothSidesOfRelationshipWithKey(&object, *inverse->name(), true, false, false);
    }
    return true;
}

// Runs one deletion in a fixed order: check, delete rules, recording, submissions, editors. True
// also covers an object that is already deleted or is being deleted; false means a refusal, in
// which case this object is neither recorded nor announced.
bool OVEditingContext::deleteObjectByRules(OVObject& object, bool force)
{
    // The deletion check walks the whole cascade first, so a refusal anywhere in it changes nothing.
    Ref<OVObject> deleted(&object);
    // A cascade that comes back to an object whose deletion is under way ends there.
    if (isObjectBeingDeleted(object))
        return true;
    if (auto message = messageForDeletingObject(&object, force)) {
        SRErrorManager::inputMessage(*message);
        return false;
    }
    if (isDeletedObject(object))
        return true;
    {
        setDeleting(true);
        objectsCurrentlyBeingDeleted_->addObject(&object);
        // Clears the state on the failure path as well, so a refused cascade doesn't leave the
        // object listed as being deleted.
        ScopeGuard endDeleting([&] {
            objectsCurrentlyBeingDeleted_->removeObjectAtIndex(objectsCurrentlyBeingDeleted_->indexOfObjectIdenticalTo(&object));
            setDeleting(false);
        });
        if (!applyDeleteRules(object, force))
            return false;
        recordDeletion(object);
        deleteSubmissionsOfObject(object);
        tellEditors(&OVEditingContextEditor::editingContextDidDeleteObject, &object);
    }
    // The inner block has closed, so endDeleting has run and this deletion's own setDeleting(true)
    // no longer holds back the notification.
    if (!isDeleting() && object.entity())
        notifyObserversAboutChangesForEntity(*object.entity());
    return true;
}

void OVEditingContext::recordDeletion(OVObject& object)
{
    // An object that suppresses its deletion is left out of deletedObjects_, yet the caller still
    // handles its submissions and tells the editors.
    if (!object.suppressDeletion())
        deletedObjects_->addObject(&object);
}

bool OVEditingContext::isDeletedObject(const OVObject& object) const
{
    return deletedObjects_->indexOfObjectIdenticalTo(&object) != NotFound;
}

// The object leaves the context without being deleted, so nothing may be written for it: the
// carriers of the objects it reached through its fired relationships stop holding it (a to-one
// carrier is emptied and reads again when asked, a list loses the member), and no foreign key
// changes. A reference left in a carrier would keep a second copy of the row alive.
bool OVEditingContext::dropReferencesToLeavingObject(OVObject& object)
{
    return dropReferencesToLeavingObject(object, [](OVObject&, const String&) {});
}

bool OVEditingContext::dropReferencesToLeavingObject(OVObject& object, FunctionRef<void(OVObject& holder, const String& relationship)> released)
{
    // Deleting and leaving share one list, so an object under deletion can't be released here, and
    // a cascade that meets a leaving object treats it as already under way.
    if (isObjectBeingDeleted(object)) {
        SRLog("object is already being removed. We therefore abort this second attack!");
        return false;
    }
    // Emptying the carriers may drop the last other reference. This one keeps the object alive
    // until the guard below, which is destroyed first, has removed it from the list.
    Ref<OVObject> leaving(&object);
    objectsCurrentlyBeingDeleted_->addObject(&object);
    ScopeGuard done([&] { objectsCurrentlyBeingDeleted_->removeObjectAtIndex(objectsCurrentlyBeingDeleted_->indexOfObjectIdenticalTo(&object)); });
    OVEntity* entity = object.entity();
    for (const auto& relationship : entity ? entity->allRelationships() : OVRelationshipList {}) {
        auto inverse = relationship->inverseRelationship();
        // Relationships that were not fired are passed over, so releasing the object does not load
        // them.
        if (!isWalkedByDeletion(*relationship) || !inverse || !object.isRelationshipFired(*relationship->name()))
            continue;
        OVRelationCarrier* carrier = object.relationCarrierForKey(*relationship->name(), false);
        const Ref<Object> value = carrier ? carrier->value() : nullptr;
        // A copy of the members is walked, because a relationship between objects of one entity
        // could lead back to the very list being changed.
        Array::Elements reached;
        if (auto* members = as<Array>(value.get()))
            reached = members->elements();
        else if (value)
            reached.push_back(value);
        for (const auto& element : reached) {
            auto* other = as<OVObject>(element.get());
            OVRelationCarrier* back = other ? other->relationCarrierForKey(*inverse->name(), false) : nullptr;
            // A holder whose carrier does not contain this object is left as it is, and the
            // callback is not called for it.
            if (!back || !back->containsObject(&object))
                continue;
            if (back->isToMany())
                back->removeObject(&object);
            else
                back->invalidate();
            released(*other, *inverse->name());
        }
    }
    return true;
}

// Objects another client deleted leave this context: the objects that reached them through fired
// relationships stop holding them (their uncached derived values computed anew), and the editors
// drop them. An object with unsaved changes here
// stays (the next save meets the missing row as a conflict).
Ref<OVObject> OVEditingContext::heldObjectForObjectID(const OVObjectID&) const { return nullptr; }

void OVEditingContext::forgetObjectsDeletedExternally(Dictionary* userInfo)
{
    assertMainThread();
    auto* entityName = userInfo ? as<String>(userInfo->objectForKey("entityName")) : nullptr;
    auto entity = entityName ? model()->entityNamed(*entityName) : nullptr;
    // Missing user info, a missing name and an unknown entity all end here, before any object is
    // touched or an editor is told.
    if (!entity) {
        SRLog("Deleted rows of %@ are ignored: the model of %@ has no such entity", entityName, databaseIdentifierString());
        return;
    }
    OVDirectUpdateSuppression suppression;
    if (auto* keys = as<Array>(userInfo->objectForKey("primaryKeys"))) {
        for (const auto& key : *keys) {
            auto* number = as<Number>(key.get());
            if (!number)
                continue;
            auto identity = OVObjectID::objectIDWithEntity(entity.get(), number->unsignedIntValue());
            if (keepsLocalChangesOfObjectID(*identity))
                continue;
            // The holders' derived values that are computed on every read follow at once.
            std::vector<std::pair<Ref<OVObject>, Ref<String>>> holders;
            if (auto held = heldObjectForObjectID(*identity); held
                && !dropReferencesToLeavingObject(*held, [&](OVObject& holder, const String& relationship) {
                       holders.emplace_back(&holder, String::withCharacters(relationship.characters()));
                   }))
                continue;
            removeObjectForObjectIDNullifyReferences(*identity, false);
            for (const auto& [holder, relationship] : holders)
                invalidateDependenciesOfObject(*holder, *relationship, true);
        }
    }
    // Told once after all keys, even without a primaryKeys array. The editors get userInfo
    // unchanged, so it still lists keys that were skipped above.
    tellEditors(&OVEditingContextEditor::objectsGotDeletedExternallyWithUserInfo, userInfo);
}
