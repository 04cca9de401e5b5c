#pragma once

#include "Appterra/Databases/FBDatabaseController.h"

// One row of the databases overview: a database named by its fully qualified name
// ("[<adaptor>]::<database>@<host>"). As a row it answers only "hostName", "databaseName",
// "adaptorName", "qualifiedDatabaseName" and "state" (the status light), nil for any other key.
// Its host manager is the shared databases manager's for the host, so all rows of a host share
// one way to it. Main thread only.
class SRDatabaseController : public FBDatabaseController {
    OBJECT_CLASS(SRDatabaseController)
public:
    SRDatabaseController();
    ~SRDatabaseController() override;

    // Splits the name into host, database and adaptor; the database is not created. A name
    // without host leaves the status unasked.
    void initWithFullyQualifiedDatabaseName(const String& fullyQualifiedName);
    // Asks the host for the status again; nothing without a host.
    void validateState();

protected:
    Ref<Object> ownValueForKey(const String& key) override;
    Ref<SRHostManager> makeHostManager(const String& host) override;
};
