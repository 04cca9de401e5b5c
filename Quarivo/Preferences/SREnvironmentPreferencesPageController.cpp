/*
 * Shows and stores the settings of the working environment: three pop-ups for language, decimal
 * separator and browser image, and a table of further settings whose names come from the resource
 * "EnvKeys". The table has no copy of the values but reads and writes the user defaults directly,
 * cell by cell. Some changes also take effect in the running program: the language, the number
 * formatters, the browser image, the server types and the column width. chooseServerTypes and
 * applyConstrainColumnWidth are static, so they can apply stored settings without a page.
 */
#include "Quarivo/Preferences/SREnvironmentPreferencesPageController.h"

#include "Appterra/Desktop/Panels/PanelControls.h"
#include "Baserik/Defaults/SRUserDefaults.h"
#include "Baserik/Formatters/FBFormatter.h"
#include "Baserik/Locating/SRLocateRequest.h"
#include "Baserik/Maps/SRMapRequest.h"
#include "Baserik/ResourceBundles/SRBundleExtension.h"
#include "Baserik/Routing/SRRouteRequest.h"
#include "Facetta/Markup/GSMarkupCarrier.h"
#include "Facetta/Tables/GSMarkupTagTableColumn.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Defaults/UserDefaults.h"
#include "Platform/Core/Notifications/NotificationCenter.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Threads/MainThread.h"
#include "Platform/Core/Values/String.h"
#include "Platform/Gui/Application/Application.h"
#include "Platform/Gui/Controls/Button.h"
#include "Platform/Gui/Controls/PopUpButton.h"
#include "Platform/Gui/Lists/TableColumn.h"
#include "Platform/Gui/Lists/TableView.h"
#include "Quarivo/Desktop/ObjectBrowserController.h"
#include "Quarivo/FormViews/Quarivo.h"
#include "Quarivo/Preferences/PreferencesPageMarkup.h"

// The markup document sets the outlets and finds the actions under these names; a name changed on
// one side has to change on the other.
DEFINE_CLASS(SREnvironmentPreferencesPageController, Object,
    c.adopts<PreferencesPageProtocol>();
    c.adopts<TableViewDataSource>();
    c.keySetter("setLanguagePopUp:", &setPanelOutlet<SREnvironmentPreferencesPageController, PopUpButton, &SREnvironmentPreferencesPageController::languagePopUp_>);
    c.keySetter("setDecimalSepPopUp:", &setPanelOutlet<SREnvironmentPreferencesPageController, PopUpButton, &SREnvironmentPreferencesPageController::decimalSepPopUp_>);
    c.keySetter("setImagePopUp:", &setPanelOutlet<SREnvironmentPreferencesPageController, PopUpButton, &SREnvironmentPreferencesPageController::imagePopUp_>);
    c.keySetter("setInternalDefaultsButton:", &setPanelOutlet<SREnvironmentPreferencesPageController, Button, &SREnvironmentPreferencesPageController::internalDefaultsButton_>);
    c.keySetter("setExternalDefaultsButton:", &setPanelOutlet<SREnvironmentPreferencesPageController, Button, &SREnvironmentPreferencesPageController::externalDefaultsButton_>);
    c.keySetter("setEnvTableView:", &setPanelOutlet<SREnvironmentPreferencesPageController, TableView, &SREnvironmentPreferencesPageController::envTableView_>);
    c.method("setLanguage:", &SREnvironmentPreferencesPageController::setLanguage);
    c.method("setDecimalSeparator:", &SREnvironmentPreferencesPageController::setDecimalSeparator);
    c.method("setImage:", &SREnvironmentPreferencesPageController::setImage);
    c.method("setInternalDefaults", &SREnvironmentPreferencesPageController::setInternalDefaults);
    c.method("setExternalDefaults", &SREnvironmentPreferencesPageController::setExternalDefaults););

