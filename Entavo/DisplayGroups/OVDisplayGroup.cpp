/*
 * Keeps the objects of a data source in one list, the sorted and filtered ones to show in a
 * second, and the selection as indexes into the second. A fetch or a given array replaces both
 * lists by way of setObjectArray, while added and withdrawn objects are worked into them in place.
 * When the displayed list changes, the selection is carried over to the new places. Single
 * removals are only marked in the index until a list is next read through its accessor.
 * Notifications are gathered during a cycle and posted once the outermost cycle ends.
 */
#include "Entavo/DisplayGroups/OVDisplayGroup.h"

#include "Baserik/Dates/SRSortOrdering.h"
#include "Baserik/Errors/SRErrorManager.h"
#include "Baserik/Logging/SRLog.h"
#include "Entavo/DisplayGroups/OVDatabaseDataSource.h"
#include "Entavo/DisplayGroups/OVDetailDataSource.h"
#include "Entavo/DisplayGroups/OVDisplayGroupDelegate.h"
#include "Entavo/DisplayGroups/OVDisplayGroupObjectIndex.h"
#include "Entavo/EditingContexts/OVEditingContext.h"
#include "Entavo/Identities/OVObjectID.h"
#include "Entavo/Model/OVEntity.h"
#include "Entavo/Objects/OVObject.h"
#include "Entavo/Observing/OVObserverCenter.h"
#include "Entavo/Qualifiers/OVQualifier.h"
#include "Entavo/Qualifiers/OVQualifierGeneration.h"
#include "Platform/Core/Notifications/NotificationCenter.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Runtime/Exception.h"
#include "Platform/Core/Runtime/ScopeGuard.h"
#include "Platform/Core/Threads/MainThread.h"
#include "Platform/Core/Values/Number.h"

#include <algorithm>
#include <array>
#include <iterator>
#include <unordered_map>
#include <unordered_set>

DEFINE_NOTIFICATION_NAME(OVDisplayGroupSelectionDidChangeNotification);
DEFINE_NOTIFICATION_NAME(OVDisplayGroupSubjectChangedNotification);
DEFINE_NOTIFICATION_NAME(OVDisplayGroupObjectDeletedNotification);
DEFINE_NOTIFICATION_NAME(OVDisplayGroupUpdatedCreatedRemovedNotification);
DEFINE_NOTIFICATION_NAME(OVDisplayGroupCreatedDicInsertionSuppressedNotification);

// The operations the change-ticket phases, the notification center and the window layer reach by
// name, and those of the editor protocol, which the context calls in C++.
DEFINE_CLASS(OVDisplayGroup, OVDelayedObserver,
    c.adopts<OVEditingContextEditor>();
    c.keyAccessor("dataSource", &OVDisplayGroup::dataSource);
    c.method("fetch", &OVDisplayGroup::fetch);
    c.method("contextWillRefetch:", &OVDisplayGroup::contextWillRefetch);
    c.method("contextDidRefetch:", &OVDisplayGroup::contextDidRefetch);
    c.method("contextIsRollingBack:", &OVDisplayGroup::contextIsRollingBack);
    c.method("someObjectDidChange:", &OVDisplayGroup::someObjectDidChange);
    c.method("editingContextWillRemoveUnsavedObjects:", &OVDisplayGroup::editingContextWillRemoveUnsavedObjects);
    c.method("redisplayObjectsWithPrimaryKeys:entity:", &OVDisplayGroup::redisplayObjectsWithPrimaryKeys);
    c.method("objectsGotDeletedExternally:", &OVDisplayGroup::objectsGotDeletedExternally);
    c.method("handleUpdatedCreatedDic:", &OVDisplayGroup::handleUpdatedCreatedDic);
    c.method("shouldChangeSelection", &OVDisplayGroup::shouldChangeSelection););

