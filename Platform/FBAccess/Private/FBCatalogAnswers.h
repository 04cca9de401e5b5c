#pragma once

#include "Platform/Core/Runtime/Ref.h"

#include <string>

class String;
struct pg_conn;

// The answers of "EXTRACT SCHEMA" and "EXTRACT TABLE", read from the server's catalogue, as
// property-list texts in the form the schema synchronisation compares:
//   {TABLES = (...); VIEWS = (...);}
//   {COLUMNS = ({NAME; DATATYPE; WIDTH; SCALE;}, ...); CHECK = ({NAME; COND;}, ...);
//    "PRIMARY KEY" = {NAME; COLUMNS;}; "FOREIGN KEY" = (...); UNIQUE = (...);
//    INDEXES = ({NAME; TYPE; COLUMNS;}, ...);}
// A column's NOT NULL is one of the checks (fbstatement::NotNullCheckPrefix): the server's own
// NOT NULL of primary-key columns is none. Column types are the dialect's names (the declared
// one where the server's type could stand for several).
namespace fbaccess {

// nil, with the reason, when the schema or table does not exist or the catalogue cannot be read.
Ref<String> extractSchema(pg_conn* connection, const std::string& schema, std::string* error);
// The table as a name the server resolves (quoted, optionally qualified).
Ref<String> extractTable(pg_conn* connection, const std::string& table, std::string* error);

} // namespace fbaccess
