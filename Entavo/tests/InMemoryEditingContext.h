#pragma once

// An editing context that keeps its objects in memory, standing in for the database context in
// tests: it assigns primary keys on insertion (unless one is given), finds objects by id, key and
// fetch specification, records inserted and updated objects until a save and fills relation
// carriers from the registered objects. Like the concrete contexts it tells its editors (display
// groups) of deletions and saves.

#include "Entavo/EditingContexts/OVEditingContext.h"
#include "Entavo/Fetching/OVFetchSpecification.h"
#include "Entavo/Identities/OVObjectID.h"
#include "Entavo/Model/OVEntity.h"
#include "Entavo/Model/OVJoin.h"
#include "Entavo/Model/OVModel.h"
#include "Entavo/Model/OVRelationship.h"
#include "Entavo/Objects/OVObject.h"
#include "Entavo/Qualifiers/OVQualifier.h"
#include "Entavo/Relationships/OVRelationCarrier.h"
#include "Platform/Core/Values/Number.h"

#include <cstdint>

class InMemoryEditingContext : public OVEditingContext {
public:
    explicit InMemoryEditingContext(OVModel* model = nullptr) { setModel(model); }

    // Store reads (objectsWithFetchSpecificationFetchMode calls) so far.
    int fetchCount = 0;

    void setCurrentUser(OVObject* user) { currentUser_ = user; }
    void setCurrentUserName(const String* name) { currentUserName_ = const_cast<String*>(name); }
    Ref<OVObject> currentUser() override { return currentUser_; }
    Ref<String> currentUserName() override { return currentUserName_; }

    // The registered objects in insertion order.
    const Array& registeredObjects() const { return *objects_; }

    bool insertObject(OVObject& object) override
    {
        if (object.editingContext() == this && objects_->containsObject(&object))
            return true;
        // A key given before the insertion stays (a one-to-one extension shares its owner's).
        if (!object.primaryKey())
            object.setPrimaryKey(Number::numberWithUnsignedInt(++lastPrimaryKey_).get());
        object.setValid();
        object.setEditingContext(this);
        objects_->addObject(&object);
        insertedObjects_->addObject(&object);
        // The values set while the object awakes belong to its insertion, not to an update.
        struct AwakingScope {
            OVObject*& awaking;
            ~AwakingScope() { awaking = nullptr; }
        } scope {awakingObject_ = &object};
        object.awakeFromInsertionInEditingContext(*this);
        return true;
    }

    // Registers an object as if fetched from the store: in the context, neither inserted nor
    // updated, its row valid; later insertions get keys above its primary key.
    void registerFetchedObject(OVObject& object)
    {
        object.setValid();
        object.setEditingContext(this);
        objects_->addObject(&object);
        if (auto* key = as<Number>(object.primaryKey().get()); key && key->unsignedIntValue() > lastPrimaryKey_)
            lastPrimaryKey_ = key->unsignedIntValue();
    }

    // The object leaves the context without a deletion; no editor is told.
    void forgetObject(OVObject& object)
    {
        Ref<OVObject> keep(&object);
        objects_->removeObject(&object);
        insertedObjects_->removeObject(&object);
        updatedObjects_->removeObject(&object);
    }

    bool deleteObjectForce(OVObject& object, bool) override
    {
        Ref<OVObject> keep(&object);
        forgetObject(object);
        tellEditors(&OVEditingContextEditor::editingContextDidDeleteObject, &object);
        return true;
    }

    Ref<OVObject> objectForObjectIDFetchMode(const OVObjectID& objectID, int) override
    {
        for (const auto& element : *objects_) {
            auto* object = static_cast<OVObject*>(element.get());
            if (auto* id = object->objectID(); id && id->isEqual(&objectID))
                return Ref<OVObject>(object);
        }
        return nullptr;
    }

    Ref<OVObject> objectWithPrimaryKeyFetchMode(Object* primaryKey, const String& entityName, bool, bool, int) override
    {
        if (!primaryKey || !model())
            return nullptr;
        auto entity = model()->entityNamed(entityName);
        for (const auto& element : *objects_) {
            auto* object = static_cast<OVObject*>(element.get());
            if (entity && object->isKindOfEntity(entity.get()) && ::isEqual(object->primaryKey().get(), primaryKey))
                return Ref<OVObject>(object);
        }
        return nullptr;
    }

