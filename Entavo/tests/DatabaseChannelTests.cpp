/*
 * Drives the shared channel code through an adaptor without a database, which records the
 * statements it is handed, answers fetches with rows the test supplies and refuses statements
 * named in failing. The factory creates it from a connection dictionary; the tests then cover
 * modes, statement making, value conversion, execution, commit and log-on. The last group runs
 * whole schema updates, where statements are written to a numbered file, confirmed, executed and
 * committed or rolled back. The logging counter, confirmation step, raise setting and dialect
 * statements outlive a single test, so whoever changes them must put them back.
 */
#include "Entavo/Adaptors/OVDatabaseChannel.h"

#include "Baserik/Errors/SRErrorManager.h"
#include "Baserik/tests/LogCapture.h"
#include "Entavo/Fetching/OVFetchSpecification.h"
#include "Entavo/Qualifiers/OVQualifier.h"
#include "Entavo/SQL/OVSQLExpression.h"
#include "Entavo/tests/ChannelTestSupport.h"
#include "Entavo/tests/ModelTestSupport.h"
#include "Platform/Core/Defaults/UserDefaults.h"
#include "Platform/Core/Files/FileManager.h"
#include "Platform/Core/Notifications/NotificationCenter.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Values/Null.h"
#include "Platform/Core/Values/Number.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

// The SQL dialect of the recording adaptor: schema and constraint statements as the tests set them.
class OVRecordingSQLExpression : public OVSQLExpression {
    OBJECT_CLASS(OVRecordingSQLExpression)
public:
    Ref<Array> statementsToUpdateSchema(const String*, const OVModel&, OVDatabaseChannel*, bool, bool) override
    {
        return schemaStatements;
    }
    Ref<Array> statementsToUpdateConstraintsForModel(const OVModel&, OVDatabaseChannel*) override { return constraintStatements; }
    Ref<OVSQLExpression> selectStatementForPrimaryKey(const OVEntity& entity) override
    {
        // The text carries the entity's name, so a test can tell that this override was reached
        // and for which entity.
        return expressionForString(*String::format("NEXT KEY OF %@", entity.name()));
    }

    // Static because the channel makes its expressions itself from expressionClass(), which leaves
    // the tests no instance to fill. Values stay until someone resets them; null means there is
    // nothing to run.
    static inline Ref<Array> schemaStatements;
    static inline Ref<Array> constraintStatements;
};

DEFINE_CLASS(OVRecordingSQLExpression, OVSQLExpression, );

// The adaptor "Recording": it records what the base channel asks of it and fails where told to.
class OVRecordingDatabaseChannel : public OVDatabaseChannel {
    OBJECT_CLASS(OVRecordingDatabaseChannel)
public:
    const Class* expressionClass() override { return &OVRecordingSQLExpression::staticClass(); }
    // Notes each request before storing it, so a test can see which mode the base asked for and
    // not just the one it ended in. The base version raises, so an override is required.
    bool setTransactionMode(int32_t mode) override
    {
        requestedModes.push_back(mode);
        storeTransactionMode(mode);
        return true;
    }
    // Expressions and direct SQL end in the same run(), so one entry in failing stops a statement
    // whichever way it arrives.
    bool executeSQLExpression(OVSQLExpression& expression, Ref<String>* errorMessage) override
    {
        return run(expression.statement()->utf8(), errorMessage);
    }
    bool executeDirectSQL(const String& sql, Ref<String>* errorMessage) override { return run(sql.utf8(), errorMessage); }
    void finalizeFetch() override { ++finalized; }
    Ref<Array> fetchRowsWithSQLExpression(OVSQLExpression&) override { return fetchedRows; }
    // Does not pass through run(): a rollback cannot be made to fail here, and it closes the
    // transaction at once.
    bool rollbackAndNotify(bool) override
    {
        executed.push_back("rollback");
        setHasTransaction(false);
        return true;
    }
    // Texts "nil" read as nil, "lower" as "LOWER"; everything else as it is.
    Ref<Object> readValue(Object* value, OVAttribute&, bool) override
    {
        auto* text = as<String>(value);
        if (text && text->isEqualToASCII("nil"))
            return nullptr;
        if (text && text->isEqualToASCII("lower"))
            return "LOWER"_s;
        // Handing back the very same object tells the base that nothing changed, which lets it
        // return the original row instead of a copy.
        return Ref<Object>(value);
    }
    bool needsManualUserAuthentication() override { return manualAuthentication; }
    Ref<String> digestedPasswordForUser(const String&) override { return storedDigest; }
    Ref<String> digestedPassword(const String* password, const String* user) override
    {
        // The digest shows its ingredients: user ROOT with password secret gives D(ROOT:secret),
        // the form in which the log-on test writes its stored digests.
        return String::format("D(%@:%@)", user, password ? password : &*""_s);
    }

