#pragma once

#include "Platform/Core/Runtime/Class.h"
#include "Platform/Core/Values/String.h"

class Array;
class FBDatabaseController;
class MutableDictionary;
class OVHostManager;

// One monitored host: a database controller per monitored database, under its qualified name
// "[<adaptor>]::<database>", and the databases of the local machine's host channels to choose
// from. The exec passwords asked for per host are kept for the whole process, in memory only.
// Main thread only.
class FBHostController : public Object {
    OBJECT_CLASS(FBHostController)
public:
    FBHostController();
    ~FBHostController() override;

    // initWithHost: — keeps the name and makes the object framework's host manager.
    bool initWithHost(const String& host);
    const Ref<String>& hostname() const { return hostname_; }

    // A known database changes nothing; a database controller that cannot be made is not kept.
    void addMonitoredDatabase(const String& database, Object* options, const String* adaptorName);
    // The same, logging "We already have <key>" for a known one. Nothing is made on the server.
    void createDatabase(const String& database, Object* options, const String* adaptorName);
    // Releases the database controller; shuts nothing down.
    void removeMonitoredDatabase(const String& database, const String* adaptorName);
    // The qualified names of the database controllers with a database name (the bare name
    // without an adaptor name), sorted.
    Ref<Array> monitoredDatabases() const;
    Ref<Array> databaseControllers() const;
    FBDatabaseController* databaseControllerForDatabaseNamed(const String& database, const String* adaptorName) const;

    Ref<Array> allAvailableDatabases() const;
    Ref<Array> allAvailableDatabaseDics() const;
    // The available ones that are not monitored.
    Ref<Array> availableDatabases() const;
    Ref<Array> availableDatabaseDics() const;

    // The exec password of the host: the one given before, else the one the exec-password panel
    // is confirmed with (even empty); nil when cancelled, without a panel or without a host.
    static Ref<String> passwordForHost(const String* host);
    static void removePasswordForHost(const String& host);

private:
    void addDatabase(const String& database, Object* options, const String* adaptorName, bool createIfNotExisting);

    Ref<String> hostname_;
    Ref<MutableDictionary> databaseControllerDic_;
    Ref<OVHostManager> hostManager_;
};
