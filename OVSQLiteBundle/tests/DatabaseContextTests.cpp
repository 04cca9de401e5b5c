#include "OVSQLiteBundle/tests/DatabaseContextTestSupport.h"

#include "Entavo/DatabaseContexts/OVDatabaseConnection.h"
#include "Entavo/MetaObjects/TXCategory.h"
#include "Entavo/MetaModel/TXBaseTypes.h"
#include "Entavo/MetaModel/TXClassDescription.h"
#include "Entavo/Relationships/OVRelationCarrier.h"
#include "Platform/Core/Notifications/NotificationCenter.h"
#include "Platform/Core/Processes/ProcessInfo.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Runtime/Exception.h"

#include <map>

namespace {

Ref<Dictionary> shopConnection(const String& file, const char* password = "")
{
    return connectionDictionary(
        {{"databaseName", text("Shop").get()}, {"pathToDatabase", &file}, {"userName", text("root").get()}, {"password", text(password).get()}});
}

// The meta class of a table class whose rows carry the common meta-object columns.
class TableClassStandIn : public Object, public TXClassDescription {
public:
    bool isTableClass() const override { return true; }
    Ref<String> entityNameWithModulePrefix() const override { return text("Test_Article"); }
};

} // namespace

// Log-on.

TEST(DatabaseConnection, AConnectionWithSchemaUpdateCreatesTheSchemaCategoriesAndTypes)
{
    loadSQLiteAdaptor();
    ScratchFolder folder;
    LogCapture log;
    auto file = folder / "Store.sqlite";
    ScopedUserDefault suppressed("SuppressSQLAffirmation", "YES"_s.get());
    bool changes = false;
    auto connection = OVDatabaseConnection::connectionWithConnectionDictionary(*shopConnection(*file), true, &changes);
    ASSERT_TRUE(connection);
    auto* context = connection->editingContext();
    ASSERT_TRUE(context);

    for (const char* table : {"META_USERS", "TXCATEGORY", "TXTYPE", "TXCLASS", "TXOBJECT"})
        EXPECT_EQ(rowsInFile(*file, (std::string("SELECT count(*) FROM sqlite_master WHERE name = '") + table + "'").c_str())[0][0], "1")
            << table;
    EXPECT_EQ(rowsInFile(*file, "SELECT USER_NAME FROM META_USERS"), (std::vector<std::vector<std::string>> {{"ROOT"}}));
    EXPECT_TRUE(changes) << "the category and type rows were created";
    auto categories = context->objectsWithFetchSpecification(
        *OVFetchSpecification::fetchSpecificationWithEntityName(text("TXCategory").get(), nullptr, nullptr));
    auto names = as<Array>(categories->valueForKey(*text("name")));
    EXPECT_EQ(categories->count(), TXCategory::categoryNames().count());
    for (const auto& name : TXCategory::categoryNames())
        EXPECT_TRUE(names->containsObject(name.get())) << textOfValue(name.get());
    auto types = context->objectsWithFetchSpecification(*OVFetchSpecification::fetchSpecificationWithEntityName(text("TXType").get(), nullptr, nullptr));
    EXPECT_EQ(types->count(), TXBaseTypes::baseTypes()->count() + TXBaseTypes::metaTypes().count());
    EXPECT_EQ(context->currentUserName()->utf8(), "ROOT");
}

