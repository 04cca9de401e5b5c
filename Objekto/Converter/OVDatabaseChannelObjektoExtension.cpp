#include "Objekto/Converter/OVDatabaseChannelObjektoExtension.h"

#include "Baserik/Logging/SRLog.h"
#include "Entavo/Adaptors/OVDatabaseChannel.h"
#include "Entavo/EditingContexts/OVEditingContext.h"
#include "Objekto/ClassModel/OBModel.h"
#include "Platform/Core/Runtime/ClassBuilder.h"

DEFINE_CATEGORY(OVDatabaseChannel, ObjektoExtension,
    c.method("synchronizeSchemaForModel:editingContext:allowDestruction:", &synchronizeSchemaForModel););

bool synchronizeSchemaForModel(OVDatabaseChannel& channel, OBModel*, OVEditingContext*, bool)
{
    SRLog("%@: %@ should be overwritten in subclasses!", String::withUTF8(channel.className()),
        "synchronizeSchemaForModel:editingContext:allowDestruction:"_s);
    return false;
}
