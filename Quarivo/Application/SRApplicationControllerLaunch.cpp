// The launch sequence and the log-on from the defaults.

#include "Quarivo/Application/SRApplicationController.h"

#include "Appterra/Desktop/Framework/AppterraDesktop.h"
#include "Appterra/Desktop/Panels/PreferencesController.h"
#include "Appterra/Framework/Appterra.h"
#include "Baserik/ResourceBundles/SRBundleExtension.h"
#include "Entavo/DatabaseContexts/OVDatabaseEditingContext.h"
#include "Entavo/Framework/Entavo.h"
#include "Facetta/Desktop/Facetta.h"
#include "Objekto/Framework/Objekto.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Defaults/UserDefaults.h"
#include "Platform/Core/Files/FileManager.h"
#include "Platform/Core/Notifications/NotificationCenter.h"
#include "Platform/Core/Values/Number.h"
#include "Quarivo/Application/SRApplicationControllerSupport.h"
#include "Quarivo/Designer/SRInspectorController.h"
#include "Quarivo/Desktop/ObjectBrowserItem.h"
#include "Quarivo/FormViews/Quarivo.h"
#include "Quarivo/Preferences/SRConnectionPreferencesPageController.h"
#include "Quarivo/Preferences/SREnvironmentPreferencesPageController.h"
#include "Quarivo/Preferences/SRStartupPreferencesPageController.h"
#include "Quarivo/Sessions/FBSessionController.h"

namespace {

// Prepares the process at launch and starts the log-on from the user defaults. The launch method
// sets the language, initialises the frameworks, registers services and preference pages, fills in
// defaults and then logs on automatically if the conditions are met. Every log-on here ends in one
// connection dictionary, built from the defaults and optional arguments. Of the defaults set here,
// the first two are written when absent, so a user's choice survives, while the map server is
// overwritten at each launch.
void setLaunchDefaults()
{
    auto& defaults = UserDefaults::standardUserDefaults();
    if (!defaults.objectForKey(*"DownloadNewOrvantaFile"_s))
        defaults.setObjectForKey(Number::numberWithInt(1).get(), *"DownloadNewOrvantaFile"_s);
    if (!defaults.stringForKey(*"OSM_USEVECTOR"_s))
        defaults.setObjectForKey("YES"_s.get(), *"OSM_USEVECTOR"_s);
    defaults.setObjectForKey("OSM"_s.get(), *"MapServer"_s);
}

} // namespace

Ref<String> SRApplicationController::authPath()
{
    auto path = FileManager::defaultManager().homeDirectory()->stringByAppendingPathComponent(*".orvanta_autologin"_s);
    // The path is returned only if the file exists, so callers can use the result as a yes-or-no
    // test as well.
    return FileManager::defaultManager().fileExistsAtPath(*path) ? path : nullptr;
}

Ref<String> SRApplicationController::defaultDatabaseUser() { return "ROOT"_s; }

void SRApplicationController::registerPreferencesPages()
{
    // The shared preferences window outlives the controller: the pages join it once per process.
    static bool added = false;
    if (added)
        return;
    added = true;
    PreferencesController& preferences = PreferencesController::sharedController();
    preferences.addPage(&SRConnectionPreferencesPageController::controller());
    preferences.addPage(SREnvironmentPreferencesPageController::controller().get());
    preferences.addPage(SRStartupPreferencesPageController::controller().get());
}

void SRApplicationController::applicationDidFinishLaunching()
{
    auto& defaults = UserDefaults::standardUserDefaults();
    auto language = defaults.stringForKey(*"language"_s);
    // Only the exact text "German" selects 1; any other value, or none, selects 0.
    setUserLanguage(language && language->isEqualToString("German"_s.get()) ? 1 : 0);

    Entavo::initialize_Entavo();
    Objekto::initialize_Objekto();
    Appterra::initialize_Appterra();
    AppterraDesktop::initialize_AppterraDesktop();
    Facetta::initialize_Facetta();
    Quarivo::initialize_Quarivo();

    // Registered before the automatic log-on further down, which may already need the form
    // services.
    setFormApplicationServices(this);
    registerPreferencesPages();
    PreferencesController::sharedController().registerDefaults();
    // The designer's inspector (it installs itself for the design surface) with the column inspector
    // of fetch specification carriers.
    SRInspectorController::controller().registerInspectorControllerClass("OVOBTableViewElementInspector", "FetchSpecificationCarrier");
    FBSessionController::setResizableFormsOnly(true);
    ObjectBrowserItem::setServiceProvider(this);

    setLaunchDefaults();
    SREnvironmentPreferencesPageController::chooseServerTypes();
    SREnvironmentPreferencesPageController::applyConstrainColumnWidth();
    // Written without looking at the stored value, so a different setting lasts until the next
    // launch at most.
    defaults.setObjectForKey(Number::numberWithBool(true).get(), *"broadcastUDP"_s);

    auto application = defaults.stringForKey(*"application"_s);
    // Automatic log-on needs both the file in the home directory and a non-empty application name.
    // This method tests just the presence of the file and does not read it. The step comes after
    // the frameworks and defaults are set up, because the log-on works with both.
    if (authPath() && application && application->length() > 0)
        logOn(nullptr);

    auto& center = NotificationCenter::defaultCenter();
    // The observers are added after the log-on, so sleep notices posted during it do not touch its
    // progress display. The two belong together: the first shows the progress, the second takes it
    // away.
    center.addObserver(this, Selector("startingRepClientSleep:"), &OVStartingRepClientSleepNotification, nullptr);
    center.addObserver(this, Selector("stoppingRepClientSleep:"), &OVStoppingRepClientSleepNotification, nullptr);
}

void SRApplicationController::startingRepClientSleep(Notification*)
{
    showApplicationProgress(33, "Replication");
}

void SRApplicationController::stoppingRepClientSleep(Notification*) { hideApplicationProgress(); }

// Two nulls mean that host and database both come from the defaults.
void SRApplicationController::logOn(Object*) { logOnToHostDatabase(nullptr, nullptr); }

// Builds the dictionary in layers: first the adaptor, then the stored defaults, then the
// arguments. Later layers replace earlier ones, so the order of the steps decides which value
// counts.
void SRApplicationController::logOnToHostDatabase(String* host, String* database)
{
    auto& defaults = UserDefaults::standardUserDefaults();
    auto dictionary = MutableDictionary::dictionary();
    auto adaptorName = defaults.stringForKey(*"adaptorName"_s);
    // A missing adaptor name and an empty one are treated alike, so the dictionary always names an
    // adaptor.
    dictionary->setObjectForKey(adaptorName && adaptorName->length() > 0 ? adaptorName.get() : "FrontBase"_s.get(), "adaptorName");
    // Only host and database change their key on the way; the other three keep it. A missing
    // default leaves its key out, while an empty one is copied as it is.
    for (auto [defaultKey, dictionaryKey] : {std::pair {"host", "hostName"}, {"database", "databaseName"}, {"application", "application"},
             {"readOnlyServer", "readOnlyServer"}, {"readOnlyDatabase", "readOnlyDatabase"}})
        if (auto value = defaults.stringForKey(*String::withUTF8(defaultKey)))
            dictionary->setObjectForKey(value.get(), dictionaryKey);
    // Comes after the defaults so that an argument wins. With the default host "alpha" and the
    // argument "beta", hostName ends up as "beta"; a null argument leaves "alpha".
    if (host)
        dictionary->setObjectForKey(host, "hostName");
    if (database)
        dictionary->setObjectForKey(database, "databaseName");
    logOnWithConnectionDictionary(*dictionary);
}
