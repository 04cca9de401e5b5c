/*
 * Exercises logging on to a database and what the editing context behind a connection offers: the
 * created schema with its base rows, password checks, the choice between master and replica, the
 * database's identity and the numbering of documents. Log-on tests pass a connection dictionary to
 * OVDatabaseConnection, with a flag that says whether the schema may be created or updated.
 * Replica tests set an access mode, call selectChannel and compare currentChannel with the two
 * candidates; open transactions and the replica's version also bear on the choice. Several
 * settings touched here are process-wide and are put back by the code that changed them.
 */
#include "OVSQLiteBundle/tests/DatabaseContextTestSupport.h"

#include "Entavo/ChangePropagation/SRBlobServiceNumberSource.h"
#include "Entavo/DatabaseContexts/OVDatabaseConnection.h"
#include "Entavo/MetaModel/TXBaseTypes.h"
#include "Entavo/MetaObjects/TXCategory.h"
#include "Entavo/MetaObjects/TXDatabase.h"
#include "OVSQLiteBundle/tests/DocumentNumberingLogic.h"
#include "Platform/Core/Notifications/NotificationCenter.h"
#include "Platform/Core/Processes/ProcessInfo.h"
#include "Platform/Core/Runtime/ClassBuilder.h"

#include <map>

namespace {

// The user is written in lower case although the table holds ROOT, so these log-ons also depend on
// the name being found in any case. The default password is empty, which is right for a user
// without a stored digest.
Ref<Dictionary> shopConnection(const String& file, const char* password = "")
{
    return connectionDictionary(
        {{"databaseName", text("Shop").get()}, {"pathToDatabase", &file}, {"userName", text("root").get()}, {"password", text(password).get()}});
}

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

    // The name is counted in sqlite_master, so "1" means that the table is there exactly once.
    for (const char* table : {"META_USERS", "TXCATEGORY", "TXTYPE", "TXCLASS", "TXOBJECT"})
        EXPECT_EQ(rowsInFile(*file, (std::string("SELECT count(*) FROM sqlite_master WHERE name = '") + table + "'").c_str())[0][0], "1")
            << table;
    EXPECT_EQ(rowsInFile(*file, "SELECT USER_NAME FROM META_USERS"), (std::vector<std::vector<std::string>> {{"ROOT"}}));
    EXPECT_TRUE(changes) << "the category and type rows were created";
    auto categories = context->objectsWithFetchSpecification(
        *OVFetchSpecification::fetchSpecificationWithEntityName(text("TXCategory").get(), nullptr, nullptr));
    auto names = as<Array>(categories->valueForKey(*text("name")));
    // The equal count rules out surplus rows, and the loop below rules out missing names.
    EXPECT_EQ(categories->count(), TXCategory::categoryNames().count());
    for (const auto& name : TXCategory::categoryNames())
        EXPECT_TRUE(names->containsObject(name.get())) << textOfValue(name.get());
    auto types = context->objectsWithFetchSpecification(*OVFetchSpecification::fetchSpecificationWithEntityName(text("TXType").get(), nullptr, nullptr));
    // Base types and meta types are stored together in TXType, so the expected number is the sum
    // of both lists.
    EXPECT_EQ(types->count(), TXBaseTypes::baseTypes()->count() + TXBaseTypes::metaTypes().count());
    EXPECT_EQ(context->currentUserName()->utf8(), "ROOT");
}

