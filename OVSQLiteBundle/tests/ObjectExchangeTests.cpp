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

// The shop with a label on each line, so that lines have an identity of their own across databases,
// the keys of a foreign database on articles and lines, and another system's id on lines.
Ref<OVModel> exchangeModel()
{
    // "label" serves as the unique identification in the XML tests, "remotePrimaryKey" is filled
    // by imports of kind 0 and searched by kinds 0 and 1, and "remoteId" selects the short JSON
    // form.
    auto model = shopModel();
    auto line = model->entityNamed(*text("Test_Line"));
    typedAttribute(*line, "label", "String");
    typedAttribute(*line, "remoteId", "Integer");
    typedAttribute(*line, "remotePrimaryKey", "Integer");
    typedAttribute(*model->entityNamed(*text("Test_Article")), "remotePrimaryKey", "Integer");
    return model;
}

// A database file of its own with a context on it, created with the schema.
struct Database {
    // The model is built in the initialiser list because the body needs it at once: it must have
    // its connection values before the context is initialised with it. Pass true for a new file
    // and false to read one that already has its tables.
    Database(const String& file, bool createSchema) : model(exchangeModel())
    {
        model->setValuesFromConnectionDic(*connectionDictionary(
            {{"databaseName", text("Shop").get()}, {"pathToDatabase", &file}, {"userName", text("root").get()}, {"password", text("").get()}}));
        context = make<OVDatabaseEditingContext>();
        // This setting lasts until the constructor ends and so covers the initialisation with the
        // schema.
        ScopedUserDefault suppressed("SuppressSQLAffirmation", "YES"_s.get());
        EXPECT_TRUE(context->initWithModel(model.get(), true, createSchema));
        context->setAccessMode(0);
        endOfEvent();
    }
    // The end of the object shuts its context down, so a scope or a reset() decides when a test is
    // done with a file. Let go of objects taken from the context before that.
    ~Database() { context->shutdown(); }

    // The object enters the context first and gets its values afterwards. Nothing is saved here;
    // that is left to the caller.
    Ref<OVObject> insert(const char* entityName, std::initializer_list<std::pair<const char*, Ref<Object>>> values)
    {
        auto object = context->createObjectForEntity(model->entityNamed(*text(entityName)).get());
        EXPECT_TRUE(context->insertObject(*object));
        for (const auto& [key, value] : values)
            object->takeValueForKey(value.get(), text(key).get());
        return object;
    }

    // An article with one line per label, saved.
    Ref<OVObject> savedArticle(const char* name, std::initializer_list<const char*> labels)
    {
        // Quantities count up from 1 in the order of the labels: {"L-1", "L-2"} gives 1 and 2.
        // Tests rely on this when they sort lines by QUANTITY.
        auto article = insert("Test_Article", {{"name", text(name)}});
        int quantity = 0;
        for (const char* label : labels)
            EXPECT_TRUE(article->addObjectToBothSidesOfRelationshipWithKey(
                insert("Test_Line", {{"label", text(label)}, {"quantity", Number::numberWithInt(++quantity)}}).get(), *text("lines")));
        context->saveChanges();
        return article;
    }

    // Fetches through the context and so answers its objects, where rowsInFile() answers the bare
    // rows of the file.
    Ref<Array> all(const char* entityName)
    {
        auto specification = OVFetchSpecification::fetchSpecificationWithEntityName(text(entityName).get(), nullptr, nullptr);
        return context->objectsWithFetchSpecification(*specification);
    }

    // Declared before the context, so the model is built first and destroyed last.
    Ref<OVModel> model;
    Ref<OVDatabaseEditingContext> context;
};

// Whether an independent JSON reader takes the text; skipped where python3 is missing.
void expectAcceptedByPython(const String& json)
{
    // The text goes to Python on standard input. json.load raises on malformed JSON, which ends
    // the process with a status other than 0 and a message on standard error.
    Ref<Data> output;
    Ref<Data> error;
    const auto utf8 = json.utf8();
    auto input = make<Data>(std::vector<uint8_t>(utf8.begin(), utf8.end()));
    const int status = Task::run(*text("/usr/bin/python3"), Array::withElements({text("-c"), text("import json, sys; json.load(sys.stdin)")}).get(),
        input.get(), &output, &error);
    // 127 is the customary status for a command that was not found; a negative one is treated the
    // same way. GTEST_SKIP returns from this helper only, so the calling test is marked as skipped
    // but runs on through its remaining checks.
    if (status == 127 || status < 0)
        GTEST_SKIP() << "/usr/bin/python3 is not available to check the JSON texts";
    EXPECT_EQ(status, 0) << json.utf8() << (error ? std::string(error->span().begin(), error->span().end()) : std::string());
}

