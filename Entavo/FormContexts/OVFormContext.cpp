#include "Entavo/FormContexts/OVFormContext.h"

#include "Baserik/Dates/SRSortOrdering.h"
#include "Baserik/Logging/SRLog.h"
#include "Entavo/ChangePropagation/OVApplicationContext.h"
#include "Entavo/FormContexts/OVFormContextRegistry.h"
#include "Entavo/FormContexts/OVObjectProxy.h"
#include "Entavo/Fetching/OVFetchSpecification.h"
#include "Entavo/Identities/OVObjectID.h"
#include "Entavo/Model/OVEntity.h"
#include "Entavo/Model/OVModel.h"
#include "Entavo/Model/OVRelationship.h"
#include "Entavo/Objects/OVCustomClassProtocol.h"
#include "Entavo/Qualifiers/OVIntermediateQualifier.h"
#include "Entavo/Qualifiers/OVQualifier.h"
#include "Entavo/Qualifiers/OVQualifierGeneration.h"
#include "Entavo/Relationships/OVRelationCarrier.h"
#include "Platform/Core/Collections/Set.h"
#include "Platform/Core/Notifications/NotificationCenter.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Threads/MainThread.h"
#include "Platform/Core/Values/Number.h"

// These names are the selectors under which initWithApplicationContext subscribes to the
// notifications, so the two lists have to be changed together.
DEFINE_CLASS(OVFormContext, OVEditingContext,
    c.method("editingContextDidSaveChanges:", &OVFormContext::editingContextDidSaveChanges);
    c.method("contextIsRollingBack:", &OVFormContext::contextIsRollingBack);
    c.method("editingContextDidRefetch:", &OVFormContext::editingContextDidRefetch);
    c.method("invalidatedAllObjectsInStore:", &OVFormContext::invalidatedAllObjectsInStore);
    c.method("objectsGotDeletedExternally:", &OVFormContext::objectsGotDeletedExternally););

namespace {

// Objects of these entities are handed out by objectWithPrimaryKeyFetchMode as they are, without a
// proxy.
bool isSharedMetaEntity(const String& entityName)
{
    return entityName.isEqualToASCII("TXProperty") || entityName.isEqualToASCII("TXGroup") || entityName.isEqualToASCII("_User_");
}

// A missing qualifier accepts the object, which lets callers pass null for "no condition".
bool acceptedBy(const OVQualifier* qualifier, OVObject& object) { return !qualifier || qualifier->evaluateWithObject(&object); }

} // namespace

OVFormContext::OVFormContext() : registry_(std::make_unique<Registry>()) {}

// Repeats the deregistration done in shutdown, so a form that is released without a shutdown also
// leaves the notification center and the application context. A form that never got an application
// context has nothing to report.
OVFormContext::~OVFormContext()
{
    stopHandleUDPTrafficInBackground();
    if (applicationContext_) {
        NotificationCenter::defaultCenter().removeObserver(this);
        applicationContext_->formContextHasBeenSavedOrRolledBack(this);
        applicationContext_->formContextHasDeallocated();
    }
}

// The result of the initialisation need not be tested: it fails only for a null application
// context, and a reference is passed here.
Ref<OVFormContext> OVFormContext::formContextWithApplicationContext(OVApplicationContext& applicationContext)
{
    auto context = make<OVFormContext>();
    context->initWithApplicationContext(&applicationContext);
    return context;
}

