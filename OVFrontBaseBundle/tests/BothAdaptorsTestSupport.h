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

// "_User_" keyed by its id, as in the object store; each adaptor's customizeModel maps it to its
// own user list.
inline void addUsers(OVModel& model)
{
    auto users = tableEntity(model, "_User_", "_USER_", "userId", "Integer", "USERID");
    users->setIsMetaEntity(true);
    typedAttribute(*users, "username", "String", "USER_NAME");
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

    void TearDown() override
    {
        for (const auto& context : contexts)
            context->shutdown();
    }

    bool isFrontBase() const { return std::string(GetParam().name) == "FrontBase"; }

    // A context on the model logged on as ROOT, the first one creating the schema.
    Ref<OVDatabaseEditingContext> openContext(Ref<OVModel> model)
    {
        model->setValuesFromConnectionDic(*connection);
        auto context = make<OVDatabaseEditingContext>();
        {
            ScopedUserDefault suppressed("SuppressSQLAffirmation", "YES"_s.get());
            EXPECT_TRUE(context->initWithModel(model.get(), true, contexts.empty())) << textOfValue(SRErrorManager::errorMessage().get());
        }
        context->setAccessMode(0);
        endOfEvent();
        models.push_back(model);
        contexts.push_back(context);
        return context;
    }

    // The rows of a query as stored, read through a channel apart from every context.
    std::vector<std::vector<std::string>> storedRows(const char* query)
    {
        if (!reader)
            reader = OVDatabaseChannel::createChannelWithConnectionDic(*connection, false);
        EXPECT_TRUE(reader);
        if (!reader)
            return {};
        auto rows = rowsOfChannel(*reader, query);
        reader->rollback();
        return rows;
    }

    ScratchFolder folder;
    Ref<Dictionary> connection;
    std::vector<Ref<OVModel>> models;
    std::vector<Ref<OVDatabaseEditingContext>> contexts;
    Ref<OVDatabaseChannel> reader;
};
