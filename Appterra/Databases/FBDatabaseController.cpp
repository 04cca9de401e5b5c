/*
 * Represents one database by its connection dictionary, starts, stops and deletes it, and owns the
 * connections opened on it. updateStatus reads the status through the host manager, closes the
 * connections when the server has stopped and then notifies observers. Connections enter the list
 * in newConnectionControllerOfClassNamed once they are logged on and have their model, and leave
 * it in removeConnectionController. A connection and its database controller hold each other until
 * that removal, so closing connections can release the controller itself, and the methods that do
 * it hold a reference meanwhile.
 */
#include "Appterra/Databases/FBDatabaseController.h"

#include "Appterra/Connections/FBConnectionController.h"
#include "Appterra/Connections/FBLogOnPanel.h"
#include "Appterra/Databases/DatabaseWaiting.h"
#include "Appterra/Databases/OVHostManagerLocalExtension.h"
#include "Appterra/Databases/SRHostManager.h"
#include "Appterra/Framework/AppterraResources.h"
#include "Appterra/Framework/FBProgressPanel.h"
#include "Appterra/Meta/FBMetaController.h"
#include "Baserik/Collections/NSProcessInfoExtension.h"
#include "Baserik/Errors/SRAlertPanel.h"
#include "Baserik/Errors/SRErrorManager.h"
#include "Baserik/Logging/SRLog.h"
#include "Entavo/Adaptors/OVDatabaseChannel.h"
#include "Entavo/Adaptors/OVHostManager.h"
#include "Entavo/DatabaseContexts/OVDatabaseEditingContext.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Notifications/NotificationCenter.h"
#include "Platform/Core/Processes/ProcessInfo.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Runtime/Exception.h"
#include "Platform/Core/Runtime/WeakRef.h"

#include <optional>

DEFINE_NOTIFICATION_NAME(FBMDatabaseStatusChangedNotification);

DEFINE_CLASS(FBDatabaseController, Object,
    c.adopts<FBItemViewItemProtocol>();
    c.keyAccessor("adaptorName", &FBDatabaseController::adaptorName);
    c.keyAccessor("host", &FBDatabaseController::host);
    c.keyAccessor("database", &FBDatabaseController::database);
    c.keyAccessor("status", &FBDatabaseController::status);
    c.keyAccessor("qualifiedDatabaseName", &FBDatabaseController::qualifiedDatabaseName);
    c.method("startDatabase", &FBDatabaseController::startDatabase);
    c.method("startDatabaseAndWait", &FBDatabaseController::startDatabaseAndWait);
    c.method("updateStatus", &FBDatabaseController::updateStatus);
    c.method("stopDatabase", &FBDatabaseController::stopDatabase);
    c.method("deleteDatabase", &FBDatabaseController::deleteDatabase);
    c.method("shutdown", &FBDatabaseController::shutdown););

namespace {

// Ten questions with a pause of one second after each failed one give a server about ten seconds
// to come up.
constexpr int startQuestions = 10;
// Status questions after the first while a stopped server has not reported status 0.
constexpr int stopQuestions = 4;

// One name for the whole process, shared by all database controllers.
Ref<String>& connectionControllerClassName()
{
    static Ref<String> name;
    return name;
}

// Credentials never show in descriptions or logs.
Ref<Dictionary> maskedConnectionDictionary(const Dictionary& dictionary)
{
    // Masks a copy, because the live dictionary must keep the real values for logging on.
    auto masked = as<MutableDictionary>(dictionary.mutableCopy());
    for (const char* key : {"password", "databasePassword"}) {
        // An absent password stays absent, so a description still shows whether one was set.
        if (masked->objectForKey(key))
            masked->setObjectForKey("********"_s.get(), key);
    }
    return masked;
}

// Lets qualifiedDatabaseName fall through to its next candidate: empty text answers nil like a
// missing value, while a port stored as the number 20020 gives its description.
Ref<String> nonEmptyText(Object* value)
{
    if (!value)
        return nullptr;
    auto text = as<String>(value) ? Ref<String>(as<String>(value)) : descriptionOf(value);
    return text->length() ? text : nullptr;
}

// The progress panel with the database's name, from the first wait for its server until the waiting
// ends either way; only a desktop application's main thread shows it.
class DatabaseWaitProgress {
public:
    explicit DatabaseWaitProgress(const String& databaseName)
        : panel_(canShowPanels() ? progressPanel() : nullptr)
    {
        if (!panel_)
            return;
        appterraResourcesBundle();
        auto format = SRErrorManager::messageForErrorIdent(*"WaitingForDatabase"_s, appterraProjectKey());
        panel_->setTitle(ProcessInfo::processInfo().processName().get());
        panel_->setMessageDisplay(String::format(format->utf8(), &databaseName).get(), true);
        panel_->orderFront();
    }
    // Hides the panel on every way out of the waiting, an exception included.
    ~DatabaseWaitProgress()
    {
        if (panel_)
            panel_->hide();
    }
    // A copy would hide the panel at its own end while the original is still waiting.
    DatabaseWaitProgress(const DatabaseWaitProgress&) = delete;
    DatabaseWaitProgress& operator=(const DatabaseWaitProgress&) = delete;

private:
    // Borrowed: it is hidden at the end but not deleted.
    FBProgressPanel* panel_;
};

} // namespace

