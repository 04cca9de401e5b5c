// Start-up, users and teardown of the database editing context.

#include "Entavo/DatabaseContexts/OVDatabaseEditingContext.h"

#include "Baserik/Logging/SRLog.h"
#include "Entavo/Adaptors/OVDatabaseChannel.h"
#include "Entavo/Identities/OVObjectID.h"
#include "Entavo/Model/OVModel.h"
#include "Entavo/Objects/OVObject.h"
#include "Platform/Core/Notifications/Notification.h"
#include "Platform/Core/Notifications/NotificationCenter.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Runtime/Exception.h"
#include "Platform/Core/Runtime/Key.h"
#include "Platform/Core/Values/Null.h"

// Brings a context up on its model and database, answers who is logged on, and takes the context
// down again. Start-up goes from the model through the master channel, the optional schema update
// and the log-on checks to the replica, and a refusal on that way returns false. User questions
// become lookups of "_User_" rows by "username", where an acting user takes precedence over the
// connection's user. Teardown tells the objects to let go of the context before the registry, the
// unsaved lists and the channels they depend on are dropped.
DEFINE_NOTIFICATION_NAME(OVStartingRepClientSleepNotification);
DEFINE_NOTIFICATION_NAME(OVStoppingRepClientSleepNotification);
DEFINE_NOTIFICATION_NAME(OVEditingContextDidFailToSaveChangesNotification);

DEFINE_CLASS(OVDatabaseEditingContext, OVEditingContext,
    c.method("transactionDidEnd:", &OVDatabaseEditingContext::transactionDidEnd);
    c.method("autoRollback", &OVDatabaseEditingContext::autoRollback););

namespace {

// The name is built on the first call and lives until the program ends, so callers may keep the
// reference.
const String& userEntityName()
{
    static const Ref<String> name = "_User_"_s;
    return *name;
}

} // namespace

OVDatabaseEditingContext::OVDatabaseEditingContext()
    : insertedObjects_(MutableDictionary::dictionary())
    , updatedObjects_(MutableDictionary::dictionary())
    , fetchedFaultsDic_(MutableDictionary::dictionary())
{
    advanceFetchCounter();
}

OVDatabaseEditingContext::~OVDatabaseEditingContext()
{
    // Both the pending rollback and the channel's notifications would call back into this object,
    // so they end before its members go.
    cancelAutoRollback();
    stopObservingChannel(currentChannel_.get());
}

// The path is ignored. The literal true selects the overload with the connect flag, and
// createSchema and suppressUDPRequest keep their default of false.
bool OVDatabaseEditingContext::initWithModel(OVModel* model, const String*) { return initWithModel(model, true); }

bool OVDatabaseEditingContext::initWithModel(OVModel* model, bool connect, bool createSchema, bool suppressUDPRequest)
{
    if (!model) {
        SRLog("No model: no database editing context");
        return false;
    }
    // Set before the connect test, because a context without channels needs its model too;
    // initWithParentContext relies on this.
    setModel(model);
    if (!connect)
        return true;

    auto master = OVDatabaseChannel::createChannelWithConnectionDic(*model->connectionDictionary(), createSchema);
    if (!master) {
        SRLog("No database channel for %@", databaseIdentifierString());
        return false;
    }
    // The channel adapts the model before the schema update below, which therefore works on the
    // adapted model.
    master->customizeModel(*model);
    setDatabaseChannel(master.get());

    if (createSchema) {
        setAccessMode(4);
        // Must leave a current channel behind: the schema update dereferences currentChannel_
        // without a test.
        selectChannel();
        // A refusal here is not fatal: the connection's own update decides.
        currentChannel_->updateSchemaForModel(*model, false);
        if (master->shouldHaveROOTUser() && master->username() && master->username()->isEqualToASCII("ROOT"))
            master->createUser(*master->username());
    }
    // Without the user table nobody is known: that, not the password, is the reason given.
    if (!master->userTableExists()) {
        SRLog("The user table of %@ does not exist: log-on refused", databaseIdentifierString());
        return false;
    }
    // Checked at every log-on, not only at start-ups that update the schema.
    if (!master->acceptsLogOnPassword())
        return false;

    // The replica and the observer come after every refusal, so a failed start-up leaves neither
    // behind.
    openReplicaChannel(suppressUDPRequest);
    NotificationCenter::defaultCenter().addObserver(this, Selector("objectsGotModified:"), &OVObjectsGotModifiedNotification, nullptr);
    if (auto name = currentUserName()) {
        // Looks the user's row up ahead of its first use by currentUser. A failure is only logged,
        // and start-up still succeeds, since currentUser repeats the lookup when asked.
        try {
            objectForEntityName(userEntityName(), "username"_key, name.get(), true);
        } catch (const Exception& exception) {
            SRLog("Caching current user failed with: %@", &exception.reason());
        }
    }
    return true;
}

