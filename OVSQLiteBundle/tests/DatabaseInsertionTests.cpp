// Inserting into the database editing context on a SQLite file: an object the context holds is
// never inserted a second time, a new object whose key another one holds is refused with a message,
// new objects get their class reference, the insertion can skip the object's awaking, and a
// context that may not insert says so with the message of inserting.

#include "OVSQLiteBundle/tests/DatabaseContextTestSupport.h"

#include "Entavo/Objects/OVCustomClassProtocol.h"
#include "Entavo/tests/TestClassRow.h"

#include <string>
#include <vector>

namespace {

// Counts the awakings of the objects it stands behind.
class AwakingLogic : public OVCustomClassProtocol {
public:
    void awakeFromInsertionInEditingContext(OVEditingContext&, OVObject&) override { ++awakings; }
    int awakings = 0;
};

} // namespace

class DatabaseInsertionTest : public DatabaseContextTest {
protected:
    void SetUp() override
    {
        DatabaseContextTest::SetUp();
        logic = make<AwakingLogic>();
        article->setCustomInstance(logic.get());
    }

    Ref<OVObject> storedArticle(int key)
    {
        auto found = fetch("Test_Article", keyEquals("id", Number::numberWithInt(key)));
        return found && found->count() == 1 ? Ref<OVObject>(static_cast<OVObject*>(found->objectAtIndex(0))) : nullptr;
    }

    Ref<AwakingLogic> logic;
};

TEST_F(DatabaseInsertionTest, AnObjectTheContextHoldsIsNeverInsertedAgain)
{
    storeArticles({7});
    auto held = storedArticle(7);
    ASSERT_TRUE(held);
    EXPECT_TRUE(context->insertObject(*held));
    EXPECT_FALSE(context->isInsertedObject(*held));
    EXPECT_EQ(logic->awakings, 0) << "nothing of an insertion happens";

    // Two later saves of unrelated edits both go through, each as an UPDATE.
    for (const char* name : {"first", "second"}) {
        ASSERT_TRUE(held->takeValueForKey(text(name).get(), text("name").get()));
        StatementLog statements;
        EXPECT_NO_THROW(context->saveChanges()) << name;
        EXPECT_EQ(statements.countBeginningWith("INSERT"), 0u) << name;
        EXPECT_EQ(rowsInFile(*file, "SELECT NAME FROM TEST_ARTICLE WHERE ID = 7"), (std::vector<std::vector<std::string>> {{name}}));
    }
}

// A new object whose key another object of the context holds already, fetched or new itself, is
// refused with a message naming the key; the save writes the holder alone, and the refused object
// is left out of the context, so it can be given another key and inserted again.
TEST_F(DatabaseInsertionTest, ANewObjectWithAKeyTheContextHoldsIsRefusedWithAMessage)
{
    storeArticles({7});
    struct Case {
        const char* label;
        int key;
        bool holderFetched;
    };
    for (const auto& test : {Case {"fetched holder", 7, true}, Case {"new holder", 8, false}}) {
        SCOPED_TRACE(test.label);
        auto key = Number::numberWithInt(test.key);
        Ref<OVObject> holder = test.holderFetched ? storedArticle(test.key) : context->createObjectForEntity(article.get());
        ASSERT_TRUE(holder);
        if (!test.holderFetched) {
            holder->setPrimaryKey(key.get());
            ASSERT_TRUE(context->insertObject(*holder));
            ASSERT_TRUE(holder->takeValueForKey(text("holder").get(), text("name").get()));
        }
        auto twin = context->createObjectForEntity(article.get());
        twin->setPrimaryKey(key.get());
        ASSERT_TRUE(twin->takeValueForKey(text("twin").get(), text("name").get()));
        CollectedErrors errors;
        EXPECT_FALSE(context->insertObject(*twin));
        EXPECT_NE(errors.text().find(std::to_string(test.key)), std::string::npos) << "the message names the key";
        EXPECT_EQ(twin->editingContext(), nullptr);
        EXPECT_FALSE(context->isInsertedObject(*twin));
        EXPECT_EQ(context->objectWithPrimaryKey(key.get(), *article->name()), holder) << "the holder stays";
        EXPECT_EQ(context->hasInsertedObjects(), !test.holderFetched);

        context->saveChanges();
        EXPECT_EQ(rowsInFile(*file, ("SELECT NAME FROM TEST_ARTICLE WHERE ID = " + std::to_string(test.key)).c_str()),
            (std::vector<std::vector<std::string>> {{test.holderFetched ? "Article 7" : "holder"}}));

        // Given a key of its own, the refused object goes in and is saved.
        twin->replacePrimaryKey(Number::numberWithInt(test.key + 100).get());
        ASSERT_TRUE(context->insertObject(*twin));
        context->saveChanges();
        EXPECT_EQ(rowsInFile(*file, ("SELECT NAME FROM TEST_ARTICLE WHERE ID = " + std::to_string(test.key + 100)).c_str()),
            (std::vector<std::vector<std::string>> {{"twin"}}));
    }
}

