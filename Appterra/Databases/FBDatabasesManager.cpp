/*
 * Keeps a dictionary of host records, keyed by host name, and passes database work on to the
 * record of the host concerned. Methods that need a record get it through
 * hostControllerAddingIfMissing, so even asking a host for its available databases starts
 * monitoring that host. A new host is written to the user defaults at once, while changes to
 * databases and the removal of a host are written by a callback on the main run loop, which then
 * tells the observers. The shared instance is filled from the same defaults entry, through the
 * same adding methods that later calls use.
 */
#include "Appterra/Databases/FBDatabasesManager.h"

#include "Appterra/Databases/FBDatabaseController.h"
#include "Appterra/Databases/FBHostController.h"
#include "Entavo/Adaptors/OVHostManager.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Defaults/UserDefaults.h"
#include "Platform/Core/Notifications/NotificationCenter.h"
#include "Platform/Core/RunLoop/RunLoop.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Runtime/WeakRef.h"
#include "Platform/Core/Threads/MainThread.h"

#include <algorithm>

DEFINE_NOTIFICATION_NAME(FBMMonitoredDatabasesChangedNotification);

DEFINE_CLASS(FBDatabasesManager, Object,
    c.method("monitoredHosts", &FBDatabasesManager::monitoredHosts);
    c.method("databaseControllers", &FBDatabasesManager::databaseControllers);
    c.method("notifyObservers", &FBDatabasesManager::notifyObservers););

namespace {

const String& monitoredDatabasesKey()
{
    // The static reference keeps the string alive, so the plain reference returned here stays
    // valid between calls.
    static const Ref<String> key = "MonitoredDatabases"_s;
    return *key;
}

} // namespace

FBDatabasesManager& FBDatabasesManager::sharedManager()
{
    assertMainThread();
    // Keeps its creator's reference for the life of the process. Known before the defaults are
    // read: every database read posts its status, and an observer (a databases window) may ask
    // for the monitor then.
    static FBDatabasesManager* shared = nullptr;
    if (!shared) {
        // The pointer is set before the reading starts, so a nested call gets this instance,
        // holding the databases read so far, instead of making a second one.
        shared = new FBDatabasesManager();
        shared->readMonitoredDatabasesFromDefaults();
    }
    return *shared;
}

FBDatabasesManager::FBDatabasesManager() : hostControllerDic_(MutableDictionary::dictionary()) {}
FBDatabasesManager::~FBDatabasesManager() = default;

// Looks up without adding. The pointer is borrowed from the dictionary, so it must not be kept
// past removeMonitoredHost.
FBHostController* FBDatabasesManager::hostController(const String& host) const
{
    return as<FBHostController>(hostControllerDic_->objectForKey(host));
}

bool FBDatabasesManager::addMonitoredHost(const String& host)
{
    if (host.length() == 0)
        return false;
    if (hostController(host))
        return true;
    auto controller = make<FBHostController>();
    if (!controller->initWithHost(host))
        return false;
    // The record has to be in the dictionary before the write, because the write collects its
    // hosts from there.
    hostControllerDic_->setObjectForKey(controller.get(), host);
    writeMonitoredDatabasesToDefaults();
    return true;
}

FBHostController* FBDatabasesManager::hostControllerAddingIfMissing(const String& host)
{
    return addMonitoredHost(host) ? hostController(host) : nullptr;
}

void FBDatabasesManager::removeMonitoredHost(const String& host)
{
    hostControllerDic_->removeObjectForKey(host);
    scheduleNotifyObservers();
}

Ref<Array> FBDatabasesManager::monitoredHosts() const
{
    auto hosts = hostControllerDic_->allKeys()->elements();
    // Only a strictly smaller name answers true; equal names answer false, as std::sort requires
    // of its comparison.
    std::sort(hosts.begin(), hosts.end(), [](const Ref<Object>& left, const Ref<Object>& right) {
        return descriptionOf(left.get())->compare(*descriptionOf(right.get())) == ComparisonResult::Ascending;
    });
    return Array::withElements(std::move(hosts));
}

// Each successful call schedules a write and a notification, even when the host record already had
// the database.
bool FBDatabasesManager::addMonitoredDatabase(const String& database, const String& host, Object* options, const String* adaptorName)
{
    auto* controller = hostControllerAddingIfMissing(host);
    if (!controller)
        return false;
    controller->addMonitoredDatabase(database, options, adaptorName);
    scheduleNotifyObservers();
    return true;
}

// Stops at the first name that fails. With three names of which the second fails, the first stays
// monitored, the third is not tried and the answer is nil.
Ref<String> FBDatabasesManager::addMonitoredDatabases(const Array& qualifiedNames, const String& host, Ref<String>* adaptorName)
{
    Ref<String> lastDatabase;
    Ref<String> lastAdaptor;
    for (const auto& element : qualifiedNames) {
        // Declared inside the loop so that both start as nil for each name and no adaptor carries
        // over from the one before.
        Ref<String> database;
        Ref<String> adaptor;
        OVHostManager::databaseName(&database, &adaptor, *descriptionOf(element.get()));
        if (!database || !addMonitoredDatabase(*database, host, nullptr, adaptor.get()))
            return nullptr;
        lastDatabase = database;
        lastAdaptor = adaptor;
    }
    // After an empty list or a failure the caller's adaptorName keeps its old value.
    if (adaptorName && lastDatabase)
        *adaptorName = lastAdaptor;
    return lastDatabase;
}

