#pragma once

#include "Platform/Core/Values/String.h"

// The host name that stands for the database server. A refused connection to it is tried once
// more with the address the hosts file gives it.
inline constexpr const char* SRDatabaseServerAlias = "databaseserver";

// The address "/etc/hosts" (under the root prefix) gives the alias: the text before the tab of the
// first line that contains the alias and has a non-empty text before a tab; nil when no line
// does or the file cannot be read.
Ref<String> addressForHostAlias(const String& alias);