namespace {

// Up to this many objects are found in the displayed list one by one.
constexpr size_t FewObjects = 16;

// The notifications of its editing context a group observes, with the operation each reaches.
struct ContextObservation {
    const Key& name;
    Selector selector;
};

// setDataSource walks this one table both to observe and to stop observing, so an entry added here
// is also removed again.
std::array<ContextObservation, 3> contextObservations()
{
    return {{
        {OVEditingContextWillRefetchNotification, Selector("contextWillRefetch:")},
        {OVEditingContextDidRefetchNotification, Selector("contextDidRefetch:")},
        {OVEditingContextIsRollingBackNotification, Selector("contextIsRollingBack:")},
    }};
}

} // namespace

OVDisplayGroup::OVDisplayGroup()
    : objects_(MutableArray::array())
    , displayedObjects_(MutableArray::array())
    , selectionIndexes_(MutableArray::array())
    , index_(new ObjectIndex())
{
}

OVDisplayGroup::~OVDisplayGroup()
{
    // The observer registrations refer to this group and have to go before it does. The delegate's
    // block was registered under a token of its own, so removing the group alone does not cover
    // it.
    OVObserverCenter::removeObserversForObject(this);
    auto& center = NotificationCenter::defaultCenter();
    center.removeObserver(this);
    if (delegateObservation_)
        center.removeObserver(delegateObservation_.get());
    // The index is held by a plain pointer that the constructor filled; the group owns it.
    delete index_;
}

Ref<OVDisplayGroup> OVDisplayGroup::createDisplayGroupForEntityNamed(const String& entityName, OVEditingContext* editingContext)
{
    auto dataSource = OVDatabaseDataSource::dataSourceWithEditingContext(editingContext, entityName);
    if (!dataSource)
        return nullptr;
    auto group = make<OVDisplayGroup>();
    group->setDataSource(dataSource.get());
    return group;
}

Ref<OVDisplayGroup> OVDisplayGroup::createDisplayGroupForParentDisplayGroup(Object* master, const String& detailKey)
{
    auto* masterGroup = as<OVDisplayGroup>(master);
    if (!masterGroup) {
        SRLog("Warning: createDisplayGroupForParentDisplayGroup %@ detailKey %@ displayGroup expected!", master, &detailKey);
        return nullptr;
    }
    auto* masterSource = masterGroup->dataSource();
    auto dataSource = masterSource ? masterSource->dataSourceQualifiedByKey(detailKey) : nullptr;
    if (!dataSource)
        return nullptr;
    auto group = make<OVDisplayGroup>();
    group->setDataSource(dataSource.get());
    group->setFetchOnLoad(true);
    // The master group announces its changes through willChange and didChange; this registration
    // brings them to the detail group.
    OVObserverCenter::addObserver(group.get(), masterGroup);
    return group;
}

void OVDisplayGroup::createDatabaseDataSourceWithEditingContext(OVEditingContext* editingContext)
{
    // A source made this way names no entity, so its fetch answers nil and fetch() then leaves the
    // object list empty.
    setDataSource(make<OVDatabaseDataSource>(editingContext).get());
}

void OVDisplayGroup::setUsePrimKeyConfinement(bool flag)
{
    if (dataSource_)
        dataSource_->setUsePrimKeyConfinement(flag);
}

void OVDisplayGroup::setObserveObjects(bool flag)
{
    // Setting the same value again must not register each object a second time.
    if (flag == observeObjects_)
        return;
    observeObjects_ = flag;
    for (const auto& object : objectList()) {
        if (flag)
            observeObject(object.get());
        else
            stopObservingObject(object.get());
    }
}

void OVDisplayGroup::releaseEditingContext() { setDataSource(nullptr); }

OVEditingContext* OVDisplayGroup::context() const { return dataSource_ ? dataSource_->editingContext() : nullptr; }