namespace {

// Languages are numbered from 0 to 10, and the pop-up lists them in that order. An item's index is
// therefore the language's number, which setLanguage relies on.
constexpr int languageCount = 11;
constexpr const char* thisMachine = "127.0.0.1";

// The services' hosts are this machine until an installation names its own. The map server's port
// 0 lets a machine with map data answer inside the process and every other ask the installation's
// map server.
constexpr std::pair<const char*, const char*> environmentFallbacks[] = {
    {"language", "English"},
    {"OSM_SERVER", thisMachine},
    {"OSM_PORT", "0"},
    {"SRMapRequest_IPADDRESS", thisMachine},
    {"SRRouteRequest_IPADDRESS", thisMachine},
    {"SRLocateRequest_IPADDRESS", thisMachine},
    {"SRMapRequest_PORT", "1508"},
    {"SRRouteRequest_PORT", "1520"},
    {"SRLocateRequest_PORT", "1521"},
    {"SRMapRequest_MAPNAME", "eu7"},
    {"BlobService_IPADDRESS", thisMachine},
    {"BlobService_PORT", "47002"},
    {"WeightService_IPADDRESS", thisMachine},
    {"WeightService_PORT", "47011"},
    {"Durozuzo_IPADDRESS", thisMachine},
    {"Durozuzo_PORT", "47000"},
    {"ALERT_MINUTES", "30"},
    {"MailService_Host", thisMachine},
    {"Default_Business", ""},
    {"ConstrainColumnWidth", "YES"},
    {"UsePTVIfOSMFails", "NO"},
    {"TimeTableFontSize", "10"},
    {"ReplicationPanel", "YES"},
    {"ObjectBrowserImage", "ObjectBrowserChain"},
    {"CalHourRange", "7-21"},
    {"NSDecimalSeparator", ","},
};

UserDefaults& environmentDefaults() { return UserDefaults::standardUserDefaults(); }

// False for a key without a value. Comparing just the beginning lets a value carry more text after
// the name.
bool environmentDefaultHasPrefix(const char* key, const char* prefix)
{
    auto value = environmentDefaults().stringForKey(*String::withUTF8(key));
    return value && value->hasPrefix(*String::withUTF8(prefix));
}

// Reads one setting name per line and skips blank lines: "MapServer\n\nALERT_MINUTES\n" gives two
// names. A missing or empty resource, or one of blank lines alone, gives null, and the table then
// has no rows.
Ref<Array> readEnvVarNames()
{
    auto path = pathForResource(*"EnvKeys"_s, &*""_s, Quarivo::projectKey());
    auto text = path ? String::withContentsOfFile(*path, StringEncoding::UTF8) : nullptr;
    if (!text || text->length() == 0)
        return nullptr;
    auto names = MutableArray::array();
    auto lines = text->componentsSeparatedByString(*"\n"_s);
    for (const auto& line : lines->elements())
        if (auto* name = as<String>(line.get()); name && name->length() > 0)
            names->addObject(name);
    return names->count() ? names : nullptr;
}

// Answers null for a row outside the names. The plain pointer stays valid after the return because
// envVarNames holds its array for the life of the process.
String* envVarNameAt(long row)
{
    auto names = SREnvironmentPreferencesPageController::envVarNames();
    return names && row >= 0 && size_t(row) < names->count() ? as<String>(names->objectAtIndex(size_t(row))) : nullptr;
}

bool isColumn(const TableColumn* column, const char* identifier)
{
    auto* text = column ? as<String>(column->identifier()) : nullptr;
    return text && text->isEqualToASCII(identifier);
}

} // namespace

// Makes a new page at each call, which is enough since the settings themselves live in the user
// defaults.
Ref<SREnvironmentPreferencesPageController> SREnvironmentPreferencesPageController::controller() { return make<SREnvironmentPreferencesPageController>(); }

Ref<Array> SREnvironmentPreferencesPageController::envVarNames()
{
    assertMainThread();
    // Read at the first call and then kept, a null result included, so a changed resource counts
    // from the next start. Rows keep their meaning for as long as the process runs.
    static Ref<Array> names = readEnvVarNames();
    return names;
}

void SREnvironmentPreferencesPageController::chooseServerTypes()
{
    // The map server gets a type in either case: 0 with the prefix, otherwise 3, also when nothing
    // is stored. The route and locate servers below know two prefixes, for 0 and 1; with any other
    // value their type stays as it was.
    SRMapRequest::setServerType(environmentDefaultHasPrefix("MapServer", "PTV") ? 0 : 3);
    if (environmentDefaultHasPrefix("RouteServer", "PTV"))
        SRRouteRequest::setServerType(0);
    else if (environmentDefaultHasPrefix("RouteServer", "Mapsolute"))
        SRRouteRequest::setServerType(1);
    if (environmentDefaultHasPrefix("LocateServer", "PTV"))
        SRLocateRequest::setServerType(0);
    else if (environmentDefaultHasPrefix("LocateServer", "Mapsolute"))
        SRLocateRequest::setServerType(1);
}

