// Records read from JSON, made into objects of the database editing context by the exchange layer.

#include "Entavo/DatabaseContexts/OVDatabaseEditingContext.h"

#include "Entavo/Exchange/OVJsonRecordImport.h"
#include "Entavo/Objects/OVObject.h"

// Passes records read from JSON on to the static functions of the same names in
// OVJsonRecordImport, adding this context as the first argument. The methods keep no state, check
// nothing themselves and return the result as it comes, so they can be called in any order.
// Batches name their entity by text, while the FromJsonDic methods take one record and the entity
// itself.
Ref<Array> OVDatabaseEditingContext::generateDuplicatesOfEntityNamed(const String& entityName, const Array& records)
{
    return OVJsonRecordImport::generateDuplicatesOfEntityNamed(*this, entityName, records);
}

Ref<OVObject> OVDatabaseEditingContext::generateDuplicateFromJsonDic(const Dictionary& record, OVEntity& entity)
{
    return OVJsonRecordImport::generateDuplicateFromJsonDic(*this, record, entity);
}

Ref<Array> OVDatabaseEditingContext::generateObjectsOfEntityNamed(const String& entityName, const Array& records)
{
    return OVJsonRecordImport::generateObjectsOfEntityNamed(*this, entityName, records);
}

Ref<OVObject> OVDatabaseEditingContext::generateObjectOfEntityNamed(const String& entityName, const Dictionary& record)
{
    return OVJsonRecordImport::generateObjectOfEntityNamed(*this, entityName, record);
}

Ref<OVObject> OVDatabaseEditingContext::importObjectFromJsonDic(const Dictionary& record, OVEntity& entity)
{
    return OVJsonRecordImport::importObjectFromJsonDic(*this, record, entity);
}
