#pragma once

// The element parser of stored body text: one element "<name attributes>contents</name>" (or
// "<name/>") at a position, elements of the same name nested inside counted. An opening tag holds
// no "<": the writer escapes it in attribute values. Elements nest at most
// SDMMaximumElementNesting deep in their own name; a deeper one does not parse.

#include "Platform/Core/Runtime/Class.h"

#include <cstdint>
#include <string>
#include <string_view>

class AttributedString;
class MutableDictionary;
class String;

inline constexpr int SDMMaximumElementNesting = 256;

struct SDMParsedElement {
    std::u16string name;
    // Attribute name to value, double quotes removed; values are not unescaped.
    Ref<MutableDictionary> attributes;
    size_t contentsStart = 0;
    size_t contentsEnd = 0;
    // Just after the element.
    size_t stop = 0;
};

// What the parser saw on the way: the characters its search for closing tags passed, and whether
// the text ended before the closing tag. The caller logs, once per text rather than per element.
struct SDMElementScan {
    size_t scanned = 0;
    bool closingTagMissing = false;
};

// Parses the element that starts at `start`; NO when none does.
bool SDMParseElement(std::u16string_view text, size_t start, SDMParsedElement& element, SDMElementScan& scan);

// The element at the start location of an attributed text: its contents with their attributes,
// or nil. Outputs (each optional) the name, the attributes and the position after the element.
Ref<AttributedString> attributedContentsForTag(const AttributedString& self, Ref<String>* tag, Ref<MutableDictionary>* attributes,
    size_t startLocation, uint32_t* stopLocation);
