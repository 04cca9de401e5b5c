// Saving objects of meta-derived entities on a SQLite file: a document's row is spread over its
// table and the common object table, and an invoice shares the document's table.

#include "OVSQLiteBundle/tests/DatabaseContextTestSupport.h"

#include "Entavo/tests/TestClassRow.h"

#include <string>
#include <vector>

namespace {

using FileRows = std::vector<std::vector<std::string>>;

// A sub-entity of the parent with a meta class, stored in the table "TEST_DOCUMENT".
Ref<OVEntity> metaSubEntity(OVModel& model, OVEntity& parent, const char* name, TestClassRow& metaClass)
{
    auto entity = make<OVEntity>();
    entity->setName(text(name).get());
    entity->setExternalName(text("TEST_DOCUMENT").get());
    parent.addSubEntity(entity.get());
    entity->setTXClass(&metaClass);
    model.addEntity(entity.get());
    return entity;
}

} // namespace

class DatabaseTableEntitySavingTest : public DatabaseContextTest {
protected:
    // The shop plus "Test_Object" (the common object table: "id", "creation"), its table entity
    // "Test_Document" ("id", "title") and "Test_Invoice" ("amount"), stored in the document's table.
    Ref<OVModel> makeModel() override
    {
        auto built = shopModel();
        auto object = tableEntity(*built, "Test_Object", "TEST_OBJECT");
        typedAttribute(*object, "creation", "Integer");
        auto document = metaSubEntity(*built, *object, "Test_Document", *documentClass);
        document->setPrimaryKeyAttribute(typedAttribute(*document, "id", "Integer").get());
        typedAttribute(*document, "title", "String");
        auto invoice = metaSubEntity(*built, *document, "Test_Invoice", *invoiceClass);
        typedAttribute(*invoice, "amount", "Integer");
        return built;
    }

    Ref<OVObject> inserted(const char* entityName)
    {
        auto object = context->createObjectForEntity(model->entityNamed(*text(entityName)).get());
        EXPECT_TRUE(context->insertObject(*object));
        return object;
    }

    static std::string keyOf(OVObject& object) { return std::to_string(as<Number>(object.primaryKey())->longLongValue()); }

    Ref<TestClassRow> documentClass = make<TestClassRow>(true);
    Ref<TestClassRow> invoiceClass = make<TestClassRow>(false);
};

