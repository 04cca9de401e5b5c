/*
 * Puts objects into a display group and takes them out again, keeping the data source, the lists,
 * the index and the selection in step. Single inserts end in the three-argument insertObject,
 * which lists either the object itself or a new link that points at it; insertObjects is the batch
 * path with its own loop. Deletions first ask the data source and then drop from the lists what it
 * gave up. The lists and the selection change between willChange and didChange with the same mask,
 * and the notification cycles around them are closed by a ScopeGuard, so an early return cannot
 * leave one open.
 */
#include "Entavo/DisplayGroups/OVDisplayGroup.h"

#include "Baserik/Collections/SRArrayAccess.h"
#include "Baserik/Errors/SRErrorManager.h"
#include "Baserik/Logging/SRLog.h"
#include "Entavo/DisplayGroups/OVDetailDataSource.h"
#include "Entavo/DisplayGroups/OVDisplayGroupObjectIndex.h"
#include "Entavo/DisplayGroups/OVInterfaceSignals.h"
#include "Entavo/EditingContexts/OVEditingContext.h"
#include "Entavo/Model/OVAttribute.h"
#include "Entavo/Model/OVEntity.h"
#include "Entavo/Model/OVRelationship.h"
#include "Entavo/Objects/OVObject.h"
#include "Platform/Core/Runtime/Exception.h"
#include "Platform/Core/Runtime/ScopeGuard.h"
#include "Platform/Core/Values/Number.h"

namespace {

// Compares entities by address over the whole subtree, the entity itself included. A missing
// entity on either side gives false, which sends insertObject on to look for a care relationship.
bool isOfEntityOrBelow(const OVObject& object, const OVEntity* entity)
{
    if (!entity || !object.entity())
        return false;
    for (const auto& candidate : entity->subEntitiesVisitChildrenIncludingSelf())
        if (candidate.get() == object.entity())
            return true;
    return false;
}

// The care relationship of the linking entity whose destination takes the object: the care
// relationship, else the inverse care relationship; nil when neither does.
Ref<OVRelationship> careRelationshipForObject(const OVEntity& linkingEntity, const OVObject& object)
{
    for (const auto* name : {&linkingEntity.careRelationshipName(), &linkingEntity.inverseCareRelationshipName()}) {
        // Either name may be nil, which counts as no relationship. The order of the two names
        // decides which relationship wins when both would take the object.
        auto relationship = *name ? linkingEntity.findRelationshipNamed(**name) : nullptr;
        if (relationship && isOfEntityOrBelow(object, relationship->destinationEntity()))
            return relationship;
    }
    return nullptr;
}

} // namespace

bool OVDisplayGroup::insert() { return insertObjectAtIndex(numberOfObjects()); }

// The questions come before createObject, so a refused insertion creates no object. The index is
// passed on unchecked, as insertObject limits it to the list.
bool OVDisplayGroup::insertObjectAtIndex(size_t index, bool force)
{
    if (!shouldChangeSelection())
        return false;
    if (!checkInsertPrivilege()) {
        SRLog("checkInsertPrivilege failed");
        return false;
    }
    if (auto* detail = as<OVDetailDataSource>(dataSource_.get()); detail && !force) {
        // In a detail group the new object changes a property of the master, so the master must
        // agree first. Without a master there is nothing to attach to and the insertion is
        // refused; force skips both questions.
        auto* master = detail->masterObject();
        if (!master || !master->shouldChangeProperty(*detail->detailKey())) {
            OVBeep();
            return false;
        }
    }
    auto object = dataSource_ ? dataSource_->createObject() : nullptr;
    if (!object)
        return false;
    return insertObject(*object, index, force);
}

bool OVDisplayGroup::insertObject(Object* object)
{
    auto* enterprise = as<OVObject>(object);
    return enterprise && insertObject(*enterprise, numberOfObjects(), false);
}

