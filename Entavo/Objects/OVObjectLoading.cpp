/*
 * Fills an object with values from outside, by two ways. A database row comes as an array of
 * values beside a row plan, which holds what was worked out beforehand for each column; loadValues
 * compares each value, stores it and raises the save pointer when a compared one differs. A
 * dictionary goes key by key through the setters, and a foreign key is turned into the object it
 * leads to. A target that cannot be found yet is postponed on the object and registered with the
 * editing context, until finallyPerformSettingOfRelationships tries it again.
 */
#include "Entavo/Objects/OVObject.h"

#include "Baserik/Logging/SRLog.h"
#include "Baserik/Numbers/SRNumberExtension.h"
#include "Entavo/EditingContexts/OVEditingContext.h"
#include "Entavo/Model/OVAttribute.h"
#include "Entavo/Model/OVEntity.h"
#include "Entavo/Model/OVRelationship.h"
#include "Entavo/Objects/OVRowPlan.h"
#include "Entavo/Relationships/OVRelationCarrier.h"
#include "Platform/Core/Runtime/Key.h"
#include "Platform/Core/Values/DecimalNumber.h"
#include "Platform/Core/Values/Null.h"

#include <vector>

namespace {

// The keys setValuesFromDic sets before the others and setValueFromDic leaves alone once they hold
// a value.
bool isIdentityKey(const String& key) { return key.isEqualToASCII("txobjectId") || key.isEqualToASCII("classId"); }

// Large values are not compared: a fetched row differing only there does not count as changed.
bool isComparedOnLoad(const OVAttribute& attribute)
{
    // Either name may be missing; an attribute without them is compared.
    const Ref<String>& valueClass = attribute.valueClassName();
    const Ref<String>& externalType = attribute.externalType();
    return !(valueClass && valueClass->isEqualToASCII("NSData")) && !(externalType && externalType->isEqualToASCII("CLOB"));
}

// Attributes of the object's entity and its parents, those of the common meta-object tables, and
// all of them when asked.
bool takesRowAttribute(const OVObject& object, const OVAttribute& attribute, bool all)
{
    if (all || object.isKindOfEntity(attribute.entity()))
        return true;
    // An attribute without an entity, or of an entity without a name, is not taken by this second
    // test.
    const Ref<String> entityName = attribute.entity() ? attribute.entity()->name() : nullptr;
    return entityName && entityName->hasPrefix("TXObject_"_key);
}

// takesRowAttribute for any object of the entity, when the attribute has an entity.
bool entityTakesRowAttribute(const OVEntity* entity, const OVAttribute& attribute, bool all)
{
    if (all || (entity && entity->isKindOfEntity(attribute.entity())))
        return true;
    // The entity is used unchecked: rowPlan asks only when the attribute has one or all is set,
    // and all has returned above.
    const Ref<String>& entityName = attribute.entity()->name();
    return entityName && entityName->hasPrefix("TXObject_"_key);
}

// A form context's stand-ins apply every change they are given: they are not the object that saved it.
bool isOwnReflectedChange(const OVObject& object)
{
    const OVEditingContext* context = object.editingContext();
    return context && !object.isObjectProxy() && context->ticketEqualUDPReflection();
}

// Turns a plain number into a decimal, by way of its double value, when the attribute's value
// class asks for one. Nil, texts and numbers that are decimals already pass through unchanged.
Ref<Object> decimalValueFor(const OVAttribute& attribute, Ref<Object> value)
{
    const Ref<String>& valueClass = attribute.valueClassName();
    auto* number = as<Number>(value.get());
    if (!number || as<DecimalNumber>(value.get()) || !valueClass || !valueClass->isEqualToASCII("NSDecimalNumber"))
        return value;
    SRLog("Uigh, we have to do an NSNumber -> NSDecimalNumber transformation ...");
    return decimalWithDouble(number->doubleValue());
}

// Nil for a nil key, but also when the context, the destination or the object is missing. Callers
// therefore look at the key as well, to tell a cleared relationship from a target not found.
Ref<OVObject> destinationWithPrimaryKey(OVObject& object, const OVRelationship& relationship, Object* primaryKey)
{
    OVEditingContext* context = object.editingContext();
    OVEntity* destination = relationship.destinationEntity();
    if (!primaryKey || !context || !destination || !destination->name())
        return nullptr;
    return context->objectWithPrimaryKey(primaryKey, *destination->name(), true, true, 1);
}

// The target's fetched inverse lists learn of the new member.
void joinFetchedInverseLists(OVObject& object, OVObject& target, const OVRelationship& relationship)
{
    for (const auto& inverse : relationship.inverseRelationships()) {
        const Ref<String> inverseName = inverse->name();
        OVRelationCarrier* carrier = target.relationCarrierForKey(*inverseName, false);
        if (!carrier)
            continue;
        if (!carrier->isValid())
            carrier = target.relationCarrierForKey(*inverseName, true);
        // Without a value there is no fetched list to extend, so nothing is added or announced.
        if (!carrier->value())
            continue;
        // It is the target's list that grows, so the change is announced on the target, around the
        // addition.
        target.willChangeProperty(inverseName.get());
        carrier->addObject(&object);
        target.didChangeProperty(inverseName.get());
    }
}

} // namespace

