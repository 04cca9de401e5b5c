#pragma once

// Small text operations the web renderer shares: attribute lookups of markup elements and
// replacements inside a page's characters.

#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Values/String.h"

#include <string>
#include <string_view>

inline Ref<String> webText(std::string_view utf8) { return String::withUTF8(utf8); }

// The attribute's text; nil when it is missing or no text.
inline String* attributeText(const Dictionary* attributes, std::string_view key)
{
    return attributes ? as<String>(attributes->objectForKey(key)) : nullptr;
}

inline bool attributeIsFilled(const Dictionary* attributes, std::string_view key)
{
    String* text = attributeText(attributes, key);
    return text && text->length() > 0;
}

// Whether the attribute is exactly the ASCII text.
inline bool attributeEquals(const Dictionary* attributes, std::string_view key, std::string_view value)
{
    String* text = attributeText(attributes, key);
    return text && text->isEqualToASCII(value);
}

// Whether the attribute in upper case is "YES".
inline bool attributeIsUpperYes(const Dictionary* attributes, std::string_view key)
{
    String* text = attributeText(attributes, key);
    return text && text->uppercaseString()->isEqualToASCII("YES");
}

// Every occurrence of the target replaced, in one pass; answers how many were.
size_t replaceAllOccurrences(std::u16string& text, std::u16string_view target, std::u16string_view replacement);
// The first occurrence replaced; NO when there is none.
bool replaceFirstOccurrence(std::u16string& text, std::u16string_view target, std::u16string_view replacement);

// Whether the markup holds nothing but line feeds and blanks.
bool isBlankMarkup(const String* markup);
