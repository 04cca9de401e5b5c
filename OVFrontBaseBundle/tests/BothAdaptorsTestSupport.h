#pragma once

// Tests that run on both adaptors, from a table of cases: a fresh database of each (an SQLite
// file in a scratch folder; a database of the throwaway cluster with only the system user), the
// connection dictionary of ROOT without a password for it, and both plug-ins loaded.

#include "OVFrontBaseBundle/tests/FrontBaseServerTestSupport.h"
#include "OVSQLiteBundle/tests/DatabaseContextTestSupport.h"

struct AdaptorCase {
    const char* name;
    // The connection dictionary of ROOT on a fresh database; nil when there is none.
    Ref<Dictionary> (*freshDatabase)(const ScratchFolder& folder);
};

inline Ref<Dictionary> freshSQLiteDatabase(const ScratchFolder& folder)
{
    return connectionDictionary(
        {{"databaseName", text("Shop").get()}, {"pathToDatabase", (folder / "Shop.sqlite").get()}, {"userName", text("root").get()}, {"password", text("").get()}});
}

inline Ref<Dictionary> freshFrontBaseDatabase(const ScratchFolder&)
{
    if (!PostgresTestCluster::shared().isRunning()) {
        ADD_FAILURE() << PostgresTestCluster::shared().failure();
        return nullptr;
    }
    return frontBaseConnectionDictionary(createTestDatabase("fresh"), "ROOT", "");
}

inline const AdaptorCase bothAdaptors[] = {{"SQLite", freshSQLiteDatabase}, {"FrontBase", freshFrontBaseDatabase}};

inline std::string adaptorCaseName(const ::testing::TestParamInfo<AdaptorCase>& info) { return info.param.name; }

// A test on a fresh database of each adaptor.
class BothAdaptorsTest : public ::testing::TestWithParam<AdaptorCase> {
protected:
    void SetUp() override
    {
        loadSQLiteAdaptor();
        loadFrontBaseAdaptor();
        connection = GetParam().freshDatabase(folder);
        ASSERT_TRUE(connection);
    }

    bool isFrontBase() const { return std::string(GetParam().name) == "FrontBase"; }

    ScratchFolder folder;
    Ref<Dictionary> connection;
};
