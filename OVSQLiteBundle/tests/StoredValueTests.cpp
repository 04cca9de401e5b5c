/*
 * Checks how attribute values travel between objects and SQLite. writeValue gives the stored form,
 * readValue turns it back, and generated statements carry values as numbered parameters. The two
 * row dictionary tests take readValue as the measure: they fetch the same select once as raw rows
 * and once as dictionaries, then compare the two column by column. Tables are made with direct
 * SQL, since the fixture only opens a channel and secures no schema.
 */
#include "OVSQLiteBundle/tests/SQLiteTestSupport.h"

#include "Baserik/Formatters/FBFormatter.h"
#include "Entavo/Fetching/OVFetchSpecification.h"
#include "Entavo/Qualifiers/OVQualifier.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Values/Date.h"
#include "Platform/Core/Values/DecimalNumber.h"
#include "Platform/Core/Values/Null.h"
#include "Platform/Core/Values/Number.h"

namespace {

class StoredValueTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        loadSQLiteAdaptor();
        channel = openChannel(*(folder / "Values.sqlite"));
        ASSERT_TRUE(channel);
        model = articleModel();
        article = model->entityNamed(*"Test_Article"_s);
    }

    // The name must be an attribute of Test_Article, as the result of the lookup is dereferenced
    // unchecked.
    OVAttribute& attribute(const char* name) { return *article->attributeNamed(*text(name)); }
    // The expression class is found by name at run time, so the adaptor must be loaded first,
    // which SetUp does.
    Ref<OVSQLExpression> newExpression() const
    {
        return OVSQLExpression::expressionOfClass(*Class::named("OVSQLiteSQLExpression"), article.get());
    }

    // Declared before the channel and therefore destroyed after it: the channel is released while
    // the folder object still exists.
    ScratchFolder folder;
    Ref<OVDatabaseChannel> channel;
    Ref<OVModel> model;
    Ref<OVEntity> article;
};

Ref<Object> dateAt(double secondsSince1970) { return Date::dateWithTimeIntervalSince1970(secondsSince1970); }

} // namespace

TEST_F(StoredValueTest, ValuesAreStoredInTheirStoredFormsAndReadBack)
{
    struct Case {
        const char* attribute;
        Ref<Object> value;
        std::string stored;
        std::string read;
    };
    auto price = DecimalNumber::decimalNumberWithString(*"1234.50"_s);
    // An apostrophe is stored as #39; and a double quote as #34;, while the sharp s, U+00DF,
    // becomes #DF;. A text that already looks stored is left alone, so "#39; stays" reads back
    // with an apostrophe. Dates become whole seconds, cut towards zero: -1.5 gives -1, not -2. The
    // date 4102444800 does not fit in 32 signed bits. The literals are split before "e" because it
    // would otherwise count as another digit of the hex escape.
    const Case cases[] = {
        {"name", "O'Brien"_s, "O#39;Brien", "O'Brien"},
        {"name", String::withUTF8("say \"hi\""), "say #34;hi#34;", "say \"hi\""},
        {"note", String::withUTF8("Stra\xC3\x9F" "e"), "Stra#DF;e", "Stra\xC3\x9F" "e"},
        {"name", "#39; stays"_s, "#39; stays", "' stays"},
        {"price", price, FBFormatter::stringForObjectValue(price.get(), *"moneyString"_s)->utf8(), "1234.50"},
        {"delivered", dateAt(10), "10", textOfValue(dateAt(10).get())},
        {"changed", dateAt(4102444800.0), "4102444800", textOfValue(dateAt(4102444800.0).get())},
        {"changed", dateAt(-1.5), "-1", textOfValue(dateAt(-1).get())},
        {"stock", Number::numberWithInt(5), "5", "5"},
    };
    for (const auto& [name, value, stored, read] : cases) {
        auto written = channel->writeValue(value.get(), attribute(name));
        EXPECT_EQ(textOfValue(written.get()), stored) << name << " " << textOfValue(value.get());
        // Writing must be repeatable: a value that passes through writeValue twice may not be
        // escaped twice.
        EXPECT_EQ(textOfValue(channel->writeValue(written.get(), attribute(name)).get()), stored) << "storing a stored form changes nothing";
        EXPECT_EQ(textOfValue(channel->readValue(written.get(), attribute(name), false).get()), read) << name;
    }
}

