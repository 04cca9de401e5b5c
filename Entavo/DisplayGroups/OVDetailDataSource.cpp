/*
 * Serves the objects at the far end of one relationship of a master object, with the entity
 * derived from the master source's entity and the detail key. A fetch asks the handler if there is
 * one, then the store if an auxiliary qualifier narrows the relationship, and otherwise reads the
 * relationship's value from the master object. Inserting and deleting change the relationship
 * through the master, so qualifyWithObject has to come first.
 */
#include "Entavo/DisplayGroups/OVDetailDataSource.h"

#include "Baserik/Logging/SRLog.h"
#include "Entavo/DisplayGroups/OVDataSourceRows.h"
#include "Entavo/EditingContexts/OVEditingContext.h"
#include "Entavo/Fetching/OVFetchSpecification.h"
#include "Entavo/Identities/OVObjectID.h"
#include "Entavo/Model/OVEntity.h"
#include "Entavo/Model/OVRelationship.h"
#include "Entavo/Objects/OVObject.h"
#include "Entavo/Qualifiers/OVQualifier.h"
#include "Entavo/Qualifiers/OVQualifierGeneration.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Threads/MainThread.h"

DEFINE_CLASS(OVDetailDataSource, OVDataSource);

// The editing context is taken from the master source once, here. The key is copied so that a
// later change to the caller's string cannot redirect the source.
OVDetailDataSource::OVDetailDataSource(OVDataSource* masterSource, const String& detailKey)
    : OVDataSource(masterSource ? masterSource->editingContext() : nullptr)
    , masterSource_(masterSource)
    , detailKey_(as<String>(detailKey.copy()))
{
}

OVEntity* OVDetailDataSource::masterEntity() const { return masterSource_ ? masterSource_->entity() : nullptr; }

Ref<OVRelationship> OVDetailDataSource::relationship() const
{
    // Looked up on each call rather than kept, so the answer follows the entity the master source
    // has at the time.
    auto* master = masterEntity();
    return master ? master->findRelationshipNamed(*detailKey_) : nullptr;
}

OVEntity* OVDetailDataSource::entity() const
{
    auto found = relationship();
    if (auto* destination = found ? found->destinationEntity() : nullptr)
        return destination;
    SRLog("No destination entity: master entity %@ detail key %@ relationship %@", masterEntity(), detailKey_.get(), found.get());
    return nullptr;
}

Ref<OVQualifier> OVDetailDataSource::qualifierForFetchWithoutAuxiliary() const
{
    auto found = relationship();
    return found && masterObject_ ? destinationQualifierForObject(*found, masterObject_.get()) : nullptr;
}

Ref<Array> OVDetailDataSource::fetchObjectsWithSortOrderings(const Array* sortOrderings)
{
    assertMainThread();
    if (!masterObject_)
        return nullptr;
    // The handler takes over completely: neither the auxiliary qualifier nor the sort orderings
    // are applied to its answer here.
    if (fetchHandler_)
        return fetchHandler_->fetchObjectsForDataSource(*this, *masterObject_);
    auto relationshipQualifier = qualifierForFetchWithoutAuxiliary();
    auto* destination = entity();
    // The store is asked only when there is an auxiliary qualifier to combine with the
    // relationship's own. In all other cases the master object's value is enough.
    if (relationshipQualifier && qualifier_ && destination && editingContext_) {
        auto both = OVAndQualifier::qualifierWithQualifierArray(*Array::withObjects({qualifier_, relationshipQualifier}));
        const Array* storeOrderings = sortOrderings && destination->checkSortOrderings(*sortOrderings) ? sortOrderings : nullptr;
        auto specification = OVFetchSpecification::fetchSpecificationWithEntityName(destination->name().get(), both, storeOrderings);
        return editingContext_->objectsWithFetchSpecification(*specification, true);
    }
    auto value = masterObject_->valueForKey(*detailKey_);
    if (!value)
        return nullptr;
    // A to-many value is answered as it is. A to-one value is wrapped, so callers see a list of
    // one object.
    if (auto* many = as<Array>(value.get()))
        return Ref<Array>(many);
    return Array::withObjects({value});
}

void OVDetailDataSource::objectsGotDeleted(const Array& objects)
{
    if (!masterObject_)
        return;
    // Only the master's side is updated here, through its relation carrier; elements that are no
    // OVObject are passed over.
    for (const auto& element : objects)
        if (auto* object = as<OVObject>(element.get()))
            masterObject_->removeObjectFromRelationCarrierForKey(object, *detailKey_);
}

Ref<Array> OVDetailDataSource::qualifiedObjectsForGotCreated(const Array& rows)
{
    if (!editingContext_)
        return nullptr;
    auto members = MutableArray::array();
    for (auto&& member : {qualifierForFetchWithoutAuxiliary(), qualifier_}) {
        if (!member)
            break;
        members->addObject(member.get());
    }
    auto conjunction = OVAndQualifier::qualifierWithQualifierArray(*members);
    auto qualified = MutableArray::array();
    forEachObjectOfCreatedRows(*editingContext_, rows, [&](OVCreatedRowObject& made) {
        auto& [object, isNew] = made;
        if (!masterObject_)
            return;
        if (!conjunction || conjunction->evaluateWithObject(object.get())) {
            qualified->addObject(object.get());
            if (isNew)
                editingContext_->establishInsertedObject(*object);
            // Reached by found objects as well as new ones, so the master's relationship gains
            // both. A new object has been established in the context by then.
            masterObject_->addObjectToRelationCarrierForKey(object.get(), *detailKey_);
            return;
        }
        SRLog("%@ does not qualify for %@ of %@", object.get(), detailKey_.get(), masterObject_.get());
        // An object the context already held is left there even though it does not qualify.
        if (auto* objectID = isNew ? object->objectID() : nullptr)
            editingContext_->removeObjectForObjectIDNullifyReferences(*objectID, true);
    }, entity());
    return qualified;
}

Ref<OVObject> OVDetailDataSource::createObject() { return masterObject_ ? OVDataSource::createObject() : nullptr; }

bool OVDetailDataSource::hasObject(OVObject& object)
{
    if (!masterObject_)
        return false;
    auto value = masterObject_->valueForKey(*detailKey_);
    // Membership goes by identity, not equality, for a to-many value as for a to-one value.
    if (auto* many = as<Array>(value.get()))
        return many->indexOfObjectIdenticalTo(&object) != NotFound;
    return value.get() == &object;
}

bool OVDetailDataSource::insertObject(OVObject& object, bool force)
{
    // Both ends of the relationship are linked, so the inverse side agrees with the master.
    return masterObject_ && masterObject_->addObjectToBothSidesOfRelationshipWithKey(&object, *detailKey_, false, force);
}

bool OVDetailDataSource::deleteObject(OVObject& object, bool force)
{
    return masterObject_ && masterObject_->removeObjectFromBothSidesOfRelationshipWithKeyForce(&object, *detailKey_, force);
}

bool OVDetailDataSource::shouldDeleteObjects(const Array& objects)
{
    if (masterObject_ && !masterObject_->shouldChangeProperty(*detailKey_))
        return false;
    auto found = relationship();
    // When the relationship owns its objects, the context is asked about the objects themselves.
    // Otherwise the right to update is enough, and a missing context then means NO, where the base
    // answers YES.
    if (found && found->ownsDestination())
        return OVDataSource::shouldDeleteObjects(objects);
    return editingContext_ && editingContext_->isUpdateEnabled();
}