void SREnvironmentPreferencesPageController::applyConstrainColumnWidth()
{
    // Sets one switch on the column class, not on a single table. A value that does not begin with
    // "YES", or none, turns it off.
    GSMarkupTagTableColumn::setConstrainColumnWidth(environmentDefaultHasPrefix("ConstrainColumnWidth", "YES"));
}

SREnvironmentPreferencesPageController::SREnvironmentPreferencesPageController() = default;
SREnvironmentPreferencesPageController::~SREnvironmentPreferencesPageController() = default;

Ref<String> SREnvironmentPreferencesPageController::title() { return "Environment"_s; }

View* SREnvironmentPreferencesPageController::pageView()
{
    // Once the document has loaded, its outcome stands: if the box, the language pop-up or the
    // table is missing, this and later calls answer null.
    if (markupCarrier_)
        return pageView_.get();
    pageView_ = loadPreferencesPageView("EnvironmentPreferencesPage", *this, markupCarrier_);
    if (!pageView_ || !languagePopUp_ || !envTableView_) {
        pageView_ = nullptr;
        return nullptr;
    }
    // The items of the form are cleared first, so that the index of each language added equals its
    // number. This happens at loading, before loadPreferences selects a language by its title.
    languagePopUp_->removeAllItems();
    for (int language = 0; language < languageCount; ++language)
        languagePopUp_->addItemWithTitle(*languageKeyForLanguage(language));
    envTableView_->setDataSource(this);
    return pageView_.get();
}

void SREnvironmentPreferencesPageController::registerDefaults(MutableDictionary& defaults)
{
    // The values are added as strings, numbers and switches included, and an entry already in the
    // dictionary under the same key is replaced.
    for (const auto& [key, value] : environmentFallbacks)
        defaults.setObjectForKey(String::withUTF8(value).get(), key);
}

void SREnvironmentPreferencesPageController::loadPreferences()
{
    if (!pageView())
        return;
    UserDefaults& defaults = environmentDefaults();
    if (auto language = defaults.stringForKey(*"language"_s))
        languagePopUp_->selectItemWithTitle(*language);
    // The pop-up names the separator by language: "." is shown as "English", and everything else,
    // a missing value included, as "German".
    auto separator = defaults.stringForKey(*"NSDecimalSeparator"_s);
    decimalSepPopUp_->selectItemWithTitle(*(separator && separator->isEqualToASCII(".") ? "English"_s : "German"_s));
    // The program stores the image's file name.
    if (auto image = defaults.stringForKey(*"ObjectBrowserImage"_s))
        imagePopUp_->selectItemWithTitle(*image->stringByDeletingPathExtension());
    // The table asks for its values anew, so changes made elsewhere since the last showing appear.
    envTableView_->reloadData();
}

// Stores the choices of the three pop-ups; a pop-up for language or image without a selection
// leaves its setting alone. The cells of the table are not handled here, as they are stored when
// edited.
void SREnvironmentPreferencesPageController::savePreferences()
{
    if (!pageView())
        return;
    UserDefaults& defaults = environmentDefaults();
    if (auto language = languagePopUp_->titleOfSelectedItem())
        defaults.setObjectForKey(language.get(), *"language"_s);
    // The reverse of the mapping in loadPreferences: "English" gives ".", any other title or none
    // gives ",".
    auto separatorTitle = decimalSepPopUp_->titleOfSelectedItem();
    auto separator = separatorTitle && separatorTitle->isEqualToASCII("English") ? "."_s : ","_s;
    auto stored = defaults.stringForKey(*"NSDecimalSeparator"_s);
    // The formatters are made anew only if the separator differs from the stored one. Switching
    // from "," to "." stores "." and makes them once; the next save finds "." and skips both. The
    // value is stored first, so that it is in place when they are made.
    if (!stored || !stored->isEqualToString(separator.get())) {
        defaults.setObjectForKey(separator.get(), *"NSDecimalSeparator"_s);
        FBFormatter::createFormatters();
    }
    if (auto image = imagePopUp_->titleOfSelectedItem())
        defaults.setObjectForKey(image.get(), *"ObjectBrowserImage"_s);
    keepPreferences({"language", "NSDecimalSeparator", "ObjectBrowserImage"});
}

