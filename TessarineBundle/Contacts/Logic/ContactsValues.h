#pragma once

#include "Entavo/Objects/OVObject.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Values/Null.h"
#include "Platform/Core/Values/Number.h"
#include "Platform/Core/Values/String.h"

#include <string>

// How the module's logic reads its objects' values: a flag is set unless it is missing, null or
// the number 0; a missing to-many relationship is an empty list.
inline bool contactsValueIsSet(Object* value)
{
    if (!value || Null::isNull(value))
        return false;
    auto* number = as<Number>(value);
    return !number || number->intValue() != 0;
}

inline Ref<Array> contactsArrayForKey(Object& object, const char* key)
{
    Ref<Array> list = as<Array>(object.valueForKey(*String::withUTF8(key)));
    return list ? list : Array::array();
}

// A text with at least one character; nil, null and other values are none.
inline bool contactsHasText(Object* value)
{
    auto* text = as<String>(value);
    return text && text->length() > 0;
}

// The value at the key path when each step is a property of the model (an attribute, derived or
// not, or a relationship) of the object reached so far; nil otherwise, and for null. A key the
// object's entity lacks (one of a module not in the program) thus answers nil, and a path cannot
// reach an operation of the object.
Ref<Object> contactsModelValue(OVObject& object, const std::string& keyPath);

// The values of "name" of the objects in the to-many relationship, joined with ", ".
Ref<String> contactsNamesJoined(Object& object, const char* key);

// YES for the same row: the same object, or one of the same primary key.
bool contactsSameRow(Object* a, Object* b);
// YES when the context's current user is ROOT (in any letter case) or the object's owner: who may
// make a contact or a calendar entry private.
bool contactsCurrentUserIsRootOrOwner(OVObject& object);
