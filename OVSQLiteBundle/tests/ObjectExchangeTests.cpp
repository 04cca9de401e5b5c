// Objects carried between databases as XML and as JSON, on SQLite files: exported from one
// database, imported into another, saved, and read back by a further context.

#include "OVSQLiteBundle/tests/DatabaseContextTestSupport.h"

#include "Platform/Core/Values/Null.h"

#include "Baserik/JSON/NSStringJasonExtension.h"
#include "Baserik/JSON/SRJsonExporter.h"
#include "Entavo/Exchange/OVObjectJSONExchange.h"
#include "Entavo/Exchange/OVObjectXMLExchange.h"
#include "Platform/Core/Processes/Task.h"
#include "Platform/Core/Values/Data.h"

#include <memory>
#include <string>
#include <vector>

namespace {

using FileRows = std::vector<std::vector<std::string>>;

// The shop with a label on each line, so that lines have an identity of their own across databases.
Ref<OVModel> exchangeModel()
{
    auto model = shopModel();
    typedAttribute(*model->entityNamed(*text("Test_Line")), "label", "String");
    return model;
}

// A database file of its own with a context on it, created with the schema.
struct Database {
    Database(const String& file, bool createSchema) : model(exchangeModel())
    {
        model->setValuesFromConnectionDic(*connectionDictionary(
            {{"databaseName", text("Shop").get()}, {"pathToDatabase", &file}, {"userName", text("root").get()}, {"password", text("").get()}}));
        context = make<OVDatabaseEditingContext>();
        ScopedUserDefault suppressed("SuppressSQLAffirmation", "YES"_s.get());
        EXPECT_TRUE(context->initWithModel(model.get(), true, createSchema));
        context->setAccessMode(0);
        endOfEvent();
    }
    ~Database() { context->shutdown(); }

    Ref<Array> all(const char* entityName)
    {
        auto specification = OVFetchSpecification::fetchSpecificationWithEntityName(text(entityName).get(), nullptr, nullptr);
        return context->objectsWithFetchSpecification(*specification);
    }

    Ref<OVModel> model;
    Ref<OVDatabaseEditingContext> context;
};

// Whether an independent JSON reader takes the text; skipped where python3 is missing.
void expectAcceptedByPython(const String& json)
{
    Ref<Data> output;
    Ref<Data> error;
    const auto utf8 = json.utf8();
    auto input = make<Data>(std::vector<uint8_t>(utf8.begin(), utf8.end()));
    const int status = Task::run(*text("/usr/bin/python3"), Array::withElements({text("-c"), text("import json, sys; json.load(sys.stdin)")}).get(),
        input.get(), &output, &error);
    if (status == 127 || status < 0)
        GTEST_SKIP() << "/usr/bin/python3 is not available to check the JSON texts";
    EXPECT_EQ(status, 0) << json.utf8() << (error ? std::string(error->span().begin(), error->span().end()) : std::string());
}

} // namespace

class ObjectExchangeTest : public ::testing::Test {
protected:
    void SetUp() override { loadSQLiteAdaptor(); }

    ScratchFolder folder;
};