TEST(DatabaseConnection, AWrongPasswordIsRefusedAtEveryLogOnWithItsMessage)
{
    loadSQLiteAdaptor();
    ScratchFolder folder;
    LogCapture log;
    auto file = folder / "Store.sqlite";
    {
        ScopedUserDefault suppressed("SuppressSQLAffirmation", "YES"_s.get());
        auto connection = OVDatabaseConnection::connectionWithConnectionDictionary(*shopConnection(*file), true);
        ASSERT_TRUE(connection);
        auto digest = connection->editingContext()->databaseChannel()->digestedPassword(text("secret").get(), text("ROOT").get());
        endOfEvent();
        runSQL(*file, "UPDATE META_USERS SET PASSWORD = '" + digest->utf8() + "' WHERE USER_NAME = 'ROOT'");
    }
    SRErrorManager::setRaiseImmediately(false);
    struct Case {
        const char* password;
        bool updateSchema;
        bool accepted;
    };
    for (const auto& test : {Case {"wrong", false, false}, Case {"wrong", true, false}, Case {"", false, false}, Case {"secret", false, true}}) {
        ScopedUserDefault suppressed("SuppressSQLAffirmation", "YES"_s.get());
        auto connection = OVDatabaseConnection::connectionWithConnectionDictionary(*shopConnection(*file, test.password), test.updateSchema);
        EXPECT_EQ(connection != nullptr, test.accepted) << test.password << " " << test.updateSchema;
        if (!test.accepted) {
            EXPECT_TRUE(textOfValue(SRErrorManager::message().get()).find("Incorrect password for user ROOT. Access denied!") != std::string::npos);
        }
        SRErrorManager::clear();
    }
    SRErrorManager::setRaiseImmediately(true);
}

TEST(DatabaseConnection, AFileWithoutUserTableIsNoDatabaseToLogOnTo)
{
    loadSQLiteAdaptor();
    ScratchFolder folder;
    LogCapture log;
    auto file = folder / "Empty.sqlite";
    EXPECT_FALSE(OVDatabaseConnection::connectionWithConnectionDictionary(*shopConnection(*file), false));
    EXPECT_TRUE(log.containsText("user table"));
}

TEST_F(DatabaseContextTest, TheFactoryMakesAConnectedDatabaseContextForAnSQLiteModel)
{
    auto made = as<OVDatabaseEditingContext>(OVEditingContext::createEditingContextForModel(model.get()));
    ASSERT_TRUE(made);
    EXPECT_TRUE(made->masterChannel());
    EXPECT_EQ(made->currentUserName()->utf8(), "ROOT");
    made->shutdown();
}

TEST_F(DatabaseContextTest, UsersAreFoundByTheirUpperCaseName)
{
    EXPECT_EQ(context->currentUserName()->utf8(), "ROOT");
    ASSERT_TRUE(context->currentUser());
    EXPECT_EQ(context->userForUserName(*text("root")), context->currentUser());
    EXPECT_EQ(context->userNamed(*text("NOBODY")), nullptr);
    EXPECT_FALSE(context->userNamedHasPassword(*text("NOBODY"), text("").get()));
}

// Fetching.

TEST_F(DatabaseContextTest, AnOrInsideAnAndRunsOneSelectPerAlternative)
{
    storeArticles({1, 2, 3, 4, 5, 6});
    StatementLog statements;
    auto stockOne = keyEquals("stock", Number::numberWithInt(1));
    auto either = OVOrQualifier::qualifierWithQualifierArray(
        *Array::withObjects({keyEquals("code", text("A-1")), keyEquals("code", text("A-4")), keyEquals("code", text("A-2"))}));
    auto found = fetch("Test_Article", OVAndQualifier::qualifierWithQualifierArray(*Array::withObjects({stockOne, either})));
    EXPECT_EQ(statements.selects(), 3u);
    auto keys = keysOf(found.get());
    std::sort(keys.begin(), keys.end());
    EXPECT_EQ(keys, (std::vector<long long> {1, 4}));

    statements.clear();
    auto other = OVOrQualifier::qualifierWithQualifierArray(*Array::withObjects({keyEquals("name", text("Article 4")), keyEquals("name", text("x"))}));
    found = fetch("Test_Article", OVAndQualifier::qualifierWithQualifierArray(*Array::withObjects({stockOne, either, other})));
    EXPECT_EQ(statements.selects(), 1u) << "two OR members: the qualifier stays whole";
    EXPECT_EQ(keysOf(found.get()), (std::vector<long long> {4}));
}