// Must run on the main thread. A null application context returns false before anything is set or
// subscribed.
bool OVFormContext::initWithApplicationContext(OVApplicationContext* applicationContext)
{
    assertMainThread();
    if (!applicationContext)
        return false;
    applicationContext_ = applicationContext;
    applicationContext->increaseNumberOfFormContexts();
    insertedProxies_ = MutableDictionary::dictionary();
    updatedProxies_ = MutableDictionary::dictionary();
    editsOfDeletedProxies_ = MutableDictionary::dictionary();
    flattenedModifications_ = MutableDictionary::dictionary();
    // Model and session ident are taken over from the application context, so that entity lookups
    // in both contexts use the same model.
    setModel(applicationContext->model());
    setSessionIdent(applicationContext->sessionIdent().get());
    NotificationCenter& center = NotificationCenter::defaultCenter();
    // The last argument names the sender. With the application context there, the saves, rollbacks
    // and refetches of other contexts do not reach this form.
    center.addObserver(this, Selector("editingContextDidSaveChanges:"), &OVEditingContextDidSaveChangesNotification, applicationContext);
    center.addObserver(this, Selector("contextIsRollingBack:"), &OVEditingContextIsRollingBackNotification, applicationContext);
    center.addObserver(this, Selector("editingContextDidRefetch:"), &OVEditingContextDidRefetchNotification, applicationContext);
    center.addObserver(this, Selector("invalidatedAllObjectsInStore:"), &OVInvalidatedAllObjectsInStoreNotification, applicationContext);
    // Here the form itself is the sender, not the application context.
    center.addObserver(this, Selector("objectsGotDeletedExternally:"), &OVObjectsGotDeletedExternallyNotification, this);
    // The form imports other clients' tickets on a ticket thread of its own, like every database
    // context, so that their rows reach its stand-ins and display groups.
    center.addObserver(this, Selector("objectsGotModified:"), &OVObjectsGotModifiedNotification, nullptr);
    return true;
}

void OVFormContext::shutdown()
{
    // Unsubscribing comes first, so that no notification reaches a form whose proxies are already
    // being detached.
    NotificationCenter::defaultCenter().removeObserver(this);
    stopHandleUDPTrafficInBackground();
    if (registry_->alive) {
        // The loop holds the array of proxies itself, so it does not depend on the registry while
        // the proxies let go of their context. The registry is emptied afterwards.
        for (const Ref<Array> proxies = allProxies(); const auto& proxy : *proxies)
            static_cast<OVObject*>(proxy.get())->releaseEditingContext();
        registry_->clear();
        // From now on setObjectForObjectID ignores new proxies, and a second shutdown skips this
        // block.
        registry_->alive = false;
    }
    // Inserted proxies are kept apart from the registry, so they need a release of their own
    // before the dictionary is emptied.
    for (const Ref<Array> inserted = insertedProxies_->allValues(); const auto& proxy : *inserted)
        static_cast<OVObject*>(proxy.get())->releaseEditingContext();
    insertedProxies_->removeAllObjects();
    updatedProxies_->removeAllObjects();
    editsOfDeletedProxies_->removeAllObjects();
    flattenedModifications_->removeAllObjects();
    if (applicationContext_) {
        applicationContext_->formContextHasBeenSavedOrRolledBack(this);
        // Releases by this form's own locking identity, as the locks are held in the application
        // context, where takeObjectLock put them.
        applicationContext_->releaseObjectLocksOfIdentity(objectLockingIdentity());
    }
    // The base class comes last, because the steps above still use the application context and the
    // form's locking identity.
    OVEditingContext::shutdown();
}

bool OVFormContext::hasBeenShutdown() const { return !registry_->alive; }

// Handed to the application context --------------------------------------------------------------

int32_t OVFormContext::accessMode() const { return applicationContext_ ? applicationContext_->accessMode() : 0; }

void OVFormContext::setAccessMode(int32_t mode)
{
    if (applicationContext_)
        applicationContext_->setAccessMode(mode);
}

// The application context compares users with its own objects (the owner of a row, say), not with
// this form's stand-ins of them.
void OVFormContext::setRequestingUser(OVObject* user) { applicationContext_->setRequestingUser(OVObjectProxy::realObjectOf(user)); }
void OVFormContext::setActingUser(OVObject* user) { applicationContext_->setActingUser(OVObjectProxy::realObjectOf(user)); }

// The forwarding methods that do not test applicationContext_, like this one, may be called only
// after a successful initWithApplicationContext.
void OVFormContext::selectChannel() { applicationContext_->selectChannel(); }

void OVFormContext::setCouldUseUnreliableReadChannel(bool flag) { applicationContext_->setCouldUseUnreliableReadChannel(flag); }

Ref<Dictionary> OVFormContext::invalidationListDic() { return applicationContext_->invalidationListDic(); }

Ref<Array> OVFormContext::invalidationListDicEntryForOperandClass(TXClassDescription& operandClass, TXPropertyDescription& operandProperty)
{
    return applicationContext_->invalidationListDicEntryForOperandClass(operandClass, operandProperty);
}

bool OVFormContext::isPreloadedEntity(const OVEntity& entity) const { return applicationContext_->isPreloadedEntity(entity); }