// An article and its line refer to each other. Exported with their identifications, imported twice
// with kind 2 into another database: the first import creates both, the second finds them by
// identification, creates nothing and clears what its text no longer holds.
TEST_F(ObjectExchangeTest, AnXMLImportOfKindTwoFindsObjectsByTheirUniqueIdentityAndClearsWhatIsMissing)
{
    auto source = std::make_unique<Database>(*(folder / "Source.sqlite"), true);
    auto article = source->context->createObjectForEntity(source->model->entityNamed(*text("Test_Article")).get());
    ASSERT_TRUE(source->context->insertObject(*article));
    article->takeValueForKey(text("A-1").get(), text("code").get());
    article->takeValueForKey(text("Bo\x01lt").get(), text("name").get());
    article->takeValueForKey(text("first\tsecond\r\nthird").get(), text("note").get());
    article->takeValueForKey(Number::numberWithInt(5).get(), text("stock").get());
    auto line = source->context->createObjectForEntity(source->model->entityNamed(*text("Test_Line")).get());
    ASSERT_TRUE(source->context->insertObject(*line));
    line->takeValueForKey(text("L-1").get(), text("label").get());
    line->takeValueForKey(Number::numberWithInt(3).get(), text("quantity").get());
    ASSERT_TRUE(article->addObjectToBothSidesOfRelationshipWithKey(line.get(), *text("lines")));
    source->context->saveChanges();

    auto unique = Dictionary::withEntries({{text("Test_Article"), text("code")}, {text("Test_Line"), text("label")}});
    auto firstText = OVObjectXMLExchange::xmlRepresentationForObjects(*Array::withElements({article}), nullptr, unique.get());
    ASSERT_TRUE(firstText);
    const std::string exported = firstText->utf8();
    const std::string articleHead = "<Test_Article id=\"" + textOfValue(article->primaryKey().get()) + "\" uniqueIdent=\"A-1\"";
    EXPECT_TRUE(exported.starts_with(articleHead + ">\n")) << exported;
    EXPECT_NE(exported.find(articleHead + "/>\n"), std::string::npos) << "the line refers back to the article: " << exported;

    article->takeValueForKey(nullptr, text("note").get());
    source->context->saveChanges();
    auto secondText = OVObjectXMLExchange::xmlRepresentationForObjects(*Array::withElements({article}), nullptr, unique.get());
    ASSERT_TRUE(secondText);
    EXPECT_EQ(secondText->utf8().find("<note>"), std::string::npos);

    const auto targetFile = folder / "Target.sqlite";
    {
        Database target(*targetFile, true);
        auto first = OVObjectXMLExchange::objectsFromXMLRepresentation(*firstText, *target.context, 2, nullptr, nullptr, unique.get());
        ASSERT_TRUE(first);
        ASSERT_EQ(first->count(), 1u);
        target.context->saveChanges();
        EXPECT_EQ(rowsInFile(*targetFile, "SELECT CODE, NAME, NOTE, STOCK FROM TEST_ARTICLE"),
            (FileRows {{"A-1", "Bolt", "first\tsecond\r\nthird", "5"}}))
            << "tabs and line breaks stay, other control characters go";

        auto second = OVObjectXMLExchange::objectsFromXMLRepresentation(*secondText, *target.context, 2, nullptr, nullptr, unique.get());
        ASSERT_TRUE(second);
        EXPECT_EQ(second->objectAtIndex(0), first->objectAtIndex(0)) << "found by its identification";
        EXPECT_FALSE(target.context->hasInsertedObjects()) << "the second import creates nothing";
        target.context->saveChanges();
    }
    Database third(*targetFile, false);
    EXPECT_EQ(rowsInFile(*targetFile, "SELECT CODE, NAME, NOTE, STOCK FROM TEST_ARTICLE"), (FileRows {{"A-1", "Bolt", "NULL", "5"}}));
    auto articles = third.all("Test_Article");
    ASSERT_EQ(articles->count(), 1u);
    auto* read = static_cast<OVObject*>(articles->objectAtIndex(0));
    const Ref<Object> lineList = read->valueForKey(*text("lines"));
    auto* lines = as<Array>(lineList.get());
    ASSERT_TRUE(lines);
    ASSERT_EQ(lines->count(), 1u);
    auto* readLine = static_cast<OVObject*>(lines->objectAtIndex(0));
    EXPECT_EQ(textOfValue(readLine->valueForKey(*text("label")).get()), "L-1");
    EXPECT_EQ(textOfValue(readLine->valueForKey(*text("quantity")).get()), "3");
    EXPECT_EQ(third.all("Test_Line")->count(), 1u);
}

TEST_F(ObjectExchangeTest, TheMapRenamesAndNarrowsTheExportAndAnObjectListedTwiceIsWrittenOnceInFull)
{
    Database database(*(folder / "Shop.sqlite"), true);
    auto article = database.context->createObjectForEntity(database.model->entityNamed(*text("Test_Article")).get());
    ASSERT_TRUE(database.context->insertObject(*article));
    article->takeValueForKey(text("Bolt & <Nut>").get(), text("name").get());
    article->takeValueForKey(Number::numberWithInt(5).get(), text("stock").get());
    const std::string key = textOfValue(article->primaryKey().get());

    auto map = Dictionary::withEntries({{text("Test_Article::name"), text("Part::Title")}});
    auto renamed = OVObjectXMLExchange::xmlRepresentationForObjects(*Array::withElements({article, article}), map.get());
    ASSERT_TRUE(renamed);
    EXPECT_EQ(renamed->utf8(), "<Part id=\"" + key + "\">\n<Title>Bolt &amp; &lt;Nut&gt;</Title>\n</Part><Part id=\"" + key + "\"/>\n");

    auto inverse = Dictionary::withEntries({{text("Part::Title"), text("Test_Article::name")}, {text("Part"), text("Test_Article")}});
    auto back = OVObjectXMLExchange::objectsFromXMLRepresentation(*renamed, *database.context, 2, nullptr, inverse.get());
    ASSERT_TRUE(back);
    ASSERT_EQ(back->count(), 2u);
    EXPECT_EQ(back->objectAtIndex(0), article.get()) << "found by its primary key";
    EXPECT_EQ(back->objectAtIndex(1), article.get()) << "the reference answers the same object";
    EXPECT_EQ(textOfValue(article->valueForKey(*text("name")).get()), "Bolt & <Nut>");
    EXPECT_FALSE(nilForNull(article->valueForKey(*text("stock")))) << "kind 2 clears what the text leaves out";

    auto narrow = OVObjectXMLExchange::xmlRepresentationForObjectsWithAcceptedRelationships(*Array::withElements({article}), nullptr);
    ASSERT_TRUE(narrow);
    EXPECT_EQ(narrow->utf8(), "<Test_Article id=\"" + key + "\">\n<name>Bolt &amp; &lt;Nut&gt;</name>\n</Test_Article>");
}