TEST_F(DatabaseContextTest, ThePrimaryKeyShortcutRunsNoSQL)
{
    storeArticles({5, 6});
    auto first = fetch("Test_Article", keyEquals("id", Number::numberWithInt(5)));
    ASSERT_EQ(keysOf(first.get()), (std::vector<long long> {5}));
    StatementLog statements;
    for (int mode : {1, 0}) {
        auto again = fetch("Test_Article", keyEquals("id", Number::numberWithInt(5)), mode);
        ASSERT_EQ(again->count(), 1u);
        EXPECT_EQ(again->objectAtIndex(0), first->objectAtIndex(0)) << "mode " << mode;
    }
    EXPECT_EQ(statements.selects(), 0u);
    auto fresh = fetch("Test_Article", keyEquals("id", Number::numberWithInt(5)), 2);
    EXPECT_EQ(statements.selects(), 1u) << "mode 2 always asks the database";
    EXPECT_EQ(fresh->objectAtIndex(0), first->objectAtIndex(0)) << "one object per identity";
}

TEST_F(DatabaseContextTest, WithoutSortOrderingsTheAnswerIsAscendingByKey)
{
    storeArticles({30, 10});
    auto unsaved = context->createObjectForEntity(article.get());
    unsaved->setPrimaryKey(Number::numberWithInt(20).get());
    ASSERT_TRUE(context->insertObject(*unsaved));
    EXPECT_EQ(keysOf(fetch("Test_Article").get()), (std::vector<long long> {10, 20, 30}));
    EXPECT_EQ(keysOf(fetch("Test_Article", nullptr, 1, false).get()), (std::vector<long long> {10, 30})) << "without the insertion pass";
}

TEST_F(DatabaseContextTest, AFetchLimitFailsTheWholeSelectOnlyForMetaDerivedEntities)
{
    storeArticles({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11});
    ScopedUserDefault limitsOn("FetchLimitEnabled", "YES"_s.get());
    auto limited = [&](int limit, const char* entityName, Ref<OVQualifier> qualifier) {
        auto specification = OVFetchSpecification::fetchSpecificationWithEntityName(text(entityName).get(), std::move(qualifier), nullptr);
        specification->setFetchLimit(limit);
        return context->objectsWithFetchSpecification(*specification);
    };
    auto upToTen = OVKeyValueQualifier::qualifierWithKey(*text("id"), Selector("isLessThanOrEqualTo:"), Number::numberWithInt(10));
    EXPECT_EQ(limited(10, "Test_Article", nullptr)->count(), 11u) << "no meta class: no limit";

    auto metaClass = make<TableClassStandIn>();
    article->setTXClass(metaClass.get());
    EXPECT_EQ(limited(10, "Test_Article", upToTen)->count(), 10u);
    endOfEvent();
    auto fresh = make<OVDatabaseEditingContext>();
    ASSERT_TRUE(fresh->initWithModel(model.get(), false));
    fresh->setDatabaseChannel(openChannel(*file).get());
    auto everything = OVFetchSpecification::fetchSpecificationWithEntityName(text("Test_Article").get(), nullptr, nullptr);
    everything->setFetchLimit(10);
    try {
        fresh->objectsWithFetchSpecification(*everything);
        ADD_FAILURE() << "11 rows over a limit of 10 must fail";
    } catch (const InternalInconsistencyException& exception) {
        EXPECT_TRUE(std::string(exception.reason()).starts_with("Fetch terminated: entity Test_Article rowCount=11 fetchLimit=10"))
            << exception.reason();
    }
    EXPECT_EQ(fresh->loadedObjectsOfEntity(*article)->count(), 0u) << "nothing of the select is registered";
    article->setTXClass(nullptr);
    fresh->shutdown();
}

TEST_F(DatabaseContextTest, RowsOfKnownObjectsRefreshThemUnlessTheyHaveUnsavedChanges)
{
    storeArticles({1, 2});
    auto objects = fetch("Test_Article");
    ASSERT_EQ(objects->count(), 2u);
    auto* changed = static_cast<OVObject*>(objects->objectAtIndex(0));
    auto* untouched = static_cast<OVObject*>(objects->objectAtIndex(1));
    context->markObjectAsUpdated(*changed);
    changed->takeStoredValueForKey(text("Local").get(), *text("name"));
    endOfEvent();
    runSQL(*file, "UPDATE TEST_ARTICLE SET NAME = 'Remote'");

    auto again = fetch("Test_Article", keyEquals("name", text("Remote")));
    EXPECT_EQ(textOfValue(changed->valueForKey(*text("name")).get()), "Local") << "unsaved changes win";
    EXPECT_EQ(textOfValue(untouched->valueForKey(*text("name")).get()), "Remote");
    EXPECT_EQ(keysOf(again.get()), (std::vector<long long> {2})) << "the changed object answers by its values in memory";
    EXPECT_EQ(keysOf(fetch("Test_Article", keyEquals("name", text("Local"))).get()), (std::vector<long long> {1}));
}

