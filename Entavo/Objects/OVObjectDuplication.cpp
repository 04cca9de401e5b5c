// Duplicating objects with the objects that belong to them: along the meta model in two phases
// (createDuplicateForObject), or by the model alone (createCopyWithDic).

#include "Entavo/Objects/OVObject.h"

#include "Baserik/Logging/SRLog.h"
#include "Entavo/EditingContexts/OVEditingContext.h"
#include "Entavo/MetaModel/TXClassDescription.h"
#include "Entavo/MetaModel/TXPropertyDescription.h"
#include "Entavo/Model/OVAttribute.h"
#include "Entavo/Model/OVEntity.h"
#include "Entavo/Model/OVRelationship.h"
#include "Entavo/Objects/OVCustomClassProtocol.h"
#include "Entavo/Objects/SRDuplicationManager.h"
#include "Platform/Core/Runtime/Key.h"
#include "Platform/Core/Runtime/ScopeGuard.h"
#include "Platform/Core/Values/Null.h"
#include "Platform/Core/Values/Number.h"

namespace {

// Both marks sit on source objects, not on duplicates. The first holds the duplicate, so phase one
// hands it out again instead of making another; the second ends phase two for an object already
// entered. Together they let both phases walk graphs with cycles and shared members.
const Key& duplicateMark() { return "myDuplicate"_key; }
const Key& phaseTwoMark() { return "myPhaseTwoDone"_key; }

Ref<OVObject> duplicateOf(const OVObject& source) { return as<OVObject>(source.iVarObjectForKey(duplicateMark())); }

// The duplicate of the object when it has one, else the object itself.
Ref<OVObject> duplicateOrSelf(OVObject& object)
{
    auto duplicate = duplicateOf(object);
    return duplicate ? duplicate : Ref<OVObject>(&object);
}

// The members of a to-many value (a copy, so wiring cannot change the list walked); none for nil.
Array::Elements membersOf(OVObject& object, const String& key)
{
    auto members = as<Array>(object.valueForKey(key));
    return members ? members->elements() : Array::Elements {};
}

// The properties a duplication visits: those of the entity's meta class that are neither
// derived nor black-listed.
std::vector<TXPropertyDescription*> duplicationProperties(const OVObject& object)
{
    std::vector<TXPropertyDescription*> properties;
    TXClassDescription* metaClass = object.entity() ? object.entity()->txclass() : nullptr;
    auto all = metaClass ? metaClass->allProperties() : nullptr;
    const auto& manager = SRDuplicationManager::sharedManager();
    for (const auto& element : all ? all->elements() : Array::Elements {}) {
        auto* property = propertyDescriptionOf(element.get());
        if (property && property->name() && !property->isDerived() && !manager.isBlackListedProperty(property))
            properties.emplace_back(property);
    }
    return properties;
}

bool isManyToManyWithRole(const TXPropertyDescription& property)
{
    return property.categoryKind() == TXPropertyDescription::ManyToManyCategoryKind && property.role();
}

// With a context the new object is also inserted there; without one it is only created. Callers
// have to handle null.
Ref<OVObject> newObjectLike(OVObject& object)
{
    OVEditingContext* context = object.editingContext();
    if (!context)
        return OVObject::createObjectForEntity(object.entity());
    auto created = context->createObjectForEntity(object.entity());
    if (created)
        context->insertObject(*created);
    return created;
}

// Copies the attributes that a copy takes over: concrete ones outside the common "TXObject" base,
// no keys, no "locked".
void copyOwnAttributes(OVObject& source, OVObject& target)
{
    if (!source.entity())
        return;
    for (const auto& attribute : source.entity()->allAttributes(true, true)) {
        const Ref<String>& name = attribute->name();
        if (!name || attribute->isPrimaryKey() || attribute->isForeignKey() || attribute->isDerived() || name->isEqualToASCII("locked"))
            continue;
        target.takeValueForKeyForce(source.valueForKey(*name).get(), name.get(), true);
    }
}

bool sharesPrimaryKey(const OVRelationship& relationship)
{
    auto source = relationship.sourceAttribute();
    return source && source->isPrimaryKey();
}

} // namespace

// Phase one creates the duplicates before phase two wires the remaining references, because a
// reference can be redirected only once it is known whether its target has a duplicate. If phase
// one yields null, phase two marks the source and stops.
Ref<OVObject> OVObject::createDuplicateForObject(OVObject& source)
{
    auto& manager = SRDuplicationManager::sharedManager();
    manager.beginDuplication();
    // The guard ends the duplication on every way out, an exception included, so begin and end
    // stay paired.
    ScopeGuard endDuplication([&manager] { manager.endDuplication(); });
    auto duplicate = createDuplicatePhaseOneForObject(source);
    createDuplicatePhaseTwoForObject(source);
    return duplicate;
}