void SREnvironmentPreferencesPageController::setLanguage(Object*)
{
    // The choice is stored first and then applied to the running program. The index test rejects
    // -1, no selection, and anything beyond the last language.
    savePreferences();
    long index = long(languagePopUp_->indexOfSelectedItem());
    if (index >= 0 && index < languageCount)
        setUserLanguage(int(index));
}

void SREnvironmentPreferencesPageController::setDecimalSeparator(Object*) { savePreferences(); }

// Stores the choice and then announces it, so an observer that looks into the user defaults finds
// the same image as in the notification. The notification carries the title as the pop-up shows
// it.
void SREnvironmentPreferencesPageController::setImage(Object*)
{
    savePreferences();
    auto image = imagePopUp_ ? imagePopUp_->titleOfSelectedItem() : nullptr;
    if (!image)
        return;
    auto userInfo = MutableDictionary::dictionary();
    userInfo->setObjectForKey(image.get(), "imageName");
    NotificationCenter::defaultCenter().postNotificationName(ObjectBrowserImageChangedNotification, this, userInfo.get());
}

void SREnvironmentPreferencesPageController::setInternalDefaults() { storeDefaultsOfDelegate("internalDefaultSettings"); }

void SREnvironmentPreferencesPageController::setExternalDefaults() { storeDefaultsOfDelegate("externalDefaultSettings"); }

// Asks the application's delegate for a dictionary of settings and stores its entries over the
// current values. Both sets are optional: without a delegate, without the method or with an answer
// that is no dictionary, nothing changes.
void SREnvironmentPreferencesPageController::storeDefaultsOfDelegate(const char* selector)
{
    Object* delegate = Application::sharedApplication().delegate();
    if (!delegate || !delegate->respondsToSelector(Selector(selector)))
        return;
    // Holds the answer while the loop runs, since settings is a plain pointer into it.
    Ref<Object> answer = delegate->perform(Selector(selector));
    auto* settings = as<Dictionary>(answer.get());
    if (!settings)
        return;
    auto keys = MutableArray::array();
    // Entries whose key is no string are skipped, so keys lists exactly the settings that were
    // stored and can go to the settings file in one call.
    for (const auto& [key, value] : *settings)
        if (auto* name = as<String>(key.get())) {
            environmentDefaults().setObjectForKey(value.get(), *name);
            keys->addObject(name);
        }
    SRUserDefaults::keepStandardDefaultsInProcessFile(*keys);
    // The new values may belong to rows on show. The page may also be without its table here, as
    // the method works without loading the view.
    if (envTableView_)
        envTableView_->reloadData();
}

long SREnvironmentPreferencesPageController::numberOfRowsInTableView(TableView*)
{
    // The number of rows follows the resource, not the stored settings: a name without a value
    // still has a row, so that a value can be entered.
    auto names = envVarNames();
    return names ? long(names->count()) : 0;
}

Object* SREnvironmentPreferencesPageController::tableViewObjectValueForTableColumnRow(TableView*, TableColumn* column, long row)
{
    String* name = envVarNameAt(row);
    if (!name)
        return nullptr;
    // Every column other than "name" shows the stored value.
    if (isColumn(column, "name"))
        return name;
    // The value is kept in a member because the method returns a plain pointer: a local reference
    // would be released at the return. It holds until the next value is asked for.
    shownValue_ = environmentDefaults().objectForKey(*name);
    return shownValue_.get();
}

void SREnvironmentPreferencesPageController::tableViewSetObjectValueForTableColumnRow(TableView*, Object* value, TableColumn* column, long row)
{
    String* name = envVarNameAt(row);
    // The names are fixed by the resource, so an edit in a column other than "value" is ignored.
    if (!name || !isColumn(column, "value"))
        return;
    Ref<String> key(name);
    environmentDefaults().setObjectForKey(value, *key);
    auto keys = MutableArray::array();
    keys->addObject(key.get());
    // Only the edited key is handed on for the settings file, at once and without waiting for the
    // page to resign.
    SRUserDefaults::keepStandardDefaultsInProcessFile(*keys);
    // These settings are applied as soon as they are edited; the others are just stored here. An
    // edit of one server setting chooses all three types again, which read the value stored above.
    if (key->isEqualToASCII("MapServer") || key->isEqualToASCII("RouteServer") || key->isEqualToASCII("LocateServer"))
        chooseServerTypes();
    else if (key->isEqualToASCII("ConstrainColumnWidth"))
        applyConstrainColumnWidth();
}
