// Records read from JSON imported into the database context on a SQLite file: client records with
// their key answers, duplicates, objects by remote id; what an outside record may not change; and
// all or nothing per call.

#include "OVSQLiteBundle/tests/DatabaseContextTestSupport.h"

#include "Baserik/Data/SRDataExtension.h"
#include "Baserik/Undo/SRUndoManager.h"
#include "Baserik/JSON/NSStringJasonExtension.h"
#include "Entavo/Exchange/OVJsonRecordImport.h"
#include "Platform/Core/Values/Date.h"

#include <string>
#include <vector>

namespace {

using FileRows = std::vector<std::vector<std::string>>;

} // namespace

// The shop with client names for its entities ("Article", "Line", "User") and the columns an
// outside record may name: an owner, the other system's id and a modification date.
class JsonRecordImportTest : public DatabaseContextTest {
protected:
    // otherContext() calls this as well, so a second context gets the same added attributes and
    // client names as the fixture's own model.
    Ref<OVModel> makeModel() override
    {
        auto built = shopModel();
        auto articleEntity = built->entityNamed(*text("Test_Article"));
        // articleRows() reads the first two of these back from the file. The third decides whether
        // a record for an object already present is applied: one dated before the stored value is
        // passed over.
        typedAttribute(*articleEntity, "ownerId", "Integer");
        typedAttribute(*articleEntity, "remoteId", "Integer");
        typedAttribute(*articleEntity, "modification", "DateTime");
        // Maps the model's entity names to the names records use. Records and the keyed answers
        // say "Article", while key maps, entity arguments and error texts use "Test_Article".
        built->setJsonEntityMap(Dictionary::withEntries(
            {{text("Test_Article"), text("Article")}, {text("Test_Line"), text("Line")}, {text("_User_"), text("User")}}));
        return built;
    }

    static Ref<Object> json(const char* source) { return jasonValue(*text(source)); }
    // The parsed value is held by the temporary that json() returns, so the cast pointer goes into
    // a Ref of its own before the expression ends.
    static Ref<Array> jsonList(const char* source) { return Ref<Array>(as<Array>(json(source).get())); }
    static Ref<Dictionary> jsonRecord(const char* source) { return Ref<Dictionary>(as<Dictionary>(json(source).get())); }

    // Reads the file and not the context, so only saved changes show. A missing value reads as
    // "NULL", and rows come sorted by name: Bolt before Nut.
    FileRows articleRows() const { return rowsInFile(*file, "SELECT NAME, OWNERID, REMOTEID FROM TEST_ARTICLE ORDER BY NAME"); }
    // Line keys and article keys are handed out by the import, so the first column only tells
    // whether a line has an article: 1 or 0. The quantity tells the lines apart.
    FileRows lineRows() const { return rowsInFile(*file, "SELECT ARTICLEID IS NOT NULL, QUANTITY FROM TEST_LINE ORDER BY QUANTITY"); }

    // A context of its own on the same file.
    Ref<OVDatabaseEditingContext> otherContext()
    {
        // The second model takes over the connection values of the fixture's model, which is what
        // points both contexts at one file.
        auto otherModel = makeModel();
        otherModel->setValuesFromConnectionDic(*model->connectionDictionary());
        auto other = make<OVDatabaseEditingContext>();
        // The last argument is false because the schema is already in the file. The caller has to
        // call shutdown() on the context it receives.
        EXPECT_TRUE(other->initWithModel(otherModel.get(), true, false));
        otherModels.push_back(otherModel);
        return other;
    }

    // Keeps a reference to each model made by otherContext() after that method returns, for as
    // long as the fixture lives.
    std::vector<Ref<OVModel>> otherModels;
};

TEST_F(JsonRecordImportTest, ClientRecordsCreateObjectsOnceAndAnswerTheServerKeys)
{
    auto records = jsonList(R"([
        {"entityName": "Article", "primaryKey": 7, "label": "Bolt", "lines": [
            {"entityName": "Line", "primaryKey": 70, "quantity": 2},
            {"entityName": "Line", "primaryKey": 71, "quantity": 3}]},
        {"entityName": "Line", "primaryKey": 70, "quantity": 5},
        {"entityName": "Article", "remoteId": 1},
        {"entityName": "Article", "primaryKey": 8, "label": "Nut"}])");
    // A map key is the model's entity name, "::" and the record's key; the value is the attribute
    // that takes it. "Article::label" would use the client name instead.
    auto map = Dictionary::withEntries({{text("Test_Article::label"), text("name")}});
    auto response = SRHTTPRequestLocalExtension::responseDicForImportingJsonRecords(records.get(), *context, map.get());
    ASSERT_TRUE(response);

    // The answer is nested: client entity name, then the client's primaryKey as text, then the key
    // given to the object here.
    auto* articleKeys = as<Dictionary>(response->objectForKey("Article"));
    auto* lineKeys = as<Dictionary>(response->objectForKey("Line"));
    ASSERT_TRUE(articleKeys && lineKeys);
    EXPECT_EQ(articleKeys->count(), 2u) << "the record with only a remote id is left out at the top";
    EXPECT_EQ(lineKeys->count(), 2u) << "line 70 met twice is one object";
    // The lookup comes before saveChanges(), so the answered key must already belong to the
    // inserted object.
    auto bolt = context->objectWithPrimaryKey(articleKeys->objectForKey("7"), *text("Test_Article"));
    ASSERT_TRUE(bolt);
    EXPECT_EQ(textOfValue(bolt->valueForKey(*text("name")).get()), "Bolt") << "the key map renames label to name";

    context->saveChanges();
    EXPECT_EQ(articleRows(), (FileRows {{"Bolt", "NULL", "NULL"}, {"Nut", "NULL", "NULL"}}));
    EXPECT_EQ(lineRows(), (FileRows {{"1", "2"}, {"1", "3"}})) << "the second meeting of line 70 changes nothing";
}