TEST_F(DatabaseContextTest, ModeZeroAnswersRegisteredObjectsOnlyWithoutSQL)
{
    storeArticles({1, 2});
    auto objects = fetch("Test_Article");
    StatementLog statements;
    EXPECT_EQ(keysOf(fetch("Test_Article", keyEquals("stock", Number::numberWithInt(2)), 0).get()), (std::vector<long long> {2}));
    EXPECT_EQ(context->objectForObjectIDFetchMode(*OVObjectID::objectIDWithEntity(article.get(), 99), 0), nullptr);
    EXPECT_EQ(context->objectWithPrimaryKey(text("2").get(), *text("Test_Article"), true, true, 0), objects->objectAtIndex(1))
        << "a key given as text";
    EXPECT_EQ(statements.selects(), 0u);
    EXPECT_EQ(context->objectForObjectIDFetchMode(*OVObjectID::objectIDWithEntity(article.get(), 99), 1), nullptr);
    EXPECT_EQ(statements.selects(), 1u);
}

TEST_F(DatabaseContextTest, InsertedObjectsAreFoundWithTheInsertionPassOnly)
{
    auto unsaved = newArticle();
    unsaved->takeValueForKey(text("New").get(), text("name").get());
    auto key = unsaved->primaryKey();
    EXPECT_EQ(fetch("Test_Article", keyEquals("name", text("New")))->count(), 1u);
    EXPECT_EQ(fetch("Test_Article", keyEquals("name", text("New")), 1, false)->count(), 0u);
    EXPECT_EQ(context->objectWithPrimaryKey(key.get(), *text("Test_Article"), true, true, 0), unsaved);
    EXPECT_EQ(context->objectWithPrimaryKey(key.get(), *text("Test_Article"), false, true, 0), nullptr);
}

// Relationships.

TEST_F(DatabaseContextTest, A250ObjectListFillsAToManyRelationshipInThreeSelects)
{
    std::string sql = "BEGIN;";
    for (int key = 1; key <= 250; ++key)
        sql += "INSERT INTO TEST_ARTICLE (ID, NAME) VALUES (" + std::to_string(key) + ", 'A');INSERT INTO TEST_LINE (ID, ARTICLEID, QUANTITY) VALUES ("
            + std::to_string(1000 + key) + ", " + std::to_string(key) + ", " + std::to_string(key) + ");";
    runSQL(*file, sql + "COMMIT;");
    auto articles = fetch("Test_Article");
    ASSERT_EQ(articles->count(), 250u);

    StatementLog statements;
    auto linesOf = [&](size_t index) { return as<Array>(static_cast<OVObject*>(articles->objectAtIndex(index))->valueForKey(*text("lines"))); };
    for (size_t index : {0, 149, 249}) {
        auto lines = linesOf(index);
        ASSERT_TRUE(lines);
        ASSERT_EQ(lines->count(), 1u) << index;
        EXPECT_EQ(keysOf(lines.get())[0], static_cast<long long>(1001 + index));
    }
    EXPECT_EQ(statements.selects(), 3u);
    statements.clear();
    for (size_t index = 0; index < articles->count(); ++index)
        EXPECT_EQ(keysOf(linesOf(index).get()), (std::vector<long long> {static_cast<long long>(1001 + index)}));
    EXPECT_EQ(statements.selects(), 0u);
}

