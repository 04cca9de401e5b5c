/*
 * Adds, removes and replaces whole lists of members, one at a time through the single-object
 * methods, which look after the other side. Replacing adds the missing members first and then
 * removes those no longer wanted. A refused addition ends the work at once, and what was done
 * before it stays done. Members are walked in lists of their own, since the relationship changes
 * meanwhile.
 */
#include "Entavo/Objects/OVObject.h"

#include "Baserik/Logging/SRDebugger.h"

namespace {

// The members a relationship holds now, as a list of their own: the operations below change the
// relationship while they walk it.
Ref<Array> currentMembersOfRelationship(OVObject& owner, const String& key)
{
    // A to-one value becomes a list of one and nil an empty list, so callers need not tell the
    // kinds of relationship apart.
    Ref<Object> value = owner.valueForKey(key);
    if (auto* list = as<Array>(value.get()))
        return MutableArray::withArray(*list);
    return value ? Array::withObjects({value}) : Array::array();
}

// Keeps the first of equal elements: A, B, A gives A, B. Nil gives an empty list, so setting nil
// as the members removes all of them.
Ref<Array> distinctMembers(const Array* objects)
{
    auto distinct = MutableArray::array();
    if (!objects)
        return distinct;
    for (const auto& element : *objects) {
        if (!distinct->containsObject(element.get()))
            distinct->addObject(element.get());
    }
    return distinct;
}

// The members of the relationship that are not in the wanted list.
Ref<Array> membersNotWanted(OVObject& owner, const String& key, const Array& wanted)
{
    auto unwanted = MutableArray::array();
    // Read anew, after the additions: a to-one relationship that took a new member no longer holds
    // the old one, which then needs no removal.
    const Ref<Array> held = currentMembersOfRelationship(owner, key);
    for (const auto& member : *held) {
        if (!wanted.containsObject(member.get()))
            unwanted->addObject(member.get());
    }
    return unwanted;
}

} // namespace

// No list is nothing to do and counts as success. An element that is no OVObject arrives as nil
// and is refused, which ends the walk.
bool OVObject::addObjectsToBothSidesOfRelationshipWithKey(const Array* objects, const String& key, bool force)
{
    if (!objects)
        return true;
    const Ref<Array> members = MutableArray::withArray(*objects);
    for (const auto& member : *members) {
        if (!addObjectToBothSidesOfRelationshipWithKey(as<OVObject>(member.get()), key, false, force))
            return false;
    }
    return true;
}

// A member that the relationship does not hold is refused as well and ends the walk, leaving the
// members after it in place.
bool OVObject::removeObjectsFromBothSidesOfRelationshipWithKey(const Array* objects, const String& key,
    bool preventDeletion, bool suppressForwardToInverseRelationship, bool force)
{
    if (!objects)
        return true;
    const Ref<Array> members = MutableArray::withArray(*objects);
    for (const auto& member : *members) {
        if (!removeObjectFromBothSidesOfRelationshipWithKey(
                as<OVObject>(member.get()), key, preventDeletion, suppressForwardToInverseRelationship, force))
            return false;
    }
    return true;
}

bool OVObject::removeAllObjectsFromBothSidesOfRelationshipWithKey(
    const String& key, bool preventDeletion, bool suppressForwardToInverseRelationship, bool force)
{
    const Ref<Array> members = currentMembersOfRelationship(*this, key);
    return removeObjectsFromBothSidesOfRelationshipWithKey(
        members.get(), key, preventDeletion, suppressForwardToInverseRelationship, force);
}

// With A and B held and B and C wanted, C is added, B is not touched, and A is removed.
bool OVObject::setObjectsForRelationshipWithKey(const Array* objects, const String& key, bool suppressForwardToInverseRelationship)
{
    const Ref<Array> wanted = distinctMembers(objects);
    const Ref<Array> held = currentMembersOfRelationship(*this, key);
    for (const auto& element : *wanted) {
        if (held->containsObject(element.get()))
            continue;
        if (!addObjectToBothSidesOfRelationshipWithKey(as<OVObject>(element.get()), key, suppressForwardToInverseRelationship, false)) {
            SRDebugger::shared().log(*String::format("addObject %@ failed", element));
            return false;
        }
    }
    const Ref<Array> unwanted = membersNotWanted(*this, key, *wanted);
    // Deletion is not prevented here: an unwanted member goes for good when the relationship owns
    // its destination.
    return removeObjectsFromBothSidesOfRelationshipWithKey(unwanted.get(), key, false, suppressForwardToInverseRelationship, false);
}

// Like setObjectsForRelationshipWithKey, but the removed members are not deleted and can be handed
// back to the caller. When an addition fails, removedObjects is left as it was.
bool OVObject::setObjectsForRelationshipWithKeyRemovedObjects(const Array* objects, const String& key, Ref<Array>* removedObjects)
{
    const Ref<Array> wanted = distinctMembers(objects);
    const Ref<Array> held = currentMembersOfRelationship(*this, key);
    for (const auto& element : *wanted) {
        if (!held->containsObject(element.get()) && !addObjectToBothSidesOfRelationshipWithKey(as<OVObject>(element.get()), key))
            return false;
    }
    const Ref<Array> unwanted = membersNotWanted(*this, key, *wanted);
    removeObjectsFromBothSidesOfRelationshipWithKey(unwanted.get(), key, true);
    if (removedObjects)
        *removedObjects = unwanted;
    return true;
}
