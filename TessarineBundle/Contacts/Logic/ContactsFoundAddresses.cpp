/*
 * Carries addresses between a locate service and the module's locations. An address is asked for
 * by its parts, the answers are reduced to those with a usable map position, and a chosen one is
 * copied into a location. The copying does not check the position again, so it relies on being
 * given an address that went through the filter.
 */
#include "TessarineBundle/Contacts/Logic/ContactsFoundAddresses.h"

#include "Baserik/Locating/SRLocateRequest.h"
#include "Baserik/Locating/SRLocateResponse.h"
#include "Baserik/Logging/SRLog.h"
#include "Baserik/Maps/SRMapNode.h"
#include "Entavo/Objects/OVObject.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Values/Number.h"
#include "Platform/Core/Values/String.h"
#include "TessarineBundle/Contacts/Logic/Contacts_Country.h"
#include "TessarineBundle/Contacts/Logic/Contacts_Location.h"

#include <cmath>

namespace {

bool hasValidPosition(Object& address)
{
    // A coordinate that is missing or no Number fails here. Infinite and not-a-number values are
    // sorted out before the map's own check sees the point.
    auto x = as<Number>(address.valueForKey(*"x"_s));
    auto y = as<Number>(address.valueForKey(*"y"_s));
    return x && y && std::isfinite(x->doubleValue()) && std::isfinite(y->doubleValue())
        && SRMapNode::isValidLocation(Point {x->doubleValue(), y->doubleValue()});
}

} // namespace

Ref<Array> contactsMappableAddresses(const Array* addresses)
{
    // The order of the service's answer is kept; a nil list gives an empty array, not nil.
    Array::Elements taken;
    for (const auto& address : addresses ? addresses->elements() : Array::Elements {})
        if (address && hasValidPosition(*address))
            taken.push_back(address);
    return Array::withElements(std::move(taken));
}

void contactsTakeFoundAddress(OVObject& location, Object& address, OVEditingContext& context)
{
    // Each part is handed over even when the address has none, so the location is not left with a
    // mix of its former address and the found one.
    for (const char* key : {"zip", "city", "street"}) {
        auto name = String::withUTF8(key);
        location.takeValueForKey(address.valueForKey(*name).get(), name.get());
    }
    for (const char* key : {"x", "y"}) {
        auto name = String::withUTF8(key);
        location.takeValueForKey(Contacts_Location::coordinateNumber(address.valueForKey(*name).get()).get(), name.get());
    }
    // Without a text as its code the address has no country, and the location's country is set to
    // nil.
    Ref<String> code = as<String>(address.valueForKey(*"countryCode"_s));
    auto country = code ? Contacts_Country::countryForCountryCode(*code, context) : nullptr;
    location.takeValueForKey(country.get(), *"country"_s);
}

Ref<SRLocateResponse> contactsLocateAddress(String* zip, String* city, String* street, String* countryCode)
{
    auto request = SRLocateRequest::createLocateRequest();
    if (!request)
        return nullptr;
    // A nil part is left out of the request, while an empty zip, city or street is still set; only
    // the country code is also left out when empty.
    if (zip)
        request->setZip(zip);
    if (city)
        request->setCity(city);
    if (street)
        request->setStreet(street);
    if (countryCode && countryCode->length() > 0)
        request->setCountryCode(countryCode);
    auto response = request->executeRequest();
    if (!response)
        SRLog("The locate server gave no answer for %@", request->searchString().get());
    return response;
}
