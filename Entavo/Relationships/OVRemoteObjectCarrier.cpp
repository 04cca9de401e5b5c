/*
 * Exposes the cached object under the key remoteObject and logs each replacement.
 */
#include "Entavo/Relationships/OVRemoteObjectCarrier.h"

#include "Baserik/Logging/SRLog.h"
#include "Platform/Core/Runtime/ClassBuilder.h"

DEFINE_CLASS(OVRemoteObjectCarrier, Object, c.keyAccessor("remoteObject", &OVRemoteObjectCarrier::remoteObject););

void OVRemoteObjectCarrier::setRemoteObject(Ref<Object> remoteObject)
{
    // Logged before the move, which gives the argument away.
    SRLog("OVRemoteObjectCarrier setRemoteObject: %@", remoteObject);
    remoteObject_ = std::move(remoteObject);
}