// The key as text, ready to be put into expected XML, JSON and SQL.
std::string keyOf(OVObject& object) { return textOfValue(object.primaryKey().get()); }

// The rename instructions of the XML import are class-wide: set while it lives.
class RenameInstructions {
public:
    explicit RenameInstructions(const Dictionary* instructions) { OVObjectXMLExchange::setToManyRenameInstructionDic(instructions); }
    // Runs also when a failed ASSERT leaves the test early, so no instruction carries over into
    // the next import.
    ~RenameInstructions() { OVObjectXMLExchange::setToManyRenameInstructionDic(nullptr); }
    // A copy would clear the class-wide setting at its own end while the original still counts on
    // it.
    RenameInstructions(const RenameInstructions&) = delete;
    RenameInstructions& operator=(const RenameInstructions&) = delete;
};

} // namespace

class ObjectExchangeTest : public ::testing::Test {
protected:
    void SetUp() override { loadSQLiteAdaptor(); }

    // The databases are locals of the test bodies and go before this member, so their contexts are
    // shut down before the folder goes.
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
    // The escape ends before the "l", which is no hexadecimal digit: the name is "Bo", the control
    // character 1 and "lt". XML 1.0 has no place for that character, so the export must drop it.
    article->takeValueForKey(text("Bo\x01lt").get(), text("name").get());
    // An XML reader turns a bare carriage return and line feed into a single line feed, so the
    // note only comes back unchanged if the export writes the carriage return in a protected form.
    article->takeValueForKey(text("first\tsecond\r\nthird").get(), text("note").get());
    article->takeValueForKey(Number::numberWithInt(5).get(), text("stock").get());
    auto line = source->context->createObjectForEntity(source->model->entityNamed(*text("Test_Line")).get());
    ASSERT_TRUE(source->context->insertObject(*line));
    line->takeValueForKey(text("L-1").get(), text("label").get());
    line->takeValueForKey(Number::numberWithInt(3).get(), text("quantity").get());
    ASSERT_TRUE(article->addObjectToBothSidesOfRelationshipWithKey(line.get(), *text("lines")));
    source->context->saveChanges();

    // Names for each entity the attribute that identifies its objects. Export and import need the
    // same dictionary: the one writes the value as uniqueIdent, the other searches by it.
    auto unique = Dictionary::withEntries({{text("Test_Article"), text("code")}, {text("Test_Line"), text("label")}});
    auto firstText = OVObjectXMLExchange::xmlRepresentationForObjects(*Array::withElements({article}), nullptr, unique.get());
    ASSERT_TRUE(firstText);
    const std::string exported = firstText->utf8();
    // Left open at the end on purpose: with ">" it begins the full element, with "/>" it is the
    // mere reference that the line holds to its article.
    const std::string articleHead = "<Test_Article id=\"" + textOfValue(article->primaryKey().get()) + "\" uniqueIdent=\"A-1\"";
    EXPECT_TRUE(exported.starts_with(articleHead + ">\n")) << exported;
    EXPECT_NE(exported.find(articleHead + "/>\n"), std::string::npos) << "the line refers back to the article: " << exported;

    article->takeValueForKey(nullptr, text("note").get());
    source->context->saveChanges();
    auto secondText = OVObjectXMLExchange::xmlRepresentationForObjects(*Array::withElements({article}), nullptr, unique.get());
    ASSERT_TRUE(secondText);
    // A null attribute gets no element at all, and that absence is what makes the second import
    // clear the note.
    EXPECT_EQ(secondText->utf8().find("<note>"), std::string::npos);

