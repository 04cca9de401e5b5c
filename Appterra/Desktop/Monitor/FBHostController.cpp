/*
 * Keeps a table of database controllers for one host, keyed by qualified name, and works out which
 * databases offered by the host manager are not in that table yet. Adding, removing and looking up
 * build their key with one shared function, so they agree on the entry meant. initWithHost has to
 * run first, because the availability queries dereference the host manager it makes. Exec
 * passwords live apart from the instances, in a process-wide table by host name that the two
 * static password methods share.
 */
#include "Appterra/Desktop/Monitor/FBHostController.h"

#include "Appterra/Databases/FBDatabaseController.h"
#include "Appterra/Desktop/Panels/GetExecPasswordController.h"
#include "Appterra/Framework/AppterraResources.h"
#include "Baserik/Errors/SRErrorManager.h"
#include "Baserik/Logging/SRLog.h"
#include "Entavo/Adaptors/OVHostManager.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Values/String.h"

DEFINE_CLASS(FBHostController, Object, c.keyAccessor("hostname", &FBHostController::hostname););

namespace {

// The exec passwords given per host, for the life of the process.
MutableDictionary& execPasswords()
{
    static Ref<MutableDictionary> passwords = MutableDictionary::dictionary();
    return *passwords;
}

Ref<String> monitorKey(const String& database, const String* adaptorName)
{
    // The default makes a null adaptor and an explicit "FrontBase" meet in one entry: database
    // Sales gives "[FrontBase]::Sales" either way.
    return OVHostManager::qualifiedDatabaseNameFromDatabase(database, adaptorName ? *adaptorName : *"FrontBase"_s);
}

Ref<Array> sortedTexts(const Array& texts)
{
    // The comparator dereferences both casts, so the array may hold nothing but strings.
    return texts.sortedArrayUsingComparator([](Object* left, Object* right) { return as<String>(left)->compare(*as<String>(right)); });
}

bool sameDatabase(Object* dictionary, const FBDatabaseController& controller)
{
    // Both the adaptor and the name have to agree, since two adaptors may offer databases of the
    // same name. A controller lacking either value matches nothing.
    auto* entry = as<Dictionary>(dictionary);
    auto adaptor = controller.adaptorName();
    auto database = controller.database();
    return entry && adaptor && database && adaptor->isEqual(entry->objectForKey("adaptorName")) && database->isEqual(entry->objectForKey("databaseName"));
}

} // namespace

FBHostController::FBHostController() : databaseControllerDic_(MutableDictionary::dictionary()) {}

FBHostController::~FBHostController() = default;

bool FBHostController::initWithHost(const String& host)
{
    hostname_ = as<String>(host.copy());
    hostManager_ = make<OVHostManager>();
    // The host name and manager are already set when this answers false, so the return value alone
    // tells the caller that the record is unusable.
    if (hostManager_->hostChannels().empty()) {
        appterraResourcesBundle();
        SRErrorManager::outputMessage(*String::format(SRErrorManager::messageForErrorCode(7, appterraProjectKey())->utf8(), &host));
        return false;
    }
    return true;
}

void FBHostController::addMonitoredDatabase(const String& database, Object* options, const String* adaptorName)
{
    addDatabase(database, options, adaptorName, false);
}

void FBHostController::createDatabase(const String& database, Object* options, const String* adaptorName)
{
    addDatabase(database, options, adaptorName, true);
}

void FBHostController::addDatabase(const String& database, Object* options, const String* adaptorName, bool create)
{
    auto key = monitorKey(database, adaptorName);
    // The first entry wins: its controller stays in place and the new options are dropped. The
    // create flag then decides only whether the refusal is logged.
    if (databaseControllerDic_->objectForKey(*key)) {
        if (create)
            SRLog("We already have %@", key.get());
        return;
    }
    auto controller = make<FBDatabaseController>();
    // The controller receives the same default adaptor that went into the key, so that key and
    // controller describe one database.
    controller->initWithHost(hostname_.get(), &database, options, adaptorName ? adaptorName : "FrontBase"_s.get(), create);
    databaseControllerDic_->setObjectForKey(controller.get(), *key);
}

void FBHostController::removeMonitoredDatabase(const String& database, const String* adaptorName)
{
    databaseControllerDic_->removeObjectForKey(*monitorKey(database, adaptorName));
}

Ref<Array> FBHostController::monitoredDatabases() const
{
    auto names = MutableArray::array();
    // Names are rebuilt from the controllers instead of taken from the keys. A controller without
    // a database is left out, and one without an adaptor contributes its bare database name.
    for (const auto& [key, value] : *databaseControllerDic_) {
        auto* controller = as<FBDatabaseController>(value.get());
        auto database = controller->database();
        if (!database)
            continue;
        auto adaptor = controller->adaptorName();
        names->addObject(adaptor ? OVHostManager::qualifiedDatabaseNameFromDatabase(*database, *adaptor).get() : database.get());
    }
    return sortedTexts(*names);
}

Ref<Array> FBHostController::databaseControllers() const { return databaseControllerDic_->allValues(); }

FBDatabaseController* FBHostController::databaseControllerForDatabaseNamed(const String& database, const String* adaptorName) const
{
    // The pointer is borrowed from the table, so a caller that keeps it beyond
    // removeMonitoredDatabase needs its own reference.
    return as<FBDatabaseController>(databaseControllerDic_->objectForKey(*monitorKey(database, adaptorName)));
}

Ref<Array> FBHostController::allAvailableDatabases() const { return hostManager_->availableQualifiedDatabaseNames(); }

Ref<Array> FBHostController::allAvailableDatabaseDics() const { return hostManager_->availableDatabaseDics(); }

Ref<Array> FBHostController::availableDatabases() const
{
    auto available = MutableArray::array();
    auto names = allAvailableDatabases();
    for (const auto& name : names->elements()) {
        // The offered names are already qualified, so they serve directly as table keys. The order
        // of the host manager is kept.
        if (!databaseControllerDic_->objectForKey(*name))
            available->addObject(name.get());
    }
    return available;
}

Ref<Array> FBHostController::availableDatabaseDics() const
{
    auto available = MutableArray::withArray(*allAvailableDatabaseDics());
    for (const auto& [key, value] : *databaseControllerDic_) {
        auto& entries = available->mutableElements();
        for (auto entry = entries.rbegin(); entry != entries.rend(); ++entry) {
            if (sameDatabase(entry->get(), *as<FBDatabaseController>(value.get()))) {
                // Turns the reverse iterator into the forward one for the same element: with three
                // entries and entry at index 1, next(entry).base() is begin + 1. Erasing
                // invalidates the iterators, so the loop must stop here; one controller therefore
                // takes out at most one entry, the last that matches.
                entries.erase(std::next(entry).base());
                break;
            }
        }
    }
    return available;
}

Ref<String> FBHostController::passwordForHost(const String* host)
{
    if (!host)
        return nullptr;
    if (auto* known = as<String>(execPasswords().objectForKey(*host)))
        return known;
    GetExecPasswordController& panel = GetExecPasswordController::controller();
    // A cancelled panel stores nothing, so the next call for this host asks again.
    if (!panel.runModalForHost(*host))
        return nullptr;
    auto password = panel.password();
    execPasswords().setObjectForKey(password.get(), *host);
    return password;
}

// After this the next passwordForHost for the host opens the panel again instead of answering from
// memory.
void FBHostController::removePasswordForHost(const String& host) { execPasswords().removeObjectForKey(host); }
