#pragma once

#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Collections/Dictionary.h"

class OVEditingContext;
class Pasteboard;
class String;

// Mail files above this are not read.
inline constexpr size_t contactsLongestMailFile = 16u * 1024 * 1024;

// Dropped paths split into the mail files among them (".eml", read as path → bytes; one larger
// than contactsLongestMailFile is logged and left out) and the other paths, in their order.
struct ContactsDroppedPaths {
    Ref<MutableDictionary> mails;
    Ref<MutableArray> others;
};
ContactsDroppedPaths splitDroppedMailFiles(const Array& paths);

// The stored files that a drop of file names becomes in the context: the paths as files in their
// order (named `filename` when one path is dropped, else by their own names), then the mail files
// among them as e-mails. Nothing is asked but what the blob manager asks about names stored
// already.
Ref<Array> createDroppedFiles(Pasteboard& pasteboard, const String& type, OVEditingContext& context, const String* filename = nullptr);
