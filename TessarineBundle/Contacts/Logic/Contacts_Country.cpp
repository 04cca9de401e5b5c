/*
 * Looks up countries by exact code or name, creates one by name on request and supplies the
 * country text for addresses. Both lookups share one fetch and accept only a single match, so
 * ambiguous data gives nil. Separately, each fetched country has its old membership value carried
 * into the dated history.
 */
#include "TessarineBundle/Contacts/Logic/Contacts_Country.h"

#include "Baserik/Logging/SRLog.h"
#include "Entavo/EditingContexts/OVEditingContext.h"
#include "Entavo/Fetching/OVFetchSpecification.h"
#include "Entavo/Qualifiers/OVQualifier.h"
#include "Objekto/Objects/OVObjectExtension.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Runtime/Selector.h"
#include "Platform/Core/Values/Date.h"
#include "TessarineBundle/Contacts/Logic/ContactsValues.h"

DEFINE_CLASS(Contacts_Country, OVCustomClassProtocol,
    c.derivedKey("letterRepresentation", &Contacts_Country::letterRepresentation););

namespace {

Ref<Array> countriesWith(const char* key, const String& value, OVEditingContext& context)
{
    auto equal = OVKeyValueQualifier::qualifierWithKey(*String::withUTF8(key), Selector("isEqualTo:"), Ref<Object>(const_cast<String*>(&value)));
    return context.objectsWithFetchSpecification(*OVFetchSpecification::fetchSpecificationWithEntityName(&*"Contacts_Country"_s, equal, nullptr));
}

} // namespace

Ref<OVObject> Contacts_Country::countryForCountryCode(const String& code, OVEditingContext& context)
{
    auto found = countriesWith("countryCode", code, context);
    if (found->count() > 1)
        SRLog("Multiple Countries with code %@", &code);
    return found->count() == 1 ? Ref<OVObject>(as<OVObject>(found->firstObject())) : nullptr;
}

Ref<OVObject> Contacts_Country::countryNamed(const String& name, OVEditingContext& context, bool create)
{
    auto found = countriesWith("name", name, context);
    if (found->count() == 1)
        return Ref<OVObject>(as<OVObject>(found->firstObject()));
    // Several matches give nil even when create is set, so no further country of the same name is
    // added.
    if (found->count() > 0 || !create)
        return nullptr;
    auto country = context.createObjectForEntity(context.entityNamed(*"Contacts_Country"_s, false).get());
    if (!country)
        return nullptr;
    context.insertObject(*country);
    country->takeValueForKey(const_cast<String*>(&name), *"name"_s);
    return country;
}

Ref<Object> Contacts_Country::letterRepresentation(OVObject& country)
{
    auto code = country.valueForKey(*"countryCode"_s);
    auto* text = as<String>(code.get());
    // Only the exact code "DE" gives the empty text; a country without a code gives its name.
    return text && text->isEqualToString(&*"DE"_s) ? Ref<Object>(String::string()) : country.valueForKey(*"name"_s);
}

void Contacts_Country::awakeFromFetchInEditingContext(OVEditingContext&, OVObject& country)
{
    auto old = country.valueForKey(*"europeanUnionOld"_s);
    // An existing history entry ends the step, so a later fetch neither adds the old value twice
    // nor overrides a maintained history.
    if (!contactsValueIsSet(old.get()) || contactsArrayForKey(country, "europeanUnionHistory")->count() > 0)
        return;
    // The old value carries no date, so it counts as valid from 1 January 2000.
    auto since = Date::dateWithStringCalendarFormat(*"1.1.2000"_s, *"%d.%m.%Y"_s);
    takeValueForKeyValidFrom(country, old.get(), *"europeanUnion"_s, since.get());
}
