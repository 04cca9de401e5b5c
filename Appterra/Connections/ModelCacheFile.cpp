/*
 * Reads and writes the model cache and decides whether a cache belongs to a given database.
 * usableModelCache compares the stored "database" entry with an identity from databaseIdentity, so
 * the writer has to store one built from the same keys.
 */
#include "Appterra/Connections/ModelCacheFile.h"

#include "Baserik/Logging/SRLog.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Files/FileManager.h"
#include "Platform/Core/PropertyLists/PropertyList.h"
#include "Platform/Core/Runtime/Exception.h"
#include "Platform/Core/Values/Data.h"
#include "Platform/Core/Values/Date.h"

Ref<Dictionary> databaseIdentity(const Dictionary* connectionDictionary)
{
    auto identity = MutableDictionary::dictionary();
    for (const char* key : {"hostName", "databaseName", "adaptorName", "pathToDatabase"}) {
        // Values that are not strings are left out like absent ones. A nil dictionary gives an
        // empty identity rather than nil, so the result can be dereferenced.
        if (auto* value = connectionDictionary ? as<String>(connectionDictionary->objectForKey(key)) : nullptr)
            identity->setObjectForKey(value, key);
    }
    return identity;
}

Ref<Dictionary> usableModelCache(const String& path, const Dictionary& identity)
{
    auto data = FileManager::defaultManager().contentsAtPath(path);
    if (!data)
        return nullptr;
    Ref<Object> contents;
    try {
        contents = PropertyList::propertyListFromData(*data);
    } catch (const Exception& exception) {
        SRLog("The model cache %@ is no property list: %@", &path, &exception.reason());
        return nullptr;
    }
    auto cache = as<Dictionary>(contents);
    // "obmodel" only has to be present, while "formDic" must be a dictionary.
    if (!cache || !cache->objectForKey("obmodel") || !as<Dictionary>(cache->objectForKey("formDic"))) {
        SRLog("The model cache %@ lacks the class model or the forms: it is not used", &path);
        return nullptr;
    }
    auto* database = as<Dictionary>(cache->objectForKey("database"));
    // The whole identities must match: one with "pathToDatabase" differs from one without it, even
    // when host and name agree.
    if (!database || !database->isEqual(&identity)) {
        SRLog("The model cache %@ is of another database: it is not used", &path);
        return nullptr;
    }
    return cache;
}

bool writeModelCache(const String& path, const Dictionary& contents)
{
    return PropertyList::openStepText(&contents)->writeToFile(path, true, StringEncoding::UTF8);
}

Ref<Date> modificationDateOfFile(const String& path)
{
    auto attributes = FileManager::defaultManager().attributesOfItemAtPath(path);
    return attributes ? Ref<Date>(as<Date>(attributes->objectForKey("FileModificationDate"))) : nullptr;
}