Ref<OVObject> OVFormContext::loadedApplication() { return applicationContext_->loadedApplication(); }

Ref<OVObject> OVFormContext::userNamed(const String& name) { return applicationContext_->userNamed(name); }

bool OVFormContext::userNamedHasPassword(const String& name, const String* password)
{
    return applicationContext_->userNamedHasPassword(name, password);
}

TXClassDescription* OVFormContext::classNamed(const String& name, const String* module) { return applicationContext_->classNamed(name, module); }

Ref<String> OVFormContext::entityNameForPropertyIdentification(const String& identification) const
{
    return applicationContext_->entityNameForPropertyIdentification(identification);
}

Ref<String> OVFormContext::entityNameForClassIdentification(const String& identification) const
{
    return applicationContext_->entityNameForClassIdentification(identification);
}

Ref<String> OVFormContext::entityNameForClassId(const Number& classId) const { return applicationContext_->entityNameForClassId(classId); }

Ref<String> OVFormContext::currentUserName() { return applicationContext_->currentUserName(); }

bool OVFormContext::takeObjectLock(OVObject& object, OVEntity& lockEntity, Ref<String>* holderName)
{
    // Without an application context the lock is handled by the base class; otherwise the
    // application context decides.
    if (!applicationContext_)
        return OVEditingContext::takeObjectLock(object, lockEntity, holderName);
    return applicationContext_->takeObjectLock(object, lockEntity, holderName);
}

void OVFormContext::releaseObjectLock(OVObject& object, OVEntity& lockEntity)
{
    if (applicationContext_)
        applicationContext_->releaseObjectLock(object, lockEntity);
}

std::shared_ptr<TXDocumentNumberSource> OVFormContext::documentNumberSource()
{
    return applicationContext_ ? applicationContext_->documentNumberSource() : nullptr;
}

// The answer comes from the application context alone: values that were inserted or edited in this
// form are not added to it. The same holds for numberOfObjectsForEntity.
Ref<Object> OVFormContext::maxForKey(const String& key, OVEntity& entity, OVQualifier* qualifier)
{
    return applicationContext_->maxForKey(key, entity, qualifier);
}

Ref<Number> OVFormContext::numberOfObjectsForEntity(OVEntity& entity, OVQualifier* qualifier)
{
    return applicationContext_->numberOfObjectsForEntity(entity, qualifier);
}

bool OVFormContext::hasTransaction() const { return applicationContext_->hasTransaction(); }

Ref<Array> OVFormContext::currentUDPTickets() const
{
    // Without an application context the caller gets an empty array, not null, and can iterate
    // without a test.
    return applicationContext_ ? applicationContext_->currentUDPTickets() : Array::array();
}

OVDatabaseChannel* OVFormContext::databaseChannel() { return applicationContext_->databaseChannel(); }

void OVFormContext::getOptimisticChannel() { applicationContext_->getOptimisticChannel(); }

// Stand-ins ---------------------------------------------------------------------------------------

Ref<OVObjectProxy> OVFormContext::registeredProxy(const OVObjectID& objectID) const { return registry_->proxyFor(objectID); }

// Looks among the proxies inserted in this form, which registeredProxy does not cover; null when
// the ID is unknown.
Ref<OVObjectProxy> OVFormContext::insertedProxy(const OVObjectID& objectID) const
{
    return Ref<OVObjectProxy>(static_cast<OVObjectProxy*>(insertedProxies_->objectForKey(objectID)));
}

// Maps an object to the form's single proxy for its object ID. Other methods compare proxies by
// pointer, so a second proxy for the same ID would break their duplicate and validity tests. A
// proxy passed in comes back unchanged; null or an object without an ID gives null.
Ref<OVObjectProxy> OVFormContext::proxyForFetchedObject(OVObject* object)
{
    if (!object)
        return nullptr;
    if (object->isObjectProxy())
        return Ref<OVObjectProxy>(static_cast<OVObjectProxy*>(object));
    OVObjectID* objectID = object->objectID();
    if (!objectID)
        return nullptr;
    if (auto proxy = registeredProxy(*objectID))
        return proxy;
    auto proxy = OVObjectProxy::proxyWithObject(object);
    // Registered before the awake call, so that a lookup of the same ID during that call finds
    // this proxy and does not create another.
    setObjectForObjectID(proxy.get(), *objectID);
    proxy->awakeFromFetchInEditingContextCall(*this);
    proxy->setValid();
    return proxy;
}

