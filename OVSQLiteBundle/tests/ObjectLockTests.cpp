#include "OVSQLiteBundle/tests/SQLiteTestSupport.h"

#include "Entavo/Objects/OVObject.h"
#include "Entavo/Adaptors/OVObjectLocks.h"
#include "Entavo/tests/InMemoryEditingContext.h"
#include "Platform/Core/Values/Date.h"
#include "Platform/Core/Values/Number.h"

#include <barrier>
#include <thread>

namespace {

// An editing context whose object locks go through a channel of its own.
class LockingContext : public InMemoryEditingContext {
public:
    LockingContext(OVModel* model, Ref<OVDatabaseChannel> channel, const char* user) : InMemoryEditingContext(model), channel_(std::move(channel))
    {
        setCurrentUserName(text(user).get());
    }
    // Without a channel the context is storeless and answers as the base does.
    bool takeObjectLock(OVObject& object, OVEntity& lockEntity, Ref<String>* holderName) override
    {
        return channel_ ? OVObjectLocks::takeLockOfObject(*channel_, object, lockEntity, holderName)
                        : InMemoryEditingContext::takeObjectLock(object, lockEntity, holderName);
    }
    void releaseObjectLock(OVObject& object, OVEntity& lockEntity) override
    {
        if (channel_)
            OVObjectLocks::releaseLockOfObject(*channel_, object, lockEntity);
    }

private:
    Ref<OVDatabaseChannel> channel_;
};

// One database file with the object store's tables; clients are contexts on channels of their own.
class ObjectLockTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        loadSQLiteAdaptor();
        file = folder / "Locks.sqlite";
        model = OVModel::createObjectStoreModel();
        ASSERT_TRUE(model);
        auto schemaChannel = openChannel(*file);
        ASSERT_TRUE(schemaChannel);
        schemaChannel->customizeModel(*model);
        auto schemaContext = make<InMemoryEditingContext>(model.get());
        ASSERT_TRUE(schemaChannel->secureExistenceOfMetaTablesWithEditingContext(*schemaContext));
        schemaContext->shutdown();
        lockEntity = model->entityNamed(*text("ObjectLocking"));
        ASSERT_TRUE(lockEntity);
    }

    void TearDown() override
    {
        for (const auto& context : contexts)
            context->shutdown();
    }

    Ref<LockingContext> client(const char* user)
    {
        auto channel = openChannel(*file);
        EXPECT_TRUE(channel);
        contexts.push_back(make<LockingContext>(model.get(), channel, user));
        return contexts.back();
    }

    // The object with the key 1 of the entity "TXState", as the client sees it.
    Ref<OVObject> stateObject(LockingContext& context)
    {
        auto object = context.createObjectForEntity(model->entityNamed(*text("TXState")).get());
        context.insertObject(*object);
        return object;
    }

    std::vector<std::vector<std::string>> lockRows()
    {
        return rowsInFile(*file, "SELECT ENTITYNAME, PRIMKEY, USERNAME FROM OBJECTLOCKING ORDER BY OBJECTLOCKINGID");
    }

    // A lock row of the object 1 of "TXState", taken the given seconds ago.
    void insertLockRow(const char* user, int32_t identity, double ageSeconds)
    {
        const long long taken = static_cast<long long>(Date::date()->timeIntervalSince1970() - ageSeconds);
        runInFile(*file, "INSERT INTO OBJECTLOCKING (ENTITYNAME, PRIMKEY, USERNAME, EDITINGCONTEXT, TIMESTAMP) VALUES ('TXState', 1, '"
            + std::string(user) + "', " + std::to_string(identity) + ", " + std::to_string(taken) + ")");
    }

    ScratchFolder folder;
    Ref<String> file;
    Ref<OVModel> model;
    Ref<OVEntity> lockEntity;
    std::vector<Ref<LockingContext>> contexts;
};

using Rows = std::vector<std::vector<std::string>>;

} // namespace

TEST_F(ObjectLockTest, TwoContextsTakingTheSameObjectLockExactlyOneWins)
{
    auto alice = client("ALICE");
    auto bob = client("BOB");
    auto aliceObject = stateObject(*alice);
    auto bobObject = stateObject(*bob);
    ASSERT_NE(alice->objectLockingIdentity(), bob->objectLockingIdentity());

    Ref<String> holder;
    EXPECT_TRUE(aliceObject->lock(&holder));
    EXPECT_FALSE(holder);
    EXPECT_FALSE(bobObject->lock(&holder));
    ASSERT_TRUE(holder);
    EXPECT_EQ(holder->utf8(), "ALICE");
    EXPECT_TRUE(aliceObject->lock(&holder)) << "the holder may lock again";
    EXPECT_EQ(lockRows(), (Rows {{"TXState", "1", "ALICE"}})) << "one row per object";

    bobObject->unlock();
    EXPECT_EQ(lockRows().size(), 1u) << "only the holder's rows go";
    aliceObject->unlock();
    EXPECT_TRUE(lockRows().empty());
    EXPECT_TRUE(bobObject->lock(&holder));
    EXPECT_EQ(lockRows(), (Rows {{"TXState", "1", "BOB"}}));
}

