/*
 * Converts between degrees as numbers and the coordinate texts, and reads key-value lists from
 * markup. The functions keep no state. Writing cuts digits off instead of rounding. The reading
 * functions answer 0 for a text they reject, which a caller cannot tell from a real coordinate of
 * 0.
 */
#include "Baserik/Maps/MapAndGuideExtension.h"

#include "Baserik/Logging/SRLog.h"
#include "Baserik/Markup/ElementScanOutputs.h"
#include "Baserik/Markup/ElementWalk.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Values/Number.h"

#include <cmath>

namespace {

constexpr size_t GeoDecimalFractionDigits = 5;

Ref<String> withoutCharacters(const String& text, std::u16string_view removed)
{
    std::u16string kept;
    for (char16_t character : text.characters()) {
        if (removed.find(character) == std::u16string_view::npos)
            kept += character;
    }
    return String::withCharacters(std::move(kept));
}

} // namespace

Ref<String> geoDecimalStringFromGPS(const Number& self)
{
    Ref<String> text = self.stringValue();
    const std::u16string& characters = text->characters();
    size_t point = characters.find(u'.');
    // A whole number has no point to remove: 8 becomes "800000".
    if (point == std::u16string::npos)
        return String::format("%@00000", text);
    // At most five digits are taken, so the resize can only pad: 8.1234567 gives "812345" and 8.5
    // gives "850000".
    std::u16string fraction = characters.substr(point + 1, GeoDecimalFractionDigits);
    fraction.resize(GeoDecimalFractionDigits, u'0');
    return String::withCharacters(characters.substr(0, point) + fraction);
}

Ref<String> mercatorStringFromMercator(const Number& self)
{
    Ref<String> text = self.stringValue();
    size_t point = text->characters().find(u'.');
    return point == std::u16string::npos ? text : text->substringToIndex(point);
}

Ref<String> coordgeoString(const Number& self)
{
    double value = self.doubleValue();
    // Each step keeps the whole part and passes the rest on: 8.515625 gives 8 degrees, 30.9375
    // gives 30 minutes, and 0.9375 * 60 = 56.25 gives 56 seconds, so "083056".
    double degrees = std::floor(value);
    double minutes = std::floor((value - degrees) * 60);
    double seconds = std::floor(((value - degrees) * 60 - minutes) * 60);
    return String::format("%02d%02d%02d", static_cast<int>(degrees), static_cast<int>(minutes), static_cast<int>(seconds));
}

// As a number the text loses its leading zero: "083056" becomes 83056.
double coordgeo(const Number& self) { return coordgeoString(self)->doubleValue(); }

float gpsFromGeoDecimalString(const String& self)
{
    size_t length = self.length();
    if (length < GeoDecimalFractionDigits)
        return 0;
    float whole = self.substringToIndex(length - GeoDecimalFractionDigits)->floatValue();
    float fraction = self.substringFromIndex(length - GeoDecimalFractionDigits)->floatValue() / 100000.0f;
    // The fraction is read without a sign, so it must be subtracted for negative texts: "-850000"
    // gives -8 - 0.5. The prefix is tested because the whole part of "-050000" is "-0", whose
    // value does not compare as negative; the result is -0.5.
    return self.hasPrefix(*"-"_s) ? whole - fraction : whole + fraction;
}

float gpsFromCoordgeoString(const String& self)
{
    std::u16string text = self.characters();
    while (!text.empty() && text.back() == u'"')
        text.pop_back();
    // Apostrophes become "#", so one split finds all parts: 8#30'15 gives 8, 30 and 15, that is 8
    // + 0.5 + 0.00417.
    for (char16_t& character : text) {
        if (character == u'\'')
            character = u'#';
    }
    Ref<Array> parts = String::withCharacters(text)->componentsSeparatedByString(*"#"_s);
    if (parts->count() != 3)
        return 0;
    auto part = [&](size_t index) { return static_cast<double>(static_cast<String*>(parts->objectAtIndex(index))->floatValue()); };
    return static_cast<float>(part(0) + part(1) / 60 + part(2) / 3600);
}

float gpsFromGradAndMinute(const String& self)
{
    Ref<String> cleaned = withoutCharacters(self, u" 'min");
    size_t point = cleaned->characters().find(u'.');
    // The two digits before the point belong to the minutes: "5023.5" has its point at 4 and
    // splits into "50" and "23.5", about 50.392 degrees. A point at 3 or later leaves at least one
    // character for the degrees.
    if (point != std::u16string::npos && point >= 3) {
        float degrees = cleaned->substringToIndex(point - 2)->floatValue();
        float minutes = cleaned->substringFromIndex(point - 2)->floatValue();
        return degrees + minutes / 60;
    }
    // An empty text gives 0 without a log line.
    if (cleaned->length() > 0)
        SRLog("Invalid GPS string: %@", cleaned);
    return 0;
}

Ref<MutableDictionary> keyValuePairs(const String& self)
{
    auto pairs = MutableDictionary::dictionary();
    inflateKeyValuePairsToDictionary(self, *pairs);
    return pairs;
}

void inflateKeyValuePairsToDictionary(const String& self, MutableDictionary& dictionary)
{
    walkElements(self.characters(), [&](const ElementScan& element) {
        if (element.name != u"item")
            return true;
        ElementScan key = firstElement(contentsOf(element));
        if (!key.found() || key.name != u"Key")
            return true;
        // The search goes on behind the end of the Key element, so Value must follow Key; an item
        // in the other order, or without a Value, adds nothing.
        ElementScan value = firstElement(key.text, key.stopLocation);
        if (value.found() && value.name == u"Value")
            dictionary.setObjectForKey(stringFromCharacters(contentsOf(value)).get(), *stringFromCharacters(contentsOf(key)));
        return true;
    });
}