FBDatabaseController::FBDatabaseController() = default;
FBDatabaseController::~FBDatabaseController() = default;

void FBDatabaseController::initWithConnectionDic(const Dictionary& connectionDictionary, bool)
{
    if (!connectionDictionary.objectForKey("adaptorName"))
        throw InternalInconsistencyException(String::format("connectionDic must contain an entry for %@", "adaptorName"_s.get()));
    connectionDictionary_ = as<MutableDictionary>(connectionDictionary.mutableCopy());
    showForms_ = true;
    auto hostName = host();
    auto databaseName = database();
    // Without both entries there is no host manager, and readStatus then answers
    // DatabaseStatusNotDetermined.
    if (hostName && databaseName) {
        hostManager_ = makeHostManager(*hostName);
        status_ = readStatus();
    } else {
        SRLog("%@: no host manager without a host and a database", qualifiedDatabaseName());
    }
    // The controller owns the observation, so a strong reference captured in the handler would let
    // the controller keep itself alive.
    WeakRef<FBDatabaseController> weakSelf(this);
    // No sender is given, so the handler hears every channel's changes;
    // databaseChannelStatusChanged picks out those of this database.
    channelStatusObservation_ = std::make_unique<ObserverToken>(NotificationCenter::defaultCenter().observe(
        &OVDatabaseChannelStatusChangedNotification, nullptr, [weakSelf](Notification& notification) {
            if (Ref<FBDatabaseController> controller = weakSelf.strong())
                controller->databaseChannelStatusChanged(notification);
        }));
    // Comes last, so that observers notified of the first status find the controller fully set up.
    updateStatus();
}

// Nil arguments leave their keys out, so a nil adaptor name makes initWithConnectionDic throw.
void FBDatabaseController::initWithHost(const String* host, const String* database, Object* options, const String* adaptorName,
    bool createIfNotExisting)
{
    auto dictionary = MutableDictionary::dictionary();
    if (host)
        dictionary->setObjectForKey(const_cast<String*>(host), "hostName");
    if (database)
        dictionary->setObjectForKey(const_cast<String*>(database), "databaseName");
    if (options)
        dictionary->setObjectForKey(options, "options");
    if (adaptorName)
        dictionary->setObjectForKey(const_cast<String*>(adaptorName), "adaptorName");
    initWithConnectionDic(*dictionary, createIfNotExisting);
}

void FBDatabaseController::initWithHost(const String* host, const String* database, Object* options, bool createIfNotExisting)
{
    initWithHost(host, database, options, "FrontBase"_s.get(), createIfNotExisting);
}

// Identifies the database by port alone: without "databaseName" no host manager is made and
// updateStatus returns at once.
void FBDatabaseController::initWithHost(const String* host, Object* port, Object* options)
{
    auto dictionary = MutableDictionary::dictionary();
    if (host)
        dictionary->setObjectForKey(const_cast<String*>(host), "hostName");
    if (port)
        dictionary->setObjectForKey(port, "port");
    if (options)
        dictionary->setObjectForKey(options, "options");
    dictionary->setObjectForKey("FrontBase"_s.get(), "adaptorName");
    initWithConnectionDic(*dictionary, true);
}

Ref<SRHostManager> FBDatabaseController::makeHostManager(const String& host)
{
    auto manager = make<SRHostManager>();
    // A refused host gives nil, which leaves the controller in the same state as one without a
    // host.
    return manager->initWithHost(host) ? manager : nullptr;
}

void FBDatabaseController::setConnectionControllerClassName(const String* name)
{
    connectionControllerClassName() = name ? as<String>(name->copy()) : nullptr;
}

MutableDictionary& FBDatabaseController::connectionDictionary() const { return *connectionDictionary_; }