TEST_F(ObjectExchangeTest, AnXMLTextNamingAnUnknownEntityStopsThereAndARefusedValueUndoesTheWholeImport)
{
    Database database(*(folder / "Shop.sqlite"), true);
    auto stopped = OVObjectXMLExchange::objectsFromXMLRepresentation(
        *text("<Test_Article id=\"1\">\n<name>A</name>\n</Test_Article><Unknown id=\"2\"/>\n<Test_Article id=\"3\"/>"), *database.context, 2, nullptr);
    ASSERT_TRUE(stopped);
    EXPECT_EQ(stopped->count(), 1u);
    database.context->refetch();

    // Inserting is not allowed: the second element cannot be made, and the first goes with it.
    SRErrorManager::setRaiseImmediately(false);
    database.context->setAccesslevel(0);
    EXPECT_FALSE(OVObjectXMLExchange::objectsFromXMLRepresentation(*text("<Test_Article id=\"7\"><name>B</name></Test_Article>"), *database.context, 2, nullptr));
    database.context->setAccesslevel(2);
    SRErrorManager::clear();
    SRErrorManager::setRaiseImmediately(true);
    EXPECT_FALSE(database.context->hasChanges());
}

// One object met twice in a list: written once in full and then in the key form; read back, the
// two records give one object in a new database.
TEST_F(ObjectExchangeTest, JSONTextsOfAnObjectMetTwiceAndTheirRoundTrip)
{
    Database source(*(folder / "Source.sqlite"), true);
    auto article = source.context->createObjectForEntity(source.model->entityNamed(*text("Test_Article")).get());
    ASSERT_TRUE(source.context->insertObject(*article));
    article->takeValueForKey(text("Bolt \"M6\"\nzinc").get(), text("name").get());
    article->takeValueForKey(Number::numberWithInt(5).get(), text("stock").get());
    const std::string key = textOfValue(article->primaryKey().get());

    auto written = jasonString(Array::withElements({article, article}).get());
    ASSERT_TRUE(written);
    const std::string golden = "[\n{\n\"name\": \"Bolt \\\"M6\\\"\\nzinc\",\n\"code\": \"\",\n\"note\": \"\",\n\"stock\": 5,\n\"lines\": [\n\n]"
                               ",\n\"entityName\": \"Article\",\n\"primaryKey\": \""
        + key + "\"\n}\n,\n{\n\"id\": " + key + ",\n\"entityName\": \"Article\"\n}\n\n]\n";
    EXPECT_EQ(written->utf8(), golden);
    expectAcceptedByPython(*written);

    SRJsonExporter::setIgnoreAlreadyExported(true);
    auto twice = jasonString(Array::withElements({article, article}).get());
    SRJsonExporter::setIgnoreAlreadyExported(false);
    ASSERT_TRUE(twice);
    EXPECT_EQ(twice->utf8().find("\"id\": "), std::string::npos) << "written in full both times";
    expectAcceptedByPython(*twice);

    // A line and its article refer to each other: the article's list holds the line's key form,
    // which the import of the one record answers with the line it made.
    auto line = source.context->createObjectForEntity(source.model->entityNamed(*text("Test_Line")).get());
    ASSERT_TRUE(source.context->insertObject(*line));
    line->takeValueForKey(Number::numberWithInt(3).get(), text("quantity").get());
    ASSERT_TRUE(article->addObjectToBothSidesOfRelationshipWithKey(line.get(), *text("lines")));
    auto lineText = OVObjectJSONExchange::jasonString(*line);
    expectAcceptedByPython(*lineText);
    EXPECT_NE(lineText->utf8().find("\"lines\": [\n{\n\"id\": " + textOfValue(line->primaryKey().get()) + ",\n\"entityName\": \"Line\"\n}"), std::string::npos)
        << lineText->utf8();

    const auto targetFile = folder / "Target.sqlite";
    Database target(*targetFile, true);
    const Ref<Object> read = jasonValue(*lineText);
    auto* record = as<Dictionary>(read.get());
    ASSERT_TRUE(record);
    auto imported = OVObjectJSONExchange::importJasonDic(*record, *target.model->entityNamed(*text("Test_Line")), *target.context, nullptr);
    ASSERT_TRUE(imported);
    target.context->saveChanges();
    Database reader(*targetFile, false);
    auto articles = reader.all("Test_Article");
    ASSERT_EQ(articles->count(), 1u);
    EXPECT_EQ(textOfValue(static_cast<OVObject*>(articles->objectAtIndex(0))->valueForKey(*text("name")).get()), "Bolt \"M6\"\nzinc");
    EXPECT_EQ(rowsInFile(*targetFile, "SELECT STOCK FROM TEST_ARTICLE"), (FileRows {{"5"}}));
    EXPECT_EQ(rowsInFile(*targetFile, "SELECT COUNT(*), MIN(QUANTITY) FROM TEST_LINE"), (FileRows {{"1", "3"}})) << "one line, met twice";
    auto again = OVObjectJSONExchange::jasonString(*imported);
    expectAcceptedByPython(*again);
    EXPECT_NE(again->utf8().find("\"entityName\": \"Article\""), std::string::npos) << "re-exported under the same name";
}