    Ref<Array> objectsWithFetchSpecificationFetchMode(OVFetchSpecification& fetchSpecification, bool, int) override
    {
        ++fetchCount;
        return objectsInContextWithFetchSpecification(fetchSpecification);
    }

    Ref<Array> objectsInContextWithFetchSpecification(OVFetchSpecification& fetchSpecification) override
    {
        auto result = MutableArray::array();
        for (const auto& element : *objects_)
            if (fetchSpecification.evaluateWithObject(element.get()))
                result->addObject(element.get());
        return result;
    }

    // Stores nothing: the inserted and updated objects become saved ones, whose relationships
    // the context fills when they are used.
    void saveChanges() override
    {
        tellEditors(&OVEditingContextEditor::editingContextWillSave);
        for (const auto& element : *objects_)
            static_cast<OVObject*>(element.get())->transactionDidCommitOrFail();
        insertedObjects_->removeAllObjects();
        updatedObjects_->removeAllObjects();
        tellEditors(&OVEditingContextEditor::editingContextDidSave);
    }

    bool hasInsertedObjects() const override { return insertedObjects_->count() != 0; }
    bool hasUpdatedObjects() const override { return updatedObjects_->count() != 0; }
    bool isInsertedObject(const OVObject& object) const override { return insertedObjects_->containsObject(&object); }
    bool isUpdatedObject(const OVObject& object) const override { return updatedObjects_->containsObject(&object); }

    void objectDidChange(OVObject& object, const String* property) override
    {
        if (&object != awakingObject_)
            updatedObjects_->addObject(&object);
        OVEditingContext::objectDidChange(object, property);
    }

    // Fills the carrier with the registered objects whose destination attribute equals the
    // object's source attribute (the relationship's first join); a flattened relationship with
    // the objects reached along its steps.
    void validateRelationCarrier(OVRelationCarrier& carrier, OVObject& object, const String& key) override
    {
        auto* entity = object.entity();
        auto relationship = entity ? entity->findRelationshipNamed(key) : nullptr;
        if (relationship && relationship->isFlattened()) {
            carrier.setFetchResult(*objectsAlongDefinition(object, *relationship->definitionArray()), &object, nullptr);
            return;
        }
        if (!relationship || relationship->joins().empty()) {
            carrier.setFetchResult(*Array::array(), &object, nullptr);
            return;
        }
        const auto& join = relationship->joins().front();
        auto sourceValue = object.rawValueDic().objectForKey(*join->sourceAttribute()->name());
        auto* destination = relationship->destinationEntity();
        auto result = MutableArray::array();
        for (const auto& element : *objects_) {
            auto* candidate = static_cast<OVObject*>(element.get());
            if (!sourceValue || !destination || !candidate->isKindOfEntity(destination))
                continue;
            if (::isEqual(candidate->rawValueDic().objectForKey(*join->destinationAttribute()->name()), sourceValue))
                result->addObject(candidate);
        }
        carrier.setFetchResult(*result, &object, nullptr);
    }

    // Lets every object go of the context so that no reference cycle outlives the test.
    void shutdown() override
    {
        for (const auto& element : *objects_)
            static_cast<OVObject*>(element.get())->releaseEditingContext();
        objects_->removeAllObjects();
        insertedObjects_->removeAllObjects();
        updatedObjects_->removeAllObjects();
        currentUser_ = nullptr;
        OVEditingContext::shutdown();
    }

private:
    static Ref<Array> objectsAlongDefinition(OVObject& object, const Array& steps)
    {
        Ref<Array> reached = Array::withObjects({Ref<Object>(&object)});
        for (const auto& step : steps) {
            auto next = MutableArray::array();
            for (const auto& element : *reached) {
                auto value = element->valueForKey(*as<String>(step.get()));
                if (auto* many = as<Array>(value.get()))
                    next->addObjectsFromArray(*many);
                else if (value)
                    next->addObject(value.get());
            }
            reached = next;
        }
        return reached;
    }

    Ref<MutableArray> objects_ = MutableArray::array();
    Ref<MutableSet> insertedObjects_ = MutableSet::set();
    Ref<MutableSet> updatedObjects_ = MutableSet::set();
    Ref<OVObject> currentUser_;
    Ref<String> currentUserName_;
    uint32_t lastPrimaryKey_ = 0;
    OVObject* awakingObject_ = nullptr;
};
