#pragma once

#include "Appterra/Desktop/Panels/PreferencesController.h"
#include "Platform/Core/Notifications/NotificationName.h"
#include "Platform/Core/Runtime/WeakRef.h"

class Button;
class GSMarkupCarrier;
class PopUpButton;
class TextField;

// Object: the page; "fullyQualifiedDatabaseName": the database chosen with the page's button.
DECLARE_NOTIFICATION_NAME(SRConnectionPreferencePageDatabaseWasSetNotification);

// The preferences page "Connection": the database the log-on connects to — host, application,
// adaptor, the database by name or the server by port, the read-only server and database — and
// whether a session downloads a newer model. In database-name mode the database is chosen in the
// host and database browser, not typed. Its fallback values come from the resource
// "ConnectionDefaults". Views from the markup document "ConnectionPreferencesPage", whose carrier
// it owns; the outlets are weak. One per process (controller). Main thread only.
class SRConnectionPreferencesPageController : public Object, public PreferencesPageProtocol {
    OBJECT_CLASS(SRConnectionPreferencesPageController)
public:
    static SRConnectionPreferencesPageController& controller();
    SRConnectionPreferencesPageController();
    ~SRConnectionPreferencesPageController() override;

    Ref<String> title() override;
    View* pageView() override;
    void preferencesDidBecomeKey() override { loadPreferences(); }
    void preferencesDidResignKey() override { savePreferences(); }
    // "DownloadNewOrvantaFile" 1, then the entries of "ConnectionDefaults".
    void registerDefaults(MutableDictionary& defaults) override;

    void loadPreferences();
    // An empty field removes its key.
    void savePreferences();
    // The program fixes its application name: NO makes the field read-only.
    void setApplicationNameEditable(bool editable);
    bool usesDatabaseName() const;
    void usePopUpClicked(Object* sender);
    // Runs the host and database browser; a chosen database fills host, database and adaptor in
    // database-name mode, is saved and announced.
    void set(Object* sender);
    void updateEnabling();

    // Outlets.
    TextField* hostField() const { return hostField_.get(); }
    TextField* applicationField() const { return applicationField_.get(); }
    TextField* adaptorNameField() const { return adaptorNameField_.get(); }
    TextField* databaseportField() const { return databaseportField_.get(); }
    TextField* readOnlyServerField() const { return readOnlyServerField_.get(); }
    TextField* readOnlyDatabaseField() const { return readOnlyDatabaseField_.get(); }
    TextField* useLabel() const { return useLabel_.get(); }
    PopUpButton* usePopUp() const { return usePopUp_.get(); }
    Button* setButton() const { return setButton_.get(); }
    Button* downloadSwitch() const { return downloadSwitch_.get(); }

private:
    // The label and the shared field follow the pop-up's mode.
    void showDatabaseOrPort();

    Ref<GSMarkupCarrier> markupCarrier_;
    Ref<View> pageView_;
    WeakRef<TextField> hostField_;
    WeakRef<TextField> applicationField_;
    WeakRef<TextField> adaptorNameField_;
    WeakRef<TextField> databaseportField_;
    WeakRef<TextField> readOnlyServerField_;
    WeakRef<TextField> readOnlyDatabaseField_;
    WeakRef<TextField> useLabel_;
    WeakRef<PopUpButton> usePopUp_;
    WeakRef<Button> setButton_;
    WeakRef<Button> downloadSwitch_;
    bool applicationEditable_ = true;
};
