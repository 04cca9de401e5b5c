#pragma once

#include "Platform/Core/Notifications/NotificationName.h"
#include "Platform/Core/Runtime/Class.h"
#include "Platform/Core/Values/String.h"

class Array;
class FBDatabaseController;
class FBHostController;
class MutableDictionary;

// Posted with the monitor, in the event-loop pass after the list of monitored databases changed.
DECLARE_NOTIFICATION_NAME(FBMMonitoredDatabasesChangedNotification);

// The databases monitor: the databases the user watches, a host record (FBHostController) per
// host, kept in the user default "MonitoredDatabases" (host name to the sorted qualified names of
// its databases). Changes of the list write the defaults and post the notification in the next
// event-loop pass, once per change. Main thread only.
class FBDatabasesManager : public Object {
    OBJECT_CLASS(FBDatabasesManager)
public:
    // Made on first use; reads the defaults then.
    static FBDatabasesManager& sharedManager();
    FBDatabasesManager();
    ~FBDatabasesManager() override;

    // NO for an empty name; YES for a known host; otherwise the host record is made, kept and
    // written to the defaults. Posts nothing.
    bool addMonitoredHost(const String& host);
    void removeMonitoredHost(const String& host);
    // Sorted.
    Ref<Array> monitoredHosts() const;

    // The host's record (made when missing) adds the database; NO when there is no record.
    bool addMonitoredDatabase(const String& database, const String& host, Object* options, const String* adaptorName);
    // Adds each qualified name ("[<adaptor>]::<database>"; without "]::" a FrontBase database);
    // answers the last database name and its adaptor name, nil for an empty list or a failure.
    Ref<String> addMonitoredDatabases(const Array& qualifiedNames, const String& host, Ref<String>* adaptorName);
    void removeMonitoredDatabase(const String& database, const String* adaptorName, const String& host);
    // nil for a host without a record.
    Ref<Array> monitoredDatabasesOnHost(const String& host) const;
    Ref<Array> databaseControllers() const;
    // Monitors the database first; nil when it cannot be.
    FBDatabaseController* databaseControllerForDatabase(const String& database, const String& host, const String* adaptorName);
    // createDatabase:onHost: — the options "".
    void createDatabase(const String& database, const String& host);
    // createDatabase:onHost:withOptions:adaptorName: (the other two forms pass nil for what they
    // leave out). Adds the record; nothing is made on the server.
    void createDatabase(const String& database, const String& host, Object* options, const String* adaptorName);
    // Sorted; all databases of the host or those not monitored yet.
    Ref<Array> availableDatabasesOnHost(const String& host, bool showAll);
    Ref<Array> availableDatabaseDicsOnHost(const String& host, bool showAll);

    // Writes the defaults, then posts FBMMonitoredDatabasesChangedNotification.
    void notifyObservers();
    void writeMonitoredDatabasesToDefaults() const;
    // Monitors the databases of every host of the default; a host with an empty array (or whose
    // databases cannot be monitored) is skipped and the hosts after it are still read.
    void readMonitoredDatabasesFromDefaults();

private:
    FBHostController* hostController(const String& host) const;
    // The host's record, made when missing; nil when it cannot be made.
    FBHostController* hostControllerAddingIfMissing(const String& host);
    void scheduleNotifyObservers();

    Ref<MutableDictionary> hostControllerDic_;
};
