#pragma once

#include "Services/BlobService/BlobCounters.h"
#include "Services/BlobService/BlobFiles.h"
#include "Services/Support/ServiceDatabase.h"

#include "Platform/Core/Runtime/Class.h"

class Data;
class Date;
class Number;
class String;

// The root object of the blob service program: the operations of SRBlobServiceProtocol over the
// stored files and the document-number counters in one folder ("BlobService.sqlite" and the
// files' contents). A call with a missing argument, or for a file that does not exist or is held
// by another user, answers nil; acquiring a file another user holds raises
// SRBlobManagerFileIsBeingUsedException, whose reason names the holder.
class BlobService : public Object {
    OBJECT_CLASS(BlobService)
public:
    explicit BlobService(const std::string& folder);

    Ref<String> acquirePathWithFileId(Ref<Number> fileId, Ref<String> username, Ref<String> osuser);
    Ref<String> releasePathWithFileIdForUser(Ref<Number> fileId, Ref<String> username);
    Ref<String> getPathWithFileId(Ref<Number> fileId, Ref<String> username, Ref<String> osuser);
    Ref<String> releasePathWithFileId(Ref<Number> fileId);
    Ref<Number> createFileWithData(Ref<Data> data, Ref<String> filename, Ref<String> username);
    Ref<Data> acquireContentsWithFileId(Ref<Number> fileId, Ref<String> username);
    Ref<Data> getContentsWithFileId(Ref<Number> fileId, Ref<String> username);
    Ref<String> updateContents(Ref<Data> data, Ref<Number> fileId, Ref<String> username);
    Ref<Number> finalizeContentsWithFileId(Ref<Number> fileId, Ref<String> username);
    Ref<Number> deleteFileWithFileId(Ref<Number> fileId, Ref<String> username);
    // Removes the file whoever holds it.
    Ref<Number> removeFileWithFileId(Ref<Number> fileId, Ref<String> username);
    Ref<String> writeContents(Ref<Data> data, Ref<String> externalName);
    Ref<Number> uploadFileNamed(Ref<String> fileName, Ref<Data> data);
    Ref<String> changePathExtensionOfFileWithFileId(Ref<Number> fileId, Ref<String> newExtension, Ref<String> username);
    Ref<Date> accessTimestampForFileWithFileId(Ref<Number> fileId);
    Ref<Date> modificationTimestampForFileWithFileId(Ref<Number> fileId);
    Ref<String> destPathForNewItem(Ref<String> itemName);
    Ref<Number> nextIdentForTXClassNamed(Ref<String> className, Ref<Object> hint);
    Ref<Number> nextIdentForTXClassNamedStart(Ref<String> className, Ref<Object> hint, int start);
    Ref<Number> returnIdent(Ref<Number> ident, Ref<String> className, Ref<Object> hint);

private:
    ServiceDatabase database_;
    BlobFiles files_;
    BlobCounters counters_;
};
