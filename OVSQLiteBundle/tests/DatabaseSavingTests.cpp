// Saving the database editing context on a SQLite file: the order of the statements, the conflict
// check between two contexts on one file, and a failed write that changes nothing.

#include "OVSQLiteBundle/tests/DatabaseContextTestSupport.h"

#include "Entavo/Adaptors/OVDatabaseChannel.h"
#include "OVSQLiteBundle/tests/FailingFileSystem.h"
#include "Platform/Core/Notifications/Notification.h"
#include "Platform/Core/Notifications/NotificationCenter.h"
#include "Platform/Core/Runtime/Exception.h"
#include "Platform/Core/Values/Data.h"
#include "Platform/Core/Values/Date.h"
#include "Platform/Core/Values/DecimalNumber.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

namespace {

// The writing statements and transaction ends of the log, each as its first word.
std::vector<std::string> writeStatements(const StatementLog& statements)
{
    // COMMIT and ROLLBACK come from a TransactionEndsInLog that is alive during the save; a test
    // without one should compare the writing statements alone.
    std::vector<std::string> heads;
    for (const auto& line : statements.log.lines)
        for (const char* head : {"DELETE", "INSERT", "UPDATE", "COMMIT", "ROLLBACK"})
            if (line.starts_with(head))
                heads.emplace_back(head);
    return heads;
}

// Writes the transaction ends the channel announces into the statement log, where they happen.
class TransactionEndsInLog {
public:
    // The callbacks keep a reference to the log, so the log has to outlive this object. The tests
    // declare the log first, which makes it the last of the two to be destroyed.
    TransactionEndsInLog(StatementLog& statements, OVDatabaseChannel& channel)
    {
        for (const auto& [name, line] : {std::pair {&OVTransactionDidCommit, "COMMIT"}, std::pair {&OVTransactionDidRollback, "ROLLBACK"}})
            tokens_.push_back(NotificationCenter::defaultCenter().observe(
                name, &channel, [&statements, line](Notification&) { statements.log.lines.emplace_back(line); }));
    }

private:
    // One token for the commit and one for the rollback; the observing lasts as long as they are
    // held.
    std::vector<ObserverToken> tokens_;
};

// The user infos of the notifications of that name from the context, while it lives.
class PostedNotifications {
public:
    // The callback keeps the address of this object, so it must stay where it was constructed. The
    // list is declared before the token: it exists before the first notification can arrive, and
    // the token is destroyed ahead of it.
    PostedNotifications(const char* name, OVEditingContext& context)
        : token_(NotificationCenter::defaultCenter().observe(text(name).get(), &context,
              [this](Notification& notification) { userInfos.push_back(notification.userInfo()); }))
    {
    }
    std::vector<Ref<Dictionary>> userInfos;

private:
    ObserverToken token_;
};

// A missing user info or a missing list also counts as not containing the object. An EXPECT_FALSE
// therefore means something only beside an EXPECT_TRUE on the same list, as the tests pair them.
bool containsIdentity(const Dictionary* userInfo, OVObject& object, const char* list = "objectIDs")
{
    auto* objectIDs = userInfo ? as<Array>(userInfo->objectForKey(*text(list))) : nullptr;
    return objectIDs && objectIDs->containsObject(object.objectID());
}

} // namespace

// A second client is played in two ways: by secondContext(), when its objects and snapshots
// matter, or by runSQL(), when a changed row is enough. Either way the result is judged by the
// rows in the file, not by what a context holds in memory.
class DatabaseSavingTest : public DatabaseContextTest {
protected:
    // A second context on the same file, logged on like the first.
    Ref<OVDatabaseEditingContext> secondContext()
    {
        // A model of its own for the second context; the connection values copied from the first
        // model are what make both work on one file.
        auto other = shopModel();
        other->setValuesFromConnectionDic(*model->connectionDictionary());
        auto context = make<OVDatabaseEditingContext>();
        // An ASSERT cannot be used in a function that returns a value, so a failed logon is
        // recorded here and the context is returned all the same.
        EXPECT_TRUE(context->initWithModel(other.get(), true, false));
        context->setAccessMode(0);
        endOfEvent();
        // Holds the model for the rest of the test, since the local reference ends with this
        // function. The caller has to shut the context down itself.
        secondModels.push_back(other);
        return context;
    }

    // Takes the context as a parameter so that the same key can be looked up in both, each giving
    // its own object. The result is null unless exactly one object is found.
    static Ref<OVObject> articleIn(OVDatabaseEditingContext& in, int key)
    {
        auto specification = OVFetchSpecification::fetchSpecificationWithEntityName(text("Test_Article").get(), keyEquals("id", Number::numberWithInt(key)), nullptr);
        auto found = in.objectsWithFetchSpecification(*specification, true, 1);
        return found && found->count() == 1 ? Ref<OVObject>(static_cast<OVObject*>(found->objectAtIndex(0))) : nullptr;
    }

    // The stored articles show up here as "Article " and their key, with the key modulo 3 as
    // stock: 4 gives {"4", "Article 4", "1"}. A column without a value reads as "NULL".
    std::vector<std::vector<std::string>> articleRows() const { return rowsInFile(*file, "SELECT ID, NAME, STOCK FROM TEST_ARTICLE ORDER BY ID"); }

    std::vector<Ref<OVModel>> secondModels;
};

