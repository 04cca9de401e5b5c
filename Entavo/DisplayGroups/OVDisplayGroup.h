#pragma once

#include "Entavo/EditingContexts/OVEditingContextEditor.h"
#include "Entavo/Observing/OVDelayedObserver.h"
#include "Platform/Core/Notifications/NotificationName.h"
#include "Platform/Core/Runtime/WeakRef.h"

#include <cstdint>

class Array;
class Dictionary;
class MutableArray;
class MutableDictionary;
class Notification;
class OVDataSource;
class OVDisplayGroupDelegate;
class OVEditingContext;
class OVEntity;
class OVGlobalID;
class OVObject;
class OVObjectID;
class OVQualifier;
class String;

// The list controller that forms, tables and business code bind to. It holds the objects its
// data source delivered, derives the displayed objects from them (sorted, filtered by its
// qualifier in memory, filtered by its delegate), keeps a selection of indexes into the displayed
// list (in the order they were selected), inserts and deletes through its data source after
// checking privileges, and keeps all of that in step with its editing context's saves,
// deletions, refetches and other clients' change tickets.
//
// Observers (associations, detail groups) are told what changed through the observer center
// with a mask: 1 selection, 2 values of its objects, 4 list of displayed objects; those adopting
// OVDisplayGroupObserving are asked before the selection changes and told to scroll. The delegate
// (OVDisplayGroupDelegate) filters the displayed objects and hears of selection changes. Named
// notifications are collected in notification cycles and posted once when the outermost cycle
// ends. Objects are found through a key index (identity, primary key and sort key), so a change of
// k objects in a group of n costs O(n + k), never O(n * k) lookups; deleting never sorts again,
// inserting merges the sorted newcomers.
//
// Owns its data source; its delegate is a weak back link, as is the editing context's link to it:
// while it has a data source it is an editor of the data source's editing context, which tells it
// to let go (releaseEditingContext) when it shuts down. Main thread only.
class OVDisplayGroup : public OVDelayedObserver, public OVEditingContextEditor {
    OBJECT_CLASS(OVDisplayGroup)
public:
    OVDisplayGroup();
    ~OVDisplayGroup() override;

    static constexpr uint32_t selectionMask = 1;
    static constexpr uint32_t valuesMask = 2;
    static constexpr uint32_t displayedListMask = 4;
    static constexpr uint32_t listAndSelectionMask = 5;

    // A group over a new database data source of the entity; nil when the context knows no such
    // entity. It does not fetch by itself.
    static Ref<OVDisplayGroup> createDisplayGroupForEntityNamed(const String& entityName, OVEditingContext* editingContext);
    // A detail group over the master's data source qualified by the key, observing the master
    // and fetching whenever the master changes; nil (logged) when the master is no display group.
    static Ref<OVDisplayGroup> createDisplayGroupForParentDisplayGroup(Object* master, const String& detailKey);

    // Configuration.
    void createDatabaseDataSourceWithEditingContext(OVEditingContext* editingContext);
    void setUsePrimKeyConfinement(bool flag);
    void setFetchOnLoad(bool flag) { fetchOnLoad_ = flag; }
    bool fetchOnLoad() const noexcept { return fetchOnLoad_; }
    void setObserveObjects(bool flag);
    bool observeObjects() const noexcept { return observeObjects_; }
    void setAutoSelect(bool flag) { autoSelect_ = flag; }
    bool autoSelect() const noexcept { return autoSelect_; }
    void releaseEditingContext() override;
    void setDataSource(OVDataSource* dataSource);
    OVDataSource* dataSource() const;
    // The data source's entity, as the context's editor of it.
    OVEntity* displayedEntity() const override;
    // A delegate must adopt OVDisplayGroupDelegate; another object is refused (logged) and the
    // group has no delegate.
    void setDelegate(Object* delegate);
    Object* delegate() const;
    // Take effect at the next updateDisplayedObjects or fetch.
    void setQualifier(OVQualifier* qualifier);
    OVQualifier* qualifier() const;
    void setSortOrderings(const Array* sortOrderings);
    const Array* sortOrderings() const;
    void setAuxiliaryQualifierForObject(OVObject* object);
    void setAuxiliaryQualifierForObjects(const Array& objects);
    void setFalseQualifierAndEmptyObjectArray();
    Ref<String> description() const override;

