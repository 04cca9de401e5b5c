/*
 * Provides the shared base of the editing contexts: it tracks editors, undo steps, postponed
 * deletions, validated properties and store identity, and posts the change notifications. Lookup,
 * insertion, deletion and saving are mostly stubs here that return null or false or do nothing,
 * and a concrete class found by name in createEditingContextForModel supplies the real work. A
 * change to an object passes through objectWillChange, which marks the context as edited, and then
 * objectDidChange, which drops cached values, updates derived ones and tells observers. shutdown
 * releases the editors and the undo steps that refer to the context.
 */
#include "Entavo/EditingContexts/OVEditingContext.h"

#include "Baserik/Logging/SRLog.h"
#include "Baserik/Undo/SRUndoManager.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Collections/Set.h"
#include "Entavo/EditingContexts/OVChangeTicketTraffic.h"
#include "Entavo/Fetching/OVFetchSpecification.h"
#include "Entavo/Identities/OVObjectID.h"
#include "Entavo/Identities/OVPropertyID.h"
#include "Entavo/MetaModel/TXClassDescription.h"
#include "Entavo/Model/OVModel.h"
#include "Entavo/Objects/OVObject.h"
#include "Entavo/Qualifiers/OVQualifier.h"
#include "Platform/Core/Notifications/NotificationCenter.h"
#include "Platform/Core/Processes/ProcessInfo.h"
#include "Platform/Core/RunLoop/DelayedPerforming.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Runtime/Exception.h"
#include "Platform/Core/Runtime/Key.h"
#include "Platform/Core/Runtime/Selector.h"
#include "Platform/Core/Threads/Lock.h"
#include "Platform/Core/Threads/MainThread.h"
#include "Platform/Core/Values/Null.h"
#include "Platform/Core/Values/Number.h"

#include <algorithm>
#include <random>
#include <utility>

DEFINE_NOTIFICATION_NAME(OVEditingContextWillSaveChangesNotification);
DEFINE_NOTIFICATION_NAME(OVEditingContextValidateForSaveProblemNotification);
DEFINE_NOTIFICATION_NAME(OVEditingContextDidSaveChangesNotification);
DEFINE_NOTIFICATION_NAME(OVEditingContextWillRefetchNotification);
DEFINE_NOTIFICATION_NAME(OVEditingContextDidRefetchNotification);
DEFINE_NOTIFICATION_NAME(OVEditingContextIsRollingBackNotification);
DEFINE_NOTIFICATION_NAME(OVInvalidatedAllObjectsInStoreNotification);
DEFINE_NOTIFICATION_NAME(OVObjectsChangedInStoreNotification);
DEFINE_NOTIFICATION_NAME(UDPBroadCastingEnabledNotification);
DEFINE_NOTIFICATION_NAME(UDPBroadCastingDisabledNotification);

// The undo registrations and delayed calls below name their methods by these selector strings, so
// renaming one means changing it in both places; the compiler does not check that they match.
DEFINE_CLASS(OVEditingContext, Object,
    c.method("clearShouldChangePropertyResultForPropertyIDDic", &OVEditingContext::clearShouldChangePropertyResultForPropertyIDDic);
    c.method("removeObjectIDFromOpenedObjectIDs:", &OVEditingContext::removeObjectIDFromOpenedObjectIDs);
    c.method("objectsGotModified:", &OVEditingContext::objectsGotModified);
    c.method("insertObjectWithUndoDic:", &OVEditingContext::insertObjectWithUndoDic);
    c.method("deleteObjectWithUndoDic:", &OVEditingContext::deleteObjectWithUndoDic);
    c.method("restorePendingAdditionsWithUndoDic:", &OVEditingContext::restorePendingAdditionsWithUndoDic);
    c.method("saveChanges", &OVEditingContext::saveChanges);
    c.method("refetch", &OVEditingContext::refetch););

namespace {

// Null pointers, Null objects and arrays without elements count as empty; an empty string does
// not. setImportingXML uses this to see whether a back relationship still points at nothing.
bool isEmptyValue(const Object* value)
{
    if (!value || Null::isNull(value))
        return true;
    auto* array = dynamic_cast<const Array*>(value);
    return array && array->isEmpty();
}

// The concrete class registered under the name, created and initialised; nil when it is not
// linked in or refuses the model.
Ref<OVEditingContext> createRegisteredContext(std::string_view className, OVModel* model, const String* path)
{
    const auto* cls = classNamed(className);
    // The class must derive from OVEditingContext and have a factory; a name that is registered
    // for something else is treated like one that is not registered.
    if (!cls || !cls->isSubclassOf(OVEditingContext::staticClass()) || !cls->hasFactory()) {
        SRLog("%s is not available: no editing context created", std::string(className));
        return nullptr;
    }
    auto context = as<OVEditingContext>(cls->createInstance());
    // initWithModel may refuse the model, and the half-made context is then released on return.
    if (!context || !context->initWithModel(model, path))
        return nullptr;
    return context;
}

} // namespace