void FBDatabasesManager::removeMonitoredDatabase(const String& database, const String* adaptorName, const String& host)
{
    if (auto* controller = hostControllerAddingIfMissing(host))
        controller->removeMonitoredDatabase(database, adaptorName);
    scheduleNotifyObservers();
}

Ref<Array> FBDatabasesManager::monitoredDatabasesOnHost(const String& host) const
{
    auto* controller = hostController(host);
    return controller ? controller->monitoredDatabases() : nullptr;
}

Ref<Array> FBDatabasesManager::databaseControllers() const
{
    Array::Elements controllers;
    const auto hosts = monitoredHosts();
    for (const auto& host : *hosts) {
        // The lookup needs no check for nil, since the host name was just taken from the same
        // dictionary.
        const auto ofHost = hostController(*descriptionOf(host.get()))->databaseControllers();
        controllers.insert(controllers.end(), ofHost->begin(), ofHost->end());
    }
    return Array::withElements(std::move(controllers));
}

// Looking up a database that is already monitored also goes through the adding path, and so
// schedules a notification too.
FBDatabaseController* FBDatabasesManager::databaseControllerForDatabase(const String& database, const String& host, const String* adaptorName)
{
    if (!addMonitoredDatabase(database, host, nullptr, adaptorName))
        return nullptr;
    return hostController(host)->databaseControllerForDatabaseNamed(database, adaptorName);
}

void FBDatabasesManager::createDatabase(const String& database, const String& host) { createDatabase(database, host, String::string().get(), nullptr); }

void FBDatabasesManager::createDatabase(const String& database, const String& host, Object* options, const String* adaptorName)
{
    auto* controller = hostControllerAddingIfMissing(host);
    if (!controller)
        return;
    controller->createDatabase(database, options, adaptorName);
    scheduleNotifyObservers();
}

Ref<Array> FBDatabasesManager::availableDatabasesOnHost(const String& host, bool showAll)
{
    auto* controller = hostControllerAddingIfMissing(host);
    if (!controller)
        return nullptr;
    // The auto variable holds a copy of the elements, so sorting leaves the host record's own
    // array as it was.
    auto names = (showAll ? controller->allAvailableDatabases() : controller->availableDatabases())->elements();
    std::sort(names.begin(), names.end(), [](const Ref<Object>& left, const Ref<Object>& right) {
        return descriptionOf(left.get())->compare(*descriptionOf(right.get())) == ComparisonResult::Ascending;
    });
    return Array::withElements(std::move(names));
}

// Unlike the names, the dictionaries keep the order in which the host record gives them.
Ref<Array> FBDatabasesManager::availableDatabaseDicsOnHost(const String& host, bool showAll)
{
    auto* controller = hostControllerAddingIfMissing(host);
    if (!controller)
        return nullptr;
    return showAll ? controller->allAvailableDatabaseDics() : controller->availableDatabaseDics();
}

// Calls are not merged: adding three databases in one go leads to three writes and three
// notifications. The weak reference lets a pending callback do nothing once the manager is gone.
void FBDatabasesManager::scheduleNotifyObservers()
{
    WeakRef<FBDatabasesManager> weakSelf(this);
    RunLoop::performOnMainThread([weakSelf] {
        if (Ref<FBDatabasesManager> manager = weakSelf.strong())
            manager->notifyObservers();
    }, false);
}

void FBDatabasesManager::notifyObservers()
{
    // Written first, so that an observer reading the defaults finds the new list.
    writeMonitoredDatabasesToDefaults();
    NotificationCenter::defaultCenter().postNotificationName(FBMMonitoredDatabasesChangedNotification, this);
}

void FBDatabasesManager::writeMonitoredDatabasesToDefaults() const
{
    // Built from nothing each time and stored whole, which is how a removed host disappears from
    // the defaults.
    auto stored = MutableDictionary::dictionary();
    const auto hosts = hostControllerDic_->allKeys();
    for (const auto& host : *hosts)
        stored->setObjectForKey(hostController(*descriptionOf(host.get()))->monitoredDatabases().get(), *descriptionOf(host.get()));
    UserDefaults::standardUserDefaults().setObjectForKey(stored.get(), monitoredDatabasesKey());
}

void FBDatabasesManager::readMonitoredDatabasesFromDefaults()
{
    // This reference keeps the dictionary that was read alive during the loop, while
    // addMonitoredHost already replaces the stored entry with the hosts known so far. The
    // callbacks scheduled for the added databases write the fuller list later.
    auto stored = UserDefaults::standardUserDefaults().objectForKey(monitoredDatabasesKey());
    auto* hosts = as<Dictionary>(stored.get());
    // A missing entry and one that is not a dictionary are treated alike: nothing is monitored.
    if (!hosts)
        return;
    const auto hostNames = hosts->allKeys();
    for (const auto& host : *hostNames) {
        auto* databases = as<Array>(hosts->objectForKey(*host));
        if (databases && databases->count())
            addMonitoredDatabases(*databases, *descriptionOf(host.get()), nullptr);
    }
}
