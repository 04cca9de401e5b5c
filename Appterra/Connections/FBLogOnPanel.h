#pragma once

#include "Platform/Core/Values/String.h"

// The log-on panel as the kit's controllers without windows see it: it is preset with where the
// database is, run modally, and then read. The desktop library installs the process's one panel
// with setLogOnPanel; without one (a tool, a server) nobody is asked and every run is cancelled.
//
// A class adopts the protocol by deriving from it next to Object and registering it with
// `c.adopts<FBLogOnPanel>()` in its DEFINE_CLASS.
class FBLogOnPanel {
public:
    virtual ~FBLogOnPanel() = default;

    // setHost:database:port: — empties the preset, then keeps each non-nil argument.
    virtual void setHostDatabasePort(Object* host, Object* database, Object* port) {}
    virtual void setAdaptorName(String* adaptorName) {}
    virtual void setFilesystemPath(String* path) {}
    virtual void setForcedUser(String* user) {}
    // The user the panel offers when it remembers none.
    virtual void setDefaultUser(String* user) {}
    // Fills the fields from the preset and the remembered answers.
    virtual void seedFieldsWithValues() {}
    // YES when the user confirmed.
    virtual bool runModal() { return false; }
    // The user name in upper case.
    virtual Ref<String> username() { return nullptr; }
    virtual Ref<String> password() { return nullptr; }
    virtual Ref<String> databasePassword() { return nullptr; }

    template <class Builder>
    static void registerSelectors(Builder& c)
    {
        c.method("setHost:database:port:", &FBLogOnPanel::setHostDatabasePort);
        c.method("setAdaptorName:", &FBLogOnPanel::setAdaptorName);
        c.method("setFilesystemPath:", &FBLogOnPanel::setFilesystemPath);
        c.method("setForcedUser:", &FBLogOnPanel::setForcedUser);
        c.method("setDefaultUser:", &FBLogOnPanel::setDefaultUser);
        c.method("seedFieldsWithValues", &FBLogOnPanel::seedFieldsWithValues);
        c.method("runModal", &FBLogOnPanel::runModal);
        c.method("username", &FBLogOnPanel::username);
        c.method("password", &FBLogOnPanel::password);
        c.method("databasePassword", &FBLogOnPanel::databasePassword);
    }
};

// Installs the panel (an object adopting FBLogOnPanel; another object is refused with a log line;
// nil removes it).
void setLogOnPanel(Object* panel);
// The installed panel; nil when there is none.
FBLogOnPanel* logOnPanel();