TEST_F(JsonRecordImportTest, ClientRecordListsWithoutBookkeepingKeys)
{
    struct Case {
        const char* records;
        bool answered;
    };
    // An empty list is a valid import with an empty answer. In the other list one record lacks
    // primaryKey and the other lacks entityName, and the answer is null.
    const Case cases[] = {
        {"[]", true},
        {R"([{"entityName": "Article"}, {"primaryKey": 1}])", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.records);
        // Without a key map, record keys are matched by their own names.
        auto response = SRHTTPRequestLocalExtension::responseDicForImportingJsonRecords(jsonList(c.records).get(), *context, nullptr);
        EXPECT_EQ(response != nullptr, c.answered);
        if (response) {
            EXPECT_EQ(response->count(), 0u);
        }
    }
    EXPECT_FALSE(context->hasChanges());
}

// The record names the server's key and an owner, which an outside record never sets, and holds a
// record of an unrelated entity where a line belongs: the whole call is refused, naming the
// record and the key, and nothing of it stays.
TEST_F(JsonRecordImportTest, KeysAndOwnerAreNotTakenAndAnUnrelatedEntityRefusesTheWholeImport)
{
    // Four values here must not reach the database: id 999, ownerId 7, articleId 555 and, as a
    // key, primaryKey 1, which only labels the answer. Name and quantity are taken.
    const char* accepted = R"([{"entityName": "Article", "primaryKey": 1, "id": 999, "ownerId": 7, "name": "Bolt",
        "lines": [{"entityName": "Line", "primaryKey": 10, "quantity": 4, "articleId": 555}]}])";
    const char* refused = R"([{"entityName": "Article", "primaryKey": 2, "id": 998, "ownerId": 7, "name": "Nut",
        "lines": [{"entityName": "Line", "primaryKey": 20, "quantity": 5},
                  {"entityName": "User", "primaryKey": 21, "username": "intruder"}]}])";

    CollectedErrors errors;
    // The refused import runs first, on a context without changes, so that anything hasChanges()
    // finds afterwards could only come from it.
    ASSERT_FALSE(SRHTTPRequestLocalExtension::responseDicForImportingJsonRecords(jsonList(refused).get(), *context, nullptr));
    const std::string reported = errors.text();
    EXPECT_NE(reported.find("Record User primaryKey 21"), std::string::npos) << reported;
    // The record said "User", but the message gives the model's names, "_User_" and "Test_Line".
    EXPECT_NE(reported.find("\"entityName\" names _User_, which is neither Test_Line"), std::string::npos) << reported;
    EXPECT_FALSE(context->hasChanges()) << "nothing of the refused import is left";
    // The log has to exist before saveChanges() to count its statements. No INSERT confirms on the
    // SQL side what hasChanges() answered.
    StatementLog statements;
    context->saveChanges();
    EXPECT_EQ(statements.countBeginningWith("INSERT"), 0u);

    auto response = SRHTTPRequestLocalExtension::responseDicForImportingJsonRecords(jsonList(accepted).get(), *context, nullptr);
    ASSERT_TRUE(response);
    auto* articleKeys = as<Dictionary>(response->objectForKey("Article"));
    ASSERT_TRUE(articleKeys);
    EXPECT_NE(textOfValue(articleKeys->objectForKey("1")), "999") << "the key is the server's own";
    context->saveChanges();
    // The second column is the owner: NULL shows that ownerId 7 was passed over.
    EXPECT_EQ(articleRows(), (FileRows {{"Bolt", "NULL", "NULL"}}));
    EXPECT_EQ(lineRows(), (FileRows {{"1", "4"}})) << "the line belongs to the article, not to 555";
    EXPECT_EQ(rowsInFile(*file, "SELECT COUNT(*) FROM TEST_LINE WHERE ARTICLEID = 555"), (FileRows {{"0"}}));
}