TEST_F(DatabaseSavingTest, DeletesRunBeforeInsertsAndInsertsBeforeUpdatesThenTheCommit)
{
    storeArticles({1, 2, 3});
    auto updated = articleIn(*context, 2);
    auto deleted = articleIn(*context, 3);
    ASSERT_TRUE(updated && deleted);
    // The changes are made in the order insert, update, delete, so the order DELETE, INSERT,
    // UPDATE found in the log has to come from the save.
    auto inserted = newArticle();
    inserted->takeValueForKey(text("New").get(), text("name").get());
    updated->takeValueForKey(text("Renamed").get(), text("name").get());
    ASSERT_TRUE(context->deleteObject(*deleted));

    PostedNotifications didSave("OVEditingContextDidSaveChangesNotification", *context);
    StatementLog statements;
    TransactionEndsInLog ends(statements, *context->masterChannel());
    context->saveChanges();

    EXPECT_EQ(writeStatements(statements), (std::vector<std::string> {"DELETE", "INSERT", "UPDATE", "COMMIT"}));
    // Read after the save, which may draw another key for an inserted object than the one it was
    // given at first.
    const long long newKey = as<Number>(inserted->primaryKey())->longLongValue();
    EXPECT_EQ(articleRows(), (std::vector<std::vector<std::string>> {{"1", "Article 1", "1"}, {"2", "Renamed", "2"}, {std::to_string(newKey), "New", "NULL"}}));
    ASSERT_EQ(didSave.userInfos.size(), 1u);
    EXPECT_TRUE(containsIdentity(didSave.userInfos[0].get(), *inserted));
    EXPECT_TRUE(containsIdentity(didSave.userInfos[0].get(), *updated));
    EXPECT_FALSE(containsIdentity(didSave.userInfos[0].get(), *deleted)) << "deleted objects are not listed";
    EXPECT_TRUE(containsIdentity(didSave.userInfos[0].get(), *deleted, "deletedObjectIDs"));
    EXPECT_FALSE(containsIdentity(didSave.userInfos[0].get(), *updated, "deletedObjectIDs"));
    EXPECT_FALSE(context->hasChanges());
    EXPECT_EQ(deleted->editingContext(), nullptr);
    EXPECT_EQ(articleIn(*context, static_cast<int>(newKey)), inserted) << "the inserted object is registered";
}

TEST_F(DatabaseSavingTest, OnlyTheRecordedColumnsAreWrittenAndNothingIsLeftToSaveAfterwards)
{
    storeArticles({1});
    auto article = articleIn(*context, 1);
    article->takeValueForKey(Number::numberWithInt(9).get(), text("stock").get());
    StatementLog statements;
    context->saveChanges();
    // Stops the test when there is no UPDATE at all; the loop below would otherwise pass without
    // having checked a line.
    ASSERT_EQ(statements.countBeginningWith("UPDATE"), 1u);
    for (const auto& line : statements.log.lines) {
        if (line.starts_with("UPDATE")) {
            EXPECT_EQ(line.find("NAME"), std::string::npos) << line;
        }
    }
    statements.clear();
    context->saveChanges();
    EXPECT_EQ(writeStatements(statements), std::vector<std::string> {}) << "a save without changes writes nothing";
}

// Blobs are bound in place while their statement runs: every row of a save spanning two multi-row
// INSERTs, and an UPDATE whose new value only the object holds, lands in the file byte for byte.
TEST_F(DatabaseSavingTest, DataIsStoredByteForByteInEveryRowOfTheSave)
{
    // A fixed start gives the same bytes in every run, so a failure can be repeated. The
    // multiplication wraps around, which is defined for unsigned numbers, and the shift by 16
    // skips the low bits, which repeat after short periods in this kind of generator.
    uint32_t seed = 12345;
    const auto pictureOf = [&seed](size_t length) {
        std::vector<uint8_t> bytes(length);
        for (uint8_t& byte : bytes)
            byte = static_cast<uint8_t>((seed = seed * 1103515245u + 12345u) >> 16);
        return Data::withBytes(std::move(bytes));
    };
    // Lower case digits, to match lower(hex(...)) in the query: the byte 175 gives digits[10] and
    // digits[15], so "af".
    const auto hexOf = [](const Data& data) {
        static constexpr char digits[] = "0123456789abcdef";
        std::string hex;
        for (uint8_t byte : data.span())
            hex += {digits[byte >> 4], digits[byte & 15]};
        return hex;
    };
    // From a single byte to more than 64 KB. The index modulo 5 picks the length, so neighbouring
    // rows differ in length and 70 articles use each length 14 times.
    constexpr size_t lengths[] = {1, 3, 255, 4096, 70001};
    std::vector<Ref<OVObject>> articles;
    std::vector<std::vector<std::string>> expected;
    for (int index = 0; index < 70; ++index) {
        // The leading zero makes the order by name equal to the order of creation, which the
        // expected rows follow. Without it "P10" would sort before "P2".
        const std::string name = (index < 10 ? "P0" : "P") + std::to_string(index);
        articles.push_back(newArticle());
        articles.back()->takeValueForKey(text(name.c_str()).get(), text("name").get());
        Ref<Data> picture = pictureOf(lengths[index % 5]);
        articles.back()->takeValueForKey(picture.get(), text("picture").get());
        expected.push_back({name, hexOf(*picture)});
    }
    const auto storedPictures = [this] { return rowsInFile(*file, "SELECT NAME, lower(hex(PICTURE)) FROM TEST_ARTICLE ORDER BY NAME"); };
    context->saveChanges();
    EXPECT_EQ(storedPictures(), expected) << "inserted";

    // Every third article, 24 of the 70, gets new data. The offset of 2 picks another length than
    // before: article 0 goes from 1 byte to 255, article 3 from 4096 back to 1.
    for (size_t index = 0; index < articles.size(); index += 3) {
        Ref<Data> picture = pictureOf(lengths[(index + 2) % 5]);
        expected[index][1] = hexOf(*picture);
        articles[index]->takeValueForKey(picture.get(), text("picture").get());
    }
    context->saveChanges();
    EXPECT_FALSE(context->hasChanges());
    EXPECT_EQ(storedPictures(), expected) << "updated";
}