// The text accessors answer nil for a missing entry and for one that is not a string; port hands
// its value on whatever the type.
Ref<String> FBDatabaseController::adaptorName() const { return Ref<String>(as<String>(connectionDictionary_->objectForKey("adaptorName"))); }
Ref<String> FBDatabaseController::host() const { return Ref<String>(as<String>(connectionDictionary_->objectForKey("hostName"))); }
Ref<String> FBDatabaseController::database() const { return Ref<String>(as<String>(connectionDictionary_->objectForKey("databaseName"))); }
Ref<Object> FBDatabaseController::port() const { return Ref<Object>(connectionDictionary_->objectForKey("port")); }
Ref<String> FBDatabaseController::fileSystemPath() const { return Ref<String>(as<String>(connectionDictionary_->objectForKey("pathToDatabase"))); }

void FBDatabaseController::setOptions(Object* options)
{
    if (options)
        connectionDictionary_->setObjectForKey(options, "options");
    else
        connectionDictionary_->removeObjectForKey(*"options"_s);
}

// Takes the first of database name, port and last path component that yields a text. With neither
// name nor port, the path /data/shop.db gives shop.db, which is then qualified for the adaptor;
// without an adaptor name the answer is nil.
Ref<String> FBDatabaseController::qualifiedDatabaseName() const
{
    Ref<String> name = nonEmptyText(database().get());
    if (!name)
        name = nonEmptyText(port().get());
    if (!name) {
        if (auto path = fileSystemPath())
            name = path->lastPathComponent();
    }
    auto adaptor = adaptorName();
    return name && adaptor ? OVHostManager::qualifiedDatabaseNameFromDatabase(*name, *adaptor) : nullptr;
}

Ref<String> FBDatabaseController::description() const
{
    return String::format("%@ connectionDic %@", Object::description(), maskedConnectionDictionary(*connectionDictionary_));
}

// Both answer from the status last stored and ask no server; updateStatus has to run first for a
// fresh answer.
bool FBDatabaseController::isRunning() const { return status_ == DatabaseRunning; }
bool FBDatabaseController::isStopped() const { return status_ == DatabaseStopped; }

// True does not yet mean that the database is running, which is why startDatabaseAndWait goes on
// to poll the status.
bool FBDatabaseController::startDatabase()
{
    auto adaptor = adaptorName();
    auto qualifiedName = adaptor ? qualifiedDatabaseNameForConnectionDic(*connectionDictionary_, *adaptor) : nullptr;
    return hostManager_ && qualifiedName && hostManager_->startDatabaseWithQualifiedDatabaseName(*qualifiedName);
}

bool FBDatabaseController::startDatabaseAndWait()
{
    // A database file reached without a host needs no server, whatever its name.
    bool fileWithoutServer = fileSystemPath() && !hostManager_;
    // With no server to start, or no name to start it by, the loop is skipped and the path alone
    // decides the result.
    if (auto databaseName = fileWithoutServer ? nullptr : database()) {
        if (!startDatabase())
            return false;
        std::optional<DatabaseWaitProgress> progress;
        for (int question = 0; question < startQuestions; ++question) {
            // Polls with readStatus because updateStatus would post a notification on every
            // question and close the connections whenever it read a stopped server. It runs once,
            // when the server is up, to store and announce the result.
            if (readStatus() == DatabaseRunning) {
                updateStatus();
                return true;
            }
            // Created only at the first wait, so a server that is already up returns without a
            // panel flashing by. Leaving the block destroys it and hides the panel.
            if (!progress)
                progress.emplace(*databaseName);
            waitForDatabaseServer(1.0);
        }
    }
    // Also reached when all questions were used up: a database with a path still counts as
    // reachable then, one without has failed.
    return fileSystemPath() != nullptr;
}

void FBDatabaseController::updateStatus()
{
    auto databaseName = database();
    if (!databaseName)
        return;
    // Closing the connections or an observer's reaction may release the last outside reference to
    // this controller.
    Ref<FBDatabaseController> keep(this);
    status_ = readStatus();
    // Connections close before the notification goes out, so observers of a stop no longer find
    // them open.
    if (status_ == DatabaseStopped)
        databaseStopped();
    NotificationCenter::defaultCenter().postNotificationName(FBMDatabaseStatusChangedNotification, this);
}

// Asks without storing the answer, so it can be called repeatedly while waiting without touching
// status_ or the connections.
int32_t FBDatabaseController::readStatus() const
{
    auto adaptor = adaptorName();
    auto qualifiedName = adaptor ? qualifiedDatabaseNameForConnectionDic(*connectionDictionary_, *adaptor) : nullptr;
    if (!hostManager_ || !qualifiedName)
        return DatabaseStatusNotDetermined;
    return hostManager_->statusForDatabaseWithQualifiedDatabaseName(*qualifiedName);
}