// Returns true only when the data source accepted a new entry. An object that is listed already is
// selected instead and the answer is false.
bool OVDisplayGroup::insertObject(OVObject& object, size_t index, bool force)
{
    // Holds the object through the whole call, since the caller passes only a reference.
    Ref<OVObject> keep(&object);
    if (!shouldChangeSelection()) {
        SRLog("shouldChangeSelection  = NO");
        return false;
    }
    auto* editingContext = context();
    // An object without a context joins the group's own one here, and the insertion ends if that
    // fails.
    if (!object.editingContext()) {
        SRLog("%@ is not yet inserted in any editingContext. We do it now!", &object);
        if (!editingContext || !editingContext->insertObject(object))
            return false;
    }
    // The privilege is asked only for an object whose context differs from the group's.
    if (object.editingContext() != editingContext && !checkInsertPrivilege())
        return false;

    auto* entity = dataSource_ ? dataSource_->entity() : nullptr;
    // From here on target is what will be listed, listed is an entry that already stands for the
    // object, and care is set only when a link has to be made.
    Ref<Object> target;
    Object* listed = nullptr;
    Ref<OVRelationship> care;
    if (isOfEntityOrBelow(object, entity)) {
        target = &object;
        listed = index_->contains(&object) ? &object : nullptr;
    } else {
        care = entity ? careRelationshipForObject(*entity, object) : nullptr;
        if (!care)
            return false;
        // A link matches when its source attribute equals the object's destination attribute: with
        // 7 in the object, a link holding 7 is the one. If an attribute or the value is missing,
        // no link matches and a new one is made below.
        auto sourceName = care->sourceAttribute() ? care->sourceAttribute()->name() : nullptr;
        auto destinationName = care->destinationAttribute() ? care->destinationAttribute()->name() : nullptr;
        auto linkedValue = destinationName ? object.valueForKey(*destinationName) : nullptr;
        // The link already listed: the last one that points at the object.
        for (const auto& candidate : objectList())
            if (sourceName && linkedValue && ::isEqual(candidate->valueForKey(*sourceName).get(), linkedValue.get()))
                listed = candidate.get();
    }
    // This comes before the link is created, so choosing an object that is already linked leaves
    // no surplus link behind.
    if (listed) {
        beginNotificationCycle();
        ScopeGuard endCycle([this] { endNotificationCycle(); });
        willChange(selectionMask);
        selectObject(listed);
        didChange(selectionMask);
        return false;
    }

    // An index past the end means the end: with 3 objects, 10 becomes 3.
    index = std::min(index, numberOfObjects());
    if (care) {
        auto link = editingContext ? editingContext->createObjectForEntity(entity) : nullptr;
        if (!link)
            return false;
        // The link gets its object before it is offered to the data source, which therefore sees
        // it complete.
        link->takeValueForKey(&object, care->name().get());
        target = link;
    }
    beginNotificationCycle();
    ScopeGuard endCycle([this] { endNotificationCycle(); });
    willChange(listAndSelectionMask);
    // The cast holds because target is either the object passed in or the link just created, both
    // of them OVObjects.
    bool inserted = dataSource_ && dataSource_->insertObject(*static_cast<OVObject*>(target.get()), force);
    if (inserted) {
        // A sorted group places the object by its sort key, wherever it was inserted.
        const size_t firstAdded = numberOfObjects();
        // With 5 objects and index 2, an unsorted group stores the target at 2 and derives its
        // whole display anew. A sorted group whose display is up to date stores it at 5 and only
        // has the objects from 5 on displayed.
        const bool appended = index >= firstAdded || (displayUpToDate_ && index_->sorts());
        // The check keeps the target from being listed twice if the group already holds it after
        // the data source's insertion.
        if (!index_->contains(target.get())) {
            addObjectToObjects(target.get(), appended ? firstAdded : index);
            if (observeObjects_)
                observeObject(target.get());
        }
        if (appended)
            displayAddedObjects(firstAdded);
        else
            updateDisplayedObjects();
        // The selection follows the update of the displayed list, in which the target has to be
        // found.
        selectObject(target.get());
    } else {
        SRLog("Inserting %@ in %@ failed!", target.get(), this);
    }
    // Sent after a failed insertion too, because willChange has already gone out.
    didChange(listAndSelectionMask);
    return inserted;
}

// Adds many objects with one pair of notices and one update of the display. Objects the group
// already holds are skipped, but they are still part of the selection when select is set.
void OVDisplayGroup::insertObjects(const Array& objects, bool select)
{
    if (!shouldChangeSelection())
        return;
    auto* editingContext = context();
    bool changed = false;
    const size_t firstAdded = numberOfObjects();
    for (const auto& element : objects) {
        if (index_->contains(element.get()))
            continue;
        auto* object = as<OVObject>(element.get());
        if (object && object->editingContext() != editingContext && !checkInsertPrivilege())
            return;
        // An object the data source already has is not inserted there again. A refusal ends the
        // batch, while the objects added before it stay and are displayed below.
        if (object && dataSource_ && !dataSource_->hasObject(*object) && !dataSource_->insertObject(*object)) {
            SRLog("_dataSource %@::%@ did not like our object %@", dataSource_.get(), dataSource_->entity(), object);
            changed = true;
            break;
        }
        addObjectToObjects(element.get(), numberOfObjects());
        if (observeObjects_)
            observeObject(element.get());
        changed = true;
    }
    // When nothing was added and no selection is wanted the mask is 0 and no notice goes out.
    const uint32_t mask = (changed ? displayedListMask : 0) | (select ? selectionMask : 0);
    if (mask)
        willChange(mask);
    // With 10 objects before and 3 added, firstAdded is 10 and the newcomers stand at places 10 to
    // 12.
    displayAddedObjects(firstAdded);
    if (select)
        selectObjects(objects);
    if (mask)
        didChange(mask);
}

// A group without a data source or a context counts as enabled; only a context can say no.
bool OVDisplayGroup::isInsertEnabled() const
{
    auto* editingContext = context();
    return !dataSource_ || !editingContext || editingContext->isInsertEnabled();
}

bool OVDisplayGroup::isDeleteEnabled() { return !dataSource_ || dataSource_->shouldDeleteObjects(*selectedObjects()); }