// The commit resets only the objects changed or inserted in its transaction: each starts the next
// transaction without a snapshot, and its next change compares with what the save wrote.
TEST_F(DatabaseSavingTest, EveryObjectOfASaveStartsTheNextChangesFromTheSavedValues)
{
    storeArticles({1, 2});
    auto changed = articleIn(*context, 1);
    auto untouched = articleIn(*context, 2);
    ASSERT_TRUE(changed && untouched);
    changed->takeValueForKey(text("First").get(), text("name").get());
    auto inserted = newArticle();
    inserted->takeValueForKey(text("New").get(), text("name").get());
    context->saveChanges();
    for (OVObject* object : {changed.get(), inserted.get(), untouched.get()})
        EXPECT_FALSE(object->snapshotDic()) << descriptionOf(object)->utf8();

    changed->takeValueForKey(text("Second").get(), text("name").get());
    inserted->takeValueForKey(text("Newer").get(), text("name").get());
    // The snapshot belongs to the change just made and holds the value before it. It has to say
    // "First", which the save wrote, and not "Article 1", which the object was fetched with.
    const Ref<Dictionary> changedSnapshot = changed->snapshotDic();
    const Ref<Dictionary> insertedSnapshot = inserted->snapshotDic();
    ASSERT_TRUE(changedSnapshot && insertedSnapshot) << "a saved insert takes a snapshot like any saved object";
    EXPECT_EQ(descriptionOf(changedSnapshot->objectForKey("name"))->utf8(), "First");
    EXPECT_EQ(descriptionOf(insertedSnapshot->objectForKey("name"))->utf8(), "New");
    context->saveChanges();
    const auto newKey = std::to_string(as<Number>(inserted->primaryKey())->longLongValue());
    EXPECT_EQ(articleRows(), (std::vector<std::vector<std::string>> {{"1", "Second", "1"}, {"2", "Article 2", "2"}, {newKey, "Newer", "NULL"}}));
}

TEST_F(DatabaseSavingTest, AnOlderSnapshotOfAChangedColumnIsAConflictAndWritesNothing)
{
    storeArticles({1});
    auto second = secondContext();
    auto mine = articleIn(*context, 1);
    // Both contexts read the row before either saves, which gives the second one the old name
    // "Article 1" to compare with. Fetched after the first save, it would see "Mine" and there
    // would be no conflict.
    auto theirs = articleIn(*second, 1);
    endOfEvent();
    mine->takeValueForKey(text("Mine").get(), text("name").get());
    context->saveChanges();

    theirs->takeValueForKey(text("Theirs").get(), text("name").get());
    StatementLog statements;
    try {
        second->saveChanges();
        ADD_FAILURE() << "the save of an older snapshot succeeded";
    } catch (const SQLException& conflict) {
        const std::string reason = conflict.reason().utf8();
        EXPECT_NE(reason.find("Another user changed the data meanwhile"), std::string::npos) << reason;
        // snapValue is what the second context had read, databaseValue what the row holds now.
        EXPECT_NE(reason.find("propertyName name snapValue Article 1 databaseValue Mine"), std::string::npos) << reason;
    }
    // The conflict is found before the first UPDATE is sent, so there is no written row to take
    // back.
    EXPECT_EQ(statements.countBeginningWith("UPDATE"), 0u);
    EXPECT_EQ(articleRows(), (std::vector<std::vector<std::string>> {{"1", "Mine", "1"}}));
    EXPECT_FALSE(second->hasChanges()) << "the conflict discards the unsaved work";
    // The object shows the other client's value, neither its own change nor its old snapshot. The
    // array around the value is there for textsOf(), which takes a list.
    EXPECT_EQ(textsOf(Array::withElements({theirs->valueForKey(*text("name"))}).get()), std::vector<std::string> {"Mine"});
    second->shutdown();
}

TEST_F(DatabaseSavingTest, ARowDeletedMeanwhileIsAConflict)
{
    storeArticles({1, 2});
    auto second = secondContext();
    auto theirs = articleIn(*second, 1);
    auto untouched = articleIn(*second, 2);
    endOfEvent();
    runSQL(*file, "DELETE FROM TEST_ARTICLE WHERE ID = 1;");

    theirs->takeValueForKey(text("Theirs").get(), text("name").get());
    // This row has no conflict of its own; it is changed to show that one lost row stops the whole
    // save.
    untouched->takeValueForKey(text("Also").get(), text("name").get());
    try {
        second->saveChanges();
        ADD_FAILURE() << "the change of a deleted row was saved";
    } catch (const SQLException& conflict) {
        EXPECT_NE(std::string(conflict.reason().utf8()).find("no longer exists"), std::string::npos) << conflict.reason().utf8();
    }
    EXPECT_EQ(articleRows(), (std::vector<std::vector<std::string>> {{"2", "Article 2", "2"}})) << "the other change was not written either";
    second->shutdown();
}

// The conflict check keeps its SELECT from save to save (per entity and number of rows) and binds
// each save's keys anew: a later save of as many other objects reads their rows, not the earlier.
TEST_F(DatabaseSavingTest, EachSaveChecksTheRowsOfItsOwnObjects)
{
    storeArticles({1, 2, 3, 4});
    std::vector<Ref<OVObject>> articles;
    for (int key : {1, 2, 3, 4})
        articles.push_back(articleIn(*context, key));
    ASSERT_TRUE(std::all_of(articles.begin(), articles.end(), [](const Ref<OVObject>& article) { return bool(article); }));
    endOfEvent();
    // The index counts from 0 and the keys from 1, so rename(3, ...) changes the article with key
    // 4.
    const auto rename = [&](size_t index, const char* name) { articles[index]->takeValueForKey(text(name).get(), text("name").get()); };
    rename(0, "One");
    rename(1, "Two");
    context->saveChanges();
    // Again two objects of the same entity, so this save can use the kept SELECT of the first one.
    // With the keys 1 and 2 still bound, the rows 3 and 4 would be missing from its result.
    rename(2, "Three");
    rename(3, "Four");
    EXPECT_NO_THROW(context->saveChanges()) << "the rows of the second save were not found";
    endOfEvent();

    runSQL(*file, "UPDATE TEST_ARTICLE SET NAME = 'Theirs' WHERE ID = 4;");
    // Article 2 was not touched by the other client, yet it has to keep the name "Two", because
    // the conflict on article 4 refuses the save as a whole.
    rename(1, "Mine");
    rename(3, "Mine");
    try {
        context->saveChanges();
        ADD_FAILURE() << "the save wrote over another client's change";
    } catch (const SQLException& conflict) {
        const std::string reason = conflict.reason().utf8();
        EXPECT_NE(reason.find("snapValue Four databaseValue Theirs"), std::string::npos) << reason;
    }
    EXPECT_EQ(articleRows(), (std::vector<std::vector<std::string>> {{"1", "One", "1"}, {"2", "Two", "2"}, {"3", "Three", "0"}, {"4", "Theirs", "1"}}));
}

