#pragma once

#include "Appterra/Desktop/Panels/PreferencesController.h"
#include "Platform/Core/Runtime/WeakRef.h"
#include "Platform/Gui/Lists/TableViewDataSource.h"

class Array;
class GSMarkupCarrier;
class TableView;

// The preferences page "Environment": the user's language, the decimal separator, the desktop's
// background image, and a table of the settings the resource "EnvKeys" lists (one key a line),
// each edited as the text stored under it. Its fallback values are the hosts and ports of the
// services (all on this machine until configured) and the settings of forms and desktop. Views
// from the markup document "EnvironmentPreferencesPage", whose carrier it owns; the outlets are
// weak. Main thread only.
class SREnvironmentPreferencesPageController : public Object, public PreferencesPageProtocol, public TableViewDataSource {
    OBJECT_CLASS(SREnvironmentPreferencesPageController)
public:
    static Ref<SREnvironmentPreferencesPageController> controller();
    // The keys of "EnvKeys", read once per process; nil when the resource is missing or empty.
    static Ref<Array> envVarNames();
    // The map, route and locate request classes ask the servers the settings "MapServer",
    // "RouteServer" and "LocateServer" name: maps "PTV…" 0, else 3; routes and locates "PTV…" 0,
    // "Mapsolute…" 1, else unchanged.
    static void chooseServerTypes();
    // Form tables give their columns the computed width as minimum width when the setting
    // "ConstrainColumnWidth" begins with "YES".
    static void applyConstrainColumnWidth();
    SREnvironmentPreferencesPageController();
    ~SREnvironmentPreferencesPageController() override;

    Ref<String> title() override;
    View* pageView() override;
    void preferencesDidBecomeKey() override { loadPreferences(); }
    void preferencesDidResignKey() override { savePreferences(); }
    void registerDefaults(MutableDictionary& defaults) override;

    void loadPreferences();
    // A decimal separator other than the stored one is stored and the shared formatters are
    // built anew.
    void savePreferences();
    void setLanguage(Object* sender);
    void setDecimalSeparator(Object* sender);
    // Saves and tells the desktop, which shows the chosen background.
    void setImage(Object* sender);
    // The settings the application's delegate answers for internalDefaultSettings or
    // externalDefaultSettings are stored; nothing without such a delegate.
    void setInternalDefaults();
    void setExternalDefaults();

    long numberOfRowsInTableView(TableView* tableView) override;
    Object* tableViewObjectValueForTableColumnRow(TableView* tableView, TableColumn* column, long row) override;
    // Only the column "value" is edited.
    void tableViewSetObjectValueForTableColumnRow(TableView* tableView, Object* value, TableColumn* column, long row) override;

    // Outlets.
    PopUpButton* languagePopUp() const { return languagePopUp_.get(); }
    PopUpButton* decimalSepPopUp() const { return decimalSepPopUp_.get(); }
    PopUpButton* imagePopUp() const { return imagePopUp_.get(); }
    Button* internalDefaultsButton() const { return internalDefaultsButton_.get(); }
    Button* externalDefaultsButton() const { return externalDefaultsButton_.get(); }
    TableView* envTableView() const { return envTableView_.get(); }

private:
    void storeDefaultsOfDelegate(const char* selector);

    Ref<GSMarkupCarrier> markupCarrier_;
    Ref<View> pageView_;
    WeakRef<PopUpButton> languagePopUp_;
    WeakRef<PopUpButton> decimalSepPopUp_;
    WeakRef<PopUpButton> imagePopUp_;
    WeakRef<Button> internalDefaultsButton_;
    WeakRef<Button> externalDefaultsButton_;
    WeakRef<TableView> envTableView_;
    // The table draws the value answered last.
    Ref<Object> shownValue_;
};