    std::vector<std::string> executed;
    // Matched against the whole statement text, so "B" stops the statement "B" but not one that
    // merely contains the letter.
    std::set<std::string> failing;
    std::vector<int32_t> requestedModes;
    int finalized = 0;
    Ref<Array> fetchedRows;
    bool manualAuthentication = true;
    // Null stands for a user without a stored digest.
    Ref<String> storedDigest;

private:
    bool run(const std::string& statement, Ref<String>* errorMessage)
    {
        // Recorded before the check, so refused statements appear in the list as well and tests
        // can see how far a run got.
        executed.push_back(statement);
        if (failing.contains(statement)) {
            // Callers may pass no place for the reason; the refusal itself is told by the return
            // value.
            if (errorMessage)
                *errorMessage = String::withUTF8("refused: " + statement);
            return false;
        }
        // Any statement that ran leaves a transaction open. The commit statement comes through
        // here too, so the base can clear the flag only after it has succeeded; a refused
        // statement leaves the flag as it was.
        setHasTransaction(true);
        return true;
    }
};

// Registration makes the class known to the runtime, where the factory looks it up from the
// adaptor name "Recording". The class name and the name in the connection dictionaries belong
// together.
DEFINE_CLASS(OVRecordingDatabaseChannel, OVDatabaseChannel, );

namespace {

Ref<Dictionary> connectionDictionary(std::initializer_list<std::pair<const char*, const char*>> entries)
{
    auto dictionary = MutableDictionary::dictionary();
    for (const auto& [key, value] : entries)
        dictionary->setObjectForKey(text(value).get(), key);
    return dictionary;
}

Ref<OVRecordingDatabaseChannel> recordingChannel(const char* user = "root", const char* password = "secret")
{
    auto channel = as<OVRecordingDatabaseChannel>(OVDatabaseChannel::createChannelWithConnectionDic(*connectionDictionary(
        {{"adaptorName", "Recording"}, {"databaseName", "Shop"}, {"userName", user}, {"password", password}})));
    // EXPECT instead of ASSERT, because the fatal form needs a function that returns void. After a
    // failure here the caller goes on with a null channel.
    EXPECT_TRUE(channel);
    return channel;
}

// "Article" on the table ARTICLE with the key "id".
Ref<OVEntity> articleEntity()
{
    auto entity = entityNamed("Article");
    entity->setExternalName(text("ARTICLE").get());
    auto key = storedAttribute("id");
    entity->addAttribute(key.get());
    entity->setPrimaryKeyAttribute(key.get());
    return entity;
}

// Wraps each text in an expression object, since the channel runs and writes out expressions and
// not bare strings.
Ref<Array> statements(std::initializer_list<const char*> texts)
{
    Array::Elements expressions;
    for (const char* statement : texts)
        expressions.push_back(OVSQLExpression::expressionForString(*text(statement)));
    return Array::withElements(std::move(expressions));
}

} // namespace

TEST(DatabaseChannel, FactoryFindsTheAdaptorClassByName)
{
    struct Case {
        // Each list's backing array lives as long as the cases array that is brace-initialised
        // with it. A Case copied to a place that outlives cases would refer to freed storage.
        std::initializer_list<std::pair<const char*, const char*>> entries;
        bool made;
    };
    // The adaptor must be named and known, and something must say where to connect: a database
    // name will do, and so will a port without one, but the adaptor name alone is too little.
    const Case cases[] = {
        {{{"databaseName", "Shop"}}, false},
        {{{"adaptorName", ""}, {"databaseName", "Shop"}}, false},
        {{{"adaptorName", "NoSuchAdaptor"}, {"databaseName", "Shop"}}, false},
        {{{"adaptorName", "Recording"}}, false},
        {{{"adaptorName", "Recording"}, {"databaseName", "Shop"}}, true},
        {{{"adaptorName", "Recording"}, {"port", "20020"}}, true},
    };
    LogCapture log;
    for (const auto& [entries, made] : cases) {
        auto channel = OVDatabaseChannel::createChannelWithConnectionDic(*connectionDictionary(entries));
        EXPECT_EQ(channel != nullptr, made) << textOfValue(connectionDictionary(entries).get());
        if (channel) {
            EXPECT_EQ(&channel->objectClass(), &OVRecordingDatabaseChannel::staticClass());
        }
    }
    EXPECT_TRUE(log.contains("No adaptorName in connectionDictionary!"));
    EXPECT_TRUE(log.contains("returning nil..."));
}

