/*
 * Declares the remote interface of the exec service once, as a table pairing each selector with
 * its C++ argument and return types.
 */
#include "Entavo/Adaptors/OVExecProtocol.h"

#include "Baserik/RemoteMessaging/SRProtocol.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Values/Number.h"
#include "Platform/Core/Values/String.h"

const SRProtocol& execServiceProtocol()
{
    using P = SRProtocol;
    using Text = Ref<String>;
    using Status = Ref<Number>;
    // The static is initialized on the first call, so the protocol is defined once and later calls
    // return the same object. Each signature must list as many arguments as its selector has
    // colons.
    static const SRProtocol& protocol = P::define("OVExecProtocol", {
        P::method<Ref<Array>()>("availableQualifiedDatabaseNames"),
        P::method<Status(Text, Text)>("statusForDatabaseNamed:adaptorName:"),
        P::method<Status(Text)>("statusForDatabaseWithQualifiedDatabaseName:"),
        P::method<void(Text, Text)>("createDatabaseNamed:adaptorName:"),
        P::method<void(Text)>("startDatabaseWithQualifiedDatabaseName:"),
        P::method<void(Text)>("stopDatabaseWithQualifiedDatabaseName:"),
    });
    return protocol;
}
