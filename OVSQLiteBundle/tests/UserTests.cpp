#include "OVSQLiteBundle/tests/SQLiteTestSupport.h"

#include "Entavo/tests/InMemoryEditingContext.h"

namespace {

// SHA-512 of "ROOTsecret" and of "ROOT", in upper-case hexadecimal.
constexpr const char* rootSecretDigest =
    "AD65CC12B1D604AFF04C975DE34A8F1A955A6A9CEA0B752C536D0F1DB24195166378FA93EB6D0B4780E048A4D9A3F25F7A6C129DB72D2966B6B503C1BBA592A2";
constexpr const char* rootAloneDigest =
    "509BDC46D0A8713D8E117E4E95734B88EAB17306711DDE2B3C5E2B4E312FEC976842D1A791B06CC3AEBBEFFE0E1B242C040540D35F85385BCBB28A29508BEEB0";

// A fresh database with the tables of the article model, user table included.
class UserTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        loadSQLiteAdaptor();
        file = folder / "Users.sqlite";
        channel = openChannel(*file);
        ASSERT_TRUE(channel);
        model = articleModel();
        channel->customizeModel(*model);
        context = make<InMemoryEditingContext>(model.get());
        ASSERT_TRUE(channel->secureExistenceOfMetaTablesWithEditingContext(*context));
    }
    void TearDown() override { context->shutdown(); }

    std::vector<std::vector<std::string>> users() const { return rowsInFile(*file, "SELECT USER_NAME, PASSWORD FROM META_USERS ORDER BY 1"); }

    ScratchFolder folder;
    Ref<String> file;
    Ref<OVDatabaseChannel> channel;
    Ref<OVModel> model;
    Ref<InMemoryEditingContext> context;
    LogCapture log;
};

} // namespace

TEST_F(UserTest, AUserIsCreatedOnceUnderItsUpperCasedName)
{
    EXPECT_TRUE(channel->userTableExists());
    channel->createUser(*"root"_s);
    channel->createUser(*"ROOT"_s);
    EXPECT_TRUE(log.contains("User ROOT already exists"));
    channel->createUser(*"o'neil"_s);
    EXPECT_EQ(users(), (std::vector<std::vector<std::string>> {{"O'NEIL", "NULL"}, {"ROOT", "NULL"}}));
}

TEST_F(UserTest, AUserCreatedInsideAnOpenTransactionJoinsIt)
{
    Ref<String> message;
    ASSERT_TRUE(channel->executeDirectSQL(*"UPDATE META_USERS SET PASSWORD = NULL"_s, &message)) << textOfValue(message.get());
    channel->createUser(*"guest"_s);
    ASSERT_TRUE(channel->commit());
    EXPECT_EQ(users(), (std::vector<std::vector<std::string>> {{"GUEST", "NULL"}}));
}

TEST_F(UserTest, DigestsAreUpperCaseSHA512OfNameAndPassword)
{
    EXPECT_EQ(textOfValue(channel->digestedPassword(text("secret").get(), text("ROOT").get()).get()), rootSecretDigest);
    EXPECT_EQ(textOfValue(channel->digestedPassword(text("").get(), text("ROOT").get()).get()), rootAloneDigest);
    EXPECT_EQ(textOfValue(channel->digestedPassword(nullptr, text("ROOT").get()).get()), rootAloneDigest);
}

TEST_F(UserTest, TheStoredDigestDecidesTheLogOn)
{
    channel->createUser(*"ROOT"_s);
    EXPECT_FALSE(channel->digestedPasswordForUser(*"root"_s));
    EXPECT_TRUE(channel->acceptsLogOnPassword()) << "no digest stored, empty password";
    EXPECT_FALSE(openChannel(*file, "root", "secret")->acceptsLogOnPassword()) << "no digest stored, but a password given";

    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(file->utf8().c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db, (std::string("UPDATE META_USERS SET PASSWORD = '") + rootSecretDigest + "'").c_str(), nullptr, nullptr, nullptr),
        SQLITE_OK);
    sqlite3_close(db);
    EXPECT_EQ(textOfValue(channel->digestedPasswordForUser(*"root"_s).get()), rootSecretDigest);
    SRErrorManager::setRaiseImmediately(false);
    EXPECT_TRUE(openChannel(*file, "root", "secret")->acceptsLogOnPassword());
    EXPECT_FALSE(openChannel(*file, "root", "Secret")->acceptsLogOnPassword());
    SRErrorManager::clear();
    EXPECT_FALSE(openChannel(*file, "root", "")->acceptsLogOnPassword());
    EXPECT_EQ(textOfValue(SRErrorManager::message().get()), "Incorrect password for user ROOT. Access denied!");
    SRErrorManager::setRaiseImmediately(true);
    EXPECT_TRUE(log.contains("Returning digestedPasswordForUser (stored digest)"));
    EXPECT_FALSE(log.containsText(rootSecretDigest)) << "the digest stands for the password";
}