    const auto targetFile = folder / "Target.sqlite";
    {
        // The block closes this database before a further context opens the same file.
        Database target(*targetFile, true);
        auto first = OVObjectXMLExchange::objectsFromXMLRepresentation(*firstText, *target.context, 2, nullptr, nullptr, unique.get());
        ASSERT_TRUE(first);
        // The result lists only the objects at the top of the text. The line was made too, but it
        // is reached through its article.
        ASSERT_EQ(first->count(), 1u);
        target.context->saveChanges();
        EXPECT_EQ(rowsInFile(*targetFile, "SELECT CODE, NAME, NOTE, STOCK FROM TEST_ARTICLE"),
            (FileRows {{"A-1", "Bolt", "first\tsecond\r\nthird", "5"}}))
            << "tabs and line breaks stay, other control characters go";

        auto second = OVObjectXMLExchange::objectsFromXMLRepresentation(*secondText, *target.context, 2, nullptr, nullptr, unique.get());
        ASSERT_TRUE(second);
        // Both imports use one context, so the same object must come back as the same pointer.
        EXPECT_EQ(second->objectAtIndex(0), first->objectAtIndex(0)) << "found by its identification";
        // Asked before the save, while a newly made object would still count as inserted. Those of
        // the first import have been saved already.
        EXPECT_FALSE(target.context->hasInsertedObjects()) << "the second import creates nothing";
        target.context->saveChanges();
    }
    Database third(*targetFile, false);
    // Only NOTE has become NULL; the second text still carried the other three values.
    EXPECT_EQ(rowsInFile(*targetFile, "SELECT CODE, NAME, NOTE, STOCK FROM TEST_ARTICLE"), (FileRows {{"A-1", "Bolt", "NULL", "5"}}));
    auto articles = third.all("Test_Article");
    ASSERT_EQ(articles->count(), 1u);
    auto* read = static_cast<OVObject*>(articles->objectAtIndex(0));
    // The Ref holds the list while the plain pointer taken from it below is in use.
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
    // The article already has its key on insertion; this test never saves it.
    const std::string key = textOfValue(article->primaryKey().get());

    // This one entry renames both entity and attribute. It also narrows the export: stock has a
    // value but no entry, and so does not appear in the text.
    auto map = Dictionary::withEntries({{text("Test_Article::name"), text("Part::Title")}});
    auto renamed = OVObjectXMLExchange::xmlRepresentationForObjects(*Array::withElements({article, article}), map.get());
    ASSERT_TRUE(renamed);
    EXPECT_EQ(renamed->utf8(), "<Part id=\"" + key + "\">\n<Title>Bolt &amp; &lt;Nut&gt;</Title>\n</Part><Part id=\"" + key + "\"/>\n");

    // The way back has an entry for the entity alone besides the one for the attribute. The second
    // element, a bare reference, has no attribute element to go by.
    auto inverse = Dictionary::withEntries({{text("Part::Title"), text("Test_Article::name")}, {text("Part"), text("Test_Article")}});
    auto back = OVObjectXMLExchange::objectsFromXMLRepresentation(*renamed, *database.context, 2, nullptr, inverse.get());
    ASSERT_TRUE(back);
    ASSERT_EQ(back->count(), 2u);
    EXPECT_EQ(back->objectAtIndex(0), article.get()) << "found by its primary key";
    EXPECT_EQ(back->objectAtIndex(1), article.get()) << "the reference answers the same object";
    EXPECT_EQ(textOfValue(article->valueForKey(*text("name")).get()), "Bolt & <Nut>");
    // The text had no stock element because the map narrowed the export, so importing it with kind
    // 2 loses the 5. nilForNull() lets a null object count as no value.
    EXPECT_FALSE(nilForNull(article->valueForKey(*text("stock")))) << "kind 2 clears what the text leaves out";

    auto narrow = OVObjectXMLExchange::xmlRepresentationForObjectsWithAcceptedRelationships(*Array::withElements({article}), nullptr);
    ASSERT_TRUE(narrow);
    // The full form ends directly after its closing tag. The line break at the end of the earlier
    // text came from the reference form.
    EXPECT_EQ(narrow->utf8(), "<Test_Article id=\"" + key + "\">\n<name>Bolt &amp; &lt;Nut&gt;</name>\n</Test_Article>");
}

