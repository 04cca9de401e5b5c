// The models the system ships, on both adaptors: the object store set up by a log-on with schema
// update on a fresh database, and its objects saved and read back.

#include "OVFrontBaseBundle/tests/BothAdaptorsTestSupport.h"

#include "Entavo/DatabaseContexts/OVDatabaseConnection.h"
#include "Entavo/MetaObjects/TXCategory.h"
#include "Entavo/tests/InMemoryEditingContext.h"
#include "Objekto/ClassModel/OBModel.h"
#include "Objekto/Converter/OBModelConverter.h"

namespace {

// Every case is instantiated once for each entry of bothAdaptors, so its expectations have to hold
// for both databases; a step that fits one of them only asks isFrontBase() first.
class ShippedModelTest : public BothAdaptorsTest {
protected:
    // Returns null when the log-on fails, after recording the failure with the stored error
    // message, so callers assert on the result before they use it.
    Ref<OVDatabaseConnection> logOn(bool updateSchema)
    {
        ScopedUserDefault suppressed("SuppressSQLAffirmation", "YES"_s.get());
        auto logged = OVDatabaseConnection::connectionWithConnectionDictionary(*connection, updateSchema);
        // EXPECT rather than ASSERT, because GoogleTest's fatal assertions can only stand in
        // functions that return void.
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
    // The first connection is let go before the second log-on. The plain pointer context was taken
    // from it and must not be used from here on.
    first = nullptr;

    // Counting begins only now, so the statements with which the first log-on built the schema
    // stay out of it.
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
    // Done while the model and the channel are still alive: both are released only when the test
    // body ends.
    context->shutdown();
}

// A module privilege refers to its module and to its user, a "_User_" keyed by its id: the rows
// carry both keys, and a second log-on reads the privilege back with both objects.
TEST_P(ShippedModelTest, AnObjectOfTheObjectStoreIsSavedWithItsToOneRelationshipsAndReadBack)
{
    auto writer = logOn(true);
    ASSERT_TRUE(writer);
    auto* context = writer->editingContext();
    Ref<OVObject> root = context->currentUser();
    ASSERT_TRUE(root) << "the current user is read from the user list";
    auto userId = textOfValue(root->valueForKey(*text("userId")).get());
    // textOfValue writes a missing value as "(nil)"; without this check two missing ids would
    // compare equal further down.
    ASSERT_NE(userId, "(nil)");
    auto module = context->createObjectForEntity(context->entityNamed(*text("TXModule"), true).get());
    auto privilege = context->createObjectForEntity(context->entityNamed(*text("TXModulePrivilege"), true).get());
    // The && stops at the first null, so neither object is dereferenced unless both were created.
    ASSERT_TRUE(module && privilege && context->insertObject(*module) && context->insertObject(*privilege));
    module->takeValueForKey(text("Shop").get(), text("name").get());
    privilege->takeValueForKey(Number::numberWithInt(2).get(), text("accesslevel").get());
    privilege->takeValueForKey(module.get(), text("backTo_TXModule_modulePrivileges").get());
    privilege->takeValueForKey(root.get(), text("user").get());
    context->saveChanges();
    const auto moduleKey = textOfValue(module->primaryKey().get());

    // A connection of its own sees only what was committed, not what the writer's context still
    // holds in memory.
    auto channel = OVDatabaseChannel::createChannelWithConnectionDic(*connection, false);
    ASSERT_TRUE(channel);
    EXPECT_EQ(rowsOfChannel(*channel, "SELECT USERID, BACKTOTXMODULEMODULEPRIVILEGESID, ACCESSLEVEL FROM TXMODULEPRIVILEGE"),
        (std::vector<std::vector<std::string>> {{userId, moduleKey, std::string("2")}}));
    // On SQLite a SELECT opens a transaction too; this ends it before the reader logs on.
    channel->rollback();

    auto reader = logOn(false);
    ASSERT_TRUE(reader);
    auto privileges = reader->editingContext()->objectsWithFetchSpecification(
        *OVFetchSpecification::fetchSpecificationWithEntityName(text("TXModulePrivilege").get(), nullptr, nullptr));
    ASSERT_EQ(privileges->count(), 1u);
    auto* read = static_cast<OVObject*>(privileges->firstObject());
    EXPECT_EQ(textOfValue(read->valueForKey(*text("user.username")).get()), "ROOT");
    EXPECT_EQ(textOfValue(read->valueForKey(*text("user.userId")).get()), userId);
    EXPECT_EQ(textOfValue(read->valueForKey(*text("backTo_TXModule_modulePrivileges.name")).get()), "Shop");

    // On SQLite, openFile sets up no foreign key checks, so the refusal below is expected of
    // FrontBase alone.
    if (!isFrontBase())
        return;
    // The server keeps the foreign key: a privilege of a module that does not exist is refused.
    SRErrorManager::setRaiseImmediately(false);
    // The INSERT itself succeeds although there is no module 9999: the reference is checked at the
    // commit, which therefore returns false.
    EXPECT_TRUE(channel->executeDirectSQL(*text("INSERT INTO TXMODULEPRIVILEGE (TXMODULEPRIVILEGEID, BACKTOTXMODULEMODULEPRIVILEGESID) VALUES (99, 9999)"), nullptr));
    EXPECT_FALSE(channel->commit());
    // The setting is static and would carry over into later tests. The two checks above are
    // EXPECTs, so a failure still reaches this line.
    SRErrorManager::setRaiseImmediately(true);
}

INSTANTIATE_TEST_SUITE_P(Adaptors, ShippedModelTest, ::testing::ValuesIn(bothAdaptors), adaptorCaseName);

} // namespace