void OVDisplayGroup::setDataSource(OVDataSource* dataSource)
{
    // context() is derived from the data source, so the old context has to be dealt with before
    // the source is replaced.
    if (auto* old = context()) {
        for (const auto& observation : contextObservations())
            NotificationCenter::defaultCenter().removeObserver(this, &observation.name, old);
        if (!dataSource)
            old->removeEditor(this);
    }
    dataSource_ = dataSource;
    auto* editingContext = context();
    if (!dataSource_)
        return;
    if (!editingContext) {
        SRLog("Attention: %@ has no editingContext!", this);
        return;
    }
    editingContext->addEditor(this);
    for (const auto& observation : contextObservations())
        NotificationCenter::defaultCenter().addObserver(this, observation.selector, &observation.name, editingContext);
}

OVDataSource* OVDisplayGroup::dataSource() const { return dataSource_.get(); }

OVEntity* OVDisplayGroup::displayedEntity() const { return dataSource_ ? dataSource_->entity() : nullptr; }

void OVDisplayGroup::setDelegate(Object* delegate)
{
    auto& center = NotificationCenter::defaultCenter();
    if (delegateObservation_)
        center.removeObserver(delegateObservation_.get());
    delegateObservation_ = nullptr;
    // The pointer to the protocol is found once, here. An object that does not implement it is
    // logged and treated as no delegate at all.
    delegateProtocol_ = dynamic_cast<OVDisplayGroupDelegate*>(delegate);
    if (delegate && !delegateProtocol_)
        SRLog("%@ is no display group delegate: %@ keeps none", delegate, this);
    delegate_ = delegateProtocol_ ? delegate : nullptr;
    // A delegate may choose what is displayed, so the present list can no longer be extended in
    // place; the next addition works it out anew.
    displayUpToDate_ = false;
    if (!delegateProtocol_)
        return;
    // Limited to notifications this group posts. The block captures the plain this pointer, which
    // is why the destructor and the next setDelegate remove the observation.
    delegateObservation_ = center.addObserverForName(&OVDisplayGroupSelectionDidChangeNotification, this, [this](Notification& notification) {
        if (auto* delegate = liveDelegate())
            delegate->displayGroupDidChangeSelection(&notification);
    });
}

Object* OVDisplayGroup::delegate() const { return delegate_.get(); }

// The protocol pointer does not keep the delegate alive, so it is handed out only while delegate_
// holds an object. Code here asks again at each use.
OVDisplayGroupDelegate* OVDisplayGroup::liveDelegate() const { return delegate_ ? delegateProtocol_ : nullptr; }

void OVDisplayGroup::setQualifier(OVQualifier* qualifier)
{
    qualifier_ = qualifier;
    // Nothing is filtered yet. The flag makes the next displayAddedObjects run the whole list
    // through updateDisplayedObjects.
    displayUpToDate_ = false;
}

OVQualifier* OVDisplayGroup::qualifier() const { return qualifier_.get(); }

void OVDisplayGroup::setSortOrderings(const Array* sortOrderings)
{
    sortOrderings_ = const_cast<Array*>(sortOrderings);
    // As with the qualifier, the order changes only when updateDisplayedObjects next hands the
    // orderings to the index.
    displayUpToDate_ = false;
}

const Array* OVDisplayGroup::sortOrderings() const { return sortOrderings_.get(); }

void OVDisplayGroup::setAuxiliaryQualifierForObject(OVObject* object)
{
    auto* entity = dataSource_ ? dataSource_->entity() : nullptr;
    if (!entity)
        return;
    // Without an object the source gets a qualifier nothing satisfies, so a later fetch cannot
    // bring back the entity's other objects.
    if (object)
        dataSource_->setAuxiliaryQualifier(qualifierForObject(*entity, object).get());
    else
        dataSource_->setAuxiliaryQualifier(OVFalseQualifier::qualifierForEntity(*entity).get());
    // The list is set directly, without a fetch; the qualifier on the source governs later fetches
    // and created rows.
    setObjectArray(object ? Array::withObjects({Ref<Object>(object)}).get() : nullptr);
}