// These collections exist from the start, so the methods use them without null checks. The ones
// made lazily, such as openedObjectIDs_ and shouldChangePropertyResults_, have to be checked
// before use. The session ident is the process name until setSessionIdent replaces it.
OVEditingContext::OVEditingContext()
    : deletedObjects_(MutableArray::array())
    , objectsCurrentlyBeingDeleted_(MutableArray::array())
    , deleteRelationships_(MutableArray::array())
    , validatedObjects_(MutableDictionary::dictionary())
    , fetchIdentObjects_(MutableDictionary::dictionary())
    , deleteMessageObjectStack_(MutableArray::array())
    , postponedKillDics_(MutableArray::array())
    , sessionIdent_(ProcessInfo::processInfo().processName())
    , requestPrimKeysArray_(MutableArray::array())
    , requestPrimKeysLock_(make<Lock>())
{
}

OVEditingContext::~OVEditingContext()
{
    // Delayed calls scheduled with performSelector name this object as their target, so pending
    // ones are cancelled before it goes away.
    cancelPreviousPerformRequestsWithTarget(*this);
    // A context let go of without shutdown must not stay registered: the centre would deliver the
    // next change notification to freed memory.
    NotificationCenter::defaultCenter().removeObserver(this);
}

// Chooses the concrete class by adaptor name: "FlatFile" needs a path from the connection
// dictionary, and anything else, a missing name included, gets the database context. Callers must
// expect nullptr, which comes back for a null model, a missing path, an unregistered class or a
// refused model.
Ref<OVEditingContext> OVEditingContext::createEditingContextForModel(OVModel* model)
{
    if (!model)
        return nullptr;
    auto adaptorName = model->adaptorName();
    if (adaptorName && adaptorName->isEqualToString("FlatFile"_s.get())) {
        auto path = as<String>(Ref<Object>(model->connectionDictionary()->objectForKey("path")));
        if (!path) {
            SRLog("The flat-file model has no path: no editing context created");
            return nullptr;
        }
        return createRegisteredContext("OVFlatFileEditingContext", model, path.get());
    }
    return createRegisteredContext("OVDatabaseEditingContext", model, nullptr);
}

// The base ignores the path and accepts any model; a concrete class returns false to make
// createRegisteredContext give up.
bool OVEditingContext::initWithModel(OVModel* model, const String*)
{
    setModel(model);
    return true;
}

// Detaches the context step by step: notifications and ticket traffic first, then the editors,
// then the collections and undo steps. contextWasShutDown_ is set last, so it is still unset while
// the editors let go.
void OVEditingContext::shutdown()
{
    NotificationCenter::defaultCenter().removeObserver(this);
    stopHandleUDPTrafficInBackground();
    // Taken out first: an editor that lets go of the context removes itself from the list.
    auto editors = liveEditors();
    editors_.clear();
    // The reference cast would throw std::bad_cast for a foreign object, but addEditor takes
    // nothing except editors, so the entries fit.
    for (const auto& editor : *editors)
        dynamic_cast<OVEditingContextEditor&>(*editor).releaseEditingContext();
    deletedObjects_ = MutableArray::array();
    deleteMessageObjectStack_ = MutableArray::array();
    objectsCurrentlyBeingDeleted_ = MutableArray::array();
    validatedObjects_ = MutableDictionary::dictionary();
    forgetFetchIdentsAndValidatedMasters();
    // Undo steps hold their target: those of a context that is gone would keep it alive and
    // could never run.
    if (undoManager_)
        undoManager_->forgetAllWithTarget(this);
    undoManager_ = nullptr;
    contextWasShutDown_ = true;
}

void OVEditingContext::setModel(OVModel* model) { model_ = model; }
void OVEditingContext::setUndoManager(SRUndoManager* undoManager) { undoManager_ = undoManager; }
void OVEditingContext::setSessionIdent(const String* ident) { sessionIdent_ = const_cast<String*>(ident); }

Ref<String> OVEditingContext::databaseIdentifierString() const { return "Object Browser"_s; }

Ref<OVEntity> OVEditingContext::entityNamed(const String& name, bool extensiveSearch) const
{
    return model_ ? model_->entityNamed(name, extensiveSearch) : nullptr;
}

Ref<OVObject> OVEditingContext::createObjectForEntity(OVEntity* entity)
{
    return OVObject::createObjectForEntity(entity);
}