TEST_F(ObjectExchangeTest, AnXMLTextNamingAnUnknownEntityStopsThereAndARefusedValueUndoesTheWholeImport)
{
    Database database(*(folder / "Shop.sqlite"), true);
    auto stopped = OVObjectXMLExchange::objectsFromXMLRepresentation(
        *text("<Test_Article id=\"1\">\n<name>A</name>\n</Test_Article><Unknown id=\"2\"/>\n<Test_Article id=\"3\"/>"), *database.context, 2, nullptr);
    ASSERT_TRUE(stopped);
    // The first article was read before the unknown name and is kept; the one with id 3 comes
    // after it and is not reached.
    EXPECT_EQ(stopped->count(), 1u);
    // The article just read is unsaved. The context is reset before the next part, which ends by
    // asking for no changes at all.
    database.context->refetch();

    // Inserting is not allowed: the second element cannot be made, and the first goes with it.
    SRErrorManager::setRaiseImmediately(false);
    database.context->setAccesslevel(0);
    // With raising switched off, the refusal is answered as null. This is an EXPECT and not an
    // ASSERT, so the settings changed above are put back even when it fails.
    EXPECT_FALSE(OVObjectXMLExchange::objectsFromXMLRepresentation(*text("<Test_Article id=\"7\"><name>B</name></Test_Article>"), *database.context, 2, nullptr));
    database.context->setAccesslevel(2);
    // The errors gathered meanwhile are dropped before raising is switched on again, as the
    // setting is shared beyond this test.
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
    // The two forms differ in their key: the full one ends with "primaryKey" as a quoted string,
    // the short one starts with "id" as a bare number. Text attributes without a value are written
    // as empty strings.
    const std::string golden = "[\n{\n\"name\": \"Bolt \\\"M6\\\"\\nzinc\",\n\"code\": \"\",\n\"note\": \"\",\n\"stock\": 5,\n\"lines\": [\n\n]"
                               ",\n\"entityName\": \"Article\",\n\"primaryKey\": \""
        + key + "\"\n}\n,\n{\n\"id\": " + key + ",\n\"entityName\": \"Article\"\n}\n\n]\n";
    EXPECT_EQ(written->utf8(), golden);
    expectAcceptedByPython(*written);

    SRJsonExporter::setIgnoreAlreadyExported(true);
    auto twice = jasonString(Array::withElements({article, article}).get());
    // The setting is class-wide and is put back before the ASSERT, which could otherwise leave the
    // test with it switched on.
    SRJsonExporter::setIgnoreAlreadyExported(false);
    ASSERT_TRUE(twice);
    // The key "id" occurs only in the short form, so its absence shows that neither record was
    // shortened.
    EXPECT_EQ(twice->utf8().find("\"id\": "), std::string::npos) << "written in full both times";
    expectAcceptedByPython(*twice);

    // A line and its article refer to each other: the article's list holds the line's key form,
    // which the import of the one record answers with the line it made.
    auto line = source.context->createObjectForEntity(source.model->entityNamed(*text("Test_Line")).get());
    ASSERT_TRUE(source.context->insertObject(*line));
    line->takeValueForKey(Number::numberWithInt(3).get(), text("quantity").get());
    ASSERT_TRUE(article->addObjectToBothSidesOfRelationshipWithKey(line.get(), *text("lines")));
    // The export goes from the line to its article and on to the article's lines, where it meets
    // the line it is still writing and puts down the short form.
    auto lineText = OVObjectJSONExchange::jasonString(*line);
    expectAcceptedByPython(*lineText);
    EXPECT_NE(lineText->utf8().find("\"lines\": [\n{\n\"id\": " + textOfValue(line->primaryKey().get()) + ",\n\"entityName\": \"Line\"\n}"), std::string::npos)
        << lineText->utf8();

    const auto targetFile = folder / "Target.sqlite";
    Database target(*targetFile, true);
    const Ref<Object> read = jasonValue(*lineText);
    auto* record = as<Dictionary>(read.get());
    ASSERT_TRUE(record);
    // Only the line's record is handed over. The article is made from the record nested in it, and
    // its list must lead back to the line being made.
    auto imported = OVObjectJSONExchange::importJasonDic(*record, *target.model->entityNamed(*text("Test_Line")), *target.context, nullptr);
    ASSERT_TRUE(imported);
    target.context->saveChanges();
    Database reader(*targetFile, false);
    auto articles = reader.all("Test_Article");
    ASSERT_EQ(articles->count(), 1u);
    EXPECT_EQ(textOfValue(static_cast<OVObject*>(articles->objectAtIndex(0))->valueForKey(*text("name")).get()), "Bolt \"M6\"\nzinc");
    EXPECT_EQ(rowsInFile(*targetFile, "SELECT STOCK FROM TEST_ARTICLE"), (FileRows {{"5"}}));
    // With one line in the table, MIN(QUANTITY) is that line's value. A second line made from the
    // short form would raise the count to 2.
    EXPECT_EQ(rowsInFile(*targetFile, "SELECT COUNT(*), MIN(QUANTITY) FROM TEST_LINE"), (FileRows {{"1", "3"}})) << "one line, met twice";
    auto again = OVObjectJSONExchange::jasonString(*imported);
    expectAcceptedByPython(*again);
    EXPECT_NE(again->utf8().find("\"entityName\": \"Article\""), std::string::npos) << "re-exported under the same name";
}

