/*
 * Passes a request to synchronise the schema on to the database channel when its class supports
 * that, and otherwise logs and answers false. Independently of this, it looks up the root row of
 * the stored class model and can create it on demand.
 */
#include "Objekto/Converter/OVDatabaseChannelObjektoExtension.h"

#include "Baserik/Logging/SRLog.h"
#include "Entavo/Adaptors/OVDatabaseChannel.h"
#include "Entavo/EditingContexts/OVEditingContext.h"
#include "Entavo/Fetching/OVFetchSpecification.h"
#include "Entavo/Objects/OVObject.h"
#include "Entavo/Qualifiers/OVQualifier.h"
#include "Objekto/ClassModel/OBModel.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Processes/ProcessInfo.h"
#include "Platform/Core/Runtime/Exception.h"

namespace {

bool synchronizationNotOverwritten(const Object* channel)
{
    // The channel is null when the implementing object is not an Object; "?" then stands in for
    // its class name.
    SRLog("%@: %@ should be overwritten in subclasses!", String::withUTF8(channel ? channel->className() : "?"),
        "synchronizeSchemaForModel:editingContext:allowDestruction:"_s);
    return false;
}

} // namespace

OVClassModelSynchronization::~OVClassModelSynchronization() = default;

bool OVClassModelSynchronization::synchronizeSchemaForModel(OBModel&, OVEditingContext*, bool)
{
    return synchronizationNotOverwritten(dynamic_cast<const Object*>(this));
}

bool synchronizeSchemaForModel(OVDatabaseChannel& channel, OBModel& model, OVEditingContext* context, bool allowDestruction)
{
    // The channel type itself does not promise the interface, so the cast asks the actual object
    // for it.
    auto* synchronization = dynamic_cast<OVClassModelSynchronization*>(&channel);
    return synchronization ? synchronization->synchronizeSchemaForModel(model, context, allowDestruction) : synchronizationNotOverwritten(&channel);
}

Ref<OVObject> rootModelRow(OVEditingContext& editingContext, bool create)
{
    auto entityName = "_Model_"_s;
    OVFetchSpecification fetch(entityName.get(), OVKeyValueQualifier::qualifierWithKey(*"name"_s, Selector("isEqualTo:"), "ROOT"_s), nullptr);
    // Searching first keeps an existing root in use even when create is set; with several matches
    // the first one wins.
    auto found = editingContext.objectsWithFetchSpecification(fetch);
    if (found && found->count())
        return as<OVObject>(found->objectAtIndex(0));
    if (!create)
        return nullptr;
    auto row = editingContext.createObjectForEntity(editingContext.entityNamed(*entityName, true).get());
    if (!row)
        throw InternalInconsistencyException("the model of the editing context has no _Model_ entity");
    // The row is only inserted into the context here; saving is left to the caller.
    editingContext.insertObject(*row);
    row->takeValueForKey("ROOT"_s.get(), *"name"_s);
    row->takeValueForKey(ProcessInfo::processInfo().globallyUniqueString().get(), *"databaseIdent"_s);
    return row;
}