// Creates the duplicate, copies the attributes flagged by shouldBeDuplicated and follows the
// flagged relationships and the help relationships, duplicating what they reach. Other
// relationships are left for phase two.
Ref<OVObject> OVObject::createDuplicatePhaseOneForObject(OVObject& source)
{
    if (auto existing = duplicateOf(source)) {
        SRLog("woh, %@ has already been duplicated", &source);
        return existing;
    }
    auto duplicate = newObjectLike(source);
    if (!duplicate)
        return nullptr;
    // The mark is set before the properties are walked. If A leads to B and B back to A, the call
    // for B's reference finds A's mark and returns the duplicate already begun, which ends the
    // recursion.
    source.setIVarObject(duplicate.get(), duplicateMark());
    SRDuplicationManager::sharedManager().addObject(&source);

    OVEntity* entity = source.entity();
    for (const auto& property : duplicationProperties(source)) {
        const Ref<String> name = property->name();
        if (property->shouldBeDuplicated()) {
            if (entity->findAttributeNamed(*name)) {
                duplicate->takeValueForKey(source.valueForKey(*name).get(), name.get());
            } else if (auto relationship = entity->findRelationshipNamed(*name); relationship && relationship->isToMany()) {
                for (const auto& member : membersOf(source, *name))
                    if (auto* memberObject = as<OVObject>(member.get()))
                        duplicate->addObjectToBothSidesOfRelationshipWithKey(
                            createDuplicatePhaseOneForObject(*memberObject).get(), *name, false, false);
            } else if (relationship) {
                auto related = as<OVObject>(source.valueForKey(*name));
                duplicate->takeValueForKey(related ? createDuplicatePhaseOneForObject(*related).get() : nullptr, name.get());
            }
        }
        // This stands apart from the check above, so help objects are duplicated whatever
        // shouldBeDuplicated says. The destination of an unflagged property is chosen in phase
        // two, when it is known which destinations have duplicates.
        if (isManyToManyWithRole(*property)) {
            auto helpKey = OVEditingContext::relationshipNameToHelpEntityForProperty(*property);
            for (const auto& help : membersOf(source, *helpKey))
                if (auto* helpObject = as<OVObject>(help.get()))
                    duplicate->addObjectToBothSidesOfRelationshipWithKey(
                        createDuplicatePhaseOneForObject(*helpObject).get(), *helpKey, false, false);
        }
    }
    return duplicate;
}