// Pairs values and attributes by position, up to the shorter array: 5 values beside 3 attributes
// load 3 columns. An element that is no attribute becomes a nil entry, so the columns after it
// keep their positions.
void OVObject::setValues(const Array& values, const Array& attributes, OVDatabaseChannel* channel, bool all)
{
    const size_t count = values.count() < attributes.count() ? values.count() : attributes.count();
    std::vector<Ref<OVAttribute>> rowAttributes;
    rowAttributes.reserve(count);
    for (size_t index = 0; index < count; ++index)
        rowAttributes.emplace_back(as<OVAttribute>(attributes.objectAtIndex(index)));
    setValues(values.elements().data(), count, rowAttributes, channel, false, all);
}

// Works out a plan for this call alone; for many rows of one entity, the overload taking a
// finished plan saves repeating that work.
void OVObject::setValues(const Ref<Object>* values, size_t count, const std::vector<Ref<OVAttribute>>& attributes, OVDatabaseChannel* channel,
    bool decoded, bool all)
{
    setValues(values, count, rowPlan(entity_.get(), attributes, all), channel, decoded);
}

// The plan has one column per attribute, in the same order, even for those not taken: they keep no
// attribute, and loadValues skips them by that. Its slots are those of the given entity, so it
// serves objects of that entity.
OVRowPlan OVObject::rowPlan(const OVEntity* entity, const std::vector<Ref<OVAttribute>>& attributes, bool all)
{
    OVRowPlan plan;
    plan.entity = entity;
    plan.columns.resize(attributes.size());
    for (size_t index = 0; index < attributes.size(); ++index) {
        OVAttribute* attribute = attributes[index].get();
        if (!attribute || !attribute->name())
            continue;
        OVRowPlan::Column& column = plan.columns[index];
        // An attribute without an entity cannot be judged here, so loadValues asks each object,
        // unless all are wanted anyway.
        column.askedPerRow = !all && !attribute->entity();
        if (!column.askedPerRow && !entityTakesRowAttribute(entity, *attribute, all))
            continue;
        column.attribute = attribute;
        if (entity)
            column.resolution = entity->resolutionForKey(*attribute->name());
        column.comparedOnLoad = isComparedOnLoad(*attribute);
        // Noted so that loadValues can invalidate the to-one relationship when a row brings
        // another key.
        if (entity && attribute->isForeignKey())
            if (auto relationship = entity->relationshipForForeignKeyAttribute(attribute); relationship && !relationship->isToMany())
                column.toOneOfForeignKey = relationship.get();
    }
    return plan;
}

// The caller's values are only read; each one stored gets a reference of its own.
void OVObject::setValues(const Ref<Object>* values, size_t count, const OVRowPlan& plan, OVDatabaseChannel* channel, bool decoded)
{
    loadValues(values, nullptr, count, plan, channel, decoded);
}

// Stored values may be moved out of the caller's array, which must not be read for them
// afterwards. They count as decoded, so no import takes place.
void OVObject::takeDecodedValues(Ref<Object>* values, size_t count, const OVRowPlan& plan, OVDatabaseChannel* channel)
{
    loadValues(values, values, count, plan, channel, true);
}

