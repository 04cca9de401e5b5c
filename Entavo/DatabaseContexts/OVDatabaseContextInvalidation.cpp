// Derived values: the invalidation list built from the operand rows of the loaded application,
// and its use after every change of an object (the dependants found, invalidated once per chain).

#include "Entavo/DatabaseContexts/OVDatabaseEditingContext.h"

#include "Baserik/Logging/SRLog.h"
#include "Entavo/DatabaseContexts/OVInvalidationRecord.h"
#include "Entavo/Identities/OVPropertyID.h"
#include "Entavo/MetaObjects/TXClass.h"
#include "Entavo/MetaObjects/TXModule.h"
#include "Entavo/MetaObjects/TXProperty.h"
#include "Entavo/MetaObjects/TXRecordRows.h"
#include "Entavo/Model/OVEntity.h"
#include "Entavo/Model/OVModel.h"
#include "Entavo/Objects/OVObject.h"
#include "Entavo/Qualifiers/OVQualifier.h"
#include "Platform/Core/Runtime/Exception.h"
#include "Platform/Core/Runtime/ScopeGuard.h"
#include "Platform/Core/Values/Number.h"

#include <algorithm>
#include <unordered_set>

namespace {

// Turns the operand rows of the loaded application into lists of records, keyed by operand class
// and property, and uses them after a change to find and invalidate the derived properties that
// depend on it. Each record, given a changed object, answers with the dependants, pairs of object
// and property. Those answers are cached per object and property, and a reverse index notes which
// cache entries name an object, so that it can be taken out again. The list has to be built before
// changes are reported: an empty one ends the update at once. Changes also mark the owning objects
// as updated, up the chain of owners.
bool suppressedBuild = false;

// The one format for keys of the list, used for storing and for lookup alike: class id 12 and
// property id 345 give "12_345". A change here has to hold for both sides.
Ref<String> invalidationKey(Object& txclass, Object& property)
{
    return String::format("%@_%@", txclass.valueForKey("txclassId"_key).get(), property.valueForKey("txpropertyId"_key).get());
}

// Null when the object's class is not a TXClass; the callers test for it and then treat the object
// as having no dependants.
TXClass* metaClassOf(const OVObject& object) { return dynamic_cast<TXClass*>(object.txclass()); }

// One dependant (object and derived property) as a text, to drop repetitions.
std::string dependencyIdentity(const OVPropertyID& dependant)
{
    // Address and property id together: the same derived property in two objects stays two
    // dependants, while two records that lead to the same pair give one.
    return std::to_string(reinterpret_cast<uintptr_t>(dependant.object())) + "/" + std::to_string(dependant.propertyId());
}

Ref<OVEntity> entityOfClass(OVModel& model, TXClass* txclass, OVObject* application)
{
    // Without a class or a name for it in this application the result is null, and the callers
    // then skip the derived property.
    auto name = txclass ? txclass->entityNameForApplication(application) : nullptr;
    return name ? model.entityNamed(*name) : nullptr;
}

// The dependency of a derived property on the records of one operand.
void appendRecord(Array& records, Ref<OVInvalidationRecord> record) { static_cast<MutableArray&>(records).addObject(record.get()); }

} // namespace

// The flag is shared by all contexts of the process. While it is set, a build returns at its start
// and leaves the list of the context as it was.
void OVDatabaseEditingContext::setSuppressBuildInvalidationList(bool flag) { suppressedBuild = flag; }
bool OVDatabaseEditingContext::suppressBuildInvalidationList() { return suppressedBuild; }

// Building the list.

