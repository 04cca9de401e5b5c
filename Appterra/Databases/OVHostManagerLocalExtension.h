#pragma once

#include "Platform/Core/Runtime/Ref.h"

class Dictionary;
class String;

// +[OVHostManager qualifiedDatabaseNameForConnectionDic:adaptorName:] — "[<adaptor>]::<name>" with
// the dictionary's "databaseName", or without one the last component of its "pathToDatabase"
// without extension; nil when it has neither.
Ref<String> qualifiedDatabaseNameForConnectionDic(const Dictionary& connectionDictionary, const String& adaptorName);
