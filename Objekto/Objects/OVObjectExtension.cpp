/*
 * Stores and reads values and roles that hold for a period, as rows with a validation and an
 * expiration in a to-many relationship. A write of a value finds or adds the row for its date and
 * then passes the rows to validateHistoryArray, which recomputes the expirations that later reads
 * rely on. Roles over time use the same row test, but their periods are set directly by taking and
 * discarding. Single roles go to the object's undated role methods.
 */
#include "Objekto/Objects/OVObjectExtension.h"

#include "Entavo/EditingContexts/OVEditingContext.h"
#include "Entavo/Model/OVEntity.h"
#include "Entavo/Objects/OVObject.h"
#include "Entavo/Qualifiers/OVComparisonMethods.h"
#include "Objekto/Converter/OBModelConverter.h"
#include "Objekto/Converter/OVEntityRoleExtension.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Runtime/Exception.h"
#include "Platform/Core/Runtime/Key.h"
#include "Platform/Core/Values/Date.h"
#include "Platform/Core/Values/Null.h"

#include <algorithm>

namespace {

constexpr int YearsAheadForLatestValue = 100;

Ref<Object> rowValue(Object& row, const Key& key) { return nilForNull(row.valueForKey(key)); }

Ref<Date> validationOf(Object& row) { return as<Date>(rowValue(row, "validation"_key)); }

// The rows of the history relationship; nil when the entity has no such relationship or the
// object gives no list for it.
Ref<Array> historyRows(OVObject& object, const String& relationshipName)
{
    // The relationship is looked up before the object is asked, so a key without history ends here
    // with nil rather than reaching valueForKey with a name the entity lacks.
    if (!object.entity() || !object.entity()->findRelationshipNamed(relationshipName))
        return nullptr;
    return as<Array>(object.valueForKey(relationshipName));
}

// The period is half open. A row from 1 January to 1 March is valid on 1 January at 00:00 and no
// longer on 1 March at 00:00, where the following row takes over. A row without validation is
// valid at no time, one without expiration has no end.
bool isValidAt(Object& row, Date& date)
{
    auto validation = rowValue(row, "validation"_key);
    auto expiration = rowValue(row, "expiration"_key);
    return validation && isLessThanOrEqualTo(*validation, &date) && (!expiration || isGreaterThan(*expiration, &date));
}

// A new object of the relationship's destination entity, made by the object's editing context.
Ref<OVObject> newRelatedObject(OVObject& object, const String& relationshipName)
{
    // The entity must exist here: callers have come through historyRows or isRoleOverTime, which
    // both require one.
    auto relationship = object.entity()->findRelationshipNamed(relationshipName);
    OVEditingContext* context = object.editingContext();
    if (!context || !relationship || !relationship->destinationEntity())
        return nullptr;
    return context->createObjectForEntity(relationship->destinationEntity());
}

bool isRoleOverTime(OVObject& object, const String& roleName)
{
    return object.entity() && roleModeForRole(*object.entity(), roleName) == OBClass::RoleOverTime;
}

// The first row of a role over time that has not expired.
Ref<Object> openRoleRow(OVObject& object, const String& relationshipName)
{
    auto rows = as<Array>(object.valueForKey(relationshipName));
    if (!rows)
        return nullptr;
    // An open row counts even when its validation lies in the future, so a role taken for next
    // year already blocks another taking.
    for (const auto& row : *rows)
        if (!rowValue(*row, "expiration"_key))
            return row;
    return nullptr;
}

// Rows without validation sort before dated ones, and two such rows compare as equal, which keeps
// the strict ordering std::stable_sort needs.
bool historyRowsAreOrdered(Object* earlier, Object* later)
{
    auto first = validationOf(*earlier);
    auto second = validationOf(*later);
    if (!first || !second)
        return !first && second;
    return first->compare(*second) == ComparisonResult::Ascending;
}

} // namespace

DEFINE_CATEGORY(OVObject, OVObjectExtension,
    c.method("valueForKey:atTime:", &valueForKeyAtTime);
    c.method("takeValue:forKey:validFrom:", &takeValueForKeyValidFrom);
    c.method("setHistoryAttributeFromDic:", &setHistoryAttributeFromDic);
    c.method("validateHistoryArray:", &validateHistoryArray);
    c.method("takeRole:validFrom:", &takeRoleValidFrom);
    c.method("discardRole:expireAt:", &discardRoleExpireAt);
    c.method("role:atTime:", &roleAtTime);
    c.method("role:", &currentRole);
    c.method("hasRole:", &hasRole);
    c.method("hasNotRole:", &hasNotRole);
    c.method("hasRoleAsNumber:", &hasRoleAsNumber);
    c.method("hasNotRoleAsNumber:", &hasNotRoleAsNumber););

Ref<Object> valueForKeyAtTime(OVObject& object, const String& key, Date* date)
{
    Ref<Date> moment(date);
    // The far moment picks the open row, as its expiration is missing. A value recorded for next
    // year is therefore found too, while one that starts more than 100 years ahead is not.
    if (!moment)
        moment = Date::date()->dateByAddingYears(YearsAheadForLatestValue, 0, 0, 0, 0, 0);
    auto rows = historyRows(object, *OBModelConverter::relationshipNameForHistoryAttributeNamed(key));
    if (!rows)
        return nullptr;
    Object* valid = nullptr;
    // The loop runs to the end, so the last valid row in the relationship's order wins if periods
    // overlap; roleAtTime takes the first instead.
    for (const auto& row : *rows)
        if (isValidAt(*row, *moment))
            valid = row.get();
    return valid ? rowValue(*valid, "value"_key) : nullptr;
}

