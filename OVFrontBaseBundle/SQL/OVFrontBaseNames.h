#pragma once

// Names in the statements of the FrontBase dialect: checked and in double quotes (Entavo's
// checkedQuotedSQLName), so that a name that is empty or holds a double quote or a control
// character is refused before any statement is made, never altered to fit.

#include "Platform/Core/Values/String.h"

Ref<String> frontBaseName(const String& name);
Ref<String> frontBaseUpperName(const String& name);
// The table or view of an external name ("TABLE", "SCHEMA.TABLE", "\"SCHEMA\".\"TABLE\"": the
// double quotes around a part are its own quoting), qualified by its schema, or by the given one
// when it names none. Parts after the second are dropped.
Ref<String> frontBaseTableName(const String& externalName, const String* schema);
