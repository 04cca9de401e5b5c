/*
 * Builds a qualified name from a connection dictionary, preferring the stored database name to one
 * taken from the file path: "/data/shop.sqlite" with the adaptor name "SQLite" gives
 * "[SQLite]::shop".
 */
#include "Appterra/Databases/OVHostManagerLocalExtension.h"

#include "Entavo/Adaptors/OVHostManager.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Values/String.h"

Ref<String> qualifiedDatabaseNameForConnectionDic(const Dictionary& connectionDictionary, const String& adaptorName)
{
    Ref<String> name(as<String>(connectionDictionary.objectForKey("databaseName")));
    if (!name) {
        if (auto* path = as<String>(connectionDictionary.objectForKey("pathToDatabase")))
            name = path->lastPathComponent()->stringByDeletingPathExtension();
    }
    return name ? OVHostManager::qualifiedDatabaseNameFromDatabase(*name, adaptorName) : nullptr;
}