TEST_F(DatabaseInsertionTest, InsertingADeletedObjectAgainUndoesItsDeletion)
{
    storeArticles({7});
    struct Case {
        const char* label;
        bool saved;
    };
    for (const auto& test : {Case {"saved", true}, Case {"unsaved", false}}) {
        SCOPED_TRACE(test.label);
        auto object = test.saved ? storedArticle(7) : newArticle();
        ASSERT_TRUE(context->deleteObject(*object));
        EXPECT_EQ(context->hasDeletedObjects(), test.saved);
        EXPECT_TRUE(context->insertObject(*object));
        EXPECT_FALSE(context->hasDeletedObjects());
        EXPECT_EQ(context->isInsertedObject(*object), !test.saved);
        StatementLog statements;
        context->saveChanges();
        EXPECT_EQ(statements.countBeginningWith("DELETE"), 0u);
        EXPECT_EQ(statements.countBeginningWith("INSERT"), test.saved ? 0u : 1u);
    }
    EXPECT_EQ(rowsInFile(*file, "SELECT count(*) FROM TEST_ARTICLE"), (std::vector<std::vector<std::string>> {{"2"}}));
}

TEST_F(DatabaseInsertionTest, ANewObjectGetsItsClassReferenceAndAwakesUnlessAskedNotTo)
{
    // The inserted objects hold their class row until the context shuts down, after this body.
    auto noteClass = make<TestClassRow>(true, "Test_Article");
    article->setTXClass(noteClass.get());
    struct Case {
        bool suppressAwakening;
        int awakings;
    };
    for (const auto& test : {Case {false, 1}, Case {true, 0}}) {
        logic->awakings = 0;
        auto object = context->createObjectForEntity(article.get());
        ASSERT_TRUE(context->insertObject(*object, test.suppressAwakening));
        EXPECT_TRUE(context->isInsertedObject(*object));
        EXPECT_EQ(object->editingContext(), context.get());
        EXPECT_EQ(logic->awakings, test.awakings);
        EXPECT_EQ(object->valueForKey(*text("class")).get(), &noteClass->row()) << "the class reference is recorded";
    }
    article->setTXClass(nullptr);
}

TEST_F(DatabaseInsertionTest, AContextThatMayNotInsertReportsTheInsertingMessage)
{
    SRErrorManager::setRaiseImmediately(false);
    SRErrorManager::clear();
    context->setAccesslevel(0);
    auto object = context->createObjectForEntity(article.get());
    EXPECT_FALSE(context->insertObject(*object));
    EXPECT_EQ(textOfValue(SRErrorManager::message().get()), textOfValue(SRErrorManager::messageForErrorCode(19, *text("Entavo")).get()));
    EXPECT_NE(textOfValue(SRErrorManager::messageForErrorCode(19, *text("Entavo")).get()),
        textOfValue(SRErrorManager::messageForErrorCode(33, *text("Entavo")).get()));
    EXPECT_FALSE(context->hasChanges());
    SRErrorManager::clear();
}

// A key the new object brought along that only a row of the file holds: the save stops with the
// message naming the key, writes nothing, and keeps the object with its key and values, so that
// it is saved as soon as the key is free.
TEST_F(DatabaseInsertionTest, ANewObjectWhoseKeyARowHoldsStopsTheSaveAndStaysUnsaved)
{
    storeArticles({7});
    auto twin = context->createObjectForEntity(article.get());
    twin->setPrimaryKey(Number::numberWithInt(7).get());
    ASSERT_TRUE(twin->takeValueForKey(text("twin").get(), text("name").get()));
    ASSERT_TRUE(context->insertObject(*twin));
    auto drawn = newArticle();
    ASSERT_TRUE(drawn->takeValueForKey(text("drawn").get(), text("name").get()));
    try {
        context->saveChanges();
        ADD_FAILURE() << "the save went through";
    } catch (const SQLException& failure) {
        EXPECT_NE(failure.reason().utf8().find('7'), std::string::npos) << failure.reason().utf8();
    }
    EXPECT_EQ(rowsInFile(*file, "SELECT ID, NAME FROM TEST_ARTICLE"), (std::vector<std::vector<std::string>> {{"7", "Article 7"}}));
    EXPECT_TRUE(context->isInsertedObject(*twin));
    EXPECT_EQ(textOfValue(twin->primaryKey().get()), "7");

    runSQL(*file, "DELETE FROM TEST_ARTICLE WHERE ID = 7");
    context->saveChanges();
    EXPECT_EQ(rowsInFile(*file, "SELECT NAME FROM TEST_ARTICLE ORDER BY NAME"), (std::vector<std::vector<std::string>> {{"drawn"}, {"twin"}}));
    EXPECT_EQ(rowsInFile(*file, "SELECT NAME FROM TEST_ARTICLE WHERE ID = 7"), (std::vector<std::vector<std::string>> {{"twin"}}));
}
