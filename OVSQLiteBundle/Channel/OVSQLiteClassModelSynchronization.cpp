// Keeping an SQLite database in step with a class model, and storing the class model in it.

#include "OVSQLiteBundle/Channel/OVSQLiteDatabaseChannel.h"

#include "Baserik/Archiving/SRSerializer.h"
#include "Entavo/EditingContexts/OVEditingContext.h"
#include "Entavo/Model/OVModel.h"
#include "Entavo/Objects/OVObject.h"
#include "Objekto/ClassModel/OBModel.h"
#include "Objekto/Converter/OBModelConverter.h"
#include "Objekto/Converter/OVDatabaseChannelObjektoExtension.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Runtime/Exception.h"
#include "Platform/Core/Values/Data.h"
#include "Platform/Core/Values/Date.h"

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
    auto row = rootModelRow(*editingContext, true);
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
