/*
 * Turns a dictionary's entry back into the kind of value the entity's attribute declares. The
 * attribute is found by key and its value class picks the conversion; dates have their own helper,
 * which tries a fixed format and then the attribute's.
 */
#include "Entavo/Model/OVDictionaryExtraction.h"

#include "Baserik/Collections/SRDictionaryExtension.h"
#include "Baserik/Data/SRDataExtension.h"
#include "Baserik/Logging/SRLog.h"
#include "Entavo/Model/OVEntity.h"
#include "Entavo/Model/OVPropertyListValues.h"
#include "Entavo/Model/OVValueClass.h"
#include "Platform/Core/Values/Data.h"
#include "Platform/Core/Values/Date.h"
#include "Platform/Core/Values/Number.h"

namespace {

// An entry that is not text, a missing one included, is passed through; only text that no format
// reads is turned into nil.
Ref<Object> dateFromEntry(const Ref<Object>& entry, const String& key, const OVAttribute& attribute)
{
    auto text = as<String>(entry);
    if (!text)
        return entry;
    if (auto date = Date::dateWithStringCalendarFormat(*text, *"%Y-%m-%d %H:%M:%S"_s))
        return date;
    // The format is optional: without user info or without the entry, the fixed format was the
    // single attempt.
    auto format = attribute.userInfo() ? stringForKey(*attribute.userInfo(), "format") : nullptr;
    if (format) {
        if (auto date = Date::dateWithStringCalendarFormat(*text, *format))
            return date;
    }
    SRLog("key: %@ value: %@ date %@", &key, text, static_cast<const Object*>(nullptr));
    return nullptr;
}

} // namespace

Ref<Object> valueForKey(const Dictionary& self, const String& key, const OVEntity& entity)
{
    Ref<Object> entry(self.objectForKey(key));
    auto attribute = entity.findAttributeNamed(key);
    if (!attribute)
        return entry;
    switch (valueClassNamed(attribute->valueClassName().get())) {
    case OVValueClass::Data:
        if (auto text = as<String>(entry))
            return dataWithBase64EncodedString(text.get());
        return entry;
    case OVValueClass::Number:
        // The column type decides, not the entry: "INTEGER" gives an integer, "NUMERIC" or "FLOAT"
        // a double. Both helpers read the dictionary again by key.
        if (attribute->isIntegerObject())
            return intNumberForKey(self, key);
        return doubleNumberForKey(self, key);
    case OVValueClass::CalendarDate:
        return dateFromEntry(entry, key, *attribute);
    case OVValueClass::String:
    // No conversion for these, so a decimal kept as text is still text afterwards.
    case OVValueClass::DecimalNumber:
    case OVValueClass::Unknown:
        break;
    }
    return entry;
}
