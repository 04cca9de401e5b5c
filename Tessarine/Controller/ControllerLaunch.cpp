// The program's launch: its own defaults, the base launch, the form manager's client, the TeX
// check and the assistant.

#include "Tessarine/Controller/Controller.h"

#include "Appterra/Databases/FBDatabaseController.h"
#include "Appterra/Desktop/Panels/SRRunAlertPanel.h"
#include "Baserik/ResourceBundles/SRBundleExtension.h"
#include "Baserik/Strings/KeyCodes.h"
#include "Docuvane/Framework/DocuvaneResources.h"
#include "Entavo/Adaptors/OVDatabaseChannel.h"
#include "Entavo/Adaptors/OVHostChannel.h"
#include "Entavo/EditingContexts/OVEditingContext.h"
#include "Facetta/Controls/GSTextField.h"
#include "Facetta/Controls/GSValueViews.h"
#include "Platform/Core/Defaults/UserDefaults.h"
#include "Platform/Core/Notifications/NotificationCenter.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Values/Number.h"
#include "Platform/Gui/Events/KeyEventPosting.h"
#include "Platform/Gui/Windows/Window.h"
#include "Projekta/Projects/Projekta.h"
#include "Quarivo/FormViews/SRLaterCollaborators.h"
#include "Quarivo/ModelEditor/FBModelController.h"
#include "Quarivo/Panels/SRAssistancePanelController.h"
#include "Quarivo/Preferences/SRConnectionPreferencesPageController.h"
#include "Tessarine/Controller/ApplicationSettings.h"
#include "Tessarine/Controller/ControllerMessages.h"
#include "Tessarine/Controller/DesignSession.h"
#include "Tessarine/Controller/WebServiceLauncher.h"
#include "Tessarine/Launch/TeXInstallation.h"

DEFINE_CLASS(Controller, SRApplicationController,
    c.method("orderFrontAboutPanel", &Controller::orderFrontAboutPanel);
    c.method("newSQLiteDatabase:", &Controller::newSQLiteDatabase);
    c.method("createDocument:", &Controller::createDocument);
    c.method("createBook:", &Controller::createBook);
    c.method("openDocument:", &Controller::openDocument);
    c.method("showListView:", &Controller::showListView);
    c.method("showDatabaseMonitor:", &Controller::showDatabaseMonitor);
    c.method("showPalette:", &Controller::showPalette);
    c.method("showStrokeMap:", &Controller::showStrokeMap);
    c.method("enableAssistant:", &Controller::enableAssistant);
    c.method("application:openFile:", &Controller::applicationOpenFile);
    c.method("openFile:", &Controller::openFile);
    c.method("designForm:", &Controller::designForm);
    c.method("toggleMode:", &Controller::toggleMode);
    c.method("startWebService:", &Controller::startWebService);
    c.method("connectionPreferencePageDatabaseWasSet:", &Controller::connectionPreferencePageDatabaseWasSet););

namespace {

Ref<String> launchDefault(const char* key) { return UserDefaults::standardUserDefaults().stringForKey(*String::withUTF8(key)); }

// Schema changes of an existing database run only when the person agrees, after reading them;
// "Cancel" is the default. Those of the database this start made need nobody's agreement.
void installSchemaConfirmation(const bool& databaseMadeInThisStart)
{
    OVDatabaseChannel::setSchemaConfirmation([&databaseMadeInThisStart](const String& title, const String& question, const String& statementsFile) {
        if (databaseMadeInThisStart)
            return true;
        auto statements = String::withContentsOfFile(statementsFile, StringEncoding::UTF8);
        auto text = String::format("%@\n\n%@", &question, statements ? statements : ""_s);
        return SRRunAlertPanel(&title, text.get(), &*"Cancel"_s, &*"OK"_s, nullptr) == 0;
    });
}

} // namespace

Controller::Controller()
    : settings_(std::make_unique<ApplicationSettings>())
{
    UserDefaults::standardUserDefaults().setObjectForKey(Number::numberWithBool(true).get(), *"SQLiteHomeBased"_s);
}

Controller::~Controller()
{
    OVDatabaseChannel::setSchemaConfirmation(nullptr);
    if (mainWindow_)
        mainWindow_->orderOut(nullptr);
}

// The local database the defaults name is missing: the first ROOT log-on is to make its tables
// and import the application.
bool Controller::defaultSQLiteDatabaseIsMissing()
{
    auto adaptor = launchDefault("adaptorName");
    auto database = launchDefault("database");
    if (!adaptor || !adaptor->isEqualToString("SQLite"_s.get()) || !database || database->length() == 0)
        return false;
    auto channel = sqliteHostChannel();
    return channel && channel->initWithHostName(*"127.0.0.1"_s) && channel->statusForDatabaseNamed(*database) < 0;
}