// Stores the row of the entity's class under "class". Objects whose entity has no class, or only a
// protocol class, keep the value they had.
void OVEditingContext::setClassReferenceForObject(OVObject& object)
{
    auto* txclass = object.entity() ? object.entity()->txclass() : nullptr;
    if (!txclass || txclass->isProtocolClass())
        return;
    object.takeValueForKey(&txclass->row(), &"class"_key);
}

// Registry: the concrete contexts answer; the base holds no objects.

Ref<OVObject> OVEditingContext::objectForObjectID(const OVObjectID& objectID) { return objectForObjectIDFetch(objectID, true); }

// The lookups funnel into objectForObjectIDFetchMode, with true becoming mode 1 and false mode 0,
// so a concrete context has a single place to answer.
Ref<OVObject> OVEditingContext::objectForObjectIDFetch(const OVObjectID& objectID, bool fetch)
{
    return objectForObjectIDFetchMode(objectID, fetch ? 1 : 0);
}

Ref<OVObject> OVEditingContext::objectForObjectIDFetchMode(const OVObjectID&, int) { return nullptr; }

// All or nothing: the first ID without an object ends the loop and gives nullptr, not a shorter
// array. An empty input gives an empty array, so the two results must be told apart.
Ref<Array> OVEditingContext::objectsForObjectIDs(const Array& objectIDs, bool fetch)
{
    auto objects = MutableArray::array();
    for (const auto& element : objectIDs) {
        auto* objectID = dynamic_cast<OVObjectID*>(element.get());
        auto object = objectID ? objectForObjectIDFetch(*objectID, fetch) : nullptr;
        if (!object) {
            SRLog("Did get nothing for %@ (fetch = %d)", element.get(), fetch ? 1 : 0);
            return nullptr;
        }
        objects->addObject(object.get());
    }
    return objects;
}

Ref<OVObject> OVEditingContext::objectWithPrimaryKey(Object* primaryKey, const String& entityName,
    bool includeInsertedObjects, bool excludeDeletedObjects, int fetchMode)
{
    return objectWithPrimaryKeyFetchMode(primaryKey, entityName, includeInsertedObjects, excludeDeletedObjects, fetchMode);
}

Ref<OVObject> OVEditingContext::objectWithPrimaryKeyFetchMode(Object*, const String&, bool, bool, int) { return nullptr; }

Ref<Array> OVEditingContext::objectsWithFetchSpecification(OVFetchSpecification& fetchSpecification,
    bool includeInsertion, int fetchMode)
{
    // The thread is checked here and not in the base FetchMode variant, so this is the entry to
    // call.
    assertMainThread();
    return objectsWithFetchSpecificationFetchMode(fetchSpecification, includeInsertion, fetchMode);
}

Ref<Array> OVEditingContext::objectsWithFetchSpecificationFetchMode(OVFetchSpecification&, bool, int) { return nullptr; }
Ref<Array> OVEditingContext::objectsInContextWithFetchSpecification(OVFetchSpecification&) { return nullptr; }
bool OVEditingContext::insertObject(OVObject&) { return false; }
bool OVEditingContext::deleteObjectForce(OVObject&, bool) { return false; }

// Goes from last to first and stops at the first refusal, without restoring what is already
// deleted. For {A, B, C} with B refused, C is gone, A is untouched and the result is false.
bool OVEditingContext::deleteObjects(const Array& objects, bool force)
{
    // Keep the elements alive: a deletion may drop them from the caller's list.
    auto elements = objects.elements();
    for (auto element = elements.rbegin(); element != elements.rend(); ++element) {
        auto* object = dynamic_cast<OVObject*>(element->get());
        if (!object || !deleteObjectForce(*object, force))
            return false;
    }
    return true;
}

// Called by the undo manager with the dictionary that registerObjectUndo built; both sides must
// agree on the key "object".
void OVEditingContext::insertObjectWithUndoDic(Dictionary& undoDic)
{
    if (auto* object = as<OVObject>(undoDic.objectForKey("object")))
        insertObject(*object);
}

void OVEditingContext::deleteObjectWithUndoDic(Dictionary& undoDic)
{
    if (auto* object = as<OVObject>(undoDic.objectForKey("object")))
        deleteObject(*object);
}

// Packs the object into a dictionary because an undo step carries one argument. Without an undo
// manager the change simply cannot be undone.
void OVEditingContext::registerObjectUndo(const char* undoSelector, OVObject& object)
{
    if (undoManager_)
        undoManager_->registerUndoWithTarget(this, Selector(undoSelector), Dictionary::withEntries({{"object"_s, Ref<Object>(&object)}}).get());
}