bool OVDatabaseEditingContext::initWithParentContext(OVEditingContext& parent)
{
    // Without connecting, the only refusal is a parent without a model. The parent is then not
    // retained.
    if (!initWithModel(parent.model(), false))
        return false;
    parentContext_ = &parent;
    return true;
}

Ref<String> OVDatabaseEditingContext::databaseIdentifierString() const
{
    auto* connection = model() ? model()->connectionDictionary().get() : nullptr;
    auto entry = [connection](const char* key) { return connection ? connection->objectForKey(key) : nullptr; };
    // The middle @ is literal: database "stock" on host "db1" with adaptor "X" gives "stock@db1
    // (X)".
    return String::format("%@@%@ (%@)", entry("databaseName"), entry("hostName"), entry("adaptorName"));
}

Ref<Array> OVDatabaseEditingContext::allObjects() const
{
    // Collected into a separate array, so a caller can walk it while the registry changes, as
    // shutdown does. The order is that of the hash maps, hence arbitrary.
    auto objects = MutableArray::array();
    for (const auto& [identifier, byKey] : registry_)
        for (const auto& [key, object] : byKey)
            objects->addObject(object.get());
    return objects;
}

void OVDatabaseEditingContext::markObjectAsUpdated(OVObject& object)
{
    // An existing key set is kept, since replacing it would lose the changed keys already
    // recorded. An object without an identity gets no entry and only reaches the base class.
    if (auto* objectID = object.objectID(); objectID && !updatedObjects_->objectForKey(*objectID))
        updatedObjects_->setObjectForKey(MutableSet::set().get(), *objectID);
    OVEditingContext::markObjectAsUpdated(object);
}

void OVDatabaseEditingContext::printDescription()
{
    SRLog("%@: %d inserted objects", databaseIdentifierString(), static_cast<int>(insertedObjects_->count()));
    for (const auto& [objectID, object] : *insertedObjects_)
        SRLog("  inserted %@", object.get());
    SRLog("%@: %d updated objects", databaseIdentifierString(), static_cast<int>(updatedObjects_->count()));
    // The cast holds only while every key of updatedObjects_ is an OVObjectID, as
    // markObjectAsUpdated ensures for its entries.
    for (const auto& [objectID, keys] : *updatedObjects_)
        SRLog("  updated %@ %@", registeredObject(*static_cast<OVObjectID*>(objectID.get())), keys.get());
}

void OVDatabaseEditingContext::addToListUnderKey(MutableDictionary& lists, Object& key, Object* element)
{
    auto* list = as<MutableArray>(lists.objectForKey(key));
    if (!list) {
        auto created = MutableArray::array();
        lists.setObjectForKey(created.get(), key);
        // The dictionary holds the new array, so the raw pointer outlives the local reference.
        list = created.get();
    }
    list->addObject(element);
}

// Users.

Ref<String> OVDatabaseEditingContext::currentUserName()
{
    // An acting user without a username gives nil; there is no fallback to the connection's user.
    if (actingUser_) {
        auto name = as<String>(nilForNull(actingUser_->valueForKey("username"_key)));
        return name ? name->uppercaseString() : nullptr;
    }
    // The connection's name is asked for once and kept as spelled; upper case is applied on each
    // return, so "anna" is answered as "ANNA".
    if (!currentUser_ && databaseChannel_)
        if (auto name = databaseChannel_->currentUser())
            currentUser_ = String::withCharacters(name->characters());
    return currentUser_ ? currentUser_->uppercaseString() : nullptr;
}