void FBDatabaseController::databaseChannelStatusChanged(Notification& notification)
{
    auto* channel = as<OVDatabaseChannel>(notification.object().get());
    auto databaseName = database();
    // The host manager was made for the dictionary's host.
    auto hostName = host();
    if (!channel || !databaseName || !hostManager_ || !hostName)
        return;
    // Host and database name must both match; with the name alone, a database of the same name on
    // another server would close these connections.
    if (!channel->host() || !channel->host()->isEqualToString(hostName.get()))
        return;
    if (!channel->database() || !channel->database()->isEqualToString(databaseName.get()))
        return;
    Ref<FBDatabaseController> keep(this);
    if (channel->status() == DatabaseStopped)
        databaseStopped();
    NotificationCenter::defaultCenter().postNotificationName(FBMDatabaseStatusChangedNotification, this);
}

void FBDatabaseController::databaseStopped() { removeAllConnectionControllers(); }

void FBDatabaseController::shutdown() { removeAllConnectionControllers(); }

bool FBDatabaseController::stopDatabase()
{
    // The channel may belong to the system connection, which updateStatus closes once the server
    // has stopped; the local reference keeps it for the whole method.
    auto channel = databaseChannel();
    if (!channel || !channel->stopDatabase())
        return false;
    updateStatus();
    // The first question came without a pause. Up to four more follow, one second apart, and the
    // loop ends as soon as the stop is seen; the connections are closed by updateStatus itself.
    for (int question = 0; status_ != DatabaseStopped && question < stopQuestions; ++question) {
        waitForDatabaseServer(1.0);
        updateStatus();
    }
    if (status_ == DatabaseStopped)
        return true;
    waitForDatabaseServer(1.0);
    appterraResourcesBundle();
    // The qualified name can fall back on the port or the file, so it serves when no database name
    // is set.
    auto databaseName = database() ? database() : qualifiedDatabaseName();
    SRErrorManager::outputMessage(*String::format(SRErrorManager::messageForErrorCode(4, appterraProjectKey())->utf8(), databaseName.get()));
    return false;
}

bool FBDatabaseController::deleteDatabase()
{
    auto databaseName = database();
    auto hostName = host();
    if (!databaseName || !hostName)
        return false;
    auto fullyQualifiedName = OVHostManager::fullyQualifiedDatabaseNameFromDatabase(*qualifiedDatabaseName(), *hostName);
    auto question = String::format("Do you really want to delete database %@?", fullyQualifiedName.get());
    // "No" is the default button and "Yes" the alternate one, so only an explicit choice goes on
    // to delete.
    if (SRAlertPanel::runAlertPanel(*"Delete Database"_s, *question, *"No"_s, *"Yes"_s) != SRAlertPanel::Answer::AlternateButton)
        return false;
    // Obtained before the connections close: it may come from the system connection, and a
    // cancelled log-on has to leave every connection open.
    auto channel = databaseChannel();
    if (!channel)
        return false;
    Ref<FBDatabaseController> keep(this);
    // Sessions on the database end before it is deleted, while the channel held above stays usable
    // for the deletion.
    removeAllConnectionControllers();
    return channel->deleteDatabase();
}

Ref<OVDatabaseChannel> FBDatabaseController::databaseChannel()
{
    // An open system session already has a channel with its credentials, so the user is not asked
    // again.
    if (auto* system = systemConnection()) {
        auto* metaController = system->metaController();
        auto* context = metaController ? metaController->editingContext() : nullptr;
        if (auto* channel = context ? context->databaseChannel() : nullptr)
            return Ref<OVDatabaseChannel>(channel);
    }
    // With neither host nor port there is no server to log on to, and the connection dictionary is
    // used as it stands.
    if (!host() && !port())
        return OVDatabaseChannel::createChannelWithConnectionDic(*connectionDictionary_);
    auto* panel = logOnPanel();
    if (!panel)
        return nullptr;
    panel->setHostDatabasePort(host().get(), database().get(), port().get());
    if (!panel->runModal())
        return nullptr;
    // The answers go into a dictionary of their own, so credentials given for one stop or deletion
    // do not become those of later connections.
    auto dictionary = MutableDictionary::dictionary();
    // The file goes with the server's keys: without it an SQLite channel would open the file of
    // that name in its database folder, another database.
    for (const char* key : {"databaseName", "port", "hostName", "adaptorName", "pathToDatabase"}) {
        if (auto* value = connectionDictionary_->objectForKey(key))
            dictionary->setObjectForKey(value, key);
    }
    if (auto username = panel->username())
        dictionary->setObjectForKey(username.get(), "userName");
    if (auto password = panel->password())
        dictionary->setObjectForKey(password.get(), "password");
    if (auto databasePassword = panel->databasePassword())
        dictionary->setObjectForKey(databasePassword.get(), "databasePassword");
    SRErrorManager::clear();
    return OVDatabaseChannel::createChannelWithConnectionDic(*dictionary);
}

