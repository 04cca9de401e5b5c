// Object locks on a SQLite file: rows of "ObjectLocking" that the database editing contexts of
// several clients take and release, and the lock operation itself racing on two connections.

#include "OVSQLiteBundle/tests/DatabaseContextTestSupport.h"

#include "Entavo/Adaptors/OVObjectLocks.h"
#include "Entavo/DatabaseContexts/OVDatabaseConnection.h"
#include "Entavo/tests/InMemoryEditingContext.h"
#include "Platform/Core/Values/Date.h"

#include <barrier>
#include <thread>

namespace {

// Every client of a test passes the same path and differs only in the user name, so all of them
// meet in one set of lock rows.
Ref<Dictionary> lockConnection(const String& file, const char* user)
{
    return connectionDictionary({{"databaseName", text("Locks").get()}, {"pathToDatabase", &file}, {"userName", text(user).get()}, {"password", text("").get()}});
}

// One database file with the object store's tables, the users ALICE and BOB and one "TXState" row
// (key 1); each client is a connection of its own with its database context.
class ObjectLockTest : public ::testing::Test {
protected:
    // The order matters: the adaptor is loaded before the first connection, the root connection
    // precedes the raw SQL because TXSTATE must exist by then, and the file path is set before
    // anything uses it.
    void SetUp() override
    {
        loadSQLiteAdaptor();
        file = folder / "Locks.sqlite";
        {
            ScopedUserDefault suppressed("SuppressSQLAffirmation", "YES"_s.get());
            // The root connection lives only in this block. It creates the users that later
            // clients log in as, and its reference is gone before the row is inserted.
            auto root = OVDatabaseConnection::connectionWithConnectionDictionary(*lockConnection(*file, "root"), true);
            ASSERT_TRUE(root);
            for (const char* user : {"ALICE", "BOB"})
                root->editingContext()->masterChannel()->createUser(*text(user));
            endOfEvent();
        }
        runInFile(*file, "INSERT INTO TXSTATE (TXSTATEID, KEY) VALUES (1, 'locked')");
        // This model serves the tests that call OVObjectLocks directly or build a context without
        // a store.
        model = OVModel::createObjectStoreModel();
        lockEntity = model->entityNamed(*text("ObjectLocking"));
        ASSERT_TRUE(lockEntity);
    }

    void TearDown() override { connections.clear(); }

    // Each call opens a further connection, even for a user who already has one. The returned
    // reference stays valid while the vector holds the connection; growth of the vector moves only
    // the Refs, not the contexts behind them.
    OVDatabaseEditingContext& client(const char* user)
    {
        connections.push_back(OVDatabaseConnection::connectionWithConnectionDictionary(*lockConnection(*file, user), false));
        EXPECT_TRUE(connections.back());
        return *connections.back()->editingContext();
    }

    // The "TXState" row 1 as the client sees it.
    static Ref<OVObject> stateObject(OVDatabaseEditingContext& context)
    {
        return context.objectWithPrimaryKey(Number::numberWithInt(1).get(), *text("TXState"));
    }

    // Identity and timestamp are left out, so tests can compare whole rows without knowing values
    // that change from run to run.
    std::vector<std::vector<std::string>> lockRows()
    {
        return rowsInFile(*file, "SELECT ENTITYNAME, PRIMKEY, USERNAME FROM OBJECTLOCKING ORDER BY OBJECTLOCKINGID");
    }

    // A lock row of the object 1 of "TXState", taken the given seconds ago.
    void insertLockRow(const char* user, int32_t identity, double ageSeconds)
    {
        // The age is subtracted from the current time in seconds since 1970, so 3600 gives a row
        // that looks one hour old without any waiting.
        const long long taken = static_cast<long long>(Date::date()->timeIntervalSince1970() - ageSeconds);
        runInFile(*file, "INSERT INTO OBJECTLOCKING (ENTITYNAME, PRIMKEY, USERNAME, EDITINGCONTEXT, TIMESTAMP) VALUES ('TXState', 1, '"
            + std::string(user) + "', " + std::to_string(identity) + ", " + std::to_string(taken) + ")");
    }

    ScratchFolder folder;
    Ref<String> file;
    Ref<OVModel> model;
    Ref<OVEntity> lockEntity;
    std::vector<Ref<OVDatabaseConnection>> connections;
};

using Rows = std::vector<std::vector<std::string>>;

} // namespace

