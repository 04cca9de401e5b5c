#pragma once

#include "Platform/Core/Runtime/Class.h"

class Array;
class OVEditingContext;
class OVEntity;
class OVObject;
class OVQualifier;
class OVFetchSpecification;
class OVDetailDataSource;

// Where a display group's objects come from and how objects are created, inserted and deleted
// for it. The base serves nothing; OVDatabaseDataSource serves one entity of an editing context,
// OVDetailDataSource the objects one master object reaches through one relationship. A data
// source holds its editing context. Main thread only.
class OVDataSource : public Object {
    OBJECT_CLASS(OVDataSource)
public:
    OVDataSource() = default;
    explicit OVDataSource(OVEditingContext* editingContext);

    virtual OVEditingContext* editingContext() const;
    virtual OVEntity* entity() const { return nullptr; }
    virtual void setUsePrimKeyConfinement(bool flag) {}

    Ref<Array> fetchObjects() { return fetchObjectsWithSortOrderings(nullptr); }
    // The objects to show; the display group sorts them in memory in any case. Fetch errors of
    // the context propagate.
    virtual Ref<Array> fetchObjectsWithSortOrderings(const Array* sortOrderings) { return nullptr; }
    // Told which objects other clients deleted.
    virtual void objectsGotDeleted(const Array& objects) {}
    // The objects made (or found) in the context for other clients' created rows that belong to
    // this data source.
    virtual Ref<Array> qualifiedObjectsForGotCreated(const Array& rows) { return nullptr; }

    // A new object of the entity, not inserted; the caller owns it.
    virtual Ref<OVObject> createObject();
    virtual bool hasObject(OVObject& object) { return false; }
    bool insertObject(OVObject& object) { return insertObject(object, false); }
    virtual bool insertObject(OVObject& object, bool force) { return false; }
    bool deleteObject(OVObject& object) { return deleteObject(object, false); }
    virtual bool deleteObject(OVObject& object, bool force) { return false; }
    virtual void qualifyWithObject(OVObject* object) {}
    // A new detail data source over this one on every call.
    Ref<OVDetailDataSource> dataSourceQualifiedByKey(const String& key);

    void setQualifier(OVQualifier* qualifier) { setAuxiliaryQualifier(qualifier); }
    OVQualifier* qualifier() const { return auxiliaryQualifier(); }
    virtual void setFetchSpecification(OVFetchSpecification* fetchSpecification) {}
    virtual void setAuxiliaryQualifier(OVQualifier* qualifier);
    OVQualifier* auxiliaryQualifier() const;
    // Whether the objects may be deleted: the context's answer, YES without a context.
    virtual bool shouldDeleteObjects(const Array& objects);
    virtual bool isQualifyingDatabaseDataSource() const { return false; }

protected:
    Ref<OVEditingContext> editingContext_;
    Ref<OVQualifier> qualifier_;
};
