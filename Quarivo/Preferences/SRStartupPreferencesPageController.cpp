/*
 * Keeps the start-up entries and four switches of a preferences page in step with the user
 * defaults. Loading copies the stored entries into startupArray_, which the display group shows in
 * the table through one association per column, and sets the switches. Adding and deleting change
 * startupArray_ and hand it to the group again; the defaults receive entries and switch states in
 * savePreferences. Loading and saving both ask pageView first and do nothing without a complete
 * page.
 */
#include "Quarivo/Preferences/SRStartupPreferencesPageController.h"

#include "Appterra/Desktop/Panels/PanelControls.h"
#include "Appterra/Desktop/Tables/FBColumnAssociation.h"
#include "Entavo/DisplayGroups/OVDisplayGroup.h"
#include "Entavo/EditingContexts/OVEditingContext.h"
#include "Facetta/Markup/GSMarkupCarrier.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Defaults/UserDefaults.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Values/Number.h"
#include "Platform/Core/Values/String.h"
#include "Platform/Gui/Controls/Button.h"
#include "Platform/Gui/Lists/TableColumn.h"
#include "Platform/Gui/Lists/TableView.h"
#include "Quarivo/Preferences/PreferencesPageMarkup.h"

// Setters and actions are registered under plain strings, so the compiler does not notice when a
// name here and its user drift apart.
DEFINE_CLASS(SRStartupPreferencesPageController, Object,
    c.adopts<PreferencesPageProtocol>();
    c.keySetter("setTableView:", &setPanelOutlet<SRStartupPreferencesPageController, TableView, &SRStartupPreferencesPageController::tableView_>);
    c.keySetter("setMinimizeSwitch:", &setPanelOutlet<SRStartupPreferencesPageController, Button, &SRStartupPreferencesPageController::minimizeSwitch_>);
    c.keySetter("setSuppressSubmissionsSwitch:",
        &setPanelOutlet<SRStartupPreferencesPageController, Button, &SRStartupPreferencesPageController::suppressSubmissionsSwitch_>);
    c.keySetter("setUdpSwitch:", &setPanelOutlet<SRStartupPreferencesPageController, Button, &SRStartupPreferencesPageController::udpSwitch_>);
    c.keySetter("setTemplateSwitch:", &setPanelOutlet<SRStartupPreferencesPageController, Button, &SRStartupPreferencesPageController::templateSwitch_>);
    c.method("addRecord:", &SRStartupPreferencesPageController::addRecord);
    c.method("deleteRecord:", &SRStartupPreferencesPageController::deleteRecord);
    c.method("switchClicked:", &SRStartupPreferencesPageController::switchClicked););

namespace {

UserDefaults& startupDefaults() { return UserDefaults::standardUserDefaults(); }

// Makes a mutable dictionary of each stored entry, so edits stay out of the defaults until
// savePreferences. Elements that are not dictionaries are dropped: a dictionary, a string and a
// dictionary give two entries. Null means that no array is stored, unlike an empty array.
Ref<MutableArray> mutableStartupEntries()
{
    auto* stored = as<Array>(startupDefaults().objectForKey(*"startupArray"_s).get());
    if (!stored)
        return nullptr;
    auto entries = MutableArray::array();
    for (const auto& entry : stored->elements())
        if (auto* dictionary = as<Dictionary>(entry.get()))
            entries->addObject(MutableDictionary::withDictionary(*dictionary).get());
    return entries;
}

} // namespace

Ref<SRStartupPreferencesPageController> SRStartupPreferencesPageController::controller()
{
    // Loading waits until the object is constructed, because it builds the view with this object
    // as the owner of the outlets.
    auto page = make<SRStartupPreferencesPageController>();
    page->loadPreferences();
    return page;
}

SRStartupPreferencesPageController::SRStartupPreferencesPageController() : displayGroup_(make<OVDisplayGroup>()) { displayGroup_->setDelayed(false); }

SRStartupPreferencesPageController::~SRStartupPreferencesPageController() = default;

Ref<String> SRStartupPreferencesPageController::title() { return "Startup"_s; }