// Unlike isInsertEnabled this reports an error when the answer is no, so it belongs where an
// insertion is really attempted.
bool OVDisplayGroup::checkInsertPrivilege() const
{
    auto* editingContext = context();
    if (!editingContext || editingContext->isInsertEnabled())
        return true;
    SRErrorManager::errorCode(19, *"Entavo"_s);
    return false;
}

bool OVDisplayGroup::checkDeletePrivilege() { return checkDeletePrivilegeForObjects(*selectedObjects()); }

// The data source judges the objects as one set, so a single objection refuses the whole deletion.
bool OVDisplayGroup::checkDeletePrivilegeForObjects(const Array& objects)
{
    if (!dataSource_ || dataSource_->shouldDeleteObjects(objects))
        return true;
    SRErrorManager::errorCode(17, *"Entavo"_s);
    return false;
}

// force skips only the question of privilege; the observers can still refuse through
// shouldChangeSelection.
void OVDisplayGroup::deleteSelectionForce(bool force)
{
    if (selectionIndexes_->isEmpty())
        return;
    // The objects and the first index are taken now, because the removal below shifts the indexes.
    auto selected = arrayForIndexes(displayedList(), *selectionIndexes_);
    const int64_t first = static_cast<Number*>(selectionIndexes_->firstObject())->longLongValue();
    if (!force && !checkDeletePrivilegeForObjects(*selected)) {
        SRLog("%@ checkDeletePrivilegeForObjects returned NO", this);
        return;
    }
    beginNotificationCycle();
    ScopeGuard endCycle([this] { endNotificationCycle(); });
    if (!shouldChangeSelection())
        return;
    willChange(listAndSelectionMask);
    auto deleted = MutableArray::array();
    // Stops at the first object the data source does not delete. With three selected and the
    // second refused, only the first leaves the lists. Without a data source the objects are just
    // dropped from the lists.
    for (const auto& element : *selected) {
        auto* object = as<OVObject>(element.get());
        if (dataSource_ && (!object || !dataSource_->deleteObject(*object))) {
            SRLog("_dataSource deleteObject: %@ failed!", element.get());
            break;
        }
        deleted->addObject(element.get());
    }
    if (deleted->isEmpty()) {
        // Nothing was deleted, but the willChange above still needs its counterpart.
        didChange(listAndSelectionMask);
        return;
    }
    removeObjectsFromLists(*deleted);
    registerNotification(OVDisplayGroupObjectDeletedNotification);
    registerNotification(OVDisplayGroupSubjectChangedNotification);
    // The row before the first deleted one is selected: 3 after a selection starting at 4, and 0
    // when it started at 0.
    selectObjectAtIndex(first > 0 ? first - 1 : 0);
    didChange(listAndSelectionMask);
}

void OVDisplayGroup::deleteObjects(const Array& objects)
{
    // Works on a copy, since the array passed in may be one that the deletions change while it is
    // walked.
    auto keep = Array::withElements(objects.elements());
    for (const auto& object : *keep)
        deleteObject(object.get());
}

void OVDisplayGroup::deleteObject(Object* object, bool force)
{
    // The index is asked first, so an object the group does not hold costs no search. One that is
    // held but not displayed yields NotFound and is left alone.
    auto index = object && index_->contains(object) ? index_->placeOf(displayedList().elements(), object) : NotFound;
    if (index != NotFound)
        deleteDisplayedObjectAtIndex(index, force);
}

void OVDisplayGroup::deleteDisplayedObjectAtIndex(size_t index, bool force)
{
    if (!shouldChangeSelection())
        return;
    // An index out of range throws even with force, but only after the selection check has let the
    // call through.
    if (index >= numberOfDisplayedObjects())
        throw InvalidArgumentException("Invalid parameter not satisfying: index < [_displayedObjects count]");
    // Keeps the object alive while the data source and the lists let go of it.
    Ref<Object> object(displayedList().objectAtIndex(index));
    if (!force && !checkDeletePrivilegeForObjects(*Array::withObjects({object})))
        return;
    beginNotificationCycle();
    ScopeGuard endCycle([this] { endNotificationCycle(); });
    willChange(listAndSelectionMask);
    if (observeObjects_)
        stopObservingObject(object.get());
    auto* enterprise = as<OVObject>(object.get());
    if (dataSource_ && enterprise && dataSource_->deleteObject(*enterprise, force)) {
        removeObjectFromLists(object.get(), index);
        registerNotification(OVDisplayGroupObjectDeletedNotification);
        registerNotification(OVDisplayGroupSubjectChangedNotification);
        // Moves a selection that now lies past the end: with 5 rows and the last one selected and
        // deleted, index 4 is no longer below 4, so row 3 is selected.
        if (selectedIndex() >= static_cast<int64_t>(numberOfDisplayedObjects()))
            selectObjectAtIndex(static_cast<int64_t>(numberOfDisplayedObjects()) - 1);
    }
    didChange(listAndSelectionMask);
}
