// Responses of pages: the cache of table pictures (files under "cachedImages" of the document root,
// named in the object's "<key>CachedExtension") and the content types of file extensions.

#include "Baserik/Images/ImageConversion.h"
#include "Baserik/Logging/SRLog.h"
#include "Entavo/ChangePropagation/OVApplicationContext.h"
#include "Entavo/EditingContexts/OVEditingContext.h"
#include "Entavo/FormContexts/OVFormContext.h"
#include "Entavo/Identities/OVObjectID.h"
#include "Entavo/Objects/OVObject.h"
#include "Platform/Core/Files/FileManager.h"
#include "Platform/Core/Values/Data.h"
#include "Platform/Core/Values/Null.h"
#include "Platform/Core/Values/String.h"
#include "Webbara/Pages/WOPage.h"
#include "Webbara/Pages/WOWebSettings.h"

#include <exception>

namespace {

// The most names tried for one picture before giving up.
constexpr int maximumCacheNameTries = 1000;

Ref<String> textValue(OVObject& object, const String& key) { return Ref<String>(as<String>(nilForNull(object.valueForKey(key)).get())); }

// Whether the text may stand as one file name of the cache folder.
bool isPlainFileName(const String& name)
{
    const auto& characters = name.characters();
    return !characters.empty() && characters.find(u'/') == std::u16string::npos && characters != u"." && characters != u"..";
}

// Sets the values on the object's row through a form context of their own and saves it, so the
// visitor's pending edits are neither saved nor rolled back. An object outside any application
// context (a context of its own already) takes them and saves only when nothing else is pending.
void saveCacheValues(OVObject& object, const std::vector<std::pair<Ref<String>, Ref<Object>>>& values)
{
    OVEditingContext* context = object.editingContext();
    auto* formContext = as<OVFormContext>(context);
    OVApplicationContext* application = formContext ? formContext->applicationContext() : as<OVApplicationContext>(context);
    try {
        if (!application) {
            const bool otherEdits = context && context->hasChanges();
            for (const auto& [key, value] : values)
                object.takeValueForKey(value.get(), key.get());
            if (context && !otherEdits && context->hasChanges())
                context->saveChanges();
            return;
        }
        auto own = OVFormContext::formContextWithApplicationContext(*application);
        OVObjectID* objectID = object.objectID();
        auto row = objectID ? own->objectForObjectID(*objectID) : nullptr;
        if (row) {
            for (const auto& [key, value] : values)
                row->takeValueForKey(value.get(), key.get());
            own->saveChanges();
        }
        own->shutdown();
    } catch (const std::exception& exception) {
        SRLog("Save of the cached image name of %@ failed with %s", &object, exception.what());
    }
}

} // namespace

Ref<String> WOPage::cachedImagesFolder()
{
    auto root = WOWebSettings::documentRootPath();
    if (!root)
        return nullptr;
    auto folder = root->stringByAppendingPathComponent(*String::withUTF8("cachedImages"));
    bool isDirectory = false;
    return FileManager::defaultManager().fileExistsAtPath(*folder, &isDirectory) && isDirectory ? folder : nullptr;
}

Ref<String> WOPage::ensureCachedImageForObject(OVObject& object, const String& key)
{
    auto cachedKey = String::format("%@CachedExtension", &key);
    auto cached = textValue(object, *cachedKey);
    if (cached && cached->pathExtension()->length() > 0)
        return cached;
    Ref<Data> data(as<Data>(nilForNull(object.valueForKey(key)).get()));
    const bool derived = !data;
    if (derived)
        data = object.derivedDataForKey(key);
    if (!data) {
        SRLog("No value!");
        return cached;
    }
    auto extension = imageType(*data);
    auto folder = cachedImagesFolder();
    auto primaryKey = object.primaryKey();
    if (!extension || !folder || !primaryKey)
        return nullptr;
    auto& files = FileManager::defaultManager();
    Ref<String> name;
    for (int attempt = 0; attempt < maximumCacheNameTries && !name; ++attempt) {
        auto suffix = attempt == 0 ? String::string() : String::format("-%d", attempt);
        auto candidate = String::format("%@-%@%@.%@", primaryKey.get(), &key, suffix, extension);
        if (!isPlainFileName(*candidate))
            return cached;
        if (!files.fileExistsAtPath(*folder->stringByAppendingPathComponent(*candidate)))
            name = candidate;
    }
    if (!name) {
        SRLog("No free name for the cached image of %@ in %@", &object, folder);
        return cached;
    }
    auto path = folder->stringByAppendingPathComponent(*name);
    if (!data->writeToFile(*path, true)) {
        SRLog("%@ could not be saved", path);
        return cached;
    }
    std::vector<std::pair<Ref<String>, Ref<Object>>> values {{cachedKey, name}};
    if (derived)
        values.emplace_back(Ref<String>(const_cast<String*>(&key)), data);
    saveCacheValues(object, values);
    return name;
}

Ref<String> WOPage::mimeTypeForExtension(const String& extension)
{
    static const std::pair<const char*, const char*> types[] = {{"HTML", "text/html"}, {"JSON", "application/json"}, {"CSV", "text/plain"},
        {"RUV", "text/ruv"}, {"PDF", "application/pdf"}, {"PNG", "image/png"}, {"GIF", "image/gif"}, {"BMP", "image/bmp"}, {"TIFF", "image/tiff"},
        {"JPG", "image/jpg"}, {"ODS", "application/vnd.oasis.opendocument.spreadsheet"},
        {"OTS", "application/vnd.oasis.opendocument.spreadsheet-template"}};
    auto upper = extension.uppercaseString();
    for (const auto& [name, type] : types)
        if (upper->isEqualToASCII(name))
            return String::withUTF8(type);
    return String::withUTF8("application/octet-stream");
}
