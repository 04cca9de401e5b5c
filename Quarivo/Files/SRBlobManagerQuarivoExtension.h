#pragma once

// Stored files around the blob-service client (the blob manager, SRBlobServiceClient): opening a
// stored file for editing (a check-out) or as a read-only copy, watching a checked-out copy and
// writing every change back, and making file objects ("Contacts_File", e-mails "Contacts_EMail")
// of dropped files and e-mails. The operations of the category SRBlobManager(QuarivoExtension):
// free functions whose first parameter is the manager (normally the default manager). Every call
// of the service blocks while it runs. Main thread only.
//
// Local copies lie in "Library/Orvanta" of the home folder (mode 0700), named by the last
// component of the object's "filename"; a name that is empty, ".", "..", "/" or holds control
// characters opens nothing (a beep). Copies never get an execute bit, and one that can run code
// opens only after the person's "Yes" ("OpenRunnableFile").

#include "Platform/Core/Notifications/NotificationName.h"
#include "Platform/Core/Runtime/Ref.h"

#include <cstddef>

class Array;
class Data;
class Dictionary;
class Number;
class OVEditingContext;
class OVObject;
class Pasteboard;
class SRBlobServiceClient;
class String;

// Posted with the file object after every open that checked a file out or copied it.
DECLARE_NOTIFICATION_NAME(FileAcquiredNotification);

// Opens the stored file: inline "data" is written to the local copy and opened (NO: nothing is
// checked out or watched); a read-only copy is fetched without check-out; otherwise the file is
// checked out by the store mode and, on a remote store, its copy watched and written back. A file
// another user holds offers a read-only copy (message 51) and, to a super user, the release of
// the other check-out (52). YES when a local path was obtained and handed to the desktop.
bool openFile(SRBlobServiceClient& manager, OVObject& file, bool readOnlyCopy = false);
// The local copy's path; nil when the folder cannot be made (error 11) or the name is unusable.
Ref<String> destPathForFile(SRBlobServiceClient& manager, OVObject& file);
// Ends the user's check-out of the file at the service and the watch of its copy, so that the copy
// never overwrites a newer version. Answers whether the service released it.
bool releaseFile(SRBlobServiceClient& manager, const Number& fileId, const String& username);

// The watch of checked-out copies: compared every 2 seconds, a change is sent once
// (updateContents:fileId:username:) and becomes the new reference only when the service took it;
// a failed send is tried again at the next comparison (the person is told once), and a watch ends
// when the service refuses the update.
bool isWatchingFile(SRBlobServiceClient& manager, const Number& fileId);
// Whether a watch of any manager writes the local copy at the path back.
bool isWatchedCopy(const String& path);
// Deletes the entries of the local copies' folder that are no folders (a link goes itself, what it
// leads to stays) and that no watch writes back; runs no shell. Answers how many went.
size_t clearLocalCopies();
// The comparison the watch's timer runs.
void checkForChanges(SRBlobServiceClient& manager, const Number& fileId);

// New or updated file objects of the paths in the pasteboard's file-name list.
Ref<Array> createFiles(SRBlobServiceClient& manager, Pasteboard& pasteboard, OVEditingContext& context, const String* filename = nullptr,
    bool ask = true);
// Per path: a suggested name counts only for a single path; a folder is asked about (message 27,
// the default skips); with asking the name is asked for ("New File"); an existing name is asked
// about (21: skip, store into it (22, the update right needed), or a new object (25)); several
// stored files of the name skip it (53).
Ref<Array> createFilesFromFilenamesPropertyList(SRBlobServiceClient& manager, const Array& paths, OVEditingContext& context,
    const String* filename = nullptr, bool ask = true);
// E-mail objects of the data by path; a mail without message identifier is skipped silently, one
// in a folder whose path holds a space is reported (28), an identifier stored already is asked
// about (54: the default skips, as in the file prompt).
Ref<Array> createFilesFromPathToEMLDataDic(SRBlobServiceClient& manager, const Dictionary& pathToData, OVEditingContext& context);
// A new file object inserted into the context, of the entity the name's extension chooses; nil
// when the insertion is refused, and for an e-mail without data or message identifier.
Ref<OVObject> newFileForFilename(SRBlobServiceClient& manager, const String& filename, OVEditingContext& context, const Data* data);
// Stores the file or folder at the path into the given file object or a new one; nil when nothing
// could be stored.
Ref<OVObject> secureFileInstanceAndWriteDataToBlobServicesFromPath(SRBlobServiceClient& manager, const String& path, OVObject* file,
    const String& filename, OVEditingContext& context);
// Stores the data likewise; nil for no data, no object, or a failed remote write of an object made
// here (which is deleted again).
Ref<OVObject> secureFileInstanceAndWriteDataToBlobServices(SRBlobServiceClient& manager, const Data* data, OVObject* file,
    const String& filename, OVEditingContext& context);
