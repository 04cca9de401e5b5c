#pragma once

#include "Platform/Core/Runtime/Ref.h"

class String;

// The files the model editor and its privilege pages write and read, chosen in the home folder:
// the path of a save panel (prompt "Save" unless another text key is named) or of an open panel
// (prompt "File:", one file of the type, no folders) titled with the Quarivo text of the key; nil
// when cancelled.
namespace ModelEditorFiles {
Ref<String> pathToSave(const char* titleKey, const char* fileType, const char* promptKey = "Save");
Ref<String> pathToOpen(const char* titleKey, const char* fileType);
// Writes the text atomically in UTF-8; a failure is reported to the person and answers NO.
bool writeReporting(const String& text, const String& path);
} // namespace ModelEditorFiles
