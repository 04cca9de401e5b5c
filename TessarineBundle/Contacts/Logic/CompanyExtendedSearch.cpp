/*
 * Turns the filled-in fields of a company search into something a list can fetch. The criteria
 * gather in one array, to which a blank field adds nothing. A telecommunication text runs a query
 * of its own while the search is still being built, because its matches first become a list of
 * owner keys. Without a name the array ends as one qualifier; with a name it goes into three fetch
 * specifications under a union and the qualifier stays nil.
 */
#include "TessarineBundle/Contacts/Logic/CompanyExtendedSearch.h"

#include "Entavo/EditingContexts/OVEditingContext.h"
#include "Entavo/Fetching/OVFetchSpecification.h"
#include "Entavo/Objects/OVObject.h"
#include "Entavo/Qualifiers/OVQualifier.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Runtime/Selector.h"
#include "Platform/Core/Values/Null.h"
#include "Platform/Core/Values/Number.h"
#include "Platform/Core/Values/String.h"
#include "TessarineBundle/Contacts/Logic/ContactsQualifiers.h"

namespace {

bool hasText(const String* text) { return text && text->length() > 0; }

Ref<OVQualifier> caseInsensitiveLike(const char* key, const char* format, const String& text)
{
    return contactsLikeQualifier(*String::withUTF8(key), format, text);
}

// Either every criterion or any of them; nil for none.
Ref<OVQualifier> joined(const MutableArray& criteria, bool all)
{
    // Nil tells fetch that no channel was chosen, so that it adds no channel criterion.
    if (criteria.count() == 0)
        return nullptr;
    return all ? OVAndQualifier::qualifierWithQualifierArray(criteria) : OVOrQualifier::qualifierWithQualifierArray(criteria);
}

// The owners' keys of the telecommunications whose address holds the text.
Ref<OVQualifier> telecommunicationCriterion(const String& text, OVEditingContext& context)
{
    auto specification = OVFetchSpecification::fetchSpecificationWithEntityName(
        &*"Contacts_Telecommunication"_s, caseInsensitiveLike("address", "*%@*", text), nullptr);
    auto owners = MutableArray::array();
    auto telecommunications = context.objectsWithFetchSpecification(*specification);
    for (const auto& element : telecommunications->elements()) {
        auto owner = static_cast<OVObject&>(*element).valueForKey(*"backToContacttelecommunicationsId"_s);
        // A telecommunication without an owner gives no key; an owner with two matching addresses
        // is listed twice.
        if (owner && !Null::isNull(owner.get()))
            owners->addObject(owner.get());
    }
    // Without a match the list is empty, yet the criterion is still added, unlike that of a blank
    // field.
    return OVInQualifier::qualifierWithKey(*"txobjectId"_s, owners);
}

} // namespace

CompanyExtendedSearch::Fetch CompanyExtendedSearch::fetch(OVEditingContext& context) const
{
    auto criteria = MutableArray::array();
    auto channels = MutableArray::array();
    for (auto [chosen, key] : {std::pair {phone, "channelPhoneEnabled"}, {letter, "channelLetterEnabled"}, {email, "channelEmailEnabled"}})
        if (chosen)
            channels->addObject(OVKeyValueQualifier::qualifierWithKey(*String::withUTF8(key), Selector("isEqualTo:"), Number::numberWithInt(1)).get());
    // The flag "all" decides only within the channels: phone and email without it mean either one,
    // and that criterion is still combined by AND with the place and the others.
    if (auto channelCriterion = joined(*channels, all))
        criteria->addObject(channelCriterion.get());
    if (hasText(telecommunication))
        criteria->addObject(telecommunicationCriterion(*telecommunication, context).get());
    if (contactClasses && contactClasses->count() > 0)
        criteria->addObject(OVKeyArrayQualifier::qualifierWithKey(*"contactClasses"_s, all, Ref<Array>(const_cast<Array*>(contactClasses))).get());
    for (auto [text, key] : {std::pair {zip, "location.zip"}, {city, "location.city"}, {street, "location.street"}})
        if (hasText(text))
            criteria->addObject(caseInsensitiveLike(key, "%@*", *text).get());

    Fetch result;
    if (!hasText(name)) {
        result.qualifier = criteria->count() > 0 ? OVAndQualifier::qualifierWithQualifierArray(*criteria) : nullptr;
        return result;
    }
    auto specifications = MutableArray::array();
    for (const char* key : {"name", "extension", "shortName"}) {
        // Each key starts from its own copy of the shared criteria; adding to one array would ask
        // for the text in the name, the extension and the short name at once.
        auto combined = MutableArray::withArray(*criteria);
        combined->addObject(caseInsensitiveLike(key, extensive ? "*%@*" : "%@*", *name).get());
        specifications->addObject(OVFetchSpecification::fetchSpecificationWithEntityName(
            &*"Contacts_Company"_s, OVAndQualifier::qualifierWithQualifierArray(*combined), nullptr).get());
    }
    result.fetchSpecification = OVUnionFetchSpecification::fetchSpecificationWithFetchSpecifications(*specifications);
    return result;
}
