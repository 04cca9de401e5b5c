#pragma once

// The ground of the application's tests: a fresh SQLite file in a scratch folder, log-ons to it
// through the adaptor plug-in (as ROOT with the meta tables made, or as another user) and the
// application's resource files.

#include "Appterra/Meta/FBMetaController.h"
#include "Baserik/tests/ScopedUserDefault.h"
#include "Entavo/ChangePropagation/OVApplicationContext.h"
#include "Entavo/DatabaseContexts/OVDatabaseConnection.h"
#include "Entavo/MetaObjects/TXClass.h"
#include "Entavo/MetaObjects/TXModule.h"
#include "OVSQLiteBundle/tests/DatabaseContextTestSupport.h"
#include "Tessarine/LogOn/LogOnImport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// The resource of the application's Resources folder in the source tree.
inline Ref<String> applicationResource(const char* name) { return String::withUTF8(std::string(TESSARINE_RESOURCES_DIR "/") + name); }

inline LogOnResourcePaths applicationResourcePaths()
{
    return {applicationResource("Model.xml"), applicationResource("GUI.plist"), applicationResource("Translation.xml")};
}

// The business bundle's resources in the source tree.
inline LogOnResourcePaths businessBundleResourcePaths()
{
    auto path = [](const char* name) { return String::withUTF8(std::string(TESSARINE_BUNDLE_RESOURCES_DIR "/") + name); };
    return {path("Model.xml"), path("GUI.plist"), path("Translation.xml")};
}

// What the program's ROOT log-on imports: the main bundle's resources, then the business bundle's.
inline std::vector<LogOnResourcePaths> programResourcePaths() { return {applicationResourcePaths(), businessBundleResourcePaths()}; }

// A log-on to the SQLite file through an application context; with the schema update the meta
// tables, types and the database's root entry are made first.
inline Ref<OVDatabaseConnection> logOnToFile(const String& file, const char* user, bool updateSchema = false, const char* password = "")
{
    ScopedUserDefault suppressed("SuppressSQLAffirmation", "YES"_s.get());
    auto dictionary = connectionDictionary({{"databaseName", text("Tessarine").get()}, {"pathToDatabase", &file}, {"userName", text(user).get()},
        {"password", text(password).get()}});
    OVDatabaseConnection::setContextClass(OVApplicationContext::staticClass());
    auto connection = OVDatabaseConnection::connectionWithConnectionDictionary(*dictionary, updateSchema);
    OVDatabaseConnection::setContextClass(OVDatabaseEditingContext::staticClass());
    return connection;
}

// What a ROOT log-on with a requested update runs: the import on the log-on's context, then the
// schema of the imported model on a context of its own once the log-on is given up, and the
// request is forgotten.
inline LogOnImport::Result importAsRootIntoFile(const String& file, const std::vector<LogOnResourcePaths>& paths)
{
    auto connection = logOnToFile(file, "ROOT", true);
    EXPECT_TRUE(connection);
    if (!connection)
        return {};
    auto result = LogOnImport::importResources(*connection->editingContext(), paths);
    Ref<OVModel> model = connection->editingContext()->model();
    connection = nullptr;
    endOfEvent();
    ScopedUserDefault suppressed("SuppressSQLAffirmation", "YES"_s.get());
    LogOnImport::synchronizeSchema(*model);
    LogOnImport::forgetForceUpdate();
    return result;
}

// Database users as the administration adds them (upper-cased names, the passwords' digests), each
// put into the default group by a first log-on as the program's. NO when one is not made.
inline bool addDatabaseUsers(const String& file, const std::vector<std::pair<std::string, std::string>>& users)
{
    auto administration = make<FBMetaController>();
    auto dictionary = connectionDictionary({{"databaseName", text("Tessarine").get()}, {"pathToDatabase", &file}});
    if (!administration->initWithConnectionDic(*dictionary, text("ROOT").get(), text("").get(), nullptr))
        return false;
    for (const auto& [user, password] : users)
        if (!administration->addUser(*text(user.c_str())) || !administration->setPassword(*text(password.c_str()), *text(user.c_str())))
            return false;
    administration = nullptr;
    for (const auto& [user, password] : users) {
        auto connection = logOnToFile(file, user.c_str(), false, password.c_str());
        if (!connection || !LogOnImport::putUserIntoGroup(*connection->editingContext()))
            return false;
    }
    return true;
}

// The demo's persons in the file, each its name and its owner's user name, by name; read with
// SQLite directly.
inline std::vector<std::vector<std::string>> personOwnersInFile(const String& file)
{
    auto table = rowsInFile(file, "SELECT 'C' || TXCLASSID FROM TXCLASS WHERE NAME = 'Person'")[0][0];
    auto column = rowsInFile(file, "SELECT 'A' || TXPROPERTYID FROM TXPROPERTY WHERE IDENTIFICATION = 'Demo.Person.name'")[0][0];
    return rowsInFile(file, ("SELECT P." + column + ", U.USER_NAME FROM " + table + " P JOIN TXOBJECT O ON O.TXOBJECTID = P.TXOBJECTID "
                             "LEFT JOIN META_USERS U ON U.USERID = O.OWNERID ORDER BY 1").c_str());
}

class TessarineDatabaseTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        loadSQLiteAdaptor();
        file = folder / "Tessarine.sqlite";
    }

    Ref<OVDatabaseConnection> logOn(const char* user, bool updateSchema = false) { return logOnToFile(*file, user, updateSchema); }
    LogOnImport::Result importAsRoot(const LogOnResourcePaths& paths) { return importAsRootIntoFile(*file, {paths}); }
    LogOnImport::Result importAsRoot(const std::vector<LogOnResourcePaths>& paths) { return importAsRootIntoFile(*file, paths); }
    // A website-user class of the demo module ("Demo_WebUser": username, password) made through
    // the object model as ROOT, its table made, and its rows (name, password as stored).
    void addWebsiteUsers(const std::vector<std::pair<std::string, std::string>>& users)
    {
        {
            auto connection = logOn("ROOT");
            ASSERT_TRUE(connection);
            auto* context = static_cast<OVDatabaseEditingContext*>(connection->editingContext());
            auto demo = as<TXModule>(context->moduleNamed(*text("Demo")));
            ASSERT_TRUE(demo);
            auto webUser = context->createClass(*text("WebUser"), *demo);
            for (const char* attribute : {"username", "password"})
                context->addAttribute(*text(attribute), *text("String"), *webUser, *demo);
            context->saveChanges();
            Ref<OVModel> model = context->model();
            connection = nullptr;
            ScopedUserDefault suppressed("SuppressSQLAffirmation", "YES"_s.get());
            LogOnImport::synchronizeSchema(*model);
        }
        auto connection = logOn("ROOT");
        ASSERT_TRUE(connection);
        auto* application = static_cast<OVApplicationContext*>(connection->editingContext());
        application->loadApplication(text("Tessarine").get());
        auto entity = application->entityNamed(*text("Demo_WebUser"), false);
        ASSERT_TRUE(entity);
        for (const auto& [name, password] : users) {
            auto row = application->createObjectForEntity(entity.get());
            application->insertObject(*row);
            row->takeValueForKey(text(name.c_str()).get(), text("username").get());
            row->takeValueForKey(text(password.c_str()).get(), text("password").get());
        }
        application->saveChanges();
    }

    ScratchFolder folder;
    Ref<String> file;
};
