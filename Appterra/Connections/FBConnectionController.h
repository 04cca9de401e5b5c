#pragma once

#include "Appterra/Connections/FBWindowManagerProtocol.h"
#include "Platform/Core/Runtime/Class.h"
#include "Platform/Core/Values/String.h"

class Array;
class FBDatabaseController;
class FBMetaController;
class MutableArray;
class MutableDictionary;
class Notification;
class OBModel;
class OVModel;

// One opened connection of a user to one database: it logs on by making a meta controller, keeps
// the application's class model (read from the database or from the model cache file) and the
// object model converted from it.
//
// A tool, or a database file, logs on once with the credentials given; a desktop application asks
// with the log-on panel (FBLogOnPanel) until the log-on succeeds or the user cancels. Subclasses
// adjust it through the hooks. Holds its database controller until it is detached
// (setDatabaseController with nil) or goes. Created in two steps (initWithDatabaseController) so
// that the hooks take part.
//
// It is the window manager of the windows opened on it (window controllers adopting
// FBManagedWindowController): it holds them, and each holds it, until they are removed; shutdown
// closes them. Its own window, if it has one, asks them all before it closes and shuts the
// connection down on the next pass of the event loop. Main thread only.
class FBConnectionController : public Object, public FBWindowManagerProtocol {
    OBJECT_CLASS(FBConnectionController)
public:
    FBConnectionController();
    ~FBConnectionController() override;

    // initWithDatabaseController:username:password:databasePassword: — logs on; NO when the
    // database cannot be started, the log-on is refused (a tool) or cancelled. Without a user
    // name the credentials are those of the database controller's dictionary. A subclass that
    // makes more after the log-on overrides it and calls it first.
    virtual bool initWithDatabaseController(FBDatabaseController& databaseController, const String* username, const String* password,
        const String* databasePassword);
    // connectionWithDatabaseController: — a new connection logged on without credentials of its
    // own; nil when the log-on fails. The database controller does not keep it.
    static Ref<FBConnectionController> connectionWithDatabaseController(FBDatabaseController& databaseController);

    // Hooks.
    virtual Ref<String> forcedUser() const { return nullptr; }
    virtual Ref<String> validateLogin(const String* username) { return username ? as<String>(username->copy()) : nullptr; }
    virtual bool shouldCreateMetaController() { return true; }
    virtual Ref<String> metaControllerClassName() const { return "FBMetaController"_s; }
    virtual bool downloadModelFromDatabase() { return false; }
    virtual void setShowForms(bool showForms) {}
    virtual void showMainWin() {}

    FBDatabaseController* databaseController() const { return databaseController_.get(); }
    // Only nil: detaches the connection from its database controller. Anything else raises.
    void setDatabaseController(FBDatabaseController* databaseController);
    FBMetaController* metaController() const { return metaController_.get(); }
    OBModel& obmodel() const;
    const Ref<String>& username() const { return username_; }
    const Ref<String>& password() const { return password_; }
    const Ref<String>& databasePassword() const { return databasePassword_; }
    Ref<String> hostname() const;
    Ref<String> database() const;
    Ref<Object> port() const;
    bool isSystemSession() const;
    bool isRootSession() const;
    // The database controller's dictionary with this connection's credentials written into it.
    MutableDictionary& connectionDictionary() const;

    // The main bundle's resource folder "Cache" of the model cache files; nil in a deployment
    // without one, which never caches.
    static Ref<String> modelCacheFolder();
    // The model cache file "<process>.orvanta" in that folder; nil without the folder.
    static Ref<String> modelCacheFile();

    // Replaces the meta controller with one of metaControllerClassName logged on with the
    // connection's credentials; none when that refuses or names no class.
    void createMetaController();

    // The class model from the cache file "<process>.orvanta" in the main bundle's "Cache"
    // resource folder, or from the database when there is no cache file, when the stored model is
    // newer and downloadModelFromDatabase agrees. A cache file without "obmodel" counts as absent
    // (error 1 of "Appterra"). Always YES.
    virtual bool readModel();
    // NO, changing nothing, when the file holds no "obmodel".
    bool readFromFile(const String& path);
    // Brings the database in line with the class model (no destruction).
    virtual bool writeModel();
    // The object model converted from the class model, kept until the class model changes; nil,
    // with the reason in the error manager, when it cannot be converted.
    OVModel* fbmodel();
    void invalidateOVModel();
    // Closes the windows opened on the connection, then detaches it from its database controller.
    void shutdown();

    // Ignored for a controller that has a window manager already.
    void addWindowController(Object* windowController);
    void removeWindowController(Object* windowController) override;
    void removeAllWindowControllers();
    size_t numberOfWindowControllers() const;
    const Array& windowControllers() const;

    // The delegate operations of the connection's own window: it closes only when every window
    // opened on the connection agrees, and the connection shuts down after it closed.
    bool windowShouldClose(Object* sender);
    void windowWillClose(Notification* notification);
    void windowDidBecomeKey(Notification* notification) {}
    void windowDidResignKey(Notification* notification) {}

private:
    void takeCredentials(const String* username, const String* password, const String* databasePassword);
    // The panel's questions until the log-on succeeds or the user cancels.
    bool logOnInteractively();
    bool startDatabaseUnlessRunning();
    void takeModelPropertyList(Object* propertyList);

    Ref<FBDatabaseController> databaseController_;
    Ref<MutableArray> windowControllers_;
    Ref<FBMetaController> metaController_;
    Ref<OBModel> obmodel_;
    Ref<OVModel> fbmodel_;
    Ref<String> username_;
    Ref<String> password_;
    Ref<String> databasePassword_;
};