TEST_F(DatabaseContextTest, AToOneRelationshipToAKnownObjectRunsNoSQL)
{
    storeArticles({7});
    runSQL(*file, "INSERT INTO TEST_LINE (ID, ARTICLEID) VALUES (70, 7); INSERT INTO TEST_LINE (ID) VALUES (71);");
    auto known = fetch("Test_Article");
    auto lines = fetch("Test_Line");
    ASSERT_EQ(lines->count(), 2u);
    StatementLog statements;
    EXPECT_EQ(static_cast<OVObject*>(lines->objectAtIndex(0))->valueForKey(*text("article")), known->objectAtIndex(0));
    EXPECT_EQ(static_cast<OVObject*>(lines->objectAtIndex(1))->valueForKey(*text("article")), nullptr) << "no foreign key, no destination";
    EXPECT_EQ(statements.selects(), 0u);
    auto unsaved = newArticle();
    statements.clear();
    EXPECT_EQ(as<Array>(unsaved->valueForKey(*text("lines")))->count(), 0u);
    EXPECT_EQ(statements.selects(), 0u) << "an unsaved owner has no rows pointing to it";
}

// Transactions and keys.

TEST_F(DatabaseContextTest, OneRunLoopPassAfterAFetchRollsTheReadTransactionBack)
{
    storeArticles({1});
    fetch("Test_Article");
    auto* channel = context->currentChannel();
    ASSERT_TRUE(channel);
    EXPECT_TRUE(channel->hasTransaction());
    EXPECT_TRUE(context->autoRollbackInitiated());
    TransactionNotifications notifications(*channel);
    EXPECT_TRUE(runLoopPass());
    EXPECT_FALSE(channel->hasTransaction());
    EXPECT_EQ(notifications.names, (std::vector<std::string> {OVTransactionDidRollback}));
    EXPECT_FALSE(context->autoRollbackInitiated());
}

TEST_F(DatabaseContextTest, KeysOfOneTransactionAreCountedAfterOneKeySelect)
{
    storeArticles({41});
    StatementLog statements;
    std::vector<long long> keys;
    for (int count = 0; count < 3; ++count)
        keys.push_back(as<Number>(newArticle()->primaryKey())->longLongValue());
    EXPECT_EQ(keys, (std::vector<long long> {42, 43, 44}));
    EXPECT_EQ(statements.countBeginningWith("SELECT max(ROWID)+1"), 1u);

    TransactionNotifications notifications(*context->currentChannel());
    endOfEvent();
    EXPECT_FALSE(context->currentChannel()->hasTransaction()) << "a transaction that drew keys is committed";
    EXPECT_TRUE(notifications.names.empty()) << "without announcing it";
    EXPECT_FALSE(context->hasCurrentPrimaryKeyGeneratorForEntity(*article));
    EXPECT_EQ(as<Number>(newArticle()->primaryKey())->longLongValue(), 45);
    EXPECT_EQ(statements.countBeginningWith("SELECT max(ROWID)+1"), 2u) << "the next transaction asks the database again";
}

TEST_F(DatabaseContextTest, AnInsertAFetchAndAnotherInsertGetDifferentKeys)
{
    storeArticles({41});
    auto first = newArticle();
    endOfEvent();
    fetch("Test_Article");
    endOfEvent();
    auto second = newArticle();
    EXPECT_EQ(as<Number>(first->primaryKey())->longLongValue(), 42);
    EXPECT_EQ(as<Number>(second->primaryKey())->longLongValue(), 43) << "the unsaved 42 is not handed out again";
}

TEST_F(DatabaseContextTest, AnEmptyTableStartsAtTheCounterStartValue)
{
    EXPECT_EQ(as<Number>(newArticle()->primaryKey())->longLongValue(), 1000000);
    EXPECT_EQ(as<Number>(newArticle()->primaryKey())->longLongValue(), 1000001);
}

// Aggregates and direct SQL.