// A log-on to a file that does not exist fails and leaves no file behind; only the log-on that
// creates the schema makes the file.
TEST(DatabaseConnection, ALogOnToAMissingFileMakesNoFile)
{
    loadSQLiteAdaptor();
    ScratchFolder folder;
    LogCapture log;
    auto file = folder / "Missing.sqlite";
    EXPECT_FALSE(OVDatabaseConnection::connectionWithConnectionDictionary(*shopConnection(*file), false));
    EXPECT_FALSE(FileManager::defaultManager().fileExistsAtPath(*file));
    EXPECT_TRUE(log.containsText("does not exist"));

    // The same path again, now with the schema update: the refused log-on must have left nothing
    // that stands in the way.
    ScopedUserDefault suppressed("SuppressSQLAffirmation", "YES"_s.get());
    EXPECT_TRUE(OVDatabaseConnection::connectionWithConnectionDictionary(*shopConnection(*file), true));
    EXPECT_TRUE(FileManager::defaultManager().fileExistsAtPath(*file));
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
        // The digest depends on the user name as well as the password, so it is made for ROOT, the
        // name in the row that is updated below.
        auto digest = connection->editingContext()->databaseChannel()->digestedPassword(text("secret").get(), text("ROOT").get());
        // The end of the event ends the context's transaction; one still open could hold a lock
        // against the UPDATE that follows from outside.
        endOfEvent();
        runSQL(*file, "UPDATE META_USERS SET PASSWORD = '" + digest->utf8() + "' WHERE USER_NAME = 'ROOT'");
    }
    // Lets the refusals be read from SRErrorManager after the call instead of being raised during
    // it.
    SRErrorManager::setRaiseImmediately(false);
    struct Case {
        const char* password;
        bool updateSchema;
        bool accepted;
    };
    // A wrong password is tried with and without schema update, because the update must not skip
    // the check. The empty password was right until the digest was stored and is refused now;
    // "secret" shows that the stored digest can be met at all.
    for (const auto& test : {Case {"wrong", false, false}, Case {"wrong", true, false}, Case {"", false, false}, Case {"secret", false, true}}) {
        ScopedUserDefault suppressed("SuppressSQLAffirmation", "YES"_s.get());
        auto connection = OVDatabaseConnection::connectionWithConnectionDictionary(*shopConnection(*file, test.password), test.updateSchema);
        EXPECT_EQ(connection != nullptr, test.accepted) << test.password << " " << test.updateSchema;
        if (!test.accepted) {
            EXPECT_TRUE(textOfValue(SRErrorManager::message().get()).find("Incorrect password for user ROOT. Access denied!") != std::string::npos);
        }
        // Without this, the message of one refusal would still be there to satisfy the check of
        // the next.
        SRErrorManager::clear();
    }
    // The setting is static and has no scoped guard here, so it is put back by hand for the tests
    // that follow.
    SRErrorManager::setRaiseImmediately(true);
}

TEST(DatabaseConnection, AFileWithoutUserTableIsNoDatabaseToLogOnTo)
{
    loadSQLiteAdaptor();
    ScratchFolder folder;
    LogCapture log;
    auto file = folder / "Empty.sqlite";
    // SQLite takes a file of zero length for an empty database, so opening it succeeds and the
    // refusal has to come from the missing user table.
    ASSERT_TRUE(Data::withString("")->writeToFile(*file, true));
    EXPECT_FALSE(OVDatabaseConnection::connectionWithConnectionDictionary(*shopConnection(*file), false));
    EXPECT_TRUE(log.containsText("user table"));
}

TEST_F(DatabaseContextTest, TheFactoryMakesAConnectedDatabaseContextForAnSQLiteModel)
{
    auto made = as<OVDatabaseEditingContext>(OVEditingContext::createEditingContextForModel(model.get()));
    ASSERT_TRUE(made);
    EXPECT_TRUE(made->masterChannel());
    EXPECT_EQ(made->currentUserName()->utf8(), "ROOT");
    // This context was made by the test and is not the fixture's, so the test shuts it down
    // itself.
    made->shutdown();
}

TEST_F(DatabaseContextTest, UsersAreFoundByTheirUpperCaseName)
{
    EXPECT_EQ(context->currentUserName()->utf8(), "ROOT");
    ASSERT_TRUE(context->currentUser());
    // Compares addresses: looking up "root" has to give the same object as the current user, not a
    // second one for the same row.
    EXPECT_EQ(context->userForUserName(*text("root")), context->currentUser());
    EXPECT_EQ(context->userNamed(*text("NOBODY")), nullptr);
    // An unknown user does not have the empty password either. That sets the case apart from a
    // known user without a digest, for whom it is right.
    EXPECT_FALSE(context->userNamedHasPassword(*text("NOBODY"), text("").get()));
}

