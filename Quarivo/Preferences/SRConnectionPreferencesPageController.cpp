/*
 * Moves the connection settings between the user defaults and the page's controls. loadPreferences
 * fills the controls when the page becomes key, savePreferences writes them back when it resigns,
 * and set does the latter at once for a database picked in the browser. One text field serves both
 * the database name and the port, and the pop-up's selected tag decides which of the two it means.
 * The pop-up must therefore be selected before the field is filled or read.
 */
#include "Quarivo/Preferences/SRConnectionPreferencesPageController.h"

#include "Appterra/Desktop/Panels/PanelControls.h"
#include "Baserik/Logging/SRLog.h"
#include "Baserik/ResourceBundles/SRBundleExtension.h"
#include "Entavo/Adaptors/OVHostManager.h"
#include "Facetta/Markup/GSMarkupCarrier.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Colors/Color.h"
#include "Platform/Core/Defaults/UserDefaults.h"
#include "Platform/Core/Notifications/NotificationCenter.h"
#include "Platform/Core/PropertyLists/PropertyList.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Runtime/Exception.h"
#include "Platform/Core/Threads/MainThread.h"
#include "Platform/Core/Values/Data.h"
#include "Platform/Core/Values/Number.h"
#include "Platform/Gui/Controls/Button.h"
#include "Platform/Gui/Controls/PopUpButton.h"
#include "Platform/Gui/Controls/TextField.h"
#include "Platform/Gui/Menus/MenuItem.h"
#include "Quarivo/DatabaseWindows/SRSelectDatabaseController.h"
#include "Quarivo/FormViews/Quarivo.h"
#include "Quarivo/Preferences/PreferencesPageMarkup.h"

DEFINE_NOTIFICATION_NAME(SRConnectionPreferencePageDatabaseWasSetNotification);

// The markup document sets the outlets through these keys and finds the pop-up's and the button's
// actions by the method names, so both sides must use the same strings.
DEFINE_CLASS(SRConnectionPreferencesPageController, Object,
    c.adopts<PreferencesPageProtocol>();
    c.keySetter("setHostField:", &setPanelOutlet<SRConnectionPreferencesPageController, TextField, &SRConnectionPreferencesPageController::hostField_>);
    c.keySetter("setApplicationField:", &setPanelOutlet<SRConnectionPreferencesPageController, TextField, &SRConnectionPreferencesPageController::applicationField_>);
    c.keySetter("setAdaptorNameField:", &setPanelOutlet<SRConnectionPreferencesPageController, TextField, &SRConnectionPreferencesPageController::adaptorNameField_>);
    c.keySetter("setDatabaseportField:", &setPanelOutlet<SRConnectionPreferencesPageController, TextField, &SRConnectionPreferencesPageController::databaseportField_>);
    c.keySetter("setReadOnlyServerField:", &setPanelOutlet<SRConnectionPreferencesPageController, TextField, &SRConnectionPreferencesPageController::readOnlyServerField_>);
    c.keySetter("setReadOnlyDatabaseField:", &setPanelOutlet<SRConnectionPreferencesPageController, TextField, &SRConnectionPreferencesPageController::readOnlyDatabaseField_>);
    c.keySetter("setUseLabel:", &setPanelOutlet<SRConnectionPreferencesPageController, TextField, &SRConnectionPreferencesPageController::useLabel_>);
    c.keySetter("setUsePopUp:", &setPanelOutlet<SRConnectionPreferencesPageController, PopUpButton, &SRConnectionPreferencesPageController::usePopUp_>);
    c.keySetter("setSetButton:", &setPanelOutlet<SRConnectionPreferencesPageController, Button, &SRConnectionPreferencesPageController::setButton_>);
    c.keySetter("setDownloadSwitch:", &setPanelOutlet<SRConnectionPreferencesPageController, Button, &SRConnectionPreferencesPageController::downloadSwitch_>);
    c.method("usePopUpClicked:", &SRConnectionPreferencesPageController::usePopUpClicked);
    c.method("set:", &SRConnectionPreferencesPageController::set););

