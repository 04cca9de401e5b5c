/*
 * Maps qualified names such as "[SQLite]::shop" to the database controllers of one host and
 * compares that map with what the host manager offers. Adding, finding and removing build their
 * key through monitorKey, so a database is found again only under the same name and adaptor name.
 * The available databases are the host manager's answer minus the monitored entries, worked out
 * anew at each call. initWithHost has to run first, since the dictionary and the host manager it
 * makes are used unchecked. Exec passwords sit apart, in a static dictionary shared by all
 * instances.
 */
#include "Appterra/Databases/FBHostController.h"

#include "Appterra/Databases/FBDatabaseController.h"
#include "Appterra/Databases/FBExecPasswordPanel.h"
#include "Baserik/Logging/SRLog.h"
#include "Entavo/Adaptors/OVHostManager.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Runtime/Exception.h"

#include <algorithm>

DEFINE_CLASS(FBHostController, Object,
    c.keyAccessor("hostname", &FBHostController::hostname);
    c.method("monitoredDatabases", &FBHostController::monitoredDatabases);
    c.method("databaseControllers", &FBHostController::databaseControllers););

namespace {

Ref<MutableDictionary>& execPasswords()
{
    static Ref<MutableDictionary> passwords = MutableDictionary::dictionary();
    return passwords;
}

// The chooser's entry of a database: "[<adaptor>]::<database>".
Ref<String> monitorKey(const String& database, const String* adaptorName)
{
    return String::format("[%@]::%@", adaptorName, &database);
}

// Takes the elements by value, so a caller can move its list in and have it sorted in place,
// ordered by the objects' descriptions.
Ref<Array> sortedTexts(Array::Elements texts)
{
    std::sort(texts.begin(), texts.end(), [](const Ref<Object>& left, const Ref<Object>& right) {
        return descriptionOf(left.get())->compare(*descriptionOf(right.get())) == ComparisonResult::Ascending;
    });
    return Array::withElements(std::move(texts));
}

// A missing value equals nothing, not even another missing value, so a controller without an
// adaptor name or database name matches no entry.
bool sameText(Object* left, Object* right) { return left && right && left->isEqual(right); }

} // namespace

FBHostController::FBHostController() = default;
FBHostController::~FBHostController() = default;

bool FBHostController::initWithHost(const String& host)
{
    hostname_ = as<String>(host.copy());
    databaseControllerDic_ = MutableDictionary::dictionary();
    hostManager_ = make<OVHostManager>();
    return true;
}

void FBHostController::addMonitoredDatabase(const String& database, Object* options, const String* adaptorName)
{
    addDatabase(database, options, adaptorName, false);
}

void FBHostController::createDatabase(const String& database, Object* options, const String* adaptorName)
{
    // addDatabase skips a known key silently; the test is made here as well so that the duplicate
    // is logged.
    if (auto key = monitorKey(database, adaptorName); databaseControllerDic_->objectForKey(*key)) {
        SRLog("We already have %@", key);
        return;
    }
    addDatabase(database, options, adaptorName, true);
}

void FBHostController::addDatabase(const String& database, Object* options, const String* adaptorName, bool createIfNotExisting)
{
    auto key = monitorKey(database, adaptorName);
    if (databaseControllerDic_->objectForKey(*key))
        return;
    auto controller = make<FBDatabaseController>();
    try {
        // Failure arrives as an exception. The controller is stored only after this call, so a
        // failure leaves the dictionary as it was and the database can be added again later.
        controller->initWithHost(hostname_.get(), &database, options, adaptorName, createIfNotExisting);
    } catch (const Exception& exception) {
        SRLog("%@ is not monitored: %@", key, &exception.reason());
        return;
    }
    databaseControllerDic_->setObjectForKey(controller.get(), *key);
}

void FBHostController::removeMonitoredDatabase(const String& database, const String* adaptorName)
{
    databaseControllerDic_->removeObjectForKey(*monitorKey(database, adaptorName));
}

Ref<Array> FBHostController::monitoredDatabases() const
{
    Array::Elements names;
    const auto controllers = databaseControllers();
    for (const auto& element : *controllers) {
        auto* controller = as<FBDatabaseController>(element.get());
        if (!controller->database())
            continue;
        names.push_back(controller->adaptorName() ? Ref<Object>(controller->qualifiedDatabaseName()) : Ref<Object>(controller->database()));
    }
    return sortedTexts(std::move(names));
}

Ref<Array> FBHostController::databaseControllers() const { return databaseControllerDic_->allValues(); }

FBDatabaseController* FBHostController::databaseControllerForDatabaseNamed(const String& database, const String* adaptorName) const
{
    return as<FBDatabaseController>(databaseControllerDic_->objectForKey(*monitorKey(database, adaptorName)));
}

Ref<Array> FBHostController::allAvailableDatabases() const
{
    // The host manager may answer nil; an empty array takes its place because availableDatabases
    // walks the result without a check.
    auto names = hostManager_->availableQualifiedDatabaseNames();
    return names ? names : Array::array();
}

Ref<Array> FBHostController::allAvailableDatabaseDics() const
{
    auto dictionaries = hostManager_->availableDatabaseDics();
    return dictionaries ? dictionaries : Array::array();
}

Ref<Array> FBHostController::availableDatabases() const
{
    Array::Elements available;
    const auto all = allAvailableDatabases();
    for (const auto& name : *all) {
        // The names offered have the form of the dictionary's keys, so a lookup is enough: with
        // "[SQLite]::shop" monitored, that name is dropped and "[FrontBase]::shop" stays.
        if (!databaseControllerDic_->objectForKey(*descriptionOf(name.get())))
            available.push_back(name);
    }
    return Array::withElements(std::move(available));
}

Ref<Array> FBHostController::availableDatabaseDics() const
{
    auto dictionaries = allAvailableDatabaseDics()->elements();
    const auto controllers = databaseControllers();
    for (const auto& element : *controllers) {
        auto* controller = as<FBDatabaseController>(element.get());
        // Searches from the end, so a controller takes out at most one entry, the last one
        // matching in both adaptor name and database name.
        auto last = std::find_if(dictionaries.rbegin(), dictionaries.rend(), [controller](const Ref<Object>& entry) {
            auto* dictionary = as<Dictionary>(entry.get());
            return sameText(dictionary->objectForKey("adaptorName"), controller->adaptorName().get())
                && sameText(dictionary->objectForKey("databaseName"), controller->database().get());
        });
        // A reverse iterator's base() lies one element behind the one it denotes, hence std::next:
        // with the match at index 1 of 3, last.base() is index 2 and std::next(last).base() is
        // index 1.
        if (last != dictionaries.rend())
            dictionaries.erase(std::next(last).base());
    }
    return Array::withElements(std::move(dictionaries));
}

Ref<String> FBHostController::passwordForHost(const String* host)
{
    if (!host)
        return nullptr;
    // A stored empty password is found here too, so a host confirmed with one is not asked about
    // again until removePasswordForHost.
    if (auto* known = as<String>(execPasswords()->objectForKey(*host)))
        return Ref<String>(known);
    auto* panel = execPasswordPanel();
    if (!panel || !panel->runModalForHost(const_cast<String*>(host)))
        return nullptr;
    auto password = panel->password();
    // nil is kept for the cancelled case, so a confirmed panel without a password counts as an
    // empty one.
    if (!password)
        password = String::string();
    execPasswords()->setObjectForKey(password.get(), *host);
    return password;
}

void FBHostController::removePasswordForHost(const String& host) { execPasswords()->removeObjectForKey(host); }
