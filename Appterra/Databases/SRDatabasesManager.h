#pragma once

#include "Platform/Core/Runtime/Class.h"
#include "Platform/Core/Values/String.h"

class Array;
class FBConnectionController;
class FBDatabaseController;
class MutableArray;
class MutableDictionary;
class OVEditingContext;
class OVObject;
class SRHostManager;

// One shared connection of the process to a database: its database controller, connection
// controller and editing context, all owned. When the record goes, the editing context is shut
// down and the connection leaves its database controller.
class SRDatabaseConnection : public Object {
    OBJECT_CLASS(SRDatabaseConnection)
public:
    SRDatabaseConnection();
    ~SRDatabaseConnection() override;

    // initWithDatabaseController:connectionController:editingContext: — NO unless all three are
    // given.
    bool initWithDatabaseController(FBDatabaseController* databaseController, FBConnectionController* connectionController,
        OVEditingContext* editingContext);
    // initWithTXDatabase: — the SQLite database a "TXDatabase" row describes: its stored values
    // but the keys, "name" and "identification" make the connection dictionary, with the user
    // name and passwords of the row's own database when the row names no user; the editing
    // context works on the connection's object model.
    // The database is not created when it is missing. NO when any step fails.
    bool initWithTXDatabase(OVObject& row);
    // The SQLite database file of the dictionary ("pathToDatabase"), opened as initWithTXDatabase
    // opens a row's, by the user of the naming context's database when the dictionary names none.
    bool initWithSQLiteConnectionDic(MutableDictionary& dictionary, OVEditingContext* namingContext);
    FBDatabaseController* databaseController() const { return databaseController_.get(); }
    OVEditingContext* editingContext() const { return editingContext_.get(); }

private:
    Ref<FBDatabaseController> databaseController_;
    Ref<FBConnectionController> connectionController_;
    Ref<OVEditingContext> editingContext_;
};

// The process's shared connections, one per database by its unique identification; the watched
// hosts with their host managers; and the aimed databases (fully qualified names
// "[<adaptor>]::<database>@<host>", mirrored in the user default "AimedDatabases"). Main thread
// only.
class SRDatabasesManager : public Object {
    OBJECT_CLASS(SRDatabasesManager)
public:
    // Made on first use; reads the aimed databases from the defaults then.
    static SRDatabasesManager& sharedManager();
    SRDatabasesManager();
    ~SRDatabasesManager() override;

    // Replaces an earlier record of the identification.
    void registerDatabaseConnection(SRDatabaseConnection& connection, const String& uniqueIdent);
    // The editing context registered under the identification; never makes one.
    OVEditingContext* sharedEditingContextForUniqueIdent(const String* uniqueIdent) const;
    // The editing context shared for the row's "identification": the one registered, else one
    // opened on the database the row describes and registered; nil (nothing registered) without
    // an identification or when it cannot be opened.
    OVEditingContext* sharedEditingContextForTXDatabase(OVObject* row);

    // An empty name or a host watched already changes nothing; a host that cannot be reached is
    // not added.
    void addMonitoredHost(const String& host);
    void removeMonitoredHost(const String& host);
    Ref<Array> monitoredHosts() const;
    // Watches the host first when it is not watched; nil when it cannot be reached.
    SRHostManager* hostManagerForHost(const String& host);
    // nil for a host that is not watched.
    Ref<Array> availableQualifiedDatabaseNamesOnHost(const String& host) const;

    // Appends the fully qualified name once and writes the defaults; answers the name.
    Ref<String> addAimedQualifiedDatabaseName(const String& qualifiedName, const String& host);
    void removeAimedQualifiedDatabaseName(const String& qualifiedName, const String& host);
    Ref<Array> fullyQualifiedAimedDatabaseNames() const;
    void writeAimedDatabasesToDefaults() const;
    // Replaces the list by the default's array when the default is set.
    void readAimedDatabasesFromDefaults();

protected:
    // The host manager for a host; nil when it cannot be reached.
    virtual Ref<SRHostManager> makeHostManager(const String& host);

private:
    Ref<MutableDictionary> monitoredHostsDic_;
    Ref<MutableArray> fullyQualifiedAimedDatabaseNames_;
    Ref<MutableDictionary> sharedDatabaseConnectionDic_;
};
