#pragma once

// What the tests of the database editing context share: a database file with articles and their
// lines, a context connected to it as ROOT with the schema created, statements counted as the
// channel logs them, and rows written to the file with SQLite directly.

#include "Entavo/DatabaseContexts/OVDatabaseEditingContext.h"
#include "Entavo/Fetching/OVFetchSpecification.h"
#include "Entavo/Identities/OVObjectID.h"
#include "Entavo/Objects/OVObject.h"
#include "Entavo/Qualifiers/OVQualifier.h"
#include "Entavo/Qualifiers/OVQualifierSupport.h"
#include "Entavo/tests/RelationshipTestSupport.h"
#include "OVSQLiteBundle/tests/SQLiteTestSupport.h"
#include "Platform/Core/RunLoop/RunLoop.h"
#include "Platform/Core/Values/Null.h"
#include "Platform/Core/Values/Number.h"

#include <algorithm>

// Error reports collected instead of shown while it lives.
class CollectedErrors {
public:
    CollectedErrors()
    {
        SRErrorManager::setRaiseImmediately(false);
        SRErrorManager::clear();
    }
    ~CollectedErrors()
    {
        SRErrorManager::clear();
        SRErrorManager::setRaiseImmediately(true);
    }
    CollectedErrors(const CollectedErrors&) = delete;
    CollectedErrors& operator=(const CollectedErrors&) = delete;
    // What was reported since the last call (the buffer is emptied).
    std::string text() const { return textOfValue(SRErrorManager::message().get()); }
};

// The statements the channels run while it lives, as they log them.
class StatementLog {
public:
    StatementLog() { OVDatabaseChannel::setVersatile(true); }
    ~StatementLog() { OVDatabaseChannel::setVersatile(false); }
    StatementLog(const StatementLog&) = delete;
    StatementLog& operator=(const StatementLog&) = delete;

    size_t selects() const { return countBeginningWith("SELECT"); }
    // The selects that read the table.
    size_t selectsFrom(std::string_view table) const
    {
        const std::string quoted = "\"" + std::string(table) + "\"";
        return static_cast<size_t>(std::count_if(log.lines.begin(), log.lines.end(),
            [&](const std::string& line) { return line.starts_with("SELECT") && line.find(quoted) != std::string::npos; }));
    }
    size_t countBeginningWith(std::string_view head) const
    {
        return static_cast<size_t>(std::count_if(log.lines.begin(), log.lines.end(), [&](const std::string& line) { return line.starts_with(head); }));
    }
    void clear() { log.lines.clear(); }

    LogCapture log;
};

// The article model plus "Test_Line" (key "id", "articleId", "quantity"), with the to-many
// "lines" of an article and the to-one "article" of a line.
inline Ref<OVModel> shopModel()
{
    auto model = articleModel();
    auto line = tableEntity(*model, "Test_Line", "TEST_LINE");
    typedAttribute(*line, "articleId", "Integer")->setIsForeignKey(true);
    typedAttribute(*line, "quantity", "Integer");
    auto article = model->entityNamed(*text("Test_Article"));
    addJoinRelationship(*article, "lines", *line, "id", "articleId", true);
    addJoinRelationship(*line, "article", *article, "articleId", "id", false);
    return model;
}

// The shop plus "Test_Tag" (key "id", "name") and the help entity "Test_ArticleTag" ("articleId",
// "tagId"): an article's "tags" run through its "articleTags" to each row's "tag".
inline Ref<OVModel> taggedShopModel()
{
    auto model = shopModel();
    auto tag = tableEntity(*model, "Test_Tag", "TEST_TAG");
    typedAttribute(*tag, "name", "String");
    auto help = tableEntity(*model, "Test_ArticleTag", "TEST_ARTICLETAG");
    typedAttribute(*help, "articleId", "Integer")->setIsForeignKey(true);
    typedAttribute(*help, "tagId", "Integer")->setIsForeignKey(true);
    auto article = model->entityNamed(*text("Test_Article"));
    addJoinRelationship(*article, "articleTags", *help, "id", "articleId", true);
    addJoinRelationship(*help, "tag", *tag, "tagId", "id", false);
    auto tags = make<OVRelationship>();
    tags->setName(text("tags").get());
    article->addRelationship(tags.get());
    tags->setDefinition(*text("articleTags.tag"));
    return model;
}

inline void runSQL(const String& file, const std::string& sql)
{
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open_v2(file.utf8().c_str(), &db, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
    char* message = nullptr;
    EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &message), SQLITE_OK) << (message ? message : "");
    sqlite3_free(message);
    sqlite3_close(db);
}