void OVFormContext::setObjectForObjectID(OVObject* object, const OVObjectID& objectID)
{
    // Real objects are refused because the entries are used as OVObjectProxy. After shutdown
    // nothing is registered any more.
    if (!registry_->alive || !object || !object->isObjectProxy())
        return;
    registry_->setProxy(static_cast<OVObjectProxy*>(object), objectID);
}

Ref<Array> OVFormContext::allProxies() const { return registry_->allProxies(); }

// Compares by pointer: another object with the same ID, such as the real object behind a proxy, is
// not valid here, nor is a proxy deleted in this form.
bool OVFormContext::isValidObject(OVObject& object) const
{
    OVObjectID* objectID = object.objectID();
    if (!objectID || isDeletedProxy(object))
        return false;
    return registeredProxy(*objectID).get() == &object || insertedProxy(*objectID).get() == &object;
}

// Nothing is fetched for the attributes; the object is just marked valid.
void OVFormContext::validateAttributesOfObject(OVObject& object, bool) { object.setValid(); }

// Fills a proxy's relation from the real object's relation, with each member replaced by its
// proxy. Objects that are not proxies are left alone.
void OVFormContext::validateRelationCarrier(OVRelationCarrier& carrier, OVObject& object, const String& key)
{
    if (!object.isObjectProxy())
        return;
    OVObject* realObject = static_cast<OVObjectProxy&>(object).realObject();
    Ref<OVRelationship> relationship = object.entity() ? object.entity()->findRelationshipNamed(key) : nullptr;
    if (!relationship) {
        if (object.entity())
            SRLog("Got no relationship %@::%@", object.entity()->name().get(), &key);
        return;
    }
    // A derived relationship is the custom logic's answer for the stand-in, in its own values.
    if (relationship->isDerived()) {
        OVCustomClassProtocol* custom = object.customInstance();
        Ref<Object> value = custom ? custom->valueForKey(key, object) : nullptr;
        auto* list = as<Array>(value.get());
        // The carrier takes a list: an array is passed as it is, a single object is wrapped in
        // one, and null becomes an empty list, so the relation counts as answered.
        carrier.setFetchResult(list ? *list : value ? *Array::withObjects({value}) : *Array::array(), &object, nullptr);
        return;
    }
    if (!realObject)
        return;
    // Reading the real object's value fills its own carrier first.
    Ref<Object> realValue = realObject->valueForKey(key);
    OVRelationCarrier* realCarrier = realObject->relationCarrierForKey(key, false);
    // If the real relation could not be read, this carrier is left unfilled. Storing an empty list
    // here would make an unknown relation look like an empty one.
    if (!realCarrier || !realCarrier->isValid())
        return;
    // To-many and to-one values end up in the same list. A null to-one value leaves it empty,
    // which is then stored as the answer.
    auto proxies = MutableArray::array();
    if (auto* list = as<Array>(realValue.get())) {
        for (const auto& member : *list)
            if (auto proxy = proxyForFetchedObject(as<OVObject>(member.get())))
                proxies->addObject(proxy.get());
    } else if (auto proxy = proxyForFetchedObject(as<OVObject>(realValue.get()))) {
        proxies->addObject(proxy.get());
    }
    carrier.setFetchResult(*proxies, &object, nullptr);
}

// The real object is upgraded first and the proxy's entity follows only on success, so that the
// two do not end up with different entities.
bool OVFormContext::upgradeObject(OVObject& object, OVEntity& destEntity)
{
    OVObject* realObject = object.isObjectProxy() ? static_cast<OVObjectProxy&>(object).realObject() : nullptr;
    if (!realObject || !applicationContext_->upgradeObject(*realObject, destEntity))
        return false;
    object.setEntity(&destEntity);
    return true;
}

// Lookups and fetches ------------------------------------------------------------------------------

Ref<OVObject> OVFormContext::currentUser() { return proxyForFetchedObject(applicationContext_->currentUser().get()); }