TEST(DatabaseChannel, ConnectionDataIsCopiedWithDefaults)
{
    auto channel = OVDatabaseChannel::createChannelWithConnectionDic(
        *connectionDictionary({{"adaptorName", "Recording"}, {"databaseName", "Shop"}, {"hostName", ""}, {"userName", "root"},
            {"password", "pw"}}),
        true, OVDatabaseChannel::PessimisticMode);
    ASSERT_TRUE(channel);
    // An empty host name gives way to the local address, and the user name is turned into capitals
    // while the password stays exactly as given.
    EXPECT_EQ(textOfValue(channel->host().get()), "127.0.0.1");
    EXPECT_EQ(textOfValue(channel->username().get()), "ROOT");
    EXPECT_EQ(textOfValue(channel->password().get()), "pw");
    EXPECT_EQ(textOfValue(channel->database().get()), "Shop");
    EXPECT_EQ(channel->transactionMode(), OVDatabaseChannel::PessimisticMode);
    EXPECT_FALSE(channel->hasTransaction());
    // The counterpart to the empty host above: a name that is given is kept.
    EXPECT_EQ(OVDatabaseChannel::createChannelWithConnectionDic(*connectionDictionary({{"adaptorName", "Recording"},
                  {"databaseName", "Shop"}, {"hostName", "db.example"}}))
                  ->host()
                  ->utf8(),
        "db.example");
}

TEST(DatabaseChannel, ModesAndTheirTests)
{
    auto channel = recordingChannel();
    EXPECT_TRUE(channel->isOptimistic()) << "the factory's default mode";
    struct Case {
        int32_t mode;
        int32_t requested;
    };
    // Modes 1 and 3 are raised to 2 for work with several users, while 0 and 2 are requested again
    // as they are.
    for (const auto& [mode, requested] : {Case {3, 2}, Case {1, 2}, Case {0, 0}, Case {2, 2}}) {
        channel->setTransactionMode(mode);
        // Setting the starting mode goes through the same override and is recorded too, so the
        // list is emptied before the call under test.
        channel->requestedModes.clear();
        channel->setMultiUserTransactionMode();
        EXPECT_EQ(channel->requestedModes, std::vector<int32_t> {requested}) << "from mode " << mode;
    }
    // The replica mode counts as a read-only transaction without being the read-only mode itself,
    // so the two questions must not be used for one another. setReadOnly() satisfies both.
    channel->setTransactionMode(OVDatabaseChannel::ReplicaMode);
    EXPECT_TRUE(channel->isReadOnlyTransation());
    EXPECT_FALSE(channel->isReadOnly());
    channel->setReadOnly();
    EXPECT_TRUE(channel->isReadOnly() && channel->isReadOnlyTransation());
    channel->setPessimistic();
    EXPECT_TRUE(channel->isPessimistic() && !channel->isReadOnlyTransation());
}

TEST(DatabaseChannel, TheBaseAsksForTheModeSwitchToBeOverridden)
{
    OVDatabaseChannel channel;
    // The mode switch raises, whereas the two calls below only log and answer false or null.
    EXPECT_THROW(channel.setTransactionMode(2), InternalInconsistencyException);
    LogCapture log;
    EXPECT_FALSE(channel.executeDirectSQL(*"SELECT 1"_s, nullptr));
    EXPECT_EQ(channel.expressionClass(), nullptr);
    EXPECT_TRUE(log.contains("OVDatabaseChannel: executeDirectSQL:errorMessage: should be overwritten in subclasses!"));
    EXPECT_TRUE(log.contains("OVDatabaseChannel: expressionClass should be overwritten in subclasses!"));
    EXPECT_EQ(channel.status(), -1);
}

