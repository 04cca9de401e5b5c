/*
 * Looks up the engine's messages, by key or number, and its TIFF images, all under one project
 * key.
 */
#include "Quarivo/FormViews/Quarivo.h"

#include "Baserik/Errors/SRErrorManager.h"
#include "Baserik/ResourceBundles/SRBundleExtension.h"
#include "Platform/Core/Bundles/Bundle.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Graphics/Images/Image.h"

DEFINE_CLASS(Quarivo, Object, );

const String& Quarivo::projectKey()
{
    // The static reference keeps the string alive, so callers may hold the returned reference.
    static const Ref<String> key = String::withUTF8("Quarivo");
    return *key;
}

Ref<String> Quarivo::text(const char* key) { return SRErrorManager::messageForErrorIdent(*String::withUTF8(key), projectKey()); }

Ref<String> Quarivo::message(int code) { return SRErrorManager::messageForErrorCode(code, projectKey()); }

Ref<Image> Quarivo::tiffImageNamed(const char* name)
{
    Ref<Bundle> bundle = resourcesBundleForKey(projectKey());
    // A missing bundle and a missing file both end as nil, which callers must expect.
    Ref<String> path = bundle ? bundle->pathForResource(*String::withUTF8(name), &*"tiff"_s) : nullptr;
    return path ? Image::imageWithContentsOfFile(*path) : nullptr;
}