TEST_F(DatabaseSavingTest, TwoContextsChangingDifferentColumnsOfOneRowBothSucceed)
{
    storeArticles({1});
    auto second = secondContext();
    auto mine = articleIn(*context, 1);
    auto theirs = articleIn(*second, 1);
    endOfEvent();
    mine->takeValueForKey(text("Mine").get(), text("name").get());
    // Made before the first context saves, so the second one still has the old name in memory. As
    // its save writes STOCK alone, that old name neither conflicts nor overwrites "Mine".
    theirs->takeValueForKey(Number::numberWithInt(7).get(), text("stock").get());
    context->saveChanges();
    EXPECT_NO_THROW(second->saveChanges());
    EXPECT_EQ(articleRows(), (std::vector<std::vector<std::string>> {{"1", "Mine", "7"}}));
    second->shutdown();
}

// The check reads each written column back in its stored form and compares it as the snapshot
// holds it: another client's value is a conflict in every type, also from and to NULL, while a
// column that client left alone takes the change.
TEST_F(DatabaseSavingTest, AnotherClientsValueInAWrittenColumnIsAConflictInEveryType)
{
    // Steps of whole days, so that the values differ even where a column keeps no more than the
    // day.
    const auto day = [](int offset) { return Date::dateWithTimeIntervalSince1970(1'700'000'000.0 + offset * 86'400.0); };
    const auto money = [](const char* amount) { return DecimalNumber::decimalNumberWithString(*text(amount)); };
    // before is stored and read by both contexts, theirs is saved by the first one meanwhile, and
    // mine is what the second then tries to save over it.
    struct Case {
        const char* key;
        Ref<Object> before;
        Ref<Object> theirs;
        Ref<Object> mine;
    };
    // The values are close on purpose: one letter, one cent, one second, or the last digit of a
    // number beyond 32 bits. A comparison that rounds or shortens would take such a pair as equal
    // and let the save through. NULL occurs once as the other client's value and once as the value
    // before it.
    const Case cases[] = {
        {"name", text("O'Brien"), text("O'Brian"), text("Mine")},
        {"name", text("Article"), Null::null(), text("Mine")},
        {"stock", Null::null(), Number::numberWithInt(5), Number::numberWithInt(6)},
        {"stock", Number::numberWithLongLong(5'000'000'000LL), Number::numberWithLongLong(5'000'000'001LL), Number::numberWithInt(1)},
        {"weight", Number::numberWithDouble(1.5), Number::numberWithDouble(2.5), Number::numberWithDouble(3.5)},
        {"price", money("12.50"), money("12.51"), money("13")},
        {"delivered", day(0), day(1), day(2)},
        {"changed", Date::dateWithTimeIntervalSince1970(1'700'000'000.0), Date::dateWithTimeIntervalSince1970(1'700'000'001.0), day(3)},
    };
    int key = 0;
    for (const auto& [name, before, theirs, mine] : cases) {
        // Each case runs twice, with the other client changing the same column and then CODE
        // instead. Every round stores a row with a new key, 16 in all, so no round meets the
        // values of another.
        for (const bool sameColumn : {true, false}) {
            SCOPED_TRACE(std::string(name) + (sameColumn ? ", the same column" : ", another column"));
            storeArticles({++key});
            auto first = articleIn(*context, key);
            ASSERT_TRUE(first);
            first->takeValueForKey(before.get(), *text(name));
            context->saveChanges();
            // Created once the starting value is in the file and before the first context changes
            // it again, so the second one reads exactly the value that is about to grow old.
            auto second = secondContext();
            auto stale = articleIn(*second, key);
            ASSERT_TRUE(stale);
            endOfEvent();
            if (sameColumn)
                first->takeValueForKey(theirs.get(), *text(name));
            else
                first->takeValueForKey(text("Changed").get(), text("code").get());
            context->saveChanges();

            stale->takeValueForKey(mine.get(), *text(name));
            try {
                second->saveChanges();
                // Reached when the save went through, which is right for the other column alone;
                // the catch block checks the opposite. Together they cover both outcomes in both
                // rounds.
                EXPECT_FALSE(sameColumn) << "the save over another client's value succeeded";
            } catch (const SQLException& conflict) {
                EXPECT_TRUE(sameColumn) << conflict.reason().utf8();
                EXPECT_NE(std::string(conflict.reason().utf8()).find(std::string("propertyName ") + name + " "), std::string::npos) << conflict.reason().utf8();
            }
            // The row holds the value of the save that won, as the object that saved it holds it.
            const Ref<Object> expected = (sameColumn ? first : stale)->valueForKey(*text(name));
            // The expected value is taken before this, from the object in memory. After the
            // refetch the stored value comes from the file, so the two sides of the comparison are
            // independent.
            context->refetch();
            auto stored = articleIn(*context, key);
            ASSERT_TRUE(stored);
            EXPECT_TRUE(OVObject::leftValueIdenticaltoRightValue(stored->valueForKey(*text(name)).get(), expected.get(),
                article->findAttributeNamed(*text(name)).get()));
            second->shutdown();
            endOfEvent();
        }
    }
}