void OVDisplayGroup::setAuxiliaryQualifierForObjects(const Array& objects)
{
    auto* entity = dataSource_ ? dataSource_->entity() : nullptr;
    auto keyName = entity ? entity->primaryKeyAttributeName() : nullptr;
    // Without an entity and the name of its primary key no qualifier can be built, and both the
    // source and the list stay as they were.
    if (!keyName)
        return;
    if (objects.isEmpty()) {
        setFalseQualifierAndEmptyObjectArray();
        return;
    }
    auto keys = MutableArray::array();
    // Objects without a primary key are left out of the qualifier but stay in the list. Of three
    // objects, one of them without a key, the list shows three while the qualifier names two.
    for (const auto& object : objects)
        if (auto* enterprise = as<OVObject>(object.get()); enterprise && enterprise->primaryKey())
            keys->addObject(enterprise->primaryKey().get());
    dataSource_->setAuxiliaryQualifier(make<OVInQualifier>(keyName, keys).get());
    setObjectArray(&objects);
}

void OVDisplayGroup::setFalseQualifierAndEmptyObjectArray()
{
    if (auto* entity = dataSource_ ? dataSource_->entity() : nullptr)
        dataSource_->setAuxiliaryQualifier(OVFalseQualifier::qualifierForEntity(*entity).get());
    setObjectArray(nullptr);
}

Ref<String> OVDisplayGroup::description() const
{
    auto* entity = dataSource_ ? dataSource_->entity() : nullptr;
    if (dataSource_ && !entity) {
        auto* detail = as<OVDetailDataSource>(dataSource_.get());
        SRLog("%@ has dataSource %@ but no entity! detailKey %@", Object::description().get(), dataSource_.get(),
            detail ? detail->detailKey().get() : String::withUTF8("").get());
    }
    return String::format("%@ %@", Object::description().get(), entity ? entity->name().get() : nullptr);
}

void OVDisplayGroup::fetch()
{
    assertMainThread();
    auto* editingContext = context();
    if (!dataSource_ || !editingContext)
        return;
    // Mode 2 is the one change tickets are imported in; it stays.
    if (editingContext->accessMode() != 2)
        editingContext->setAccessMode(0);
    Ref<Array> fetched;
    try {
        auto answer = dataSource_->fetchObjectsWithSortOrderings(sortOrderings_.get());
        // Sorted here even if the store has sorted already, because a data source may leave out
        // orderings the store cannot apply.
        fetched = answer ? sortedArrayUsingSortOrderings(*answer, sortOrderings_.get()) : nullptr;
    } catch (const Exception& error) {
        SRErrorManager::reportException(error);
        // A fetch that throws leaves the old objects in place, whereas one that answers nil goes
        // on and empties the list.
        return;
    }
    setObjectArray(fetched.get());
}

void OVDisplayGroup::setObjectArray(const Array* objects)
{
    assertMainThread();
    // The cycles opened further down nest in this one, so observers hear once of the finished
    // change. The guard closes it on an exception too, without which the counter would stay raised
    // and nothing would be posted again.
    beginNotificationCycle();
    ScopeGuard endCycle([this] { endNotificationCycle(); });
    willChange(listAndSelectionMask);
    // The code below reads objects_ directly, so objects only marked as leaving have to be taken
    // out first.
    settleLeavingObjects();
    if (observeObjects_)
        for (const auto& object : *objects_)
            stopObservingObject(object.get());
    // Has to run while the old displayed list is in place, since the selection consists of indexes
    // into it.
    saveSelectedObjectIDs();
    objects_ = objects ? MutableArray::withArray(*objects) : MutableArray::array();
    // Sorting and every later lookup go through the index, so it has to know the new objects
    // before the displayed list is worked out.
    index_->rebuild(*objects_);
    if (observeObjects_)
        for (const auto& object : *objects_)
            observeObject(object.get());
    updateDisplayedObjects();
    validateSelection();
    didChange(listAndSelectionMask);
}

