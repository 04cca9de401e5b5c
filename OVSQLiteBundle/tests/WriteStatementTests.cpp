// The channel's INSERTs and UPDATEs on a real file: rows of one shape written one after another
// each with their own values, null values, condition values of another class, and statements that
// follow the model when its columns, formats or table change between writes.

#include "OVSQLiteBundle/tests/SQLiteTestSupport.h"

#include "Entavo/Model/OVAttribute.h"
#include "Entavo/Qualifiers/OVQualifier.h"
#include "Entavo/Qualifiers/OVQualifierSupport.h"
#include "Platform/Core/Values/Null.h"
#include "Platform/Core/Values/Number.h"

#include <string>
#include <vector>

namespace {

using Rows = std::vector<std::vector<std::string>>;

// A channel on a file with the tables ITEMS and OTHER_ITEMS and the entity "Test_Item" on ITEMS.
class WriteStatementTest : public SQLiteFileTest {
protected:
    void SetUp() override
    {
        SQLiteFileTest::SetUp();
        ASSERT_FALSE(HasFatalFailure());
        run("CREATE TABLE ITEMS (ID INTEGER PRIMARY KEY, NAME TEXT, NOTE TEXT, REMARK TEXT)");
        run("CREATE TABLE OTHER_ITEMS (ID INTEGER PRIMARY KEY, NAME TEXT, NOTE TEXT)");
        ASSERT_TRUE(channel->commit());
        item = tableEntity(*model, "Test_Item", "ITEMS");
        name = typedAttribute(*item, "name", "String");
        note = typedAttribute(*item, "note", "String");
    }

    void run(const char* sql)
    {
        Ref<String> message;
        ASSERT_TRUE(channel->executeDirectSQL(*text(sql), &message)) << textOfValue(message.get());
    }

    void write(OVSQLExpression& statement)
    {
        Ref<String> message;
        ASSERT_TRUE(channel->executeSQLExpression(statement, &message)) << textOfValue(message.get());
        channel->finalizeFetch();
    }

    // The row in the keys' order: nil stands for the null value.
    static Ref<Dictionary> row(int key, const char* itemName, const char* itemNote)
    {
        return Dictionary::withEntries({{"id"_s, Number::numberWithInt(key)}, {"name"_s, itemName ? Ref<Object>(text(itemName)) : Ref<Object>(Null::null())},
            {"note"_s, itemNote ? Ref<Object>(text(itemNote)) : Ref<Object>(Null::null())}});
    }

    void insert(int key, const char* itemName, const char* itemNote)
    {
        auto values = row(key, itemName, itemNote);
        write(*channel->insertStatementForRow(values.get(), item.get()));
    }

    void update(Object* key, const char* itemName, const char* itemNote)
    {
        auto values = Dictionary::withEntries({{"name"_s, itemName ? Ref<Object>(text(itemName)) : Ref<Object>(Null::null())},
            {"note"_s, itemNote ? Ref<Object>(text(itemNote)) : Ref<Object>(Null::null())}});
        auto condition = OVKeyValueQualifier::qualifierWithKey(*"id"_s, qualifier_detail::isEqualToSelector(), Ref<Object>(key));
        write(*channel->updateStatementForRow(values.get(), condition.get(), item.get()));
    }

    Rows rows(const char* table = "ITEMS")
    {
        if (channel->hasTransaction())
            EXPECT_TRUE(channel->commit());
        return rowsInFile(*file, ("SELECT * FROM " + std::string(table) + " ORDER BY ID").c_str());
    }

    Ref<OVModel> model = make<OVModel>();
    Ref<OVEntity> item;
    Ref<OVAttribute> name;
    Ref<OVAttribute> note;
};

} // namespace