// Rows still holding what the objects read are recognised without decoding them: the one row of
// many that another connection changed in a written column is still found, by its own values, and
// a change there in a column the save does not write is not a conflict.
TEST_F(DatabaseSavingTest, AmongManyUnchangedRowsTheRowAnotherConnectionChangedIsFound)
{
    for (const bool writtenColumn : {true, false}) {
        SCOPED_TRACE(writtenColumn ? "a written column" : "a column the save does not write");
        storeArticles({1, 2, 3, 4, 5, 6});
        auto second = secondContext();
        std::vector<Ref<OVObject>> articles;
        for (int key = 1; key <= 6; ++key)
            articles.push_back(articleIn(*second, key));
        ASSERT_TRUE(std::all_of(articles.begin(), articles.end(), [](const auto& each) { return each != nullptr; }));
        endOfEvent();
        runSQL(*file, writtenColumn ? "UPDATE TEST_ARTICLE SET STOCK = 40 WHERE ID = 4;" : "UPDATE TEST_ARTICLE SET NAME = 'Theirs' WHERE ID = 4;");

        // All six objects write STOCK, so all six rows take part in the check of the save, while
        // the other connection has changed just the row 4.
        for (const auto& each : articles)
            each->takeValueForKey(Number::numberWithInt(70).get(), text("stock").get());
        // Asked alone, a changed object compares every column of its snapshot with its row.
        Ref<String> failure;
        // Article 4 fails this question in both rounds, also where only NAME differs. The save
        // below is narrower: it looks at the columns it writes and goes through in the second
        // round.
        EXPECT_TRUE(articles[3]->causesLockingFailureWithMessage(&failure));
        EXPECT_FALSE(articles[2]->causesLockingFailureWithMessage(&failure)) << (failure ? failure->utf8() : std::string());
        try {
            second->saveChanges();
            EXPECT_FALSE(writtenColumn) << "the save over another connection's value succeeded";
            EXPECT_EQ(articleRows(), (std::vector<std::vector<std::string>> {{"1", "Article 1", "70"}, {"2", "Article 2", "70"},
                                         {"3", "Article 3", "70"}, {"4", "Theirs", "70"}, {"5", "Article 5", "70"}, {"6", "Article 6", "70"}}));
        } catch (const SQLException& conflict) {
            EXPECT_TRUE(writtenColumn) << conflict.reason().utf8();
            // 1 is the stock that article 4 was stored with, 4 modulo 3, and 40 the one set by the
            // other connection. The message thus belongs to the row 4 and not to one of its
            // neighbours.
            EXPECT_NE(std::string(conflict.reason().utf8()).find("propertyName stock snapValue 1 databaseValue 40"), std::string::npos)
                << conflict.reason().utf8();
            EXPECT_EQ(articleRows(), (std::vector<std::vector<std::string>> {{"1", "Article 1", "1"}, {"2", "Article 2", "2"},
                                         {"3", "Article 3", "0"}, {"4", "Article 4", "40"}, {"5", "Article 5", "2"}, {"6", "Article 6", "0"}}));
        }
        second->shutdown();
        // Both rounds store the keys 1 to 6, so the rows have to go before the next one begins.
        runSQL(*file, "DELETE FROM TEST_ARTICLE;");
        endOfEvent();
    }
}

TEST_F(DatabaseSavingTest, ASaveFailingMidwayChangesNothingAndCanBeRetried)
{
    storeArticles({1, 2, 3});
    // The database refuses the update of the save, after its DELETE and INSERT ran.
    runSQL(*file, "CREATE TRIGGER REFUSE BEFORE UPDATE ON TEST_ARTICLE WHEN NEW.NAME = 'Renamed' BEGIN SELECT RAISE(ABORT, 'refused'); END;");
    auto updated = articleIn(*context, 2);
    auto deleted = articleIn(*context, 3);
    auto inserted = newArticle();
    inserted->takeValueForKey(text("New").get(), text("name").get());
    updated->takeValueForKey(text("Renamed").get(), text("name").get());
    ASSERT_TRUE(context->deleteObject(*deleted));
    // The changes above are still in memory, so these are the untouched rows that the failed save
    // has to leave behind.
    const auto before = articleRows();

    StatementLog statements;
    TransactionEndsInLog ends(statements, *context->masterChannel());
    PostedNotifications didSave("OVEditingContextDidSaveChangesNotification", *context);
    PostedNotifications didFail("OVEditingContextDidFailToSaveChangesNotification", *context);
    EXPECT_THROW(context->saveChanges(), SQLException);
    // RAISE(ABORT) ends the refused UPDATE but leaves the transaction open. The DELETE and the
    // INSERT before it therefore vanish through the ROLLBACK of the save and not by themselves.
    EXPECT_EQ(writeStatements(statements), (std::vector<std::string> {"DELETE", "INSERT", "UPDATE", "ROLLBACK"}));
    EXPECT_EQ(didFail.userInfos.size(), 1u);
    EXPECT_TRUE(didSave.userInfos.empty());
    EXPECT_EQ(articleRows(), before);
    // The insertion, the change and the deletion are all still pending after the rollback, which
    // is what lets the second save run without repeating any of them.
    EXPECT_TRUE(context->isInsertedObject(*inserted));
    EXPECT_TRUE(context->isUpdatedObject(*updated));
    EXPECT_TRUE(context->hasDeletedObjects());

    endOfEvent();
    runSQL(*file, "DROP TRIGGER REFUSE;");
    context->saveChanges();
    // The observers live across both saves, so the count of 1 is the failure from before; the
    // retry adds none.
    EXPECT_EQ(didFail.userInfos.size(), 1u);
    ASSERT_EQ(didSave.userInfos.size(), 1u);
    EXPECT_TRUE(containsIdentity(didSave.userInfos[0].get(), *deleted, "deletedObjectIDs")) << "the retried deletion committed";
    const long long newKey = as<Number>(inserted->primaryKey())->longLongValue();
    EXPECT_EQ(articleRows(), (std::vector<std::vector<std::string>> {{"1", "Article 1", "1"}, {"2", "Renamed", "2"}, {std::to_string(newKey), "New", "NULL"}}));
    EXPECT_FALSE(context->hasChanges());
}

