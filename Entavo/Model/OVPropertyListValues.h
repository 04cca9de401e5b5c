#pragma once

#include "Platform/Core/Collections/Dictionary.h"

#include <string_view>

// Entries of model property lists. Truth values are written "Y" and "N"; an entry reads as YES
// only when it is the text "Y", so a missing one reads as NO.
bool truthValueForKey(const Dictionary& propertyList, std::string_view key);
Ref<String> truthText(bool value);

// The entry when it is a text, else nil.
Ref<String> stringForKey(const Dictionary& propertyList, std::string_view key);
// The entry when it is a text of at least one character, else nil.
Ref<String> nonEmptyStringForKey(const Dictionary& propertyList, std::string_view key);

// Texts set on model objects are copied, so a mutable text changed later does not change them.
Ref<String> copiedString(const String* text);
