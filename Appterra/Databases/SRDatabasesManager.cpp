/*
 * Opens the SQLite databases that rows describe, shares one editing context per identification,
 * and keeps the watched hosts and the aimed database names. A request by row first looks among the
 * registered records; on a miss it turns the row into a connection dictionary, builds database
 * controller, connection controller and editing context in that order, and registers the record.
 * Callers get bare pointers to contexts, which the record owns. Adding or removing an aimed name
 * writes the list to the user defaults at once, and sharedManager reads it back when it makes the
 * instance.
 */
#include "Appterra/Databases/SRDatabasesManager.h"

#include "Appterra/Connections/FBConnectionController.h"
#include "Appterra/Databases/FBDatabaseController.h"
#include "Appterra/Databases/SRHostManager.h"
#include "Baserik/Logging/SRLog.h"
#include "Entavo/Adaptors/OVHostManager.h"
#include "Entavo/DatabaseContexts/OVDatabaseEditingContext.h"
#include "Entavo/EditingContexts/OVEditingContext.h"
#include "Entavo/MetaObjects/TXDatabase.h"
#include "Entavo/Model/OVAttribute.h"
#include "Entavo/Model/OVEntity.h"
#include "Entavo/Model/OVModel.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Defaults/UserDefaults.h"
#include "Platform/Core/Files/FileManager.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Threads/MainThread.h"
#include "Platform/Core/Values/Null.h"

DEFINE_CLASS(SRDatabaseConnection, Object, );
DEFINE_CLASS(SRDatabasesManager, Object,
    c.method("monitoredHosts", &SRDatabasesManager::monitoredHosts);
    c.method("fullyQualifiedAimedDatabaseNames", &SRDatabasesManager::fullyQualifiedAimedDatabaseNames););

namespace {

const String& aimedDatabasesKey()
{
    static const Ref<String> key = "AimedDatabases"_s;
    return *key;
}

} // namespace

SRDatabaseConnection::SRDatabaseConnection() = default;

SRDatabaseConnection::~SRDatabaseConnection()
{
    // The editing context goes first, while the connection whose model it works on is still there.
    // Both pointers are null in a record whose init method failed.
    if (editingContext_)
        editingContext_->shutdown();
    // The database controller holds its connections: leaving it ends the cycle.
    if (connectionController_)
        connectionController_->shutdown();
}

bool SRDatabaseConnection::initWithDatabaseController(FBDatabaseController* databaseController,
    FBConnectionController* connectionController, OVEditingContext* editingContext)
{
    if (!databaseController || !connectionController || !editingContext)
        return false;
    databaseController_ = databaseController;
    connectionController_ = connectionController;
    editingContext_ = editingContext;
    return true;
}

bool SRDatabaseConnection::initWithTXDatabase(OVObject& row)
{
    auto* entity = row.entity();
    if (!entity)
        return false;
    auto dictionary = MutableDictionary::dictionary();
    auto primaryKeyName = entity->primaryKeyAttributeName();
    for (const auto& attribute : entity->attributes()) {
        const auto& name = attribute->name();
        // Keys, name and identification describe the row itself, not how to connect. The rest is
        // stored under its attribute name: a row with only pathToDatabase set besides these gives
        // a dictionary with that one entry.
        if (attribute->isForeignKey() || ::isEqual(name.get(), primaryKeyName.get()) || name->utf8() == "name" || name->utf8() == "identification")
            continue;
        // Were a Null object stored, the later test for a missing userName would take it for a
        // user name and copy no credentials.
        if (auto value = row.valueForKey(*name); value && !Null::isNull(value.get()))
            dictionary->setObjectForKey(value.get(), *name);
    }
    return initWithSQLiteConnectionDic(*dictionary, row.editingContext());
}

