#pragma once

// The project file of a code-project folder ("PB.sproject", or the older "PB.project"): which one
// a folder is read from, and the languages it names. The project model and the makefile converter
// read it the same way.

#include "Platform/Core/Runtime/Ref.h"

#include <functional>

class Array;
class Dictionary;
class String;

// The project file of the folder: "PB.sproject" when both exist and "PB.project" is older, else
// "PB.project" (ties too); the one that exists; nil when neither does.
Ref<String> projectFilePathInFolder(const String& folder);

// The languages of the parsed project file: its "LANGUAGES" list, else the word before every
// "_OTHER_RESOURCES" in the dictionary's text, back to the nearest double quote or blank. Only
// plain words (letters, digits, "_", "-") are kept, each once.
Ref<Array> languagesOfProjectDictionary(const Dictionary& project);

// Visits every entry below the folder, a folder before what it holds, with its path relative to
// the folder; symbolic links are reported as entries but never followed, so a link loop ends and
// nothing outside the tree is reached. Entries that cannot be read are passed over.
enum class ProjectEntryKind { Folder, RegularFile, Other };
void forEachEntryBelow(const String& folder, const std::function<void(const String& relativePath, ProjectEntryKind kind)>& visit);
