/*
 * Checks that a class model given as a property list becomes tables in an SQLite file, and that
 * the model itself is kept in a "_Model_" row named ROOT. The tests go through synchronize, which
 * makes an in-memory editing context on first use and hands the same one to later calls, so a
 * second run meets the row of the first. Results are checked on both sides, the tables in the file
 * and the row in the context. Schema statements run unasked by default; tests about confirmation
 * switch the question on for a scope of their own.
 */
#include "OVSQLiteBundle/tests/SQLiteTestSupport.h"

#include "Baserik/Archiving/SRSerializer.h"
#include "Entavo/Objects/OVObject.h"
#include "Entavo/tests/InMemoryEditingContext.h"
#include "Objekto/ClassModel/OBModel.h"
#include "Objekto/Converter/OBModelConverter.h"
#include "Objekto/Converter/OVDatabaseChannelObjektoExtension.h"
#include "Platform/Core/PropertyLists/PropertyList.h"
#include "Platform/Core/Runtime/Exception.h"
#include "Platform/Core/Runtime/Key.h"
#include "Platform/Core/Values/Data.h"

namespace {

using Rows = std::vector<std::vector<std::string>>;

// Gives nil when the text does not parse to an array. Each call builds a new model, so equal texts
// give separate objects.
Ref<OBModel> classModel(const char* propertyList)
{
    auto classes = as<Array>(PropertyList::propertyListFromString(*text(propertyList)));
    return classes ? OBModel::modelWithPropertyList(*classes) : nullptr;
}

// Both attributes allow null. The name comes first, and the test of a mandatory attribute relies
// on that when it replaces the first allowsNull.
const char* const customerClasses = "({name = Customer; attributes = ("
                                    "{name = name; category = Attribute; type = String; allowsNull = 1; width = 40; info = \"\";},"
                                    "{name = since; category = Attribute; type = Date; allowsNull = 1; info = \"\";}"
                                    ");})";

// The class-model entry of the SQLite channel, with the editing context the meta controller
// would hand in: one on the converted model, so it knows "_Model_".
class ClassModelSynchronizationTest : public SQLiteFileTest {
protected:
    ClassModelSynchronizationTest() : SQLiteFileTest("Classes.sqlite") {}

    void TearDown() override
    {
        // The context is made by the first synchronize, so a test that stops earlier has none to
        // shut down.
        if (context)
            context->shutdown();
    }

    bool synchronize(OBModel& model, bool allowDestruction = false)
    {
        // Built from the first model only. A later call with a changed model keeps the context,
        // and with it the row already stored.
        if (!context)
            context = make<InMemoryEditingContext>(OBModelConverter::fbmodelForOBModel(model).get());
        return synchronizeSchemaForModel(*channel, model, context.get(), allowDestruction);
    }

    // The "_Model_" rows of the context named ROOT.
    std::vector<OVObject*> rootRows()
    {
        // Searches the objects registered in the context, not the file. The pointers are not
        // owning, so use them while the context still holds the objects.
        std::vector<OVObject*> rows;
        for (const auto& element : context->registeredObjects()) {
            auto* object = as<OVObject>(element.get());
            if (object->entity()->name()->isEqualToASCII("_Model_") && textOfValue(object->valueForKey("name"_key).get()) == "ROOT")
                rows.push_back(object);
        }
        return rows;
    }

    ScopedUserDefault unasked {"SuppressSQLAffirmation", "YES"_s.get()};
    Ref<InMemoryEditingContext> context;
    LogCapture log;
};

} // namespace