// Kind 0 takes objects of a foreign database and remembers their keys in "remotePrimaryKey"; kind 1
// brings objects exported from there back onto the rows they came from.
TEST_F(ObjectExchangeTest, AnXMLImportOfKindZeroRemembersForeignKeysAndKindOneBringsTheObjectsHome)
{
    const auto sourceFile = folder / "Source.sqlite";
    const auto targetFile = folder / "Target.sqlite";
    // Held by pointer so that this database can be closed in the middle of the test, before its
    // file is read.
    auto source = std::make_unique<Database>(*sourceFile, true);
    auto article = source->savedArticle("Bolt", {"L-1"});
    const std::string articleKey = keyOf(*article);
    const std::string lineKey = keyOf(*static_cast<OVObject*>(membersOf(*article, "lines")->objectAtIndex(0)));
    auto exported = OVObjectXMLExchange::xmlRepresentationForObjects(*Array::withElements({article}), nullptr);
    ASSERT_TRUE(exported);

    Database target(*targetFile, true);
    target.savedArticle("Other", {"O-1", "O-2"}); // so that the keys of the two databases differ
    auto first = OVObjectXMLExchange::objectsFromXMLRepresentation(*exported, *target.context, 0, nullptr);
    ASSERT_TRUE(first);
    ASSERT_EQ(first->count(), 1u);
    auto* copy = static_cast<OVObject*>(first->objectAtIndex(0));
    // Everything after this depends on the keys being different. If they were equal, an object
    // found by its primary key could pass for one found by its remote key.
    ASSERT_NE(keyOf(*copy), articleKey);
    target.context->saveChanges();
    auto again = OVObjectXMLExchange::objectsFromXMLRepresentation(*exported, *target.context, 0, nullptr);
    ASSERT_TRUE(again);
    EXPECT_EQ(again->objectAtIndex(0), copy) << "found by its remote primary key";
    EXPECT_FALSE(target.context->hasInsertedObjects());
    target.context->saveChanges();
    // Sorted by key, the target's own rows come first. Their remote key stays NULL, while the
    // imported rows hold the keys of the source.
    EXPECT_EQ(rowsInFile(*targetFile, "SELECT NAME, REMOTEPRIMARYKEY FROM TEST_ARTICLE ORDER BY ID"),
        (FileRows {{"Other", "NULL"}, {"Bolt", articleKey}}));
    EXPECT_EQ(rowsInFile(*targetFile, "SELECT LABEL, REMOTEPRIMARYKEY FROM TEST_LINE ORDER BY ID"),
        (FileRows {{"O-1", "NULL"}, {"O-2", "NULL"}, {"L-1", lineKey}}));

    // Changed over there and sent back: the source's own rows take the change.
    copy->takeValueForKey(text("Bolt M6").get(), text("name").get());
    static_cast<OVObject*>(membersOf(*copy, "lines")->objectAtIndex(0))->takeValueForKey(Number::numberWithInt(9).get(), text("quantity").get());
    auto returned = OVObjectXMLExchange::xmlRepresentationForObjects(*Array::withElements({Ref<Object>(copy)}), nullptr);
    ASSERT_TRUE(returned);
    // The element carries both keys: "id" is the one in the target, "remotePrimaryKey" the one in
    // the source. An import of kind 1 into the source goes by the second.
    EXPECT_TRUE(returned->utf8().starts_with("<Test_Article id=\"" + keyOf(*copy) + "\" remotePrimaryKey=\"" + articleKey + "\">\n"))
        << returned->utf8();
    auto home = OVObjectXMLExchange::objectsFromXMLRepresentation(*returned, *source->context, 1, nullptr);
    ASSERT_TRUE(home);
    // The source context has been open all along, so the object found must be the very one it
    // saved at the start.
    EXPECT_EQ(home->objectAtIndex(0), article.get());
    EXPECT_FALSE(source->context->hasInsertedObjects());
    source->context->saveChanges();
    // The article belongs to the source's context, so its reference is given up before reset()
    // shuts that context down.
    article = nullptr;
    source.reset();
    // The join shows both changes on the original rows: the new name, and a quantity of 9 where
    // savedArticle() had given 1.
    EXPECT_EQ(rowsInFile(*sourceFile, "SELECT A.NAME, L.LABEL, L.QUANTITY FROM TEST_ARTICLE A JOIN TEST_LINE L ON L.ARTICLEID = A.ID"),
        (FileRows {{"Bolt M6", "L-1", "9"}}));
    EXPECT_EQ(rowsInFile(*sourceFile, "SELECT COUNT(*) FROM TEST_ARTICLE"), (FileRows {{"1"}}));

    // Two objects claiming one foreign key: the import is refused and leaves nothing.
    const Ref<Array> targetArticles = target.all("Test_Article");
    for (const auto& element : *targetArticles) {
        auto* other = static_cast<OVObject*>(element.get());
        // "Other" gets the same remote key as the copy, so a search for it now finds two articles.
        if (other != copy)
            other->takeValueForKey(Number::numberWithLongLong(std::stoll(articleKey)).get(), text("remotePrimaryKey").get());
    }
    // Saved before the import, so that hasChanges() afterwards speaks only of what the refused
    // import left.
    target.context->saveChanges();
    target.context->refetch();
    CollectedErrors errors;
    EXPECT_FALSE(OVObjectXMLExchange::objectsFromXMLRepresentation(*exported, *target.context, 0, nullptr));
    EXPECT_NE(errors.text().find("remotePrimaryKey " + articleKey + " for entity Test_Article should be unique!"), std::string::npos)
        << errors.text();
    EXPECT_FALSE(target.context->hasChanges());
}