// The common body of both ways to load a row. Whatever the number of differing columns, the save
// pointer is raised at most once, after the whole row is stored.
void OVObject::loadValues(const Ref<Object>* values, Ref<Object>* takeable, size_t count, const OVRowPlan& plan, OVDatabaseChannel* channel,
    bool decoded)
{
    setDatabaseChannel(channel);
    // Without a channel or a context the values are stored as they come.
    const bool imports = !decoded && channel && editingContext_;
    bool differs = false;
    for (size_t index = 0; index < count && index < plan.columns.size(); ++index) {
        const OVRowPlan::Column& column = plan.columns[index];
        if (!column.attribute || (column.askedPerRow && !takesRowAttribute(*this, *column.attribute, false)))
            continue;
        // A Null becomes nil here and in the previous value below, so the two do not count as a
        // difference.
        Object* value = nilForNull(values[index].get());
        // Declared outside the condition because value is a bare pointer: this reference keeps the
        // imported object alive until it is stored.
        Ref<Object> imported;
        if (imports) {
            imported = editingContext_->importValue(value, *column.attribute, *channel);
            value = nilForNull(imported.get());
        }
        const OVKeyResolution& resolution = column.resolution;
        const bool foreignKey = column.attribute->isForeignKey();
        // One difference is enough for the save pointer, so later plain columns are not compared.
        // Foreign keys are, each time: if column 0 has differed and column 2 is a foreign key,
        // column 2 must still be checked to invalidate its relationship.
        if ((!differs && column.comparedOnLoad) || foreignKey) {
            // Read before the new value is stored over it.
            Object* previous = resolution.attribute ? rowValue(resolution.valueSlot) : rowValueForKey(*column.attribute->name());
            const bool changed = !::isEqual(nilForNull(previous), value);
            differs = differs || (changed && column.comparedOnLoad);
            // The row leads elsewhere now: the to-one relationship finds its destination anew.
            if (changed && column.toOneOfForeignKey)
                invalidateRelationForKey(*column.toOneOfForeignKey->name());
        }
        // A column without a resolved slot is written by name. With a slot, the test is for the
        // same object, not an equal one. An element is moved only when it is the very object to
        // store; a Null, by now nil, is not.
        if (!resolution.attribute)
            setRowValueForKey(value, *column.attribute->name());
        else if (rowValue(resolution.valueSlot) != value)
            setRowValue(resolution, takeable && takeable[index].get() == value ? std::move(takeable[index]) : Ref<Object>(value));
    }
    // Done after the loop, when every column has its new value, and also when nothing differed.
    invalidateDerivedAttributes();
    setValid();
    if (differs)
        increaseSavePointer();
}

// Reads by slot, without a lookup by name. Nil can mean a null value or a column the plan cannot
// answer for: out of range, not taken, asked per row or unresolved. The plan must be that of the
// object's entity, which is not checked here.
Object* OVObject::valueOfPlannedColumn(const OVRowPlan& plan, size_t column) const
{
    if (column >= plan.columns.size())
        return nullptr;
    const OVRowPlan::Column& planned = plan.columns[column];
    if (!planned.attribute || planned.askedPerRow || !planned.resolution.attribute)
        return nullptr;
    return nilForNull(rowValue(planned.resolution.valueSlot));
}

// Reads the snapshot by the slot number that the row uses. A column whose resolution lacks
// SnapshotType gives nil, as does an object without a snapshot.
Object* OVObject::snapshotValueOfPlannedColumn(const OVRowPlan& plan, size_t column) const
{
    if (!hasSnapshot_ || column >= plan.columns.size())
        return nullptr;
    const OVRowPlan::Column& planned = plan.columns[column];
    if (!planned.attribute || planned.askedPerRow || !planned.resolution.has(OVKeyResolution::SnapshotType))
        return nullptr;
    return side_ ? nilForNull(side_->snapshot.at(planned.resolution.valueSlot)) : nullptr;
}

void OVObject::setValuesFromDic(const Dictionary& values)
{
    // Without a primary key the object takes the values even from a reflected change.
    if (primaryKey() && isOwnReflectedChange(*this))
        return;
    if (!entity_)
        return;
    // The identity is set first, whatever the order of the dictionary. The second loop meets these
    // keys again, and setValueFromDic then passes over those that hold a value.
    for (const Key* identityKey : {&"txobjectId"_key, &"classId"_key}) {
        if (Object* value = values.objectForKey(*identityKey))
            setValueFromDic(value, *identityKey, *entity_);
    }
    for (const auto& [key, value] : values) {
        if (auto* name = as<String>(key.get()))
            setValueFromDic(value.get(), *name, *entity_);
    }
}