TEST_F(DatabaseTableEntitySavingTest, AnInsertWritesTheTableEntitysRowFirstThenTheObjectRow)
{
    struct Case {
        const char* entity;
        std::vector<std::pair<const char*, int>> values;
        FileRows documentRow;
    };
    const Case cases[] = {
        {"Test_Document", {{"creation", 7}}, {{"Memo", "NULL"}}},
        {"Test_Invoice", {{"creation", 8}, {"amount", 120}}, {{"Memo", "120"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.entity);
        auto object = inserted(c.entity);
        object->takeValueForKey(text("Memo").get(), text("title").get());
        for (const auto& [key, value] : c.values)
            object->takeValueForKey(Number::numberWithInt(value).get(), text(key).get());

        StatementLog statements;
        context->saveChanges();
        std::vector<std::string> inserts;
        for (const auto& line : statements.log.lines)
            if (line.starts_with("INSERT"))
                inserts.push_back(line.substr(0, line.find(' ', std::string("INSERT INTO ").size())));
        EXPECT_EQ(inserts, (std::vector<std::string> {"INSERT INTO \"TEST_DOCUMENT\"", "INSERT INTO \"TEST_OBJECT\""}));

        const auto key = keyOf(*object);
        EXPECT_EQ(rowsInFile(*file, ("SELECT TITLE, AMOUNT FROM TEST_DOCUMENT WHERE ID = " + key).c_str()), c.documentRow);
        EXPECT_EQ(rowsInFile(*file, ("SELECT CREATION FROM TEST_OBJECT WHERE ID = " + key).c_str()),
            (FileRows {{std::to_string(c.values.front().second)}}));
    }
}

// A saved object's row is replaced (DELETE, then the sub-entity's INSERT); an unsaved one's INSERT
// at the save writes the sub-entity's row, so it needs no statement.
TEST_F(DatabaseTableEntitySavingTest, UpgradeStatementsOnlyForASubEntityOfTheSameTable)
{
    auto unsaved = inserted("Test_Document");
    EXPECT_EQ(context->upgradeStatementsForObject(*unsaved, *model->entityNamed(*text("Test_Invoice")))->count(), 0u);
    auto document = inserted("Test_Document");
    document->takeValueForKey(text("Memo").get(), text("title").get());
    context->saveChanges();
    struct Case {
        const char* destination;
        size_t statements;
    };
    const Case cases[] = {{"Test_Invoice", 2}, {"Test_Document", 0}, {"Test_Object", 0}, {"Test_Article", 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.destination);
        EXPECT_EQ(context->upgradeStatementsForObject(*document, *model->entityNamed(*text(c.destination)))->count(), c.statements);
    }
    EXPECT_FALSE(context->upgradeObject(*document, *model->entityNamed(*text("Test_Document")))) << "already of that entity";
}

// The upgrade replaces the row in the context's write transaction; the next save commits it with
// the new values, and a second context reads the object as one of the sub-entity.
TEST_F(DatabaseTableEntitySavingTest, AnUpgradeReplacesTheRowAndTheNextSaveWritesItsValues)
{
    auto document = inserted("Test_Document");
    document->takeValueForKey(text("Memo").get(), text("title").get());
    context->saveChanges();
    const auto key = keyOf(*document);

    OVEntity* invoice = model->entityNamed(*text("Test_Invoice")).get();
    StatementLog statements;
    ASSERT_TRUE(context->upgradeObject(*document, *invoice));
    EXPECT_EQ(statements.countBeginningWith("DELETE FROM \"TEST_DOCUMENT\""), 1u);
    EXPECT_EQ(document->entity(), invoice);
    EXPECT_EQ(document->valueForKey(*text("class")).get(), &invoiceClass->row()) << "the meta class follows the entity";

    document->takeValueForKey(Number::numberWithInt(99).get(), text("amount").get());
    context->saveChanges();
    EXPECT_FALSE(context->hasChanges());
    EXPECT_EQ(rowsInFile(*file, ("SELECT TITLE, AMOUNT FROM TEST_DOCUMENT WHERE ID = " + key).c_str()), (FileRows {{"Memo", "99"}}));
    EXPECT_EQ(rowsInFile(*file, "SELECT COUNT(*) FROM TEST_DOCUMENT"), (FileRows {{"1"}}));
}

TEST_F(DatabaseTableEntitySavingTest, AFailingUpgradeLeavesTheObjectsEntityAndItsRow)
{
    auto document = inserted("Test_Document");
    document->takeValueForKey(text("Memo").get(), text("title").get());
    context->saveChanges();
    OVEntity* before = document->entity();
    runSQL(*file, "CREATE TRIGGER REFUSE_DOCUMENTS BEFORE INSERT ON TEST_DOCUMENT BEGIN SELECT RAISE(ABORT, 'refused'); END;");
    EXPECT_FALSE(context->upgradeObject(*document, *model->entityNamed(*text("Test_Invoice"))));
    EXPECT_EQ(document->entity(), before);
    context->saveChanges();
    EXPECT_EQ(rowsInFile(*file, "SELECT TITLE FROM TEST_DOCUMENT"), (FileRows {{"Memo"}})) << "the old row stays when the new one is refused";
}

// Changed objects whose rows are spread over two tables, some changed in both, some in one: each
// row of each table gets its own object's values, whichever rows a save runs as one statement.
TEST_F(DatabaseTableEntitySavingTest, ChangesSpreadOverBothTablesReachEachObjectsOwnRows)
{
    constexpr int count = 8;
    std::vector<Ref<OVObject>> documents;
    for (int index = 0; index < count; ++index) {
        auto document = inserted(index % 3 == 2 ? "Test_Invoice" : "Test_Document");
        document->takeValueForKey(text("Draft").get(), text("title").get());
        document->takeValueForKey(Number::numberWithInt(1).get(), text("creation").get());
        documents.push_back(document);
    }
    context->saveChanges();
    endOfEvent();

    FileRows titles;
    FileRows creations;
    for (int index = 0; index < count; ++index) {
        auto& document = *documents[static_cast<size_t>(index)];
        const std::string title = "Title " + std::to_string(index);
        document.takeValueForKey(text(title.c_str()).get(), text("title").get());
        // Every other object changes its common row too.
        const int creation = index % 2 ? 100 + index : 1;
        if (index % 2)
            document.takeValueForKey(Number::numberWithInt(creation).get(), text("creation").get());
        titles.push_back({keyOf(document), title});
        creations.push_back({keyOf(document), std::to_string(creation)});
    }
    StatementLog statements;
    context->saveChanges();
    EXPECT_EQ(statements.countBeginningWith("UPDATE \"TEST_DOCUMENT\""), static_cast<size_t>(count));
    EXPECT_EQ(statements.countBeginningWith("UPDATE \"TEST_OBJECT\""), static_cast<size_t>(count / 2));
    EXPECT_EQ(rowsInFile(*file, "SELECT ID, TITLE FROM TEST_DOCUMENT ORDER BY ID"), titles);
    EXPECT_EQ(rowsInFile(*file, "SELECT ID, CREATION FROM TEST_OBJECT ORDER BY ID"), creations);
    EXPECT_FALSE(context->hasChanges());
}
