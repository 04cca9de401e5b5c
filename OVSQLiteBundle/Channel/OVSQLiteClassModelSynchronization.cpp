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

bool OVSQLiteDatabaseChannel::synchronizeSchemaForModel(OBModel& classModel, OVEditingContext* editingContext, bool allowDestruction)
{
    auto objectModel = OBModelConverter::fbmodelForOBModel(classModel);
    if (!objectModel)
        throw InternalInconsistencyException("the class model cannot be converted: the Meta model directory cannot be read");
    auto propertyList = classModel.propertyList();
    for (const auto& entity : objectModel->entities())
        if (entity->name() && entity->name()->hasPrefix(*"_"_s))
            entity->setIsHelpEntity(true);
    Ref<Data> serialized;
    if (propertyList && editingContext) {
        serialized = SRSerializer::serializedObject(propertyList.get());
        if (!serialized) {
            editingContext->rollback();
            throw InternalInconsistencyException("Invalid propertyList");
        }
    }
    // The model row is saved inside the schema's transaction: schema and stored model change together.
    auto storeModelRow = [editingContext, &serialized] {
        if (!serialized)
            return;
        auto row = rootModelRow(*editingContext, true);
        row->takeValueForKey(serialized.get(), *"propertyList"_s);
        row->takeValueForKey(Date::date().get(), *"date"_s);
        editingContext->saveChanges();
    };
    bool synchronized = false;
    try {
        synchronized = synchronizeSchemaForObjectModelAndRun(*objectModel, allowDestruction, storeModelRow);
    } catch (const Exception&) {
        // The row's unsaved change goes too: the context shows the model the database keeps.
        if (editingContext)
            editingContext->refetch();
        throw;
    }
    if (!synchronized && editingContext)
        editingContext->rollback();
    return synchronized;
}