// The context may let go of a changed object before the save (its row gone, or simply removed):
// the save writes the other changes and lists only what it saved.
TEST_F(DatabaseSavingTest, AChangedObjectTheContextLetGoOfIsSkippedAndTheOtherChangesAreSaved)
{
    struct Case {
        const char* name;
        int forgottenKey;
        bool rowDeletedElsewhere;
        std::vector<std::vector<std::string>> rows;
    };
    // In the first case the row 1 is gone and the pair 1 and 2 leaves one row. In the second the
    // row 3 stays in the file with its old name, because the change was dropped together with the
    // object, and the row 4 is renamed.
    const std::vector<Case> cases {
        {"row deleted elsewhere", 1, true, {{"2", "Renamed", "2"}}},
        {"row still stored", 3, false, {{"3", "Article 3", "0"}, {"4", "Renamed", "1"}}},
    };
    storeArticles({1, 2, 3, 4});
    for (const auto& each : cases) {
        SCOPED_TRACE(each.name);
        const int keptKey = each.forgottenKey + 1;
        auto forgotten = articleIn(*context, each.forgottenKey);
        auto kept = articleIn(*context, keptKey);
        ASSERT_TRUE(forgotten && kept);
        forgotten->takeValueForKey(text("Forgotten").get(), text("name").get());
        kept->takeValueForKey(text("Renamed").get(), text("name").get());
        if (each.rowDeletedElsewhere)
            runSQL(*file, "DELETE FROM TEST_ARTICLE WHERE ID = " + std::to_string(each.forgottenKey) + ";");
        // Comes after the change of the name, so the context has already recorded a change for an
        // object it then no longer holds when the save runs.
        context->removeObjectForObjectID(*forgotten->objectID());
        auto inserted = newArticle();
        inserted->takeValueForKey(text("New").get(), text("name").get());

        // Created anew in each round, so the single notification expected below is that of this
        // round's save.
        PostedNotifications didSave("OVEditingContextDidSaveChangesNotification", *context);
        ASSERT_NO_THROW(context->saveChanges());
        const std::string newKey = std::to_string(as<Number>(inserted->primaryKey())->longLongValue());
        const std::string bothRows = "SELECT ID, NAME, STOCK FROM TEST_ARTICLE WHERE ID IN (" + std::to_string(each.forgottenKey) + ", "
            + std::to_string(keptKey) + ") ORDER BY ID";
        EXPECT_EQ(rowsInFile(*file, bothRows.c_str()), each.rows);
        EXPECT_EQ(rowsInFile(*file, ("SELECT NAME FROM TEST_ARTICLE WHERE ID = " + newKey).c_str()), (std::vector<std::vector<std::string>> {{"New"}}));
        EXPECT_FALSE(context->hasChanges());
        ASSERT_EQ(didSave.userInfos.size(), 1u);
        EXPECT_TRUE(containsIdentity(didSave.userInfos[0].get(), *kept));
        EXPECT_TRUE(containsIdentity(didSave.userInfos[0].get(), *inserted));
        EXPECT_FALSE(containsIdentity(didSave.userInfos[0].get(), *forgotten));
    }
}

TEST_F(DatabaseSavingTest, AnInsertedObjectDeletedBeforeTheSaveWritesNothing)
{
    auto inserted = newArticle();
    // The row was never stored, so the deletion cancels the insertion: neither an INSERT nor a
    // DELETE remains for the save.
    ASSERT_TRUE(context->deleteObject(*inserted));
    EXPECT_FALSE(context->hasChanges());
    StatementLog statements;
    context->saveChanges();
    EXPECT_EQ(writeStatements(statements), std::vector<std::string> {});
    EXPECT_TRUE(articleRows().empty());
}

TEST_F(DatabaseSavingTest, ChangesOfSavedObjectsAreRecordedByKeyAndThoseOfInsertedObjectsAreNot)
{
    storeArticles({1});
    auto saved = articleIn(*context, 1);
    saved->takeValueForKey(Number::numberWithInt(5).get(), text("stock").get());
    EXPECT_EQ(textsOf(context->updatedKeysForObject(*saved).get()), std::vector<std::string> {"stock"});
    EXPECT_TRUE(context->propertyHasBeenModifiedSinceLastSave(*text("stock"), *saved));
    // Takes the key out of the recorded changes without removing the object from the updated ones,
    // so isUpdatedObject() alone does not tell whether there is a column to write.
    context->objectRevertChange(*saved, *text("stock"));
    EXPECT_FALSE(context->propertyHasBeenModifiedSinceLastSave(*text("stock"), *saved));
    EXPECT_TRUE(context->isUpdatedObject(*saved)) << "the entry stays, with nothing to write";

    auto inserted = newArticle();
    inserted->takeValueForKey(text("New").get(), text("name").get());
    EXPECT_FALSE(context->isUpdatedObject(*inserted)) << "the INSERT writes the whole object";
}

// Other clients of the file: keys, the write lock, the disk.

TEST_F(DatabaseSavingTest, TwoContextsOnOneFileNeverDrawTheSameKey)
{
    storeArticles({41});
    auto second = secondContext();
    auto mine = newArticle();
    // The entity comes from the model of the second context, not from the fixture's own one, which
    // belongs to the first context.
    auto theirs = second->createObjectForEntity(second->model()->entityNamed(*text("Test_Article")).get());
    ASSERT_TRUE(second->insertObject(*theirs));
    EXPECT_NE(as<Number>(mine->primaryKey())->longLongValue(), as<Number>(theirs->primaryKey())->longLongValue());

    theirs->takeValueForKey(text("Theirs").get(), text("name").get());
    mine->takeValueForKey(text("Mine").get(), text("name").get());
    // The second context saves first although its key was drawn last, so the keys have to be
    // distinct from the moment they are drawn and not merely through the order of the saves.
    EXPECT_NO_THROW(second->saveChanges());
    EXPECT_NO_THROW(context->saveChanges());
    EXPECT_EQ(rowsInFile(*file, "SELECT NAME FROM TEST_ARTICLE ORDER BY NAME"),
        (std::vector<std::vector<std::string>> {{"Article 41"}, {"Mine"}, {"Theirs"}}));
    second->shutdown();
}