TEST_F(ObjectLockTest, TwoContextsTakingTheSameObjectLockExactlyOneWins)
{
    auto& alice = client("ALICE");
    auto& bob = client("BOB");
    auto aliceObject = stateObject(alice);
    auto bobObject = stateObject(bob);
    ASSERT_TRUE(aliceObject && bobObject);
    // Two contexts with the same identity could not be told apart as holders, and the checks below
    // would prove nothing.
    ASSERT_NE(alice.objectLockingIdentity(), bob.objectLockingIdentity());

    Ref<String> holder;
    EXPECT_TRUE(aliceObject->lock(&holder));
    EXPECT_FALSE(holder);
    // A refused attempt fills in the holder's name, whereas the successful one above left it null.
    EXPECT_FALSE(bobObject->lock(&holder));
    ASSERT_TRUE(holder);
    EXPECT_EQ(holder->utf8(), "ALICE");
    EXPECT_TRUE(aliceObject->lock(&holder)) << "the holder may lock again";
    EXPECT_EQ(lockRows(), (Rows {{"TXState", "1", "ALICE"}})) << "one row per object";

    // Bob holds nothing here, so his unlock must leave Alice's row in place.
    bobObject->unlock();
    EXPECT_EQ(lockRows().size(), 1u) << "only the holder's rows go";
    aliceObject->unlock();
    EXPECT_TRUE(lockRows().empty());
    // The object that was refused before can be locked now without being fetched again.
    EXPECT_TRUE(bobObject->lock(&holder));
    EXPECT_EQ(lockRows(), (Rows {{"TXState", "1", "BOB"}}));
}

TEST_F(ObjectLockTest, ClientsRacingForTheSameLocksWinEachOnce)
{
    constexpr int Objects = 25;
    // This test bypasses the editing contexts: each thread gets its own channel, and its index + 1
    // serves as its locking identity.
    std::vector<Ref<OVDatabaseChannel>> channels {openChannel(*file), openChannel(*file)};
    const std::vector<Ref<String>> users {text("ALICE"), text("BOB")};
    const Ref<String> entityName = text("TXState");
    // Each channel once on this thread first, so the racing threads find everything prepared.
    for (size_t index = 0; index < channels.size(); ++index) {
        // Key -1 lies outside the raced keys 1 to 25, and the lock is released at once, so the
        // warm-up leaves no row to disturb the final count.
        ASSERT_TRUE(OVObjectLocks::takeLock(*channels[index], *lockEntity, *entityName, Number::numberWithInt(-1).get(), users[index].get(),
            static_cast<int32_t>(index + 1), nullptr));
        ASSERT_TRUE(OVObjectLocks::releaseLock(*channels[index], *lockEntity, *entityName, Number::numberWithInt(-1).get(),
            users[index].get(), static_cast<int32_t>(index + 1)));
    }

    // Each thread writes only to the inner vectors at its own index, and the results are read
    // after the join, so no mutex is needed.
    std::vector<std::vector<int>> won(channels.size(), std::vector<int>(Objects, 0));
    std::vector<std::vector<std::string>> holders(channels.size(), std::vector<std::string>(Objects));
    std::barrier everyRound(static_cast<std::ptrdiff_t>(channels.size()));
    std::vector<std::thread> threads;
    // The index is captured by value because the loop changes it while threads run; everything
    // else is captured by reference and outlives them through the join.
    for (size_t index = 0; index < channels.size(); ++index)
        threads.emplace_back([&, index] {
            for (int object = 0; object < Objects; ++object) {
                // Both threads wait here in each round, so they try for the same object together.
                // Without it one could run ahead and win every lock uncontested.
                everyRound.arrive_and_wait();
                Ref<String> holder;
                won[index][object] = OVObjectLocks::takeLock(*channels[index], *lockEntity, *entityName,
                    Number::numberWithInt(object + 1).get(), users[index].get(), static_cast<int32_t>(index + 1), &holder);
                holders[index][object] = holder ? holder->utf8() : "";
            }
        });
    for (auto& thread : threads)
        thread.join();

    for (int object = 0; object < Objects; ++object) {
        // The sum rules out both failures: 0 would mean that both were refused, 2 that both
        // believe they hold the lock.
        EXPECT_EQ(won[0][object] + won[1][object], 1) << "object " << object + 1;
        // If channel 0 won, the loser is 1 and its reported holder must be users[0], ALICE.
        const size_t loser = won[0][object] ? 1 : 0;
        EXPECT_EQ(holders[loser][object], users[1 - loser]->utf8()) << "the loser learns the winner, object " << object + 1;
    }
    EXPECT_EQ(lockRows().size(), static_cast<size_t>(Objects));
    for (const auto& channel : channels)
        EXPECT_FALSE(channel->hasTransaction()) << "every attempt ends its transaction";
}

