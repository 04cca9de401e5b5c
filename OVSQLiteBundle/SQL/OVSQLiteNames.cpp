/*
 * Checks names before quoting them for SQLite's schema statements; quotedSQLiteName adds no
 * escaping, so it relies on checkedSQLiteName having refused any double quote inside the name.
 */
#include "OVSQLiteBundle/SQL/OVSQLiteNames.h"

#include "Entavo/SQL/OVSQLNames.h"
#include "Platform/Core/Runtime/Exception.h"

namespace {

const char* nameKindText(OVSQLiteNameKind kind)
{
    switch (kind) {
    case OVSQLiteNameKind::Table:
        return "table";
    case OVSQLiteNameKind::View:
        return "view";
    case OVSQLiteNameKind::Index:
        return "index";
    case OVSQLiteNameKind::Column:
        return "column";
    }
    return "object";
}

// Why SQLite cannot be given the name; nullptr when it can.
const char* unusableNameReason(const String& name, OVSQLiteNameKind kind)
{
    if (const char* reason = unusableSQLNameReason(name))
        return reason;
    // Compared in lower case because SQLite reserves the prefix in any case: a table "SQLite_log"
    // is refused, a column of that name passes.
    if (kind != OVSQLiteNameKind::Column && name.lowercaseString()->hasPrefix(*"sqlite_"_s))
        return "names beginning with sqlite_ belong to SQLite";
    return nullptr;
}

} // namespace

// The result is the argument itself, so it is valid only as long as `name` lives.
const String& checkedSQLiteName(const String& name, OVSQLiteNameKind kind)
{
    if (const char* reason = unusableNameReason(name, kind))
        throw InvalidArgumentException(std::string("The ") + nameKindText(kind) + " name \"" + name.utf8()
            + "\" cannot be used in SQL: " + reason + ".");
    return name;
}

Ref<String> quotedSQLiteName(const String& name, OVSQLiteNameKind kind)
{
    return String::withCharacters(u"\"" + checkedSQLiteName(name, kind).characters() + u"\"");
}