// Example: with A from 1 January and B from 1 March, a write of Z for 1 February adds a row, and
// validateHistoryArray then ends A on 1 February and Z on 1 March and leaves B open.
void takeValueForKeyValidFrom(OVObject& object, Object* value, const String& key, Date* date)
{
    if (!date)
        return;
    auto relationshipName = OBModelConverter::relationshipNameForHistoryAttributeNamed(key);
    auto rows = historyRows(object, *relationshipName);
    if (!rows)
        return;
    std::vector<Object*> sameValidation;
    for (const auto& row : *rows)
        if (auto validation = validationOf(*row); validation && validation->isEqual(date))
            sameValidation.push_back(row.get());
    auto valueKey = OVEditingContext::propertyNameForValueInIntermediate();
    if (sameValidation.size() > 1)
        return;
    if (sameValidation.size() == 1) {
        sameValidation.front()->takeValueForKey(value, *valueKey);
    } else {
        auto row = newRelatedObject(object, *relationshipName);
        if (!row)
            return;
        row->takeValueForKey(date, &"validation"_key);
        row->takeValueForKey(value, valueKey.get());
        object.editingContext()->insertObject(*row);
        object.addObjectToBothSidesOfRelationshipWithKey(row.get(), *relationshipName);
    }
    // The rows are read again so that a row added above takes part in the ordering.
    if (auto updated = historyRows(object, *relationshipName))
        validateHistoryArray(object, *updated);
}

void setHistoryAttributeFromDic(OVObject& object, const Dictionary& dictionary)
{
    auto* key = as<String>(dictionary.objectForKey("key"));
    if (!key)
        return;
    takeValueForKeyValidFrom(object, nilForNull(dictionary.objectForKey("value")), *key,
        as<Date>(dictionary.objectForKey("date")));
}

void validateHistoryArray(OVObject&, const Array& rows)
{
    // A copy is sorted, so the relationship keeps its own order; the rows themselves are shared
    // and do get the new expirations.
    auto sorted = rows.elements();
    std::stable_sort(sorted.begin(), sorted.end(),
        [](const Ref<Object>& left, const Ref<Object>& right) { return historyRowsAreOrdered(left.get(), right.get()); });
    // Comparing index + 1 with the size keeps an empty list out of the loop, where size() - 1
    // would wrap around.
    for (size_t index = 0; index + 1 < sorted.size(); ++index) {
        auto next = validationOf(*sorted[index + 1]);
        auto expiration = rowValue(*sorted[index], "expiration"_key);
        if (!expiration || !expiration->isEqual(next.get()))
            sorted[index]->takeValueForKey(next.get(), "expiration"_key);
    }
    if (!sorted.empty() && rowValue(*sorted.back(), "expiration"_key))
        sorted.back()->takeValueForKey(nullptr, "expiration"_key);
}

void takeRoleValidFrom(OVObject& object, const String& roleName, Date* date)
{
    // Asked before the date is looked at, since a single role is taken even without one.
    if (!isRoleOverTime(object, roleName)) {
        object.takeRole(roleName);
        return;
    }
    auto relationshipName = OBModelConverter::toDestRelationshipNameForToManyRoleWithName(roleName);
    if (!date)
        return;
    // Refused before a row is made, so a refusal leaves the object unchanged.
    if (openRoleRow(object, *relationshipName))
        throw InternalInconsistencyException(String::format("Role %@ is already asssigned!", &roleName));
    auto row = newRelatedObject(object, *relationshipName);
    if (!row)
        return;
    object.editingContext()->insertObject(*row);
    object.addObjectToBothSidesOfRelationshipWithKey(row.get(), *relationshipName);
    row->takeValueForKey(date, &"validation"_key);
}

void discardRoleExpireAt(OVObject& object, const String& roleName, Date* date)
{
    if (!isRoleOverTime(object, roleName)) {
        object.discardRole(roleName);
        return;
    }
    if (!date)
        return;
    auto open = openRoleRow(object, *OBModelConverter::toDestRelationshipNameForToManyRoleWithName(roleName));
    if (!open)
        throw InternalInconsistencyException(String::format("Role %@ not assigned!", &roleName));
    auto validation = validationOf(*open);
    // A discard at the very moment of validation passes; the row then covers no time at all and
    // isValidAt fails for it at every date.
    if (validation && date->compare(*validation) == ComparisonResult::Ascending)
        throw InternalInconsistencyException(String::format("Invalid discard date for role %@!", &roleName));
    open->takeValueForKey(date, "expiration"_key);
}

Ref<OVObject> roleAtTime(OVObject& object, const String& roleName, Date* date)
{
    if (!isRoleOverTime(object, roleName))
        return object.role(roleName);
    // Without a date a role is read now, whereas valueForKeyAtTime looks 100 years ahead: a role
    // that starts tomorrow is not yet held.
    Ref<Date> moment = date ? Ref<Date>(date) : Date::date();
    auto rows = as<Array>(object.valueForKey(*OBModelConverter::toDestRelationshipNameForToManyRoleWithName(roleName)));
    if (!rows)
        return nullptr;
    for (const auto& row : *rows)
        if (isValidAt(*row, *moment))
            return as<OVObject>(row);
    return nullptr;
}

Ref<OVObject> currentRole(OVObject& object, const String& roleName) { return roleAtTime(object, roleName, nullptr); }

bool hasRole(OVObject& object, const String& roleName) { return currentRole(object, roleName) != nullptr; }

bool hasNotRole(OVObject& object, const String& roleName) { return !hasRole(object, roleName); }

Ref<Number> hasRoleAsNumber(OVObject& object, const String& roleName)
{
    return hasRole(object, roleName) ? Number::numberWithInt(1) : nullptr;
}

Ref<Number> hasNotRoleAsNumber(OVObject& object, const String& roleName)
{
    return hasNotRole(object, roleName) ? Number::numberWithInt(1) : nullptr;
}