void OVDatabaseEditingContext::buildInvalidationListForDerivedProperties()
{
    if (suppressedBuild)
        return;
    auto application = loadedApplication();
    auto moduleIds = moduleIdsOfApplication(application.get());
    // Fetched before the old list is dropped, so an exception here leaves the previous list in
    // place. Only operands whose property belongs to a module of the application are taken.
    auto operands = TXBase::fetchRows(*this, "TXProperty_operands",
        OVInQualifier::qualifierWithKey(*"txproperty.backToTXModulepropertiesId"_s, moduleIds));
    // The list and the three caches drawn from it are emptied together; an answer kept from the
    // old list would name dependants the new one may not have.
    invalidationList_ = MutableDictionary::dictionary();
    operandRecords_.clear();
    invalidationDependencies_.clear();
    dependantOwners_.clear();
    // No qualifier here, so this goes over the properties of every module, unlike the operand rows
    // above. Properties without an identification are passed over.
    for (const Ref<Array> elementList = TXBase::fetchRows(*this, "TXProperty", nullptr); const auto& element : *elementList) {
        auto* property = static_cast<OVObject*>(element.get());
        if (auto identification = property->valueForKey("identification"_key))
            setObject(property, *"TXProperty"_s, &*"identification"_s, identification.get());
    }
    for (const auto& element : *operands) {
        auto* operand = static_cast<TXProperty_operands*>(element.get());
        auto* operandProperty = as<TXProperty>(operand->value("txproperty"_key).get());
        auto* derived = as<TXProperty>(operand->value("txproperty_back"_key).get());
        // A row with one end missing describes no dependency and is skipped; the rest of the list
        // is still built.
        if (!operandProperty || !derived)
            continue;
        auto path = operand->humanReadableKey();
        addDependenceEntryForOperandProperty(*operandProperty, *derived, application.get(), path.get());
        auto entity = entityOfClass(*model(), derived->owningClass(), application.get());
        auto name = derived->name();
        if (!entity || !name)
            continue;
        // The derived property may be an attribute or a relationship of its entity; the attribute
        // is looked for first, and a name that is neither leaves no mark.
        if (auto attribute = entity->attributeNamed(*name))
            attribute->setHasOperands(true);
        else if (auto relationship = entity->relationshipNamed(*name))
            relationship->setHasOperands(true);
    }
}

