#pragma once

// Stored body text on pasteboards: the type it travels under and the origin written beside it.
// Keys of records (`txobjectId`, `targetId`) name records of one database only, so a paste
// resolves them only when the text was copied in this process from the same database; text from
// elsewhere keeps its formulas (read from their MathML) and the words of its links, and leaves
// out other attachments.

#include "Platform/Core/Runtime/Class.h"

class OVEditingContext;
class String;

inline constexpr const char* SDMXMLPboardType = "SDMXMLPboardType";
// The process and database the stored body text beside it was copied from.
inline constexpr const char* SDMXMLPboardOriginType = "SDMXMLPboardOriginType";

// Lets both types travel through the desktop's clipboard.
void shareBodyTextPasteboardTypes();
// This process and the context's database (the context itself when its store names no identity).
Ref<String> pasteOriginOfContext(OVEditingContext* context);
// Whether text of that origin was copied from this process and the context's database.
bool pastedFromContext(const String* origin, OVEditingContext* context);
// The stored body text without keys of records: formula elements without their `txobjectId`,
// link elements as their text, other attachments' elements left out; one log line.
Ref<String> bodyTextWithoutRecordReferences(const String& stored);
