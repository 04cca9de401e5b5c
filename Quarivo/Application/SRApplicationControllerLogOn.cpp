// The log-on loop: connect panel or autologin file, attempts, the failed-attempt count, and what
// a successful connection loads (business bundle, object model, translations, form menu).

#include "Quarivo/Application/SRApplicationController.h"

#include "Appterra/Connections/FBConnectionController.h"
#include "Appterra/Connections/FBLogOnPanel.h"
#include "Appterra/Databases/FBDatabaseController.h"
#include "Appterra/Desktop/Panels/SRRunAlertPanel.h"
#include "Baserik/Errors/SRErrorManager.h"
#include "Baserik/Logging/SRLog.h"
#include "Baserik/ResourceBundles/SRBundleExtension.h"
#include "Baserik/Translations/SRInfoCenter.h"
#include "Entavo/ChangePropagation/OVApplicationContext.h"
#include "Entavo/DatabaseContexts/OVDatabaseConnection.h"
#include "Entavo/DatabaseContexts/OVDatabaseEditingContext.h"
#include "Entavo/MetaObjects/TXSourceRows.h"
#include "Entavo/Model/OVModel.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Defaults/UserDefaults.h"
#include "Platform/Core/Files/FileManager.h"
#include "Platform/Core/Processes/ProcessInfo.h"
#include "Platform/Core/Runtime/Exception.h"
#include "Platform/Core/Runtime/ScopeGuard.h"
#include "Platform/Core/Values/Null.h"
#include "Platform/Gui/Application/Application.h"
#include "Quarivo/Application/SRApplicationControllerSupport.h"
#include "Quarivo/Application/SRAutologinFile.h"
#include "Quarivo/FormViews/Quarivo.h"

#include <optional>

namespace {

// Shared by the whole process and not kept per controller. loginAttemptFailed raises it, and
// completeLogOn sets it back to zero.
unsigned failedLogOnAttemptCount = 0;

// Gives null when the key is absent or its value is no string, so callers can tell an absent entry
// from an empty one.
Ref<String> logOnText(const Dictionary& dictionary, const char* key) { return Ref<String>(as<String>(nilForNull(dictionary.objectForKey(key)))); }

// Works on a copy, so each attempt starts again from the caller's dictionary and nothing typed for
// a refused attempt carries over. A null credential leaves the dictionary's own entry in place,
// while an empty string that is not null replaces it.
Ref<Dictionary> attemptDictionary(const Dictionary& connectionDictionary, const AutologinCredentials& credentials)
{
    auto attempt = MutableDictionary::withDictionary(connectionDictionary);
    if (credentials.userName)
        attempt->setObjectForKey(credentials.userName.get(), "userName");
    if (credentials.password)
        attempt->setObjectForKey(credentials.password.get(), "password");
    if (credentials.databasePassword)
        attempt->setObjectForKey(credentials.databasePassword.get(), "databasePassword");
    return attempt;
}

AutologinCredentials panelCredentials(FBLogOnPanel& panel) { return {panel.username(), panel.password(), panel.databasePassword()}; }

} // namespace

unsigned SRApplicationController::failedLogOnAttempts() { return failedLogOnAttemptCount; }

// The result is true even when no connection came back, so the caller has to test
// databaseConnection_ as well.
bool SRApplicationController::createDatabaseConnectionWithConnectionDic(const Dictionary& connectionDictionary)
{
    databaseConnection_ = OVDatabaseConnection::connectionWithConnectionDictionary(connectionDictionary, false);
    return true;
}

// Runs once per log-on, before the loop. The fields are seeded last, after the host, adaptor and
// user values have been set, and they are not seeded again between attempts.
void SRApplicationController::prepareLogOnPanel(FBLogOnPanel& panel, const Dictionary& connectionDictionary)
{
    panel.setHostDatabasePort(nilForNull(connectionDictionary.objectForKey("hostName")),
        nilForNull(connectionDictionary.objectForKey("databaseName")), nilForNull(connectionDictionary.objectForKey("port")));
    panel.setAdaptorName(logOnText(connectionDictionary, "adaptorName").get());
    panel.setForcedUser(forcedUser().get());
    panel.setDefaultUser(defaultDatabaseUser().get());
    panel.seedFieldsWithValues();
}

// Counts before asking, so the first failure passes 1. A false result tells the log-on loop to
// give up; the progress display is already hidden by then.
bool SRApplicationController::loginAttemptFailed()
{
    hideApplicationProgress();
    return shouldContinueAfterLoginAttemptsFailed(++failedLogOnAttemptCount);
}