TEST_F(DatabaseSavingTest, AKeyAnotherWriterTookIsDrawnAgainAtTheSave)
{
    auto inserted = newArticle();
    inserted->takeValueForKey(text("Mine").get(), text("name").get());
    auto itsLine = context->createObjectForEntity(line.get());
    ASSERT_TRUE(context->insertObject(*itsLine));
    // The line refers to the article while it still has its first key. When the save draws another
    // one, the ARTICLEID written for the line has to change with it.
    ASSERT_TRUE(itsLine->takeValueForKey(inserted.get(), text("article").get()));
    const long long taken = as<Number>(inserted->primaryKey())->longLongValue();
    // Taken after the context drew the key and before it saves, which is the moment the save has
    // to be prepared for.
    runSQL(*file, "INSERT INTO TEST_ARTICLE (ID, NAME) VALUES (" + std::to_string(taken) + ", 'Theirs')");

    EXPECT_NO_THROW(context->saveChanges());
    const long long drawn = as<Number>(inserted->primaryKey())->longLongValue();
    EXPECT_NE(drawn, taken);
    // The rows are sorted by ID, so this order also expects the newly drawn key to be greater than
    // the taken one.
    EXPECT_EQ(articleRows(), (std::vector<std::vector<std::string>> {{std::to_string(taken), "Theirs", "NULL"}, {std::to_string(drawn), "Mine", "NULL"}}));
    EXPECT_EQ(rowsInFile(*file, "SELECT ARTICLEID FROM TEST_LINE"), (std::vector<std::vector<std::string>> {{std::to_string(drawn)}}))
        << "the line follows its article";
    EXPECT_EQ(articleIn(*context, static_cast<int>(drawn)), inserted);
    EXPECT_FALSE(context->hasChanges());
}

// The new keys are checked by range where they lie close together and by list where they are
// spread out; either way only a key of the save's own that another writer took is drawn again, not
// one whose neighbour in the range another writer holds.
TEST_F(DatabaseSavingTest, OnlyTheNewKeysAnotherWriterTookAreDrawnAgainWhetherCloseTogetherOrSpreadOut)
{
    for (const int keptEvery : {1, 3}) {
        SCOPED_TRACE(keptEvery);
        const std::string mine = "Mine " + std::to_string(keptEvery);
        std::vector<Ref<OVObject>> kept;
        std::vector<long long> keys;
        std::vector<long long> left;
        // With 1 the article at count 14 is dropped, which keeps 29 with one gap. With 3 those at
        // 0, 3, 6 up to 27 are kept, 10 in all, and 20 are dropped.
        for (int count = 0; count < 30; ++count) {
            auto article = newArticle();
            const long long key = as<Number>(article->primaryKey())->longLongValue();
            // A dense run loses one key in its middle, a spread-out one all but every third.
            if (keptEvery == 1 ? count == 14 : count % keptEvery != 0) {
                // Deleting an unsaved article leaves its key unused by the save, so another writer
                // can hold that key without being in the way.
                ASSERT_TRUE(context->deleteObject(*article));
                left.push_back(key);
                continue;
            }
            article->takeValueForKey(String::withUTF8(mine).get(), text("name").get());
            kept.push_back(article);
            keys.push_back(key);
        }
        // The sixth kept article loses its key to the other writer, who also takes one the save
        // has given up. The second must not cause any new key, although it belongs to the same
        // stretch of keys.
        const long long taken = keys[5];
        runSQL(*file, "INSERT INTO TEST_ARTICLE (ID, NAME) VALUES (" + std::to_string(taken) + ", 'Theirs'), (" + std::to_string(left.front())
                + ", 'Theirs')");

        EXPECT_NO_THROW(context->saveChanges());
        for (size_t index = 0; index < kept.size(); ++index) {
            const long long now = as<Number>(kept[index]->primaryKey())->longLongValue();
            if (keys[index] == taken) {
                // The replacement may not be a key from this save either, or two of its rows would
                // collide.
                EXPECT_EQ(std::find(keys.begin(), keys.end(), now), keys.end()) << "the taken key is drawn again";
            } else {
                EXPECT_EQ(now, keys[index]);
            }
        }
        // Both rounds write into the same file, so the name carries the round: 29 rows are counted
        // for "Mine 1" and 10 for "Mine 3".
        const std::string countMine = "SELECT COUNT(*) FROM TEST_ARTICLE WHERE NAME = '" + mine + "'";
        EXPECT_EQ(rowsInFile(*file, countMine.c_str()), (std::vector<std::vector<std::string>> {{std::to_string(kept.size())}}));
        const std::string theirs = "SELECT NAME FROM TEST_ARTICLE WHERE ID IN (" + std::to_string(taken) + ", " + std::to_string(left.front()) + ")";
        EXPECT_EQ(rowsInFile(*file, theirs.c_str()), (std::vector<std::vector<std::string>> {{"Theirs"}, {"Theirs"}}));
    }
}

TEST_F(DatabaseSavingTest, ASaveWaitsForAnotherWritersLockInsteadOfFailing)
{
    storeArticles({1});
    auto changed = articleIn(*context, 1);
    changed->takeValueForKey(text("Mine").get(), text("name").get());
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(file->utf8().c_str(), &other), SQLITE_OK);
    // This connection waits as well, up to ten seconds, should its own statements meet a lock.
    sqlite3_busy_timeout(other, 10000);
    // IMMEDIATE takes the write lock at the start of the transaction, so it is surely held before
    // the save begins.
    ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE; INSERT INTO TEST_ARTICLE (ID, NAME) VALUES (2, 'Theirs');", nullptr, nullptr, nullptr), SQLITE_OK);
    // Starts as an error so that a commit that did not happen cannot pass for one. The thread
    // writes it, and it is read after join(), so the two accesses do not overlap.
    int committed = SQLITE_ERROR;
    // The other writer holds the write lock while the save begins, then commits.
    std::thread writer([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        committed = sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr);
    });
    // An EXPECT and not an ASSERT: the test has to go on to join(), since destroying a thread that
    // can still be joined ends the program.
    EXPECT_NO_THROW(context->saveChanges());
    // Has to come before the close, because the thread uses that connection for its COMMIT.
    writer.join();
    sqlite3_close(other);
    EXPECT_EQ(committed, SQLITE_OK);
    EXPECT_EQ(rowsInFile(*file, "SELECT ID, NAME FROM TEST_ARTICLE ORDER BY ID"), (std::vector<std::vector<std::string>> {{"1", "Mine"}, {"2", "Theirs"}}));
}