// Takes the object out of each "add" set it is waiting in. The dictionary is nested by owner ID,
// then by key, then by kind of modification. The sets that were touched are remembered in one undo
// step, so that undoing puts the object back exactly there and nowhere else.
void OVEditingContext::dropObjectFromPendingAdditions(Dictionary* flattenedModifications, OVObject& object)
{
    if (!flattenedModifications)
        return;
    auto sets = MutableArray::array();
    for (const auto& [ownerID, byKey] : *flattenedModifications)
        for (const auto& [key, modifications] : *static_cast<Dictionary*>(byKey.get()))
            if (auto* added = as<MutableSet>(static_cast<Dictionary*>(modifications.get())->objectForKey("add"));
                added && added->containsObject(&object)) {
                // Only the inner set changes, so the two dictionaries being iterated stay as they
                // are.
                added->removeObject(&object);
                sets->addObject(added);
            }
    // No undo step is registered when no set held the object, which spares the user an undo that
    // does nothing.
    if (sets->count() > 0 && undoManager_)
        undoManager_->registerUndoWithTarget(this, Selector("restorePendingAdditionsWithUndoDic:"),
            Dictionary::withEntries({{"object"_s, Ref<Object>(&object)}, {"sets"_s, Ref<Object>(sets)}}).get());
}

void OVEditingContext::restorePendingAdditionsWithUndoDic(Dictionary& undoDic)
{
    auto* object = undoDic.objectForKey("object");
    auto* sets = as<Array>(undoDic.objectForKey("sets"));
    if (!object || !sets)
        return;
    // The cast is unchecked because dropObjectFromPendingAdditions collects MutableSet objects
    // only. They are the original sets, not copies, so the object returns to the pending
    // modifications themselves.
    for (const Ref<Object>& set : *sets)
        static_cast<MutableSet*>(set.get())->addObject(object);
}

void OVEditingContext::removeObject(OVObject&) {}

// Works backwards over its own copy of the elements, so a removal may shorten the caller's array.
// Elements that are not objects are skipped, whereas deleteObjects stops at them.
void OVEditingContext::removeObjects(const Array& objects)
{
    auto elements = objects.elements();
    for (auto element = elements.rbegin(); element != elements.rend(); ++element)
        if (auto* object = dynamic_cast<OVObject*>(element->get()))
            removeObject(*object);
}

void OVEditingContext::saveChanges() {}

// Stops at the first object that refuses: observers are notified first, then the refusal is thrown
// to the caller. Objects after it are not validated in this run.
void OVEditingContext::validateObjectsForSave(const Array& objects)
{
    for (const auto& element : objects) {
        auto* object = static_cast<OVObject*>(element.get());
        auto refusal = object->validateForSave();
        if (!refusal)
            continue;
        Ref<MutableDictionary> userInfo;
        // The details are sent only when there is both an ID and a reason text; otherwise
        // observers get the notification with a null userInfo.
        if (auto* objectID = object->objectID(); objectID && refusal->reason().length() > 0) {
            userInfo = MutableDictionary::dictionary();
            userInfo->setObjectForKey(objectID, *"objectID"_s);
            userInfo->setObjectForKey(const_cast<String*>(&refusal->reason()), *"message"_s);
        }
        NotificationCenter::defaultCenter().postNotificationName(OVEditingContextValidateForSaveProblemNotification, this, userInfo.get());
        throw *refusal;
    }
}

void OVEditingContext::refetch() {}
bool OVEditingContext::isUpdatedObject(const OVObject&) const { return false; }
bool OVEditingContext::isInsertedObject(const OVObject&) const { return false; }
// True only if each element is an inserted object; a foreign element makes it false, and an empty
// array gives true.
bool OVEditingContext::isInsertedObjects(const Array& objects) const
{
    for (const auto& element : objects) {
        auto* object = as<OVObject>(element.get());
        if (!object || !isInsertedObject(*object))
            return false;
    }
    return true;
}

// The base makes no key; it only records that one was asked for and returns nullptr.
Ref<Object> OVEditingContext::generatePrimaryKeyForObject(OVObject&)
{
    primaryKeyGenerated_ = true;
    return nullptr;
}

void OVEditingContext::objectWillBeDiscarded(OVObject&) {}
void OVEditingContext::validateRelationCarrier(OVRelationCarrier&, OVObject&, const String&) {}
void OVEditingContext::validateAttributesOfObject(OVObject&, bool) {}

// Deletion bookkeeping.

void OVEditingContext::setDeleting(bool flag) { deleteCounter_ += flag ? 1 : -1; }

bool OVEditingContext::isObjectBeingDeleted(const OVObject& object) const
{
    return objectsCurrentlyBeingDeleted_->containsObject(&object);
}