// The context's password check gives the log-on's answer: a user kept without a digest has the
// empty password; one given a password has that one only.
TEST_F(DatabaseContextTest, AUsersPasswordIsCheckedAsTheLogOnChecksIt)
{
    struct Case {
        const char* password;
        bool right;
    };
    // The name in any letter case, as typed into a log-on form.
    auto check = [&](const char* stage, std::initializer_list<Case> cases) {
        for (const char* name : {"ROOT", "root", "Root"})
            for (const auto& c : cases)
                EXPECT_EQ(context->userNamedHasPassword(*text(name), text(c.password).get()), c.right) << stage << ": " << name << " \"" << c.password << "\"";
    };
    check("no digest stored", {{"", true}, {"secret", false}});
    // The password is set on the user in the context and reaches the table with saveChanges. The
    // assertion after it makes sure that the second round really runs against a stored digest.
    context->databaseChannel()->setPassword(*text("secret"), *text("ROOT"), *context);
    context->saveChanges();
    ASSERT_NE(rowsInFile(*file, "SELECT PASSWORD FROM META_USERS WHERE USER_NAME = 'ROOT'")[0][0], "NULL");
    // "Secret" differs in one capital: letter case is ignored for the name but counts in the
    // password.
    check("a digest stored", {{"secret", true}, {"", false}, {"Secret", false}});
}
// Replicas.

namespace {

// The root prefix moved to a folder of the test's own for the life of the object.
class ScopedRoot {
public:
    // The prefix is process-wide, so the earlier one is remembered before the new one is set.
    explicit ScopedRoot(const String& path) : previous_(ProcessInfo::rootPrefix()) { ProcessInfo::setRootPrefix(path); }
    // The setter takes a reference and cannot be given nil, so a prefix that was not set before
    // comes back as empty text.
    ~ScopedRoot() { ProcessInfo::setRootPrefix(previous_ ? *previous_ : *text("")); }
    // A copy would restore the prefix at its own end, while the original still needs the moved
    // one.
    ScopedRoot(const ScopedRoot&) = delete;
    ScopedRoot& operator=(const ScopedRoot&) = delete;

private:
    Ref<String> previous_;
};

// A context on the shop file of the folder whose replica, "ShopCopy" on "replica-host", the
// replica file under the folder as root names.
Ref<OVDatabaseEditingContext> contextWithReplica(const ScratchFolder& folder, const String& file)
{
    // EXPECT instead of ASSERT, because a fatal assertion can only be used in a function returning
    // void.
    EXPECT_TRUE(FileManager::defaultManager().createDirectoryAtPath(*(folder / "etc"), true));
    // The key joins database name and host as "Shop@db-host" and has to match the databaseName and
    // hostName of the connection below, or no replica is found.
    EXPECT_TRUE(text("{ \"Shop@db-host\" = ( { hostName = replica-host; databaseName = ShopCopy; } ); }")
                    ->writeToFile(*(folder / "etc/PellonService.conf"), true, StringEncoding::UTF8));
    // The prefix goes back when this function returns, so the replica file has to be read while
    // the context is being set up.
    ScopedRoot root(*folder.path);
    // A static switch, turned off again below so that contexts made by other tests do not look for
    // a replica.
    OVEditingContext::setUseReplicationClientInTools(true);
    auto model = shopModel();
    auto connection = MutableDictionary::withDictionary(*shopConnection(file));
    connection->setObjectForKey(text("db-host").get(), "hostName");
    model->setValuesFromConnectionDic(*connection);
    auto context = make<OVDatabaseEditingContext>();
    {
        ScopedUserDefault suppressed("SuppressSQLAffirmation", "YES"_s.get());
        EXPECT_TRUE(context->initWithModel(model.get(), true, true));
    }
    OVEditingContext::setUseReplicationClientInTools(false);
    // Ends the transaction of the schema creation. While it is open, reads would stay on the
    // master and the tests could not see the replica chosen.
    endOfEvent();
    return context;
}

class ReplicatedContextTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        loadSQLiteAdaptor();
        context = contextWithReplica(folder, *(folder / "Shop.sqlite"));
        // The tests compare against this channel, so a context without one fails here, where the
        // cause is plain.
        ASSERT_TRUE(context->replicaChannel());
    }
    void TearDown() override { context->shutdown(); }

    ScratchFolder folder;
    LogCapture log;
    Ref<OVDatabaseEditingContext> context;
};

} // namespace

