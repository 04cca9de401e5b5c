#pragma once

#include "Quarivo/Application/SRApplicationController.h"

#include <memory>
#include <vector>

class ApplicationSettings;
class DesignSession;
struct LogOnResourcePaths;
class OVHostChannel;
class WebServiceLauncher;

// The application delegate of the program: the application controller with the program's launch
// defaults and TeX check (ControllerLaunch.cpp), its log-on additions — the schema update and
// import of the demo application as ROOT, the default group, the reset offer after repeated
// failures (ControllerLogOn.cpp) — and the menu commands and files it opens itself
// (ControllerCommands.cpp) and the design of the menu's forms (ControllerDesign.cpp). Main thread only.
//
// The document framework, the formula realm and the object browser are not
// built yet: their steps are reached by class name and, while absent, skipped with a log line;
// their menu commands are disabled (the main window's validation, ControllerMainWindow.cpp).
class Controller : public SRApplicationController {
    OBJECT_CLASS(Controller)
public:
    Controller();
    ~Controller() override;

    // Launch (ControllerLaunch.cpp).
    void applicationDidFinishLaunching() override;
    // The application controller's pages; the application name is fixed.
    void registerPreferencesPages() override;
    void orderFrontAboutPanel();
    // Whether a TeX installation was asked about at this launch: only with forceUpdate set.
    bool checkedTeXInstallation() const noexcept { return checkedTeXInstallation_; }

    // Log-on (ControllerLogOn.cpp).
    // ".tessarine_autologin" in the home folder when it exists, else nil.
    Ref<String> authPath() override;
    Ref<String> defaultDatabaseUser() override;
    void logOnWithConnectionDictionary(const Dictionary& connectionDictionary) override;
    bool createDatabaseConnectionWithConnectionDic(const Dictionary& connectionDictionary) override;
    bool shouldContinueAfterLoginAttemptsFailed(unsigned failedAttempts) override;
    void performLogOnExtensionsWithEditingContext(OVEditingContext& context) override;
    // YES once a log-on of this process ran the schema update and import.
    bool performedSchemaCheck() const noexcept { return performedSchemaCheck_; }

    // Files and commands (ControllerCommands.cpp).
    // YES for "tsrlite", "tsrl" and "tsrd" in any case; openFile: follows 0.1 s later, and after
    // the log-on under way (the launch's) when there is one. Other kinds go to the base (object
    // links).
    bool applicationOpenFile(Object* application, String* path);
    void openFile(String* path);
    Ref<FBWindowController> createWindowControllerForIdentifierUserInfo(String* identifier, Dictionary* userInfo) override;
    void newSQLiteDatabase(Object* sender);
    // Makes the SQLite file; a beep and NO when something is at the path or it cannot be made.
    bool createSQLiteDatabase(const String& path);
    void createDocument(Object* sender);
    void createBook(Object* sender);
    void openDocument(Object* sender);
    // "Databases": the databases overview; "Database Monitor": the monitor of the kit's databases,
    // built from its form.
    void showListView(Object* sender);
    void showDatabaseMonitor(Object* sender);
    void showPalette(Object* sender);
    void showStrokeMap(Object* sender);
    void enableAssistant(Object* sender);
    // The main window that carries the menu bar while there is no desktop (ControllerMainWindow.cpp):
    // titled with the database and the user of the log-on, or with the program's name without
    // one; it has no close button and goes only when the program quits or the user logs off,
    // after which it comes back for the next log-on.
    Window* mainWindow() const { return mainWindow_.get(); }
    Ref<String> mainWindowTitle() const;
    // The window whose menu bar a person uses: the shared desktop's after a log-on, else the main
    // window.
    Window* menuBarWindow() const;
    void logOff(Object* sender) override;
    bool applicationShouldTerminate(Application* application) override;
    // The commands of parts not in the program yet are disabled.
    bool validateMenuItem(MenuItem* item) override;

    // Design (ControllerDesign.cpp). For a super user the forms menu ends with a separator and the
    // submenu "Design": an item per form of the menu (`designForm:`), a separator and "Data Mode"
    // (`toggleMode:`, checked in data mode). The design session is made on first use and ends at
    // log-off and quit.
    void updateFormMenu(bool groupFormsExist) override;
    void designForm(Object* sender);
    void toggleMode(Object* sender);
    // "Web Service…": starts the web host on the logged-on database (once) and opens its log-on
    // page in the desktop's browser (ControllerWebService.cpp).
    void startWebService(Object* sender);
    DesignSession* currentDesignSession() const { return designSession_.get(); }

    // The program's persistent settings ("SRUserDefaults_<process name>" in the home folder).
    ApplicationSettings& settings() const { return *settings_; }

private:
    // A host channel of the SQLite adaptor (loaded when needed); nil when there is none.
    static Ref<OVHostChannel> sqliteHostChannel();
    static bool defaultSQLiteDatabaseIsMissing();
    // A log-on happened (the extra connections of opened files do not count).
    bool isLoggedOn() const { return databaseConnection() || oldStyleEditingContext(); }
    void checkTeXInstallation();
    void showAssistant(const char* messageText, int informativeMessage);
    // A database chosen on the connection page: the next log-on as ROOT brings its tables up to
    // date and imports the application.
    void connectionPreferencePageDatabaseWasSet(Notification* notification);
    void importApplicationResources(const Dictionary& connectionDictionary);
    // The main bundle's resources, then the business bundle's, read from its folder before the
    // plug-in is loaded.
    std::vector<LogOnResourcePaths> applicationResourceBundles();
    // The resources differ from those the database imported, and ROOT confirmed the import.
    bool resourcesToImportConfirmed();
    void scheduleOpenFile(String& path);
    void openSQLiteFile(String& path);
    void openLinkFile(String& path);
    // A window on the document file ("tsrd"), made once per path; a beep when it cannot be made.
    void openDocumentFile(String& path);
    // The context of the log-on, logging on first when there is none; nil when that fails.
    OVEditingContext* loggedOnContext();
    void showMainWindow();
    // The desktop's place ("NSWindow Frame Browser") outlives the program in its settings.
    void keepDesktopPlace();
    DesignSession& designSession();
    void endDesignSession();

    std::unique_ptr<ApplicationSettings> settings_;
    bool performedSchemaCheck_ = false;
    bool checkedTeXInstallation_ = false;
    // The database of the defaults was missing at launch: its schema needs no confirmation.
    bool databaseMadeInThisStart_ = false;
    // A log-on is under way (its panels run modally): files handed over meanwhile wait for it.
    bool loggingOn_ = false;
    Ref<Window> mainWindow_;
    // The forms of the "Design" submenu, in its order.
    std::vector<Ref<String>> designedIdentifiers_;
    Ref<DesignSession> designSession_;
    // The log-on's connection dictionary, which the web host logs on with.
    Ref<Dictionary> connectionDictionary_;
    std::unique_ptr<WebServiceLauncher> webService_;
};
