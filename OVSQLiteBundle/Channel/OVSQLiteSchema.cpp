// The tables of a fresh SQLite database, created from the model.

#include "OVSQLiteBundle/Channel/OVSQLiteDatabaseChannel.h"

#include "Baserik/Logging/SRLog.h"
#include "Entavo/EditingContexts/OVEditingContext.h"
#include "Entavo/SQL/OVSQLNames.h"
#include "OVSQLiteBundle/Channel/OVSQLiteQuery.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Collections/Dictionary.h"

Ref<Dictionary> OVSQLiteDatabaseChannel::existingTablesAndViews()
{
    OVSQLiteQuery query(db_, "SELECT NAME, TYPE FROM sqlite_master");
    if (!query.isPrepared()) {
        SRLog("message %@", query.failureText("existingTablesAndViews"));
        return nullptr;
    }
    auto tables = MutableDictionary::dictionary();
    auto rows = generateRowsWithStatement(query.statement());
    for (const auto& element : *rows) {
        auto* row = as<Array>(element.get());
        auto* name = as<String>(row->objectAtIndex(0));
        auto* type = as<String>(row->objectAtIndex(1));
        if (name && type && (type->isEqualToASCII("table") || type->isEqualToASCII("view")))
            tables->setObjectForKey(type, *name);
    }
    return tables;
}

Ref<Array> OVSQLiteDatabaseChannel::indexNamesForTableNamed(const String& tableName)
{
    // PRAGMA takes no parameters: the table name goes in quoted.
    OVSQLiteQuery query(db_, "PRAGMA index_list(" + String::withCharacters(quotedSQLName(tableName))->utf8() + ");");
    auto names = MutableArray::array();
    if (!query.isPrepared())
        return names;
    auto rows = generateRowsWithStatement(query.statement());
    for (const auto& element : *rows)
        if (auto* name = as<String>(as<Array>(element.get())->objectAtIndex(1)))
            names->addObject(name);
    return names;
}

bool OVSQLiteDatabaseChannel::secureExistenceOfMetaTablesWithEditingContext(OVEditingContext& editingContext)
{
    SRLog("secureExistenceOfMetaTablesWithEditingContext ...");
    if (!editingContext.model())
        return false;
    return secureTablesOfModel(*editingContext.model(), *"META"_s, [] {});
}
