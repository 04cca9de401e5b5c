/*
 * Gives to-do items their display texts, their starting values and the rule checked at a save, and
 * builds the fetch for a user's list. The number stored under "completion" ties these together: it
 * starts at 0, is shown as a percentage and, at 4, takes the item off the list unless completed
 * items are asked for. The list's fetch specification is only built here and left to the caller to
 * run, but the user's employees are fetched while it is being built.
 */
#include "TessarineBundle/Contacts/Logic/Contacts_ToDoItem.h"

#include "Baserik/Dates/SRSortOrdering.h"
#include "Entavo/EditingContexts/OVEditingContext.h"
#include "Entavo/Fetching/OVFetchSpecification.h"
#include "Entavo/Objects/OVObject.h"
#include "Entavo/Objects/OVSaveObjectRule.h"
#include "Entavo/Qualifiers/OVQualifier.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Runtime/Selector.h"
#include "Platform/Core/Values/Date.h"
#include "TessarineBundle/Contacts/Logic/ContactsValues.h"

DEFINE_CLASS(Contacts_ToDoItem, OVCustomClassProtocol,
    c.derivedKey("complexityString", &Contacts_ToDoItem::complexityString);
    c.derivedKey("completionString", &Contacts_ToDoItem::completionString);
    c.derivedKey("sortedEntries", &Contacts_ToDoItem::sortedEntries););

namespace {

constexpr int32_t changeAndDeleteByOthersAndGroupDelete = 36;
constexpr int32_t groupReadChangeAndOthersRead = 27;
// The last index of the completion texts, "100%"; a change to those texts must keep the two in
// step.
constexpr int completed = 4;

// The stored number is the index into the texts: completion 3 gives "75%". A missing number, a
// negative one or one past the end, such as complexity 4 with its four texts, gives null instead
// of reading outside the list.
Ref<Object> textAt(OVObject& item, const char* key, std::initializer_list<const char*> texts)
{
    Ref<Number> number = as<Number>(item.valueForKey(*String::withUTF8(key)));
    if (!number || number->intValue() < 0 || static_cast<size_t>(number->intValue()) >= texts.size())
        return nullptr;
    return String::withUTF8(texts.begin()[number->intValue()]);
}

Ref<OVQualifier> keyEquals(const char* key, Ref<Object> value)
{
    return OVKeyValueQualifier::qualifierWithKey(*String::withUTF8(key), Selector("isEqualTo:"), std::move(value));
}

} // namespace

Ref<Object> Contacts_ToDoItem::complexityString(OVObject& item) { return textAt(item, "complexity", {"einfach", "fair", "komplex", "schwer"}); }

Ref<Object> Contacts_ToDoItem::completionString(OVObject& item) { return textAt(item, "completion", {"0%", "25%", "50%", "75%", "100%"}); }

Ref<Object> Contacts_ToDoItem::sortedEntries(OVObject& item)
{
    return sortedArrayUsingSortOrderings(
        *contactsArrayForKey(item, "entries"), Array::withObjects({SRSortOrdering::sortOrderingWithKey(*"creation"_s, true)}).get());
}

void Contacts_ToDoItem::awakeFromInsertionInEditingContext(OVEditingContext& context, OVObject& item)
{
    // Set explicitly because a missing number would have no completion text; 0 shows as "0%".
    item.takeValueForKey(Number::numberWithInt(0).get(), *"completion"_s);
    item.withDrawPrivileges(changeAndDeleteByOthersAndGroupDelete);
    item.grantPrivileges(groupReadChangeAndOthersRead);
    // Without a current user the item keeps no owner from here.
    if (auto user = context.currentUser())
        item.takeValueForKey(user.get(), *"owner"_s);
}

Ref<Array> Contacts_ToDoItem::saveObjectRules()
{
    // Built at the first call and shared by all items afterwards, so the list must not depend on a
    // single item.
    static const Ref<Array> rules = Array::withObjects({OVSaveObjectRule::ruleWithIsNotSet(Array::withObjects({"employee"_s}).get(), nullptr, false)});
    return rules;
}

// The result joins two fetches under the same common conditions. For user 7 with the employees 12
// and 15 they are "ownerId is 7" and "employeeId is one of 12, 15". Conditions that should limit
// both belong in the common list.
Ref<OVFetchSpecification> Contacts_ToDoItem::toDoItemsOfUser(OVEditingContext& context, const Date* createdFrom, OVObject* employee, bool alsoComplete)
{
    auto user = context.currentUser();
    auto userKey = user ? user->valueForKey(*"userId"_s) : nullptr;
    auto common = MutableArray::array();
    if (createdFrom)
        common->addObject(
            OVKeyValueQualifier::qualifierWithKey(*"creation"_s, Selector("isGreaterThanOrEqualTo:"), const_cast<Date*>(createdFrom)).get());
    if (employee && employee->primaryKey())
        common->addObject(keyEquals("employeeId", employee->primaryKey()).get());
    // An item without a completion value counts as open. It needs its own condition, since in a
    // database a comparison with null is not true and "not equal to 4" alone would drop it.
    if (!alsoComplete)
        common->addObject(OVOrQualifier::qualifierWithQualifierArray(*Array::withObjects({
                                                                         OVKeyIsNullQualifier::qualifierWithKey(*"completion"_s),
                                                                         OVKeyValueQualifier::qualifierWithKey(*"completion"_s, Selector("isNotEqualTo:"),
                                                                             Number::numberWithInt(completed)),
                                                                     }))
                .get());
    // The user's employees: an item given to one of them is the user's to do.
    auto employeeKeys = MutableArray::array();
    // The employees are found through their user id; without a user there is nothing to look for
    // and the list stays empty.
    auto ownEmployees = userKey ? context.objectsWithFetchSpecification(*OVFetchSpecification::fetchSpecificationWithEntityName(
                                      &*"Contacts_Employee"_s, keyEquals("userId", userKey), nullptr))
                                : Array::array();
    for (const auto& own : ownEmployees->elements())
        if (auto key = static_cast<OVObject&>(*own).primaryKey())
            employeeKeys->addObject(key.get());
    // Copies the common conditions before adding its own, so that the owner's condition does not
    // end up in the employees' fetch as well.
    auto with = [&](Ref<OVQualifier> condition) {
        auto all = MutableArray::withArray(*common);
        all->addObject(condition.get());
        return OVFetchSpecification::fetchSpecificationWithEntityName(&*"Contacts_ToDoItem"_s, OVAndQualifier::qualifierWithQualifierArray(*all), nullptr);
    };
    return OVUnionFetchSpecification::fetchSpecificationWithFetchSpecifications(*Array::withObjects({
        with(keyEquals("ownerId", userKey)),
        with(OVInQualifier::qualifierWithKey(*"employeeId"_s, employeeKeys)),
    }));
}
