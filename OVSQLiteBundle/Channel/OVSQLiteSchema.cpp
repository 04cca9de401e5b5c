// What an SQLite database holds of its schema, and the tables of a fresh database created from
// the model.

#include "OVSQLiteBundle/Channel/OVSQLiteDatabaseChannel.h"

#include "Baserik/Logging/SRLog.h"
#include "Entavo/EditingContexts/OVEditingContext.h"
#include "OVSQLiteBundle/Channel/OVSQLiteQuery.h"
#include "OVSQLiteBundle/SQL/OVSQLiteNames.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Values/Null.h"
#include "Platform/Core/Values/Number.h"

namespace {

// Field `index` of a row of generateRowsWithStatement; nil for NULL and empty texts.
Object* rowField(const Object* row, size_t index)
{
    // A row that is not an Array, or an index past its end, answers nil too, so callers need no
    // bounds check.
    auto* fields = as<Array>(const_cast<Object*>(row));
    return fields && index < fields->count() ? nilForNull(fields->objectAtIndex(index)) : nullptr;
}

void setFieldIfPresent(MutableDictionary& dictionary, const Object* row, size_t index, const char* key)
{
    // An absent field leaves its key out of the dictionary.
    if (Object* value = rowField(row, index))
        dictionary.setObjectForKey(value, key);
}

bool isNonZero(const Object* value)
{
    // Nil and objects other than numbers count as zero.
    auto* number = as<Number>(const_cast<Object*>(value));
    return number && number->longLongValue() != 0;
}

} // namespace

// Maps each name to "table" or "view". Nil means the query could not be prepared, an empty
// dictionary that the database has neither.
Ref<Dictionary> OVSQLiteDatabaseChannel::existingTablesAndViews()
{
    OVSQLiteQuery query(db_, "SELECT NAME, TYPE FROM sqlite_master");
    if (!query.isPrepared()) {
        SRLog("message %@", query.failureText("existingTablesAndViews"));
        return nullptr;
    }
    auto tables = MutableDictionary::dictionary();
    auto rows = generateRowsWithStatement(query.statement());
    for (const auto& row : *rows) {
        auto* name = as<String>(rowField(row.get(), 0));
        auto* type = as<String>(rowField(row.get(), 1));
        // sqlite_master also lists indexes and triggers, which are left out here.
        if (name && type && (type->isEqualToASCII("table") || type->isEqualToASCII("view")))
            tables->setObjectForKey(type, *name);
    }
    return tables;
}

// Answers one dictionary per column under COLUMNS, in the order of the rows. The array is empty
// when the statement cannot be prepared, which is logged, and also for an unknown table, for which
// SQLite gives no rows.
Ref<Dictionary> OVSQLiteDatabaseChannel::propertyListForTableNamed(const String& tableName)
{
    // PRAGMA takes no parameters: the table name goes in quoted.
    OVSQLiteQuery query(db_, "PRAGMA table_info(" + quotedSQLiteName(tableName, OVSQLiteNameKind::Table)->utf8() + ");");
    auto columns = MutableArray::array();
    if (query.isPrepared()) {
        auto rows = generateRowsWithStatement(query.statement());
        for (const auto& row : *rows) {
            auto column = MutableDictionary::dictionary();
            // A table_info row is cid, name, type, notnull, dflt_value, pk; field 0, the column's
            // position, is not taken over.
            setFieldIfPresent(*column, row.get(), 1, "NAME");
            setFieldIfPresent(*column, row.get(), 2, "DATATYPE");
            // NOTNULL and PRIMARYKEY are told by their presence: the key holds "YES" or is
            // missing, never "NO".
            if (isNonZero(rowField(row.get(), 3)))
                column->setObjectForKey("YES"_s.get(), "NOTNULL");
            setFieldIfPresent(*column, row.get(), 4, "DEFAULT");
            // pk is the column's place in the primary key, counted from 1, or 0 outside it. A key
            // over two columns gives 1 and 2, so both are marked, but their order within the key
            // is not kept.
            if (isNonZero(rowField(row.get(), 5)))
                column->setObjectForKey("YES"_s.get(), "PRIMARYKEY");
            columns->addObject(column.get());
        }
    } else {
        SRLog("message %@", query.failureText("propertyListForTableNamed"));
    }
    return Dictionary::withEntries({{"COLUMNS"_s, columns}});
}

// Unlike propertyListForTableNamed, a statement that cannot be prepared gives an empty list
// without a log entry.
Ref<Array> OVSQLiteDatabaseChannel::indexListForTableNamed(const String& tableName)
{
    OVSQLiteQuery query(db_, "PRAGMA index_list(" + quotedSQLiteName(tableName, OVSQLiteNameKind::Table)->utf8() + ");");
    auto indexes = MutableArray::array();
    if (!query.isPrepared())
        return indexes;
    auto rows = generateRowsWithStatement(query.statement());
    for (const auto& row : *rows) {
        auto index = MutableDictionary::dictionary();
        // An index_list row starts with seq, name, unique, origin; the sequence number is skipped.
        setFieldIfPresent(*index, row.get(), 1, "indexName");
        // The field is passed on as read, not turned into "YES" as NOTNULL is, so readers must
        // look at the value and not just for the key.
        setFieldIfPresent(*index, row.get(), 2, "unique");
        setFieldIfPresent(*index, row.get(), 3, "origin");
        indexes->addObject(index.get());
    }
    return indexes;
}

// Answers rows of name and creating SQL for one sqlite_master type, such as "index", for one table
// or, with a nil tableName, for the whole database. A failure throws here instead of giving an
// empty list.
Ref<Array> OVSQLiteDatabaseChannel::definitionsInSchema(const String& type, const String* tableName)
{
    // SQLite keeps no SQL for the indexes it makes itself for UNIQUE and PRIMARY KEY constraints;
    // the last condition leaves them out.
    OVSQLiteQuery query(db_, tableName ? "SELECT NAME, SQL FROM sqlite_master WHERE TYPE = @type AND TBL_NAME = @table AND SQL IS NOT NULL"
                                       : "SELECT NAME, SQL FROM sqlite_master WHERE TYPE = @type AND SQL IS NOT NULL");
    // @table occurs only in the first of the two texts, so it is bound only with a table name;
    // binding it in the other would fail and throw.
    if (!query.isPrepared() || !query.bindText("@type", type) || (tableName && !query.bindText("@table", *tableName)))
        throw SQLException(query.failureText("definitionsInSchema"));
    auto rows = generateRowsWithStatement(query.statement());
    auto definitions = MutableArray::array();
    // The rows are handed on unchanged: field 0 is the name, field 1 the SQL, and neither is nil.
    for (const auto& row : *rows)
        if (rowField(row.get(), 0) && rowField(row.get(), 1))
            definitions->addObject(row.get());
    return definitions;
}

// NO without a model; otherwise the result is that of secureTablesOfModel, which gets an empty
// callback.
bool OVSQLiteDatabaseChannel::secureExistenceOfMetaTablesWithEditingContext(OVEditingContext& editingContext)
{
    SRLog("secureExistenceOfMetaTablesWithEditingContext ...");
    if (!editingContext.model())
        return false;
    return secureTablesOfModel(*editingContext.model(), *"META"_s, [] {});
}
