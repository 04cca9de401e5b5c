/*
 * Turns file operations into single remote calls to a blob service and casts each answer to the
 * type the operation promises. An operation goes through call to the host and port stored in the
 * client, or through callMainService to those the settings name at that moment. Either way a
 * connection is opened for that one call. A nil result can mean no connection, a nil answer or an
 * answer of another type, and callers cannot tell these apart. Some returned paths are mapped into
 * this machine's blob root by localPath, others are passed on as the service gave them.
 */
#include "Entavo/ChangePropagation/SRBlobServiceClient.h"

#include "Baserik/Defaults/ServiceSettings.h"
#include "Baserik/RemoteMessaging/SRConnection.h"
#include "Baserik/RemoteMessaging/SRProxy.h"
#include "Baserik/Strings/SpecialExtension.h"
#include "Entavo/ChangePropagation/SRBlobServiceProtocol.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Files/FileManager.h"
#include "Platform/Core/Processes/ProcessInfo.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Values/Data.h"
#include "Platform/Core/Values/Date.h"
#include "Platform/Core/Values/Number.h"

DEFINE_CLASS(SRBlobServiceClient, Object);

namespace {

// The installation's blob service runs beside the application unless the setting names a host.
constexpr const char* DefaultBlobServiceHost = "localhost";

// Arguments cross as archives; the objects themselves are only read.
Ref<Object> blobArgument(const Object* value) { return Ref<Object>(const_cast<Object*>(value)); }

Ref<String> localPathOf(const Ref<Object>& answer)
{
    // An answer that is nil or no string stays nil instead of becoming a path under the root.
    auto path = as<String>(answer);
    return path ? localPath(*path) : nullptr;
}

// Compares the exact text, so this machine's own network name does not count as loopback.
bool isLoopbackName(const String& host) { return host.utf8() == "localhost" || host.utf8() == "127.0.0.1"; }

// The root is a local folder and the storage setting says how it is reached.
bool rootIsLocalFolderStoredAs(const char* storage)
{
    auto root = SRBlobServiceClient::blobServiceRoot();
    // Without this setting both NFS mapping and cached copies are ruled out. The comparison is
    // exact: "nfs" does not match "NFS".
    auto setting = settingString("BlobService_STORAGE", nullptr);
    return root->length() > 0 && root->isAbsolutePath() && FileManager::defaultManager().fileExistsAtPath(*root) && setting
        && setting->utf8() == storage;
}

} // namespace

Ref<String> SRBlobServiceClient::blobServiceHost() { return settingString("BlobService_IPADDRESS", DefaultBlobServiceHost); }

int SRBlobServiceClient::blobServicePort()
{
    const int port = settingInteger("BlobService_PORT", BlobServiceDefaultPort);
    return port > 0 ? port : BlobServiceDefaultPort;
}

Ref<String> SRBlobServiceClient::blobServiceRoot()
{
    auto root = settingString("BlobService_ROOT", nullptr);
    // Only nil leads to the default. An empty root is returned as it is, which is why the storage
    // checks test its length.
    return root ? root : ProcessInfo::pathUnderRoot(*"/Blobs"_s);
}

const Array& SRBlobServiceClient::readOnlyExtensions()
{
    // The entries are lower case and have no dot, so an extension has to be brought into that form
    // before it is looked up.
    static const Ref<Array> extensions = Array::withObjects({"tar"_s, "gz"_s, "zip"_s, "mp4"_s, "avi"_s, "wmv"_s, "vlc"_s, "eml"_s, "pdf"_s});
    return *extensions;
}

Ref<String> SRBlobServiceClient::entityNameForExtension(const String& extension)
{
    // Case does not matter: "EML" and "eml" both give Contacts_EMail, while "pdf" gives
    // Contacts_File.
    return extension.lowercaseString()->utf8() == "eml" ? "Contacts_EMail"_s : "Contacts_File"_s;
}

SRBlobServiceClient& SRBlobServiceClient::defaultManager()
{
    // Host and port are read once, at the first use, and the leaked reference keeps the client for
    // the life of the process. Later changes of the settings reach callMainService but not the
    // calls that use the stored host.
    static SRBlobServiceClient* shared = initWithHost(*blobServiceHost(), blobServicePort()).leak();
    return *shared;
}

SRBlobServiceClient* SRBlobServiceClient::localManager()
{
    // When the main service already runs on this machine there is no separate local one, so
    // callers must expect nil. This is tested anew on every call.
    if (isLoopbackName(*blobServiceHost()))
        return nullptr;
    // Uses the default port on purpose of its own: BlobService_PORT applies to the main service
    // and is not consulted here.
    static SRBlobServiceClient* shared = initWithHost(*"localhost"_s, BlobServiceDefaultPort).leak();
    return shared;
}

