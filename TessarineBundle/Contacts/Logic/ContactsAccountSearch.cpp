/*
 * Builds the filter of an account list from conditions on the account's party, with each key
 * prefixed by the party's name so that one search serves both kinds of account. The fixed
 * condition comes first, the form's own criteria follow, and all are joined by AND. The second
 * function prepares a fixed condition by taking out its class criteria.
 */
#include "TessarineBundle/Contacts/Logic/ContactsAccountSearch.h"

#include "Entavo/Qualifiers/OVQualifier.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Values/String.h"
#include "TessarineBundle/Contacts/Logic/ContactsQualifiers.h"
#include "TessarineBundle/Contacts/Logic/ContactsValues.h"

#include <string>

namespace {

// For "contact" and "location.zip" this gives "contact.location.zip".
Ref<String> partyKey(const char* party, const char* key) { return String::withUTF8(std::string(party) + "." + key); }

} // namespace

Ref<OVQualifier> ContactsAccountSearch::qualifier() const
{
    auto criteria = MutableArray::array();
    if (designated)
        criteria->addObject(designated);
    // An empty choice of classes adds no criterion, so it restricts nothing.
    if (contactClasses && contactClasses->count() > 0)
        criteria->addObject(
            OVKeyArrayQualifier::qualifierWithKey(*partyKey(party, "contactClasses"), allClasses, Ref<Array>(const_cast<Array*>(contactClasses))).get());
    for (auto [text, key] : {std::pair {zip, "location.zip"}, {city, "location.city"}})
        if (contactsHasText(const_cast<String*>(text)))
            criteria->addObject(contactsLikeQualifier(*partyKey(party, key), "%@*", *text).get());
    // With the name "Berg" the pattern is "Berg*", or "*Berg*" when extensive.
    if (contactsHasText(const_cast<String*>(name)))
        criteria->addObject(contactsLikeQualifier(*partyKey(party, "name"), extensive ? "*%@*" : "%@*", *name).get());
    return criteria->count() > 0 ? OVAndQualifier::qualifierWithQualifierArray(*criteria) : nullptr;
}

Ref<Array> criteriaWithoutClasses(OVQualifier* designated)
{
    auto kept = MutableArray::array();
    if (!designated)
        return kept;
    auto* conjunction = as<OVAndQualifier>(designated);
    Ref<Array> parts = conjunction ? Ref<Array>(conjunction->qualifiers()) : Array::withObjects({Ref<Object>(designated)});
    // Only the top level is looked through: a class criterion nested inside an OR stays. A
    // condition that is itself a class criterion leaves an empty array.
    for (const auto& part : parts->elements())
        if (!as<OVKeyArrayQualifier>(part.get()))
            kept->addObject(part.get());
    return kept;
}