View* SRStartupPreferencesPageController::pageView()
{
    // The carrier marks a load already made, so a page rejected below for a missing outlet stays
    // null on later calls.
    if (markupCarrier_)
        return pageView_.get();
    pageView_ = loadPreferencesPageView("StartupPreferencesPage", *this, markupCarrier_);
    // All outlets or no page: loadPreferences and savePreferences use the four switches without
    // testing them.
    if (!pageView_ || !tableView_ || !minimizeSwitch_ || !suppressSubmissionsSwitch_ || !udpSwitch_ || !templateSwitch_) {
        pageView_ = nullptr;
        return nullptr;
    }
    // The column's identifier is the key looked up in each entry, so a column "active" shows the 1
    // that addRecord sets.
    for (const Ref<TableColumn>& column : tableView_->tableColumns()) {
        auto association = FBAssociation::associationWithObject<FBColumnAssociation>(column.get());
        association->bindAspect(&"value"_key, displayGroup_.get(), as<String>(column->identifier()));
        association->establishConnection();
    }
    return pageView_.get();
}

// Loading and saving share these pairs, so a switch is read from and written to the same key. The
// pointers are null before pageView has succeeded.
std::array<std::pair<Button*, const char*>, 4> SRStartupPreferencesPageController::switchesWithKeys() const
{
    return {{{minimizeSwitch_.get(), "minimizeObjectBrowser"}, {suppressSubmissionsSwitch_.get(), "suppressSubmissions"},
        {udpSwitch_.get(), "broadcastUDP"}, {templateSwitch_.get(), "useNewTemplates"}}};
}

void SRStartupPreferencesPageController::loadPreferences()
{
    if (!pageView())
        return;
    startupArray_ = mutableStartupEntries();
    for (const auto& [button, key] : switchesWithKeys())
        button->setState(startupDefaults().boolForKey(*String::withUTF8(key)) ? 1 : 0);
    showEntries();
}

void SRStartupPreferencesPageController::showEntries() { displayGroup_->setObjectArray(startupArray_.get()); }

void SRStartupPreferencesPageController::savePreferences()
{
    if (!pageView())
        return;
    UserDefaults& defaults = startupDefaults();
    // Without a stored array or an added entry the list is null, and the setting stays untouched.
    if (startupArray_)
        defaults.setObjectForKey(startupArray_.get(), *"startupArray"_s);
    // Any state but 0 is stored as true, so a mixed state of -1 would come back as 1.
    for (const auto& [button, key] : switchesWithKeys())
        defaults.setObjectForKey(Number::numberWithBool(button->state() != 0).get(), *String::withUTF8(key));
    // The keys are repeated here, so a switch added to switchesWithKeys needs its key in this list
    // too.
    keepPreferences({"startupArray", "minimizeObjectBrowser", "suppressSubmissions", "broadcastUDP", "useNewTemplates"});
}

void SRStartupPreferencesPageController::addRecord(Object*)
{
    if (!startupArray_)
        startupArray_ = MutableArray::array();
    auto entry = MutableDictionary::dictionary();
    entry->setObjectForKey(Number::numberWithInt(1).get(), "active");
    startupArray_->addObject(entry.get());
    // The group must hold the new entry before it can select it.
    showEntries();
    displayGroup_->selectObject(entry.get());
}

void SRStartupPreferencesPageController::deleteRecord(Object*)
{
    // The group shows the entries in their order.
    long row = tableView_ ? tableView_->selectedRow() : -1;
    // No selection gives -1, which has to be caught before the cast to size_t; with three entries,
    // rows 0 to 2 pass.
    if (row < 0 || !startupArray_ || size_t(row) >= startupArray_->count())
        return;
    startupArray_->removeObjectAtIndex(size_t(row));
    showEntries();
}

void SRStartupPreferencesPageController::switchClicked(Object* sender)
{
    savePreferences();
    // The test for a null sender keeps it from matching an outlet that is gone. The other switches
    // are only stored.
    if (sender && sender == udpSwitch_.get())
        OVEditingContext::setUDPBroadcastingEnabled(udpSwitch_->state() != 0);
}
