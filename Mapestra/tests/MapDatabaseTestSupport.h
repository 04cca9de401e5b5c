#pragma once

// A VIZ map database on a fresh SQLite file, with a context logged on as ROOT that created the
// schema, for the tests of the map entities and the route edges.

#include "Mapestra/tests/ScratchRootSupport.h"
#include "Mapestra/tests/SyntheticMapSupport.h"
#include "OVSQLiteBundle/tests/DatabaseContextTestSupport.h"
#include "Platform/Core/Collections/Dictionary.h"

#include <string>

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
