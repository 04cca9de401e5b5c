#pragma once

#include "Appterra/Desktop/Panels/PreferencesController.h"
#include "Platform/Core/Runtime/WeakRef.h"

#include <array>
#include <utility>

class GSMarkupCarrier;
class MutableArray;
class OVDisplayGroup;
class TableView;

// The preferences page "Startup": the forms opened at log-on ("startupArray": menu group, menu
// name and active, above 0 opening the form) and four switches — a minimized desktop, no
// resubmission announcements, change tickets broadcast, the new templates. It reads the settings
// once, when made, and stores them whenever it stops being shown. Views from the markup document
// "StartupPreferencesPage", whose carrier it owns; the outlets are weak. Main thread only.
class SRStartupPreferencesPageController : public Object, public PreferencesPageProtocol {
    OBJECT_CLASS(SRStartupPreferencesPageController)
public:
    static Ref<SRStartupPreferencesPageController> controller();
    SRStartupPreferencesPageController();
    ~SRStartupPreferencesPageController() override;

    Ref<String> title() override;
    View* pageView() override;
    void preferencesDidResignKey() override { savePreferences(); }

    void loadPreferences();
    void savePreferences();
    // A new active entry, shown and selected.
    void addRecord(Object* sender);
    // The entry of the selected row goes; nothing without a selected row.
    void deleteRecord(Object* sender);
    // Saves; the change-ticket switch also turns broadcasting of every editing context on or off.
    void switchClicked(Object* sender);

    OVDisplayGroup& displayGroup() const { return *displayGroup_; }
    // Outlets.
    TableView* tableView() const { return tableView_.get(); }
    Button* minimizeSwitch() const { return minimizeSwitch_.get(); }
    Button* suppressSubmissionsSwitch() const { return suppressSubmissionsSwitch_.get(); }
    Button* udpSwitch() const { return udpSwitch_.get(); }
    Button* templateSwitch() const { return templateSwitch_.get(); }

private:
    void showEntries();
    std::array<std::pair<Button*, const char*>, 4> switchesWithKeys() const;

    Ref<GSMarkupCarrier> markupCarrier_;
    Ref<View> pageView_;
    Ref<MutableArray> startupArray_;
    Ref<OVDisplayGroup> displayGroup_;
    WeakRef<TableView> tableView_;
    WeakRef<Button> minimizeSwitch_;
    WeakRef<Button> suppressSubmissionsSwitch_;
    WeakRef<Button> udpSwitch_;
    WeakRef<Button> templateSwitch_;
};
