/*
 * Runs the channel's conversions between stored and model values, and its schema operations, on an
 * instance that never gets a connection. The channel class is found by name after the adaptor is
 * loaded, and its values pass through attributes that belong to a Customer entity. Reading undoes
 * character escapes and converts to the value class; writing escapes at once or leaves that to the
 * SQL literal, depending on the column type. What needs a server has to answer with an empty
 * result or false. Log messages are part of several expectations, so the capture lives as long as
 * the fixture.
 */
#include "OVFrontBaseBundle/tests/FrontBaseDialectTestSupport.h"

#include "Baserik/tests/LogCapture.h"
#include "Entavo/tests/InMemoryEditingContext.h"
#include "Platform/Core/Values/Data.h"
#include "Platform/Core/Values/Date.h"
#include "Platform/Core/Values/DecimalNumber.h"

namespace {

// The channel's data path without a connection: no rows, no large objects.
class OfflineChannelTest : public ::testing::Test {
protected:
    // GoogleTest runs this before each test, so attributes added or widths set by one test do not
    // reach the next.
    void SetUp() override
    {
        loadFrontBaseAdaptor();
        const Class* channelClass = Class::named("OVFrontBaseChannelBase");
        ASSERT_TRUE(channelClass);
        channel = as<OVDatabaseChannel>(channelClass->createInstance());
        ASSERT_TRUE(channel);
        entity->addAttribute(text.get());
    }

    // Through a new attribute of the entity, named after its type.
    Ref<Object> read(Object* value, const char* externalType, const char* valueClass = "NSNumber")
    {
        // The type serves as the attribute's name too, which is why the log speaks of
        // Customer::NUMERIC.
        auto attribute = storedAttribute(externalType, externalType, valueClass);
        entity->addAttribute(attribute.get());
        return channel->readValue(value, *attribute, true);
    }

    Ref<OVDatabaseChannel> channel;
    Ref<OVEntity> entity = frontBaseEntity("Customer", "CUSTOMER");
    // Hides the free function text() inside the tests, which therefore write ::text() for a
    // string.
    Ref<OVAttribute> text = storedAttribute("name", "VARCHAR", "NSString");
    LogCapture log;
};

} // namespace

// #39; and #34; hold decimal character codes and #DF; the hexadecimal code of ß. An escape counts
// only with its semicolon, so "#39" alone comes back unchanged.
TEST_F(OfflineChannelTest, StoredTextsAreReadBackWithTheirEscapesUndone)
{
    struct {
        const char* stored;
        const char* read;
    } cases[] = {{"O#39;Brien", "O'Brien"}, {"Stra#DF;e", "Straße"}, {"#34;quoted#34;", "\"quoted\""}, {"#39", "#39"}, {"plain", "plain"}};
    for (const auto& testCase : cases)
        EXPECT_EQ(textOfValue(channel->readValue(::text(testCase.stored).get(), *text, false).get()), testCase.read);
    // The value class decides: the same VARCHAR text read as NSMutableString keeps its escape.
    EXPECT_EQ(textOfValue(read(::text("O#39;Brien").get(), "VARCHAR", "NSMutableString").get()), "O#39;Brien") << "only NSString attributes";
}

TEST_F(OfflineChannelTest, TextsToStoreAreEscapedAndTheRoundTripIsExact)
{
    // A row keeps the text; its literal is cut to the width and then escaped.
    text->setWidth(7);
    auto stored = channel->writeValue(::text("O'Brien").get(), *text);
    EXPECT_EQ(textOfValue(stored.get()), "O'Brien");
    // The seven characters of O'Brien just fit the width of 7, while the escaped form has ten.
    // Cutting after the escaping would leave "O#39;Br".
    EXPECT_EQ(textOfValue(frontBaseExpression()->formatValue(stored.get(), text.get()).get()), "'O#39;Brien'");
    EXPECT_EQ(textOfValue(channel->readValue(::text("O#39;Brien").get(), *text, false).get()), "O'Brien");
    // A large object is not cut; the row carries it escaped, as it is stored.
    auto note = storedAttribute("note", "CLOB", "NSString");
    entity->addAttribute(note.get());
    EXPECT_EQ(textOfValue(channel->writeValue(::text("O'Brien").get(), *note).get()), "O#39;Brien");
}