TEST_F(ObjectLockTest, ALockOlderThanOneDayNoLongerCounts)
{
    auto bobObject = stateObject(client("BOB"));
    Ref<String> holder;

    // An hour-old lock still counts, even though no client of this test took it.
    insertLockRow("CAROL", 4711, 3600);
    EXPECT_FALSE(bobObject->lock(&holder));
    EXPECT_EQ(holder ? holder->utf8() : "", "CAROL");

    // The table takes one row per object, so the first row must go before an older one can be
    // inserted.
    runInFile(*file, "DELETE FROM OBJECTLOCKING");
    // The extra 60 seconds put the row clearly past the limit.
    insertLockRow("CAROL", 4711, OVObjectLocks::ExpirySeconds + 60);
    EXPECT_TRUE(bobObject->lock(&holder));
    EXPECT_EQ(lockRows(), (Rows {{"TXState", "1", "BOB"}})) << "the expired row is gone";
}

TEST_F(ObjectLockTest, TheHolderReleasesItsLocksWhenItSavesAndWhenItShutsDown)
{
    auto& alice = client("ALICE");
    auto& bob = client("BOB");
    Ref<String> holder;
    struct Case {
        const char* label;
        bool shutDown;
    };
    for (const auto& test : {Case {"save", false}, Case {"shutdown", true}}) {
        SCOPED_TRACE(test.label);
        // The shutdown round uses a second ALICE connection, because the context is no longer
        // usable for further work once shut down.
        auto& holding = test.shutDown ? client("ALICE") : alice;
        auto object = stateObject(holding);
        ASSERT_TRUE(object->lock(&holder));
        EXPECT_FALSE(stateObject(bob)->lock(&holder));
        EXPECT_EQ(holder ? holder->utf8() : "", "ALICE") << "the other client learns who holds it";
        if (test.shutDown) {
            holding.shutdown();
        } else {
            // The edit gives the save a change to write.
            object->takeValueForKey(text("edited").get(), text("key").get());
            holding.saveChanges();
        }
        EXPECT_TRUE(lockRows().empty());
        EXPECT_TRUE(stateObject(bob)->lock(&holder));
        // Bob's lock must go again, or the next round would start with the object taken.
        stateObject(bob)->unlock();
    }
}

TEST_F(ObjectLockTest, ALockTakenForTheActingUserIsHersUntilReleasedWhoeverActsThen)
{
    Ref<String> holder;
    for (const bool shutDown : {false, true}) {
        SCOPED_TRACE(shutDown ? "shutdown" : "unlock");
        auto& host = client("root");
        auto alice = host.userNamed(*text("ALICE"));
        ASSERT_TRUE(alice);
        host.setActingUser(alice.get());
        auto object = stateObject(host);
        ASSERT_TRUE(object->lock(&holder));
        // The acting user is reset before the release, so unlock and shutdown must go by the name
        // stored with the lock and not by whoever acts at that moment.
        host.setActingUser(nullptr);
        EXPECT_EQ(lockRows(), (Rows {{"TXState", "1", "ALICE"}}));
        // Bob is refused and told ALICE, not root, although the lock was taken over root's
        // connection.
        EXPECT_FALSE(stateObject(client("BOB"))->lock(&holder));
        EXPECT_EQ(holder ? holder->utf8() : "", "ALICE");
        if (shutDown)
            host.shutdown();
        else
            object->unlock();
        EXPECT_TRUE(lockRows().empty()) << "released under the name it was taken with";
    }
}

TEST_F(ObjectLockTest, AModelWithoutTheLockEntityLocksEverythingAndStoresNothing)
{
    auto bare = articleModel();
    auto context = make<InMemoryEditingContext>(bare.get());
    auto article = context->createObjectForEntity(bare->entityNamed(*text("Test_Article")).get());
    context->insertObject(*article);
    // The preset text makes it visible that a successful lock resets the holder to null.
    Ref<String> holder = text("unchanged");
    EXPECT_TRUE(article->lock(&holder));
    EXPECT_FALSE(holder);
    article->unlock();
    EXPECT_TRUE(lockRows().empty());
    context->shutdown();
}

TEST_F(ObjectLockTest, TheStoreKeepsOneLockRowPerObjectAndAContextWithoutStoreLocksNothing)
{
    // The single result row means that the table has exactly one index and that it is unique; a
    // further index would also fail this check.
    EXPECT_EQ(rowsInFile(*file, "SELECT \"unique\" FROM pragma_index_list('OBJECTLOCKING')"), (Rows {{"1"}}));

    // Unlike the bare article model, this one has the lock entity, so the refusal comes from the
    // absent store.
    auto storeless = make<InMemoryEditingContext>(model.get());
    auto object = storeless->createObjectForEntity(model->entityNamed(*text("TXState")).get());
    storeless->insertObject(*object);
    LogCapture log;
    EXPECT_FALSE(object->lock(nullptr)) << "a lock nobody else can see is no lock";
    EXPECT_TRUE(lockRows().empty());
    storeless->shutdown();
}
