/*
 * Describes the blob service to the remote-messaging layer as a table that pairs each selector
 * with the C++ types of its answer and arguments. The table is defined at the first call, and
 * later calls return the same object.
 */
#include "Entavo/ChangePropagation/SRBlobServiceProtocol.h"

#include "Baserik/RemoteMessaging/SRProtocol.h"
#include "Platform/Core/Values/Data.h"
#include "Platform/Core/Values/Date.h"
#include "Platform/Core/Values/Number.h"
#include "Platform/Core/Values/String.h"

const SRProtocol& blobServiceProtocol()
{
    using P = SRProtocol;
    using Id = Ref<Number>;
    using Text = Ref<String>;
    using Bytes = Ref<Data>;
    // In each signature the answer type stands before the parentheses and the argument types
    // follow in the order of the selector's parts: "updateContents:fileId:username:" takes Bytes,
    // Id, Text. That order can differ from the client's C++ methods, as with returnIdent, where
    // the number comes first here and last in SRBlobServiceClient. The static local is initialized
    // once, even when several threads make the first call together.
    static const SRProtocol& protocol = P::define("SRBlobServiceProtocol", {
        P::method<Text(Id, Text, Text)>("acquirePathWithFileId:username:osuser:"),
        P::method<Text(Id, Text)>("releasePathWithFileId:username:"),
        P::method<Text(Id, Text, Text)>("getPathWithFileId:username:osuser:"),
        P::method<Text(Id)>("releasePathWithFileId:"),
        P::method<Id(Bytes, Text, Text)>("createFileWithData:filename:username:"),
        P::method<Bytes(Id, Text)>("acquireContentsWithFileId:username:"),
        P::method<Bytes(Id, Text)>("getContentsWithFileId:username:"),
        P::method<Text(Bytes, Id, Text)>("updateContents:fileId:username:"),
        P::method<Id(Id, Text)>("finalizeContentsWithFileId:username:"),
        P::method<Id(Id, Text)>("deleteFileWithFileId:username:"),
        P::method<Id(Id, Text)>("removeFileWithFileId:username:"),
        P::method<Text(Bytes, Text)>("writeContents:externalName:"),
        P::method<Id(Text, Bytes)>("uploadFileNamed:data:"),
        P::method<Text(Id, Text, Text)>("changePathExtensionOfFileWithFileId:newExtension:username:"),
        P::method<Ref<Date>(Id)>("accessTimestampForFileWithFileId:"),
        P::method<Ref<Date>(Id)>("modificationTimestampForFileWithFileId:"),
        P::method<Text(Text)>("destPathForNewItem:"),
        P::method<Id(Text, Ref<Object>)>("nextIdentForTXClassNamed:hint:"),
        P::method<Id(Text, Ref<Object>, int)>("nextIdentForTXClassNamed:hint:start:"),
        // Gives back a number drawn for a save that failed, so that the counter hands it out again.
        P::method<Id(Id, Text, Ref<Object>)>("returnIdent:forTXClassNamed:hint:"),
    });
    return protocol;
}
