#include "Appterra/Databases/SRDatabasesManager.h"

#include "Appterra/Connections/FBConnectionController.h"
#include "Appterra/Databases/FBDatabaseController.h"
#include "Appterra/Databases/SRHostManager.h"
#include "Entavo/Adaptors/OVHostManager.h"
#include "Entavo/EditingContexts/OVEditingContext.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Defaults/UserDefaults.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Threads/MainThread.h"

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
    if (editingContext_)
        editingContext_->shutdown();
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

void SRDatabasesManager::addMonitoredHost(const String& host)
{
    if (host.length() == 0 || monitoredHostsDic_->objectForKey(host))
        return;
    if (auto manager = makeHostManager(host))
        monitoredHostsDic_->setObjectForKey(manager.get(), host);
}

void SRDatabasesManager::removeMonitoredHost(const String& host) { monitoredHostsDic_->removeObjectForKey(host); }

Ref<Array> SRDatabasesManager::monitoredHosts() const { return monitoredHostsDic_->allKeys(); }

SRHostManager* SRDatabasesManager::hostManagerForHost(const String& host)
{
    addMonitoredHost(host);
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

Ref<Array> SRDatabasesManager::fullyQualifiedAimedDatabaseNames() const { return as<Array>(fullyQualifiedAimedDatabaseNames_->copy()); }

void SRDatabasesManager::writeAimedDatabasesToDefaults() const
{
    UserDefaults::standardUserDefaults().setObjectForKey(fullyQualifiedAimedDatabaseNames().get(), aimedDatabasesKey());
}

void SRDatabasesManager::readAimedDatabasesFromDefaults()
{
    auto* stored = as<Array>(UserDefaults::standardUserDefaults().objectForKey(aimedDatabasesKey()).get());
    if (stored)
        fullyQualifiedAimedDatabaseNames_ = as<MutableArray>(stored->mutableCopy());
}
