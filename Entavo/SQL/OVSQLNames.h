#pragma once

// Quoted table, view and column names, the parts of external names ("SCHEMA.TABLE", quoted or
// not), and the sub-select condition that reaches an entity along a path of relationships.

#include "Entavo/Model/OVRelationship.h"

#include <string>

class Number;

// The text wherever it occurs removed, searching again from the start after each removal, so
// occurrences formed by a removal go too. An empty text removes nothing.
Ref<String> stringAfterRemovingAllOccurancesOf(const String& self, const String& text);

// The name in double quotes, quote characters inside it removed.
std::u16string quotedSQLName(const String& name);
// Why a table, view, index, constraint or column name cannot reach a statement as it is: it is
// empty, or holds a double quote or a control character; nullptr when it can.
const char* unusableSQLNameReason(const String& name);
// The name in double quotes once it passed that check: a name is refused, not altered to fit
// (InvalidArgumentException "The <kind> name "..." cannot be used in SQL: <reason>.").
Ref<String> checkedQuotedSQLName(const String& name, const char* kind);

// Whether the name is 1 to 128 ASCII letters, digits and "_": the names of database users and
// groups that reach statements.
bool isPlainSQLIdentifier(const String& name);
// The name in double quotes once it is a plain identifier; InvalidArgumentException ("The <kind>
// name "..." is no plain identifier ...") otherwise.
Ref<String> checkedQuotedIdentifier(const String& name, const char* kind);

// Quotes removed, cut at ".": the first part of two or more; nil for a name without schema.
Ref<String> schemaFromExternalName(const String& name);
// Quotes removed, cut at ".": one part in capitals; of two or more the last in capitals, or nil
// when a schema is given and the first part is another one (ignoring case).
Ref<String> tableNameForExternalName(const String& name, const String* schema);
Ref<String> viewNameForExternalName(const String& name, const String* schema);
// "SCHEMA"."TABLE" from the first two parts of a dotted name, whatever schema is given (further
// parts are dropped); an undotted name is prefixed with the schema when there is one.
Ref<String> fullyQualifiedNameForTable(const String& name, const String* schema);
Ref<String> fullyQualifiedNameForView(const String& name, const String* schema);
// The qualified table name, ".", and the quoted column.
Ref<String> fullyQualifiedNameForColumn(const String& column, const String& table, const String* schema);

// The condition on the rows at the end of the relationships that reach them from the anchor
// row with the primary key. One relationship gives "COLUMN" = key; a longer path nests one or two
// "IN (SELECT ..." per further relationship, whose closing brackets the caller appends: their
// number is added to the counter (none may be passed). Only the first join of each relationship
// is used. Raises InvalidArgumentException for an empty path or a relationship without joins.
Ref<String> whereClauseForPath(const OVRelationshipList& relationships, long long key, int* bracketCounter);

// The value as SQL text: a text is itself, a number its decimal text.
Ref<String> sqlString(const String& self);
Ref<String> sqlString(const Number& self);
