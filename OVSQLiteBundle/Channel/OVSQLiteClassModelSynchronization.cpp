// Keeping an SQLite database in step with a class model, and storing the class model in it.

#include "OVSQLiteBundle/Channel/OVSQLiteDatabaseChannel.h"

#include "Baserik/Archiving/SRSerializer.h"
#include "Entavo/EditingContexts/OVEditingContext.h"
#include "Entavo/Fetching/OVFetchSpecification.h"
#include "Entavo/Model/OVModel.h"
#include "Entavo/Objects/OVObject.h"
#include "Entavo/Qualifiers/OVQualifier.h"
#include "Objekto/ClassModel/OBModel.h"
#include "Objekto/Converter/OBModelConverter.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Processes/ProcessInfo.h"
#include "Platform/Core/Runtime/Exception.h"
#include "Platform/Core/Values/Data.h"
#include "Platform/Core/Values/Date.h"

namespace {

// The "_Model_" row named "ROOT", inserted when the context has none.
Ref<OVObject> rootModelRow(OVEditingContext& editingContext)
{
    auto entityName = "_Model_"_s;
    OVFetchSpecification fetch(entityName.get(), OVKeyValueQualifier::qualifierWithKey(*"name"_s, Selector("isEqualTo:"), "ROOT"_s), nullptr);
    auto found = editingContext.objectsWithFetchSpecification(fetch);
    if (found && found->count())
        return as<OVObject>(found->objectAtIndex(0));
    auto row = editingContext.createObjectForEntity(editingContext.entityNamed(*entityName, true).get());
    if (!row)
        throw InternalInconsistencyException("the model of the editing context has no _Model_ entity");
    editingContext.insertObject(*row);
    row->takeValueForKey("ROOT"_s.get(), *"name"_s);
    row->takeValueForKey(ProcessInfo::processInfo().globallyUniqueString().get(), *"databaseIdent"_s);
    return row;
}

} // namespace

bool OVSQLiteDatabaseChannel::synchronizeSchemaForModel(OBModel* classModel, OVEditingContext* editingContext, bool allowDestruction)
{
    if (!classModel)
        throw InvalidArgumentException("synchronizeSchemaForModel needs a class model");
    auto objectModel = OBModelConverter::fbmodelForOBModel(*classModel);
    if (!objectModel)
        throw InternalInconsistencyException("the class model cannot be converted: the Meta model directory cannot be read");
    auto propertyList = classModel->propertyList();
    for (const auto& entity : objectModel->entities())
        if (entity->name() && entity->name()->hasPrefix(*"_"_s))
            entity->setIsHelpEntity(true);
    if (!synchronizeSchemaForObjectModel(*objectModel, allowDestruction)) {
        if (editingContext)
            editingContext->rollback();
        return false;
    }
    if (!propertyList || !editingContext)
        return true;
    auto row = rootModelRow(*editingContext);
    auto serialized = SRSerializer::serializedObject(propertyList.get());
    if (!serialized) {
        editingContext->rollback();
        throw InternalInconsistencyException("Invalid propertyList");
    }
    row->takeValueForKey(serialized.get(), *"propertyList"_s);
    row->takeValueForKey(Date::date().get(), *"date"_s);
    editingContext->saveChanges();
    return true;
}
