// Extra database connections: a log-on to a further database through the connect panel.

#include "Quarivo/Application/SRApplicationController.h"

#include "Appterra/Connections/FBLogOnPanel.h"
#include "Appterra/Databases/FBDatabaseController.h"
#include "Baserik/Errors/SRErrorManager.h"
#include "Entavo/ChangePropagation/OVApplicationContext.h"
#include "Entavo/DatabaseContexts/OVDatabaseConnection.h"
#include "Entavo/DatabaseContexts/OVDatabaseEditingContext.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Defaults/UserDefaults.h"
#include "Platform/Core/Runtime/ScopeGuard.h"
#include "Platform/Core/Values/Null.h"
#include "Quarivo/Application/SRApplicationConnection.h"
#include "Quarivo/Application/SRApplicationControllerSupport.h"
#include "Quarivo/FormViews/Quarivo.h"

#include <string_view>

namespace {

// Logs on to a further database through the modal log-on panel and keeps each resulting connection
// in applicationConnections_. The host, database and adaptor of the given controller go into a
// panel dictionary, and the panel then runs until a connection comes back or the user cancels.
// While that happens, the context class of OVDatabaseConnection is switched and put back
// afterwards. If no boxes are registered yet, the new context also loads the application, its menu
// and the object browser. Null values are left out of a dictionary, not stored.
void setConnectionValue(MutableDictionary& dictionary, const char* key, Ref<Object> value)
{
    if (value)
        dictionary.setObjectForKey(value.get(), key);
}

// The kit's database controller names host and database "host" and "database"; other objects
// answer the keys of a connection dictionary.
Ref<Object> databaseControllerValue(Object& databaseController, const char* key)
{
    if (auto* kitController = as<FBDatabaseController>(&databaseController)) {
        const std::string_view name(key);
        if (name == "hostName")
            return kitController->host();
        if (name == "databaseName")
            return kitController->database();
        // Every key other than the two above ends here, so the helper fits just the three keys
        // asked for below.
        return kitController->adaptorName();
    }
    return nilForNull(databaseController.valueForKey(*String::withUTF8(key)));
}

} // namespace

void SRApplicationController::addApplicationConnection(SRApplicationConnection& connection)
{
    if (!applicationConnections_)
        applicationConnections_ = MutableArray::array();
    applicationConnections_->addObject(&connection);
}

SRApplicationConnection* SRApplicationController::createConnectionForDatabaseController(Object& databaseController)
{
    // Created before the count is read and before the loop adds to it, so neither place needs a
    // null check.
    if (!applicationConnections_)
        applicationConnections_ = MutableArray::array();
    auto& defaults = UserDefaults::standardUserDefaults();
    auto application = defaults.stringForKey(*"application"_s);
    // The error is raised when the application default exists but is empty and no connection has
    // been added yet. A missing default passes this test, and so does an empty one once a
    // connection is held.
    if (application && application->length() == 0 && applicationConnections_->count() == 0) {
        SRErrorManager::errorCode(57, Quarivo::projectKey());
        return nullptr;
    }
    FBLogOnPanel* panel = logOnPanel();
    if (!panel)
        return nullptr;
    auto panelDictionary = MutableDictionary::dictionary();
    setConnectionValue(*panelDictionary, "hostName", databaseControllerValue(databaseController, "hostName"));
    setConnectionValue(*panelDictionary, "databaseName", databaseControllerValue(databaseController, "databaseName"));
    setConnectionValue(*panelDictionary, "adaptorName", databaseControllerValue(databaseController, "adaptorName"));
    prepareLogOnPanel(*panel, *panelDictionary);
    const Class& previousContextClass = OVDatabaseConnection::contextClass();
    // The guard puts the earlier class back on each way out: cancel, success or an exception. The
    // class is shared by all users of OVDatabaseConnection, so leaving it switched would affect
    // later connections elsewhere.
    auto restoreContextClass = ScopeGuard([&] { OVDatabaseConnection::setContextClass(previousContextClass); });
    OVDatabaseConnection::setContextClass(OVApplicationContext::staticClass());

    const bool isWardeno = isWardenoProcess();
    Ref<SRApplicationConnection> connection;
    while (!connection) {
        if (!panel->runModal())
            return nullptr;
        // Each try starts from a fresh copy. Null values are skipped by setConnectionValue, so
        // with a reused dictionary a password from a failed try would stay in place when the field
        // is empty the next time.
        auto dictionary = MutableDictionary::withDictionary(*panelDictionary);
        setConnectionValue(*dictionary, "userName", panel->username());
        setConnectionValue(*dictionary, "password", panel->password());
        setConnectionValue(*dictionary, "databasePassword", panel->databasePassword());
        setConnectionValue(*dictionary, "readOnlyServer", defaults.stringForKey(*"readOnlyServer"_s));
        setConnectionValue(*dictionary, "readOnlyDatabase", defaults.stringForKey(*"readOnlyDatabase"_s));
        SRErrorManager::clear();
        showApplicationProgress(35, "Login");
        if (application || isWardeno) {
            connection = SRApplicationConnection::initWithConnectionDictionary(*dictionary);
            if (connection)
                applicationConnections_->addObject(connection.get());
        }
        // The progress display goes before the loop can bring the panel up again after a failed
        // try.
        hideApplicationProgress();
    }

    // The first log-on of the process without a main one loads the application on the new context.
    auto* context = as<OVDatabaseEditingContext>(connection->editingContext());
    // registerBoxes creates boxDic_, so a null one means that no boxes were registered through it.
    // Later connections skip this block and leave the menu and boxes as they are.
    if (!boxDic_ && context) {
        loadApplicationIntoContext(*context, application.get());
        if (application && application->length() > 0)
            prepareMenuForUser(context->currentUser().get());
        deleteFileAccesses();
        hideApplicationProgress();
        context->commit();
        connection->openObjectBrowser();
    }
    // The caller gets a plain pointer; the reference that outlasts this method is the one in
    // applicationConnections_.
    return connection.get();
}
