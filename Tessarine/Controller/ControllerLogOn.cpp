// The program's log-on additions: its autologin file, the schema update and import of the
// application as ROOT while forceUpdate is set, the user's group, the reset offer after repeated
// failures and the SQLite setting after log-on.

#include "Tessarine/Controller/Controller.h"

#include "Appterra/Desktop/Panels/SRRunAlertPanel.h"
#include "Baserik/Logging/SRLog.h"
#include "Baserik/ResourceBundles/SRBundleExtension.h"
#include "Baserik/Translations/SRInfoCenter.h"
#include "Docuvane/Formulas/Tables/SDMRealmManager.h"
#include "Entavo/Adaptors/OVDatabaseChannel.h"
#include "Entavo/DatabaseContexts/OVDatabaseConnection.h"
#include "Entavo/DatabaseContexts/OVDatabaseEditingContext.h"
#include "Entavo/Model/OVModel.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Defaults/UserDefaults.h"
#include "Platform/Core/Files/FileManager.h"
#include "Platform/Core/Values/Null.h"
#include "Platform/Core/Values/Number.h"
#include "Quarivo/Desktop/ObjectBrowserController.h"
#include "Tessarine/Controller/ApplicationSettings.h"
#include "Tessarine/Controller/ControllerMessages.h"
#include "Tessarine/LogOn/LogOnImport.h"

namespace {

constexpr unsigned silentFailedAttempts = 3;

bool forceUpdateIsSet() { return UserDefaults::standardUserDefaults().boolForKey(*"forceUpdate"_s); }

bool logsOnAsROOT(const Dictionary& connectionDictionary)
{
    auto* user = as<String>(nilForNull(connectionDictionary.objectForKey("userName")));
    return user && user->isEqualToString("ROOT"_s.get());
}

// The database has no tables yet (or not those of the users): a refused password is no reason to
// update the schema, this is.
bool databaseLacksSchema(const Dictionary& connectionDictionary)
{
    auto channel = OVDatabaseChannel::createChannelWithConnectionDic(connectionDictionary, false);
    return channel && !channel->userTableExists();
}

Ref<String> translated(const char* text)
{
    auto key = String::withUTF8(text);
    auto translation = SRInfoCenter::infoCenter().translationForKey(key.get());
    return translation ? translation : key;
}

// The application's own resource: the main bundle's, else the resources registered for the
// application. The business bundle's files carry the same names, so no other bundle is searched.
Ref<String> applicationResourcePath(const char* name, const char* type)
{
    auto resource = String::withUTF8(name);
    auto extension = String::withUTF8(type);
    if (auto path = Bundle::mainBundle().pathForResource(*resource, extension.get()))
        return path;
    auto own = resourcesBundleForKey(*"Tessarine"_s);
    return own ? own->pathForResource(*resource, extension.get()) : nullptr;
}

} // namespace

Ref<String> Controller::authPath()
{
    auto path = FileManager::defaultManager().homeDirectory()->stringByAppendingPathComponent(*".tessarine_autologin"_s);
    return FileManager::defaultManager().fileExistsAtPath(*path) ? path : nullptr;
}

Ref<String> Controller::defaultDatabaseUser() { return "ROOT"_s; }

void Controller::logOnWithConnectionDictionary(const Dictionary& connectionDictionary)
{
    if (forceUpdateIsSet())
        reportApplicationMessage(2);
    loggingOn_ = true;
    try {
        SRApplicationController::logOnWithConnectionDictionary(connectionDictionary);
    } catch (...) {
        loggingOn_ = false;
        throw;
    }
    loggingOn_ = false;
    // The formula realm: as ROOT its tables are seeded; document files open in its read-only
    // context over this one.
    if (isLoggedOn())
        SDMRealmManager::sharedManager().initializeWithEditingContext(editingContext());
}

bool Controller::createDatabaseConnectionWithConnectionDic(const Dictionary& connectionDictionary)
{
    const bool isROOT = logsOnAsROOT(connectionDictionary);
    // A database of an older version is brought up to date only by ROOT, after the alert listing
    // the statements; nobody works on it until then.
    const bool outdated = OVDatabaseConnection::schemaIsOutdated(connectionDictionary);
    if (outdated && !forceUpdateIsSet()) {
        SRLog("The schema of the database is older than the program's: a log-on as ROOT updates it");
        settings().set("forceUpdate", Number::numberWithInt(1).get());
    }
    const bool updateRequested = forceUpdateIsSet() && isROOT;
    if (outdated && !updateRequested) {
        reportApplicationMessage(12);
        return false;
    }
    bool changes = false;
    databaseConnection_ = make<OVDatabaseConnection>();
    if (!databaseConnection_->initWithConnectionDictionary(connectionDictionary, updateRequested, &changes))
        databaseConnection_ = nullptr;
    if (!databaseConnection_) {
        // A refused user or password has been reported already; only a database without its
        // tables is news, and the next log-on as ROOT makes them.
        if (!updateRequested && databaseLacksSchema(connectionDictionary)) {
            reportApplicationMessage(12);
            settings().set("forceUpdate", Number::numberWithInt(1).get());
        }
        return false;
    }
    if (isROOT && (updateRequested || changes || resourcesToImportConfirmed()))
        importApplicationResources(connectionDictionary);
    // The connection after the schema update may fail like any other.
    if (!databaseConnection_)
        return false;
    if (!LogOnImport::putUserIntoGroup(*editingContext()))
        SRLog("The user could not be put into a group");
    connectionDictionary_ = Ref<Dictionary>(const_cast<Dictionary*>(&connectionDictionary));
    return true;
}