TEST_F(ObjectLockTest, ClientsRacingForTheSameLocksWinEachOnce)
{
    constexpr int Objects = 25;
    std::vector<Ref<OVDatabaseChannel>> channels {openChannel(*file), openChannel(*file)};
    const std::vector<Ref<String>> users {text("ALICE"), text("BOB")};
    const Ref<String> entityName = text("TXState");
    // Each channel once on this thread first, so the racing threads find everything prepared.
    for (size_t index = 0; index < channels.size(); ++index) {
        ASSERT_TRUE(OVObjectLocks::takeLock(*channels[index], *lockEntity, *entityName, Number::numberWithInt(-1).get(), users[index].get(),
            static_cast<int32_t>(index + 1), nullptr));
        ASSERT_TRUE(OVObjectLocks::releaseLock(*channels[index], *lockEntity, *entityName, Number::numberWithInt(-1).get(),
            users[index].get(), static_cast<int32_t>(index + 1)));
    }

    std::vector<std::vector<int>> won(channels.size(), std::vector<int>(Objects, 0));
    std::vector<std::vector<std::string>> holders(channels.size(), std::vector<std::string>(Objects));
    std::barrier everyRound(static_cast<std::ptrdiff_t>(channels.size()));
    std::vector<std::thread> threads;
    for (size_t index = 0; index < channels.size(); ++index)
        threads.emplace_back([&, index] {
            for (int object = 0; object < Objects; ++object) {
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
        EXPECT_EQ(won[0][object] + won[1][object], 1) << "object " << object + 1;
        const size_t loser = won[0][object] ? 1 : 0;
        EXPECT_EQ(holders[loser][object], users[1 - loser]->utf8()) << "the loser learns the winner, object " << object + 1;
    }
    EXPECT_EQ(lockRows().size(), static_cast<size_t>(Objects));
    for (const auto& channel : channels)
        EXPECT_FALSE(channel->hasTransaction()) << "every attempt ends its transaction";
}

TEST_F(ObjectLockTest, ALockOlderThanOneDayNoLongerCounts)
{
    auto bob = client("BOB");
    auto bobObject = stateObject(*bob);
    Ref<String> holder;

    insertLockRow("CAROL", 4711, 3600);
    EXPECT_FALSE(bobObject->lock(&holder));
    EXPECT_EQ(holder ? holder->utf8() : "", "CAROL");

    runInFile(*file, "DELETE FROM OBJECTLOCKING");
    insertLockRow("CAROL", 4711, OVObjectLocks::ExpirySeconds + 60);
    EXPECT_TRUE(bobObject->lock(&holder));
    EXPECT_EQ(lockRows(), (Rows {{"TXState", "1", "BOB"}})) << "the expired row is gone";
}

TEST_F(ObjectLockTest, AModelWithoutTheLockEntityLocksEverythingAndStoresNothing)
{
    auto bare = articleModel();
    auto context = make<LockingContext>(bare.get(), openChannel(*file), "ALICE");
    contexts.push_back(context);
    auto article = context->createObjectForEntity(bare->entityNamed(*text("Test_Article")).get());
    context->insertObject(*article);
    Ref<String> holder = text("unchanged");
    EXPECT_TRUE(article->lock(&holder));
    EXPECT_FALSE(holder);
    article->unlock();
    EXPECT_TRUE(lockRows().empty());
}

TEST_F(ObjectLockTest, TheStoreKeepsOneLockRowPerObjectAndAContextWithoutStoreLocksNothing)
{
    EXPECT_EQ(rowsInFile(*file, "SELECT \"unique\" FROM pragma_index_list('OBJECTLOCKING')"), (Rows {{"1"}}));

    auto storeless = make<LockingContext>(model.get(), nullptr, "ALICE");
    contexts.push_back(storeless);
    auto object = stateObject(*storeless);
    EXPECT_FALSE(object->lock(nullptr)) << "a lock nobody else can see is no lock";
    EXPECT_TRUE(lockRows().empty());
}
