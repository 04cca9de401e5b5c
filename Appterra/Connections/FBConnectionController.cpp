/*
 * Logs a user on to one database and keeps that database's class model together with the windows
 * opened on it. A log-on takes the credentials, makes sure the database is started and then
 * creates a meta controller; a connection that wants one counts as logged on while it has one.
 * After that readModel picks the class model from the cache file or the meta controller, and
 * fbmodel converts it on demand and keeps the result until the classes change. Teardown goes
 * through shutdown, which closes the window controllers and then has the database controller drop
 * and detach the connection.
 */
#include "Appterra/Connections/FBConnectionController.h"

#include "Appterra/Connections/FBLogOnPanel.h"
#include "Appterra/Connections/ModelCacheFile.h"
#include "Appterra/Databases/FBDatabaseController.h"
#include "Appterra/Framework/AppterraResources.h"
#include "Appterra/Meta/FBMetaController.h"
#include "Baserik/Collections/NSProcessInfoExtension.h"
#include "Baserik/Errors/SRAlertPanel.h"
#include "Baserik/Errors/SRErrorManager.h"
#include "Baserik/Logging/SRLog.h"
#include "Objekto/ClassModel/OBModel.h"
#include "Objekto/Converter/OBModelConverter.h"
#include "Entavo/Model/OVModel.h"
#include "Platform/Core/Bundles/Bundle.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Notifications/Notification.h"
#include "Platform/Core/Processes/ProcessInfo.h"
#include "Platform/Core/PropertyLists/PropertyList.h"
#include "Platform/Core/RunLoop/DelayedPerforming.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Runtime/Exception.h"
#include "Platform/Core/Values/Data.h"
#include "Platform/Core/Values/Date.h"

#include <sys/stat.h>
#include <unistd.h>

#include <vector>

// windowWillClose sends "shutdown" by its registered name, so that entry and the selector used
// there have to stay the same.
DEFINE_CLASS(FBConnectionController, Object,
    c.keyAccessor("username", &FBConnectionController::username);
    c.keyAccessor("hostname", &FBConnectionController::hostname);
    c.keyAccessor("database", &FBConnectionController::database);
    c.method("readModel", &FBConnectionController::readModel);
    c.method("shutdown", &FBConnectionController::shutdown);
    c.adopts<FBWindowManagerProtocol>();
    c.method("addWindowController:", &FBConnectionController::addWindowController);
    c.method("windowShouldClose:", &FBConnectionController::windowShouldClose);
    c.method("windowWillClose:", &FBConnectionController::windowWillClose);
    c.method("windowDidBecomeKey:", &FBConnectionController::windowDidBecomeKey);
    c.method("windowDidResignKey:", &FBConnectionController::windowDidResignKey););

namespace {

// The modification time of the file a path leads to (links followed); nil when it has none.
Ref<Date> modificationDateFollowingLinks(const String& path)
{
    struct stat status;
    // A missing file, a dangling link and a folder that cannot be searched all fail here, so nil
    // does not prove that nothing is there.
    if (::stat(path.utf8().c_str(), &status) != 0)
        return nullptr;
    // Seconds and nanoseconds become one fractional number: 10 s and 500000000 ns give 10.5, so
    // two writes within one second can still differ.
    return Date::dateWithTimeIntervalSince1970(double(status.st_mtim.tv_sec) + double(status.st_mtim.tv_nsec) / 1e9);
}

// The "obmodel" of a cache file; nil when the file holds no dictionary with one.
Ref<Object> cachedModelPropertyList(const String& path)
{
    auto data = Data::withContentsOfFile(path);
    // Stays nil when the parser throws, so a damaged file ends like an absent one except for the
    // log line.
    Ref<Object> contents;
    try {
        contents = data ? PropertyList::propertyListFromData(*data) : nullptr;
    } catch (const Exception& exception) {
        SRLog("%@ is no property list: %@", &path, &exception.reason());
    }
    auto* dictionary = as<Dictionary>(contents.get());
    return dictionary ? Ref<Object>(dictionary->objectForKey("obmodel")) : nullptr;
}

} // namespace

// The class model exists from construction on and is only refilled later, so obmodel() can return
// a reference before any model was read.
FBConnectionController::FBConnectionController() : windowControllers_(make<MutableArray>()), obmodel_(make<OBModel>()) {}

// A shutdown scheduled by windowWillClose may still be pending; cancelling it keeps the event loop
// from calling a destroyed object.
FBConnectionController::~FBConnectionController() { cancelPreviousPerformRequestsWithTarget(*this); }

