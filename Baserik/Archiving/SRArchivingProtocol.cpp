/*
 * Accepts an object that has an archive name, or whose class is registered as archivable and which
 * implements the protocol.
 */
#include "Baserik/Archiving/SRArchivingProtocol.h"

#include "Baserik/Archiving/SRPlatformClassArchiving.h"
#include "Platform/Core/Runtime/Class.h"

bool isArchivable(const Object* object)
{
    if (!object)
        return false;
    if (platform_archiving::archiveClassName(*object))
        return true;
    return object->objectClass().isArchivable() && dynamic_cast<const SRArchivingProtocol*>(object);
}