bool SRBlobServiceClient::mainStoreIsNFSMapped() { return rootIsLocalFolderStoredAs("NFS"); }

// A store set to "Cached" counts as remote too, because only "NFS" makes mainStoreIsNFSMapped
// true.
bool SRBlobServiceClient::mainStoreIsRemote() { return blobServiceRoot()->length() == 0 || !mainStoreIsNFSMapped(); }

bool SRBlobServiceClient::cachedCopiesInBlobsDir() { return rootIsLocalFolderStoredAs("Cached"); }

Ref<SRBlobServiceClient> SRBlobServiceClient::initWithHost(const String& host, int port)
{
    Ref<SRBlobServiceClient> manager = adopt(new SRBlobServiceClient());
    // Shares the caller's string instead of copying it, so that string must not be changed
    // afterwards. No connection is opened here, so a client can be made while its service is down.
    manager->host_ = Ref<String>(const_cast<String*>(&host));
    manager->port_ = port;
    return manager;
}

// The arguments must stand in the order of the selector's parts, one for each colon. Nothing is
// caught here, so an exception raised by the invocation reaches the caller of the public method.
Ref<Object> SRBlobServiceClient::call(const String& host, int port, const char* selector, const std::vector<Ref<Object>>& arguments) const
{
    Ref<SRConnection> connection = SRConnection::initWithPort(port, host);
    Ref<SRProxy> service = connection ? connection->rootProxy() : nullptr;
    if (!service)
        return nullptr;
    service->setProtocolForProxy(&blobServiceProtocol());
    return service->forwardInvocation(Selector(selector), arguments);
}

Ref<Object> SRBlobServiceClient::call(const char* selector, const std::vector<Ref<Object>>& arguments) const
{
    return call(*host_, port_, selector, arguments);
}

Ref<Object> SRBlobServiceClient::callMainService(const char* selector, const std::vector<Ref<Object>>& arguments) const
{
    // Ignores host_ and port_: even the client from localManager sends these calls to the
    // configured main service, so new paths and idents come from there whichever client is asked.
    return call(*blobServiceHost(), blobServicePort(), selector, arguments);
}

Ref<String> SRBlobServiceClient::acquirePathWithFileId(const Number& fileId, const String& username, const String& osuser)
{
    return localPathOf(call("acquirePathWithFileId:username:osuser:", {blobArgument(&fileId), blobArgument(&username), blobArgument(&osuser)}));
}

Ref<String> SRBlobServiceClient::releasePathWithFileId(const Number& fileId, const String& username)
{
    return localPathOf(call("releasePathWithFileId:username:", {blobArgument(&fileId), blobArgument(&username)}));
}

Ref<String> SRBlobServiceClient::getPathWithFileId(const Number& fileId, const String& username, const String& osuser)
{
    // Unlike acquirePathWithFileId, this does not map the path, so it may not lie under this
    // machine's root.
    return as<String>(call("getPathWithFileId:username:osuser:", {blobArgument(&fileId), blobArgument(&username), blobArgument(&osuser)}));
}

Ref<String> SRBlobServiceClient::releasePathWithFileId(const Number& fileId)
{
    // The variant without a user name also returns the path unmapped, whereas the one with a user
    // name maps it.
    return as<String>(call("releasePathWithFileId:", {blobArgument(&fileId)}));
}

Ref<Number> SRBlobServiceClient::createFileWithData(const Data& data, const String& filename, const String& username)
{
    return as<Number>(call("createFileWithData:filename:username:", {blobArgument(&data), blobArgument(&filename), blobArgument(&username)}));
}

Ref<Data> SRBlobServiceClient::acquireContentsWithFileId(const Number& fileId, const String& username)
{
    return as<Data>(call("acquireContentsWithFileId:username:", {blobArgument(&fileId), blobArgument(&username)}));
}

Ref<Data> SRBlobServiceClient::getContentsWithFileId(const Number& fileId, const String& username)
{
    return as<Data>(call("getContentsWithFileId:username:", {blobArgument(&fileId), blobArgument(&username)}));
}

Ref<String> SRBlobServiceClient::updateContents(const Data& data, const Number& fileId, const String& username)
{
    return as<String>(call("updateContents:fileId:username:", {blobArgument(&data), blobArgument(&fileId), blobArgument(&username)}));
}

Ref<Number> SRBlobServiceClient::finalizeContentsWithFileId(const Number& fileId, const String& username)
{
    return as<Number>(call("finalizeContentsWithFileId:username:", {blobArgument(&fileId), blobArgument(&username)}));
}