bool FBConnectionController::initWithDatabaseController(FBDatabaseController& databaseController, const String* username,
    const String* password, const String* databasePassword)
{
    databaseController_ = &databaseController;
    auto& dictionary = databaseController.connectionDictionary();
    // Opened without a user (a database a row describes), the connection logs on as the user its
    // dictionary names.
    if (username)
        takeCredentials(username, password, databasePassword);
    else
        takeCredentials(as<String>(dictionary.objectForKey("userName")), as<String>(dictionary.objectForKey("password")),
            as<String>(dictionary.objectForKey("databasePassword")));
    if (isTool() || databaseController.fileSystemPath()) {
        if (!startDatabaseUnlessRunning())
            return false;
        // Drops what was collected earlier, starting the database included, so that messages found
        // afterwards come from the log-on.
        SRErrorManager::clear();
        if (shouldCreateMetaController())
            createMetaController();
    } else if (!logOnInteractively()) {
        return false;
    }
    // A refused or cancelled log-on arrives here without a meta controller and fails, unless the
    // hook says that none is wanted.
    return metaController_ || !shouldCreateMetaController();
}

Ref<FBConnectionController> FBConnectionController::connectionWithDatabaseController(FBDatabaseController& databaseController)
{
    auto controller = make<FBConnectionController>();
    return controller->initWithDatabaseController(databaseController, nullptr, nullptr, nullptr) ? controller : nullptr;
}

// True does not mean logged on: a cancelled panel answers true as well, and the caller tells the
// two apart by metaController_. False means that there is no panel or that the database could not
// be started.
bool FBConnectionController::logOnInteractively()
{
    FBLogOnPanel* panel = logOnPanel();
    if (!panel)
        return false;
    panel->setHostDatabasePort(databaseController_->host().get(), databaseController_->database().get(), databaseController_->port().get());
    panel->setAdaptorName(databaseController_->adaptorName().get());
    panel->setFilesystemPath(databaseController_->fileSystemPath().get());
    panel->setForcedUser(forcedUser().get());
    if (!panel->runModal())
        return true;
    // The panel has been confirmed whenever a pass begins, so its answers are read anew each time.
    // Only a refused log-on runs it again; success and cancelling leave by the same return.
    for (;;) {
        auto username = panel->username();
        // The hook has the last word on the name, so username_ can differ from what the panel
        // returned.
        username_ = validateLogin(username.get());
        password_ = panel->password();
        databasePassword_ = panel->databasePassword();
        if (!startDatabaseUnlessRunning())
            return false;
        SRErrorManager::clear();
        if (!shouldCreateMetaController())
            return true;
        createMetaController();
        if (metaController_ || !panel->runModal())
            return true;
    }
}

bool FBConnectionController::startDatabaseUnlessRunning()
{
    // isRunning answers from the status last read, so a database known to run is not started again
    // and costs no waiting.
    return databaseController_->isRunning() || databaseController_->startDatabaseAndWait();
}

void FBConnectionController::takeCredentials(const String* username, const String* password, const String* databasePassword)
{
    // Copies keep the credentials independent of strings the caller may change later. Nil stays
    // nil, and connectionDictionary then leaves the existing entry alone.
    username_ = username ? as<String>(username->copy()) : nullptr;
    password_ = password ? as<String>(password->copy()) : nullptr;
    databasePassword_ = databasePassword ? as<String>(databasePassword->copy()) : nullptr;
}

void FBConnectionController::setDatabaseController(FBDatabaseController* databaseController)
{
    if (databaseController)
        throw InternalInconsistencyException("DatabaseController cannot altered!");
    databaseController_ = nullptr;
}

OBModel& FBConnectionController::obmodel() const { return *obmodel_; }

Ref<String> FBConnectionController::hostname() const { return databaseController_ ? databaseController_->host() : nullptr; }
Ref<String> FBConnectionController::database() const { return databaseController_ ? databaseController_->database() : nullptr; }
Ref<Object> FBConnectionController::port() const { return databaseController_ ? databaseController_->port() : nullptr; }
bool FBConnectionController::isSystemSession() const { return metaController_ && metaController_->isSystemSession(); }
bool FBConnectionController::isRootSession() const { return metaController_ && metaController_->isRootSession(); }