std::vector<LogOnResourcePaths> Controller::applicationResourceBundles()
{
    auto business = bundleDirectory()->stringByAppendingPathComponent(*"TessarineBundle.bundle/Resources"_s);
    auto inBusinessBundle = [&](const char* name) { return business->stringByAppendingPathComponent(*String::withUTF8(name)); };
    return {{applicationResourcePath("Model", "xml"), applicationResourcePath("GUI", "plist"), applicationResourcePath("Translation", "xml")},
        {inBusinessBundle("Model.xml"), inBusinessBundle("GUI.plist"), inBusinessBundle("Translation.xml")}};
}

bool Controller::resourcesToImportConfirmed()
{
    auto bundles = applicationResourceBundles();
    OVEditingContext* context = editingContext();
    if (!context || !LogOnImport::resourcesDifferFromImported(*context, bundles))
        return false;
    // The import adds classes and so tables: it asks as every schema change of an existing
    // database does, listing what it reads. Cancel leaves the database as it is.
    auto* databaseContext = as<OVDatabaseEditingContext>(context);
    OVDatabaseChannel* channel = databaseContext ? databaseContext->databaseChannel() : nullptr;
    if (!channel)
        return false;
    auto imports = MutableArray::array();
    for (const auto& paths : bundles)
        for (const String* path : {paths.model.get(), paths.forms.get(), paths.translations.get()})
            if (path)
                imports->addObject(String::format("IMPORT %@", path).get());
    return channel->confirmStatements(*imports, *"Attention"_s,
        *"The program brings classes, forms or translations this database lacks. Import them and bring the tables up to date?"_s);
}

void Controller::importApplicationResources(const Dictionary& connectionDictionary)
{
    performedSchemaCheck_ = true;
    LogOnImport::importResources(*editingContext(), applicationResourceBundles());
    Ref<OVModel> model = editingContext()->model();
    databaseConnection_ = nullptr;
    LogOnImport::synchronizeSchema(*model);
    databaseConnection_ = OVDatabaseConnection::connectionWithConnectionDictionary(connectionDictionary, false);
    settings().remove("forceUpdate");
    SRLog("The schema of the database was checked and the application imported");
}

bool Controller::shouldContinueAfterLoginAttemptsFailed(unsigned failedAttempts)
{
    if (failedAttempts <= silentFailedAttempts)
        return true;
    auto message = String::format(applicationMessage(10)->utf8(), failedAttempts);
    // Escape keeps the settings: "No".
    long answer = SRRunAlertPanel(message.get(), &*"We recommend to reset the defaults!"_s, translated("Yes").get(), translated("No").get(), nullptr,
        AlertAlternateReturn);
    if (answer != 1)
        return true;
    settings().removeAll();
    settings().set("forceUpdate", Number::numberWithInt(1).get());
    return false;
}

void Controller::performLogOnExtensionsWithEditingContext(OVEditingContext& context)
{
    // The user names the connect panel remembers outlive the process.
    for (const char* key : {"users", "lastUser"})
        settings().set(key, UserDefaults::standardUserDefaults().objectForKey(*String::withUTF8(key)).get());
    context.commit();
    // The desktop carries the menu bar from now on; without one the small window stays for it.
    SRApplicationController::performLogOnExtensionsWithEditingContext(context);
    if (!ObjectBrowserController::sharedObjectBrowserController())
        showMainWindow();
    else if (mainWindow_)
        mainWindow_->orderOut(nullptr);
    if (auto* databaseContext = as<OVDatabaseEditingContext>(&context)) {
        const Class* expressions = databaseContext->databaseChannel() ? databaseContext->databaseChannel()->expressionClass() : nullptr;
        if (expressions && std::string_view(expressions->name()).find("SQLite") != std::string_view::npos)
            OVEditingContext::setSuppressObjectRefetchInWillChange(true);
    }
    SRLog("Log-on done; schema check performed in this process: %s", performedSchemaCheck_ ? "YES" : "NO");
    if (UserDefaults::standardUserDefaults().boolForKey(*"AssistantEnabled"_s))
        showAssistant("Creating Documents", 8);
}