TEST_F(ReplicatedContextTest, TheReplicaFileUnderTheRootNamesTheChannelForReads)
{
    EXPECT_TRUE(context->unreliableReplicationClient());
    EXPECT_EQ(context->replicaChannel()->host()->utf8(), "replica-host");
    EXPECT_EQ(context->replicaChannel()->database()->utf8(), "ShopCopy");

    // In these tests mode 0 stands for reading, 1 for editing and 2 for writing.
    context->setAccessMode(0);
    context->selectChannel();
    EXPECT_EQ(context->currentChannel(), context->replicaChannel()) << "reads go to the replica";
    context->setAccessMode(2);
    context->executeDirectSQL(text("INSERT INTO TEST_ARTICLE (ID) VALUES (1)").get());
    EXPECT_EQ(context->currentChannel(), context->masterChannel()) << "writes go to the master";
    // The same mode as at the start with another result: the INSERT has opened a transaction on
    // the master, and its uncommitted row could not be seen through another channel.
    context->setAccessMode(0);
    context->selectChannel();
    EXPECT_EQ(context->currentChannel(), context->masterChannel()) << "a read inside the write transaction stays on the master";
}

TEST_F(ReplicatedContextTest, AfterAnEditEndsItsTransactionReadsGoToTheReplicaAgain)
{
    context->setAccessMode(2);
    context->executeDirectSQL(text("INSERT INTO TEST_ARTICLE (ID, NAME) VALUES (1, 'one')").get());
    auto edited = context->objectWithPrimaryKey(Number::numberWithInt(1).get(), *text("Test_Article"));
    ASSERT_TRUE(edited);
    // Changing a value turns the mode from 2 to 1, which gives the end of the event an editing
    // mode to reset.
    edited->takeValueForKey(text("edited").get(), text("name").get());
    EXPECT_EQ(context->accessMode(), 1) << "editing";
    // Set by hand so that the check after endOfEvent has something to see cleared.
    context->setPopulatingChangesToRealObject(true);

    endOfEvent();
    EXPECT_EQ(context->accessMode(), 0) << "the end of the transaction ends the editing mode";
    EXPECT_FALSE(context->populatingChangesToRealObject());
    context->selectChannel();
    EXPECT_EQ(context->currentChannel(), context->replicaChannel());
}

namespace {

// A channel of the adaptor "Scripted": no database behind it, a user table, and a transaction
// version that the test sets per host.
class OVScriptedDatabaseChannel : public OVDatabaseChannel {
    OBJECT_CLASS(OVScriptedDatabaseChannel)
public:
    // Master and replica are of this same class and are told apart by their host, so the versions
    // are kept by host name. A host without an entry answers nil. The map is static and can be
    // filled without a channel at hand; its entries stay until they are overwritten.
    static inline std::map<std::string, long long> versionsByHost;