TEST_F(StoredValueTest, UnchangedValuesStayTheSameObject)
{
    auto plain = "plain"_s;
    // These checks compare pointers, not contents: a value that needs no conversion must come back
    // as the very same object, without a copy.
    EXPECT_EQ(channel->writeValue(plain.get(), attribute("name")).get(), plain.get());
    EXPECT_EQ(channel->readValue(plain.get(), attribute("name"), false).get(), plain.get());
    auto number = Number::numberWithInt(3);
    EXPECT_EQ(channel->writeValue(number.get(), attribute("stock")).get(), number.get());
}

TEST_F(StoredValueTest, ValuesBecomeDenselyNumberedParametersAndNullsStayLiteral)
{
    // The null takes no parameter number, so the numbering stays without gaps: name is @p0, code
    // is the literal NULL, and stock is @p1 rather than @p2. Attributes missing from the row get
    // no place in the list.
    auto row = Dictionary::withEntries(
        {{"name"_s, "x'); DROP TABLE TEST_ARTICLE; --"_s}, {"code"_s, Ref<Object>(Null::null())}, {"stock"_s, Number::numberWithInt(5)}});
    auto insert = channel->insertStatementForRow(row.get(), article.get());
    const std::string statement = textOfValue(insert.get());
    EXPECT_NE(statement.find("VALUES (@p0, NULL, @p1)"), std::string::npos) << statement;
    EXPECT_EQ(statement.find("DROP"), std::string::npos) << "values never enter the text";
}

TEST_F(StoredValueTest, TableNamesJoinSchemaAndTableAndAreQuoted)
{
    auto expression = newExpression();
    struct Case {
        const char* name;
        const char* schema;
        const char* qualified;
    };
    // A dot between schema and table becomes an underscore, as does the joint between a separate
    // schema and the name. Double quotes inside the name are removed before the whole is quoted,
    // so the last case stays one odd identifier and cannot end early and start a second statement.
    const Case cases[] = {
        {"SALES.ORDERS", nullptr, "\"SALES_ORDERS\""},
        {"\"Sales\".\"Orders\"", nullptr, "\"Sales_Orders\""},
        {"ORDERS", "META", "\"META_ORDERS\""},
        {"ORDERS", nullptr, "\"ORDERS\""},
        {"ORDERS\"; DROP TABLE X; --", nullptr, "\"ORDERS; DROP TABLE X; --\""},
    };
    for (const auto& [name, schema, qualified] : cases)
        EXPECT_EQ(textOfValue(expression->fullyQualifiedNameForTable(*text(name), schema ? text(schema).get() : nullptr).get()), qualified)
            << name;
    // The key statement must use the same joined name. On an empty table max(ROWID) is NULL, and
    // NULL + 1 is NULL too.
    article->setExternalName(text("SALES.ORDERS").get());
    EXPECT_EQ(textOfValue(channel->selectStatementForPrimaryKey(*article).get()), "SELECT max(ROWID)+1 FROM \"SALES_ORDERS\";");
}

