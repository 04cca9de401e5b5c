/*
 * Reads Map24 answers by walking their elements and copying what is recognised into a response
 * object. Both scanners pass walkElements a callback that answers false for an element it has
 * dealt with and true for the others. The locate scanner carries the position from one element to
 * the next in the response itself, so the order of elements in the answer matters. Coordinates of
 * both kinds of answer go through m24CoordinateOf.
 */
#include "Baserik/MapServices/M24ResponseExtension.h"

#include "Baserik/Data/SRDataExtension.h"
#include "Baserik/Locating/SRLocateResponse.h"
#include "Baserik/Locating/SRLocateResponseAddress.h"
#include "Baserik/Logging/SRLog.h"
#include "Baserik/Maps/MapAndGuideExtension.h"
#include "Baserik/Maps/SRMapResponse.h"
#include "Baserik/Markup/ElementScanOutputs.h"
#include "Baserik/Markup/ElementWalk.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Values/Data.h"
#include "Platform/Core/Values/Number.h"

#include <optional>

namespace {

// Degrees from a value in minutes of arc, in single precision.
float degreesFromMinutesText(std::u16string_view minutes)
{
    // Sixty minutes make a degree, so "504.3" becomes 8.405. The division is done in double
    // precision and narrowed only at the end.
    return static_cast<float>(stringFromCharacters(minutes)->doubleValue() / 60);
}

// The point of "<Longitude>..</Longitude><Latitude>..</Latitude>" at the start of the contents.
std::optional<Point> m24CoordinateOf(const ElementScan& element)
{
    // The order is fixed: the first element must be the longitude, and the second search starts
    // where that one stopped. Swapped elements, or another one in between, give no point.
    // Longitude becomes x and latitude y.
    ElementScan longitude = firstElement(contentsOf(element));
    if (!longitude.found() || longitude.name != u"Longitude")
        return std::nullopt;
    ElementScan latitude = firstElement(longitude.text, longitude.stopLocation);
    if (!latitude.found() || latitude.name != u"Latitude")
        return std::nullopt;
    return Point {degreesFromMinutesText(contentsOf(longitude)), degreesFromMinutesText(contentsOf(latitude))};
}

// Null when the key is absent or its value is no text, so a missing pair reaches the address
// setters as null.
Ref<String> pairValue(const Dictionary& pairs, const char* key) { return as<String>(Ref<Object>(pairs.objectForKey(key))); }

} // namespace

void scanM24LocateResponseString(const String& self, LocateResponseContents* response)
{
    if (!response)
        return;
    walkElements(self.characters(), [&](const ElementScan& element) {
        Ref<String> contents = stringFromCharacters(contentsOf(element));
        if (element.name == u"Coordinate") {
            std::optional<Point> point = m24CoordinateOf(element);
            SRLog("x %@", point ? Number::numberWithFloat(static_cast<float>(point->x)) : nullptr);
            SRLog("y %@", point ? Number::numberWithFloat(static_cast<float>(point->y)) : nullptr);
            // The position is stored only when both parts were read; otherwise the response keeps
            // the one it had.
            if (point)
                response->setLocation(*point);
            return false;
        }
        if (element.name == u"PropertiesMajor") {
            Ref<MutableDictionary> pairs = keyValuePairs(*contents);
            SRLog("keyValuePairs %@", pairs);
            // The city decides whether there is an address at all. The other pairs are optional.
            Ref<String> city = pairValue(*pairs, "City");
            if (!city)
                return false;
            Ref<String> district = pairValue(*pairs, "District");
            auto address = make<SRLocateResponseAddress>();
            // Takes the position that the preceding "Coordinate" left in the response.
            address->setLocation(response->location());
            address->setZip(pairValue(*pairs, "Zip").get());
            // A district follows the city, as in "Berlin Mitte". An absent or empty one leaves the
            // city alone, without a trailing space.
            address->setCity(district && district->length() > 0 ? String::format("%@ %@", city, district).get() : city.get());
            address->setStreet(pairValue(*pairs, "Street").get());
            address->setCountryCode(pairValue(*pairs, "Ctry").get());
            response->addResultAddress(address.get());
            return false;
        }
        // These pairs are only logged; nothing of them reaches the response.
        if (element.name == u"PropertiesMinor") {
            SRLog("keyValuePairs %@", keyValuePairs(*contents));
            return false;
        }
        if (element.name == u"faultstring") {
            response->setErrorMessage(contents.get());
            return false;
        }
        return true;
    });
}

void scanM24MapResponseString(const String& self, SRMapResponse* response)
{
    if (!response)
        return;
    walkElements(self.characters(), [&](const ElementScan& element) {
        if (element.name == u"NorthWest" || element.name == u"SouthEast") {
            // A corner that cannot be read leaves that side of the response as it was, and the
            // walk goes on with the next element.
            if (std::optional<Point> corner = m24CoordinateOf(element)) {
                if (element.name == u"NorthWest")
                    response->setNorthWest(*corner);
                else
                    response->setSouthEast(*corner);
            }
            return false;
        }
        if (element.name == u"BitmapData") {
            Ref<String> encoded = stringFromCharacters(contentsOf(element));
            // The picture comes as Base64 text inside the XML and is stored decoded.
            response->setImageData(dataWithBase64EncodedString(encoded.get()).get());
            return false;
        }
        if (element.name == u"faultstring") {
            response->setErrorMessage(stringFromCharacters(contentsOf(element)).get());
            return false;
        }
        return true;
    });
}