// The members of a to-many relationship; an empty list when it holds none.
inline Ref<Array> membersOf(OVObject& object, const char* key)
{
    auto* members = as<Array>(nilForNull(object.valueForKey(*text(key))).get());
    return members ? Ref<Array>(members) : Array::array();
}

inline std::vector<long long> keysOf(const Array* objects)
{
    std::vector<long long> keys;
    for (const auto& object : objects ? objects->elements() : Array::Elements {})
        keys.push_back(as<Number>(static_cast<OVObject*>(object.get())->primaryKey())->longLongValue());
    return keys;
}

inline Ref<OVQualifier> keyEquals(const char* key, Ref<Object> value)
{
    return OVKeyValueQualifier::qualifierWithKey(*text(key), qualifier_detail::isEqualToSelector(), std::move(value));
}

// One pass of the main run loop, after the event that scheduled work for its end. The pass waits
// a little for timers: a timer of no delay is due a tenth of a millisecond after it was made.
inline bool runLoopPass() { return RunLoop::main().runOnce(0.05); }

// Passes until nothing is left to do: what the context scheduled for the end of the event runs
// (and what earlier tests left queued).
inline void endOfEvent()
{
    for (int pass = 0; pass < 20 && runLoopPass(); ++pass) {
    }
}

// A fresh database file with the shop's tables and a context on it, logged on as ROOT with
// create-schema; the start-up's read transaction has ended.
class DatabaseContextTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        loadSQLiteAdaptor();
        file = folder / "Shop.sqlite";
        model = makeModel();
        model->setValuesFromConnectionDic(*connectionDictionary(
            {{"databaseName", text("Shop").get()}, {"pathToDatabase", file.get()}, {"userName", text("root").get()}, {"password", text("").get()}}));
        context = makeContext();
        {
            ScopedUserDefault suppressed("SuppressSQLAffirmation", "YES"_s.get());
            ASSERT_TRUE(context->initWithModel(model.get(), true, true));
        }
        context->setAccessMode(0);
        endOfEvent();
        article = model->entityNamed(*text("Test_Article"));
        line = model->entityNamed(*text("Test_Line"));
    }
    void TearDown() override { context->shutdown(); }

    // The model whose schema the file gets.
    virtual Ref<OVModel> makeModel() { return shopModel(); }
    // The context that connects to the file.
    virtual Ref<OVDatabaseEditingContext> makeContext() { return make<OVDatabaseEditingContext>(); }

    // Articles with the keys, each named "Article <key>" with stock <key> % 3.
    void storeArticles(std::initializer_list<int> keys)
    {
        std::string sql = "BEGIN;";
        for (int key : keys)
            sql += "INSERT INTO TEST_ARTICLE (ID, NAME, CODE, STOCK) VALUES (" + std::to_string(key) + ", 'Article " + std::to_string(key) + "', 'A-"
                + std::to_string(key) + "', " + std::to_string(key % 3) + ");";
        runSQL(*file, sql + "COMMIT;");
    }

    // Articles 1 to count, each with one line (key 1000 + the article's key).
    void storeArticlesWithOneLineEach(int count)
    {
        std::string sql = "BEGIN;";
        for (int key = 1; key <= count; ++key)
            sql += "INSERT INTO TEST_ARTICLE (ID, NAME) VALUES (" + std::to_string(key) + ", 'A');INSERT INTO TEST_LINE (ID, ARTICLEID, QUANTITY) VALUES ("
                + std::to_string(1000 + key) + ", " + std::to_string(key) + ", " + std::to_string(key) + ");";
        runSQL(*file, sql + "COMMIT;");
    }

    Ref<Array> fetch(const char* entityName, Ref<OVQualifier> qualifier = nullptr, int fetchMode = 1, bool includeInsertion = true)
    {
        auto specification = OVFetchSpecification::fetchSpecificationWithEntityName(text(entityName).get(), std::move(qualifier), nullptr);
        return context->objectsWithFetchSpecification(*specification, includeInsertion, fetchMode);
    }

    Ref<OVObject> newArticle()
    {
        auto object = context->createObjectForEntity(article.get());
        EXPECT_TRUE(context->insertObject(*object));
        return object;
    }

    ScratchFolder folder;
    Ref<String> file;
    Ref<OVModel> model;
    Ref<OVDatabaseEditingContext> context;
    Ref<OVEntity> article;
    Ref<OVEntity> line;
};
