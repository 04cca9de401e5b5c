/*
 * Brings a display group up to date after events around it: its editing context refetches, rolls
 * back, saves or deletes, a master group changes its selection, or dictionaries report rows as
 * created, updated or deleted. Reported keys and rows are matched to held objects by primary key.
 * Deleted ones leave through withdrawObjects, created ones pass the data source's qualification
 * and enter through insertObjects, and updated rows go through applyRows to the context.
 * contextWillRefetch and contextDidRefetch work as a pair and share selectedObjectIDs_. The
 * handlers of reported rows finish with postUpdatedCreatedRemoved when something concerned the
 * group.
 */
#include "Entavo/DisplayGroups/OVDisplayGroup.h"

#include "Baserik/Collections/SRArrayAccess.h"
#include "Baserik/Logging/SRLog.h"
#include "Entavo/DisplayGroups/OVDataSource.h"
#include "Entavo/DisplayGroups/OVDisplayGroupObjectIndex.h"
#include "Entavo/EditingContexts/OVDirectUpdateSuppression.h"
#include "Entavo/EditingContexts/OVEditingContext.h"
#include "Entavo/Model/OVEntity.h"
#include "Entavo/Objects/OVObject.h"
#include "Entavo/Observing/OVObserverCenter.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Notifications/NotificationCenter.h"
#include "Platform/Core/Runtime/Exception.h"
#include "Platform/Core/Runtime/ScopeGuard.h"
#include "Platform/Core/Values/Number.h"

#include <algorithm>

namespace {

// A missing dictionary and a value that is not an array both give nil, so callers have one case to
// test.
const Array* arrayForKey(const Dictionary* dictionary, std::string_view key)
{
    return dictionary ? as<Array>(dictionary->objectForKey(key)) : nullptr;
}

bool holdsElements(const Array* array) { return array && !array->isEmpty(); }

} // namespace

// Without a context there is nothing to refetch from, and a form context always refetches.
// Otherwise only objects of a preloaded entity are kept; an unknown entity counts as not
// preloaded.
bool OVDisplayGroup::shouldRefetchObjects() const
{
    auto* editingContext = context();
    if (!editingContext)
        return false;
    if (editingContext->isFormContext())
        return true;
    auto* entity = dataSource_->entity();
    return !entity || !editingContext->isPreloadedEntity(*entity);
}

void OVDisplayGroup::contextWillRefetch(Notification*) { saveSelectedObjectIDs(); }

void OVDisplayGroup::contextDidRefetch(Notification*)
{
    if (!shouldRefetchObjects())
        return;
    // Taken before the fetch, which saves the selection it replaces.
    auto savedIDs = std::move(selectedObjectIDs_);
    // A group that neither fetches on load nor has a qualifying database data source is emptied
    // and not fetched.
    if (fetchOnLoad_ || dataSource_->isQualifyingDatabaseDataSource())
        fetch();
    else
        setObjectArray(nullptr);
    // Put back because the fetch may have stored a selection of its own. The IDs stay saved even
    // if their objects cannot be selected below.
    selectedObjectIDs_ = savedIDs;
    if (!savedIDs || savedIDs->isEmpty())
        return;
    if (auto objects = context()->objectsForObjectIDs(*savedIDs, false))
        selectObjects(*objects);
}

void OVDisplayGroup::contextIsRollingBack(Notification*)
{
    // With UDP broadcasting enabled the group keeps its objects through a rollback.
    if (shouldRefetchObjects() && !context()->udpBroadcastingEnabled())
        setObjectArray(nullptr);
}

void OVDisplayGroup::insertedObjectsAreBeingRemovedFromEditingContext(const Array& objects)
{
    withdrawObjects(objects);
}

void OVDisplayGroup::subjectChanged()
{
    OVDisplayGroup* master = nullptr;
    auto changed = changedObjects();
    for (const auto& object : *changed) {
        // The first display group among the changed objects is taken as the master. The assignment
        // leaves nil when the last object is not one either, so the test after the loop is enough.
        if ((master = as<OVDisplayGroup>(object.get())))
            break;
    }
    if (!master || !dataSource_)
        return;
    auto selected = master->selectedObjects();
    // Only a single selected object qualifies the details; with none or several selected the data
    // source is qualified with nil.
    dataSource_->qualifyWithObject(selected->count() == 1 ? as<OVObject>(selected->firstObject()) : nullptr);
    // An empty group that does not fetch on load only receives the new qualification and fetches
    // nothing yet.
    if (fetchOnLoad_ || !displayedList().isEmpty())
        fetch();
}

