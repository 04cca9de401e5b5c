#pragma once

#include "Appterra/Framework/FBItemViewItemProtocol.h"
#include "Platform/Core/Notifications/NotificationName.h"
#include "Platform/Core/Runtime/Class.h"
#include "Platform/Core/Values/String.h"

#include <cstdint>
#include <memory>
#include <vector>

class Dictionary;
class FBConnectionController;
class MutableDictionary;
class Notification;
class ObserverToken;
class OVDatabaseChannel;
class SRHostManager;

// Posted with the database controller after every status update.
DECLARE_NOTIFICATION_NAME(FBMDatabaseStatusChangedNotification);

// One database as the application sees it: a database on a host or a database file. It keeps the
// connection dictionary ("adaptorName", "hostName", "databaseName", "port", "pathToDatabase",
// "options") and the server's status (0 stopped, 1 starting, 2 running, 3 stopping, any other not
// determined), starts the database and owns the connection controllers opened on it.
//
// A status that cannot be read is -1; only a status 0 that was read shuts the connections down.
// Created in two steps (initWithConnectionDic) so that subclasses' hooks take part. As an item of
// a container view it is titled "<database>\n<host>" and opens a new connection on a double
// click. Main thread only.
class FBDatabaseController : public Object, public FBItemViewItemProtocol {
    OBJECT_CLASS(FBDatabaseController)
public:
    FBDatabaseController();
    ~FBDatabaseController() override;

    // initWithConnectionDic:createIfNotExisting: — raises InternalInconsistencyException when the
    // dictionary has no "adaptorName". The flag is accepted and not used.
    void initWithConnectionDic(const Dictionary& connectionDictionary, bool createIfNotExisting);
    // initWithHost:database:options:adaptorName:createIfNotExisting: — nil arguments are left out.
    void initWithHost(const String* host, const String* database, Object* options, const String* adaptorName,
        bool createIfNotExisting);
    // initWithHost:database:options:createIfNotExisting: — a FrontBase database.
    void initWithHost(const String* host, const String* database, Object* options, bool createIfNotExisting);
    // initWithHost:port:options: — the FrontBase database served on that port of the host.
    void initWithHost(const String* host, Object* port, Object* options);

    // The class of the connection controllers newConnectionController makes.
    static void setConnectionControllerClassName(const String* name);

    // The dictionary itself: connection controllers add their credentials to it.
    MutableDictionary& connectionDictionary() const;
    Ref<String> adaptorName() const;
    Ref<String> host() const;
    Ref<String> database() const;
    Ref<Object> port() const;
    Ref<String> fileSystemPath() const;
    void setOptions(Object* options);
    void setShowForms(bool showForms) { showForms_ = showForms; }
    bool showForms() const { return showForms_; }
    SRHostManager* hostManager() const { return hostManager_.get(); }

    int32_t status() const { return status_; }
    bool isRunning() const;
    bool isStopped() const;
    // "[<adaptor>]::<name>" of the database name, else the port, else the file's name.
    Ref<String> qualifiedDatabaseName() const;
    Ref<String> description() const override;

    bool startDatabase();
    // Starts the database and asks up to ten times, a second apart, until it runs; YES at once for
    // a database file reached without a host.
    bool startDatabaseAndWait();
    // Reads the status from the host manager (-1 without one); a stop that was read shuts the
    // connections down; then posts FBMDatabaseStatusChangedNotification.
    void updateStatus();
    // A channel to this database (same host, same database name) reported a status: a stop shuts
    // the connections down; the notification is posted; the stored status stays.
    void databaseChannelStatusChanged(Notification& notification);
    void databaseStopped();
    void shutdown();

    // Stops the server through a channel and waits up to five seconds for status 0; NO (message 4
    // of "Appterra" in the error manager) when it does not stop.
    bool stopDatabase();
    // Asks first ("Delete Database"); only "Yes" deletes. The connections go before the database;
    // without a channel nothing is deleted and they stay.
    bool deleteDatabase();
    // A channel for the server operations: the system connection's, else one made from the
    // dictionary for a database without host and port, else one made with the credentials that
    // the log-on panel asks for (nil when cancelled).
    virtual Ref<OVDatabaseChannel> databaseChannel();

    Ref<String> itemTitle() override;
    void itemDoubleClicked() override;

    // Connection controllers -------------------------------------------------------------------
    const std::vector<Ref<FBConnectionController>>& connectionControllers() const { return connectionControllers_; }
    Ref<FBConnectionController> newConnectionController();
    // Asks first when connections are open already (the default answer declines); nil when
    // declined, refused at log-on or the model cannot be read.
    Ref<FBConnectionController> newConnectionControllerOfClassNamed(const String& className);
    void removeConnectionController(FBConnectionController* controller);
    void removeAllConnectionControllers();
    FBConnectionController* anyConnectionControllerWithKindOfClassName(const String& className) const;
    FBConnectionController* systemConnection() const;

protected:
    // The host manager for the dictionary's host; nil when the host cannot be reached.
    virtual Ref<SRHostManager> makeHostManager(const String& host);

private:
    // The host manager's status of this database under its own adaptor's qualified name (the
    // host manager's by-name status would ask for a FrontBase database); -1 without a host manager.
    int32_t readStatus() const;

    Ref<MutableDictionary> connectionDictionary_;
    int32_t status_ = 0;
    Ref<SRHostManager> hostManager_;
    std::vector<Ref<FBConnectionController>> connectionControllers_;
    bool showForms_ = true;
    std::unique_ptr<ObserverToken> channelStatusObservation_;
};
