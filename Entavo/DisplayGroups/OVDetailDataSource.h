#pragma once

#include "Entavo/DisplayGroups/OVDataSource.h"

class OVDetailDataSource;
class OVRelationship;

// Replaces the fetch of a detail data source when one is set.
class OVDetailDataSourceFetchHandler {
public:
    virtual ~OVDetailDataSourceFetchHandler() = default;
    virtual Ref<Array> fetchObjectsForDataSource(OVDetailDataSource& dataSource, OVObject& masterObject) = 0;
};

// Serves the objects that the master object reaches through one relationship of the master
// entity (the detail key): the data source of a detail display group. Without a master object it
// serves nothing. Holds its master data source and master object; the handler is the caller's.
class OVDetailDataSource : public OVDataSource {
    OBJECT_CLASS(OVDetailDataSource)
public:
    OVDetailDataSource(OVDataSource* masterSource, const String& detailKey);

    OVDataSource* masterDataSource() const { return masterSource_.get(); }
    const Ref<String>& detailKey() const noexcept { return detailKey_; }
    OVEntity* masterEntity() const;
    Ref<OVRelationship> relationship() const;
    OVObject* masterObject() const { return masterObject_.get(); }
    Ref<OVQualifier> qualifierForFetchWithoutAuxiliary() const;
    void setFetchHandler(OVDetailDataSourceFetchHandler* handler) { fetchHandler_ = handler; }

    OVEntity* entity() const override;
    void qualifyWithObject(OVObject* object) override { masterObject_ = object; }
    Ref<Array> fetchObjectsWithSortOrderings(const Array* sortOrderings) override;
    void objectsGotDeleted(const Array& objects) override;
    Ref<Array> qualifiedObjectsForGotCreated(const Array& rows) override;
    Ref<OVObject> createObject() override;
    bool hasObject(OVObject& object) override;
    using OVDataSource::insertObject;
    using OVDataSource::deleteObject;
    bool insertObject(OVObject& object, bool force) override;
    bool deleteObject(OVObject& object, bool force) override;
    bool shouldDeleteObjects(const Array& objects) override;

private:
    Ref<OVDataSource> masterSource_;
    Ref<String> detailKey_;
    Ref<OVObject> masterObject_;
    OVDetailDataSourceFetchHandler* fetchHandler_ = nullptr;
};
