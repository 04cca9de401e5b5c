#pragma once

#include "Platform/Core/Runtime/Class.h"

class Array;
class FBDatabaseController;
class MutableDictionary;
class OVHostManager;
class String;

// One monitored host: a database controller per monitored database, keyed by its qualified name
// "[<adaptor>]::<database>" (a database without adaptor name counts as a FrontBase database), and
// the databases the local machine's host channels offer. The exec passwords asked for are kept per
// host in memory for the process, never stored. Main thread only.
class FBHostController : public Object {
    OBJECT_CLASS(FBHostController)
public:
    FBHostController();
    ~FBHostController() override;

    // NO, with message 7 of "Appterra" output, when no host manager can be made.
    bool initWithHost(const String& host);
    const Ref<String>& hostname() const { return hostname_; }

    // A database already monitored changes nothing.
    void addMonitoredDatabase(const String& database, Object* options, const String* adaptorName);
    // The same; a database already monitored is logged.
    void createDatabase(const String& database, Object* options, const String* adaptorName);
    void removeMonitoredDatabase(const String& database, const String* adaptorName);
    // The qualified names of the monitored databases, sorted.
    Ref<Array> monitoredDatabases() const;
    Ref<Array> databaseControllers() const;
    FBDatabaseController* databaseControllerForDatabaseNamed(const String& database, const String* adaptorName) const;
    Ref<Array> allAvailableDatabases() const;
    Ref<Array> allAvailableDatabaseDics() const;
    // Those not monitored yet.
    Ref<Array> availableDatabases() const;
    Ref<Array> availableDatabaseDics() const;

    // The exec password of the host: the one given before, else the exec-password panel asks (an
    // empty answer counts); nil when cancelled.
    static Ref<String> passwordForHost(const String* host);
    static void removePasswordForHost(const String& host);

private:
    void addDatabase(const String& database, Object* options, const String* adaptorName, bool create);

    Ref<String> hostname_;
    Ref<MutableDictionary> databaseControllerDic_;
    Ref<OVHostManager> hostManager_;
};