// Files records under the operand so that a change of it leads back to the derived property. The
// path starts at the class of the derived property and ends with the operand's name. One component
// means the same object, a to-many first step goes back through the inverse relationship, and a
// path of to-one steps is recorded whole plus once for each relationship on it.
void OVDatabaseEditingContext::addDependenceEntryForOperandProperty(TXPropertyDescription& operandDescription,
    TXPropertyDescription& refreshDescription, Object* applicationObject, const String* path)
{
    auto* operand = dynamic_cast<TXProperty*>(&operandDescription);
    auto* derived = dynamic_cast<TXProperty*>(&refreshDescription);
    auto* application = as<OVObject>(applicationObject);
    auto entity = derived ? entityOfClass(*model(), derived->owningClass(), application) : nullptr;
    if (!operand || !derived || !entity || !path || !operand->owningClass())
        return;
    auto components = path->componentsSeparatedByString(*"."_s);
    const size_t count = components->count();
    auto component = [&](size_t index) { return static_cast<String*>((*components)[index]); };

    Ref<OVEntity> step = entity;
    // Walks the relationships only; the last component is the operand itself. This check runs
    // before any record is added, so a path that throws leaves nothing behind in the list.
    for (size_t index = 0; index + 1 < count && step; ++index) {
        auto relationship = step->findRelationshipNamed(*component(index));
        if (!relationship)
            break;
        // A to-many step is accepted in first place only: "customer.orders.total" throws at index
        // 1 if orders is to-many, whereas "orders.customer.name" passes here and ends at the
        // warning about key components below.
        if (index > 0 && relationship->isToMany())
            throw InternalInconsistencyException(String::format("Something is really broken here %@", components.get()));
        step = Ref<OVEntity>(relationship->destinationEntity());
    }

    auto records = invalidationListDicEntryForOperandClass(*operand->owningClass(), *operand);
    Object* derivedRow = &derived->row();
    // With a path such as "price" the operand lies in the object that has the derived property, so
    // the changed object is itself the dependant and no path is needed.
    if (count == 1) {
        appendRecord(*records, make<OVOwnerInvalidationRecord>(derivedRow));
        return;
    }
    step = entity;
    for (size_t index = 0; index + 1 < count; ++index) {
        auto relationship = step->findRelationshipNamed(*component(index));
        // To-one steps are only followed. The loop runs to its end when the whole path is to-one,
        // and the code after it relies on that.
        if (relationship && !relationship->isToMany()) {
            step = Ref<OVEntity>(relationship->destinationEntity());
            if (!step)
                return;
            continue;
        }
        // Past this test the path has exactly two components, so the to-many relationship is
        // component 0 and the operand's name is component 1.
        if (count != 2) {
            SRLog("Warning: More than 2 key components are not supported!");
            return;
        }
        auto toMany = entity->findRelationshipNamed(*component(0));
        auto* destination = toMany ? toMany->destinationEntity() : nullptr;
        if (!destination || (!destination->findAttributeNamed(*component(1)) && !destination->findRelationshipNamed(*component(1))))
            return;
        // The change happens in an object at the far end of the to-many relationship, and the
        // inverse is the way from there back to the objects with the derived property. Without one
        // no record can be made.
        auto inverse = toMany->inverseRelationship();
        if (!inverse) {
            SRLog("Warning: No inverseRelationship for %@::%@", entity->name(), toMany->name());
            return;
        }
        // The inverse decides the kind of record: to-many if the changed object can have several
        // objects at the other end, to-one if it has a single one.
        if (inverse->isToMany())
            appendRecord(*records, make<OVManyToManyBackInvalidationRecord>(derivedRow, inverse->name().get()));
        else
            appendRecord(*records, make<OVOneToManyBackInvalidationRecord>(derivedRow, inverse->name().get()));
        inverse->setValidateToManyBackRelationship(true);
        // The derived value also changes when the set of destination objects does. For
        // "orders.total" the call is repeated with the path "orders", which has one component, so
        // it adds an owner record and goes no deeper.
        if (auto* relationshipProperty = dynamic_cast<TXProperty*>(derived->owningClass()->propertyNamed(*toMany->name())))
            addDependenceEntryForOperandProperty(*relationshipProperty, *derived, application, toMany->name().get());
        return;
    }

    appendRecord(*records, make<OVToOneInvalidationRecord>(derivedRow, entity.get(), *path));
    // A change of a relationship along the path invalidates the derived property in the objects
    // whose path runs through the changed object.
    Ref<OVEntity> hop = entity;
    // For "customer.address.city" the record above covers city. This loop adds an owner record
    // under customer at index 0 and a record with the path "customer.address" under address at
    // index 1, then stops before city.
    for (size_t index = 0; index + 1 < count && hop; ++index) {
        auto relationship = hop->findRelationshipNamed(*component(index));
        if (!relationship)
            break;
        auto* hopClass = dynamic_cast<TXClass*>(hop->txclass());
        auto* stepProperty = hopClass ? dynamic_cast<TXProperty*>(hopClass->propertyNamed(*relationship->name())) : nullptr;
        if (stepProperty && stepProperty->owningClass()) {
            auto stepRecords = invalidationListDicEntryForOperandClass(*stepProperty->owningClass(), *stepProperty);
            // The first relationship belongs to the object with the derived property itself, so a
            // change of it needs no search along a path.
            if (index == 0) {
                appendRecord(*stepRecords, make<OVOwnerInvalidationRecord>(derivedRow));
            } else {
                auto prefix = MutableArray::array();
                // The prefix includes the relationship at this index, since the record has to
                // reach the object it points from by way of the steps before it.
                for (size_t part = 0; part <= index; ++part)
                    prefix->addObject(component(part));
                appendRecord(*stepRecords, make<OVToOneInvalidationRecord>(derivedRow, entity.get(), *prefix->componentsJoinedByString(*"."_s)));
            }
        }
        hop = Ref<OVEntity>(relationship->destinationEntity());
    }
}

