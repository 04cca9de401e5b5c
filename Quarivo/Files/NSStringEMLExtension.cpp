/*
 * Finds a mail header's value by running emlHeaderValue on the text's UTF-8 bytes, held in a local
 * because the answer points into them.
 */
#include "Quarivo/Files/NSStringEMLExtension.h"

#include "Platform/Core/Values/String.h"
#include "Quarivo/Files/EMLHeaderLookup.h"

Ref<String> stringValueForTag(const String& text, const String& tag)
{
    const std::string bytes = text.utf8();
    auto value = emlHeaderValue(bytes, tag.utf8());
    return value ? String::withUTF8(*value) : nullptr;
}