// Editors are held weakly, so registering does not keep them alive. The weak reference needs an
// Object, which is why an editor of another kind is logged and left out, while a null one is
// ignored silently.
void OVEditingContext::addEditor(OVEditingContextEditor* editor)
{
    auto* object = dynamic_cast<Object*>(editor);
    if (!object) {
        if (editor)
            SRLog("An editor of %@ must be an object: not added", this);
        return;
    }
    // Entries of editors that have died are cleared out here, which keeps the list from growing;
    // adding the same editor twice then has no effect.
    std::erase_if(editors_, [](const WeakRef<Object>& entry) { return !entry; });
    if (std::ranges::none_of(editors_, [object](const WeakRef<Object>& entry) { return entry.get() == object; }))
        editors_.emplace_back(object);
}

// Dead entries go along with the given editor, so a null argument just tidies the list.
void OVEditingContext::removeEditor(OVEditingContextEditor* editor)
{
    auto* object = dynamic_cast<Object*>(editor);
    std::erase_if(editors_, [object](const WeakRef<Object>& entry) { return !entry || entry.get() == object; });
}

// The returned array holds the editors strongly, so they stay alive while a caller walks through
// it, even if the list changes meanwhile.
Ref<Array> OVEditingContext::liveEditors() const
{
    auto editors = MutableArray::array();
    for (const auto& entry : editors_) {
        if (auto* editor = entry.get())
            editors->addObject(editor);
    }
    return editors;
}

void OVEditingContext::forgetUnsavedBookkeeping()
{
    validatedObjects_->removeAllObjects();
    deleteRelationships_->removeAllObjects();
}

// Walks a snapshot, so the callback may add or remove editors. One added during the round is not
// told, and one removed during it still is.
void OVEditingContext::forEachEditor(FunctionRef<void(OVEditingContextEditor&)> tell)
{
    auto editors = liveEditors();
    for (const auto& editor : *editors)
        tell(dynamic_cast<OVEditingContextEditor&>(*editor));
}

// An editor matches when the entity it shows is of the given kind, not the other way round. A null
// entity gives nullptr, while no match gives an empty array.
Ref<Array> OVEditingContext::editorsForEntity(const OVEntity* entity) const
{
    if (!entity)
        return nullptr;
    auto editors = MutableArray::array();
    auto candidates = liveEditors();
    for (const auto& editor : *candidates) {
        OVEntity* shown = dynamic_cast<OVEditingContextEditor&>(*editor).displayedEntity();
        if (shown && shown->isKindOfEntity(entity))
            editors->addObject(editor.get());
    }
    return editors;
}

// Being a set, it keeps a single entry for an object registered repeatedly.
void OVEditingContext::registerObjectForPostponedRelationshipSetting(OVObject& object)
{
    if (!postponedRelationshipObjects_)
        postponedRelationshipObjects_ = MutableSet::set();
    postponedRelationshipObjects_->addObject(&object);
}

// The lock covers the check and the insertion together, so two threads cannot both add the same
// key.
void OVEditingContext::registerRequiredPrimaryKey(Object* primaryKey)
{
    if (!primaryKey)
        return;
    std::lock_guard guard(*requestPrimKeysLock_);
    if (!requestPrimKeysArray_->containsObject(primaryKey))
        requestPrimKeysArray_->addObject(primaryKey);
}

// Builds a new array under the lock, so the caller can read it afterwards without holding the
// lock.
Ref<Array> OVEditingContext::requestPrimKeys() const
{
    std::lock_guard guard(*requestPrimKeysLock_);
    return Array::withElements(requestPrimKeysArray_->elements());
}

void OVEditingContext::setRequestPrimKeys(const Array& primaryKeys)
{
    // Copied before the lock is taken, which leaves only the swap inside it and keeps later
    // changes to the caller's array out.
    auto copy = MutableArray::withArray(primaryKeys);
    std::lock_guard guard(*requestPrimKeysLock_);
    requestPrimKeysArray_ = copy;
}

// Only notes the object and its back relationship; setImportingXML decides later whether it is
// deleted. Both must use the keys "object" and "backrel".
void OVEditingContext::postponeDeletionOfObject(OVObject* object, const String* backRelKey)
{
    if (!object || !backRelKey)
        return;
    auto entry = MutableDictionary::dictionary();
    entry->setObjectForKey(object, "object");
    entry->setObjectForKey(const_cast<String*>(backRelKey), "backrel");
    postponedKillDics_->addObject(entry.get());
}

