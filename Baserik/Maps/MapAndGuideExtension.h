#pragma once

// The coordinate texts of the map&guide server and its key-value pair lists.
//
// Geodecimal: degrees times 100000 without a decimal point (8.5 degrees: "850000"). Mercator:
// metres as a whole number. Coordgeo: degrees, minutes and seconds as two digits each ("083000").

#include "Platform/Core/Values/String.h"

class MutableDictionary;
class Number;

// The number's text with the fraction cut (not rounded) or padded to five digits and the point
// left out.
Ref<String> geoDecimalStringFromGPS(const Number& self);
// The number's text cut before its decimal point.
Ref<String> mercatorStringFromMercator(const Number& self);
Ref<String> coordgeoString(const Number& self);
double coordgeo(const Number& self);

// Degrees from a geodecimal text; 0 for a text of fewer than five characters.
float gpsFromGeoDecimalString(const String& self);
// Degrees from "8#30'15" (trailing double quotes allowed); 0 unless it has exactly three parts.
float gpsFromCoordgeoString(const String& self);
// Degrees from degrees followed by two-digit minutes and their fraction ("5023.5 min"); 0, and a
// log line, for anything else.
float gpsFromGradAndMinute(const String& self);

// The pairs of "<item><Key>k</Key><Value>v</Value></item>" elements anywhere in the text; a later
// pair of the same key replaces an earlier one.
Ref<MutableDictionary> keyValuePairs(const String& self);
void inflateKeyValuePairsToDictionary(const String& self, MutableDictionary& dictionary);