MutableDictionary& FBConnectionController::connectionDictionary() const
{
    // Needs an attached database controller, unlike hostname() and its neighbours, which answer
    // nil after detaching. The entries go into the controller's own dictionary, so a later
    // connection opened without a user name logs on with them.
    MutableDictionary& dictionary = databaseController_->connectionDictionary();
    if (username_)
        dictionary.setObjectForKey(username_.get(), "userName");
    if (password_)
        dictionary.setObjectForKey(password_.get(), "password");
    if (databasePassword_)
        dictionary.setObjectForKey(databasePassword_.get(), "databasePassword");
    return dictionary;
}

void FBConnectionController::createMetaController()
{
    // Dropped before the new attempt, so that after a refusal no earlier session is mistaken for
    // the current one.
    metaController_ = nullptr;
    auto name = metaControllerClassName();
    const Class* metaClass = name ? Class::named(name->utf8()) : nullptr;
    Ref<FBMetaController> created = metaClass ? as<FBMetaController>(metaClass->createInstance()) : nullptr;
    // Assigned only after the log-on succeeded; a non-nil metaController_ can therefore be read as
    // logged on.
    if (created && created->initWithConnectionDic(databaseController_->connectionDictionary(), username_.get(), password_.get(), databasePassword_.get()))
        metaController_ = created;
}

Ref<String> FBConnectionController::modelCacheFolder() { return Bundle::mainBundle().pathForResource(*"Cache"_s, nullptr); }

Ref<String> FBConnectionController::modelCacheFile()
{
    auto folder = modelCacheFolder();
    return folder ? folder->stringByAppendingPathComponent(*String::format("%@.orvanta", ProcessInfo::processInfo().processName())) : nullptr;
}

// The cache of this very database comes first, unless the stored model is newer and the hook
// downloads it. Without a usable cache the meta controller supplies the model, and with neither
// the present class model stays as it is.
bool FBConnectionController::readModel()
{
    Ref<Object> propertyList;
    auto folder = modelCacheFolder();
    auto cacheFile = modelCacheFile();
    // The process has one cache file: a connection takes only the model of its own database from
    // it (another database's model would leave it without its entities).
    auto cache = cacheFile ? usableModelCache(*cacheFile, *databaseIdentity(databaseController_ ? &databaseController_->connectionDictionary() : nullptr)) : nullptr;
    Ref<Object> cached = cache ? Ref<Object>(cache->objectForKey("obmodel")) : nullptr;
    // Reported only for an existing file that yields no "obmodel". A cache refused because it
    // belongs to another database still yields one here and is passed over without an error.
    if (cacheFile && !cache && !cachedModelPropertyList(*cacheFile) && ::access(cacheFile->utf8().c_str(), F_OK) == 0) {
        appterraResourcesBundle();
        SRErrorManager::errorCode(1, appterraProjectKey());
    }
    if (cached) {
        // A cached model implies a cache file, which in turn implies the folder, so both can be
        // dereferenced from here on.
        bool folderWritable = ::access(folder->utf8().c_str(), W_OK) == 0;
        auto fileDate = modificationDateFollowingLinks(*cacheFile);
        auto storedDate = metaController_ ? metaController_->propertyListDate() : nullptr;
        // Strictly newer: a stored date 5 seconds after the file's gives 5 and counts, while equal
        // dates give 0 and keep the cache. A date missing on either side counts as not newer.
        bool storedIsNewer = storedDate && fileDate && storedDate->timeIntervalSinceDate(*fileDate) > 0;
        // The hook stands last so that it runs only when a download is called for. Its default
        // answers false, which keeps the cache even when the stored model is newer.
        if (((folderWritable && !fileDate) || storedIsNewer) && downloadModelFromDatabase())
            propertyList = metaController_->obmodelPropertyList();
        else
            propertyList = cached;
    } else if (metaController_) {
        propertyList = metaController_->obmodelPropertyList();
    }
    takeModelPropertyList(propertyList.get());
    return true;
}

// Does not compare the database identity as readModel does, so the caller has to know that the
// file fits this connection.
bool FBConnectionController::readFromFile(const String& path)
{
    auto propertyList = cachedModelPropertyList(path);
    // Tested here too because takeModelPropertyList passes over anything but an array silently,
    // and the caller has to learn of it.
    if (!as<Array>(propertyList.get()))
        return false;
    takeModelPropertyList(propertyList.get());
    return true;
}

void FBConnectionController::takeModelPropertyList(Object* propertyList)
{
    auto* classes = as<Array>(propertyList);
    if (!classes)
        return;
    obmodel_->setPropertyList(*classes);
    // The converted model is derived from these classes; kept any longer, it would let fbmodel
    // answer with the old entities.
    invalidateOVModel();
}

