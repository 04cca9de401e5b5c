#pragma once

#include "Platform/Core/Runtime/Ref.h"

class Data;
class Object;
class String;

// Reading property lists in every form the platform knows and writing them as OpenStep text.
// Readers answer MutableDictionary and MutableArray for collections (see the readers for the
// scalars of each form) and raise ParseErrorException for malformed input.
class PropertyList {
public:
    PropertyList() = delete;

    // OpenStep text (including the strings-file form) or, when it starts with "<?xml",
    // "<!DOCTYPE" or "<plist", an XML property list.
    static Ref<Object> propertyListFromString(const String& text);
    // A binary property list when the data starts with "bplist00"; otherwise text in UTF-8, or in
    // UTF-16 when it starts with a byte-order mark, read as by propertyListFromString.
    static Ref<Object> propertyListFromData(const Data& data);
    // The OpenStep text of the object (the form of OpenStepPropertyListWriter); raises
    // InvalidArgumentException for nil.
    static Ref<String> openStepText(const Object* object);
};