// Returns the list for this class and property, creating it on first use. The caller appends to
// the returned array, which is the one held in the list, so it has to stay a mutable array.
Ref<Array> OVDatabaseEditingContext::invalidationListDicEntryForOperandClass(TXClassDescription& operandClass, TXPropertyDescription& operandProperty)
{
    auto key = invalidationKey(operandClass.row(), operandProperty.row());
    if (auto* existing = as<Array>(invalidationList_->objectForKey(*key)))
        return Ref<Array>(existing);
    auto records = MutableArray::array();
    // The lookup cache also remembers that a pair had no records. Such an answer would hide the
    // list created here, so the cache is emptied whenever a new key comes in.
    operandRecords_.clear();
    invalidationList_->setObjectForKey(records.get(), *key);
    // Properties of the same name share this one array, so a record appended later under one of
    // their keys is found under the others too.
    if (auto* property = dynamic_cast<TXProperty*>(&operandProperty))
        for (const Ref<Array> sameList = property->equallyNamedProperties(); const auto& same : *sameList)
            invalidationList_->setObjectForKey(records.get(), *invalidationKey(operandClass.row(), *same));
    return records;
}

// Finding the dependants of a change.

Array* OVDatabaseEditingContext::operandRecords(Object& txclass, Object& property)
{
    // The key text is formatted and looked up once per pair of class and property, and a null
    // result is remembered as well. The entry holds references to both objects, so their
    // addresses, which form the cache key, cannot pass to other objects while it exists.
    auto [found, added] = operandRecords_.try_emplace({&txclass, &property});
    if (added)
        found->second = {Ref<Object>(&txclass), Ref<Object>(&property),
            Ref<Array>(as<Array>(invalidationList_->objectForKey(*invalidationKey(txclass, property))))};
    return found->second.records.get();
}

// Answers from the cache when the object's class has been worked through; otherwise it asks the
// records of that class and its parent classes and stores the merged result. The returned array
// can be the cached one, so callers must not change it. An object without a TXClass or a property
// without an id gives an empty array.
Ref<Array> OVDatabaseEditingContext::invalidationDependenciesForObjectProperty(OVObject& object, TXProperty& property)
{
    auto* metaClass = metaClassOf(object);
    auto id = as<Number>(property.value("txpropertyId"_key).get());
    if (!metaClass || !id)
        return Array::array();
    // Most properties of most objects have no dependants: they get no cache entry.
    const auto cached = invalidationDependencies_.find(&object);
    // Only without a cache entry is the class chain searched for a list, and the search stops at
    // the first one found.
    if (cached == invalidationDependencies_.end() || !cached->second.contains(id->intValue())) {
        bool anyRecords = false;
        for (TXClass* txclass = metaClass; txclass && !anyRecords; txclass = txclass->parentClass())
            anyRecords = operandRecords(*txclass, property) != nullptr;
        if (!anyRecords)
            return Array::array();
    }
    DependencyEntry& entry = invalidationDependencies_[&object][id->intValue()];
    // The honoured classes are those whose records are already merged into the entry. With the
    // object's own class among them the entry is complete.
    auto honoured = [&](const Object* txclass) {
        return std::find(entry.honouredClasses.begin(), entry.honouredClasses.end(), txclass) != entry.honouredClasses.end();
    };
    if (entry.dependants && honoured(metaClass))
        return entry.dependants;
    if (!entry.dependants)
        entry.dependants = MutableArray::array();

    auto found = MutableArray::array();
    std::unordered_set<std::string> seen;
    auto add = [&](OVPropertyID& dependant) {
        if (seen.insert(dependencyIdentity(dependant)).second)
            found->addObject(&dependant);
    };
    // Dependants already known go in first, so that the walk adds to them and the set drops what
    // the records find again.
    for (const auto& element : *entry.dependants)
        add(static_cast<OVPropertyID&>(*element));
    // Operands may be filed under a parent class, so the walk goes upward. It stops at the first
    // class already honoured.
    for (TXClass* txclass = metaClass; txclass && !honoured(txclass); txclass = txclass->parentClass()) {
        auto* records = operandRecords(*txclass, property);
        size_t index = 0;
        for (const auto& element : records ? records->elements() : Array::Elements {}) {
            auto dependants = static_cast<OVInvalidationRecord&>(*element).dependentPropertyIDsForObject(object);
            // More than 20 dependants from one record are only reported, for the cost they bring;
            // they are still added, and none is cut off.
            if (dependants && dependants->count() > 20)
                SRLog("ATTENTION (%d): %@ returned %d dependencies! property %@::%@", static_cast<int>(index), element.get(),
                    static_cast<int>(dependants->count()), property.owningClass() ? property.owningClass()->name() : nullptr, property.name());
            for (const auto& dependant : dependants ? dependants->elements() : Array::Elements {})
                add(static_cast<OVPropertyID&>(*dependant));
            ++index;
        }
        entry.honouredClasses.push_back(txclass);
    }
    // Looked up again: a record's fetch may have added entries to the cache.
    DependencyEntry& stored = invalidationDependencies_[&object][id->intValue()];
    stored.dependants = found;
    // The reverse index: if a change of A affects a property of B, B's entry gets A. Dependants in
    // the object itself are left out, as its own cache entry is erased directly when it goes.
    for (const auto& element : *found)
        if (auto* named = static_cast<OVPropertyID&>(*element).object(); named && named != &object)
            dependantOwners_[static_cast<const OVObject*>(named)].insert(&object);
    // Usually the walk has entered this class already, and the test keeps it from being listed
    // twice. Its presence is what lets the next call answer from the cache.
    if (std::find(stored.honouredClasses.begin(), stored.honouredClasses.end(), metaClass) == stored.honouredClasses.end())
        stored.honouredClasses.push_back(metaClass);
    return found;
}