TEST_F(DatabaseContextTest, AggregatesRunOnTheReadChannelAndEndTheirTransaction)
{
    storeArticles({3, 8, 12});
    auto fresh = make<OVDatabaseEditingContext>();
    ASSERT_TRUE(fresh->initWithModel(model.get(), false));
    fresh->setDatabaseChannel(openChannel(*file).get());
    EXPECT_EQ(fresh->currentChannel(), nullptr);
    auto count = fresh->numberOfObjectsForEntity(*article, nullptr);
    ASSERT_TRUE(count) << "a count before any channel was chosen takes the read channel";
    EXPECT_EQ(count->intValue(), 3);
    EXPECT_EQ(textOfValue(fresh->maxForKey(*text("stock"), *article, nullptr).get()), "2");
    EXPECT_EQ(textOfValue(fresh->minForKey(*text("id"), *article, keyEquals("stock", Number::numberWithInt(0)).get()).get()), "3");
    EXPECT_EQ(fresh->minForKey(*text("id"), *article, keyEquals("stock", Number::numberWithInt(7)).get()), nullptr) << "no rows";
    EXPECT_TRUE(fresh->autoRollbackInitiated());
    endOfEvent();
    EXPECT_FALSE(fresh->currentChannel()->hasTransaction());
    fresh->shutdown();
}

TEST_F(DatabaseContextTest, DirectSQLRunsOnTheSelectedChannelAndRaisesOnFailure)
{
    storeArticles({1});
    context->setAccessMode(2);
    EXPECT_EQ(context->executeDirectSQL(text("UPDATE TEST_ARTICLE SET STOCK = 9").get()), nullptr);
    EXPECT_TRUE(context->currentChannel()->hasTransaction());
    context->executeDirectSQL(text("commit").get());
    EXPECT_FALSE(context->currentChannel()->hasTransaction()) << "a lower-case commit is a transaction statement";
    EXPECT_EQ(rowsInFile(*file, "SELECT STOCK FROM TEST_ARTICLE"), (std::vector<std::vector<std::string>> {{"9"}}));
    LogCapture log;
    EXPECT_THROW(context->executeDirectSQL(text("UPDATE NO_SUCH_TABLE SET X = 1").get()), SQLException);
    EXPECT_THROW(context->executeDirectSQL(nullptr), InternalInconsistencyException);
}

TEST(DatabaseContextVersions, OnlyPlausibleTransactionVersionsAreTaken)
{
    auto context = make<OVDatabaseEditingContext>();
    LogCapture log;
    struct Case {
        long long given;
        long long latest;
    };
    for (const auto& test : {Case {900, 900}, Case {3000, 900}, Case {2900, 2900}, Case {2900, 2900}, Case {100, 2900}}) {
        context->setTransactionVersion(Number::numberWithLongLong(test.given).get());
        EXPECT_EQ(as<Number>(context->latestTransactionVersion())->longLongValue(), test.latest) << test.given;
    }
    EXPECT_TRUE(log.containsText("looksSuspicious"));
}

// Rows of other clients.

TEST_F(DatabaseContextTest, RowsOfOtherClientsUpdateOnlyObjectsWithoutUnsavedChanges)
{
    storeArticles({1, 2});
    auto objects = fetch("Test_Article");
    auto* changed = static_cast<OVObject*>(objects->objectAtIndex(0));
    context->markObjectAsUpdated(*changed);
    auto row = [](int key, const char* name) {
        return Dictionary::withEntries({{text("id"), Number::numberWithInt(key)}, {text("name"), text(name)}});
    };
    Ref<OVObject> applied;
    EXPECT_FALSE(context->updateObjectFromDicObject(*row(1, "Other"), *article, &applied, false));
    EXPECT_EQ(textOfValue(changed->valueForKey(*text("name")).get()), "Article 1");
    EXPECT_TRUE(context->updateObjectFromDicObject(*row(2, "Other"), *article, &applied, false));
    EXPECT_EQ(applied, objects->objectAtIndex(1));
    EXPECT_EQ(textOfValue(applied->valueForKey(*text("name")).get()), "Other");

    Ref<OVObjectID> created;
    auto existing = context->insertObjectFromDicObjectID(*row(2, "Again"), *article, &created);
    EXPECT_EQ(existing, objects->objectAtIndex(1));
    EXPECT_EQ(created, nullptr) << "an existing object is updated";
}