TEST_F(ClassModelSynchronizationTest, TheTablesFollowTheConvertedModelAndTheModelIsStoredInTheRootRow)
{
    auto model = classModel(customerClasses);
    ASSERT_TRUE(model);
    ASSERT_TRUE(synchronize(*model));
    auto tables = rowsInFile(*file, "SELECT name FROM sqlite_master WHERE type = 'table'");
    EXPECT_NE(std::find(tables.begin(), tables.end(), std::vector<std::string> {"CUSTOMER"}), tables.end());
    EXPECT_NE(std::find(tables.begin(), tables.end(), std::vector<std::string> {"META__MODEL_"}), tables.end()) << "the meta tables as well";
    // A String attribute becomes a TEXT column, a Date attribute an INTEGER one.
    EXPECT_EQ(rowsInFile(*file, "SELECT name, type FROM pragma_table_info('CUSTOMER') WHERE name IN ('NAME', 'SINCE')"),
        (Rows {{"NAME", "TEXT"}, {"SINCE", "INTEGER"}}));

    auto roots = rootRows();
    ASSERT_EQ(roots.size(), 1u);
    auto* stored = as<Data>(roots[0]->valueForKey("propertyList"_key).get());
    ASSERT_TRUE(stored);
    // The row holds the model in serialized form, so it is compared after reading it back, as a
    // property list.
    auto readBack = SRDeserializer::deserializedObjectFromData(*stored);
    EXPECT_TRUE(readBack && readBack->isEqual(model->propertyList().get())) << descriptionOf(readBack.get())->utf8();
    EXPECT_TRUE(roots[0]->valueForKey("date"_key));
    auto ident = textOfValue(roots[0]->valueForKey("databaseIdent"_key).get());
    EXPECT_FALSE(ident.empty());
    EXPECT_FALSE(context->hasChanges()) << "saved";

    {
        ScopedUserDefault asked {"SuppressSQLAffirmation", "NO"_s.get()};
        ScopedHome home(*folder.path);
        int questions = 0;
        // The comma expression counts the question and then answers false. A statement put to it
        // would therefore be refused as well as counted.
        OVDatabaseChannel::setSchemaConfirmation([&questions](const String&, const String&, const String&) { return ++questions, false; });
        EXPECT_TRUE(synchronize(*model));
        // The handler refers to the local counter, so it is taken away before that goes out of
        // scope.
        OVDatabaseChannel::setSchemaConfirmation(nullptr);
        EXPECT_EQ(questions, 0) << "an unchanged model has no statement to confirm";
    }
    ASSERT_EQ(rootRows().size(), 1u) << "the model is stored again, in the same row";
    EXPECT_EQ(textOfValue(rootRows()[0]->valueForKey("databaseIdent"_key).get()), ident);
}

TEST_F(ClassModelSynchronizationTest, AnAttributeMadeMandatoryInTheClassModelRebuildsItsTableWithTheRows)
{
    ASSERT_TRUE(synchronize(*classModel(customerClasses)));
    runInFile(*file, "INSERT INTO CUSTOMER (NAME) VALUES ('Ada')");
    std::string mandatory = customerClasses;
    // 14 is the length of "allowsNull = 1", and find stops at the first one, which belongs to
    // name; since stays optional.
    mandatory.replace(mandatory.find("allowsNull = 1"), 14, "allowsNull = 0");
    ASSERT_TRUE(synchronize(*classModel(mandatory.c_str())));
    // The column is quoted because NOTNULL is a keyword in SQLite; 1 means that the column refuses
    // null.
    EXPECT_EQ(rowsInFile(*file, "SELECT \"notnull\" FROM pragma_table_info('CUSTOMER') WHERE name = 'NAME'"), (Rows {{"1"}}));
    EXPECT_EQ(rowsInFile(*file, "SELECT NAME FROM CUSTOMER"), (Rows {{"Ada"}}));
}

TEST_F(ClassModelSynchronizationTest, RefusedStatementsStoreNothing)
{
    ScopedUserDefault asked {"SuppressSQLAffirmation", "NO"_s.get()};
    OVDatabaseChannel::setSchemaConfirmation([](const String&, const String&, const String&) { return false; });
    ScopedHome home(*folder.path);
    auto model = classModel(customerClasses);
    EXPECT_FALSE(synchronize(*model));
    OVDatabaseChannel::setSchemaConfirmation(nullptr);
    // The refused synchronize has still made the context, so it can be searched here.
    EXPECT_TRUE(rootRows().empty());
    // Not even the first table may be there: a refusal leaves the schema as empty as it was.
    EXPECT_EQ(rowsInFile(*file, "SELECT name FROM sqlite_master"), Rows {});
}
