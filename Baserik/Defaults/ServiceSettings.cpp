/*
 * Looks the key up in the standard user defaults and converts the stored object by its type, so a
 * value that is neither text nor number counts as unset and gives the fallback.
 */
#include "Baserik/Defaults/ServiceSettings.h"

#include "Platform/Core/Defaults/UserDefaults.h"
#include "Platform/Core/Values/Number.h"

namespace {

Ref<Object> settingValue(const char* key) { return UserDefaults::standardUserDefaults().objectForKey(*String::withUTF8(key)); }

} // namespace

Ref<String> settingString(const char* key, const char* fallback)
{
    Ref<Object> value = settingValue(key);
    if (auto* text = as<String>(value.get()))
        return Ref<String>(text);
    if (auto* number = as<Number>(value.get()))
        return number->stringValue();
    return fallback ? String::withUTF8(fallback) : nullptr;
}

int settingInteger(const char* key, int fallback)
{
    Ref<Object> value = settingValue(key);
    // A text ends the search even when it holds no number; its intValue is returned, not the
    // fallback.
    if (auto* text = as<String>(value.get()))
        return text->intValue();
    if (auto* number = as<Number>(value.get()))
        return number->intValue();
    return fallback;
}
