#pragma once

#include "Entavo/Blobs/SRBlobManager.h"
#include "Platform/Core/Runtime/Class.h"
#include "Platform/Core/Values/String.h"

#include <cstdint>
#include <vector>

class Array;
class Data;
class Date;
class Number;

// The client of the blob (file) service: every remote operation opens a fresh connection to the
// manager's host and port, sends one message and lets the connection go, blocking the calling
// thread until the answer arrives. A call that cannot reach the service answers nil or raises the
// remote-messaging layer's exceptions; the manager adds no handling of its own. The settings
// (BlobService_IPADDRESS, BlobService_PORT, BlobService_ROOT, BlobService_STORAGE) are read at
// each use.
class SRBlobServiceClient : public Object, public SRBlobManager {
    OBJECT_CLASS(SRBlobServiceClient)
public:
    static Ref<String> blobServiceHost();
    // 47002 when the setting is absent, 0 or negative.
    static int blobServicePort();
    // The main store as this machine sees it; "/Blobs" under the root prefix when not set.
    static Ref<String> blobServiceRoot();
    static const Array& readOnlyExtensions();
    // "Contacts_EMail" for "eml" in any letter case, otherwise "Contacts_File".
    static Ref<String> entityNameForExtension(const String& extension);

    // One shared manager for the host and port of the settings at its first use.
    static SRBlobServiceClient& defaultManager();
    // nil when the service host is "localhost" or "127.0.0.1"; otherwise one shared manager for
    // "localhost" and port 47002, which serves the cached copies.
    static SRBlobServiceClient* localManager();

    static bool mainStoreIsNFSMapped();
    static bool mainStoreIsRemote();
    static bool cachedCopiesInBlobsDir();

    static Ref<SRBlobServiceClient> initWithHost(const String& host, int port);
    const Ref<String>& host() const noexcept { return host_; }
    int port() const noexcept { return port_; }

    // The service's operations. Paths marked "local" are answered as seen through the main store
    // (localPath).
    Ref<String> acquirePathWithFileId(const Number& fileId, const String& username, const String& osuser); // local
    Ref<String> releasePathWithFileId(const Number& fileId, const String& username); // local
    Ref<String> getPathWithFileId(const Number& fileId, const String& username, const String& osuser);
    Ref<String> releasePathWithFileId(const Number& fileId);
    Ref<Number> createFileWithData(const Data& data, const String& filename, const String& username);
    Ref<Data> acquireContentsWithFileId(const Number& fileId, const String& username);
    Ref<Data> getContentsWithFileId(const Number& fileId, const String& username);
    Ref<String> updateContents(const Data& data, const Number& fileId, const String& username);
    Ref<Number> finalizeContentsWithFileId(const Number& fileId, const String& username);
    Ref<Number> deleteFileWithFileId(const Number& fileId, const String& username);
    Ref<Number> removeFileWithFileId(const Number& fileId, const String& username);
    // YES when the service answers a connection: a nil answer above then means "no such file".
    bool isReachable() const;
    // nil: the contents were not stored.
    Ref<String> writeContents(const Data& data, const String& externalName);
    Ref<Number> uploadFileNamed(const String& fileName, const Data& data);
    Ref<String> changePathExtensionOfFileWithFileId(const Number& fileId, const String& newExtension, const String& username); // local
    Ref<Date> accessTimestampForFileWithFileId(const Number& fileId);
    Ref<Date> modificationTimestampForFileWithFileId(const Number& fileId);

    // These three always reach the service of the settings (read at each call), whichever
    // manager they are sent to, so that the local manager draws from the main counters too.
    Ref<String> destPathForNewItem(const String& itemName); // local
    Ref<Number> nextIdentForTXClassNamed(const String& className, const Object* hint);
    Ref<Number> nextIdentForTXClassNamed(const String& className, const Object* hint, int32_t start);
    // Gives a number drawn for a failed save back to its counter; nil when the service refused it.
    Ref<Number> returnIdentForTXClassNamed(const String& className, const Object* hint, const Number& ident);

private:
    SRBlobServiceClient() = default;

    Ref<Object> call(const String& host, int port, const char* selector, const std::vector<Ref<Object>>& arguments) const;
    Ref<Object> call(const char* selector, const std::vector<Ref<Object>>& arguments) const;
    Ref<Object> callMainService(const char* selector, const std::vector<Ref<Object>>& arguments) const;

    Ref<String> host_;
    int port_ = 0;
};

// The path as seen through the main store: unchanged when it lies below the blob root, otherwise
// its last component placed directly below the root.
Ref<String> localPath(const String& path);
// Blanks quoted with a backslash, and the last component read back through its file-system form.
Ref<String> fixedPath(const String& path);
