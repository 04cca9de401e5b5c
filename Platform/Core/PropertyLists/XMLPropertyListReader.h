#pragma once

#include "Platform/Core/Runtime/Ref.h"

#include <string_view>

class Object;

// Reads XML property lists: an optional declaration, comments and document type, then a <plist>
// element (or a bare value element) holding one of <dict> (<key> and value pairs), <array>,
// <string>, <integer>, <real>, <true/>, <false/>, <date> (ISO 8601 in UTC, "2001-01-01T00:00:00Z")
// and <data> (base64). Character and the five predefined entity references and CDATA sections are
// read in texts.
//
// Integers and reals come back as numbers, truth values as boolean numbers, dictionaries and arrays
// as MutableDictionary and MutableArray. Malformed documents raise ParseErrorException with line
// and column.
class XMLPropertyListReader {
public:
    static Ref<Object> read(std::u16string_view text);
};
