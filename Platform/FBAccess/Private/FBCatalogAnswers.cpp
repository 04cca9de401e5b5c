/*
 * Answers the two EXTRACT statements by querying PostgreSQL's system catalogue and writing the
 * rows found as a property list. The catalogue is read through query(), which turns a failed
 * statement into a null result, so both functions stop at the first failure and return nil with
 * the reason in *error. extractTable first resolves the table's name to an object id, then reads
 * the columns, constraints and indexes of that id. The helpers before it turn array texts into
 * names, and server types with their modifiers into the dialect's types and widths.
 */
#include "Platform/FBAccess/Private/FBCatalogAnswers.h"

#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/PropertyLists/OpenStepPropertyListWriter.h"
#include "Platform/Core/Values/Number.h"
#include "Platform/Core/Values/String.h"
#include "Platform/FBAccess/Private/FBServerSession.h"
#include "Platform/FBAccess/Private/FBStatementText.h"

#include <libpq-fe.h>

#include <cstdlib>
#include <string_view>

namespace fbaccess {
namespace {

// Judges success by the error text, because run() hands back a result even for a failed statement
// and clears *error on success. Callers therefore need only a null test, and text left in *error
// by an earlier call does no harm.
Result query(pg_conn* connection, const std::string& sql, std::string* error)
{
    Result result = run(connection, sql, error);
    return error->empty() ? std::move(result) : nullptr;
}

// A NULL column reads as an empty string here, since libpq gives an empty text for it.
Ref<String> textAt(pg_result* result, int row, int column) { return String::withUTF8(PQgetvalue(result, row, column)); }

// The array of a text-array column ("{A,B}"), as the server writes it: names with upper-case
// letters only need no quotes there.
Ref<Array> namesAt(pg_result* result, int row, int column)
{
    std::string_view text = PQgetvalue(result, row, column);
    auto names = MutableArray::array();
    if (text.size() < 2)
        return names;
    // Takes off the enclosing braces. "{}" leaves an empty text and so an empty array; a NULL
    // column was already caught by the size test above.
    text = text.substr(1, text.size() - 2);
    std::string current;
    bool quoted = false;
    for (size_t index = 0; index < text.size(); ++index) {
        char character = text[index];
        // Quotes only switch the meaning of commas and are not copied, and a backslash makes the
        // next character literal: {A,"b,c"} gives the names A and b,c.
        if (character == '"') {
            quoted = !quoted;
        } else if (character == '\\' && index + 1 < text.size()) {
            current += text[++index];
        } else if (character == ',' && !quoted) {
            names->addObject(String::withUTF8(current).get());
            current.clear();
        } else {
            current += character;
        }
    }
    // The loop adds a name when it meets the comma after it, so the last name is still waiting in
    // current.
    if (!text.empty())
        names->addObject(String::withUTF8(current).get());
    return names;
}

// What columnType finds. The name is null when the dialect has none; width and scale are 0 where
// they do not apply or were not declared.
struct ColumnType {
    const char* name;
    int width;
    int scale;
};

// How the server's types read in the dialect, and what their modifier holds.
enum class Modifier { None, Length, Bits, Precision };
struct TypeName {
    std::string_view server;
    const char* dialect;
    Modifier modifier;
};
// The first member is compared with pg_type.typname, so it must be the catalogue's internal name:
// "int4" and not "integer", "bpchar" and not "character". An entry with the wrong Modifier would
// report a wrong width.
constexpr TypeName typeNames[] = {
    {"int4", "INTEGER", Modifier::None}, {"int2", "SMALLINT", Modifier::None}, {"int8", "LONGINT", Modifier::None},
    {"varchar", "VARCHAR", Modifier::Length}, {"bpchar", "CHARACTER", Modifier::Length}, {"numeric", "NUMERIC", Modifier::Precision},
    {"float4", "REAL", Modifier::None}, {"float8", "DOUBLE PRECISION", Modifier::None}, {"bool", "BOOLEAN", Modifier::None},
    {"date", "DATE", Modifier::None}, {"time", "TIME", Modifier::None}, {"timetz", "TIME WITH TIME ZONE", Modifier::None},
    {"timestamp", "TIMESTAMP", Modifier::None}, {"timestamptz", "TIMESTAMP WITH TIME ZONE", Modifier::None},
    {"bit", "BIT", Modifier::Bits}, {"varbit", "BIT VARYING", Modifier::Bits}, {"CLOB", "CLOB", Modifier::None},
    {"BLOB", "BLOB", Modifier::None},
};

// The dialect's type of a column from the server's type name and modifier; nothing for a type the
// dialect has no name for.
ColumnType columnType(std::string_view type, std::string_view formatted, int modifier)
{
    // The type name is the same for every interval, so the formatted text has to tell them apart.
    // One without "year to month", even a plain interval, reads as day to second.
    if (type == "interval")
        return {formatted.find("year to month") != std::string_view::npos ? "INTERVAL YEAR TO MONTH" : "INTERVAL DAY TO SECOND", 0, 0};
    for (const auto& name : typeNames) {
        if (name.server != type)
            continue;
        // The server stores lengths and precisions with 4 added, and -1 for none: VARCHAR(20) has
        // the modifier 24 and gives 20, an undeclared length gives 0.
        int varying = modifier >= 4 ? modifier - 4 : 0;
        switch (name.modifier) {
        case Modifier::Length:
            return {name.dialect, varying, 0};
        case Modifier::Bits:
            // Bit lengths are stored without the added 4: BIT(8) has the modifier 8.
            return {name.dialect, modifier > 0 ? modifier : 0, 0};
        case Modifier::Precision:
            // Precision is in the upper 16 bits, scale in the lower. NUMERIC(10,2) has the
            // modifier 10 * 65536 + 2 + 4 = 655366; less 4 that splits into width 10 and scale 2.
            return {name.dialect, (varying >> 16) & 0xffff, varying & 0xffff};
        case Modifier::None:
            return {name.dialect, 0, 0};
        }
    }
    return {nullptr, 0, 0};
}

// The width the column was declared with (see ServerBitsPerByte).
int declaredWidth(const std::string& declared, int serverWidth)
{
    // Compares beginnings, so "CHAR" also covers CHARACTER and CHARACTER VARYING. An empty
    // declaration matches nothing and keeps the server's width.
    auto declares = [&](const char* prefix) { return declared.rfind(prefix, 0) == 0; };
    if (declares("BYTE"))
        return serverWidth / fbstatement::ServerBitsPerByte;
    if (declares("CHAR") || declares("VARCHAR") || declares("NCHAR") || declares("NATIONAL"))
        return serverWidth / fbstatement::ServerCharactersPerCharacter;
    return serverWidth;
}

// The entry shared by keys, unique constraints and indexes. It is returned mutable because the
// index loop adds a TYPE to it.
Ref<MutableDictionary> namedColumns(Ref<String> name, Ref<Array> columns)
{
    auto entry = MutableDictionary::dictionary();
    entry->setObjectForKey(name.get(), "NAME");
    entry->setObjectForKey(columns.get(), "COLUMNS");
    return entry;
}

} // namespace

Ref<String> extractSchema(pg_conn* connection, const std::string& schema, std::string* error)
{
    std::string name = fbstatement::quotedLiteral(schema);
    // Asked separately because the query for relations gives no rows both for a missing schema and
    // for an empty one, and only the first is an error.
    Result found = query(connection, "SELECT 1 FROM pg_namespace WHERE nspname = " + name, error);
    if (!found)
        return nullptr;
    if (PQntuples(found.get()) == 0) {
        *error = "No such schema: " + schema;
        return nullptr;
    }
    Result relations = query(connection,
        "SELECT c.relname, c.relkind FROM pg_class c JOIN pg_namespace n ON n.oid = c.relnamespace WHERE n.nspname = " + name
            + " AND c.relkind IN ('r', 'p', 'v') ORDER BY c.relname",
        error);
    if (!relations)
        return nullptr;
    auto tables = MutableArray::array();
    auto views = MutableArray::array();
    // The kind 'v' is a view; the query lets through only that and ordinary ('r') and partitioned
    // ('p') tables, so the rest are tables.
    for (int row = 0; row < PQntuples(relations.get()); ++row)
        (PQgetvalue(relations.get(), row, 1)[0] == 'v' ? views : tables)->addObject(textAt(relations.get(), row, 0).get());
    auto answer = MutableDictionary::dictionary();
    answer->setObjectForKey(tables.get(), "TABLES");
    answer->setObjectForKey(views.get(), "VIEWS");
    return OpenStepPropertyListWriter::text(*answer);
}

Ref<String> extractTable(pg_conn* connection, const std::string& table, std::string* error)
{
    // to_regclass gives NULL for a name that resolves to nothing, where a cast to regclass would
    // raise an error. That lets a missing table have its own message below.
    Result resolved = query(connection, "SELECT to_regclass(" + fbstatement::quotedLiteral(table) + ")::oid", error);
    if (!resolved)
        return nullptr;
    if (PQntuples(resolved.get()) != 1 || PQgetisnull(resolved.get(), 0, 0)) {
        *error = "No such table: " + table;
        return nullptr;
    }
    // The id is a number written by the server, so it can go into the following queries without
    // quoting.
    std::string oid = PQgetvalue(resolved.get(), 0, 0);

    // Positive attribute numbers leave out the system columns, and attisdropped leaves out dropped
    // ones, which stay in the catalogue. The fifth column is the declared type kept in the
    // column's comment after "FrontBase type: ", or an empty text when there is no such comment.
    Result attributes = query(connection,
        "SELECT a.attname, t.typname, format_type(a.atttypid, a.atttypmod), a.atttypmod, "
        "COALESCE(substring(col_description(a.attrelid, a.attnum) from '^FrontBase type: (.*)$'), '') "
        "FROM pg_attribute a JOIN pg_type t ON t.oid = a.atttypid WHERE a.attrelid = " + oid
            + " AND a.attnum > 0 AND NOT a.attisdropped ORDER BY a.attnum",
        error);
    if (!attributes)
        return nullptr;
    auto columns = MutableArray::array();
    auto checks = MutableArray::array();
    for (int row = 0; row < PQntuples(attributes.get()); ++row) {
        auto name = textAt(attributes.get(), row, 0);
        ColumnType type = columnType(PQgetvalue(attributes.get(), row, 1), PQgetvalue(attributes.get(), row, 2),
            std::atoi(PQgetvalue(attributes.get(), row, 3)));
        std::string declared = PQgetvalue(attributes.get(), row, 4);
        auto column = MutableDictionary::dictionary();
        column->setObjectForKey(name.get(), "NAME");
        // The declared type wins, then the dialect's name for the server's type; a type without
        // one appears as the server formats it.
        column->setObjectForKey(
            (declared.empty() ? String::withUTF8(type.name ? type.name : PQgetvalue(attributes.get(), row, 2)) : String::withUTF8(declared)).get(),
            "DATATYPE");
        column->setObjectForKey(Number::numberWithInt(declaredWidth(declared, type.width)).get(), "WIDTH");
        column->setObjectForKey(Number::numberWithInt(type.scale).get(), "SCALE");
        columns->addObject(column.get());
    }

    // conkey holds attribute numbers in the order the constraint names them. WITH ORDINALITY keeps
    // that order through the join: a key on (B, A) gives B, A even when A is the earlier column.
    Result constraints = query(connection,
        "SELECT c.conname, c.contype, pg_get_constraintdef(c.oid), "
        "ARRAY(SELECT a.attname FROM unnest(c.conkey) WITH ORDINALITY k(attnum, position) "
        "JOIN pg_attribute a ON a.attrelid = c.conrelid AND a.attnum = k.attnum ORDER BY k.position) "
        "FROM pg_constraint c WHERE c.conrelid = " + oid + " ORDER BY c.conname",
        error);
    if (!constraints)
        return nullptr;
    auto answer = MutableDictionary::dictionary();
    auto foreignKeys = MutableArray::array();
    auto uniques = MutableArray::array();
    for (int row = 0; row < PQntuples(constraints.get()); ++row) {
        auto name = textAt(constraints.get(), row, 0);
        switch (PQgetvalue(constraints.get(), row, 1)[0]) {
        case 'c': {
            auto check = MutableDictionary::dictionary();
            check->setObjectForKey(name.get(), "NAME");
            // The server's full clause, with the word CHECK in front of the bracketed condition.
            check->setObjectForKey(textAt(constraints.get(), row, 2).get(), "COND");
            checks->addObject(check.get());
            break;
        }
        case 'p':
            // A table has at most one primary key, so it goes straight into the answer. Without
            // one the entry is absent, while the lists set at the end are there even when empty.
            answer->setObjectForKey(namedColumns(name, namesAt(constraints.get(), row, 3)).get(), "PRIMARY KEY");
            break;
        case 'f':
            foreignKeys->addObject(namedColumns(name, namesAt(constraints.get(), row, 3)).get());
            break;
        case 'u':
            uniques->addObject(namedColumns(name, namesAt(constraints.get(), row, 3)).get());
            break;
        // Other kinds, such as exclusion constraints, are left out of the answer.
        default:
            break;
        }
    }

    Result indexes = query(connection,
        "SELECT i.relname, x.indisprimary, EXISTS (SELECT 1 FROM pg_constraint c WHERE c.conindid = x.indexrelid), "
        "ARRAY(SELECT a.attname FROM unnest(x.indkey) WITH ORDINALITY k(attnum, position) "
        "JOIN pg_attribute a ON a.attrelid = x.indrelid AND a.attnum = k.attnum ORDER BY k.position) "
        "FROM pg_index x JOIN pg_class i ON i.oid = x.indexrelid WHERE x.indrelid = " + oid + " ORDER BY i.relname",
        error);
    if (!indexes)
        return nullptr;
    auto indexList = MutableArray::array();
    for (int row = 0; row < PQntuples(indexes.get()); ++row) {
        auto index = namedColumns(textAt(indexes.get(), row, 0), namesAt(indexes.get(), row, 3));
        // The primary flag is tested first because a primary key's index also belongs to a
        // constraint. UNIQUE means here that a constraint refers to the index: one made by CREATE
        // UNIQUE INDEX alone, with no constraint referring to it, is EXPLICIT.
        const char* kind = PQgetvalue(indexes.get(), row, 1)[0] == 't' ? "PRIMARY" : PQgetvalue(indexes.get(), row, 2)[0] == 't' ? "UNIQUE" : "EXPLICIT";
        index->setObjectForKey(String::withUTF8(kind).get(), "TYPE");
        indexList->addObject(index.get());
    }
    answer->setObjectForKey(columns.get(), "COLUMNS");
    answer->setObjectForKey(checks.get(), "CHECK");
    answer->setObjectForKey(foreignKeys.get(), "FOREIGN KEY");
    answer->setObjectForKey(uniques.get(), "UNIQUE");
    answer->setObjectForKey(indexList.get(), "INDEXES");
    return OpenStepPropertyListWriter::text(*answer);
}

} // namespace fbaccess