TEST(DatabaseChannel, StatementLoggingIsANestingCounter)
{
    OVDatabaseChannel::setVersatile(false);
    EXPECT_FALSE(OVDatabaseChannel::versatile()) << "never below zero";
    // The counter goes 0, 1, 2 and back to 1, which still means logging; only the second switch
    // off brings it to 0. It is shared by all channels, so each switch on needs its switch off.
    OVDatabaseChannel::setVersatile(true);
    OVDatabaseChannel::setVersatile(true);
    OVDatabaseChannel::setVersatile(false);
    EXPECT_TRUE(OVDatabaseChannel::versatile());
    OVDatabaseChannel::setVersatile(false);
    EXPECT_FALSE(OVDatabaseChannel::versatile());
}

TEST(DatabaseChannel, StatementsAreMadeByTheAdaptorsExpressionClass)
{
    auto channel = recordingChannel();
    auto entity = articleEntity();
    auto row = Dictionary::withEntries({{"id"_s, Number::numberWithInt(7)}});
    auto qualifier = OVKeyValueQualifier::qualifierWithKey(*"id"_s, Selector("isEqualTo:"), Number::numberWithInt(7).get());
    auto specification = OVFetchSpecification::fetchSpecificationWithEntityName(text("Article").get(), nullptr, nullptr);

    // Class objects are compared by address. What matters is that the channel takes the dialect
    // from the adaptor; the wording of these statements is not looked at.
    const Class& recording = OVRecordingSQLExpression::staticClass();
    EXPECT_EQ(&channel->insertStatementForRow(row.get(), entity.get())->objectClass(), &recording);
    EXPECT_EQ(&channel->updateStatementForRow(row.get(), qualifier.get(), entity.get())->objectClass(), &recording);
    EXPECT_EQ(&channel->deleteStatementWithQualifier(qualifier.get(), entity.get())->objectClass(), &recording);
    EXPECT_EQ(&channel->selectStatementForFetchSpecification(*specification, *entity)->objectClass(), &recording);
    EXPECT_EQ(&channel->countStatementWithFetchSpecification(*specification, *entity)->objectClass(), &recording);
    EXPECT_EQ(textOfValue(channel->selectStatementForPrimaryKey(*entity).get()), "NEXT KEY OF Article");
}

TEST(DatabaseChannel, RowsToTheDatabaseAreConvertedValueByValue)
{
    auto channel = recordingChannel();
    auto entity = entityNamed("Customer");
    entity->addAttribute(storedAttribute("name", "VARCHAR", "NSString").get());
    entity->addAttribute(storedAttribute("code", "INTEGER", "NSNumber").get());

    // A null value needs no conversion, so this row exercises the path on which no copy is made.
    auto onlyNull = Dictionary::withEntries({{"name"_s, Ref<Object>(Null::null())}});
    EXPECT_EQ(channel->convertRowToExternal(*onlyNull, *entity, nullptr).get(), onlyNull.get()) << "unchanged rows stay the same object";
    auto empty = Dictionary::dictionary();
    EXPECT_EQ(channel->convertRowToExternal(*empty, *entity, nullptr).get(), empty.get());

    // Two texts with an apostrophe, of which only the one with an attribute is rewritten: O'Brien
    // leaves as O#39;Brien, while "it's" under the unknown key stays.
    auto row = Dictionary::withEntries({{"name"_s, "O'Brien"_s}, {"code"_s, Number::numberWithInt(5)}, {"unknown"_s, "it's"_s}});
    auto converted = channel->convertRowToExternal(*row, *entity, nullptr);
    EXPECT_NE(converted.get(), row.get());
    EXPECT_EQ(textOfValue(converted->objectForKey("name")), "O#39;Brien");
    EXPECT_EQ(textOfValue(converted->objectForKey("code")), "5");
    EXPECT_EQ(textOfValue(converted->objectForKey("unknown")), "it's") << "keys without attribute pass as they are";
    EXPECT_EQ(textOfValue(row->objectForKey("name")), "O'Brien") << "the given row is not changed";
}