// Fetches in the application context, maps the rows to proxies, filters them by the form's own
// values, adds pending objects if asked, and sorts at the end.
Ref<Array> OVFormContext::objectsWithFetchSpecificationFetchMode(OVFetchSpecification& fetchSpecification, bool includeInsertion, int fetchMode)
{
    // Has to come before the entity name test, because a union built from a list carries no entity
    // name.
    if (auto* union_ = as<OVUnionFetchSpecification>(&fetchSpecification)) {
        // A set, so that an object matching two members appears once. It keeps no order, which is
        // why the sorting follows after the union.
        auto united = MutableSet::set();
        for (const auto& member : *union_->fetchSpecifications())
            if (auto found = objectsWithFetchSpecification(*static_cast<OVFetchSpecification*>(member.get()), includeInsertion, 1))
                united->addObjectsFromArray(*found);
        Ref<Array> all = united->allObjects();
        return fetchSpecification.sortOrderings() ? sortedArrayUsingSortOrderings(*all, fetchSpecification.sortOrderings().get()) : all;
    }
    const Ref<String>& entityName = fetchSpecification.entityName();
    if (!entityName) {
        SRLog("Warning: No entityName in fetchSpecification!");
        return nullptr;
    }
    // Set before each fetch, because the application context can serve several forms and may still
    // hold another one's ident.
    applicationContext_->setSessionIdent(sessionIdent().get());
    Ref<Array> realObjects = applicationContext_->objectsWithFetchSpecification(fetchSpecification, includeInsertion, fetchMode);
    // A missing result counts as empty, so that pending objects can still be added below.
    if (!realObjects)
        realObjects = Array::array();
    // qualifier() may build a new object on each call; this reference keeps it alive for the plain
    // pointers taken from it below.
    const Ref<OVQualifier> qualifier = fetchSpecification.qualifier();
    // With a detail key the fetch yields the detail objects, so a qualifier written for the entity
    // is not tested against them.
    const Ref<String>& detailKey = fetchSpecification.detailKey();
    // The form's own values decide: a row that matches but whose edited values no longer do stays out.
    const OVQualifier* formQualifier = as<OVIntermediateQualifier>(qualifier.get()) || detailKey ? nullptr : qualifier.get();
    auto result = MutableArray::array();
    for (const auto& element : *realObjects) {
        auto proxy = proxyForFetchedObject(as<OVObject>(element.get()));
        // For "amount > 100", a row stored with 120 but edited to 80 in this form is dropped here,
        // as is a proxy deleted in this form.
        if (proxy && !isDeletedProxy(*proxy) && acceptedBy(formQualifier, *proxy))
            result->addObject(proxy.get());
    }
    // Adds what the stored rows cannot show: objects inserted in this form, and edited ones that
    // match only now. For "amount > 100", a row stored with 80 and edited to 120 comes in through
    // the second loop.
    if (includeInsertion) {
        Ref<OVEntity> entity = entityNamed(*entityName, false);
        auto pending = MutableArray::array();
        // Uses the full qualifier even with a detail key, since the candidates are objects of the
        // entity itself. An unknown entity rejects them all.
        auto isCandidate = [&](OVObject& proxy) {
            return entity && proxy.isKindOfEntity(entity.get()) && !isDeletedProxy(proxy) && acceptedBy(qualifier.get(), proxy);
        };
        for (const auto& [objectID, proxy] : *insertedProxies_)
            if (isCandidate(*static_cast<OVObject*>(proxy.get())))
                pending->addObject(proxy.get());
        // This dictionary holds object IDs and not proxies, so the proxy comes from the registry
        // and may be missing.
        for (const auto& [objectID, names] : *updatedProxies_) {
            auto proxy = registeredProxy(*static_cast<OVObjectID*>(objectID.get()));
            if (proxy && result->indexOfObjectIdenticalTo(proxy.get()) == NotFound && isCandidate(*proxy))
                pending->addObject(proxy.get());
        }
        for (const auto& element : *pending) {
            // With a detail key the value behind it is added instead of the object. A null value
            // is skipped, and a detail shared by two pending objects is added once.
            Ref<Object> added = detailKey ? element->valueForKey(*detailKey) : Ref<Object>(element);
            if (added && result->indexOfObjectIdenticalTo(added.get()) == NotFound)
                result->addObject(added.get());
        }
    }
    // The application context's order is not enough: pending objects were appended at the end, and
    // edited values can change a proxy's place.
    return fetchSpecification.sortOrderings() ? sortedArrayUsingSortOrderings(*result, fetchSpecification.sortOrderings().get())
                                              : Ref<Array>(result);
}