// Calls nest through a counter, and the postponed deletions run when it stands at 0 after a false
// call with importKind 2. After two true calls, the first false leaves 1 and does nothing, and the
// second reaches 0 and runs them. With another importKind the entries stay for a later call.
void OVEditingContext::setImportingXML(bool flag, int importKind)
{
    if (flag) {
        ++importingXMLCounter_;
        return;
    }
    if (importingXMLCounter_ > 0)
        --importingXMLCounter_;
    if (importingXMLCounter_ != 0 || importKind != 2)
        return;
    // The list is swapped for a new one first, so a deletion that postpones further objects does
    // not alter the array being walked.
    auto postponed = postponedKillDics_;
    postponedKillDics_ = MutableArray::array();
    for (const auto& element : *postponed) {
        auto* entry = static_cast<Dictionary*>(element.get());
        auto* object = dynamic_cast<OVObject*>(entry->objectForKey("object"));
        auto* backRelKey = dynamic_cast<String*>(entry->objectForKey("backrel"));
        // Checked again at this point: an object that gained a partner through its back
        // relationship during the import is kept.
        if (object && backRelKey && isEmptyValue(object->valueForKey(*backRelKey).get()))
            deleteObject(*object);
    }
}

// Change participation.

void OVEditingContext::objectWillChange(OVObject&, const String*)
{
    assertMainThread();
    // Changes made while OVDirectUpdateSuppression is in scope, such as rows from other clients,
    // do not mark the context as edited.
    if (!suppressDirectUpdateActivity())
        isEditing_ = true;
}

// The order matters: the cached value goes first so that derived values are not computed from a
// stale one, and observers come last so that they see the updated state.
void OVEditingContext::objectDidChange(OVObject& object, const String* property)
{
    const bool suppressed = suppressDirectUpdateActivity();
    auto* entity = object.entity();
    if (property && entity && entity->name() && keyValueAccessCache_) {
        // The cache is keyed by entity name and then by property, so the entry is dropped for the
        // entity as a whole, not just for this object.
        if (auto* entityCache = dynamic_cast<MutableDictionary*>(keyValueAccessCache_->objectForKey(*entity->name())))
            entityCache->removeObjectForKey(*property);
    }
    if (!populatingChangesToRealObject_)
        updateDerivedValuesAfterChange(object, property);
    if (!suppressed && entity)
        notifyObserversAboutChangesForEntity(*entity, property);
}

void OVEditingContext::objectRevertChange(OVObject&, const String&) {}
void OVEditingContext::markObjectAsUpdated(OVObject&) {}
bool OVEditingContext::propertyHasBeenModifiedSinceLastSave(const String&, OVObject&) { return false; }

void OVEditingContext::notifyObserversAboutChangesForEntity(const OVEntity& entity, const String* property)
{
    const Key& name = OVObjectsChangedInStoreNotification;
    NotificationCenter& center = NotificationCenter::defaultCenter();
    // Leaves early when nobody listens, since this runs for each unsuppressed change and building
    // the strings and dictionary would be wasted.
    if (!center.hasObserverFor(name, this))
        return;
    const Ref<String> entityName = entity.name() ? entity.name() : ""_s;
    const auto entry = [](const Key& key, Ref<Object> value) { return Dictionary::Entry(Ref<Object>(const_cast<Key*>(&key)), std::move(value)); };
    // With a property, observers also get the combined name: entity "Person" and property "name"
    // give "Person::name". Without one they learn only the entity.
    const Ref<Dictionary> userInfo = property
        ? Dictionary::withEntries({entry("entityName"_key, entityName),
              entry("fullPropertyName"_key, String::withCharacters(entityName->characters() + u"::" + property->characters())),
              entry("propertyName"_key, Ref<Object>(const_cast<String*>(property)))})
        : Dictionary::withEntries({entry("entityName"_key, entityName)});
    center.postNotificationName(name, this, userInfo.get());
}

void OVEditingContext::notifyObserversAboutSaveChanges(Array* objectIDs)
{
    Ref<Dictionary> userInfo = objectIDs ? Dictionary::withEntries({{"objectIDs"_s, Ref<Object>(objectIDs)}}) : nullptr;
    NotificationCenter::defaultCenter().postNotificationName(OVEditingContextDidSaveChangesNotification, this, userInfo.get());
}

// Invalidates before posting, so observers that read objects in response do not meet the old
// state.
void OVEditingContext::invalidateAllObjects()
{
    collectGarbageAndInvalidate(true);
    NotificationCenter::defaultCenter().postNotificationName(OVInvalidatedAllObjectsInStoreNotification, this);
}

void OVEditingContext::collectGarbageAndInvalidate(bool) {}

// Users and rights.

Ref<OVObject> OVEditingContext::currentUser() { return nullptr; }
Ref<String> OVEditingContext::currentUserName() { return nullptr; }

// The base refuses each lock and leaves the Ref<String> argument untouched, so callers cannot
// count on a text there.
bool OVEditingContext::takeObjectLock(OVObject& object, OVEntity&, Ref<String>*)
{
    SRLog("%@ cannot be locked: its editing context has no object lock channel", &object);
    return false;
}