TEST(DatabaseChannel, RowsFromTheDatabaseAreConvertedByTheAdaptor)
{
    auto channel = recordingChannel();
    // Values and attributes are matched by position: the first value of a row belongs to a, the
    // second to b.
    OVAttributeList attributes {storedAttribute("a", "VARCHAR", "NSString"), storedAttribute("b", "VARCHAR", "NSString")};
    auto unchanged = Array::withObjects({"x"_s, Number::numberWithInt(1)});
    // The adaptor returned both values untouched, so the base hands back the given array itself.
    EXPECT_EQ(channel->convertRowToInternal(*unchanged, attributes).get(), unchanged.get());
    auto row = Array::withObjects({"nil"_s, "lower"_s});
    auto converted = channel->convertRowToInternal(*row, attributes);
    EXPECT_TRUE(Null::isNull(converted->objectAtIndex(0))) << "nil becomes the null value";
    EXPECT_EQ(textOfValue(converted->objectAtIndex(1)), "LOWER");
    EXPECT_EQ(textOfValue(row->objectAtIndex(1)), "lower");
}

// The base reads the adaptor's rows value by value through readValue; a short row leaves its
// missing columns null.
TEST(DatabaseChannel, RowDictionariesHoldTheAdaptorsValuesByAttributeName)
{
    auto channel = recordingChannel();
    auto entity = articleEntity();
    entity->addAttribute(storedAttribute("name", "VARCHAR", "NSString").get());
    entity->addAttribute(storedAttribute("code", "VARCHAR", "NSString").get());
    auto specification = OVFetchSpecification::fetchSpecificationWithEntityName(text("Article").get(), nullptr, nullptr);
    auto select = channel->selectStatementForFetchSpecification(*specification, *entity);
    // Tells where this entity's columns begin in a fetched row and in which order they follow. The
    // rows below are built from it and not from an assumed column order.
    const OVSelectListRecord& record = select->entityAttributesArray().back();
    ASSERT_EQ(record.length, 3u);

    // Each row as the adaptor reads it: id, "lower" for name, "nil" for code, in select-list order.
    auto storedRow = [&](size_t columns) {
        // Fills the places before the entity's first column, so that the values land at the offset
        // where the base looks for them.
        Array::Elements values(record.location, Ref<Object>(Null::null()));
        for (size_t column = 0; column < columns; ++column) {
            // The value is chosen by attribute name, so the rows stay right when the select list
            // orders its columns differently.
            const String& name = *record.attributes[column]->name();
            values.push_back(name.isEqualToASCII("id") ? Ref<Object>(Number::numberWithInt(7))
                    : name.isEqualToASCII("name")      ? Ref<Object>("lower"_s)
                                                       : Ref<Object>("nil"_s));
        }
        return Array::withElements(std::move(values));
    };
    // The first row is complete, the second stops after one column.
    channel->fetchedRows = Array::withObjects({storedRow(3), storedRow(1)});
    const int finalizedBefore = channel->finalized;
    auto rows = channel->fetchRowDictionariesWithSQLExpression(*select, nullptr);
    ASSERT_TRUE(rows);
    ASSERT_EQ(rows->count(), 2u);
    // Two rows but a single step of the counter: finalizing belongs to the fetch and not to each
    // row.
    EXPECT_EQ(channel->finalized, finalizedBefore + 1);
    auto* full = as<Dictionary>(rows->objectAtIndex(0));
    EXPECT_TRUE(full->isEqual(Dictionary::withEntries({{"id"_s, Number::numberWithInt(7)}, {"name"_s, "LOWER"_s}, {"code"_s, Ref<Object>(Null::null())}}).get()))
        << textOfValue(full);
    auto* shortRow = as<Dictionary>(rows->objectAtIndex(1));
    // The short row still has a key for every column, so readers can tell a null column from an
    // unknown one.
    EXPECT_EQ(shortRow->count(), 3u);
    for (size_t column = 1; column < 3; ++column)
        EXPECT_TRUE(Null::isNull(shortRow->objectForKey(*record.attributes[column]->name())));

    // From here on the select itself is refused; the fetch then answers null and passes the
    // adaptor's reason on.
    channel->failing.insert(select->statement()->utf8());
    Ref<String> message;
    EXPECT_FALSE(channel->fetchRowDictionariesWithSQLExpression(*select, &message));
    EXPECT_EQ(textOfValue(message.get()), "refused: " + select->statement()->utf8());
}