TEST_F(UserTest, WithoutTheUserTableNoUserIsCreated)
{
    ScratchFolder other;
    auto empty = openChannel(*(other / "Empty.sqlite"));
    ASSERT_TRUE(empty);
    EXPECT_FALSE(empty->userTableExists());
    empty->createUser(*"ROOT"_s);
    EXPECT_TRUE(log.contains("No table META_USERS so far!"));
    EXPECT_FALSE(empty->digestedPasswordForUser(*"ROOT"_s));
}

TEST_F(UserTest, ANewPasswordGoesToTheUserObjectAndTheConnection)
{
    model->setConnectionDictionary(*connectionDictionary({{"userName", text("root").get()}, {"password", text("old").get()}}));
    auto root = context->createObjectForEntity(model->entityNamed(*"_User_"_s).get());
    context->insertObject(*root);
    root->takeValueForKey(text("ROOT").get(), text("username").get());

    channel->setPassword(*"secret"_s, *"root"_s, *context);
    EXPECT_EQ(textOfValue(root->valueForKey(*"password"_s).get()), rootSecretDigest);
    EXPECT_EQ(textOfValue(model->connectionDictionary()->objectForKey("password")), "secret");

    channel->setPassword(*"other"_s, *"nobody"_s, *context);
    EXPECT_EQ(textOfValue(root->valueForKey(*"password"_s).get()), rootSecretDigest) << "no such user, nothing changes";
    EXPECT_EQ(textOfValue(model->connectionDictionary()->objectForKey("password")), "secret");
}

TEST(UserModel, TheModelLosesTheServerUserEntities)
{
    loadSQLiteAdaptor();
    ScratchFolder folder;
    auto channel = openChannel(*(folder / "Model.sqlite"));
    ASSERT_TRUE(channel);
    auto model = make<OVModel>();
    auto user = tableEntity(*model, "_User_", "INFORMATION_SCHEMA.USERS");
    user->setIsViewEntity(true);
    auto group = tableEntity(*model, "_Group_", "GROUPS");
    typedAttribute(*user, "defaultGroupId", "Integer");
    for (const char* name : {"defaultGroup", "groups", "group_Users"}) {
        auto relationship = make<OVRelationship>();
        relationship->setName(text(name).get());
        relationship->setDestinationEntity(group.get());
        user->addRelationship(relationship.get());
    }
    auto stored = tableEntity(*model, "_Model_", "MODELS");
    auto platforms = make<OVRelationship>();
    platforms->setName(text("platforms").get());
    stored->addRelationship(platforms.get());
    for (const char* name : {"_Platform_", "_Table_", "_Row_Privileges_Defaults_", "_Translation_", "_Group_User_"})
        tableEntity(*model, name, name);

    for (int pass = 0; pass < 2; ++pass) {
        channel->customizeModel(*model);
        EXPECT_EQ(textOfValue(user->externalName().get()), "META_USERS");
        EXPECT_FALSE(user->isViewEntity());
        EXPECT_TRUE(user->relationships().empty());
        EXPECT_FALSE(user->attributeNamed(*"defaultGroupId"_s));
        EXPECT_TRUE(stored->relationshipNamed(*"platforms"_s)) << "classes bundles are kept as on any database";
        EXPECT_EQ(textsOf(model->entityNames().get()), (std::vector<std::string> {"_User_", "_Model_", "_Platform_", "_Translation_"}))
            << "pass " << pass;
    }
}