Ref<Number> SRBlobServiceClient::deleteFileWithFileId(const Number& fileId, const String& username)
{
    return as<Number>(call("deleteFileWithFileId:username:", {blobArgument(&fileId), blobArgument(&username)}));
}

Ref<Number> SRBlobServiceClient::removeFileWithFileId(const Number& fileId, const String& username)
{
    return as<Number>(call("removeFileWithFileId:username:", {blobArgument(&fileId), blobArgument(&username)}));
}

bool SRBlobServiceClient::isReachable() const
{
    Ref<SRConnection> connection = SRConnection::initWithPort(port_, *host_);
    // Shows only that a connection and a root proxy can be had at the stored host and port; no
    // method of the service is invoked.
    return connection && connection->rootProxy();
}

Ref<String> SRBlobServiceClient::writeContents(const Data& data, const String& externalName)
{
    return as<String>(call("writeContents:externalName:", {blobArgument(&data), blobArgument(&externalName)}));
}

Ref<Number> SRBlobServiceClient::uploadFileNamed(const String& fileName, const Data& data)
{
    return as<Number>(call("uploadFileNamed:data:", {blobArgument(&fileName), blobArgument(&data)}));
}

Ref<String> SRBlobServiceClient::changePathExtensionOfFileWithFileId(const Number& fileId, const String& newExtension, const String& username)
{
    // The answer is mapped, so the caller can go on with a path under this machine's root.
    return localPathOf(call("changePathExtensionOfFileWithFileId:newExtension:username:",
        {blobArgument(&fileId), blobArgument(&newExtension), blobArgument(&username)}));
}

Ref<Date> SRBlobServiceClient::accessTimestampForFileWithFileId(const Number& fileId)
{
    return as<Date>(call("accessTimestampForFileWithFileId:", {blobArgument(&fileId)}));
}

Ref<Date> SRBlobServiceClient::modificationTimestampForFileWithFileId(const Number& fileId)
{
    return as<Date>(call("modificationTimestampForFileWithFileId:", {blobArgument(&fileId)}));
}

Ref<String> SRBlobServiceClient::destPathForNewItem(const String& itemName)
{
    return localPathOf(callMainService("destPathForNewItem:", {blobArgument(&itemName)}));
}

Ref<Number> SRBlobServiceClient::nextIdentForTXClassNamed(const String& className, const Object* hint)
{
    // A null hint is passed on as a nil argument and keeps its place in the list.
    return as<Number>(callMainService("nextIdentForTXClassNamed:hint:", {blobArgument(&className), blobArgument(hint)}));
}

Ref<Number> SRBlobServiceClient::nextIdentForTXClassNamed(const String& className, const Object* hint, int32_t start)
{
    // The start value is boxed because arguments travel as objects; the longer selector tells this
    // variant from the one without a start.
    return as<Number>(callMainService("nextIdentForTXClassNamed:hint:start:",
        {blobArgument(&className), blobArgument(hint), Number::numberWithInt(start)}));
}

Ref<Number> SRBlobServiceClient::returnIdentForTXClassNamed(const String& className, const Object* hint, const Number& ident)
{
    // The selector puts the ident first, unlike this method's parameters, so the arguments are
    // reordered to match it.
    return as<Number>(callMainService("returnIdent:forTXClassNamed:hint:", {blobArgument(&ident), blobArgument(&className), blobArgument(hint)}));
}

Ref<String> localPath(const String& path)
{
    auto root = SRBlobServiceClient::blobServiceRoot();
    // The slash after the root keeps a sibling folder from matching. With the root "/Blobs",
    // "/Blobs/a/x.pdf" is returned unchanged, while "/Blobs2/a/x.pdf" becomes "/Blobs/x.pdf".
    if (path.hasPrefix(*String::format("%@/", root)))
        return Ref<String>(const_cast<String*>(&path));
    // Only the file name survives; the folders of the foreign path are dropped. Whether the file
    // exists there is not checked.
    return root->stringByAppendingPathComponent(*path.lastPathComponent());
}

Ref<String> fixedPath(const String& path)
{
    // Quoting comes before the split, so the folder part and the file name are both taken from the
    // quoted text.
    auto quoted = stringAfterQuotingSpacesInPath(path);
    // The file name alone is built anew from its UTF-8 bytes and then joined to the folder part
    // again.
    auto lastComponent = String::withUTF8(quoted->lastPathComponent()->utf8());
    return quoted->stringByDeletingLastPathComponent()->stringByAppendingPathComponent(*lastComponent);
}
