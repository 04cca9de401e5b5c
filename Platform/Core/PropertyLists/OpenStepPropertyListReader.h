#pragma once

#include "Platform/Core/Runtime/Ref.h"

#include <string_view>

class Object;

// Reads OpenStep property-list text: dictionaries "{ key = value; }" (every entry ends with ";"),
// arrays "( a, b )" (a trailing "," is accepted), strings bare or in double or single quotes
// (escapes \n \t \r \a \b \f \v, \U with up to four hex digits, \ with up to three octal digits,
// and \ before any other character for that character), data "<0fbd7778 1a>", and "//" and
// "/* */" comments. Text without braces that starts with "key = value;" is read as a strings file,
// a dictionary of its entries; blank text reads as an empty dictionary.
//
// Every scalar reads back as a string. Dictionaries and arrays come back as MutableDictionary and
// MutableArray, since callers often change what they read. Malformed text raises
// ParseErrorException naming what was found with its line and column.
class OpenStepPropertyListReader {
public:
    static Ref<Object> read(std::u16string_view text);
};