TEST_F(DatabaseContextTest, AnImportedRowClearsTheMissesOfItsEntity)
{
    StatementLog statements;
    for (int lookup = 0; lookup < 2; ++lookup)
        EXPECT_EQ(context->objectForEntityName(*text("Test_Article"), *text("code"), text("A-5").get()), nullptr);
    EXPECT_EQ(statements.selects(), 1u) << "the miss is remembered";
    endOfEvent();
    // Another client stores the row and its change ticket brings it here.
    storeArticles({5});
    Ref<OVObjectID> created;
    auto imported = context->insertObjectFromDicObjectID(
        *Dictionary::withEntries({{text("id"), Number::numberWithInt(5)}, {text("code"), text("A-5")}}), *article, &created);
    ASSERT_TRUE(imported);
    EXPECT_TRUE(created) << "a new object";
    EXPECT_EQ(context->objectForEntityName(*text("Test_Article"), *text("code"), text("A-5").get()), imported);
    EXPECT_EQ(statements.selects(), 2u);
}

// Teardown.

TEST_F(DatabaseContextTest, ShutdownReleasesEveryObject)
{
    storeArticles({1});
    auto objects = fetch("Test_Article");
    auto unsaved = newArticle();
    context->shutdown();
    EXPECT_TRUE(context->hasBeenShutdown());
    EXPECT_EQ(static_cast<OVObject*>(objects->objectAtIndex(0))->editingContext(), nullptr);
    EXPECT_EQ(unsaved->editingContext(), nullptr);
    EXPECT_EQ(context->allObjects()->count(), 0u);
}

TEST_F(DatabaseContextTest, DiscardingLeavesNoBusinessObjectAndNoUnsavedWork)
{
    storeArticles({1, 2});
    fetch("Test_Article");
    auto unsaved = newArticle();
    auto user = context->currentUser();
    ASSERT_TRUE(user);
    context->discardFetchedObjects();
    EXPECT_EQ(context->loadedObjectsOfEntity(*article)->count(), 0u);
    EXPECT_FALSE(context->hasChanges());
    EXPECT_EQ(unsaved->editingContext(), nullptr);
    EXPECT_EQ(context->allObjects()->count(), 1u) << "meta rows stay, invalid until read";
    EXPECT_EQ(context->allObjects()->objectAtIndex(0), user);
    EXPECT_FALSE(user->isValid());
}

// Replicas.

namespace {

// The root prefix moved to a folder of the test's own for the life of the object.
class ScopedRoot {
public:
    explicit ScopedRoot(const String& path) : previous_(ProcessInfo::rootPrefix()) { ProcessInfo::setRootPrefix(path); }
    ~ScopedRoot() { ProcessInfo::setRootPrefix(previous_ ? *previous_ : *text("")); }
    ScopedRoot(const ScopedRoot&) = delete;
    ScopedRoot& operator=(const ScopedRoot&) = delete;

private:
    Ref<String> previous_;
};

} // namespace

TEST(DatabaseContextReplicas, TheReplicaFileUnderTheRootNamesTheChannelForReads)
{
    loadSQLiteAdaptor();
    ScratchFolder folder;
    LogCapture log;
    auto file = folder / "Shop.sqlite";
    ASSERT_TRUE(FileManager::defaultManager().createDirectoryAtPath(*(folder / "etc"), true));
    ASSERT_TRUE(text("{ \"Shop@db-host\" = ( { hostName = replica-host; databaseName = ShopCopy; } ); }")
                    ->writeToFile(*(folder / "etc/PellonService.conf"), true, StringEncoding::UTF8));
    ScopedRoot root(*folder.path);
    OVEditingContext::setUseReplicationClientInTools(true);
    auto model = shopModel();
    auto connection = MutableDictionary::withDictionary(*shopConnection(*file));
    connection->setObjectForKey(text("db-host").get(), "hostName");
    model->setValuesFromConnectionDic(*connection);
    auto context = make<OVDatabaseEditingContext>();
    {
        ScopedUserDefault suppressed("SuppressSQLAffirmation", "YES"_s.get());
        ASSERT_TRUE(context->initWithModel(model.get(), true, true));
    }
    OVEditingContext::setUseReplicationClientInTools(false);
    ASSERT_TRUE(context->replicaChannel());
    EXPECT_TRUE(context->unreliableReplicationClient());
    EXPECT_EQ(context->replicaChannel()->host()->utf8(), "replica-host");
    EXPECT_EQ(context->replicaChannel()->database()->utf8(), "ShopCopy");
    endOfEvent();

    context->setAccessMode(0);
    context->selectChannel();
    EXPECT_EQ(context->currentChannel(), context->replicaChannel()) << "reads go to the replica";
    context->setAccessMode(2);
    context->executeDirectSQL(text("INSERT INTO TEST_ARTICLE (ID) VALUES (1)").get());
    EXPECT_EQ(context->currentChannel(), context->masterChannel()) << "writes go to the master";
    context->setAccessMode(0);
    context->selectChannel();
    EXPECT_EQ(context->currentChannel(), context->masterChannel()) << "a read inside the write transaction stays on the master";
    context->shutdown();
}