// Row dictionaries read the columns straight from SQLite; each value must be what readValue
// makes of the column's stored value, also where a column holds a type its attribute does not
// expect.
TEST_F(StoredValueTest, RowDictionariesHoldWhatReadValueMakesOfEveryStoredValue)
{
    // The columns have no declared type, so SQLite keeps each value in the type it was written
    // with: 42 stays an integer in NAME and '5' stays text in CHANGED. Row 1 has ordinary values.
    // Rows 2 to 4 mix in wrong types, broken escapes, empty texts and numbers just outside 32
    // bits, such as 2147483648 and -2147483649. Rows 5 to 7 vary how the price is written.
    const char* statements[] = {
        "CREATE TABLE TEST_ARTICLE (ID INTEGER PRIMARY KEY, NAME, CODE, NOTE, PRICE, STOCK, WEIGHT, DELIVERED, CHANGED, PICTURE)",
        "INSERT INTO TEST_ARTICLE VALUES (1, 'O#39;Brien #34;x#34; Stra#DF;e', 'A#39;', 'plain', '1.234,50', 0, 2.5, 10, "
        "4102444800, x'0102')",
        "INSERT INTO TEST_ARTICLE VALUES (2, 42, '', NULL, 7, 5000000000, NULL, 10.75, '5', '')",
        "INSERT INTO TEST_ARTICLE VALUES (3, '#3#39;9;#', 'Stra\xC3\x9F" "e', '#DF#DF;;', '', 255, -1, -2147483649, -1, 'text')",
        "INSERT INTO TEST_ARTICLE VALUES (4, '', 'x', 'y', 'no money', 256, 0.0, 2147483648, 0, NULL)",
        "INSERT INTO TEST_ARTICLE VALUES (5, 'a', 'b', 'c', '-1,234.5', 1, 1.5, 1, 1, NULL)",
        "INSERT INTO TEST_ARTICLE VALUES (6, 'a', 'b', 'c', '30000.07', 1, 1.5, 1, 1, NULL)",
        "INSERT INTO TEST_ARTICLE VALUES (7, 'a', 'b', 'c', '-0', 1, 1.5, 1, 1, NULL)",
    };
    for (const char* statement : statements) {
        Ref<String> message;
        ASSERT_TRUE(channel->executeDirectSQL(*text(statement), &message)) << textOfValue(message.get());
    }
    // No sort order is given. Comparing by row index works because both fetches run the same
    // select on an unchanged table.
    auto everything = OVFetchSpecification::fetchSpecificationWithEntityName(article->name().get(), nullptr, nullptr);
    auto select = channel->selectStatementForFetchSpecification(*everything, *article);
    ASSERT_TRUE(channel->executeSQLExpression(*select, nullptr));
    auto stored = channel->fetchRowsWithSQLExpression(*select);
    // The first fetch must be ended before the same expression is used again; the dictionary fetch
    // below needs no separate execute call.
    channel->finalizeFetch();
    auto rows = channel->fetchRowDictionariesWithSQLExpression(*select, nullptr);
    ASSERT_TRUE(stored && rows);
    ASSERT_EQ(rows->count(), stored->count());
    // The record says where the entity's columns lie in a raw row: attribute n is found at
    // location + n.
    const OVSelectListRecord& record = select->entityAttributesArray().back();
    for (size_t row = 0; row < rows->count(); ++row) {
        auto* dictionary = as<Dictionary>(rows->objectAtIndex(row));
        auto* values = as<Array>(stored->objectAtIndex(row));
        // An entry is required for each selected attribute, also where the column is NULL.
        ASSERT_EQ(dictionary->count(), record.length);
        for (size_t column = 0; column < record.length; ++column) {
            OVAttribute& attribute = *record.attributes[column];
            auto expected = channel->readValue(values->objectAtIndex(record.location + column), attribute, false);
            Object* read = dictionary->objectForKey(*attribute.name());
            ASSERT_TRUE(read) << textOfValue(attribute.name().get());
            const std::string where = "row " + std::to_string(row + 1) + " " + textOfValue(attribute.name().get());
            // readValue answers a null reference where there is no value, but a dictionary holds
            // the Null object in that place.
            if (!expected) {
                EXPECT_TRUE(Null::isNull(read)) << where;
                continue;
            }
            // Comparing the class as well catches a value that counts as equal but has another
            // type.
            EXPECT_EQ(read->className(), expected->className()) << where;
            EXPECT_TRUE(isEqual(read, expected.get())) << where << ": " << textOfValue(read) << " for " << textOfValue(expected.get());
        }
    }
}

