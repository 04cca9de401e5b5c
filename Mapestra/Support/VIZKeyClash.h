#pragma once

class String;

// The two unique keys of the map database, by the reason of a failed save: a public ID taken
// twice by two writers, or a node's primary key taken by another writer. The server database and
// SQLite word them differently.
bool isPrimaryKeyClash(const String& reason);
bool isUniqueKeyClash(const String& reason);

// A save that keeps clashing with other writers' rows is redone at most this often.
inline constexpr int keyClashRedoLimit = 3;
