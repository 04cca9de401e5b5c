#pragma once

#include "Entavo/DisplayGroups/OVDataSource.h"

// Serves the objects of one entity of an editing context, all of them or those an auxiliary
// qualifier or a fetch specification selects (at most one of the two is set: setting either
// drops the other).
class OVDatabaseDataSource : public OVDataSource {
    OBJECT_CLASS(OVDatabaseDataSource)
public:
    OVDatabaseDataSource();
    // Without an entity.
    explicit OVDatabaseDataSource(OVEditingContext* editingContext);
    ~OVDatabaseDataSource() override;
    // nil when the context knows no such entity.
    static Ref<OVDatabaseDataSource> dataSourceWithEditingContext(OVEditingContext* editingContext, const String& entityName);

    OVEntity* entity() const override;
    OVFetchSpecification* fetchSpecification() const;
    void setFetchSpecification(OVFetchSpecification* fetchSpecification) override;
    void setAuxiliaryQualifier(OVQualifier* qualifier) override;
    // YES only while the user default "PrimKeyConfinement" is present.
    void setUsePrimKeyConfinement(bool flag) override;

    Ref<Array> fetchObjectsWithSortOrderings(const Array* sortOrderings) override;
    Ref<Array> qualifiedObjectsForGotCreated(const Array& rows) override;
    bool hasObject(OVObject& object) override;
    using OVDataSource::insertObject;
    using OVDataSource::deleteObject;
    bool insertObject(OVObject& object, bool force) override;
    bool deleteObject(OVObject& object, bool force) override;
    bool isQualifyingDatabaseDataSource() const override;

private:
    Ref<OVEntity> entity_;
    Ref<OVFetchSpecification> fetchSpecification_;
    bool usePrimKeyConfinement_ = false;
};
