/*
 * Fetches the objects of one entity through the editing context and decides which rows created
 * elsewhere belong to the source. Either a prepared fetch specification or one built from the
 * auxiliary qualifier drives a fetch, and the same two tests decide on created rows. Inserting and
 * deleting go straight to the context.
 */
#include "Entavo/DisplayGroups/OVDatabaseDataSource.h"

#include "Baserik/Logging/SRLog.h"
#include "Entavo/DisplayGroups/OVDataSourceRows.h"
#include "Entavo/EditingContexts/OVEditingContext.h"
#include "Entavo/Fetching/OVFetchSpecification.h"
#include "Entavo/Identities/OVObjectID.h"
#include "Entavo/Model/OVEntity.h"
#include "Entavo/Objects/OVObject.h"
#include "Entavo/Qualifiers/OVQualifier.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Defaults/UserDefaults.h"
#include "Platform/Core/Runtime/Key.h"
#include "Platform/Core/Threads/MainThread.h"

DEFINE_CLASS(OVDatabaseDataSource, OVDataSource);

OVDatabaseDataSource::OVDatabaseDataSource() = default;
OVDatabaseDataSource::OVDatabaseDataSource(OVEditingContext* editingContext) : OVDataSource(editingContext) {}
OVDatabaseDataSource::~OVDatabaseDataSource() = default;

Ref<OVDatabaseDataSource> OVDatabaseDataSource::dataSourceWithEditingContext(OVEditingContext* editingContext, const String& entityName)
{
    // The context looks the entity up; without a context or an entity there is no source, so one
    // made here has both.
    auto entity = editingContext ? editingContext->entityNamed(entityName, true) : nullptr;
    if (!entity)
        return nullptr;
    auto dataSource = make<OVDatabaseDataSource>(editingContext);
    dataSource->entity_ = entity;
    return dataSource;
}

OVEntity* OVDatabaseDataSource::entity() const { return entity_.get(); }

OVFetchSpecification* OVDatabaseDataSource::fetchSpecification() const { return fetchSpecification_.get(); }

void OVDatabaseDataSource::setFetchSpecification(OVFetchSpecification* fetchSpecification)
{
    // Only a real specification displaces the qualifier. Passing nil clears the specification and
    // leaves the qualifier in force.
    if (fetchSpecification && qualifier_) {
        SRLog("ATTENTION: _qualifier is set to nil!");
        qualifier_ = nullptr;
    }
    fetchSpecification_ = fetchSpecification;
}

void OVDatabaseDataSource::setAuxiliaryQualifier(OVQualifier* qualifier)
{
    if (qualifier && fetchSpecification_) {
        SRLog("ATTENTION: _fetchSpecification is set to nil!");
        fetchSpecification_ = nullptr;
    }
    OVDataSource::setAuxiliaryQualifier(qualifier);
}

void OVDatabaseDataSource::setUsePrimKeyConfinement(bool flag)
{
    // The presence of the default counts, not its value: a stored NO still lets the flag through.
    usePrimKeyConfinement_ = flag && UserDefaults::standardUserDefaults().objectForKey("PrimKeyConfinement"_key);
}

Ref<Array> OVDatabaseDataSource::fetchObjectsWithSortOrderings(const Array* sortOrderings)
{
    assertMainThread();
    if (!editingContext_ || !entity_)
        return nullptr;
    // A specification that was set is used as it is, and the caller's orderings are then not
    // consulted.
    Ref<OVFetchSpecification> specification = fetchSpecification_;
    if (!specification) {
        // Orderings the store cannot sort by are left to the display group's sort in memory.
        const Array* storeOrderings = sortOrderings && entity_->checkSortOrderings(*sortOrderings) ? sortOrderings : nullptr;
        specification = OVFetchSpecification::fetchSpecificationWithEntityName(entity_->name().get(), qualifier_, storeOrderings);
    }
    // Written before each fetch, so this source's flag replaces whatever a specification that was
    // set carried before.
    specification->setUsePrimKeyConfinement(usePrimKeyConfinement_);
    return editingContext_->objectsWithFetchSpecification(*specification, true);
}

Ref<Array> OVDatabaseDataSource::qualifiedObjectsForGotCreated(const Array& rows)
{
    if (!editingContext_)
        return nullptr;
    // A qualifier over a key path needs the object established in the context to follow it.
    const bool keyPathQualifier = qualifier_ && qualifier_->isComplexKeyQualifier();
    auto qualified = MutableArray::array();
    forEachObjectOfCreatedRows(*editingContext_, rows, [&](OVCreatedRowObject& made) {
        auto& [object, isNew] = made;
        bool established = false;
        if (keyPathQualifier && isNew) {
            // Done before the qualifier is evaluated, since its key path may lead through
            // relationships of the new object. An object established here stays in the context
            // even if it then fails the test.
            editingContext_->establishInsertedObject(*object);
            established = true;
        }
        // With neither a qualifier nor a specification every object of a created row belongs to
        // the source.
        bool qualifies = (!qualifier_ && !fetchSpecification_) || (qualifier_ && qualifier_->evaluateWithObject(object.get()))
            || (fetchSpecification_ && fetchSpecification_->evaluateWithObject(object.get()));
        if (qualifies) {
            if (isNew && !established)
                editingContext_->establishInsertedObject(*object);
            qualified->addObject(object.get());
        } else if (isNew && !keyPathQualifier) {
            // Only an object made for this row and not yet established is dropped again. One the
            // context held before stays, as others may be using it.
            if (auto* objectID = object->objectID())
                editingContext_->removeObjectForObjectIDNullifyReferences(*objectID, true);
        }
    }, entity());
    if (!qualifier_)
        return qualified;
    return filteredArrayUsingQualifier(qualified, qualifier_.get());
}

// Compares contexts only; neither the entity nor the qualifier is consulted.
bool OVDatabaseDataSource::hasObject(OVObject& object) { return editingContext_ && object.editingContext() == editingContext_.get(); }

bool OVDatabaseDataSource::insertObject(OVObject& object, bool) { return editingContext_ && editingContext_->insertObject(object); }

bool OVDatabaseDataSource::deleteObject(OVObject& object, bool force) { return editingContext_ && editingContext_->deleteObjectForce(object, force); }

bool OVDatabaseDataSource::isQualifyingDatabaseDataSource() const { return qualifier_ || fetchSpecification_; }
