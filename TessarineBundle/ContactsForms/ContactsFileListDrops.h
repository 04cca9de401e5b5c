#pragma once

#include "Platform/Core/Collections/Array.h"

class Dictionary;
class FBMarkupController;
class OVDisplayGroup;
class Pasteboard;
class String;

// Drops on a list of stored files (the file views' icon view and table). Files dropped from the
// desktop become stored files, mails e-mails, each added to the list, and to the files of the
// list's master object when the list is a detail list (a folder's files), and opened in its viewer
// from the form; files dragged from this program's forms are added the same way without opening;
// other objects are left out.

// The types the file views take: file names and this program's objects.
Ref<Array> contactsFileListDropTypes();
void dropOnFileList(OVDisplayGroup& files, Pasteboard& pasteboard, const String& type, FBMarkupController* form);
// Mails a mail program delivered (path → bytes).
void dropMailsOnFileList(OVDisplayGroup& files, const Dictionary& mailsByPath, FBMarkupController* form);
