// The models the system ships, on both adaptors: the object store set up by a log-on with schema
// update on a fresh database, and its objects saved and read back.

#include "OVFrontBaseBundle/tests/BothAdaptorsTestSupport.h"

#include "Entavo/DatabaseContexts/OVDatabaseConnection.h"
#include "Entavo/MetaObjects/TXCategory.h"
#include "Entavo/tests/InMemoryEditingContext.h"
#include "Objekto/ClassModel/OBModel.h"
#include "Objekto/Converter/OBModelConverter.h"

namespace {

class ShippedModelTest : public BothAdaptorsTest {
protected:
    Ref<OVDatabaseConnection> logOn(bool updateSchema)
    {
        ScopedUserDefault suppressed("SuppressSQLAffirmation", "YES"_s.get());
        auto logged = OVDatabaseConnection::connectionWithConnectionDictionary(*connection, updateSchema);
        EXPECT_TRUE(logged) << textOfValue(SRErrorManager::errorMessage().get());
        if (logged)
            endOfEvent();
        return logged;
    }
};

TEST_P(ShippedModelTest, ALogOnWithSchemaUpdateSetsUpAFreshDatabaseAndASecondFindsNothingToDo)
{
    auto first = logOn(true);
    ASSERT_TRUE(first);
    auto* context = first->editingContext();
    EXPECT_EQ(textOfValue(context->currentUserName().get()), "ROOT");
    auto categories = context->objectsWithFetchSpecification(
        *OVFetchSpecification::fetchSpecificationWithEntityName(text("TXCategory").get(), nullptr, nullptr));
    EXPECT_EQ(categories->count(), TXCategory::categoryNames().count());
    first = nullptr;

    StatementLog statements;
    auto second = logOn(true);
    ASSERT_TRUE(second);
    EXPECT_EQ(statements.countBeginningWith("CREATE") + statements.countBeginningWith("ALTER") + statements.countBeginningWith("INSERT"), 0u);
}

TEST_P(ShippedModelTest, TheTablesOfTheMetaModelAreSecuredOnAFreshDatabaseAndASecondPassChangesNothing)
{
    ASSERT_TRUE(logOn(true));
    auto channel = OVDatabaseChannel::createChannelWithConnectionDic(*connection, false);
    ASSERT_TRUE(channel);
    // The meta model, as a conversion of a class model brings it along.
    auto model = OBModelConverter::fbmodelForOBModel(*OBModel::modelWithPropertyList(*Array::array()));
    ASSERT_TRUE(model && model->entityNamed(*text("_Model_")));
    channel->customizeModel(*model);
    auto context = make<InMemoryEditingContext>(model.get());
    EXPECT_TRUE(channel->secureExistenceOfMetaTablesWithEditingContext(*context)) << textOfValue(SRErrorManager::errorMessage().get());
    StatementLog statements;
    EXPECT_TRUE(channel->secureExistenceOfMetaTablesWithEditingContext(*context));
    EXPECT_EQ(statements.countBeginningWith("CREATE") + statements.countBeginningWith("ALTER"), 0u);
    context->shutdown();
}

INSTANTIATE_TEST_SUITE_P(Adaptors, ShippedModelTest, ::testing::ValuesIn(bothAdaptors), adaptorCaseName);

} // namespace