TEST_F(JsonRecordImportTest, ObjectsByRemoteIdAreCreatedOnceAndUpdatedOnlyByNewerRecords)
{
    // In this call "id" is the other system's id: 501 and 502 end up in REMOTEID, not as primary
    // keys. Only the first record carries a modification date.
    auto first = context->generateObjectsOfEntityNamed(*text("Test_Article"), *jsonList(R"([
        {"id": 501, "name": "Bolt", "modification": "2024-03-01 10:00:00 +0000", "picture": "AAEC"},
        {"id": 502, "name": "Nut"}])"));
    ASSERT_TRUE(first);
    ASSERT_EQ(first->count(), 2u);
    // The record holds the picture as base64 text, so the attribute is compared with the decoded
    // data, not with the text.
    EXPECT_EQ(textOfValue(static_cast<OVObject*>(first->objectAtIndex(0))->valueForKey(*text("picture")).get()), textOfValue(dataWithBase64EncodedString(text("AAEC").get()).get()));
    context->saveChanges();

    struct Case {
        const char* record;
        const char* name;
    };
    // The cases build on each other. 501 is stored with 1 March: the February record leaves
    // "Bolt", the April one, written without a time zone, is taken. 502 has no date on either
    // side, and its record is taken.
    const Case cases[] = {
        {R"({"id": 501, "name": "Older", "modification": "2024-02-01 10:00:00 +0000"})", "Bolt"},
        {R"({"id": 501, "name": "Newer", "modification": "2024-04-01 10:00:00"})", "Newer"},
        {R"({"id": 502, "name": "Undated"})", "Undated"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.record);
        auto object = context->importObjectFromJsonDic(*jsonRecord(c.record), *article);
        // An object comes back even when the record was too old to change it, so a result does not
        // mean that the record was applied.
        ASSERT_TRUE(object);
        EXPECT_EQ(textOfValue(object->valueForKey(*text("name")).get()), c.name);
    }
    context->saveChanges();
    // A context of its own fetches from the saved file, so the count does not depend on objects
    // the first context already holds.
    auto other = otherContext();
    auto specification = OVFetchSpecification::fetchSpecificationWithEntityName(text("Test_Article").get(), nullptr, nullptr);
    EXPECT_EQ(other->objectsWithFetchSpecification(*specification)->count(), 2u) << "no object was created twice";
    EXPECT_EQ(articleRows(), (FileRows {{"Newer", "NULL", "501"}, {"Undated", "NULL", "502"}}));
    other->shutdown();
}

TEST_F(JsonRecordImportTest, DuplicatesOfListedEntitiesAreNewObjectsThatRememberTheirSource)
{
    storeArticles({3});
    // This list of model entity names decides between the two behaviours tested here: a Test_Line
    // record makes a new object, a Test_Article record changes the object with its key.
    model->setJsonDuplicationList(Array::withElements({text("Test_Line")}));
    auto duplicates = context->generateDuplicatesOfEntityNamed(*text("Test_Line"), *jsonList(R"([
        {"primaryKey": 40, "quantity": 6, "id": 40}, {"primaryKey": 41, "quantity": 7}])"));
    ASSERT_TRUE(duplicates);
    ASSERT_EQ(duplicates->count(), 2u);
    auto* copy = static_cast<OVObject*>(duplicates->objectAtIndex(0));
    EXPECT_TRUE(context->isInsertedObject(*copy));
    EXPECT_EQ(textOfValue(copy->iVarObjectForKey(*text("primaryKeyOfDuplicationSource")).get()), "40");
    EXPECT_NE(textOfValue(copy->primaryKey().get()), "40") << "the key of the source is not taken";

    // An entity outside the list is changed in place, found by its key; without a key nothing.
    auto changed = context->generateDuplicateFromJsonDic(*jsonRecord(R"({"primaryKey": 3, "name": "Renamed", "delivered": "2024-05-06 07:08:09 +0200"})"), *article);
    // Key 3 is the article stored at the start. The date text has an offset of two hours and must
    // arrive as a Date, not as a string.
    ASSERT_TRUE(changed);
    EXPECT_EQ(textOfValue(changed->primaryKey().get()), "3");
    EXPECT_TRUE(as<Date>(changed->valueForKey(*text("delivered")).get()));
    EXPECT_FALSE(context->generateDuplicateFromJsonDic(*jsonRecord(R"({"name": "Keyless"})"), *article));
    // An unknown entity answers null even though the list is empty and holds no record to fail on.
    EXPECT_FALSE(context->generateDuplicatesOfEntityNamed(*text("Test_Unknown"), *Array::array()));
    context->saveChanges();
    EXPECT_EQ(rowsInFile(*file, "SELECT QUANTITY FROM TEST_LINE ORDER BY QUANTITY"), (FileRows {{"6"}, {"7"}}));
    // A single row shows that the article was renamed in place and not copied.
    EXPECT_EQ(rowsInFile(*file, "SELECT NAME FROM TEST_ARTICLE"), (FileRows {{"Renamed"}}));
}

