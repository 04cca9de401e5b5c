/*
 * Builds a database file by the program's own import and offers two ways into it: log-ons through
 * the framework, and plain reads through sqlite3. The constructor loads the bundle, sets the path
 * and runs importModule, so a finished object holds a complete file. Each log-on makes a new
 * connection from connectionDictionary, while the read-only handle is opened once by
 * openForReading and shared by the calls of selectRows. Failures of these steps are raised as
 * std::runtime_error, which ends a benchmark's setup early.
 */
#include "Tessarine/bench/ContactsBenchFile.h"

#include "Appterra/Meta/FBMetaController.h"
#include "Baserik/Logging/SRLogSink.h"
#include "Baserik/ResourceBundles/SRBundleExtension.h"
#include "Entavo/Adaptors/OVAdaptorManager.h"
#include "Entavo/ChangePropagation/OVApplicationContext.h"
#include "Entavo/DatabaseContexts/OVDatabaseConnection.h"
#include "Entavo/DatabaseContexts/OVDatabaseEditingContext.h"
#include "Entavo/EditingContexts/OVEditingContext.h"
#include "Entavo/Model/OVModel.h"
#include "Entavo/Objects/OVObject.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Defaults/UserDefaults.h"
#include "Platform/Core/Values/Number.h"
#include "Tessarine/LogOn/LogOnImport.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdlib>
#include <stdexcept>

Ref<String> contactsBenchText(const std::string& text) { return String::withUTF8(text); }

// getloadavg answers how many samples it delivered, so anything but the one asked for counts as
// unknown.
double contactsBenchLoadAverage()
{
    double load[1] = {0};
    return getloadavg(load, 1) == 1 ? load[0] : -1;
}

Ref<OVObject> contactsBenchInsertedObject(OVEditingContext& context, const char* entity)
{
    auto object = context.createObjectForEntity(context.entityNamed(*contactsBenchText(entity), false).get());
    context.insertObject(*object);
    return object;
}

namespace {

Ref<String> contactsBenchResource(const char* folder, const char* name) { return contactsBenchText(std::string(folder) + "/" + name); }

} // namespace

ContactsBenchFile::ContactsBenchFile()
{
    setLogSink([](const String&) {});
    if (!OVAdaptorManager::sharedManager().bundleDic()->objectForKey("SQLite"))
        throw std::runtime_error("OVSQLiteBundle.bundle is not in the bundles folder of the root prefix");
    // The templates and the form controllers are the business bundle's, loaded at log-on as here.
    if (!loadBundleNamed(*contactsBenchText("TessarineBundle")))
        throw std::runtime_error("TessarineBundle.bundle is not in the bundles folder of the root prefix");
    // The path has to be set before importModule, whose log-on reads it through
    // connectionDictionary.
    path_ = folder_.path->stringByAppendingPathComponent(*contactsBenchText("Tessarine.sqlite"));
    importModule();
    setLogSink(nullptr);
}

ContactsBenchFile::~ContactsBenchFile()
{
    // The body runs before the members are destroyed, so the handle is closed while folder_ still
    // exists.
    if (database_)
        sqlite3_close(database_);
}

Ref<OVDatabaseConnection> ContactsBenchFile::logOn(bool updateSchema) const
{
    UserDefaults::standardUserDefaults().setObjectForKey(contactsBenchText("YES").get(), *contactsBenchText("SuppressSQLAffirmation"));
    auto dictionary = connectionDictionary();
    dictionary->setObjectForKey(contactsBenchText("ROOT").get(), "userName");
    dictionary->setObjectForKey(contactsBenchText("").get(), "password");
    // The context class is a setting of the connection class, not of one connection. It is
    // switched for this log-on only and set to the plain context before the test below, so the
    // exception does not leave the application context in place.
    OVDatabaseConnection::setContextClass(OVApplicationContext::staticClass());
    auto connection = OVDatabaseConnection::connectionWithConnectionDictionary(*dictionary, updateSchema);
    OVDatabaseConnection::setContextClass(OVDatabaseEditingContext::staticClass());
    if (!connection)
        throw std::runtime_error("no log-on to the benchmark's file");
    // importModule logs on with updateSchema and imports the application's rows only afterwards,
    // so there is nothing to load at that point.
    if (!updateSchema)
        connection->editingContext()->loadApplication(contactsBenchText("Tessarine").get());
    return connection;
}

