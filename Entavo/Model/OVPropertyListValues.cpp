/*
 * Reads typed entries from model property lists and supplies the text forms for writing them. The
 * other readers go through stringForKey, so an entry that is not a text counts as missing.
 */
#include "Entavo/Model/OVPropertyListValues.h"

bool truthValueForKey(const Dictionary& propertyList, std::string_view key)
{
    auto text = stringForKey(propertyList, key);
    // A text such as "YES" reads as false.
    return text && text->isEqualToString("Y"_s.get());
}

Ref<String> truthText(bool value) { return value ? "Y"_s : "N"_s; }

Ref<String> stringForKey(const Dictionary& propertyList, std::string_view key)
{
    return as<String>(Ref<Object>(propertyList.objectForKey(key)));
}

Ref<String> nonEmptyStringForKey(const Dictionary& propertyList, std::string_view key)
{
    auto text = stringForKey(propertyList, key);
    return text && text->length() > 0 ? text : nullptr;
}

Ref<String> copiedString(const String* text) { return text ? as<String>(text->copy()) : nullptr; }