void OVDisplayGroup::saveSelectedObjectIDs()
{
    selectedObjectIDs_ = MutableArray::array();
    auto selected = selectedObjects();
    // The last object stands for the whole selection: if it is no OVObject, no identifiers are
    // saved.
    if (!as<OVObject>(selected->lastObject()))
        return;
    for (const auto& object : *selected)
        if (auto* enterprise = as<OVObject>(object.get()); enterprise && enterprise->objectID())
            selectedObjectIDs_->addObject(enterprise->objectID());
}

const Array& OVDisplayGroup::objectArray() const { return objectList(); }

const Array& OVDisplayGroup::displayedObjects() const { return displayedList(); }

// Objects marked as leaving are still in the array and are subtracted, so counting does not force
// them out. With ten in the array and two marked the answer is eight.
size_t OVDisplayGroup::numberOfObjects() const { return objects_->count() - index_->leavingObjectsCount(); }

size_t OVDisplayGroup::numberOfDisplayedObjects() const
{
    return displayedObjects_->count() - index_->leavingDisplayedCount();
}

MutableArray& OVDisplayGroup::objectList() const
{
    // Readers come through here and so never meet a marked object. A run of single removals is
    // carried out together at the next read.
    settleLeavingObjects();
    return *objects_;
}

MutableArray& OVDisplayGroup::displayedList() const
{
    settleLeavingObjects();
    return *displayedObjects_;
}

void OVDisplayGroup::settleLeavingObjects() const
{
    if (index_->hasLeaving())
        index_->settleLeaving(objects_->mutableElements(), displayedObjects_->mutableElements());
}

Object* OVDisplayGroup::displayedObjectAtIndex(int64_t index) const
{
    // The limit is the count without leaving objects. With five in the array and one marked, index
    // 4 already gives nil.
    if (index < 0 || static_cast<size_t>(index) >= numberOfDisplayedObjects())
        return nullptr;
    return displayedList().objectAtIndex(static_cast<size_t>(index));
}

void OVDisplayGroup::updateDisplayedObjects()
{
    index_->setSortOrderings(sortOrderings_.get());
    // The object list itself is sorted, not just the displayed one; filtering keeps that order,
    // and later additions can be placed in both lists by key.
    if (index_->sorts())
        objectList().mutableElements() = index_->sortedFilingKeys(std::move(objectList().mutableElements()));
    // Set before the delegate is asked. If the delegate changes the qualifier or the orderings in
    // its callback, the flag it clears stays cleared.
    displayUpToDate_ = true;
    displayCandidates(filteredArrayUsingQualifier(Ref<Array>(&objectList()), qualifier_.get()));
}

void OVDisplayGroup::displayCandidates(Ref<Array> candidates)
{
    beginNotificationCycle();
    ScopeGuard endCycle([this] { endNotificationCycle(); });
    // Taken as objects before the list changes, because the indexes mean nothing in the new list.
    auto previouslySelected = selectedObjects();
    // The delegate may answer another list than the filtered one; nil from it displays nothing.
    if (auto* delegate = liveDelegate())
        candidates = delegate->displayGroupWillSetDisplayObjects(this, candidates.get());
    if (!candidates)
        candidates = Array::array();
    // The same objects in the same order are no change: the selection stays and nobody is
    // notified.
    if (candidates->elements() == displayedList().elements())
        return;

    // Observers are told before the list is replaced. The matching didChange is sent by
    // selectionFollowsDisplayedObjects.
    willChange(listAndSelectionMask);
    displayedObjects_ = MutableArray::withArray(*candidates);
    selectionFollowsDisplayedObjects(*previouslySelected);
}