// Null means that the class has no property of this name; an empty array means that nothing
// depends on it. The "propertyId" entry holds the whole OVPropertyID, not just its number.
Ref<Array> OVDatabaseEditingContext::invalidationDependenciesForObject(OVObject& object, const String& propertyName)
{
    auto* metaClass = metaClassOf(object);
    auto* property = metaClass ? metaClass->propertyWithName(propertyName) : nullptr;
    if (!property)
        return nullptr;
    auto records = MutableArray::array();
    for (const Ref<Array> elementList = invalidationDependenciesForObjectProperty(object, *property); const auto& element : *elementList) {
        auto* dependant = static_cast<OVPropertyID*>(element.get());
        if (dependant->object())
            records->addObject(Dictionary::withEntries({{"object"_s, Ref<Object>(dependant->object())}, {"propertyId"_s, Ref<Object>(dependant)}}).get());
    }
    return records;
}

Ref<Array> OVDatabaseEditingContext::invalidationDependenciesForObject(OVObject& object)
{
    auto* metaClass = metaClassOf(object);
    auto found = MutableArray::array();
    if (!metaClass)
        return found;
    // One derived property can depend on several properties of the object, so repetitions are
    // dropped again across the properties.
    std::unordered_set<std::string> seen;
    for (const Ref<Array> properties = metaClass->allProperties(); const auto& element : *properties) {
        auto* property = as<TXProperty>(element.get());
        if (!property)
            continue;
        for (const Ref<Array> dependants = invalidationDependenciesForObjectProperty(object, *property); const auto& each : *dependants) {
            auto& dependant = static_cast<OVPropertyID&>(*each);
            if (seen.insert(dependencyIdentity(dependant)).second)
                found->addObject(&dependant);
        }
    }
    return found;
}

// The reverse index may go on naming this object as an owner; the method that reads it skips
// owners without a cache entry.
void OVDatabaseEditingContext::removeInvalidationDependenciesForObject(OVObject& object) { invalidationDependencies_.erase(&object); }