TEST_F(WriteStatementTest, RowsOfOneShapeAreWrittenEachWithItsOwnValues)
{
    insert(1, "one", "first");
    insert(2, "two", nullptr);
    insert(3, "three", "third");
    insert(4, nullptr, nullptr);
    insert(5, "it's five", "fifth");
    EXPECT_EQ(rows(), (Rows {{"1", "one", "first", "NULL"}, {"2", "two", "NULL", "NULL"}, {"3", "three", "third", "NULL"},
                          {"4", "NULL", "NULL", "NULL"}, {"5", "it#39;s five", "fifth", "NULL"}}));

    // The key as a number and as a text: the condition compares it in the class of its column.
    update(Number::numberWithInt(1).get(), "uno", nullptr);
    update(text("3").get(), "tres", "tercero");
    update(Number::numberWithInt(2).get(), "dos", "segundo");
    update(text("4").get(), nullptr, "cuarto");
    EXPECT_EQ(rows(), (Rows {{"1", "uno", "NULL", "NULL"}, {"2", "dos", "segundo", "NULL"}, {"3", "tres", "tercero", "NULL"},
                          {"4", "NULL", "cuarto", "NULL"}, {"5", "it#39;s five", "fifth", "NULL"}}));
}

TEST_F(WriteStatementTest, WritesFollowTheModelWhenItsFormatsColumnsOrTableChange)
{
    insert(1, "one", "first");
    update(Number::numberWithInt(1).get(), "uno", "primero");

    name->setWriteFormat(text("UPPER(%P)").get());
    insert(2, "two", "second");
    update(Number::numberWithInt(1).get(), "eins", "erster");

    note->setColumnName(text("REMARK").get());
    insert(3, "three", "third");
    update(Number::numberWithInt(2).get(), "zwei", "zweiter");
    EXPECT_EQ(rows(), (Rows {{"1", "EINS", "erster", "NULL"}, {"2", "ZWEI", "second", "zweiter"}, {"3", "THREE", "NULL", "third"}}));

    item->setExternalName(text("OTHER_ITEMS").get());
    note->setColumnName(text("NOTE").get());
    insert(4, "four", "fourth");
    insert(5, "five", "fifth");
    update(Number::numberWithInt(4).get(), "vier", "vierter");
    EXPECT_EQ(rows("OTHER_ITEMS"), (Rows {{"4", "VIER", "vierter"}, {"5", "FIVE", "fifth"}}));
    EXPECT_EQ(rows().size(), 3u) << "the first table keeps its rows";
}

// Rows joined into one INSERT are bound one after another into the same parameters: each keeps its
// own text whatever its length, an empty text stays an empty text and not NULL, and characters
// beyond ASCII arrive as their UTF-8.
TEST_F(WriteStatementTest, JoinedRowsEachKeepTheirOwnTexts)
{
    const std::vector<std::pair<const char*, const char*>> texts = {
        {"a name longer than any short text kept inside its string object", ""},
        {"ab", "für Zürich"},
        {"", "a"},
        {"\xF0\x9F\x93\xA6 parcel", "ab"},
        {"x", "a note longer than any short text kept inside its string object"},
    };
    Ref<OVSQLExpression> joined;
    for (size_t index = 0; index < texts.size(); ++index) {
        auto values = row(static_cast<int>(index + 1), texts[index].first, texts[index].second);
        if (!joined) {
            joined = channel->insertStatementForRow(values.get(), item.get());
            continue;
        }
        ASSERT_TRUE(channel->addInsertRowTo(*joined, values->entries(), item.get())) << index;
    }
    write(*joined);
    ASSERT_TRUE(!channel->hasTransaction() || channel->commit());
    Rows expected;
    for (size_t index = 0; index < texts.size(); ++index) {
        const std::string name = texts[index].first;
        const std::string note = texts[index].second;
        expected.push_back({std::to_string(index + 1), "text", name, std::to_string(name.size()), "text", note, std::to_string(note.size())});
    }
    EXPECT_EQ(rowsInFile(*file, "SELECT ID, typeof(NAME), NAME, length(CAST(NAME AS BLOB)), typeof(NOTE), NOTE, "
                                "length(CAST(NOTE AS BLOB)) FROM ITEMS ORDER BY ID"),
        expected);
}