namespace {

// The database field of database-name mode is filled by the browser, not typed.
constexpr double chosenFieldWhite = 0.925;

UserDefaults& connectionDefaults() { return UserDefaults::standardUserDefaults(); }

// Answers empty text for a key without a value, since the fields take a string by reference.
Ref<String> connectionDefault(const char* key)
{
    auto value = connectionDefaults().stringForKey(*String::withUTF8(key));
    return value ? value : ""_s;
}

// Writes the field even when the key has no value, so that text from an earlier showing does not
// remain.
void showDefault(TextField* field, const char* key) { field->setStringValue(*connectionDefault(key)); }

// An empty field removes the key.
void saveFieldOrRemove(TextField* field, const char* key)
{
    // Removing the key, instead of storing empty text, lets a registered fallback value show
    // through again.
    auto text = field->stringValue();
    if (text && text->length() > 0)
        connectionDefaults().setObjectForKey(text.get(), *String::withUTF8(key));
    else
        connectionDefaults().removeObjectForKey(*String::withUTF8(key));
}

// Answers null when the resource is missing, cannot be read, is no property list or has another
// root object than a dictionary. Only the failed parse is logged; registerDefaults then goes on
// with its own value alone.
Ref<Dictionary> connectionDefaultsResource()
{
    auto path = pathForResource(*"ConnectionDefaults"_s, &*""_s, Quarivo::projectKey());
    auto data = path ? Data::withContentsOfFile(*path) : nullptr;
    if (!data)
        return nullptr;
    try {
        return Ref<Dictionary>(as<Dictionary>(PropertyList::propertyListFromData(*data).get()));
    } catch (const Exception& exception) {
        SRLog("The resource ConnectionDefaults is no property list (%@): the connection page registers no values of its own",
            &exception.reason());
        return nullptr;
    }
}

} // namespace

SRConnectionPreferencesPageController& SRConnectionPreferencesPageController::controller()
{
    assertMainThread();
    // Keeps its creator's reference for the life of the process.
    static auto* shared = new SRConnectionPreferencesPageController();
    return *shared;
}

SRConnectionPreferencesPageController::SRConnectionPreferencesPageController() = default;
SRConnectionPreferencesPageController::~SRConnectionPreferencesPageController() = default;

Ref<String> SRConnectionPreferencesPageController::title() { return "Connection"_s; }

View* SRConnectionPreferencesPageController::pageView()
{
    // The carrier marks the document as loaded: while it is null each call tries again, afterwards
    // the stored view is answered. Holding it also keeps the objects behind the weak outlets.
    if (!markupCarrier_)
        pageView_ = loadPreferencesPageView("ConnectionPreferencesPage", *this, markupCarrier_);
    return pageView_.get();
}

void SRConnectionPreferencesPageController::registerDefaults(MutableDictionary& defaults)
{
    // The built-in value goes in first, so an entry of the same key in the resource replaces it.
    defaults.setObjectForKey(Number::numberWithInt(1).get(), "DownloadNewOrvantaFile");
    if (auto entries = connectionDefaultsResource())
        defaults.addEntriesFromDictionary(*entries);
}

bool SRConnectionPreferencesPageController::usesDatabaseName() const
{
    // Tag 0 stands for the database name; any other tag, no selection or no pop-up counts as port
    // mode.
    MenuItem* mode = usePopUp_ ? usePopUp_->selectedItem() : nullptr;
    return mode && mode->tag() == 0;
}

void SRConnectionPreferencesPageController::loadPreferences()
{
    if (!pageView())
        return;
    showDefault(hostField_.get(), "host");
    showDefault(applicationField_.get(), "application");
    // The mode is selected before showDatabaseOrPort, which reads it from the pop-up to pick the
    // label and the key. In the other order the shared field could show the port under the label
    // for the database.
    usePopUp_->selectItemWithTag(connectionDefaults().boolForKey(*"usesDatabaseName"_s) ? 0 : 1);
    showDatabaseOrPort();
    showDefault(adaptorNameField_.get(), "adaptorName");
    showDefault(readOnlyServerField_.get(), "readOnlyServer");
    showDefault(readOnlyDatabaseField_.get(), "readOnlyDatabase");
    downloadSwitch_->setState(connectionDefaults().integerForKey(*"DownloadNewOrvantaFile"_s));
    // Comes last because what can be edited depends on the mode selected above.
    updateEnabling();
}

