#pragma once

// The model cache file of the process, written by a session: reading one that a connection to its
// database may use, writing one, and the identity of the database it belongs to.

#include "Platform/Core/Runtime/Class.h"

class Date;
class Dictionary;
class String;

// "hostName", "databaseName", "adaptorName" and "pathToDatabase" of the connection dictionary,
// those it has: what tells databases apart, without credentials.
Ref<Dictionary> databaseIdentity(const Dictionary* connectionDictionary);
// The cache file's contents when it may be used: a property list dictionary with "obmodel" and
// "formDic" whose "database" is the identity given. nil (logged) otherwise, or without a file.
Ref<Dictionary> usableModelCache(const String& path, const Dictionary& identity);
// Writes the dictionary as OpenStep text, atomically; NO when it cannot.
bool writeModelCache(const String& path, const Dictionary& contents);
// The file's modification date; nil without a file.
Ref<Date> modificationDateOfFile(const String& path);