// Runs attempts until one succeeds, the person cancels the panel, or loginAttemptFailed refuses
// another try. Each attempt goes either through logOnWithoutApplicationModel or through a database
// connection that completeLogOn then fills. Nothing happens when databaseConnection_ is already
// set.
void SRApplicationController::logOnWithConnectionDictionary(const Dictionary& connectionDictionary)
{
    if (databaseConnection_)
        return;
    auto application = logOnText(connectionDictionary, "application");
    // An entry that is present but empty is an error, whereas an absent one is allowed and helps
    // choose the kind of log-on below.
    if (application && application->length() == 0) {
        SRErrorManager::errorCode(57, Quarivo::projectKey());
        return;
    }
    try {
        FBLogOnPanel* panel = logOnPanel();
        if (panel)
            prepareLogOnPanel(*panel, connectionDictionary);
        std::optional<AutologinCredentials> autologin;
        if (auto path = authPath())
            autologin = readAutologinFile(*path);
        // Credentials from the autologin file skip the panel for the first attempt. Without them a
        // panel must exist and be confirmed, which is why the loop may dereference panel whenever
        // fromPanel is true.
        if (!autologin && !(panel && panel->runModal()))
            return;

        const Class& previousContextClass = OVDatabaseConnection::contextClass();
        // The context class is a global setting that each attempt changes. The guard puts the
        // earlier class back on every way out from here: break, return or exception.
        auto restoreContextClass = ScopeGuard([&] { OVDatabaseConnection::setContextClass(previousContextClass); });
        // Every attempt after the first, and the first without autologin, takes the panel's answers.
        for (bool fromPanel = !autologin;; fromPanel = true) {
            auto attempt = attemptDictionary(connectionDictionary, fromPanel ? panelCredentials(*panel) : *autologin);
            SRErrorManager::clear();
            showApplicationProgress(35, "Login");
            OVDatabaseConnection::setContextClass(OVApplicationContext::staticClass());

            // Only a dictionary without an application, in a process that is not Wardeno, takes
            // this way. Otherwise the connection branch runs, possibly with a null application.
            if (!application && !isWardenoProcess()) {
                auto result = logOnWithoutApplicationModel(*attempt);
                if (result == OldStyleResult::NoDatabase || result == OldStyleResult::Done)
                    break;
                // Failed counts as an attempt and may end the log-on. Retry is not counted and
                // goes straight on to the panel.
                if (result == OldStyleResult::Failed && !loginAttemptFailed())
                    return;
            } else {
                // The attempt's reports wait until the progress panel has gone: a refused log-on
                // shows its alert alone.
                bool created = false;
                Ref<String> reported =
                    SRErrorManager::messagesReportedDuring([&] { created = createDatabaseConnectionWithConnectionDic(*attempt); });
                // Messages reported during a successful attempt are shown only after
                // completeLogOn, which has hidden the progress display.
                if (created && databaseConnection_) {
                    completeLogOn(*databaseConnection_->editingContext(), application.get());
                    if (reported)
                        SRErrorManager::outputMessage(*reported);
                    break;
                }
                hideApplicationProgress();
                // A reported message takes precedence. The fixed text covers the case where the
                // call returned true but left no connection and reported nothing.
                if (reported || created)
                    SRErrorManager::outputMessage(reported ? *reported : *"No databaseConnection"_s);
                if (!created && !loginAttemptFailed())
                    return;
            }
            // With autologin and no panel there is nobody to ask for other credentials, so the
            // loop ends after one unsuccessful attempt.
            if (!panel || !panel->runModal())
                break;
        }
    } catch (const Exception& exception) {
        hideApplicationProgress();
        SRRunAlertPanel(ProcessInfo::processInfo().processName().get(), &exception.reason(), Quarivo::message(39).get(),
            nullptr, nullptr);
    }
    // Reached after a break and after a caught exception, but not after the early returns above.
    OVEditingContext::setUDPBroadcastingEnabled(UserDefaults::standardUserDefaults().boolForKey(*"broadcastUDP"_s));
}