    // Contents. The lists answered are the group's own (live) lists.
    void fetch();
    void setObjectArray(const Array* objects);
    const Array& objectArray() const;
    const Array& allObjects() const { return objectArray(); }
    const Array& displayedObjects() const;
    size_t numberOfObjects() const;
    size_t numberOfDisplayedObjects() const;
    Object* displayedObjectAtIndex(int64_t index) const;
    void updateDisplayedObjects();
    // Take objects out of both lists without deleting them, without notices and without touching
    // the selection; callers follow with updateDisplayedObjects.
    void removeObject(Object* object);
    void removeObjects(const Array& objects);

    // Notification cycles: names registered while one is open are posted once when the
    // outermost one ends.
    void beginNotificationCycle();
    void registerNotification(const String& name, Dictionary* userInfo = nullptr);
    void endNotificationCycle();

    // Selection (OVDisplayGroupSelection.cpp).
    Ref<Array> selectionIndexes() const;
    size_t numberOfSelectedObjects() const;
    int64_t selectedIndex() const;
    void setSelectedIndex(int64_t index);
    Object* selectedObject() const;
    Ref<Array> selectedObjects() const;
    bool setSelectionIndexes(const Array& indexes) { return setSelectionIndexes(indexes, true); }
    bool setSelectionIndexes(const Array& indexes, bool fireNotificationIfSelectedIndexesChanges);
    bool selectObjectAtIndex(int64_t index);
    bool selectObject(Object* object);
    void selectObjects(const Array& objects);
    void selectAll();
    bool clearSelection();
    bool selectNext();
    bool selectPrevious();
    void selectObjectWithObjectID(const OVObjectID& objectID, bool fetch = false);
    // The object of the global id's entity and key in the group's context (a form context answers
    // its stand-in); nothing is selected when the context knows no such entity.
    void selectObjectWithGlobalID(const OVGlobalID& globalID, bool fetch = false);
    void scrollSelectedRowsToVisible();
    void postSelectionDidChangeNotification();
    bool shouldChangeSelection();
    bool validateSelection();

    // Values of the selected object: the road every bound control writes an edited value by.
    Ref<Object> selectedObjectValueForKey(const String& key) const;
    bool setSelectedObjectValue(Object* value, const String& key, bool force = false);

    // Inserting and deleting (OVDisplayGroupEditing.cpp).
    bool insert();
    bool insertObjectAtIndex(size_t index, bool force = false);
    bool insertObject(Object* object);
    bool insertObject(OVObject& object, size_t index, bool force);
    void insertObjects(const Array& objects, bool select = true);
    bool isInsertEnabled() const;
    bool isDeleteEnabled();
    bool checkInsertPrivilege() const;
    bool checkDeletePrivilege();
    bool checkDeletePrivilegeForObjects(const Array& objects);
    void deleteSelection() { deleteSelectionForce(false); }
    void deleteForced() { deleteSelectionForce(true); }
    void deleteSelectionForce(bool force);
    void deleteObjects(const Array& objects);
    void deleteObject(Object* object, bool force = false);
    // Raises InvalidArgumentException for an index outside the displayed list.
    void deleteDisplayedObjectAtIndex(size_t index, bool force = false);

    // Reactions to the editing context and to change tickets (OVDisplayGroupReactions.cpp).
    bool shouldRefetchObjects() const;
    void contextWillRefetch(Notification* notification);
    void contextDidRefetch(Notification* notification);
    void contextIsRollingBack(Notification* notification);
    void insertedObjectsAreBeingRemovedFromEditingContext(const Array& objects) override;
    void subjectChanged() override;
    void someObjectDidChange(Notification* notification);
    void editingContextWillSave() override;
    void editingContextDidSave() override;
    void editingContextDidDeleteObject(OVObject* object) override;
    void editingContextWillRemoveUnsavedObjects(const Array& objects);
    void redisplayObjectsWithPrimaryKeys(const Array& primaryKeys, OVEntity* entity);
    void setSuppressUDPInserts(bool flag) { suppressUDPInserts_ = flag; }
    bool suppressUDPInserts() const noexcept { return suppressUDPInserts_; }
    void objectsGotDeletedExternally(Notification* notification);
    void objectsGotDeletedExternallyWithUserInfo(Dictionary* userInfo) override;
    void handleCreatedPrimKeysDic(Dictionary* ticket) override;
    void handleUpdatedDics(const Array& rows) override;
    void handleValidatedDics(const Array& rows) override;
    void handleUpdatedCreatedDic(Dictionary* rows);
    void notifyObservers() {}

private:
    // Identity and primary-key index of the objects (OVDisplayGroupObjectIndex.cpp).
    class ObjectIndex;