void OVDatabaseEditingContext::removeInvalidationDependenciesForObject(OVObject& object, TXProperty& property)
{
    auto entries = invalidationDependencies_.find(&object);
    auto* id = as<Number>(property.value("txpropertyId"_key).get());
    if (entries == invalidationDependencies_.end() || !id)
        return;
    entries->second.erase(id->intValue());
    // An object whose last property entry is gone leaves the cache altogether, so no empty entries
    // pile up.
    if (entries->second.empty())
        invalidationDependencies_.erase(entries);
}

// Takes the object out of the cache on both sides: its own entries, and each list of another
// object's dependants that names it. The reverse index leads straight to those lists, which saves
// a search through the whole cache.
void OVDatabaseEditingContext::removeOccurancesOfObjectInInvalidationDependencyDic(const OVObject& object)
{
    invalidationDependencies_.erase(&object);
    const auto owners = dependantOwners_.find(&object);
    if (owners == dependantOwners_.end())
        return;
    for (const OVObject* owner : owners->second) {
        const auto entries = invalidationDependencies_.find(owner);
        if (entries == invalidationDependencies_.end())
            continue;
        for (auto& [id, entry] : entries->second) {
            if (!entry.dependants)
                continue;
            // A new array replaces the old one instead of being changed in place, because a caller
            // may still be going through the array it was given. The honoured classes stay, so the
            // shortened list still counts as complete.
            auto kept = MutableArray::array();
            for (const auto& element : *entry.dependants)
                if (static_cast<OVPropertyID*>(element.get())->object() != &object)
                    kept->addObject(element.get());
            entry.dependants = kept;
        }
    }
    dependantOwners_.erase(owners);
}

// Invalidating.

void OVDatabaseEditingContext::invalidateDependenciesOfObject(OVObject& object, const String& propertyName, bool nonCachedOnly)
{
    auto* metaClass = metaClassOf(object);
    // A name the class does not know is passed on as null, which the called method takes to mean
    // every property.
    invalidateDependenciesOfObjectProperty(object, metaClass ? metaClass->propertyWithName(propertyName) : nullptr, nonCachedOnly);
}

// Invalidates what depends on one property, or on every property if none is given. With
// nonCachedOnly set, dependants whose description is cached are left alone.
void OVDatabaseEditingContext::invalidateDependenciesOfObjectProperty(OVObject& object, TXProperty* property, bool nonCachedOnly)
{
    auto* metaClass = metaClassOf(object);
    if (!metaClass)
        return;
    std::vector<Ref<TXProperty>> properties;
    if (property) {
        properties.emplace_back(property);
    } else {
        SRLog("invalidateDependenciesOfObject %@ for every property (expensive)", &object);
        for (const Ref<Array> elementList = metaClass->allProperties(); const auto& element : *elementList)
            if (auto* each = as<TXProperty>(element.get()))
                properties.emplace_back(each);
    }
    // A chain of invalidations that comes back to a property of an object it is handling stops.
    const Ref<String> chainName = property && property->name() ? property->name() : ""_s;
    // For example, if total of A leads to sum of B and that leads back to total of A, the second
    // registration for A is refused and the chain ends there.
    if (!registerInvalidationDepOperationForProperty(*chainName, object)) {
        SRLog("Derived values of %@ depend on %@ in a cycle; the chain stops here", &object, chainName.get());
        return;
    }
    // Set up only after a successful registration, so that a refused call does not remove the
    // entry of the outer call still at work. It also runs when an exception leaves the method.
    ScopeGuard deregister([&] { deregisterInvalidationDepOperationForProperty(*chainName, object); });
    const Ref<OVObject> keepAlive(&object);
    for (const auto& each : properties) {
        // The reference keeps this array whole for the loop, even if an invalidation below drops
        // or replaces the cache entry.
        const Ref<Array> dependants = invalidationDependenciesForObjectProperty(object, *each);
        for (const auto& element : *dependants) {
            auto* dependant = static_cast<OVPropertyID*>(element.get());
            auto* target = as<OVObject>(dependant->object());
            if (!target) {
                SRLog("Warning: Invalidating property in %@ failed!", &object);
                continue;
            }
            // The dependant carries only the number of its property; the row with that key
            // supplies the description. A dependant without one is skipped.
            auto row = objectWithPrimaryKey(Number::numberWithInt(dependant->propertyId()).get(), *"TXProperty"_s);
            auto* description = propertyDescriptionOf(row.get());
            if (!description)
                continue;
            if (!nonCachedOnly || !description->isCached())
                target->invalidateDerivedProperty(row.get());
        }
    }
}