Ref<OVObject> OVDatabaseEditingContext::currentUser()
{
    if (actingUser_)
        return actingUser_;
    auto name = currentUserName();
    if (!name)
        return nullptr;
    // The row is normally known since start-up; the second lookup, with the flag set, covers the
    // case where it is not.
    if (auto user = objectForEntityName(userEntityName(), "username"_key, name.get(), false))
        return user;
    return objectForEntityName(userEntityName(), "username"_key, name.get(), true);
}

void OVDatabaseEditingContext::setActingUser(OVObject* user)
{
    // Nil makes currentUserName and currentUser answer for the connection's user again.
    actingUser_ = user;
    // Answers of change checks belong to the user they were given for.
    clearShouldChangePropertyResultForPropertyIDDic();
}

Ref<OVObject> OVDatabaseEditingContext::userForUserName(const String& name)
{
    if (auto user = objectForEntityName(userEntityName(), "username"_key, const_cast<String*>(&name), true))
        return user;
    auto upper = name.uppercaseString();
    // "anna" is tried as typed, then as "ANNA". A name already in upper case stops here, as the
    // second lookup would only repeat the first.
    if (upper->isEqualToString(&name))
        return nullptr;
    return objectForEntityName(userEntityName(), "username"_key, upper.get(), true);
}

Ref<OVObject> OVDatabaseEditingContext::userNamed(const String& name)
{
    // Matches the spelling given, without the upper-case retry of userForUserName.
    return objectForEntityName(userEntityName(), "username"_key, const_cast<String*>(&name));
}

bool OVDatabaseEditingContext::userNamedHasPassword(const String& name, const String* password)
{
    // The name as typed ("anna" for the row "ANNA").
    auto user = userForUserName(name);
    // An unknown user and a missing master channel give the same answer as a wrong password.
    if (!user || !databaseChannel_)
        return false;
    // Where the program checks log-on passwords itself, the answer is that check's: a user the
    // database keeps without a digest has the empty password, which the row's empty value would
    // deny.
    if (databaseChannel_->needsManualUserAuthentication())
        return databaseChannel_->storedPasswordMatches(name, password);
    // The upper-case name goes into the digest, so "anna" and "ANNA" yield the same value to
    // compare with the row.
    auto digest = databaseChannel_->digestedPassword(password, name.uppercaseString().get());
    return ::isEqual(digest.get(), user->valueForKey("password"_key).get());
}

// Teardown.

void OVDatabaseEditingContext::shutdown()
{
    // The ticket thread ends first: what it hands over meanwhile still meets a whole context.
    stopHandleUDPTrafficInBackground();
    cancelAutoRollback();
    // Lock rows are removed over the context's own connection, so this must precede the release of
    // independentChannel_ below.
    releaseAllObjectLocks();
    actingUser_ = nullptr;
    // A plain pointer that keeps nothing alive; it must not outlast the objects released below.
    requestingUser_ = nullptr;
    // This map and dependantOwners_ are keyed by object addresses, which mean nothing once the
    // objects are gone.
    invalidationDependencies_.clear();
    dependantOwners_.clear();
    operandRecords_.clear();
    // The objects hold the context: tell them all before the lists go.
    auto registered = allObjects();
    for (const auto& object : *registered)
        static_cast<OVObject*>(object.get())->releaseEditingContext();
    registry_.clear();
    // From here on hasBeenShutdown answers true.
    registryAlive_ = false;
    // Walks a copy, so an object that leaves insertedObjects_ while being told does not disturb
    // the loop.
    for (const Ref<Dictionary> inserted = Dictionary::withEntries(insertedObjects_->entries()); const auto& [objectID, object] : *inserted)
        static_cast<OVObject*>(object.get())->releaseEditingContext();
    // Fresh empty dictionaries instead of nil: methods such as printDescription use them without a
    // test.
    insertedObjects_ = MutableDictionary::dictionary();
    updatedObjects_ = MutableDictionary::dictionary();
    fetchedFaultsDic_->removeAllObjects();
    forgetKeyValueLookups();
    // currentChannel_ is not reset here; the destructor still needs it to stop observing.
    databaseChannel_ = nullptr;
    independentChannel_ = nullptr;
    OVEditingContext::shutdown();
}