void Controller::applicationDidFinishLaunching()
{
    // The code-project tools' and the document framework's resources (the LaTeX document classes
    // and typesetting scripts the defaults below name); their classes are found by name.
    Projekta::initialize_Projekta();
    docuvaneResourcesBundle();
    OVDatabaseChannel::setStartingDatabaseAllowed(true);
    // Key events the business logic posts (a phone panel's Control-T) reach the desktop.
    setKeyEventPoster(&postKeyEventToDesktop);
    settings_->set("application", "Tessarine"_s.get());
    settings_->set("suppressSubmissions", "YES"_s.get());
    struct Unset {
        const char* key;
        Ref<String> value;
    };
    const Unset unsetDefaults[] = {
        {"adaptorName", "SQLite"_s},
        {"database", "Tessarine"_s},
        {"FrontBaseVersion", "5"_s},
        {"ObjectBrowserImage", "ObjectBrowserChain.jpg"_s},
        {"BookLaTeXSectionTitles", "NO"_s},
        {"DataserverLookup", "NO"_s},
        {"CalligraphFont", "Georgia-BoldItalic"_s},
        {"AllowVersatileSubPartIndexes", "NO"_s},
        {"GenerateLaTeXScript", pathForResource(*"generateLaTeXPDF"_s, &*""_s)},
        {"GenerateLaTeXWithIndexScript", pathForResource(*"generateLaTeXPDFWithIndex"_s, &*""_s)},
    };
    for (const auto& unset : unsetDefaults)
        if (unset.value && !launchDefault(unset.key))
            settings_->set(unset.key, unset.value.get());
    // A first start: the log-on as ROOT makes the database, so the connect panel offers ROOT.
    databaseMadeInThisStart_ = defaultSQLiteDatabaseIsMissing();
    installSchemaConfirmation(databaseMadeInThisStart_);
    // Connect in the databases overview opens the model editor of the database.
    auto connectionClass = launchDefault("ConnectionControllerClass");
    FBDatabaseController::setConnectionControllerClassName(
        connectionClass && connectionClass->length() ? connectionClass.get() : String::withUTF8(FBModelController::staticClass().name()).get());
    if (databaseMadeInThisStart_) {
        settings_->set("forceUpdate", Number::numberWithInt(1).get());
        if (!launchDefault("lastUser"))
            UserDefaults::standardUserDefaults().setObjectForKey("ROOT"_s.get(), *"lastUser"_s);
    }

    SRApplicationController::applicationDidFinishLaunching();
    // Without an autologin file the connect panel comes at once; when the person cancels it, the
    // main window's menu bar offers "Log On" and "Quit".
    if (!isLoggedOn())
        logOn(nullptr);
    if (!isLoggedOn())
        showMainWindow();

    SRFormManager::sharedManager().setFormManagerClient(this);
    NotificationCenter::defaultCenter().addObserver(
        this, Selector("connectionPreferencePageDatabaseWasSet:"), &SRConnectionPreferencePageDatabaseWasSetNotification, nullptr);
    OVEditingContext::setUDPBroadcastingEnabled(false);
    if (UserDefaults::standardUserDefaults().boolForKey(*"forceUpdate"_s))
        checkTeXInstallation();
    // The settings file gives "YES" back as a boolean.
    if (UserDefaults::standardUserDefaults().boolForKey(*"AssistantEnabled"_s))
        showAssistant("Log into the database", 7);
}

void Controller::registerPreferencesPages()
{
    SRApplicationController::registerPreferencesPages();
    SRConnectionPreferencesPageController::controller().setApplicationNameEditable(false);
}

void Controller::connectionPreferencePageDatabaseWasSet(Notification*) { settings_->set("forceUpdate", Number::numberWithInt(1).get()); }

// Nothing is downloaded or installed: the person is told which package brings pdflatex.
void Controller::checkTeXInstallation()
{
    checkedTeXInstallation_ = true;
    if (isTeXInstalled())
        return;
    SRRunAlertPanel(&*"LaTeX Installation"_s, applicationMessage(1).get(), &*"OK"_s, nullptr, nullptr);
}

void Controller::showAssistant(const char* messageText, int informativeMessage)
{
    if (SRAssistancePanelController* panel = SRAssistancePanelController::newPanel()) {
        panel->setMessageText(String::withUTF8(messageText).get());
        panel->setInformativeText(applicationMessage(informativeMessage).get());
        panel->show();
    }
}

void Controller::orderFrontAboutPanel()
{
    SRRunAlertPanel(&*"Tessarine"_s, &*"Copyright the Tessarine developers."_s, &*"OK"_s, nullptr, nullptr);
}