TEST_F(JsonRecordImportTest, RecordsNestedTooDeepAreRefused)
{
    // Article → its lines → a line's article → its lines ..., two records a level, built as the
    // JSON reader would answer them.
    Ref<MutableDictionary> top;
    // Built from the inside out: each round puts the previous line into a new article's list and
    // that article into a new line. Sixty rounds give 120 levels, and the outer article makes 121,
    // above the limit of 100.
    for (int level = 0; level < 60; ++level) {
        auto articleRecord = MutableDictionary::dictionary();
        articleRecord->setObjectForKey(text("Article").get(), "entityName");
        articleRecord->setObjectForKey(Number::numberWithInt(1000 + level).get(), "primaryKey");
        auto lineRecord = MutableDictionary::dictionary();
        lineRecord->setObjectForKey(text("Line").get(), "entityName");
        lineRecord->setObjectForKey(Number::numberWithInt(level + 2).get(), "primaryKey");
        lineRecord->setObjectForKey(articleRecord.get(), "article");
        // In the first round there is no inner line yet and top is null, so the innermost article
        // gets no list.
        if (level > 0)
            articleRecord->setObjectForKey(Array::withElements({Ref<Object>(top)}).get(), "lines");
        top = lineRecord;
    }
    auto outer = MutableDictionary::dictionary();
    outer->setObjectForKey(text("Article").get(), "entityName");
    outer->setObjectForKey(Number::numberWithInt(1).get(), "primaryKey");
    outer->setObjectForKey(Array::withElements({Ref<Object>(top)}).get(), "lines");
    CollectedErrors errors;
    auto records = Array::withElements({Ref<Object>(outer)});
    EXPECT_FALSE(SRHTTPRequestLocalExtension::responseDicForImportingJsonRecords(records.get(), *context, nullptr));
    EXPECT_NE(errors.text().find("records nest deeper than 100 levels"), std::string::npos) << errors.text();
    EXPECT_FALSE(context->hasChanges());
}

// A finished import is one step on the user's undo manager: undoing it takes its objects out
// again, redoing brings them back, and what the user did before stays undoable after it.
TEST_F(JsonRecordImportTest, AFinishedImportIsOneStepTheUserCanUndoAndRedo)
{
    auto undo = make<SRUndoManager>();
    context->setUndoManager(undo.get());
    // The new article and its name are bracketed into one step, which the later undo must not
    // touch.
    undo->beginEditing();
    auto before = newArticle();
    ASSERT_TRUE(before->takeValueForKey(text("Before").get(), &"name"_key));
    undo->endEditing();

    // The test opens no editing bracket around the import, so the import has to form its single
    // step itself.
    auto records = jsonList(R"([{"entityName": "Article", "primaryKey": 7, "label": "Bolt"}, {"entityName": "Article", "primaryKey": 8, "label": "Nut"}])");
    auto map = Dictionary::withEntries({{text("Test_Article::label"), text("name")}});
    auto response = SRHTTPRequestLocalExtension::responseDicForImportingJsonRecords(records.get(), *context, map.get());
    ASSERT_TRUE(response);
    auto* keys = as<Dictionary>(response->objectForKey("Article"));
    ASSERT_TRUE(keys && keys->count() == 2u);
    auto bolt = context->objectWithPrimaryKey(keys->objectForKey("7"), *text("Test_Article"));
    ASSERT_TRUE(bolt && context->isInsertedObject(*bolt));

    ASSERT_TRUE(undo->beginUndoing());
    undo->undo();
    undo->endUndoing();
    // Two records were imported. Were each a step of its own, one undo would take back only the
    // later one, Nut, and Bolt would still be inserted.
    EXPECT_FALSE(context->isInsertedObject(*bolt)) << "the import is undone as one step";
    EXPECT_TRUE(context->isInsertedObject(*before)) << "the step before it stays";
    ASSERT_TRUE(undo->beginRedoing());
    undo->redo();
    undo->endRedoing();
    EXPECT_TRUE(context->isInsertedObject(*bolt)) << "redone";

    context->saveChanges();
    // Saving after the redo shows that the names came back with the objects, not just the
    // insertions.
    EXPECT_EQ(articleRows(), (FileRows {{"Before", "NULL", "NULL"}, {"Bolt", "NULL", "NULL"}, {"Nut", "NULL", "NULL"}}));
    // The manager is local to this test while the context belongs to the fixture and outlives it,
    // so the two are parted before the manager goes.
    context->setUndoManager(nullptr);
}