// Drawn on the first call and then kept. A draw of 0 is repeated because of its special meaning,
// and the cast means the identity can be negative.
int32_t OVEditingContext::objectLockingIdentity()
{
    // Zero marks "not drawn yet"; a context's identity never changes once its locks exist.
    while (objectLockingIdentity_ == 0)
        objectLockingIdentity_ = static_cast<int32_t>(std::random_device {}());
    return objectLockingIdentity_;
}

Ref<Object> OVEditingContext::importValue(Object* value, OVAttribute&, OVObject&) { return Ref<Object>(value); }

// Derived-value bookkeeping.

void OVEditingContext::registerUpdateOfNonCachedDerivedProperty(const String& property, OVObject& object)
{
    // While isUDPing_ is set nothing is recorded, and neither is anything for an object without an
    // ID, since validatedObjects_ maps object IDs to sets of property names.
    if (isUDPing_)
        return;
    auto* objectID = object.objectID();
    if (!objectID)
        return;
    auto* properties = dynamic_cast<MutableSet*>(validatedObjects_->objectForKey(*objectID));
    if (!properties) {
        auto created = MutableSet::set();
        validatedObjects_->setObjectForKey(created.get(), *objectID);
        // The raw pointer stays valid after created goes out of scope because the dictionary now
        // holds the set.
        properties = created.get();
    }
    properties->addObject(const_cast<String*>(&property));
}

// Merges names into the context's own sets instead of storing the caller's, so later changes on
// either side do not mix. The names may come as a Set or an Array.
void OVEditingContext::extendValidatedObjectsFromDic(const Dictionary& validated)
{
    for (const auto& [objectID, names] : validated) {
        auto* properties = dynamic_cast<MutableSet*>(validatedObjects_->objectForKey(*objectID));
        if (!properties) {
            auto created = MutableSet::set();
            validatedObjects_->setObjectForKey(created.get(), *objectID);
            properties = created.get();
        }
        if (auto* set = dynamic_cast<Set*>(names.get()))
            properties->unionSet(*set);
        else if (auto* array = dynamic_cast<Array*>(names.get()))
            properties->addObjectsFromArray(*array);
    }
}

// Validated properties go into the same register as non-cached derived ones, so the two cannot be
// told apart afterwards.
void OVEditingContext::registerValidationOfProperty(const String& property, OVObject& object)
{
    registerUpdateOfNonCachedDerivedProperty(property, object);
}

Ref<Array> OVEditingContext::invalidationDependenciesForObject(OVObject&, const String&) { return nullptr; }
void OVEditingContext::invalidateDependenciesOfObject(OVObject&, const String&, bool) {}
void OVEditingContext::updateDerivedValuesAfterChange(OVObject&, const String*) {}

// An object is one row in its context: the object and the property name the chain.
bool OVEditingContext::registerInvalidationDepOperationForProperty(const String& property, OVObject& object)
{
    const auto same = [&](const auto& entry) { return entry.first == &object && entry.second->isEqualToString(&property); };
    // False tells the caller that this object and property are already being worked on further up
    // the chain, which is how a circular dependency comes to an end. A true result must be matched
    // by a deregister call, or later attempts for the pair stay refused.
    if (std::any_of(shouldChangePropertyRegister_.begin(), shouldChangePropertyRegister_.end(), same))
        return false;
    shouldChangePropertyRegister_.emplace_back(&object, Ref<String>(const_cast<String*>(&property)));
    return true;
}

// Frees the pair for the next chain; a pair that is not registered is ignored.
void OVEditingContext::deregisterInvalidationDepOperationForProperty(const String& property, OVObject& object)
{
    const auto same = [&](const auto& entry) { return entry.first == &object && entry.second->isEqualToString(&property); };
    if (const auto found = std::find_if(shouldChangePropertyRegister_.begin(), shouldChangePropertyRegister_.end(), same);
        found != shouldChangePropertyRegister_.end())
        shouldChangePropertyRegister_.erase(found);
}

// Delayed calls of the current event-loop pass.

Ref<Object> OVEditingContext::shouldChangePropertyResultForPropertyID(const OVPropertyID& propertyID) const
{
    // Null means that no answer is remembered, which differs from a remembered false, stored as a
    // Number.
    if (!shouldChangePropertyResults_)
        return nullptr;
    return Ref<Object>(shouldChangePropertyResults_->objectForKey(propertyID));
}