    bool setTransactionMode(int32_t mode) override
    {
        // There is no database to tell, so the mode is only recorded and reported as set.
        storeTransactionMode(mode);
        return true;
    }
    // The log-on test above shows a file without a user table being refused; with no table to look
    // for, this channel simply says that it has one.
    bool userTableExists() override { return true; }
    Ref<Object> transactionVersion() override
    {
        auto version = versionsByHost.find(host()->utf8());
        return version == versionsByHost.end() ? nullptr : Ref<Object>(Number::numberWithLongLong(version->second));
    }
};

// Makes the class known to the runtime, so that the adaptor name "Scripted" in a connection
// dictionary can lead to it.
DEFINE_CLASS(OVScriptedDatabaseChannel, OVDatabaseChannel, );

// Notification names posted with the context as object, in order.
class ContextNotifications {
public:
    explicit ContextNotifications(Object& context)
    {
        // The callbacks keep this object's address and write to its names, so it must stay where
        // it is while the observers are registered.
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
    // With a limit of 0 the context does not sit waiting for a replica whose version will not
    // change during the test.
    OVDatabaseEditingContext::setReplicaWaitLimit(0);
    // The version that the replica has to have reached: 148 is behind 150, so the read goes to the
    // master; 150 is level, and that is enough.
    context->setTransactionVersion(Number::numberWithLongLong(150).get());

    struct Case {
        long long replicaVersion;
        bool readsFromReplica;
    };
    for (const auto& test : {Case {148, false}, Case {150, true}}) {
        OVScriptedDatabaseChannel::versionsByHost["replica-host"] = test.replicaVersion;
        // Called before the observers exist, so nothing it may post is counted below.
        context->getOptimisticChannel();
        ContextNotifications notifications(*context);
        context->setAccessMode(0);
        context->selectChannel();
        EXPECT_EQ(context->currentChannel() == context->replicaChannel(), test.readsFromReplica) << test.replicaVersion;
        // The pair is expected in both cases, also when the replica is already level and no
        // waiting is needed.
        EXPECT_EQ(notifications.names, (std::vector<std::string> {"OVStartingRepClientSleepNotification", "OVStoppingRepClientSleepNotification"}));
    }
    // The limit is static, so the value from before is put back for other tests.
    OVDatabaseEditingContext::setReplicaWaitLimit(previousLimit);
    context->shutdown();
}

// What a connection gives a database: its identity and the counters of its document numbers.

class NewDatabaseConnectionTest : public ::testing::Test {
protected:
    void SetUp() override { loadSQLiteAdaptor(); }

