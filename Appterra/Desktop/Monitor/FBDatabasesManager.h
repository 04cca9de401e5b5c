#pragma once

#include "Platform/Core/Notifications/NotificationName.h"
#include "Platform/Core/Runtime/Class.h"

class Array;
class FBDatabaseController;
class FBHostController;
class MutableDictionary;
class String;

// Posted with the monitor after the list of monitored databases changed.
DECLARE_NOTIFICATION_NAME(FBMMonitoredDatabasesChangedNotification);

// The databases the user watches, grouped by host (FBHostController) and kept in the user default
// "MonitoredDatabases" (host → sorted qualified names). Changes are announced on the next pass of
// the event loop. Main thread only.
class FBDatabasesManager : public Object {
    OBJECT_CLASS(FBDatabasesManager)
public:
    // Made on first use from the defaults.
    static FBDatabasesManager& sharedManager();
    FBDatabasesManager();
    ~FBDatabasesManager() override;

    // NO for an empty name or a host that cannot be reached; writes the defaults, announces nothing.
    bool addMonitoredHost(const String& host);
    void removeMonitoredHost(const String& host);
    Ref<Array> monitoredHosts() const;
    bool addMonitoredDatabase(const String& database, const String& host, Object* options, const String* adaptorName);
    // The qualified names added to the host; answers the last database name and, through
    // adaptorName, its adaptor; nil at the first that fails and for an empty list.
    Ref<String> addMonitoredDatabases(const Array& qualifiedNames, const String& host, Ref<String>* adaptorName);
    void removeMonitoredDatabase(const String& database, const String* adaptorName, const String& host);
    // nil for a host that is not monitored.
    Ref<Array> monitoredDatabasesOnHost(const String& host) const;
    Ref<Array> databaseControllers() const;
    FBDatabaseController* databaseControllerForDatabase(const String& database, const String& host, const String* adaptorName);
    void createDatabase(const String& database, const String& host, Object* options, const String* adaptorName);
    Ref<Array> availableDatabasesOnHost(const String& host, bool showAll);
    Ref<Array> availableDatabaseDicsOnHost(const String& host, bool showAll);

    // Writes the defaults and posts FBMMonitoredDatabasesChangedNotification.
    void notifyObservers();
    void writeMonitoredDatabasesToDefaults();
    // Restores the hosts of the defaults in their order, up to the first that restores nothing (a
    // host without databases).
    void readMonitoredDatabasesFromDefaults();

private:
    // The host's record, made when missing; nil when it cannot be made.
    FBHostController* hostController(const String& host);
    void scheduleNotification();

    Ref<MutableDictionary> hostControllerDic_;
};
