/*
 * Fetches the form engine's texts and messages from the "Quarivo" resources. quarivoText replaces
 * both a missing bundle and a nil lookup with a constant string, so its result is never nil.
 */
#include "Quarivo/FormWindows/FormWindowTexts.h"

#include "Baserik/Errors/SRErrorManager.h"
#include "Baserik/ResourceBundles/SRBundleExtension.h"
#include "Platform/Core/Bundles/Bundle.h"
#include "Platform/Core/Values/String.h"

Ref<String> quarivoText(const char* key)
{
    Ref<Bundle> bundle = resourcesBundleForKey(*"Quarivo"_s);
    Ref<String> text = bundle ? localizedStringForKey(*bundle, *String::withUTF8(key), ""_s.get()) : nullptr;
    return text ? text : ""_s;
}

Ref<String> quarivoMessage(int code) { return SRErrorManager::messageForErrorCode(code, *"Quarivo"_s); }