TEST(DatabaseChannel, ExpressionsRunInOrderAndTheFirstFailureRaises)
{
    auto channel = recordingChannel();
    // An empty list is allowed and reaches the adaptor with nothing.
    channel->executeExpressions(*Array::array());
    EXPECT_TRUE(channel->executed.empty());

    channel->failing = {"B"};
    // Caught by hand because the reason of the exception is checked too, which has to be the
    // adaptor's own message.
    try {
        channel->executeExpressions(*statements({"A", "B", "C"}));
        ADD_FAILURE() << "a failing statement raises";
    } catch (const InternalInconsistencyException& exception) {
        EXPECT_EQ(exception.reason().utf8(), "refused: B");
    }
    // C is missing: the run stops at B and does not try what follows.
    EXPECT_EQ(channel->executed, (std::vector<std::string> {"A", "B"}));
    EXPECT_EQ(channel->finalized, 2) << "each executed statement is finalized, the failing one too";
}

TEST(DatabaseChannel, ACommitNotifiesWithTheUserNameAndAFailedOneNotAtAll)
{
    auto channel = recordingChannel();
    TransactionNotifications notifications(*channel);
    channel->setHasTransaction(true);
    ASSERT_TRUE(channel->commit());
    EXPECT_FALSE(channel->hasTransaction());
    EXPECT_EQ(notifications.names.size(), 1u);
    ASSERT_TRUE(notifications.userInfo);
    EXPECT_EQ(textOfValue(notifications.userInfo->objectForKey("userName")), "ROOT");
    // Commits without posting, so the count remains at the 1 from the first commit.
    EXPECT_TRUE(channel->commitAndNotify(false));
    EXPECT_EQ(notifications.names.size(), 1u) << "asked not to notify";

    // With immediate raising switched off, the failure shows in the return value and in the stored
    // message. The setting is global and is switched back on at the end.
    SRErrorManager::setRaiseImmediately(false);
    channel->failing = {"commit;"};
    // The earlier commits closed the transaction, so one is opened again to see that a failed
    // commit leaves it open.
    channel->setHasTransaction(true);
    EXPECT_FALSE(channel->commit());
    EXPECT_TRUE(channel->hasTransaction()) << "the transaction is still open";
    EXPECT_EQ(notifications.names.size(), 1u) << "nothing is posted for a failed commit";
    EXPECT_EQ(textOfValue(SRErrorManager::message().get()), "refused: commit;");
    SRErrorManager::setRaiseImmediately(true);
}

TEST(DatabaseChannel, ACommitOfAChannelWithoutUserNotifiesWithoutUserInfo)
{
    // A port is enough to get a channel, which gives one without a user name.
    auto channel = as<OVRecordingDatabaseChannel>(
        OVDatabaseChannel::createChannelWithConnectionDic(*connectionDictionary({{"adaptorName", "Recording"}, {"port", "1"}})));
    ASSERT_TRUE(channel);
    TransactionNotifications notifications(*channel);
    channel->commit();
    // The count proves that the notification arrived, so the missing user info below is not simply
    // due to silence.
    EXPECT_EQ(notifications.names.size(), 1u);
    EXPECT_FALSE(notifications.userInfo);
}

TEST(DatabaseChannel, LogOnPasswordsAreCheckedAgainstStoredDigests)
{
    struct Case {
        const char* password;
        const char* stored;
        bool manual;
        bool accepted;
    };
    // With manual authentication the given password is digested and compared: "wrong" becomes
    // D(ROOT:wrong) and misses D(ROOT:secret). A user without a digest is not open to every
    // password, as "anything" is refused. Without manual authentication the stored digest plays no
    // part and the last row passes.
    const Case cases[] = {
        {"secret", "D(ROOT:secret)", true, true},
        {"wrong", "D(ROOT:secret)", true, false},
        {"", "D(ROOT:secret)", true, false},
        {"", nullptr, true, true},
        {"anything", nullptr, true, false},
        {"anything", "D(ROOT:secret)", false, true},
    };
    SRErrorManager::setRaiseImmediately(false);
    for (const auto& [password, stored, manual, accepted] : cases) {
        // The user is given as "root", but the digests name ROOT because the channel keeps it in
        // capitals.
        auto channel = recordingChannel("root", password);
        channel->storedDigest = stored ? text(stored) : nullptr;
        channel->manualAuthentication = manual;
        // A message stays until it is cleared, so without this a refused row would make the next
        // accepted one look refused.
        SRErrorManager::clear();
        EXPECT_EQ(channel->acceptsLogOnPassword(), accepted) << password << " against " << (stored ? stored : "nothing");
        EXPECT_EQ(SRErrorManager::hasMessage(), !accepted);
        if (!accepted) {
            EXPECT_EQ(textOfValue(SRErrorManager::message().get()), "Incorrect password for user ROOT. Access denied!");
        }
    }
    SRErrorManager::setRaiseImmediately(true);
}

