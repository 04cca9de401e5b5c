#pragma once

#include "Appterra/Desktop/Windows/FBApplicationEditingContext.h"
#include "Appterra/Desktop/Windows/SRFormManager.h"
#include "Platform/Gui/Application/ApplicationDelegate.h"
#include "Platform/Gui/Menus/MenuItem.h"
#include "Quarivo/Application/ClientAppManagementProtocol.h"
#include "Quarivo/FormWindows/FormWindowServices.h"

class Array;
class FBLogOnPanel;
class GSMarkupCarrier;
class Menu;
class MutableArray;
class MutableDictionary;
class Notification;
class Number;
class OVDatabaseConnection;
class OVDatabaseEditingContext;
class OVDisplayGroup;
class OVObject;
class SRApplicationConnection;
class SREditorApplications;
class SRFileAccessController;
class SRSubmissionsController;
class SRTicketPolling;
class Timer;

// The application delegate of the desktop programs: launches the application, logs the user on
// (the connect panel, an autologin file, the failed-attempt count), loads the business bundle,
// the application's object model and translations, builds the user's form menu and boxes and
// makes the windows of forms for its form manager. The application executable subclasses it and
// overrides the hooks.
//
// It owns its form manager (whose client it is), the connection of the log-on, the form
// intermediates' display groups, the box dictionary, the main menu's carrier, the extra
// connections, the ticket polling and the editor applications (both outlive a log-off). It
// installs itself as the form windows' application services at launch, until it goes.
// Main thread only.
//
class SRApplicationController : public Object,
                                public ApplicationDelegate,
                                public MenuItemValidation,
                                public SRFormManagerClientProtocol,
                                public EnterpriseObjectServiceProtocol,
                                public FormApplicationServices,
                                public ClientAppManagementProtocol,
                                public FBApplicationEditingContext {
    OBJECT_CLASS(SRApplicationController)
public:
    SRApplicationController();
    ~SRApplicationController() override;

    // Hooks (SRApplicationControllerLaunch.cpp, SRApplicationControllerLogOn.cpp).
    // ".orvanta_autologin" in the home folder when it exists, else nil.
    virtual Ref<String> authPath();
    virtual void registerPreferencesPages();
    virtual Ref<String> defaultDatabaseUser();
    virtual Ref<String> forcedUser() { return nullptr; }
    // The launch sequence; the platform's applicationDidFinishLaunching: forwards to it.
    virtual void applicationDidFinishLaunching();
    void applicationDidFinishLaunching(Notification* notification) override { applicationDidFinishLaunching(); }
    // The log-on loop.
    virtual void logOnWithConnectionDictionary(const Dictionary& connectionDictionary);
    // YES when the attempt may count as done; the loop then looks at databaseConnection.
    virtual bool createDatabaseConnectionWithConnectionDic(const Dictionary& connectionDictionary);
    // YES shows the connect panel again, NO ends the log-on.
    virtual bool shouldContinueAfterLoginAttemptsFailed(unsigned failedAttempts) { return true; }
    // Desktop, start-up forms, resubmissions (SRApplicationControllerPostLogOn.cpp).
    virtual void performLogOnExtensionsWithEditingContext(OVEditingContext& context);
    // The window of a menu form (SRApplicationControllerForms.cpp).
    Ref<FBWindowController> createWindowControllerForIdentifierUserInfo(String* identifier, Dictionary* userInfo) override;
    Ref<FBWindowController> createWindowControllerForIdentifier(String* identifier) override
    {
        return createWindowControllerForIdentifierUserInfo(identifier, nullptr);
    }

    // Menu action and autologin: logs on with the connection dictionary of the defaults.
    void logOn(Object* sender);
    // The same with the host and database given (nil: the defaults'), as a listed database is
    // logged on to.
    void logOnToHostDatabase(String* host, String* database);
    // Menu action: the window of the listed databases.
    void multiLogOn(Object* sender);

    // Menu actions and quitting (SRApplicationControllerMenuActions.cpp).
    // Closes the windows on screen (panels aside) unless one holds unsaved changes that the person
    // does not discard; answers whether they were closed.
    bool closeModels();
    // After closeModels: the log-on's connection, contexts and timer go, the forms menu empties.
    // The business bundle, the boxes, ticket polling and editor applications stay.
    virtual void logOff(Object* sender);
    bool applicationShouldTerminate(Application* application) override;
    // Log On (also to a listed database) only without a log-on, Log Off only with one, the forms menu of another user only for
    // a power user, the preferences only when some part registered a page, the resubmissions while
    // logged on, the open-file list with the file-access entity; every other item exactly when the
    // controller answers its action (an item aimed at it that it does not answer is off).
    bool validateMenuItem(MenuItem* item) override;
    void showPreferences(Object* sender);
    void showColors(Object* sender);
    // The designer's inspector on its attributes, connections or columns page, for the commands of
    // a window whose controller does not answer them (the model editor's "PlugIn" menu).
    void showAttributes(Object* sender);
    void showConnections(Object* sender);
    void showColumns(Object* sender);
    // Deletes the local copies of stored files that no running check-out writes back.
    void clearLibraryOrvanta(Object* sender);
    // The resubmissions window of the log-on.
    void showSubmissions(Object* sender);
    // The open-file list on the log-on's context, made on first use; without the file-access
    // entity (it comes with the contacts module) the item is off.
    void showFileAccesses(Object* sender);
    SRSubmissionsController* submissionsController() const { return submissionsController_.get(); }
    SRFileAccessController* fileAccessController() const { return fileAccessController_.get(); }
    // Object-link files ("sdm"): YES for that extension, and the file is opened 0.1 s later; any
    // other path is refused. openFile: reads the identity (a file of up to 4 KB) and asks the
    // desktop for the object's viewer; anything else opens nothing (logged).
    bool applicationOpenFile(Object* application, String* path);
    void openFile(String* path);
    // The application context of the log-on: the connection's, else the one of a log-on without
    // application model; raises InternalInconsistencyException when only extra connections exist.
    OVEditingContext* editingContext() const override;
    void loadClasses();
    bool tryToLoadBundleFromPath(const String& path);
    void deleteFileAccesses();
    void checkSubmissions();
    SRFormManager& formManager() const { return *formManager_; }
    Menu* formMenu() const { return formMenu_.get(); }
    void setFormMenu(Menu* menu);
    Object* boxDic() override;
    void setMarkupCarrier(GSMarkupCarrier* carrier);
    void startingRepClientSleep(Notification* notification);
    void stoppingRepClientSleep(Notification* notification);
    OVDatabaseConnection* databaseConnection() const { return databaseConnection_.get(); }
    OVDatabaseEditingContext* oldStyleEditingContext() const { return oldStyleEditingContext_.get(); }
    bool bundleLoaded() const noexcept { return bundleLoaded_; }
    // The failed log-on attempts of this process since the last successful connection.
    static unsigned failedLogOnAttempts();

    // Form menu and boxes (SRApplicationControllerFormMenu.cpp).
    // nil means ROOT.
    void prepareMenuForUser(OVObject* user);
    void registerBoxes(const Array& boxes);
    void unregisterBoxes();
    // The group intermediates followed by the user intermediates.
    Ref<Array> formIntermediates() override;
    // A subclass adds its own items after the forms'.
    virtual void updateFormMenu(bool groupFormsExist);
    // The form row of the identifier as the menu opens it, with the access level it opens at: the
    // highest of the user's intermediates of the form, or, without any intermediates, any form
    // for ROOT at level 2; nil (level 0) when the user may not open it.
    Ref<OVObject> menuFormRow(const String& identifier, int& accessLevel);
    // Action of every form item.
    void openForm(Object* sender);
    // Menu action: the form menu as another user sees it; only for a power user.
    void posAsUser(Object* sender);

    // Extra connections (SRApplicationControllerConnections.cpp): the database controller is the
    // kit's, or answers hostName, databaseName and adaptorName by key. The new connection, nil
    // when none was made.
    SRApplicationConnection* createConnectionForDatabaseController(Object& databaseController);
    const Array* applicationConnections() const;
    // Adds a connection made elsewhere (a database file opened by the program) to the extra ones.
    void addApplicationConnection(SRApplicationConnection& connection);

    // What the form windows ask.
    OVApplicationContext* applicationContext() override;
    EnterpriseObjectServiceProtocol* serviceProvider() override { return this; }
    // The shared desktop's viewers, file items and item image (SRApplicationControllerDesktop.cpp).
    FBWindowController* openViewerForObjectID(OVObjectID& objectID, String* viewerIdent) override;
    FBWindowController* openViewerForObjectIDThroughDesktop(OVObjectID& objectID, String* viewerIdent) override;
    Ref<Object> fileItemWithObjectID(OVObjectID& objectID) override;
    Ref<Image> enterpriseObjectImage() override;

    // Change-ticket polling and editor applications (SRApplicationControllerServices.cpp), passed
    // on to the objects that do them.
    void udpBroadCastingEnabled(Notification* notification);
    void udpBroadCastingDisabled(Notification* notification);
    void pollUDPTickets();
    int objectBrowserPort();
    Ref<String> applicationPathForEntityName(const String& entityName) const;
    bool startApplicationForEntityName(const String& entityName) override;
    void registerPort(Number* port, String* identifier, String* token) override;
    Ref<Number> editorApplicationPortForEntityName(const String& entityName) const;
    FormEditorApplication* editorApplicationConnectionForEntityName(const String& entityName) override;
    SRTicketPolling& ticketPolling() const { return *ticketPolling_; }
    SREditorApplications& editorApplications() const { return *editorApplications_; }

    // The folder of the model cache files: the main bundle's "Cache" resource folder; nil when
    // there is none.
    static Ref<String> bundlePath();

protected:
    // Business bundle, object model, translations and an empty box dictionary for the context.
    void loadApplicationIntoContext(OVDatabaseEditingContext& context, const String* application);
    // The connection of the log-on; a subclass that overrides
    // createDatabaseConnectionWithConnectionDic writes it directly.
    Ref<OVDatabaseConnection> databaseConnection_;

private:
    // The context whose application the form menu, the opening of menu forms and the check-out
    // clean-up serve: the log-on's, else that of the first extra connection (a database opened
    // before any log-on); nil when neither exists.
    OVEditingContext* menuContext() const;
    // The log-on loop's parts (SRApplicationControllerLogOn.cpp).
    void prepareLogOnPanel(FBLogOnPanel& panel, const Dictionary& connectionDictionary);
    // NO when the log-on ended and the loop must return at once.
    bool loginAttemptFailed();
    enum class OldStyleResult { Done, Failed, Retry, NoDatabase };
    OldStyleResult logOnWithoutApplicationModel(const Dictionary& connectionDictionary);
    void completeLogOn(OVDatabaseEditingContext& context, const String* application);
    // The menu's display groups, made on first use.
    OVDisplayGroup& groupFormDisplayGroup(OVEditingContext& context);
    OVDisplayGroup& userFormDisplayGroup(OVEditingContext& context);
    void openStartupForms();
    // Gives a form window the form manager and shows it.
    void showFormController(FBWindowController& controller);

    Ref<Menu> formMenu_;
    Ref<MutableArray> applicationConnections_;
    Ref<OVDatabaseEditingContext> oldStyleEditingContext_;
    bool bundleLoaded_ = false;
    Ref<GSMarkupCarrier> markupCarrier_;
    Ref<OVDisplayGroup> intermediateGroupFormDisplayGroup_;
    Ref<OVDisplayGroup> intermediateUserFormDisplayGroup_;
    Ref<SRFormManager> formManager_;
    Ref<MutableDictionary> boxDic_;
    Ref<Timer> timer_;
    Ref<SRSubmissionsController> submissionsController_;
    Ref<SRFileAccessController> fileAccessController_;
    Ref<SRTicketPolling> ticketPolling_;
    Ref<SREditorApplications> editorApplications_;
};
