#pragma once

// The texts and number arrays a function graph record (`SDM_FunctionGraph2D`) keeps: the interval
// string, the property string, the coefficient list and the measured number arrays. Stored texts
// are outside input: nothing here raises, and what does not read leaves the settings as they were.

#include "Platform/Core/Runtime/Ref.h"

#include <optional>

class Array;
class Data;
class MutableArray;
class String;

// `intervalString`: "%@;%@;%@;%@;%d;%@;%@;%@" of the abscissa start and end, the ordinate start
// and end ("(null)" for an empty field; no fixed ordinate range), the abscissa exponent and "PI",
// "Fine", "Con" for the three switches (empty when off).
struct SDMGraphInterval {
    std::optional<float> fromX, toX, fromY, toY;
    std::optional<int> exponent;
    bool pi = false;
    bool fine = false;
    bool connect = false;
};

// Reads the text into the settings. Fewer than 4 fields read nothing; the abscissa fields read as
// numbers ("(null)" as 0), "(null)" empties an ordinate field; the exponent, π and fine switches
// only from 7 fields on, the connect switch only from 8. A number that is not finite reads as 0
// (abscissa) or as an empty field (ordinate).
void readIntervalString(const String& text, SDMGraphInterval& settings);
Ref<String> intervalStringWithSettings(const SDMGraphInterval& settings);

// `propString`: the property-list text of "xScale", "yScale", "ordinateAuto" ("1" or "0") and
// "xmarkDensity", "ymarkDensity" (left out while empty).
struct SDMGraphProperties {
    bool xScale = false;
    bool yScale = false;
    bool ordinateAuto = false;
    std::optional<int> xmarkDensity, ymarkDensity;
};

// Each key's integer value; an absent key, and every key of a text that is no dictionary or longer
// than 64 KiB, reads as 0 (logged).
SDMGraphProperties readPropString(const String& text);
Ref<String> propStringWithProperties(const SDMGraphProperties& properties);

// `coefficientList`: one term "name=mantissaEexponent" per coefficient row, joined by ";". Rows are
// mutable dictionaries: "coefficient" (name), "value" (mantissa, a number), "exponent" (an integer,
// number or text).
//
// Reads the terms into the rows: a term without exactly one "=" is skipped (logged); the first "E" of the
// value parts mantissa from exponent text ("0" without one). A row of the name gets the mantissa
// and exponent, another name a new row. Rows of names the text does not hold stay. The simulation's
// start values are such a list whose rows have their name under "variable".
void readCoefficientList(const String& text, MutableArray& rows, const char* nameKey = "coefficient");
// The stored terms "%@=%@" of name and "%@E%d" of mantissa and the exponent's integer value.
Ref<String> coefficientListForRows(const Array& rows, const char* nameKey = "coefficient");
// The caption terms: name, "=", mantissa, and "E%d" only for an exponent other than 0.
Ref<MutableArray> captionTermsForRows(const Array& rows);

// `absciassaValues` and `ordinateValues`: the UTF-8 JSON text "[", line feed, the elements joined
// by "," and line feed, line feed, "]", line feed; numbers in their plain text form, a missing
// value (the null value) as "<SRNull>".
Ref<Data> dataForNumberArray(const Array& values);
// The elements read by the JSON reader, one per element: a finite number, else the null value, so
// that arrays stay aligned index by index. An empty array for data that does not read (logged).
Ref<MutableArray> numberArrayFromData(const Data* data);
