/*
 * Keeps the list of monitored databases, grouped by host, with one FBHostController per host name
 * in a shared dictionary. Calls that need a host go through hostController, which finds or creates
 * its record, and the record does the work for its databases. Most changes schedule
 * notifyObservers, which saves the list to the user defaults and then posts the change
 * notification. The list is read back from the defaults when the shared manager is first asked
 * for, on the main thread.
 */
#include "Appterra/Desktop/Monitor/FBDatabasesManager.h"

#include "Appterra/Desktop/Monitor/FBHostController.h"
#include "Entavo/Adaptors/OVHostManager.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Defaults/UserDefaults.h"
#include "Platform/Core/Notifications/NotificationCenter.h"
#include "Platform/Core/RunLoop/DelayedPerforming.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Threads/MainThread.h"
#include "Platform/Core/Values/String.h"

DEFINE_NOTIFICATION_NAME(FBMMonitoredDatabasesChangedNotification);

// The method is registered under its name because scheduleNotification refers to it by selector.
DEFINE_CLASS(FBDatabasesManager, Object, c.method("notifyObservers", &FBDatabasesManager::notifyObservers););

namespace {

const String& monitoredDatabasesKey()
{
    static const Ref<String> key = "MonitoredDatabases"_s;
    return *key;
}

} // namespace

FBDatabasesManager& FBDatabasesManager::sharedManager()
{
    assertMainThread();
    // Keeps its creator's reference for the life of the process.
    static FBDatabasesManager* shared = [] {
        auto* manager = new FBDatabasesManager();
        // Runs inside the initialiser of the static, so callers receive the manager with its
        // stored databases already restored.
        manager->readMonitoredDatabasesFromDefaults();
        return manager;
    }();
    return *shared;
}

FBDatabasesManager::FBDatabasesManager() : hostControllerDic_(MutableDictionary::dictionary()) {}

// A scheduled notifyObservers must not reach a destroyed manager.
FBDatabasesManager::~FBDatabasesManager() { cancelPreviousPerformRequestsWithTarget(*this); }

// Finds the record of a host or creates it, so a mere question about a new host can add an entry.
// The pointer is borrowed: the dictionary owns the record, and removeMonitoredHost can end its
// life.
FBHostController* FBDatabasesManager::hostController(const String& host)
{
    if (auto* known = as<FBHostController>(hostControllerDic_->objectForKey(host)))
        return known;
    auto created = make<FBHostController>();
    // The record enters the dictionary after its initialisation has succeeded, so a host that
    // fails leaves no entry and is tried afresh next time.
    if (!created->initWithHost(host))
        return nullptr;
    hostControllerDic_->setObjectForKey(created.get(), host);
    return created.get();
}

// With a delay of 0 the call comes from the run loop once the current work has returned, so
// observers see the finished change rather than a state in between.
void FBDatabasesManager::scheduleNotification() { performSelector(*this, Selector("notifyObservers"), nullptr, 0); }

bool FBDatabasesManager::addMonitoredHost(const String& host)
{
    if (!host.length())
        return false;
    // A known host counts as success and writes nothing.
    if (hostControllerDic_->objectForKey(host))
        return true;
    if (!hostController(host))
        return false;
    // Saves at once instead of scheduling, so this method itself posts no change notification.
    writeMonitoredDatabasesToDefaults();
    return true;
}

void FBDatabasesManager::removeMonitoredHost(const String& host)
{
    hostControllerDic_->removeObjectForKey(host);
    scheduleNotification();
}

Ref<Array> FBDatabasesManager::monitoredHosts() const
{
    // The dictionary promises no order of its keys, so they are sorted to give a stable list.
    return hostControllerDic_->allKeys()->sortedArrayUsingComparator(
        [](Object* left, Object* right) { return as<String>(left)->compare(*as<String>(right)); });
}

bool FBDatabasesManager::addMonitoredDatabase(const String& database, const String& host, Object* options, const String* adaptorName)
{
    FBHostController* record = hostController(host);
    if (!record)
        return false;
    record->addMonitoredDatabase(database, options, adaptorName);
    scheduleNotification();
    return true;
}

// Adds several databases of one host and answers the name of the last one, with its adaptor in
// adaptorName. An empty array gives nil and sets the adaptor to nil.
Ref<String> FBDatabasesManager::addMonitoredDatabases(const Array& qualifiedNames, const String& host, Ref<String>* adaptorName)
{
    Ref<String> database;
    Ref<String> adaptor;
    for (const auto& name : qualifiedNames.elements()) {
        auto* qualifiedName = as<String>(name.get());
        if (!qualifiedName)
            return nullptr;
        OVHostManager::databaseName(&database, &adaptor, *qualifiedName);
        // The first failure ends the loop, but nothing is undone: if the second of three names
        // fails, the first stays monitored, the third is not tried and adaptorName is left
        // untouched.
        if (!database || !addMonitoredDatabase(*database, host, nullptr, adaptor.get()))
            return nullptr;
    }
    if (adaptorName)
        *adaptorName = adaptor;
    return database;
}