Ref<String> FBDatabaseController::itemTitle() { return String::format("%@\n%@", database().get(), host().get()); }

// The returned reference can be dropped because connectionControllers_ holds the new connection.
void FBDatabaseController::itemDoubleClicked() { newConnectionController(); }

Ref<FBConnectionController> FBDatabaseController::newConnectionController()
{
    auto className = connectionControllerClassName();
    if (!className) {
        SRErrorManager::outputMessage(*"ConnectionControllerClass has not been set yet!"_s);
        return nullptr;
    }
    auto controller = newConnectionControllerOfClassNamed(*className);
    if (controller)
        controller->showMainWin();
    return controller;
}

Ref<FBConnectionController> FBDatabaseController::newConnectionControllerOfClassNamed(const String& className)
{
    // With connections already open, their windows are brought up first and the user decides
    // whether another one is wanted; the default button declines and nothing is created.
    if (!connectionControllers_.empty()) {
        // Walks a copy because showMainWin is a hook, and an override might remove a connection
        // from the list.
        for (auto open : std::vector<Ref<FBConnectionController>>(connectionControllers_))
            open->showMainWin();
        appterraResourcesBundle();
        auto warning = SRErrorManager::messageForErrorIdent(*"NewConnectionWarning"_s, appterraProjectKey());
        auto question = String::format(warning->utf8(), qualifiedDatabaseName());
        auto answer = SRAlertPanel::runAlertPanel(*"New Connection"_s, *question, *SRErrorManager::messageForErrorCode(14, appterraProjectKey()),
            *SRErrorManager::messageForErrorCode(13, appterraProjectKey()));
        if (answer == SRAlertPanel::Answer::DefaultButton)
            return nullptr;
    }
    const Class* controllerClass = Class::named(className.utf8());
    Ref<FBConnectionController> controller = controllerClass ? as<FBConnectionController>(controllerClass->createInstance()) : nullptr;
    if (!controller || !controller->initWithDatabaseController(*this, nullptr, nullptr, nullptr))
        return nullptr;
    // Set before the model is read, so that an overriding readModel can already go by it.
    controller->setShowForms(showForms_);
    if (!controller->readModel())
        return nullptr;
    // Listed only after log-on and model reading succeeded; a failed attempt leaves the list
    // unchanged and is released on return.
    connectionControllers_.push_back(controller);
    return controller;
}

void FBDatabaseController::removeConnectionController(FBConnectionController* controller)
{
    if (!controller)
        return;
    Ref<FBConnectionController> keep(controller);
    // Gives up the connection's reference to this controller, so the caller must hold one, as
    // FBConnectionController::shutdown and removeAllConnectionControllers do. A connection that is
    // not listed, such as one from connectionWithDatabaseController, is detached all the same.
    controller->setDatabaseController(nullptr);
    std::erase(connectionControllers_, keep);
}

void FBDatabaseController::removeAllConnectionControllers()
{
    Ref<FBDatabaseController> keep(this);
    // Bounds the loop: three open connections allow four passes, so connections opened again
    // during a shutdown cannot keep it running for ever.
    size_t passes = connectionControllers_.size() + 1;
    while (!connectionControllers_.empty() && passes-- > 0) {
        Ref<FBConnectionController> last = connectionControllers_.back();
        last->shutdown();
        // The shutdown above usually removes the connection already, and a second removal is
        // harmless. It matters for a connection that was detached before and therefore no longer
        // reports back.
        removeConnectionController(last.get());
    }
}

FBConnectionController* FBDatabaseController::anyConnectionControllerWithKindOfClassName(const String& className) const
{
    for (const auto& controller : connectionControllers_) {
        // Compares the exact class name, so an instance of a subclass is not found; the oldest
        // match in the list wins.
        if (controller->objectClass().name() == className.utf8())
            return controller.get();
    }
    return nullptr;
}

// The pointer is borrowed and holds only while the connection stays in the list; databaseChannel
// uses it at once. Connections without a meta controller do not count.
FBConnectionController* FBDatabaseController::systemConnection() const
{
    for (const auto& controller : connectionControllers_) {
        if (controller->isSystemSession())
            return controller.get();
    }
    return nullptr;
}