TEST_F(DatabaseSavingTest, AFullDiskReachesTheUserAsSQLitesOwnReasonAndTheWorkStays)
{
    // Set up before the second context opens its connection, as SQLite settles the file system of
    // a connection when it is opened. The fixture's own context was opened earlier and is not used
    // for the save.
    FailingFileSystem fileSystem;
    auto onFullDisk = secondContext();
    auto object = onFullDisk->createObjectForEntity(onFullDisk->model()->entityNamed(*text("Test_Article")).get());
    ASSERT_TRUE(onFullDisk->insertObject(*object));
    object->takeValueForKey(text("Kept").get(), text("name").get());

    // The flag is static and so outlives this test's objects. It is set around the failing save
    // and cleared again before the retry below.
    FailingFileSystem::diskFull = true;
    LogCapture log;
    try {
        onFullDisk->saveChanges();
        ADD_FAILURE() << "the save reported no failure";
    } catch (const SQLException& exception) {
        EXPECT_NE(std::string(exception.reason().utf8()).find("database or disk is full"), std::string::npos) << exception.reason().utf8();
    }
    FailingFileSystem::diskFull = false;
    EXPECT_TRUE(onFullDisk->isInsertedObject(*object));
    // The same context saves again without any new change, so the row can come only from the
    // insertion it kept.
    onFullDisk->saveChanges();
    EXPECT_EQ(rowsInFile(*file, "SELECT NAME FROM TEST_ARTICLE"), (std::vector<std::vector<std::string>> {{"Kept"}}));
    onFullDisk->shutdown();
}

// A save writes the many rows of one shape through one statement, row after row: across runs of
// two shapes of INSERT and of UPDATE, longer than one statement takes, every row gets its own
// values, and a row the database refuses in the middle of a run fails the save as a whole.
TEST_F(DatabaseSavingTest, ManyRowsOfFewShapesGetTheirOwnValuesAndARefusedRowAmongThemFailsTheWholeSave)
{
    constexpr int Count = 150;
    std::string store = "BEGIN;";
    for (int key = 1; key <= Count; ++key)
        store += "INSERT INTO TEST_ARTICLE (ID, NAME, STOCK) VALUES (" + std::to_string(key) + ", 'Article " + std::to_string(key) + "', 0);";
    // The index makes a repeated name an error of the database, which the save meets while it
    // writes its rows.
    runSQL(*file, store + "COMMIT; CREATE UNIQUE INDEX ARTICLE_NAME ON TEST_ARTICLE (NAME);");
    std::vector<std::vector<std::string>> expected;
    auto stored = fetch("Test_Article");
    ASSERT_TRUE(stored && stored->count() == Count);
    for (const auto& element : *stored) {
        auto* article = static_cast<OVObject*>(element.get());
        const int key = static_cast<int>(as<Number>(article->primaryKey())->longLongValue());
        // Runs of four stock changes between renames.
        if (key % 5 == 0)
            article->takeValueForKey(text(("Renamed " + std::to_string(key)).c_str()).get(), text("name").get());
        else
            article->takeValueForKey(Number::numberWithInt(key * 7).get(), text("stock").get());
        // Key 7 keeps "Article 7" and gets the stock 49; key 10 becomes "Renamed 10" and keeps the
        // stock 0. As each value depends on its key, values landing in a neighbouring row are
        // noticed.
        expected.push_back({std::to_string(key), key % 5 == 0 ? "Renamed " + std::to_string(key) : "Article " + std::to_string(key),
            std::to_string(key % 5 == 0 ? 0 : key * 7)});
    }
    std::vector<Ref<OVObject>> inserted;
    for (int number = 1; number <= Count; ++number) {
        auto object = newArticle();
        // The 100th takes a name another row holds.
        const std::string name = number == 100 ? "Article 7" : "New 'article' " + std::to_string(number);
        // The name "Article 7" is still taken when the 100th is written, because 7 is no multiple
        // of 5 and its article is not renamed.
        object->takeValueForKey(text(name.c_str()).get(), text("name").get());
        // Every third new article sets a stock as well, which makes two shapes of INSERT: 50 rows
        // with NAME and STOCK, 100 with NAME alone. The refused 100th belongs to the second shape.
        if (number % 3 == 0)
            object->takeValueForKey(Number::numberWithInt(number).get(), text("stock").get());
        inserted.push_back(object);
    }
    const auto before = articleRows();

    try {
        context->saveChanges();
        ADD_FAILURE() << "the save wrote a name the unique index refuses";
    } catch (const SQLException& exception) {
        // The kind tells a refused value from other failures such as a conflict or a full disk,
        // which a mere check for an exception would not.
        EXPECT_EQ(exception.kind(), OVDatabaseFailureKind::Constraint) << exception.reason().utf8();
    }
    EXPECT_EQ(articleRows(), before);
    // The first article of each kind stands for the rest: new objects stay inserted and changed
    // ones stay updated, so correcting the one name is enough for the next save.
    EXPECT_TRUE(context->isInsertedObject(*inserted[0]));
    EXPECT_TRUE(context->isUpdatedObject(*static_cast<OVObject*>(stored->objectAtIndex(0))));

    endOfEvent();
    // The index 99 is the article numbered 100, which now gets a name that no other row holds.
    inserted[99]->takeValueForKey(text("New 'article' 100").get(), text("name").get());
    StatementLog statements;
    context->saveChanges();
    const auto heads = writeStatements(statements);
    EXPECT_EQ(std::count(heads.begin(), heads.end(), "INSERT"), Count) << "each row is logged as it is written";
    EXPECT_EQ(std::count(heads.begin(), heads.end(), "UPDATE"), Count);
    for (int number = 1; number <= Count; ++number)
        expected.push_back({std::to_string(as<Number>(inserted[static_cast<size_t>(number - 1)]->primaryKey())->longLongValue()),
            "New #39;article#39; " + std::to_string(number), number % 3 == 0 ? std::to_string(number) : "NULL"});
    // Sorted as numbers, like the ORDER BY on the key in articleRows(). Compared as text, "10"
    // would come before "9".
    std::sort(expected.begin(), expected.end(), [](const auto& left, const auto& right) { return std::stoll(left[0]) < std::stoll(right[0]); });
    EXPECT_EQ(articleRows(), expected);
    EXPECT_FALSE(context->hasChanges());
}