void FBDatabasesManager::removeMonitoredDatabase(const String& database, const String* adaptorName, const String& host)
{
    if (FBHostController* record = hostController(host))
        record->removeMonitoredDatabase(database, adaptorName);
    scheduleNotification();
}

Ref<Array> FBDatabasesManager::monitoredDatabasesOnHost(const String& host) const
{
    // Looks in the dictionary directly instead of through hostController, so asking about an
    // unknown host creates no record and gives nil.
    auto* record = as<FBHostController>(hostControllerDic_->objectForKey(host));
    return record ? record->monitoredDatabases() : nullptr;
}

Ref<Array> FBDatabasesManager::databaseControllers() const
{
    auto controllers = MutableArray::array();
    for (const auto& [host, record] : *hostControllerDic_)
        controllers->addObjectsFromArray(*as<FBHostController>(record.get())->databaseControllers());
    return controllers;
}

FBDatabaseController* FBDatabasesManager::databaseControllerForDatabase(const String& database, const String& host, const String* adaptorName)
{
    // Asking for a controller also puts the database under monitoring and schedules a
    // notification. The host's record exists after this succeeds, which is why the next line uses
    // it without a test.
    if (!addMonitoredDatabase(database, host, nullptr, adaptorName))
        return nullptr;
    return hostController(host)->databaseControllerForDatabaseNamed(database, adaptorName);
}

void FBDatabasesManager::createDatabase(const String& database, const String& host, Object* options, const String* adaptorName)
{
    FBHostController* record = hostController(host);
    if (!record)
        return;
    // The creation itself is left to the host's record; the notification is scheduled without
    // looking at its outcome.
    record->createDatabase(database, options, adaptorName);
    scheduleNotification();
}

Ref<Array> FBDatabasesManager::availableDatabasesOnHost(const String& host, bool showAll)
{
    FBHostController* record = hostController(host);
    // A host whose record cannot be initialised gives an empty array, so callers can loop over the
    // result without a nil test.
    if (!record)
        return Array::array();
    auto names = showAll ? record->allAvailableDatabases() : record->availableDatabases();
    return names->sortedArrayUsingComparator([](Object* left, Object* right) { return as<String>(left)->compare(*as<String>(right)); });
}

Ref<Array> FBDatabasesManager::availableDatabaseDicsOnHost(const String& host, bool showAll)
{
    FBHostController* record = hostController(host);
    if (!record)
        return Array::array();
    // Unlike the plain names above, the dictionaries keep the order in which the record delivers
    // them.
    return showAll ? record->allAvailableDatabaseDics() : record->availableDatabaseDics();
}

void FBDatabasesManager::notifyObservers()
{
    // Saves before posting, so an observer that reads the defaults finds the new list.
    writeMonitoredDatabasesToDefaults();
    NotificationCenter::defaultCenter().postNotificationName(FBMMonitoredDatabasesChangedNotification, this);
}

void FBDatabasesManager::writeMonitoredDatabasesToDefaults()
{
    // The stored dictionary is built from nothing each time and replaces the old value as a whole,
    // which is how removed hosts and databases disappear from the defaults.
    auto stored = MutableDictionary::dictionary();
    for (const auto& [host, record] : *hostControllerDic_)
        stored->setObjectForKey(as<FBHostController>(record.get())->monitoredDatabases().get(), *host);
    UserDefaults::standardUserDefaults().setObjectForKey(stored.get(), monitoredDatabasesKey());
}

void FBDatabasesManager::readMonitoredDatabasesFromDefaults()
{
    Ref<Object> value = UserDefaults::standardUserDefaults().objectForKey(monitoredDatabasesKey());
    // A missing entry or one of another type leaves the manager empty; value keeps the object
    // alive while stored points to it.
    auto* stored = as<Dictionary>(value.get());
    if (!stored)
        return;
    for (const auto& [host, databases] : *stored) {
        auto* hostName = as<String>(host.get());
        auto* names = as<Array>(databases.get());
        // A host whose databases were all removed restores nothing and stops nothing.
        if (!hostName || !names || names->isEmpty())
            continue;
        // Restoring uses the same path as adding, so it also schedules notifyObservers, which
        // writes the restored list back.
        if (!addMonitoredDatabases(*names, *hostName, nullptr))
            return;
    }
}
