#pragma once

#include "Platform/Core/Values/String.h"

// Names of tables, views, indexes and columns as they reach SQLite's schema statements: checked
// and enclosed in double quotes. A name is refused (InvalidArgumentException naming it) when it
// is empty, holds a double quote or a control character, or, for tables, views and indexes,
// begins with "sqlite_", which SQLite keeps for itself.
enum class OVSQLiteNameKind { Table, View, Index, Column };

Ref<String> quotedSQLiteName(const String& name, OVSQLiteNameKind kind);
// Refuses the name as quotedSQLiteName does and answers it unchanged.
const String& checkedSQLiteName(const String& name, OVSQLiteNameKind kind);