TEST_F(OfflineChannelTest, TimesAndNumericsAreReadAsTheirValueClasses)
{
    auto time = as<Date>(read(::text("13:45:10").get(), "TIME"));
    ASSERT_TRUE(time);
    EXPECT_EQ(std::vector<int>({time->hourOfDay(), time->minuteOfHour(), time->secondOfMinute()}), std::vector<int>({13, 45, 10}));
    // The double 12.345 becomes a decimal number with two places, 12.35, and the channel logs that
    // it was given a Number.
    auto numeric = read(Number::numberWithDouble(12.345).get(), "NUMERIC", "NSDecimalNumber");
    ASSERT_TRUE(as<DecimalNumber>(numeric.get()));
    EXPECT_EQ(textOfValue(numeric.get()), "12.35");
    EXPECT_TRUE(log.contains("Found incorrect class Number for Customer::NUMERIC"));
    auto decimal = read(Number::numberWithDouble(12.345).get(), "DECIMAL", "NSDecimalNumber");
    EXPECT_FALSE(as<DecimalNumber>(decimal.get())) << "a DECIMAL column stays as delivered";
}

TEST_F(OfflineChannelTest, WithoutAConnectionLargeObjectsStayValuesAndThereAreNoRows)
{
    auto blob = storedAttribute("picture", "BLOB", "NSData");
    entity->addAttribute(blob.get());
    auto data = Data::withBytes({0x01, 0x02});
    // The data comes back as it was given, and the log tells that no large object was written.
    EXPECT_EQ(channel->writeValue(data.get(), *blob), data);
    EXPECT_TRUE(log.contains("Could not write blob on _fbdc! Are we on a read client? picture"));
    EXPECT_FALSE(channel->isBlobHandle(::text("@12").get())) << "a text is no handle";
    auto select = frontBaseExpression(entity.get());
    auto rows = channel->fetchRowsWithSQLExpression(*select);
    // An empty array and not null, so a caller can go through the result without a special case.
    ASSERT_TRUE(rows);
    EXPECT_EQ(rows->count(), 0u);
}

TEST_F(OfflineChannelTest, SchemaOperationsFailCleanlyWithoutASession)
{
    auto model = make<TestModel>();
    model->add(entity.get());
    auto context = make<InMemoryEditingContext>(model.get());
    EXPECT_FALSE(channel->secureExistenceOfMetaTablesWithEditingContext(*context));
    context->shutdown();
    EXPECT_FALSE(channel->removeIndexesForModel(*model)) << "no catalogue to read";
    EXPECT_FALSE(channel->hasTransaction());
}

// Each statement ends in exactly one semicolon: the first gets one added, the second brings its
// own and keeps just that.
TEST_F(OfflineChannelTest, TheConfirmationShowsTheStatementsUpToAThousandCharacters)
{
    auto message = [&](Array::Elements statements) {
        return textOfValue(channel->perform(Selector("confirmationMessageForStatements:"), {Array::withElements(std::move(statements))}).get());
    };
    EXPECT_EQ(message({OVSQLExpression::expressionForString(*::text("DROP TABLE \"A\" CASCADE")), OVSQLExpression::expressionForString(*::text("SET UNIQUE FOR \"B\" (ID);"))}),
        "You are about to perform the following statements:\n\nDROP TABLE \"A\" CASCADE;\nSET UNIQUE FOR \"B\" (ID);\n\nDo you want to continue?");
    Array::Elements many;
    // Forty statements of at least 46 characters make 1840 or more, well over the limit.
    for (int index = 0; index < 40; ++index)
        many.push_back(OVSQLExpression::expressionForString(*String::format("ALTER TABLE \"CUSTOMER\" ADD COLUMN \"C%d\" INTEGER", index)));
    auto cut = message(many);
    // 1000 characters of the message and the four of " ...". The cut applies to the finished
    // message, so the closing question is lost here as well.
    EXPECT_EQ(String::withUTF8(cut)->length(), 1004u);
    EXPECT_TRUE(cut.ends_with(" ...")) << cut;
}