    OVEditingContext* context() const;
    // The lists without the objects that left them one by one since they were last read
    // (ObjectIndex::markLeaving); every reader but the one-by-one removal goes through these.
    MutableArray& objectList() const;
    MutableArray& displayedList() const;
    void settleLeavingObjects() const;
    void willChange(uint32_t mask, Dictionary* userInfo = nullptr);
    void didChange(uint32_t mask, Dictionary* userInfo = nullptr);
    void observeObject(Object* object);
    void stopObservingObject(Object* object);
    // Adds to the objects (at the end, or at the index) and to the index.
    void addObjectToObjects(Object* object, size_t index);
    // Takes one object out of the index and marks it as leaving both lists (at the displayed place
    // in the list as it is, with earlier leaving objects still in it).
    void removeObjectFromLists(Object* object, size_t displayedPlace);
    // One pass over the objects (and the displayed list, unless the caller derives it anew); the
    // selection is left alone.
    void removeObjectsFromLists(const Array& objects, bool fromDisplayedObjects = true);
    // The delegate's choice of the candidates becomes the displayed list, when it differs.
    void displayCandidates(Ref<Array> candidates);
    // Shows the objects added to the end of the objects since firstAdded: merged into both lists
    // by their sort keys, only they filtered, nothing else sorted again. While the lists may differ
    // from what deriving them gives now (orderings, qualifier, delegate or sorted values changed),
    // the displayed list is derived anew instead.
    void displayAddedObjects(size_t firstAdded);
    // Takes the objects out of both lists without sorting; the selection follows its objects.
    void withdrawObjects(const Array& objects);
    // After the displayed list changed: the selection follows its objects (the rest of it when
    // some left, the first object when none is left and autoSelect is set), and the notices.
    void selectionFollowsDisplayedObjects(const Array& previouslySelected);
    // The members among the objects whose primary key is one of the keys.
    Ref<Array> objectsWithPrimaryKeys(const Array* primaryKeys);
    OVObject* objectWithPrimaryKey(Object* primaryKey);
    // Displayed index per object of the list that is displayed, in the list's order.
    Ref<Array> indexesOfDisplayedObjects(const Array& objects) const;
    void saveSelectedObjectIDs();
    // How other clients' rows reach their objects: updated (will-change before the first applied
    // row, or logging rows of objects not held) or validated.
    enum class RowApplication { updateAnnouncingFirst, updateReportingStrangers, validate };
    // Hands the rows of the objects the group shows to the context, one batch; answers how many.
    size_t applyRows(const Array& rows, RowApplication how);
    void postUpdatedCreatedRemoved();
    // The delegate's protocol, or nullptr once the delegate has died.
    OVDisplayGroupDelegate* liveDelegate() const;

    Ref<OVDataSource> dataSource_;
    Ref<MutableArray> objects_;
    Ref<MutableArray> displayedObjects_;
    Ref<Array> sortOrderings_;
    Ref<MutableArray> selectionIndexes_;
    Ref<OVQualifier> qualifier_;
    WeakRef<Object> delegate_;
    // The delegate cast once; called only while delegate_ still answers it (liveDelegate).
    OVDisplayGroupDelegate* delegateProtocol_ = nullptr;
    // The delegate's registration for the group's selection notifications.
    Ref<Object> delegateObservation_;
    bool fetchOnLoad_ = false;
    bool observeObjects_ = false;
    bool autoSelect_ = true;
    bool suppressUDPInserts_ = false;
    // The lists are what deriving them gives, as far as the group knows: ordered by the sort keys
    // filed at the last sort, filtered by the current qualifier and delegate.
    bool displayUpToDate_ = false;
    uint32_t notificationCycleCounter_ = 0;
    Ref<MutableArray> notificationSet_;
    Ref<MutableDictionary> notificationUserInfoDic_;
    Ref<MutableArray> selectedObjectIDs_;
    ObjectIndex* index_;
};

// Notifications a display group posts, with the group as object.
DECLARE_NOTIFICATION_NAME(OVDisplayGroupSelectionDidChangeNotification);
DECLARE_NOTIFICATION_NAME(OVDisplayGroupSubjectChangedNotification);
DECLARE_NOTIFICATION_NAME(OVDisplayGroupObjectDeletedNotification);
DECLARE_NOTIFICATION_NAME(OVDisplayGroupUpdatedCreatedRemovedNotification);
DECLARE_NOTIFICATION_NAME(OVDisplayGroupCreatedDicInsertionSuppressedNotification);