void OVDisplayGroup::someObjectDidChange(Notification* notification)
{
    if (!notification || !notification->object())
        return;
    // A changed value may alter the sorting or filtering, so the displayed list can no longer be
    // extended as it stands.
    displayUpToDate_ = false;
    // A copy is extended, so the dictionary that came with the notification stays as it was.
    auto userInfo = notification->userInfo() ? MutableDictionary::withDictionary(*notification->userInfo()) : MutableDictionary::dictionary();
    userInfo->setObjectForKey(notification->object().get(), "object");
    // The notification is posted again with the group as its sender; the object that changed
    // travels under the key "object".
    OVObserverCenter::postNotificationName(OVObjectDidChangeNotification, this, userInfo.get());
    willChange(valuesMask, userInfo.get());
    didChange(valuesMask, userInfo.get());
}

void OVDisplayGroup::editingContextWillSave() { OVObserverCenter::notifyObserversObjectWillSave(this); }

void OVDisplayGroup::editingContextDidSave() { OVObserverCenter::notifyObserversObjectDidSave(this); }

// Takes one deleted object out and repairs the selection without deriving the displayed list anew.
void OVDisplayGroup::editingContextDidDeleteObject(OVObject* object)
{
    // An object already marked as leaving is not contained either, so a second report of the same
    // deletion does nothing.
    if (!object || !index_->contains(object))
        return;
    if (observeObjects_)
        stopObservingObject(object);
    // Found in the displayed list as it is, with the objects deleted before it still in it, so
    // that a run of deletions does not pass over the list once per object.
    const size_t place = index_->placeOf(displayedObjects_->elements(), object);
    if (place == NotFound) {
        // Hidden by the qualifier or the delegate: it leaves the objects, so that deriving the
        // list anew cannot show it again; nothing displayed changes.
        removeObjectFromLists(object, NotFound);
        return;
    }
    // Selection indexes do not count objects that are still waiting to leave: with such objects at
    // 2 and 5, place 7 is position 5.
    const size_t position = index_->displayedPlaceWithoutLeaving(place);
    willChange(listAndSelectionMask);
    removeObjectFromLists(object, place);
    // The other selected objects keep their selection, one place up when they followed the
    // deleted one: selectObjects with them, without looking for them in the list.
    auto stillSelected = MutableArray::array();
    // With 1, 4 and 6 selected and position 4 deleted, 1 stays, 4 drops out and 6 becomes 5.
    for (const auto& number : *selectionIndexes_) {
        const auto index = static_cast<Number*>(number.get())->longLongValue();
        if (index != static_cast<int64_t>(position))
            stillSelected->addObject(Number::numberWithLongLong(index > static_cast<int64_t>(position) ? index - 1 : index).get());
    }
    if (!stillSelected->isEmpty()) {
        setSelectionIndexes(*stillSelected);
        scrollSelectedRowsToVisible();
    } else {
        // The selection passes to the object that followed the deleted one.
        const auto displayed = static_cast<int64_t>(numberOfDisplayedObjects());
        // If the last row went, the index points past the end: with 5 rows left, 5 becomes 4.
        if (selectedIndex() >= displayed)
            selectObjectAtIndex(displayed - 1);
        // Also reached when nothing was selected before, in which case the first row becomes
        // selected.
        if (selectedIndex() < 0)
            selectObjectAtIndex(0);
    }
    didChange(listAndSelectionMask);
}

void OVDisplayGroup::editingContextWillRemoveUnsavedObjects(const Array& objects)
{
    // Groups that fetch on load or have a qualifying database data source are left as they are
    // here.
    if (fetchOnLoad_ || (dataSource_ && dataSource_->isQualifyingDatabaseDataSource()))
        return;
    willChange(listAndSelectionMask);
    if (observeObjects_)
        for (const auto& object : objects)
            stopObservingObject(object.get());
    removeObjectsFromLists(objects);
    // The removal can leave selection indexes that no longer fit the shorter list.
    validateSelection();
    didChange(listAndSelectionMask);
}