bool FBConnectionController::writeModel()
{
    if (!metaController_)
        return false;
    // Makes the messages collected in the handler those of this write alone.
    SRErrorManager::clear();
    try {
        return metaController_->setOBModel(*obmodel_, false);
    } catch (const Exception& exception) {
        const String& reason = exception.reason();
        SRLog("%@", &reason);
        auto collected = SRErrorManager::errorMessage();
        appterraResourcesBundle();
        // Collected messages take precedence; the exception's reason is shown only when there are
        // none.
        SRAlertPanel::runAlertPanel(*ProcessInfo::processInfo().processName(), collected->length() ? *collected : reason,
            *SRErrorManager::messageForErrorCode(12, appterraProjectKey()), *""_s);
        return false;
    }
}

// The pointer is borrowed and lasts until the next invalidateOVModel. A failed conversion is not
// remembered, so the next call tries and reports again.
OVModel* FBConnectionController::fbmodel()
{
    if (fbmodel_)
        return fbmodel_.get();
    try {
        fbmodel_ = OBModelConverter::fbmodelForOBModel(*obmodel_);
    } catch (const Exception& exception) {
        SRErrorManager::reportException(exception);
    }
    return fbmodel_.get();
}

void FBConnectionController::invalidateOVModel() { fbmodel_ = nullptr; }

void FBConnectionController::addWindowController(Object* windowController)
{
    // Only objects that pass this cast enter windowControllers_, which is why windowShouldClose
    // and shutdown use their casts without a test.
    auto* managed = dynamic_cast<FBManagedWindowController*>(windowController);
    if (!managed) {
        SRLog("%@ is no window controller", windowController);
        return;
    }
    // One manager at a time; the test also keeps a controller added twice from being listed twice.
    if (managed->windowManager())
        return;
    windowControllers_->addObject(windowController);
    managed->setWindowManager(this);
}

void FBConnectionController::removeWindowController(Object* windowController)
{
    if (!windowController)
        return;
    // The array may hold the last reference, and the erase below would then destroy the controller
    // in the middle of the method.
    Ref<Object> keep(windowController);
    // The window controller may hold the last reference to this manager.
    Ref<Object> keepSelf(this);
    // A controller that already belongs to another manager keeps that one.
    if (auto* managed = dynamic_cast<FBManagedWindowController*>(windowController); managed && managed->windowManager() == this)
        managed->setWindowManager(nullptr);
    // Compared by identity, so an equal but different object stays, and removing a controller that
    // is not listed changes nothing.
    std::erase_if(windowControllers_->mutableElements(), [windowController](const Ref<Object>& held) { return held.get() == windowController; });
}

void FBConnectionController::removeAllWindowControllers()
{
    // Each removal takes the given element out, so the count falls with every pass.
    while (windowControllers_->count())
        removeWindowController(windowControllers_->lastObject());
}

size_t FBConnectionController::numberOfWindowControllers() const { return windowControllers_->count(); }

const Array& FBConnectionController::windowControllers() const { return *windowControllers_; }

bool FBConnectionController::windowShouldClose(Object* sender)
{
    // A window may put a question to the user, and controllers can come or go meanwhile; the loop
    // walks a copy that stays valid.
    const Array::Elements snapshot = windowControllers_->elements();
    for (const Ref<Object>& held : snapshot) {
        auto* managed = dynamic_cast<FBManagedWindowController*>(held.get());
        managed->showMainWin();
        // The first refusal ends the round: later windows are not asked, and no window has been
        // closed by this method.
        if (!managed->windowMayClose(sender))
            return false;
    }
    return true;
}

// Delayed because shutdown can release the connection while its closing window is still delivering
// this notification.
void FBConnectionController::windowWillClose(Notification*) { performSelector(*this, Selector("shutdown"), nullptr, 0); }

void FBConnectionController::shutdown()
{
    // Both the window controllers and the database controller may give up the last reference to
    // the connection below.
    Ref<FBConnectionController> keep(this);
    // Each controller leaves its manager at the end of its own shutdown, which changes
    // windowControllers_ during the loop.
    const Array::Elements snapshot = windowControllers_->elements();
    for (const Ref<Object>& held : snapshot)
        dynamic_cast<FBManagedWindowController*>(held.get())->shutdown();
    removeAllWindowControllers();
    // The local reference keeps the owner alive while it clears databaseController_ through
    // setDatabaseController. That member is nil afterwards, so a second shutdown skips this step.
    if (Ref<FBDatabaseController> owner = databaseController_)
        owner->removeConnectionController(this);
}
