#pragma once

// A VIZ map database on a fresh SQLite file, with a context logged on as ROOT that created the
// schema, for the tests of the map entities and the route edges.

#include "Mapestra/tests/SyntheticMapSupport.h"
#include "OVSQLiteBundle/tests/DatabaseContextTestSupport.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Processes/ProcessInfo.h"

#include <filesystem>
#include <string>

// The folder as root prefix for as long as the object lives, with the bundles of the root before it
// (linked), so that "/etc/..." files and a database found by its name lie in that folder. A program
// started meanwhile gets it through the environment (rootEnvironment). Resources this process
// reads meanwhile are looked up in the folder and remembered there, so it comes after their first
// use.
class ScratchRoot {
public:
    explicit ScratchRoot(const String& folder) : path_(folder.utf8()), saved_(ProcessInfo::rootPrefix())
    {
        std::filesystem::create_directories(path_ + "/Library/SQLite/Databases");
        std::filesystem::create_directories(path_ + "/etc");
        std::filesystem::create_directory_symlink(ProcessInfo::pathUnderRoot(*"/Library/Bundles"_s)->utf8(), path_ + "/Library/Bundles");
        ProcessInfo::setRootPrefix(folder);
    }
    ~ScratchRoot() { ProcessInfo::setRootPrefix(*saved_); }
    ScratchRoot(const ScratchRoot&) = delete;
    ScratchRoot& operator=(const ScratchRoot&) = delete;

    // This process's environment with the folder as TESSARINE_ROOT.
    Ref<Dictionary> rootEnvironment() const
    {
        auto environment = as<MutableDictionary>(ProcessInfo::processInfo().environment()->mutableCopy());
        environment->setObjectForKey(String::withUTF8(path_).get(), "TESSARINE_ROOT");
        return environment;
    }

private:
    std::string path_;
    Ref<String> saved_;
};

class MapDatabaseTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        loadSQLiteAdaptor();
        file = databaseFile();
        model = VIZMapTile::createModel();
        ASSERT_TRUE(model);
        model->setValuesFromConnectionDic(*connectionDictionary(
            {{"databaseName", text("VIZ").get()}, {"pathToDatabase", file.get()}, {"userName", text("root").get()}, {"password", text("").get()}}));
        context = make<OVDatabaseEditingContext>();
        {
            ScopedUserDefault suppressed("SuppressSQLAffirmation", "YES"_s.get());
            ASSERT_TRUE(context->initWithModel(model.get(), true, true));
        }
        context->setAccessMode(0);
        endOfEvent();
    }
    void TearDown() override
    {
        if (context)
            context->shutdown();
    }

    // Where the database file goes.
    virtual Ref<String> databaseFile() { return folder / "VIZ.sqlite"; }

    Ref<Array> fetch(const char* entityName, Ref<OVQualifier> qualifier = nullptr)
    {
        auto specification = OVFetchSpecification::fetchSpecificationWithEntityName(text(entityName).get(), std::move(qualifier), nullptr);
        return context->objectsWithFetchSpecification(*specification);
    }

    Ref<OVObject> inserted(const char* entityName)
    {
        auto object = context->createObjectForEntity(model->entityNamed(*text(entityName)).get());
        EXPECT_TRUE(object && context->insertObject(*object));
        return object;
    }

    ScratchFolder folder;
    Ref<String> file;
    Ref<OVModel> model;
    Ref<OVDatabaseEditingContext> context;
};
