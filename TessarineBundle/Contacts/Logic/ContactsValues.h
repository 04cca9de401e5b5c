#pragma once

#include "Entavo/Objects/OVObject.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Values/Null.h"
#include "Platform/Core/Values/Number.h"
#include "Platform/Core/Values/String.h"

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
