#pragma once

#include "Platform/Core/Runtime/Class.h"

class Dictionary;
class ObjectBrowserController;
class OVDatabaseConnection;
class OVEditingContext;

// An extra database connection of the application beside (or instead of) the log-on's own,
// made by SRApplicationController::createConnectionForDatabaseController. Owns its connection and
// the desktop of its database, when it has one.
class SRApplicationConnection : public Object {
    OBJECT_CLASS(SRApplicationConnection)
public:
    SRApplicationConnection();
    ~SRApplicationConnection() override;

    // A connection without schema update; nil when it cannot be made.
    static Ref<SRApplicationConnection> initWithConnectionDictionary(const Dictionary& connectionDictionary);
    // The connection's editing context; nil when not connected.
    OVEditingContext* editingContext() const;
    // Opens a desktop of its own over the connection's context (once); nil when none can be made.
    ObjectBrowserController* openObjectBrowser();
    ObjectBrowserController* objectBrowserController() const { return objectBrowserController_.get(); }

private:
    Ref<OVDatabaseConnection> databaseConnection_;
    Ref<ObjectBrowserController> objectBrowserController_;
};
