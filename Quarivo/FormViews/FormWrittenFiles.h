#pragma once

#include "Platform/Core/Runtime/Ref.h"

class Data;
class FileWrapper;
class String;

// Files that the form views write from stored values, for the desktop to open or for a drag: each
// goes into a new folder of its own that only this user can enter (makeOpenedItemFolder), and no
// written file may be run. Opening a file that can run code on its own asks the person first.

// Takes the execute bits off the file, or off every file inside the folder.
void removeExecuteBits(const String& path);
// Whether the desktop could run the file as a program: programs, scripts and desktop entries, by
// their extension or their first bytes.
bool canFileRunCode(const String& path);
// Opens the file in the desktop's program for its type. A file that can run code is opened only
// when the person answers "Yes" to the question, whose default is "No". Answers whether it was
// handed to the desktop.
bool openWrittenFile(const String& path);

// Writes stored contents to the path, atomically and without execute bits: a stored folder
// (FileWrapper::serializedRepresentation) as that folder, anything else as the file. Answers
// whether it was written.
bool writeStoredContents(const Data& contents, const String& path);
// What is stored of a file or folder read from disk: the file's contents, the folder's serialized
// representation.
Ref<Data> storedContentsOf(const FileWrapper& wrapper);