namespace {

// The schema updates of the recording adaptor, run with a home folder of their own (where the
// statements files go) and a confirmation step that answers as told and records what it saw.
class SchemaUpdateTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A leftover default would skip the confirmation that most of these tests count on.
        UserDefaults::standardUserDefaults().removeObjectForKey(*"SuppressSQLAffirmation"_s);
        // The step is kept statically and captures this fixture, so TearDown has to remove it
        // before the fixture is gone. It reads answer when it is called, which lets a test change
        // the answer after SetUp.
        OVDatabaseChannel::setSchemaConfirmation([this](const String& title, const String& question, const String& file) {
            confirmations.push_back(title.utf8() + " | " + question.utf8());
            confirmedFile = file.utf8();
            return answer;
        });
        SRErrorManager::setRaiseImmediately(false);
        channel = recordingChannel();
        model = make<OVModel>();
    }
    void TearDown() override
    {
        // These lists are static and would otherwise feed the schema update of a later test.
        OVRecordingSQLExpression::schemaStatements = nullptr;
        OVRecordingSQLExpression::constraintStatements = nullptr;
        OVDatabaseChannel::setSchemaConfirmation(nullptr);
        UserDefaults::standardUserDefaults().removeObjectForKey(*"SuppressSQLAffirmation"_s);
        SRErrorManager::setRaiseImmediately(true);
    }

    Ref<String> homeFile(const char* name) const { return home / name; }
    std::string contentsOf(const char* name) const
    {
        auto data = FileManager::defaultManager().contentsAtPath(*homeFile(name));
        // A missing file reads differently from an empty one, so a test can assert that nothing
        // was written.
        return data ? std::string(data->view()) : "(missing)";
    }

    // Must stay ahead of homeMoved: members are built in this order and destroyed in reverse, so
    // the home setting is made from an existing folder and ends before that folder's object does.
    ScratchFolder home;
    ScopedHome homeMoved {*home.path};
    bool answer = true;
    std::vector<std::string> confirmations;
    std::string confirmedFile;
    Ref<OVRecordingDatabaseChannel> channel;
    Ref<OVModel> model;
};

} // namespace

TEST_F(SchemaUpdateTest, ConfirmedStatementsRunPessimisticallyAfterARollbackAndCommit)
{
    OVRecordingSQLExpression::schemaStatements = statements({"CREATE TABLE A", "CREATE TABLE B"});
    OVRecordingSQLExpression::constraintStatements = statements({"CREATE INDEX C"});
    // An open transaction makes the update begin with a rollback, so that its commit covers
    // nothing but its own statements.
    channel->setHasTransaction(true);
    EXPECT_TRUE(channel->updateSchemaForModel(*model, false));
    // The schema is committed before the constraints are run, which gives each part a commit of
    // its own.
    EXPECT_EQ(channel->executed,
        (std::vector<std::string> {"rollback", "CREATE TABLE A", "CREATE TABLE B", "commit;", "CREATE INDEX C", "commit;"}));
    EXPECT_TRUE(channel->isPessimistic());
    EXPECT_EQ(confirmations, (std::vector<std::string>(2, "Attention | Do you want to execute these statements?")));
    EXPECT_EQ(contentsOf("Statements-1.txt"), "CREATE TABLE A\nCREATE TABLE B\n");
    EXPECT_EQ(contentsOf("Statements-2.txt"), "CREATE INDEX C\n") << "every confirmation leaves a new numbered file";
    // Only the last file shown is kept, so this is the one for the constraints.
    EXPECT_EQ(confirmedFile, homeFile("Statements-2.txt")->utf8());
}

TEST_F(SchemaUpdateTest, RefusedStatementsDoNotRun)
{
    OVRecordingSQLExpression::schemaStatements = statements({"DROP TABLE A"});
    OVRecordingSQLExpression::constraintStatements = statements({"CREATE INDEX C"});
    answer = false;
    EXPECT_FALSE(channel->updateSchemaForModel(*model, true));
    EXPECT_TRUE(channel->executed.empty());
    // A refused schema ends the update with false, since constraints would be meant for tables
    // that were not made.
    EXPECT_EQ(confirmations.size(), 1u) << "the constraints are not asked for after a refusal";
}

