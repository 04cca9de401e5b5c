/*
 * Short builders that let test tables nest nulls, numbers, arrays, dictionaries and data in a
 * single initializer.
 */
#pragma once

#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Values/Data.h"
#include "Platform/Core/Values/Null.h"
#include "Platform/Core/Values/Number.h"

#include <initializer_list>
#include <string_view>

// Values written inline in test tables.
inline Ref<Object> null() { return Ref<Object>(Null::null()); }
inline Ref<Object> number(double value) { return Number::numberWithDouble(value); }
// Kept apart from number() because a double cannot hold every whole number beyond 2^53, whereas a
// long long keeps them exact.
inline Ref<Object> integer(long long value) { return Number::numberWithLongLong(value); }
inline Ref<Array> array(std::initializer_list<Ref<Object>> objects) { return Array::withObjects(objects); }
inline Ref<Dictionary> dictionary(std::initializer_list<Dictionary::Entry> entries) { return Dictionary::withEntries(entries); }
inline Ref<Data> dataOf(std::string_view bytes) { return Data::withString(bytes); }