// Entry point after a change of one property. Without a name, class or entity, or with an empty
// list, it does nothing, and then no owners are marked as updated either.
void OVDatabaseEditingContext::updateDerivedValuesAfterChange(OVObject& object, const String* propertyName)
{
    auto* metaClass = metaClassOf(object);
    auto* entity = object.entity();
    if (!propertyName || !metaClass || !entity || invalidationList_->isEmpty())
        return;
    const bool suppressed = suppressDirectUpdateActivity();
    auto* property = metaClass->propertyWithName(*propertyName);
    auto relationship = entity->findRelationshipNamed(*propertyName);
    // A changed relationship can lead to other dependants, so the cached ones are dropped before
    // the invalidation below looks them up.
    if (relationship)
        removeInvalidationDependenciesForObject(object);
    if (relationship && relationship->isToMany())
        registerUpdateOfNonCachedDerivedProperty(*propertyName, object);
    if (property && !property->suppressShouldChangePopulation()) {
        // While direct updates are suppressed, this limits the invalidation to dependants that are
        // not cached.
        invalidateDependenciesOfObjectProperty(object, property, suppressed);
        markObjectsAsUpdatedTargetedByBackRelationship(nullptr, object);
        return;
    }
    if (!relationship)
        return;
    if (!relationship->isToMany())
        removeInvalidationDependenciesForObject(object);
    // Reached for a relationship that has no property in the class, or whose property suppresses
    // the step above: the object's own derived properties are invalidated by the prefix of their
    // operand path.
    object.invalidateDerivedPropertiesDependingOnOperandWithPrefix(*propertyName);
    if (!relationship->isToMany() && relationship->isBackRelationship())
        markObjectsAsUpdatedTargetedByBackRelationship(relationship.get(), object);
}

// Marks the owners of the object as updated. A given back relationship limits the search to that
// one; with null, or with one that is no back relationship, all back relationships of the entity
// are tried.
void OVDatabaseEditingContext::markObjectsAsUpdatedTargetedByBackRelationship(OVRelationship* given, OVObject& object)
{
    auto* entity = object.entity();
    if (!entity)
        return;
    OVRelationshipList backRelationships;
    if (given && given->isBackRelationship())
        backRelationships.emplace_back(given);
    else
        for (const auto& relationship : entity->allRelationships())
            if (relationship->isBackRelationship())
                backRelationships.push_back(relationship);
    for (const auto& back : backRelationships) {
        auto* ownerEntity = back->destinationEntity();
        // The owner's side is found by its attributes with the roles swapped: the destination
        // attribute of the back relationship is the source of the forward one.
        auto forward = ownerEntity ? ownerEntity->relationshipWithSourceAttribute(back->destinationAttribute().get(), back->sourceAttribute().get()) : nullptr;
        // Only a relationship that owns its destination and deletes it by cascade makes the other
        // object an owner; a mere reference does not mark it.
        if (!forward || !forward->ownsDestination() || forward->deleteRule() != OVRelationship::DeleteRuleCascade)
            continue;
        auto owner = as<OVObject>(object.valueForKey(*back->name()));
        if (!owner || owner.get() == &object)
            continue;
        markObjectAsUpdated(*owner);
        // Goes on upward: a changed order line marks its order, and the order marks the object
        // that owns it.
        markObjectsAsUpdatedTargetedByBackRelationship(nullptr, *owner);
    }
}