Ref<MutableDictionary> ContactsBenchFile::connectionDictionary() const
{
    // Each call makes a new dictionary, so the user that logOn adds does not show up in the one
    // addUser passes on.
    auto dictionary = MutableDictionary::dictionary();
    dictionary->setObjectForKey(contactsBenchText("SQLite").get(), "adaptorName");
    dictionary->setObjectForKey(contactsBenchText("Tessarine").get(), "databaseName");
    dictionary->setObjectForKey(path_.get(), "pathToDatabase");
    return dictionary;
}

void ContactsBenchFile::addUser(const char* name) const
{
    auto administration = make<FBMetaController>();
    if (!administration->initWithConnectionDic(*connectionDictionary(), contactsBenchText("ROOT").get(), contactsBenchText("").get(), nullptr)
        || !administration->addUser(*contactsBenchText(name)))
        throw std::runtime_error("the user was not added");
}

void ContactsBenchFile::openForReading()
{
    // Once a handle is there, a further call does nothing.
    if (!database_ && sqlite3_open_v2(path_->utf8().c_str(), &database_, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK)
        throw std::runtime_error("the benchmark's file does not open");
}

size_t contactsBenchSelectRows(sqlite3& database, const std::string& sql)
{
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(&database, sql.c_str(), -1, &statement, nullptr) != SQLITE_OK)
        throw std::runtime_error(sqlite3_errmsg(&database));
    size_t rows = 0;
    size_t characters = 0;
    // Every value is fetched as text and its first byte added up; together with DoNotOptimize this
    // keeps the reads from being dropped. A NULL column gives no pointer and is skipped. Two rows
    // of three columns make six reads and the answer 2.
    while (sqlite3_step(statement) == SQLITE_ROW) {
        ++rows;
        for (int column = 0; column < sqlite3_column_count(statement); ++column)
            if (const unsigned char* value = sqlite3_column_text(statement, column))
                characters += value[0];
    }
    sqlite3_finalize(statement);
    benchmark::DoNotOptimize(characters);
    return rows;
}

size_t ContactsBenchFile::selectRows(const std::string& sql) const
{
    if (!database_)
        throw std::runtime_error("the benchmark's file is not open for reading");
    return contactsBenchSelectRows(*database_, sql);
}

void ContactsBenchFile::importModule()
{
    UserDefaults::standardUserDefaults().setObjectForKey(Number::numberWithInt(1).get(), *contactsBenchText("forceUpdate"));
    auto connection = logOn(true);
    const char* application = TESSARINE_APPLICATION_DIR "/Resources";
    const char* bundle = TESSARINE_APPLICATION_DIR "/../TessarineBundle/Resources";
    // The application's resources come first and the bundle's second, so the bundle's modules join
    // an application that is already there.
    auto result = LogOnImport::importResources(*connection->editingContext(),
        std::vector<LogOnResourcePaths> {{contactsBenchResource(application, "Model.xml"), contactsBenchResource(application, "GUI.plist"),
                                             contactsBenchResource(application, "Translation.xml")},
            {contactsBenchResource(bundle, "Model.xml"), contactsBenchResource(bundle, "GUI.plist"), contactsBenchResource(bundle, "Translation.xml")}});
    if (!result.applicationImported)
        throw std::runtime_error("the module was not imported");
    // The model is held by its own reference because the connection is given up next, before
    // synchronizeSchema opens the same file through a context of its own.
    Ref<OVModel> model = connection->editingContext()->model();
    connection = nullptr;
    LogOnImport::synchronizeSchema(*model);
    LogOnImport::forgetForceUpdate();
}