void OVDisplayGroup::displayAddedObjects(size_t firstAdded)
{
    if (!displayUpToDate_) {
        updateDisplayedObjects();
        return;
    }
    auto& elements = objectList().mutableElements();
    // The caller has appended the new objects, so they are the tail from firstAdded on. It is cut
    // off, sorted by itself and merged back. In a list sorted by letter, a c e followed by d b
    // with firstAdded 3 becomes a b c d e. A start past the end gives an empty tail.
    const auto addedFrom = elements.begin() + static_cast<std::ptrdiff_t>(std::min(firstAdded, elements.size()));
    Array::Elements added(std::make_move_iterator(addedFrom), std::make_move_iterator(elements.end()));
    elements.erase(addedFrom, elements.end());
    added = index_->sortedFilingKeys(std::move(added));
    Array::Elements shown;
    // With a delegate the displayed list is its choice, so nothing is gathered here and the full
    // list goes through displayCandidates below.
    if (!liveDelegate()) {
        for (const auto& object : added)
            if (!qualifier_ || qualifier_->evaluateWithObject(object.get()))
                shown.push_back(object);
    }
    // Mostly every object is displayed: the places found in the one list serve the other.
    auto& displayed = displayedList().mutableElements();
    // Compared while the tail is cut off and nothing is inserted yet. One object the qualifier
    // rejects, now or earlier, makes the lists differ, and the displayed places are then worked
    // out separately.
    const bool displayedAreTheObjects = !liveDelegate() && shown.size() == added.size() && displayed == elements;
    const auto places = index_->placesFor(elements, added);
    ObjectIndex::insertAtPlaces(elements, std::move(added), places);
    if (liveDelegate()) {
        displayCandidates(filteredArrayUsingQualifier(Ref<Array>(&objectList()), qualifier_.get()));
        return;
    }
    if (shown.empty())
        return;
    beginNotificationCycle();
    ScopeGuard endCycle([this] { endNotificationCycle(); });
    auto previouslySelected = selectedObjects();
    willChange(listAndSelectionMask);
    const auto shownPlaces = displayedAreTheObjects ? places : index_->placesFor(displayed, shown);
    ObjectIndex::insertAtPlaces(displayed, std::move(shown), shownPlaces);
    selectionFollowsDisplayedObjects(*previouslySelected);
}

void OVDisplayGroup::withdrawObjects(const Array& objects)
{
    std::unordered_set<const Object*> leaving;
    // Objects the group does not hold are passed over, and if none is left nothing is announced.
    for (const auto& object : objects)
        if (index_->contains(object.get()))
            leaving.insert(object.get());
    if (leaving.empty())
        return;
    beginNotificationCycle();
    ScopeGuard endCycle([this] { endNotificationCycle(); });
    auto previouslySelected = selectedObjects();
    auto isLeaving = [&leaving](const Ref<Object>& object) { return leaving.contains(object.get()); };
    // This accessor also takes out objects marked earlier. The removal below then has none left to
    // settle, and firstShown stays valid across it.
    auto& shown = displayedList().mutableElements();
    const auto firstShown = std::find_if(shown.begin(), shown.end(), isLeaving);
    const bool displayedListChanges = firstShown != shown.end();
    if (displayedListChanges)
        willChange(listAndSelectionMask);
    // False keeps the displayed list untouched, as it is erased below from the first hit on.
    // Objects the qualifier hides leave without any notification.
    removeObjectsFromLists(objects, false);
    if (!displayedListChanges)
        return;
    shown.erase(std::remove_if(firstShown, shown.end(), isLeaving), shown.end());
    selectionFollowsDisplayedObjects(*previouslySelected);
}

void OVDisplayGroup::selectionFollowsDisplayedObjects(const Array& previouslySelected)
{
    // The selection follows its objects to their new places; only a lost object is news.
    auto newIndexes = indexesOfDisplayedObjects(previouslySelected);
    // When each selected object is still displayed, only the numbers change: with indexes 2 and 4
    // selected and the object at 0 gone, they become 1 and 3. If one is missing, selectObjects
    // makes the new selection.
    if (newIndexes->count() == previouslySelected.count())
        selectionIndexes_ = MutableArray::withArray(*newIndexes);
    else
        selectObjects(previouslySelected);
    if (autoSelect_ && selectionIndexes_->isEmpty() && !displayedList().isEmpty())
        selectObjectAtIndex(0);
    // The callers have opened a cycle and sent willChange; without an open cycle this registration
    // would be dropped.
    registerNotification(OVDisplayGroupSubjectChangedNotification);
    // Objects are compared, not indexes, so a selection that merely moved is reported as a change
    // of the list alone.
    bool selectionChanged = selectedObjects()->elements() != previouslySelected.elements();
    if (selectionChanged)
        registerNotification(OVDisplayGroupSelectionDidChangeNotification);
    didChange(selectionChanged ? listAndSelectionMask : displayedListMask);
}