bool SRDatabaseConnection::initWithSQLiteConnectionDic(MutableDictionary& dictionary, OVEditingContext* namingContext)
{
    // Writes into the caller's dictionary and replaces any adaptorName it came with.
    dictionary.setObjectForKey("SQLite"_s.get(), "adaptorName");
    // A missing file is not made: a log-on would bring up an empty database in its place.
    auto* path = as<String>(dictionary.objectForKey("pathToDatabase"));
    // A dictionary with no path, or an empty one, passes this test; only a named file that is
    // absent is refused here.
    if (path && path->length() && !FileManager::defaultManager().fileExistsAtPath(*path)) {
        SRLog("The database file %@ does not exist", path);
        return false;
    }
    // The rows carry no credentials, and the adaptors let nobody in without a known user: the
    // database is opened by the user of the database that names it.
    auto* rowModel = namingContext ? namingContext->model() : nullptr;
    // A user name already in the dictionary blocks all three copies. Otherwise a key that the
    // row's database lacks leaves the dictionary's own entry in place.
    if (rowModel && rowModel->connectionDictionary() && !dictionary.objectForKey("userName")) {
        for (const char* key : {"userName", "password", "databasePassword"}) {
            if (auto* value = rowModel->connectionDictionary()->objectForKey(key))
                dictionary.setObjectForKey(value, key);
        }
    }

    auto databaseController = make<FBDatabaseController>();
    databaseController->initWithConnectionDic(dictionary, false);
    auto connectionController = databaseController->newConnectionControllerOfClassNamed(*"FBConnectionController"_s);
    if (!connectionController)
        return false;
    auto* model = connectionController->fbmodel();
    auto context = make<OVDatabaseEditingContext>();
    // The record does not own the connection controller yet, so its destructor would not shut it
    // down; the failing exits from here on do it themselves.
    if (!model) {
        connectionController->shutdown();
        return false;
    }
    // When a row read through this context names a further database, this dictionary is where that
    // database's user name and passwords are looked up.
    model->setConnectionDictionary(connectionController->connectionDictionary());
    if (!context->initWithModel(model, true)) {
        connectionController->shutdown();
        return false;
    }
    if (model->entityNamed(*"TXDatabase"_s))
        TXDatabase::rootDatabaseWithEditingContext(*context);
    // The members are set only once the steps above have succeeded, so a failed call leaves them
    // as they were.
    databaseController_ = databaseController;
    connectionController_ = connectionController;
    editingContext_ = context;
    return true;
}

SRDatabasesManager& SRDatabasesManager::sharedManager()
{
    assertMainThread();
    // Keeps its creator's reference for the life of the process.
    static SRDatabasesManager* shared = [] {
        auto* created = new SRDatabasesManager();
        created->readAimedDatabasesFromDefaults();
        return created;
    }();
    return *shared;
}

SRDatabasesManager::SRDatabasesManager()
    : monitoredHostsDic_(MutableDictionary::dictionary())
    , fullyQualifiedAimedDatabaseNames_(MutableArray::array())
    , sharedDatabaseConnectionDic_(MutableDictionary::dictionary())
{
}

SRDatabasesManager::~SRDatabasesManager() = default;

void SRDatabasesManager::registerDatabaseConnection(SRDatabaseConnection& connection, const String& uniqueIdent)
{
    // Replacing a record drops the dictionary's reference to the old one. If that was the last,
    // its destructor shuts the editing context down, so pointers handed out for it must no longer
    // be in use.
    sharedDatabaseConnectionDic_->setObjectForKey(&connection, uniqueIdent);
}

OVEditingContext* SRDatabasesManager::sharedEditingContextForUniqueIdent(const String* uniqueIdent) const
{
    auto* connection = uniqueIdent ? as<SRDatabaseConnection>(sharedDatabaseConnectionDic_->objectForKey(*uniqueIdent)) : nullptr;
    return connection ? connection->editingContext() : nullptr;
}

Ref<SRHostManager> SRDatabasesManager::makeHostManager(const String& host)
{
    auto manager = make<SRHostManager>();
    return manager->initWithHost(host) ? manager : nullptr;
}

