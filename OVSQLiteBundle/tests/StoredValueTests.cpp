#include "OVSQLiteBundle/tests/SQLiteTestSupport.h"

#include "Baserik/Formatters/FBFormatter.h"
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

    OVAttribute& attribute(const char* name) { return *article->attributeNamed(*text(name)); }
    Ref<OVSQLExpression> newExpression() const
    {
        return OVSQLExpression::expressionOfClass(*Class::named("OVSQLiteSQLExpression"), article.get());
    }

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
        EXPECT_EQ(textOfValue(channel->writeValue(written.get(), attribute(name)).get()), stored) << "storing a stored form changes nothing";
        EXPECT_EQ(textOfValue(channel->readValue(written.get(), attribute(name), false).get()), read) << name;
    }
}

TEST_F(StoredValueTest, UnchangedValuesStayTheSameObject)
{
    auto plain = "plain"_s;
    EXPECT_EQ(channel->writeValue(plain.get(), attribute("name")).get(), plain.get());
    EXPECT_EQ(channel->readValue(plain.get(), attribute("name"), false).get(), plain.get());
    auto number = Number::numberWithInt(3);
    EXPECT_EQ(channel->writeValue(number.get(), attribute("stock")).get(), number.get());
}

TEST_F(StoredValueTest, ValuesBecomeDenselyNumberedParametersAndNullsStayLiteral)
{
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
    article->setExternalName(text("SALES.ORDERS").get());
    EXPECT_EQ(textOfValue(channel->selectStatementForPrimaryKey(*article).get()), "SELECT max(ROWID)+1 FROM \"SALES_ORDERS\";");
}