Ref<Array> OVDisplayGroup::indexesOfDisplayedObjects(const Array& objects) const
{
    auto indexes = MutableArray::array();
    if (objects.isEmpty())
        return indexes;
    // A few objects (a selection) are each found by their sort key; more in one pass over the
    // displayed list, whatever their number.
    if (objects.count() <= FewObjects) {
        // Indexes come in the order of the given objects, not of the list, and an object not
        // displayed contributes none. A result shorter than the input thus reveals a loss.
        for (const auto& object : objects)
            if (auto found = index_->placeOf(displayedList().elements(), object.get()); found != NotFound)
                indexes->addObject(Number::numberWithLongLong(static_cast<long long>(found)).get());
        return indexes;
    }
    std::unordered_map<const Object*, size_t> positions;
    positions.reserve(objects.count());
    // NotFound marks an object not met yet; one given twice gets a single entry.
    for (const auto& object : objects)
        positions.try_emplace(object.get(), NotFound);
    size_t position = 0;
    for (const auto& object : displayedList()) {
        // The first place counts, as for a b a, where a is found at 0.
        if (auto found = positions.find(object.get()); found != positions.end() && found->second == NotFound)
            found->second = position;
        ++position;
    }
    for (const auto& object : objects)
        if (auto found = positions.find(object.get())->second; found != NotFound)
            indexes->addObject(Number::numberWithLongLong(static_cast<long long>(found)).get());
    return indexes;
}

void OVDisplayGroup::removeObject(Object* object)
{
    // Neither announces the change nor adjusts the selection; withdrawObjects does both.
    if (object)
        removeObjectFromLists(object, index_->placeOf(displayedList().elements(), object));
}

void OVDisplayGroup::removeObjects(const Array& objects) { removeObjectsFromLists(objects); }

void OVDisplayGroup::addObjectToObjects(Object* object, size_t index)
{
    // An index at or past the end appends, measured without the objects marked as leaving.
    if (index >= numberOfObjects())
        objectList().addObject(object);
    else
        objectList().insertObject(object, index);
    // The index has to learn of the object, or contains would deny it and later removals would
    // pass it over. The displayed list is not touched here.
    index_->add(object);
}

void OVDisplayGroup::removeObjectFromLists(Object* object, size_t displayedPlace)
{
    if (!index_->contains(object))
        return;
    // The displayed list mostly holds every object, at the same place.
    const auto& elements = objects_->elements();
    // The displayed place is tried first and confirmed by identity. If the qualifier hides two
    // objects ahead, displayed place 3 is place 5 here; the test at 3 meets another object and the
    // index searches.
    const size_t place = displayedPlace < elements.size() && elements[displayedPlace].get() == object
        ? displayedPlace
        : index_->placeOf(elements, object);
    if (observeObjects_)
        stopObservingObject(object);
    // Both arrays still hold the object after this; settleLeavingObjects takes it out.
    index_->markLeaving(object, place, displayedPlace);
}

