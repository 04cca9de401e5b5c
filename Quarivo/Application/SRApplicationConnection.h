#pragma once

#include "Platform/Core/Runtime/Class.h"

class Dictionary;
class OVDatabaseConnection;
class OVEditingContext;

// An extra database connection of the application beside (or instead of) the log-on's own,
// made by SRApplicationController::createConnectionForDatabaseController. Owns its connection.
class SRApplicationConnection : public Object {
    OBJECT_CLASS(SRApplicationConnection)
public:
    SRApplicationConnection();
    ~SRApplicationConnection() override;

    // A connection without schema update; nil when it cannot be made.
    static Ref<SRApplicationConnection> initWithConnectionDictionary(const Dictionary& connectionDictionary);
    // The connection's editing context; nil when not connected.
    OVEditingContext* editingContext() const;

private:
    Ref<OVDatabaseConnection> databaseConnection_;
};