// Walks the sources again and fills the relationships that phase one left open. A to-one reference
// goes to the target's duplicate where one exists, otherwise to the original. It is called on
// sources and finds the duplicates through their marks.
void OVObject::createDuplicatePhaseTwoForObject(OVObject& source)
{
    if (source.iVarObjectForKey(phaseTwoMark()))
        return;
    // Marked on entry rather than at the end, or two objects that refer to each other would
    // recurse without end.
    source.setIVarObject(Number::numberWithInt(1).get(), phaseTwoMark());
    SRDuplicationManager::sharedManager().addObject(&source);
    auto duplicate = duplicateOf(source);
    // Reached by a reference but not duplicated: the original stays as it is and its own
    // relationships are not followed.
    if (!duplicate)
        return;

    OVEntity* entity = source.entity();
    for (const auto& property : duplicationProperties(source)) {
        const Ref<String> name = property->name();
        const bool manyToMany = isManyToManyWithRole(*property);
        auto relationship = entity->findRelationshipNamed(*name);
        if (!relationship && !manyToMany)
            continue;
        // Phase one has already filled these relationships with duplicates, so only the descent to
        // their members is left.
        if (property->shouldBeDuplicated()) {
            if (!relationship)
                continue;
            if (relationship->isToMany()) {
                for (const auto& member : membersOf(source, *name))
                    if (auto* memberObject = as<OVObject>(member.get()))
                        createDuplicatePhaseTwoForObject(*memberObject);
            } else if (auto related = as<OVObject>(source.valueForKey(*name))) {
                createDuplicatePhaseTwoForObject(*related);
            }
            continue;
        }
        if (manyToMany) {
            auto helpKey = OVEditingContext::relationshipNameToHelpEntityForProperty(*property);
            auto destinationKey = OVEditingContext::relationshipNameToDestEntityForProperty(*property);
            for (const auto& help : membersOf(source, *helpKey)) {
                auto* helpObject = as<OVObject>(help.get());
                auto destination = helpObject ? as<OVObject>(helpObject->valueForKey(*destinationKey)) : nullptr;
                auto helpDuplicate = helpObject ? duplicateOf(*helpObject) : nullptr;
                // Suppose the help object links source S to T. If T was duplicated as T2, the help
                // duplicate gets T2; if not, it gets T itself, so the duplicate of S shares T with
                // S. A help object without a destination gives null.
                if (helpDuplicate)
                    helpDuplicate->takeValueForKey(destination ? duplicateOrSelf(*destination).get() : nullptr, destinationKey.get());
                if (destination)
                    createDuplicatePhaseTwoForObject(*destination);
            }
            continue;
        }
        if (relationship->isToMany()) {
            const auto members = membersOf(source, *name);
            // An empty list leaves the duplicate's value alone; it would otherwise pass as fully
            // duplicated and be written as an empty list.
            if (members.empty())
                continue;
            // The list is switched as a whole. Members A and B with duplicates A2 and B2 give [A2,
            // B2]; if only A has one, the duplicate takes the original [A, B], so duplicates and
            // originals are never mixed.
            bool everyMemberDuplicated = true;
            auto wired = MutableArray::array();
            for (const auto& member : members) {
                auto* memberObject = as<OVObject>(member.get());
                auto memberDuplicate = memberObject ? duplicateOf(*memberObject) : nullptr;
                everyMemberDuplicated = everyMemberDuplicated && memberDuplicate;
                if (memberDuplicate)
                    wired->addObject(memberDuplicate.get());
            }
            auto list = everyMemberDuplicated ? Ref<Array>(wired) : Array::withElements(Array::Elements(members));
            duplicate->takeValueForKey(list.get(), name.get());
            for (const auto& member : members)
                if (auto* memberObject = as<OVObject>(member.get()))
                    createDuplicatePhaseTwoForObject(*memberObject);
            continue;
        }
        if (auto related = as<OVObject>(source.valueForKey(*name))) {
            duplicate->takeValueForKey(duplicateOrSelf(*related).get(), name.get());
            createDuplicatePhaseTwoForObject(*related);
        }
    }
    // Custom logic runs after the source's own relationships are wired. In a cycle, objects
    // further up the recursion may still be unfinished at this point.
    if (OVCustomClassProtocol* instance = source.customInstance())
        instance->finishDuplicateAfterDuplicatingObject(source);
}

// Copies own attributes, shared references and, by recursion, the members of owned to-many
// relationships. Unlike the two phases it keeps no marks, so the recursion ends only where
// ownership has no cycles.
Ref<OVObject> OVObject::createCopyWithDic(const Dictionary* keysByEntityName)
{
    if (!entity_)
        return nullptr;
    auto copy = newObjectLike(*this);
    if (!copy)
        return nullptr;
    // The keys are looked up by entity name: with note listed under Order, only copies of Order
    // objects take note from here. The same dictionary goes down to the member copies, which look
    // up their own entity.
    auto* listedKeys = keysByEntityName ? as<Array>(keysByEntityName->objectForKey(*entity_->name())) : nullptr;
    for (const auto& element : listedKeys ? listedKeys->elements() : Array::Elements {}) {
        auto* key = as<String>(element.get());
        if (!key)
            continue;
        auto value = valueForKey(*key);
        SRLog("Populating userInfo %@ = %@ ", key, value.get());
        copy->takeValueForKeyForce(value.get(), key, true);
    }
    copyOwnAttributes(*this, *copy);

    for (const auto& relationship : entity_->relationships()) {
        const Ref<String>& name = relationship->name();
        if (!relationship->isToMany()) {
            if (sharesPrimaryKey(*relationship)) {
                // An extension object sharing the key: its copy came with the copy's insertion.
                auto extension = as<OVObject>(valueForKey(*name));
                auto extensionCopy = as<OVObject>(copy->valueForKey(*name));
                // Both extensions must exist; the copy keeps its own extension object and takes
                // over just the attribute values.
                if (extension && extensionCopy)
                    copyOwnAttributes(*extension, *extensionCopy);
            } else if (!relationship->isDerived() && !relationship->isBackRelationship()) {
                // The copy refers to the same target as the original. Back relationships are
                // skipped: for a member copy, the owner's copy sets that side by adding the member
                // to both sides below.
                copy->takeValueForKeyForce(valueForKey(*name).get(), name.get(), true);
            }
            continue;
        }
        // Members this object does not own are left off the copy.
        if (!relationship->ownsDestination())
            continue;
        for (const auto& member : membersOf(*this, *name)) {
            auto* memberObject = as<OVObject>(member.get());
            auto memberCopy = memberObject ? memberObject->createCopyWithDic(keysByEntityName) : nullptr;
            if (memberCopy)
                copy->addObjectToBothSidesOfRelationshipWithKey(memberCopy.get(), *name, false, true);
        }
    }
    return copy;
}