// Remembers an answer for a short time only. The first result schedules the clearing and the flag
// keeps further ones from scheduling it again, so ten results in a row cause one clearing.
void OVEditingContext::setShouldChangePropertyResultForPropertyID(bool result, const OVPropertyID& propertyID)
{
    if (!shouldChangePropertyResults_)
        shouldChangePropertyResults_ = MutableDictionary::dictionary();
    shouldChangePropertyResults_->setObjectForKey(Number::numberWithBool(result).get(), propertyID);
    if (clearShouldChangePropertyResultsScheduled_)
        return;
    clearShouldChangePropertyResultsScheduled_ = true;
    static const Selector clearing("clearShouldChangePropertyResultForPropertyIDDic");
    // A delay of 0 does not run the method at once but from the run loop, after the current work
    // has returned to it.
    performSelector(*this, clearing, nullptr, 0);
}

void OVEditingContext::clearShouldChangePropertyResultForPropertyIDDic()
{
    if (shouldChangePropertyResults_)
        shouldChangePropertyResults_->removeAllObjects();
    // Without this reset the next result would schedule no clearing and would stay remembered.
    clearShouldChangePropertyResultsScheduled_ = false;
}

// Answers true for the first request and false for repeats within about a second, so a double
// request opens one viewer. A repeat does not extend the time, because only the first request
// schedules the removal.
bool OVEditingContext::shouldOpenViewerForObjectID(OVObjectID& objectID)
{
    if (!openedObjectIDs_)
        openedObjectIDs_ = MutableArray::array();
    if (openedObjectIDs_->containsObject(&objectID))
        return false;
    openedObjectIDs_->addObject(&objectID);
    static const Selector removal("removeObjectIDFromOpenedObjectIDs:");
    performSelector(*this, removal, &objectID, 1.0);
    return true;
}

void OVEditingContext::removeObjectIDFromOpenedObjectIDs(const OVObjectID& objectID)
{
    if (openedObjectIDs_)
        openedObjectIDs_->removeObject(&objectID);
}

// Store identity.

void OVEditingContext::setRootDatabaseID(OVObjectID* objectID)
{
    // Also clears the missing mark, so passing nullptr makes rootDatabaseEntry search the store
    // again.
    rootDatabaseID_ = objectID;
    rootDatabaseEntryMissing_ = false;
}

Ref<String> OVEditingContext::uniqueDatabaseIdent()
{
    auto root = rootDatabaseEntry();
    return root ? as<String>(root->valueForKey("identification"_key)) : nullptr;
}

// Tries the remembered ID first and searches the store only if that gives no object. A row that is
// found is remembered by its ID, so later calls take the short way.
Ref<OVObject> OVEditingContext::rootDatabaseEntry()
{
    if (rootDatabaseID_) {
        if (auto remembered = objectForObjectID(*rootDatabaseID_))
            return remembered;
    }
    const auto entityName = "TXDatabase"_s;
    // A store without root row is asked once: global ids ask for the identity all the time.
    if (rootDatabaseEntryMissing_ || !entityNamed(*entityName, false))
        return nullptr;
    // A row qualifies as root through its name, which must be null or equal to String::string().
    auto withoutName = OVOrQualifier::qualifierWithQualifierArray(*Array::withObjects({
        OVKeyIsNullQualifier::qualifierWithKey(*"name"_s),
        OVKeyValueQualifier::qualifierWithKey(*"name"_s, Selector("isEqualTo:"), String::string()),
    }));
    // This fetch asserts the main thread, so the first request for the database identity has to
    // come from there.
    auto rows = objectsWithFetchSpecification(*OVFetchSpecification::fetchSpecificationWithEntityName(entityName.get(), withoutName, nullptr));
    // If several rows qualify, the last one is taken.
    auto root = rows ? Ref<OVObject>(as<OVObject>(rows->lastObject())) : nullptr;
    if (root && root->objectID())
        setRootDatabaseID(root->objectID());
    rootDatabaseEntryMissing_ = !root;
    return root;
}

// A null ID removes the entry for the ident instead of storing it.
void OVEditingContext::setDatabaseObjectIDForUniqueIdent(OVObjectID* objectID, const String& ident)
{
    if (!uniqueIdentToDatabaseID_)
        uniqueIdentToDatabaseID_ = MutableDictionary::dictionary();
    if (objectID)
        uniqueIdentToDatabaseID_->setObjectForKey(objectID, ident);
    else
        uniqueIdentToDatabaseID_->removeObjectForKey(ident);
}

// Gives nullptr for an unknown ident, and also before the first entry has created the dictionary.
OVObjectID* OVEditingContext::databaseObjectIDForUniqueIdent(const String& ident) const
{
    if (!uniqueIdentToDatabaseID_)
        return nullptr;
    return dynamic_cast<OVObjectID*>(uniqueIdentToDatabaseID_->objectForKey(ident));
}

Ref<String> OVEditingContext::entityNameForClassId(const Number&) const { return nullptr; }