TEST_F(SchemaUpdateTest, RefusedConstraintStatementsStillLetTheUpdateSucceed)
{
    // No schema statements are set, so the single question concerns the constraints. Refusing them
    // skips them but, unlike a refused schema, does not turn the result into a failure.
    OVRecordingSQLExpression::constraintStatements = statements({"CREATE INDEX C"});
    answer = false;
    EXPECT_TRUE(channel->updateSchemaForModel(*model, false));
    EXPECT_TRUE(channel->executed.empty());
    EXPECT_EQ(confirmations.size(), 1u);
}

TEST_F(SchemaUpdateTest, SuppressedAffirmationWritesNoFileAndAsksNobody)
{
    UserDefaults::standardUserDefaults().setObjectForKey("YES"_s.get(), *"SuppressSQLAffirmation"_s);
    OVRecordingSQLExpression::schemaStatements = statements({"CREATE TABLE A"});
    EXPECT_TRUE(channel->updateSchemaForModel(*model, false));
    // No transaction was open, so there is no leading rollback, and without constraint statements
    // there is no second commit.
    EXPECT_EQ(channel->executed, (std::vector<std::string> {"CREATE TABLE A", "commit;"}));
    EXPECT_TRUE(confirmations.empty());
    EXPECT_EQ(contentsOf("Statements-1.txt"), "(missing)");
}

TEST_F(SchemaUpdateTest, WithoutAConfirmationStepNothingRuns)
{
    OVDatabaseChannel::setSchemaConfirmation(nullptr);
    OVRecordingSQLExpression::schemaStatements = statements({"CREATE TABLE A"});
    LogCapture log;
    // Nobody can agree to the statements, and that counts as a refusal rather than as consent.
    EXPECT_FALSE(channel->updateSchemaForModel(*model, false));
    EXPECT_TRUE(channel->executed.empty());
}

TEST_F(SchemaUpdateTest, StatementsThatCannotBeShownAreNotRun)
{
    // Points the home at a folder that does not exist, so writing the statements file fails. It
    // covers the fixture's own home until the end of the test.
    ScopedHome unwritable(*homeFile("missing/folder"));
    OVRecordingSQLExpression::schemaStatements = statements({"DROP TABLE A"});
    EXPECT_FALSE(channel->updateSchemaForModel(*model, true));
    EXPECT_TRUE(channel->executed.empty());
    // The update ends before the question is asked, although the step would have answered yes.
    EXPECT_TRUE(confirmations.empty());
    EXPECT_NE(textOfValue(SRErrorManager::message().get()).find("could not be written"), std::string::npos);
}

TEST_F(SchemaUpdateTest, AFailingStatementOrCommitAnswersNoWithTheReason)
{
    OVRecordingSQLExpression::schemaStatements = statements({"CREATE TABLE A", "CREATE TABLE B"});
    channel->failing = {"CREATE TABLE B"};
    EXPECT_FALSE(channel->updateSchemaForModel(*model, false));
    EXPECT_EQ(channel->executed, (std::vector<std::string> {"CREATE TABLE A", "CREATE TABLE B", "rollback"}))
        << "the table made before the failure goes back with it";
    EXPECT_EQ(textOfValue(SRErrorManager::message().get()), "refused: CREATE TABLE B");

    // The rollback above closed the transaction, so the second run starts without another one.
    // Replacing failing lets B through this time and refuses the commit instead.
    channel->executed.clear();
    channel->failing = {"commit;"};
    EXPECT_FALSE(channel->updateSchemaForModel(*model, false));
    // Both tables were made, yet a refused commit is rolled back just like a refused statement.
    EXPECT_EQ(channel->executed, (std::vector<std::string> {"CREATE TABLE A", "CREATE TABLE B", "commit;", "rollback"}));
}

TEST_F(SchemaUpdateTest, TheStatementsFileTakesTheSmallestFreeNumber)
{
    EXPECT_EQ(OVDatabaseChannel::statementsPath()->utf8(), homeFile("Statements-1.txt")->utf8());
    // With 1 and 3 taken, the gap at 2 is filled instead of counting on to 4.
    for (const char* name : {"Statements-1.txt", "Statements-3.txt"})
        ASSERT_TRUE(Data::withString("x")->writeToFile(*homeFile(name), true));
    EXPECT_EQ(OVDatabaseChannel::statementsPath()->utf8(), homeFile("Statements-2.txt")->utf8());
}