// Builds the database controller, the connection, its model and the editing context in turn; the
// result says how far it got. NoDatabase ends the loop, Failed means no connection or no model,
// and Retry means there is no editing context.
SRApplicationController::OldStyleResult SRApplicationController::logOnWithoutApplicationModel(const Dictionary& connectionDictionary)
{
    auto database = make<FBDatabaseController>();
    try {
        // Only an InternalInconsistencyException becomes NoDatabase. Other exceptions travel up to
        // the handler in logOnWithConnectionDictionary, which shows an alert.
        database->initWithConnectionDic(connectionDictionary, false);
    } catch (const InternalInconsistencyException& exception) {
        SRLog("No database controller for the log-on: %@", &exception.reason());
        return OldStyleResult::NoDatabase;
    }
    auto connection = make<FBConnectionController>();
    bool connected = connection->initWithDatabaseController(*database, logOnText(connectionDictionary, "userName").get(),
        logOnText(connectionDictionary, "password").get(), logOnText(connectionDictionary, "databasePassword").get());
    // The order matters: the model is read only once connected, and asked for only once read.
    if (!connected || !connection->readModel() || !connection->fbmodel())
        return OldStyleResult::Failed;
    OVModel* model = connection->fbmodel();
    // The model gets the connection values before the editing context is built on it.
    model->setValuesFromConnectionDic(connectionDictionary);
    auto context = make<OVDatabaseEditingContext>();
    if (context->initWithModel(model, true))
        oldStyleEditingContext_ = context;
    hideApplicationProgress();
    return oldStyleEditingContext_ ? OldStyleResult::Done : OldStyleResult::Retry;
}

// The bundle comes first, then the preload setting, then the application itself. The translations
// are looked up through the same context, so they follow the loading.
void SRApplicationController::loadApplicationIntoContext(OVDatabaseEditingContext& context, const String* application)
{
    loadClasses();
    context.setPreloadMetaObjects(true);
    context.loadApplication(application);
    showApplicationProgress(37);
    auto language = UserDefaults::standardUserDefaults().stringForKey(*"language"_s);
    SRInfoCenter::infoCenter().setLanguageDic(TXTranslation::translationDicForLanguage(language ? *language : *"English"_s, context).get());
    // An existing dictionary is emptied in place, so whoever holds it keeps the same object.
    if (boxDic_)
        boxDic_->removeAllObjects();
    else
        boxDic_ = MutableDictionary::dictionary();
}

// The order of steps counts: the form menu is prepared before the log-on extensions, because
// openStartupForms looks its forms up there. Progress is hidden before those extensions bring up
// windows.
void SRApplicationController::completeLogOn(OVDatabaseEditingContext& context, const String* application)
{
    failedLogOnAttemptCount = 0;
    loadApplicationIntoContext(context, application);
    if (application)
        prepareMenuForUser(context.currentUser().get());
    deleteFileAccesses();
    hideApplicationProgress();
    context.commit();
    performLogOnExtensionsWithEditingContext(context);
}

// The bundle's name comes from the user default "application", not from the connection dictionary.
// For "Demo" it looks for "DemoBundle.bundle" in bundleDirectory and then in /Library/Bundles. If
// neither loads, a message is shown and the application is told to terminate. An unset or empty
// default skips all this silently.
void SRApplicationController::loadClasses()
{
    auto application = UserDefaults::standardUserDefaults().stringForKey(*"application"_s);
    if (bundleLoaded_ || !application || application->length() == 0)
        return;
    auto bundleName = String::format("%@Bundle.bundle", application.get());
    if (tryToLoadBundleFromPath(*bundleDirectory()->stringByAppendingPathComponent(*bundleName)))
        return;
    if (tryToLoadBundleFromPath(*ProcessInfo::pathUnderRoot(*"/Library/Bundles"_s)->stringByAppendingPathComponent(*bundleName)))
        return;
    auto message = Quarivo::message(34)->stringByReplacingOccurrencesOfString(*"%@"_s, *bundleName);
    SRErrorManager::outputMessage(*message);
    Application::sharedApplication().terminate(nullptr);
}

// For a path without a usable bundle it returns bundleLoaded_ unchanged. loadClasses calls it only
// while that is false, so the next place is tried.
bool SRApplicationController::tryToLoadBundleFromPath(const String& path)
{
    if (!FileManager::defaultManager().fileExistsAtPath(path))
        return bundleLoaded_;
    auto bundle = Bundle::bundleWithPath(path);
    if (!bundle)
        return bundleLoaded_;
    auto application = UserDefaults::standardUserDefaults().stringForKey(*"application"_s);
    // Registered under the name without the ".bundle" ending, and before loading, so the
    // registration stands even when the load fails.
    registerResourceBundle(bundle.get(), String::format("%@Bundle", application.get()).get());
    std::string error;
    bundleLoaded_ = bundle->load(&error);
    if (!bundleLoaded_)
        SRLog("The bundle %@ could not be loaded: %s", &path, error.c_str());
    return bundleLoaded_;
}