void OVDisplayGroup::redisplayObjectsWithPrimaryKeys(const Array& primaryKeys, OVEntity* entity)
{
    auto* editingContext = context();
    auto* ownEntity = dataSource_ ? dataSource_->entity() : nullptr;
    // The keys belong to a table entity, so the group compares the table entity of its own entity
    // and not that entity itself.
    if (!editingContext || editingContext->hasBeenShutdown() || !entity || !ownEntity || entity != ownEntity->tableEntity())
        return;
    bool displayed = false;
    // One displayed object is enough, since the notice concerns the whole group. The lookup by key
    // comes first, so a key the group does not hold costs no search of the list.
    for (const auto& key : primaryKeys) {
        auto* object = objectWithPrimaryKey(key.get());
        if (object && index_->placeOf(displayedList().elements(), object) != NotFound) {
            displayed = true;
            break;
        }
    }
    if (!displayed)
        return;
    willChange(valuesMask);
    didChange(valuesMask);
}

void OVDisplayGroup::objectsGotDeletedExternally(Notification*)
{
    SRLog("ATTENTION: %@ This should no longer be called!!", this);
}

void OVDisplayGroup::objectsGotDeletedExternallyWithUserInfo(Dictionary* userInfo)
{
    auto* entity = dataSource_ ? dataSource_->entity() : nullptr;
    // An entity without a meta table class keeps its rows in a table of its own.
    auto* tableEntity = entity && entity->tableEntity() ? entity->tableEntity() : entity;
    auto* entityName = userInfo ? as<String>(userInfo->objectForKey("entityName")) : nullptr;
    // Compared by table, so a deletion reported for the table also reaches groups that show an
    // entity kept in it.
    if (!tableEntity || !entityName || !tableEntity->name()->isEqual(entityName))
        return;
    try {
        auto gone = objectsWithPrimaryKeys(arrayForKey(userInfo, "primaryKeys"));
        if (gone->isEmpty())
            return;
        {
            // The group's notices follow the data source's reaction.
            beginNotificationCycle();
            ScopeGuard endCycle([this] { endNotificationCycle(); });
            // The group lets go of the objects before the data source reacts to their loss.
            // dataSource_ is set here, because tableEntity could only come from it.
            withdrawObjects(*gone);
            dataSource_->objectsGotDeleted(*gone);
        }
        // Posted after the inner block, when the notification cycle has ended.
        postUpdatedCreatedRemoved();
    } catch (const Exception& error) {
        // Passes the error on as an inconsistency with its reason kept; the guard has closed the
        // cycle by then.
        throw InternalInconsistencyException(String::format("DISPLAY %@", &error.reason()));
    }
}

void OVDisplayGroup::handleCreatedPrimKeysDic(Dictionary* ticket)
{
    bool removed = false;
    bool inserted = false;
    {
        // Declared before the cycle's guard and so released after it: the notices sent when the
        // cycle ends still fall under the suppression.
        OVDirectUpdateSuppression suppression;
        // Deleting and inserting post their notices once, as one change of the list.
        beginNotificationCycle();
        ScopeGuard endCycle([this] { endNotificationCycle(); });
        // Deletions are looked up before anything is inserted, so a key named in both arrays finds
        // the old object and not the new one.
        auto gone = objectsWithPrimaryKeys(arrayForKey(ticket, "deleted"));
        if (!gone->isEmpty()) {
            withdrawObjects(*gone);
            removed = true;
        }
        const auto* created = arrayForKey(ticket, "created");
        // When insertions are suppressed, the created rows are not dropped silently: the branch
        // below hands the whole ticket to listeners.
        if (holdsElements(created) && !suppressUDPInserts_) {
            auto qualified = dataSource_ ? dataSource_->qualifiedObjectsForGotCreated(*created) : nullptr;
            if (holdsElements(qualified.get())) {
                // Only the objects the data source qualified are added, and the user's selection
                // stays as it is.
                insertObjects(*qualified, false);
                inserted = true;
            }
        } else if (holdsElements(created)) {
            NotificationCenter::defaultCenter().postNotificationName(
                OVDisplayGroupCreatedDicInsertionSuppressedNotification, this, ticket);
        }
    }
    if (auto* updated = arrayForKey(ticket, "updatedPrimKeys"); updated && context()) {
        // Values are not touched here. The context is only told which keys are required, and only
        // for objects this group holds.
        for (const auto& key : *updated)
            if (objectWithPrimaryKey(key.get()))
                context()->registerRequiredPrimaryKey(key.get());
    }
    // A removal takes precedence and announces the list and the selection. After insertions alone
    // the values are announced, as insertObjects has already announced the list.
    if (removed) {
        willChange(listAndSelectionMask);
        didChange(listAndSelectionMask);
        postUpdatedCreatedRemoved();
    } else if (inserted) {
        willChange(valuesMask);
        didChange(valuesMask);
        postUpdatedCreatedRemoved();
    }
}