// Writes each control to the user defaults and then hands the keys on for the settings file. Host,
// application and the two read-only fields lose their key when empty, whereas adaptor, database
// and port are stored as empty text.
void SRConnectionPreferencesPageController::savePreferences()
{
    if (!pageView())
        return;
    saveFieldOrRemove(hostField_.get(), "host");
    saveFieldOrRemove(applicationField_.get(), "application");
    saveFieldOrRemove(readOnlyServerField_.get(), "readOnlyServer");
    saveFieldOrRemove(readOnlyDatabaseField_.get(), "readOnlyDatabase");
    UserDefaults& defaults = connectionDefaults();
    const bool byName = usesDatabaseName();
    defaults.setObjectForKey((byName ? "YES"_s : "NO"_s).get(), *"usesDatabaseName"_s);
    auto adaptor = adaptorNameField_->stringValue();
    defaults.setObjectForKey((adaptor ? adaptor : ""_s).get(), *"adaptorName"_s);
    auto shared = databaseportField_->stringValue();
    // The shared field goes under the key of the current mode and the other key is emptied, so the
    // two do not both hold a value. With "Sales" in name mode, database becomes "Sales" and port
    // ""; with "5000" in port mode, port becomes "5000" and database "".
    defaults.setObjectForKey((byName && shared ? shared : ""_s).get(), *"database"_s);
    defaults.setObjectForKey((!byName && shared ? shared : ""_s).get(), *"port"_s);
    defaults.setObjectForKey(Number::numberWithInt(int(downloadSwitch_->state())).get(), *"DownloadNewOrvantaFile"_s);
    // This list repeats the keys written or removed above; a setting added to this method must be
    // added here too, or it is not handed on for the settings file.
    keepPreferences({"host", "application", "readOnlyServer", "readOnlyDatabase", "usesDatabaseName", "adaptorName", "database", "port",
        "DownloadNewOrvantaFile"});
}

// May be called before the page is loaded: the flag is then just stored, and loadPreferences
// applies it through updateEnabling. Testing the outlet first avoids loading the document merely
// to set the flag, as updateEnabling would do through pageView.
void SRConnectionPreferencesPageController::setApplicationNameEditable(bool editable)
{
    applicationEditable_ = editable;
    if (applicationField_)
        updateEnabling();
}

void SRConnectionPreferencesPageController::showDatabaseOrPort()
{
    const bool byName = usesDatabaseName();
    useLabel_->setStringValue(*(byName ? "Database:"_s : "Port:"_s));
    // The field is filled from the stored value of the new mode, which replaces whatever text it
    // showed before.
    showDefault(databaseportField_.get(), byName ? "database" : "port");
}

void SRConnectionPreferencesPageController::usePopUpClicked(Object*)
{
    showDatabaseOrPort();
    updateEnabling();
}

// Derives the state of the controls from the mode, the setting "disableSetConnectionButton" and
// the flag for the application name. In name mode host and database are read-only, the latter
// shown on light grey, and the button is available unless the setting switches it off. In port
// mode both fields can be typed in and the button is disabled.
void SRConnectionPreferencesPageController::updateEnabling()
{
    if (!pageView())
        return;
    const bool byName = usesDatabaseName();
    hostField_->setEditable(!byName);
    databaseportField_->setEditable(!byName);
    databaseportField_->setBackgroundColor((byName ? Color::colorWithCalibratedWhite(chosenFieldWhite, 1.0) : Color::whiteColor()).get());
    setButton_->setEnabled(byName && !connectionDefaults().boolForKey(*"disableSetConnectionButton"_s));
    applicationField_->setEditable(applicationEditable_);
}

void SRConnectionPreferencesPageController::set(Object*)
{
    // Nothing chosen, or a page that does not load, leaves settings and controls as they were and
    // posts no notification.
    auto chosen = SRSelectDatabaseController::controller().runModal();
    if (!chosen || !pageView())
        return;
    Ref<String> qualifiedName;
    Ref<String> host;
    // The choice is taken apart in two steps: first into a qualified name and a host, then the
    // qualified name into database and adaptor. If the first step gives no qualified name, the
    // second works on the chosen text itself.
    OVHostManager::qualifiedDatabaseName(&qualifiedName, &host, *chosen);
    Ref<String> database;
    Ref<String> adaptorName;
    OVHostManager::databaseName(&database, &adaptorName, qualifiedName ? *qualifiedName : *chosen);
    // Name mode is set up before the fields are filled, because usePopUpClicked puts the stored
    // database into the shared field and would overwrite the new one. It also decides that
    // savePreferences stores the field as database and empties the port.
    usePopUp_->selectItemWithTag(0);
    usePopUpClicked(nullptr);
    hostField_->setStringValue(*(host ? host : ""_s));
    databaseportField_->setStringValue(*(database ? database : ""_s));
    adaptorNameField_->setStringValue(*(adaptorName ? adaptorName : ""_s));
    // Saved before the notification goes out, so that observers who read the user defaults find
    // the new connection.
    savePreferences();
    auto userInfo = MutableDictionary::dictionary();
    // Observers get the text as the browser answered it, not the parts split off above.
    userInfo->setObjectForKey(chosen.get(), "fullyQualifiedDatabaseName");
    NotificationCenter::defaultCenter().postNotificationName(SRConnectionPreferencePageDatabaseWasSetNotification, this, userInfo.get());
}