// The values of a fetch's rows share a few blocks of memory. Values and rows taken from the
// result live on after the rest of it is gone, each still what readValue makes of its stored
// value (the sanitized build reports any read of freed memory).
TEST_F(StoredValueTest, ValuesTakenFromRowDictionariesOutliveTheRestOfTheFetch)
{
    constexpr int RowCount = 300;
    std::string insert = "INSERT INTO TEST_ARTICLE (ID, NAME, CODE, NOTE, PRICE, STOCK, WEIGHT, DELIVERED, CHANGED) VALUES ";
    for (int row = 1; row <= RowCount; ++row) {
        // Gives row / 100 * 101 as an exact decimal, negative in every third row: row 1 has 1.01
        // and row 3 has -3.03.
        auto price = DecimalNumber::decimalNumberWithMantissa(static_cast<unsigned long long>(row) * 101, -2, row % 3 == 0);
        // All rows go into one INSERT, with a comma before each list but the first. The names
        // contain an escape, so reading them has to build a new text. STOCK lies above 5000000000,
        // beyond 32 bits, and DELIVERED moves on by a day per row. PICTURE is not listed and stays
        // NULL.
        insert += (row > 1 ? "," : "") + std::string("(") + std::to_string(row) + ", 'Article " + std::to_string(row) + " of O#39;Brien', 'A"
            + std::to_string(row) + "', NULL, '" + textOfValue(channel->writeValue(price.get(), attribute("price")).get()) + "', "
            + std::to_string(5000000000LL + row) + ", " + std::to_string(row) + ".25, " + std::to_string(1700000000 + row * 86400) + ", "
            + std::to_string(row) + ")";
    }
    Ref<String> message;
    ASSERT_TRUE(channel->executeDirectSQL(*"CREATE TABLE TEST_ARTICLE (ID INTEGER PRIMARY KEY, NAME TEXT, CODE TEXT, NOTE TEXT, PRICE TEXT, "
                                            "STOCK INTEGER, WEIGHT REAL, DELIVERED INTEGER, CHANGED INTEGER, PICTURE BLOB)"_s,
        &message))
        << textOfValue(message.get());
    ASSERT_TRUE(channel->executeDirectSQL(*text(insert.c_str()), &message)) << textOfValue(message.get());
    auto everything = OVFetchSpecification::fetchSpecificationWithEntityName(article->name().get(), nullptr, nullptr);
    auto select = channel->selectStatementForFetchSpecification(*everything, *article);
    ASSERT_TRUE(channel->executeSQLExpression(*select, nullptr));
    // The raw rows stay alive to the end, so expected values can still be worked out when the
    // dictionaries are gone.
    auto stored = channel->fetchRowsWithSQLExpression(*select);
    channel->finalizeFetch();
    ASSERT_TRUE(stored);
    ASSERT_EQ(stored->count(), static_cast<size_t>(RowCount));
    const OVSelectListRecord& record = select->entityAttributesArray().back();

    struct Kept {
        size_t row;
        size_t column;
        Ref<Object> value;
    };
    std::vector<Kept> kept;
    Ref<Dictionary> keptRow;
    {
        // The array of rows is released at the end of this block. What was put into kept, and the
        // row at index 200, then live on through their own references alone.
        auto rows = channel->fetchRowDictionariesWithSQLExpression(*select, nullptr);
        ASSERT_TRUE(rows);
        ASSERT_EQ(rows->count(), static_cast<size_t>(RowCount));
        // Indexes from the start, the middle and the end of the result; they count from zero, so
        // 299 is the row with ID 300.
        for (size_t row : {0, 1, 2, 150, 298, 299})
            for (size_t column = 0; column < record.length; ++column)
                kept.push_back({row, column, as<Dictionary>(rows->objectAtIndex(row))->objectForKey(*record.attributes[column]->name())});
        keptRow = as<Dictionary>(rows->objectAtIndex(200));
    }
    // Turns a missing value into the Null object, to match what the dictionaries hold.
    auto expectedValue = [&](size_t row, size_t column) {
        Ref<Object> expected = channel->readValue(as<Array>(stored->objectAtIndex(row))->objectAtIndex(record.location + column), *record.attributes[column], false);
        return expected ? expected : Ref<Object>(Null::null());
    };
    for (const auto& [row, column, value] : kept) {
        const auto expected = expectedValue(row, column);
        ASSERT_TRUE(value);
        EXPECT_EQ(value->className(), expected->className()) << row << " " << column;
        EXPECT_TRUE(isEqual(value, expected)) << row << " " << column << ": " << textOfValue(value.get());
    }
    std::vector<Ref<Object>> fromKeptRow;
    for (size_t column = 0; column < record.length; ++column)
        fromKeptRow.emplace_back(keptRow->objectForKey(*record.attributes[column]->name()));
    // The values were taken out first; now their row goes as well, and they are compared only
    // after that.
    keptRow = nullptr;
    for (size_t column = 0; column < record.length; ++column)
        EXPECT_TRUE(isEqual(fromKeptRow[column], expectedValue(200, column))) << column << ": " << textOfValue(fromKeptRow[column].get());
}