// Matches rows to held objects by primary key and returns how many matched, so 5 rows of which 3
// belong to the group give 3. A result of 0 means that no value was touched and no notice sent, on
// which the callers rely.
size_t OVDisplayGroup::applyRows(const Array& rows, RowApplication how)
{
    auto* editingContext = context();
    auto* entity = dataSource_ ? dataSource_->entity() : nullptr;
    auto keyName = entity ? entity->primaryKeyAttributeName() : nullptr;
    if (!editingContext || !keyName)
        return 0;
    // The rows of the objects the group shows, handed to the context as one batch.
    std::vector<OVEditingContext::RowOfObject> shown;
    // Rows of objects the group does not hold are passed over; only updateReportingStrangers logs
    // them.
    for (const auto& element : rows) {
        auto* row = as<Dictionary>(element.get());
        if (auto* object = row ? objectWithPrimaryKey(row->objectForKey(*keyName)) : nullptr)
            shown.push_back({row, object});
        else if (how == RowApplication::updateReportingStrangers)
            SRLog("Not presenting primary key %@ %@", row ? row->objectForKey(*keyName) : nullptr, entity->name().get());
    }
    if (shown.empty())
        return 0;
    OVDirectUpdateSuppression suppression;
    // Changed values may sort or filter otherwise: the next list change derives the lists anew.
    ScopeGuard reconsider([this] { displayUpToDate_ = false; });
    // Observers hear of the change before the values are written. The caller must send the
    // matching didChange, as handleUpdatedDics does.
    if (how == RowApplication::updateAnnouncingFirst)
        willChange(valuesMask);
    if (how == RowApplication::validate)
        editingContext->validateObjectsFromDics(shown, *entity);
    else
        editingContext->updateObjectsFromDics(shown, *entity);
    return shown.size();
}

void OVDisplayGroup::handleUpdatedDics(const Array& rows)
{
    // With 0 no willChange went out, so returning here keeps the notices paired.
    if (applyRows(rows, RowApplication::updateAnnouncingFirst) == 0)
        return;
    didChange(valuesMask);
    postUpdatedCreatedRemoved();
}

void OVDisplayGroup::handleValidatedDics(const Array& rows)
{
    if (applyRows(rows, RowApplication::validate) == 0)
        return;
    // The validate mode announces nothing itself, so both notices are sent here, after the context
    // has taken the rows.
    willChange(valuesMask);
    didChange(valuesMask);
    postUpdatedCreatedRemoved();
}

void OVDisplayGroup::handleUpdatedCreatedDic(Dictionary* rows)
{
    bool inserted = false;
    size_t applied = 0;
    {
        OVDirectUpdateSuppression suppression;
        const auto* created = arrayForKey(rows, "created");
        // The created rows come before the updated ones, so an updated row can already find an
        // object that was inserted a moment ago.
        if (!suppressUDPInserts_ && holdsElements(created) && dataSource_) {
            auto qualified = dataSource_->qualifiedObjectsForGotCreated(*created);
            if (holdsElements(qualified.get())) {
                insertObjects(*qualified, false);
                inserted = true;
            }
        }
        if (const auto* updated = arrayForKey(rows, "updated"))
            applied = applyRows(*updated, RowApplication::updateReportingStrangers);
    }
    // Insertions alone are reason enough to go on, even when no updated row matched.
    if (!inserted && applied == 0)
        return;
    willChange(valuesMask);
    didChange(valuesMask);
    postUpdatedCreatedRemoved();
}

void OVDisplayGroup::postUpdatedCreatedRemoved()
{
    NotificationCenter::defaultCenter().postNotificationName(OVDisplayGroupUpdatedCreatedRemovedNotification, this);
}