void OVDisplayGroup::removeObjectsFromLists(const Array& objects, bool fromDisplayedObjects)
{
    // Marks are recorded with places in the lists, which erasing would shift, so they are settled
    // first.
    settleLeavingObjects();
    bool any = false;
    for (const auto& object : objects) {
        if (index_->contains(object.get())) {
            any = true;
            break;
        }
    }
    if (!any)
        return;
    // Kept alive until both lists let go of them.
    auto leaving = Array::withElements(objects.elements());
    std::unordered_set<const Object*> gone;
    for (const auto& object : *leaving) {
        gone.insert(object.get());
        index_->remove(object.get());
        if (observeObjects_)
            stopObservingObject(object.get());
    }
    auto isGone = [&gone](const Ref<Object>& object) { return gone.contains(object.get()); };
    std::erase_if(objectList().mutableElements(), isGone);
    if (fromDisplayedObjects)
        std::erase_if(displayedList().mutableElements(), isGone);
}

Ref<Array> OVDisplayGroup::objectsWithPrimaryKeys(const Array* primaryKeys)
{
    auto found = MutableArray::array();
    if (!primaryKeys)
        return found;
    // Keys without an object are skipped, so the answer can be shorter than the input and its
    // positions need not match the keys.
    for (const auto& key : *primaryKeys)
        if (auto* object = index_->objectWithPrimaryKey(key.get()))
            found->addObject(object);
    return found;
}

OVObject* OVDisplayGroup::objectWithPrimaryKey(Object* primaryKey) { return index_->objectWithPrimaryKey(primaryKey); }

void OVDisplayGroup::beginNotificationCycle()
{
    // Only the outermost cycle starts with an empty set; an inner one adds to what is already
    // gathered.
    if (notificationCycleCounter_ == 0)
        notificationSet_ = MutableArray::array();
    ++notificationCycleCounter_;
}

void OVDisplayGroup::registerNotification(const String& name, Dictionary* userInfo)
{
    if (notificationCycleCounter_ == 0) {
        SRLog("Please call beginNotificationCycle first!");
        return;
    }
    // A name is kept once per cycle however often it is registered, in the order of first
    // registration. Of several user infos for one name the last wins, and a later registration
    // without one keeps the earlier.
    if (!notificationSet_->containsObject(&name))
        notificationSet_->addObject(const_cast<String*>(&name));
    if (!userInfo)
        return;
    if (!notificationUserInfoDic_)
        notificationUserInfoDic_ = MutableDictionary::dictionary();
    notificationUserInfoDic_->setObjectForKey(userInfo, name);
}

void OVDisplayGroup::endNotificationCycle()
{
    // An end without a begin is ignored. With two cycles open the first end lowers the counter to
    // 1 and returns; the second reaches 0 and posts.
    if (notificationCycleCounter_ == 0 || --notificationCycleCounter_ > 0)
        return;
    // Taken out first: an observer may open the next cycle while these are posted.
    auto names = std::move(notificationSet_);
    auto userInfos = std::move(notificationUserInfoDic_);
    notificationSet_ = MutableArray::array();
    for (const auto& name : *names) {
        auto* userInfo = userInfos ? as<Dictionary>(userInfos->objectForKey(*name)) : nullptr;
        OVObserverCenter::postNotificationName(*static_cast<String*>(name.get()), this, userInfo);
    }
}

void OVDisplayGroup::willChange(uint32_t mask, Dictionary* userInfo)
{
    // Has to be sent before the lists change and be followed by didChange, whose mask may be
    // narrower once it is known that the selection stayed.
    OVObserverCenter::notifyObserversObjectWillChange(this, mask, userInfo);
}

void OVDisplayGroup::didChange(uint32_t mask, Dictionary* userInfo)
{
    OVObserverCenter::notifyObserversObjectDidChange(this, mask, userInfo);
}

void OVDisplayGroup::observeObject(Object* object)
{
    static const Selector someObjectDidChange("someObjectDidChange:");
    // Registered for this one object, so the group is not called for changes of objects it does
    // not hold.
    NotificationCenter::defaultCenter().addObserver(this, someObjectDidChange, &OVObjectDidChangeNotification, object);
}

void OVDisplayGroup::stopObservingObject(Object* object)
{
    // Name and object have to match those of observeObject; the group's other observations stay in
    // force.
    NotificationCenter::defaultCenter().removeObserver(this, &OVObjectDidChangeNotification, object);
}