// Sets one value by attribute name. For the foreign key of a relationship it sets the relationship
// to the object found, and the bare key only while there is none.
void OVObject::setValueFromDic(Object* value, const String& key, OVEntity& entity)
{
    Ref<Object> newValue(nilForNull(value));
    // With a txobjectId of 7 held, an incoming 8 is ignored.
    if (isIdentityKey(key) && nilForNull(rawValueDic().objectForKey(key)))
        return;
    Ref<OVAttribute> attribute = entity.findAttributeNamed(key);
    if (!attribute) {
        SRLog("%@ setValueFromDic: forKey: %@ attribute %@", this, &key, attribute);
        SRLog("Something is really wrong here");
        return;
    }
    Ref<OVRelationship> relationship = attribute->isForeignKey() ? entity.relationshipForForeignKeyAttribute(attribute.get()) : nullptr;
    if (!relationship) {
        setValueForKey(decimalValueFor(*attribute, newValue).get(), key);
        return;
    }
    Ref<OVObject> target = destinationWithPrimaryKey(*this, *relationship, newValue.get());
    if (newValue && !target) {
        // The target arrives later in the same import: the key stays until it can be resolved.
        postponeSettingOfRelationship(relationship.get());
        setValueForKey(newValue.get(), key);
        return;
    }
    // A nil key gives a nil target and so clears the relationship.
    setValueForKey(target.get(), *relationship->name());
    if (target)
        joinFetchedInverseLists(*this, *target, *relationship);
}

void OVObject::postponeSettingOfRelationship(OVRelationship* relationship)
{
    if (!relationship)
        return;
    auto& postponed = sideParts().postponedRelationshipSettings;
    if (!postponed)
        postponed = MutableArray::array();
    // One entry per relationship is enough: the key is read when the setting is performed, so the
    // latest one counts.
    if (postponed->containsObject(relationship))
        return;
    postponed->addObject(relationship);
    if (editingContext_)
        editingContext_->registerObjectForPostponedRelationshipSetting(*this);
}

void OVObject::finallyPerformSettingOfRelationships()
{
    // The list is taken out before the walk, so a setting postponed meanwhile starts a new list
    // instead of changing this one.
    const Ref<MutableArray> postponed = side_ ? std::move(side_->postponedRelationshipSettings) : nullptr;
    if (!postponed)
        return;
    SRLog("finallyPerformSettingOfRelationships %@ for %@", postponed, this);
    for (const auto& element : *postponed) {
        auto* relationship = as<OVRelationship>(element.get());
        Ref<OVAttribute> source = relationship ? relationship->sourceAttribute() : nullptr;
        if (!source || !source->name())
            continue;
        // The key that setValueFromDic left behind, or whatever has replaced it since; nil by now
        // clears the relationship.
        Ref<Object> foreignKey(nilForNull(rawValueDic().objectForKey(*source->name())));
        Ref<OVObject> target = destinationWithPrimaryKey(*this, *relationship, foreignKey.get());
        // A target that never arrived leaves the key as it is rather than clearing it.
        if (foreignKey && !target)
            continue;
        SRLog("actually setting target %@ for key %@", target, relationship->name());
        setValueForKey(target.get(), *relationship->name());
    }
}

// Uses only the keys of the dictionary. A derived attribute is validated anew at once, while a
// relationship is merely invalidated.
void OVObject::validateValuesFromDic(const Dictionary& values)
{
    if (isOwnReflectedChange(*this) || !entity_)
        return;
    for (const auto& [key, value] : values) {
        auto* name = as<String>(key.get());
        if (!name)
            continue;
        Ref<OVAttribute> attribute = entity_->findAttributeNamed(*name);
        if (attribute && attribute->isDerived()) {
            // The name leaves the valid ones first, so that the old result no longer counts.
            if (side_ && side_->validDerivedAttributes)
                side_->validDerivedAttributes->removeObject(name);
            validateUncachedDerivedAttributeNamed(*name);
            continue;
        }
        if (entity_->findRelationshipNamed(*name))
            invalidateRelationForKey(*name);
    }
}

// Hands each value to takeValueForKey, without the care setValueFromDic takes of identity, foreign
// keys and decimals.
void OVObject::takeValuesFromDic(const Dictionary& values)
{
    for (const auto& [key, value] : values) {
        if (auto* name = as<String>(key.get()))
            takeValueForKey(nilForNull(value.get()), name);
    }
}