OVEditingContext* SRDatabasesManager::sharedEditingContextForTXDatabase(OVObject* row)
{
    auto identification = row ? Ref<String>(as<String>(row->valueForKey("identification"_key).get())) : nullptr;
    // Without an identification there is no key to share a context under, so nothing is opened.
    if (!identification || !identification->length())
        return nullptr;
    if (auto* registered = sharedEditingContextForUniqueIdent(identification.get()))
        return registered;
    auto record = make<SRDatabaseConnection>();
    if (!record->initWithTXDatabase(*row))
        return nullptr;
    // Registering keeps the record alive past this method, and with it the editing context
    // returned below.
    registerDatabaseConnection(*record, *identification);
    return record->editingContext();
}

void SRDatabasesManager::addMonitoredHost(const String& host)
{
    if (host.length() == 0 || monitoredHostsDic_->objectForKey(host))
        return;
    // A host that cannot be reached leaves no entry, so the next request for it tries again.
    if (auto manager = makeHostManager(host))
        monitoredHostsDic_->setObjectForKey(manager.get(), host);
}

void SRDatabasesManager::removeMonitoredHost(const String& host) { monitoredHostsDic_->removeObjectForKey(host); }

Ref<Array> SRDatabasesManager::monitoredHosts() const { return monitoredHostsDic_->allKeys(); }

SRHostManager* SRDatabasesManager::hostManagerForHost(const String& host)
{
    addMonitoredHost(host);
    // addMonitoredHost reports no result, so the lookup decides: an empty or unreachable host has
    // no entry and gives nil.
    return as<SRHostManager>(monitoredHostsDic_->objectForKey(host));
}

Ref<Array> SRDatabasesManager::availableQualifiedDatabaseNamesOnHost(const String& host) const
{
    auto* manager = as<SRHostManager>(monitoredHostsDic_->objectForKey(host));
    return manager ? manager->availableQualifiedDatabaseNames() : nullptr;
}

Ref<String> SRDatabasesManager::addAimedQualifiedDatabaseName(const String& qualifiedName, const String& host)
{
    auto fullyQualified = OVHostManager::fullyQualifiedDatabaseNameFromDatabase(qualifiedName, host);
    // The host is part of the compared name, so "[SQLite]::shop@alpha" and "[SQLite]::shop@beta"
    // are two entries.
    if (!fullyQualifiedAimedDatabaseNames_->containsObject(fullyQualified.get()))
        fullyQualifiedAimedDatabaseNames_->addObject(fullyQualified.get());
    writeAimedDatabasesToDefaults();
    return fullyQualified;
}

void SRDatabasesManager::removeAimedQualifiedDatabaseName(const String& qualifiedName, const String& host)
{
    fullyQualifiedAimedDatabaseNames_->removeObject(OVHostManager::fullyQualifiedDatabaseNameFromDatabase(qualifiedName, host).get());
    writeAimedDatabasesToDefaults();
}

// Hands out a copy, so neither callers nor the user defaults hold the list that later add and
// remove calls change.
Ref<Array> SRDatabasesManager::fullyQualifiedAimedDatabaseNames() const { return as<Array>(fullyQualifiedAimedDatabaseNames_->copy()); }

void SRDatabasesManager::writeAimedDatabasesToDefaults() const
{
    UserDefaults::standardUserDefaults().setObjectForKey(fullyQualifiedAimedDatabaseNames().get(), aimedDatabasesKey());
}

void SRDatabasesManager::readAimedDatabasesFromDefaults()
{
    auto* stored = as<Array>(UserDefaults::standardUserDefaults().objectForKey(aimedDatabasesKey()).get());
    // Without a stored array the current list stays. The mutable copy gives the manager a list of
    // its own to change.
    if (stored)
        fullyQualifiedAimedDatabaseNames_ = as<MutableArray>(stored->mutableCopy());
}
