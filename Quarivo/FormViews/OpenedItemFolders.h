#pragma once

// Where the form views put the files they write for the desktop or a drag: one folder per user in
// the temporary folder ("Tessarine-<user id>", mode 0700, refused when it is a link or belongs to
// someone else), and in it a folder of its own for each opened item (0700, named by a unique
// string). The folders this process made and did not remove yet are removed when the process
// ends normally.

#include "Platform/Core/Runtime/Ref.h"

class String;

// A new private folder for one item or written file; nil when the user's folder or the item's folder cannot be
// made.
Ref<String> makeOpenedItemFolder();
// Removes the folder with all it holds (made writable first, so that read-only copies go too).
void removeOpenedItemFolder(const String& folder);

// The file name an item is written under: the last component of its stored name. Nil for a name
// that is empty, ".", "..", "/" or holds control characters.
Ref<String> safeOpenedItemFileName(const String* storedName);

// Makes the file, or every file in the folder, read-only (or writable again for the owner).
void setOpenedItemReadOnly(const String& path, bool readOnly);