// A to-many relationship imported without some of its members: they leave it, unless a rename
// instruction for the relationship marks them deprecated instead.
TEST_F(ObjectExchangeTest, MembersLeftOutOfAnImportedListLeaveItOrAreMarkedDeprecated)
{
    const auto file = folder / "Shop.sqlite";
    Database database(*file, true);
    auto article = database.savedArticle("Bolt", {"L-1"});
    // Exported while the article has only L-1. The text must be made before L-2 is added, since it
    // serves as the list that lacks a member.
    auto text1 = OVObjectXMLExchange::xmlRepresentationForObjects(*Array::withElements({article}), nullptr);
    ASSERT_TRUE(text1);
    auto added = database.insert("Test_Line", {{"label", text("L-2")}, {"quantity", Number::numberWithInt(2)}});
    ASSERT_TRUE(article->addObjectToBothSidesOfRelationshipWithKey(added.get(), *text("lines")));
    database.context->saveChanges();
    const std::string key = keyOf(*article);

    struct Case {
        const char* instructedKey; // nil: no instruction
        FileRows lines;            // label and whether the line still belongs to the article
    };
    // Both cases import the same text without L-2. With no instruction the line loses its article.
    // With "label" it stays, and "Deprecated" is appended to that attribute: "L-2" becomes
    // "L-2Deprecated".
    const Case cases[] = {
        {nullptr, {{"L-1", "1"}, {"L-2", "0"}}},
        {"label", {{"L-1", "1"}, {"L-2Deprecated", "1"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.instructedKey ? c.instructedKey : "no instruction");
        auto instructions = c.instructedKey ? Dictionary::withEntries({{text("Test_Article::lines"), text(c.instructedKey)}}) : nullptr;
        // Installed anew in each round and cleared at its end. It is declared after the dictionary
        // and so is destroyed first, while the dictionary still exists.
        RenameInstructions installed(instructions.get());
        ASSERT_TRUE(OVObjectXMLExchange::objectsFromXMLRepresentation(*text1, *database.context, 2, nullptr));
        database.context->saveChanges();
        // The IS NOT NULL part turns a missing article into 0; the comparison alone would give
        // NULL.
        EXPECT_EQ(rowsInFile(*file, ("SELECT LABEL, ARTICLEID IS NOT NULL AND ARTICLEID = " + key + " FROM TEST_LINE ORDER BY QUANTITY").c_str()), c.lines);
        // Back to both lines under their labels for the next case.
        added->takeValueForKey(text("L-2").get(), text("label").get());
        // After the first case L-2 is out of the list, after the second it is still in it, so it
        // is added only when missing.
        if (!membersOf(*article, "lines")->containsObject(added.get())) {
            ASSERT_TRUE(article->addObjectToBothSidesOfRelationshipWithKey(added.get(), *text("lines")));
        }
        database.context->saveChanges();
    }
}

// Objects known to another system by its id: written as that id alone, and read back onto the
// object whose key the id is, or anew when there is none.
TEST_F(ObjectExchangeTest, JSONRemoteIdFormsWriteTheIdAloneAndImportFindsOrCreatesByIt)
{
    const auto file = folder / "Shop.sqlite";
    Database database(*file, true);
    auto article = database.savedArticle("Bolt", {"L-1", "L-2"});
    auto lines = membersOf(*article, "lines");
    // The list is expected in the order of insertion: index 0 is L-1 with quantity 1, index 1 is
    // L-2 with quantity 2. The rows checked at the end depend on it.
    auto* kept = static_cast<OVObject*>(lines->objectAtIndex(0));
    auto* dropped = static_cast<OVObject*>(lines->objectAtIndex(1));

    kept->takeValueForKey(Number::numberWithInt(77).get(), text("remoteId").get());
    // A value in remoteId is enough to reduce the record to the id and the entity name; label and
    // quantity are not written.
    EXPECT_EQ(OVObjectJSONExchange::jasonString(*kept)->utf8(), "{\n\"remoteId\": 77,\n\"entityName\": \"Line\"\n}\n");
    const std::string full = OVObjectJSONExchange::jasonString(*dropped)->utf8();
    EXPECT_NE(full.find("\"primaryKey\": \"" + keyOf(*dropped) + "\""), std::string::npos) << "without a remote id the full form: " << full;
    database.context->saveChanges();

    // The article's lines become the kept line (found by its key as remote id, updated) and a line
    // the database does not have (created, keeping the remote id it came with).
    const std::string record = "{\"remoteId\": " + keyOf(*article) + ", \"entityName\": \"Article\", \"name\": \"Bolt M6\", \"lines\": ["
        "{\"remoteId\": " + keyOf(*kept) + ", \"entityName\": \"Line\", \"quantity\": 9},"
        "{\"remoteId\": 999999, \"entityName\": \"Line\", \"label\": \"L-3\", \"quantity\": 4}]}";
    const Ref<Object> read = jasonValue(*text(record.c_str()));
    ASSERT_TRUE(as<Dictionary>(read.get()));
    auto imported = OVObjectJSONExchange::importJasonDic(*as<Dictionary>(read.get()), *database.model->entityNamed(*text("Test_Article")),
        *database.context, nullptr);
    // The record's remoteId was the article's own primary key, so the import must answer the
    // existing object.
    EXPECT_EQ(imported.get(), article.get());
    database.context->saveChanges();
    EXPECT_EQ(rowsInFile(*file, "SELECT COUNT(*), MAX(NAME) FROM TEST_ARTICLE"), (FileRows {{"1", "Bolt M6"}}));
    // L-1 goes from quantity 1 to 9, and its remote id from 77 to its own key, as the record says.
    // L-2 was not in the list and has lost its article, so the plain comparison gives NULL. L-3 is
    // new and keeps 999999.
    EXPECT_EQ(rowsInFile(*file, ("SELECT LABEL, QUANTITY, REMOTEID, ARTICLEID = " + keyOf(*article) + " FROM TEST_LINE ORDER BY LABEL").c_str()),
        (FileRows {{"L-1", "9", keyOf(*kept), "1"}, {"L-2", "2", "NULL", "NULL"}, {"L-3", "4", "999999", "1"}}));
}