namespace {

// A channel of the adaptor "Scripted": no database behind it, a user table, and a transaction
// version that the test sets per host.
class OVScriptedDatabaseChannel : public OVDatabaseChannel {
    OBJECT_CLASS(OVScriptedDatabaseChannel)
public:
    static inline std::map<std::string, long long> versionsByHost;

    bool setTransactionMode(int32_t mode) override
    {
        storeTransactionMode(mode);
        return true;
    }
    bool userTableExists() override { return true; }
    Ref<Object> transactionVersion() override
    {
        auto version = versionsByHost.find(host()->utf8());
        return version == versionsByHost.end() ? nullptr : Ref<Object>(Number::numberWithLongLong(version->second));
    }
};

DEFINE_CLASS(OVScriptedDatabaseChannel, OVDatabaseChannel, );

// Notification names posted with the context as object, in order.
class ContextNotifications {
public:
    explicit ContextNotifications(Object& context)
    {
        for (const char* name : {"OVStartingRepClientSleepNotification", "OVStoppingRepClientSleepNotification"})
            tokens_.push_back(NotificationCenter::defaultCenter().observe(text(name).get(), &context,
                [this, name](Notification&) { names.emplace_back(name); }));
    }
    std::vector<std::string> names;

private:
    std::vector<ObserverToken> tokens_;
};

} // namespace

TEST(DatabaseContextReplicas, AReplicaThatStaysBehindLeavesTheReadsToTheMaster)
{
    ScratchFolder folder;
    LogCapture log;
    ASSERT_TRUE(FileManager::defaultManager().createDirectoryAtPath(*(folder / "etc"), true));
    ASSERT_TRUE(text("{ \"Shop@db-host\" = ( { hostName = replica-host; databaseName = ShopCopy; } ); }")
                    ->writeToFile(*(folder / "etc/PellonService.conf"), true, StringEncoding::UTF8));
    ScopedRoot root(*folder.path);
    auto model = shopModel();
    model->setValuesFromConnectionDic(*connectionDictionary({{"adaptorName", text("Scripted").get()}, {"databaseName", text("Shop").get()},
        {"hostName", text("db-host").get()}}));
    OVEditingContext::setUseReplicationClientInTools(true);
    auto context = make<OVDatabaseEditingContext>();
    ASSERT_TRUE(context->initWithModel(model.get(), true));
    OVEditingContext::setUseReplicationClientInTools(false);
    ASSERT_TRUE(context->replicaChannel());
    const double previousLimit = OVDatabaseEditingContext::replicaWaitLimit();
    OVDatabaseEditingContext::setReplicaWaitLimit(0);
    context->setTransactionVersion(Number::numberWithLongLong(150).get());

    struct Case {
        long long replicaVersion;
        bool readsFromReplica;
    };
    for (const auto& test : {Case {148, false}, Case {150, true}}) {
        OVScriptedDatabaseChannel::versionsByHost["replica-host"] = test.replicaVersion;
        context->getOptimisticChannel();
        ContextNotifications notifications(*context);
        context->setAccessMode(0);
        context->selectChannel();
        EXPECT_EQ(context->currentChannel() == context->replicaChannel(), test.readsFromReplica) << test.replicaVersion;
        EXPECT_EQ(notifications.names, (std::vector<std::string> {"OVStartingRepClientSleepNotification", "OVStoppingRepClientSleepNotification"}));
    }
    OVDatabaseEditingContext::setReplicaWaitLimit(previousLimit);
    context->shutdown();
}