// Searches the proxies already in the form, inserted and registered, without fetching. A missing
// or unknown entity gives an empty array, whereas the fetching method returns null without an
// entity name.
Ref<Array> OVFormContext::objectsInContextWithFetchSpecification(OVFetchSpecification& fetchSpecification)
{
    const Ref<String>& entityName = fetchSpecification.entityName();
    Ref<OVEntity> entity = entityName ? entityNamed(*entityName, false) : nullptr;
    auto result = MutableArray::array();
    if (!entity)
        return result;
    const Ref<OVQualifier> qualifier = fetchSpecification.qualifier();
    for (const auto& [objectID, proxy] : *insertedProxies_) {
        auto* object = static_cast<OVObject*>(proxy.get());
        if (object->isKindOfEntity(entity.get()) && acceptedBy(qualifier.get(), *object))
            result->addObject(object);
    }
    // The registry has already selected by entity, so the qualifier is the remaining test;
    // inserted proxies needed both.
    for (const Ref<Array> registered = registry_->proxiesOfEntity(*entity); const auto& proxy : *registered)
        if (acceptedBy(qualifier.get(), *static_cast<OVObject*>(proxy.get())))
            result->addObject(proxy.get());
    return result;
}

// Mode 0 looks in memory only, mode 1 fetches if nothing was found there, and other modes fetch
// even when a proxy exists.
Ref<OVObject> OVFormContext::objectForObjectIDFetchMode(const OVObjectID& objectID, int fetchMode)
{
    Ref<OVObject> found = registeredProxy(objectID);
    if (!found)
        found = insertedProxy(objectID);
    if (fetchMode == 0 || (fetchMode == 1 && found))
        return found;
    const Ref<String> entityName = objectID.entityNameWithEditingContext(this);
    Ref<OVEntity> entity = entityName ? entityNamed(*entityName, false) : nullptr;
    Ref<OVQualifier> qualifier = entity ? qualifierForObjectID(*entity, &objectID) : nullptr;
    // Without a known entity or a qualifier for the ID no fetch is possible, so the answer from
    // memory stands.
    if (!qualifier)
        return found;
    auto specification = OVFetchSpecification::fetchSpecificationWithEntityName(entityName.get(), qualifier, nullptr);
    Ref<Array> fetched = objectsWithFetchSpecification(*specification, true, 1);
    // An ID must lead to exactly one object. If a forced fetch finds none, the result is null even
    // though a proxy was in memory.
    if (!fetched || fetched->count() != 1)
        return nullptr;
    return Ref<OVObject>(static_cast<OVObject*>(fetched->firstObject()));
}

// The lookup runs in the application context and its result is replaced by the form's proxy,
// except for the shared meta entities.
Ref<OVObject> OVFormContext::objectWithPrimaryKeyFetchMode(Object* primaryKey, const String& entityName, bool includeInsertedObjects,
    bool excludeDeletedObjects, int fetchMode)
{
    applicationContext_->setSessionIdent(sessionIdent().get());
    Ref<OVObject> realObject
        = applicationContext_->objectWithPrimaryKey(primaryKey, entityName, includeInsertedObjects, excludeDeletedObjects, fetchMode);
    if (!realObject || isSharedMetaEntity(entityName))
        return realObject;
    auto proxy = proxyForFetchedObject(realObject.get());
    // The application context has applied the flag to its own deletions; one made in this form is
    // recorded here and needs this second test.
    if (proxy && excludeDeletedObjects && isDeletedProxy(*proxy))
        return nullptr;
    return proxy;
}

// Objects without a proxy so far get one here, so the call can enlarge the registry. A null list
// gives an empty array.
Ref<Array> OVFormContext::loadedObjectsOfEntity(OVEntity& entity)
{
    auto proxies = MutableArray::array();
    if (Ref<Array> loaded = applicationContext_->loadedObjectsOfEntity(entity))
        for (const auto& object : *loaded)
            if (auto proxy = proxyForFetchedObject(as<OVObject>(object.get())))
                proxies->addObject(proxy.get());
    return proxies;
}