    ScratchFolder folder;
    // Built from folder, which therefore has to be declared first: members are initialised in the
    // order of their declaration.
    Ref<String> file = folder / "Store.sqlite";
    LogCapture log;
    ScopedUserDefault suppressed {"SuppressSQLAffirmation", "YES"_s.get()};
};

TEST_F(NewDatabaseConnectionTest, AFreshDatabaseGetsItsIdentityAtSchemaCreationAndKeepsItWhereverItGoes)
{
    Ref<String> identity;
    {
        auto connection = OVDatabaseConnection::connectionWithConnectionDictionary(*shopConnection(*file), true);
        ASSERT_TRUE(connection);
        identity = connection->editingContext()->uniqueDatabaseIdent();
        ASSERT_TRUE(identity);
        EXPECT_EQ(textOfValue(identity.get()).find('_'), std::string::npos);
        endOfEvent();
    }
    // The root row is the one without a name, whether stored as null or as empty text.
    EXPECT_EQ(rowsInFile(*file, "SELECT IDENTIFICATION FROM TXDATABASE WHERE NAME IS NULL OR NAME = ''"),
        (std::vector<std::vector<std::string>> {{textOfValue(identity.get())}}));

    // The same database under another name and in another folder, updated once more.
    auto moved = folder / "Moved.sqlite";
    // The block above has let go of its connection by now. While one is open, changes may still
    // sit in the write-ahead log, and a copy of the main file alone would miss them.
    ASSERT_TRUE(FileManager::defaultManager().copyItemAtPath(*file, *moved));
    auto connection = OVDatabaseConnection::connectionWithConnectionDictionary(*shopConnection(*moved), true);
    ASSERT_TRUE(connection);
    // File name and folder have changed, so an equal identity shows that it is read from the row
    // and not derived from the path.
    EXPECT_EQ(textOfValue(connection->editingContext()->uniqueDatabaseIdent().get()), textOfValue(identity.get()));
    // The schema update on the copy must find the root row and not add a second one.
    EXPECT_EQ(rowsInFile(*moved, "SELECT count(*) FROM TXDATABASE"), (std::vector<std::vector<std::string>> {{"1"}}));
}

// A store without root row is asked for it once; the row made later is found at once.
TEST_F(NewDatabaseConnectionTest, AStoreWithoutRootRowIsAskedForItOnce)
{
    {
        auto connection = OVDatabaseConnection::connectionWithConnectionDictionary(*shopConnection(*file), true);
        ASSERT_TRUE(connection);
        endOfEvent();
    }
    runInFile(*file, "DELETE FROM TXDATABASE");
    auto connection = OVDatabaseConnection::connectionWithConnectionDictionary(*shopConnection(*file), false);
    ASSERT_TRUE(connection);
    auto* context = connection->editingContext();
    // Started after the log-on, so only the statements caused by the questions below are counted.
    StatementLog statements;
    // Five questions and one select: the context has to remember that there was no row, not only
    // an identity it has found.
    for (int ask = 0; ask < 5; ++ask)
        EXPECT_FALSE(context->uniqueDatabaseIdent());
    EXPECT_EQ(statements.selectsFrom("TXDATABASE"), 1u);
    // Makes the missing row. The remembered "none" must give way to it, or the next question would
    // still answer nil.
    auto root = TXDatabase::rootDatabaseWithEditingContext(*context);
    ASSERT_TRUE(root);
    EXPECT_EQ(textOfValue(context->uniqueDatabaseIdent().get()), textOfValue(root->valueForKey("identification"_key).get()));
    endOfEvent();
}

TEST_F(NewDatabaseConnectionTest, AConnectionNumbersSavedDocumentsFromItsDatabaseCounters)
{
    {
        auto connection = OVDatabaseConnection::connectionWithConnectionDictionary(*shopConnection(*file), true);
        ASSERT_TRUE(connection);
        auto* context = connection->editingContext();
        ASSERT_TRUE(context->documentNumberSource());
        auto documents = context->model()->entityNamed(*text("TXState"));
        // The logic is attached to the entity, not to single objects, so it covers the documents
        // created below; it is detached again once they are saved.
        documents->setCustomInstance(make<DocumentNumberingLogic>().get());
        // The test sets no KEY on the new objects; the numbers found in the file come from the
        // numbering.
        for (int count = 0; count < 3; ++count)
            context->insertObject(*context->createObjectForEntity(documents.get()));
        context->saveChanges();
        documents->setCustomInstance(nullptr);
        // A fresh database starts at 1, and the number is stored as text padded to seven digits,
        // so the third document has "0000003".
        EXPECT_EQ(rowsInFile(*file, "SELECT KEY FROM TXSTATE ORDER BY KEY"),
            (std::vector<std::vector<std::string>> {{"0000001"}, {"0000002"}, {"0000003"}}));
        // Three numbers have been given out by now, yet the counter for hint 7 starts at 1.
        EXPECT_EQ(TXObjectCounting::nextIdentForTXClassNamed(*text("TestDocument"), Number::numberWithInt(7).get(), context)->intValue(), 1)
            << "each hint counts on its own";
        endOfEvent();
    }
    // Asked after the connection's block has ended: the source was set on the context, and the
    // static one must still be empty.
    EXPECT_FALSE(TXObjectCounting::numberSource()) << "a connection leaves the process's source alone";
}

TEST_F(NewDatabaseConnectionTest, AConfiguredBlobServiceCountsInsteadOfTheDatabase)
{
    // Set before the connection is made, so the log-on already finds the service configured.
    ScopedUserDefault blobService("BlobService_IPADDRESS", text("127.0.0.1").get());
    auto connection = OVDatabaseConnection::connectionWithConnectionDictionary(*shopConnection(*file), true);
    ASSERT_TRUE(connection);
    // The cast gives an empty pointer for any other kind of source. Only the kind is checked, and
    // no number is asked for.
    EXPECT_TRUE(std::dynamic_pointer_cast<SRBlobServiceNumberSource>(connection->editingContext()->documentNumberSource()));
}
