/*
 * Checks how the FrontBase expression turns a value into an SQL literal, or refuses to. A test
 * builds an attribute with an external type, width and precision, hands it to formatValue together
 * with a value, and compares the text or the exception. The external type decides the form, so the
 * same number can become a quoted text, a truth value or an interval. No server is needed, but the
 * adaptor has to be loaded before an expression is made.
 */
#include "OVFrontBaseBundle/tests/FrontBaseDialectTestSupport.h"

#include "Baserik/tests/LogCapture.h"
#include "Platform/Core/Runtime/Exception.h"
#include "Platform/Core/Values/Data.h"
#include "Platform/Core/Values/Date.h"
#include "Platform/Core/Values/DecimalNumber.h"
#include "Platform/Core/Values/Null.h"
#include "Platform/Core/Values/TimeZone.h"
#include "Platform/FBAccess/FBBlobHandle.h"

#include <limits>

namespace {

// A width or precision of 0 stands for none given: a VARCHAR is then not cut, and an interval gets
// two day digits.
struct LiteralCase {
    const char* externalType;
    uint32_t width;
    uint16_t precision;
    Ref<Object> value;
    const char* literal;
};

Ref<Object> bytes(std::vector<uint8_t> values) { return Data::withBytes(std::move(values)); }

// The fields are the wall clock in the zone of the given offset, not GMT: 07:05:09 at 7200 seconds
// comes out of a TIMESTAMP as 07:05:09.
Ref<Object> dateAt(int year, int month, int day, int hour, int minute, int second, int secondsFromGMT)
{
    return Date::dateWithYear(year, month, day, hour, minute, second, TimeZone::timeZoneForSecondsFromGMT(secondsFromGMT).get());
}

class DialectLiteralTest : public ::testing::Test {
protected:
    void SetUp() override { loadFrontBaseAdaptor(); }

    // Names the attribute "value", which the refusal messages checked further down repeat.
    // Exceptions from formatValue pass through to the caller.
    std::string literal(const char* externalType, Object* value, uint32_t width = 0, uint16_t precision = 0)
    {
        auto attribute = frontBaseAttribute("value", externalType, width, precision);
        return textOfValue(frontBaseExpression()->formatValue(value, attribute.get()).get());
    }
};

} // namespace

// Texts are cut by their excess: UTF-8 bytes beyond the width are counted, and that many code
// units are dropped from the end. "Straße" has 7 bytes, so width 6 drops one and leaves "Straß",
// while width 4 drops three and leaves "Str", although "Stra" would fit. Escaping comes
// afterwards, so "O'Brien" fits into width 7 even though its literal is longer.
TEST_F(DialectLiteralTest, ValuesAreWrittenInTheFormsOfTheirExternalTypes)
{
    // Months split by twelve: 14 gives 1-02, and 23.99 loses its fraction and gives 1-11. Seconds
    // are rounded to the precision before they are split, so the carry reaches the larger fields:
    // 59.96 with one digit becomes 00:01:00.0, and 86399.96 becomes a full day. 90061 is 86400 +
    // 3600 + 60 + 1, hence 1 day and 01:01:01. A minus sign stands before the quoted part.
    const LiteralCase cases[] = {
        {"VARCHAR", 0, 0, "O'Brien"_s, "'O#39;Brien'"},
        {"CHAR", 0, 0, text("Straße"), "'Stra#DF;e'"},
        {"VARCHAR", 0, 0, text("say \"hi\""), "'say #34;hi#34;'"},
        {"VARCHAR", 5, 0, text("Müller"), "'Müll'"},
        // The width is the text's: cut first, then escaped, so that no escape is split or counted.
        {"VARCHAR", 7, 0, "O'Brien"_s, "'O#39;Brien'"},
        {"VARCHAR", 3, 0, "OB'rien"_s, "'OB#39;'"},
        {"VARCHAR", 4, 0, text("Straße"), "'Str'"},
        {"VARCHAR", 6, 0, text("Straße"), "'Stra#DF;'"},
        {"VARCHAR", 10, 0, text("Müller"), "'Müller'"},
        {"NCHAR VARYING", 0, 0, Number::numberWithInt(12), "'12'"},
        // A text is always quoted, also one that begins with "'" like a finished literal.
        {"CLOB", 0, 0, "'); DROP TABLE T; --"_s, "'''); DROP TABLE T; --'"},
        {"CLOB", 0, 0, "it's"_s, "'it''s'"},
        {"CLOB", 0, 0, make<FBBlobHandle>("@17"_s), "@17"},
        {"BOOLEAN", 0, 0, Number::numberWithInt(0), "FALSE"},
        {"BOOLEAN", 0, 0, Number::numberWithInt(1), "TRUE"},
        {"BOOLEAN", 0, 0, Number::numberWithInt(2), "UNKNOWN"},
        {"FLOAT", 0, 0, Number::numberWithDouble(1e-05), "0.00001000"},
        {"DOUBLE PRECISION", 0, 0, Number::numberWithDouble(2.5), "2.5"},
        {"INTEGER", 0, 0, Number::numberWithInt(-42), "-42"},
        {"INTEGER", 0, 0, " 42 "_s, "42"},
        {"NUMERIC", 0, 0, "-12.50"_s, "-12.50"},
        {"REAL", 0, 0, "2.5e-3"_s, "0.0025"},
        {"NUMERIC", 0, 0, DecimalNumber::decimalNumberWithString(*"12.35"_s), "12.35"},
        {"INTERVAL YEAR TO MONTH", 0, 0, Number::numberWithInt(14), "INTERVAL '1-02' YEAR TO MONTH"},
        {"INTERVAL YEAR TO MONTH", 0, 0, Number::numberWithInt(-14), "INTERVAL -'1-02' YEAR TO MONTH"},
        {"INTERVAL YEAR TO MONTH", 0, 0, Number::numberWithDouble(23.99), "INTERVAL '1-11' YEAR TO MONTH"},
        {"INTERVAL YEAR TO MONTH", 0, 0, "36"_s, "INTERVAL '3-00' YEAR TO MONTH"},
        {"INTERVAL DAY TO SECOND", 0, 1, Number::numberWithDouble(61.5), "INTERVAL '00 00:01:01.5' DAY(2) TO SECOND(1)"},
        {"INTERVAL DAY TO SECOND", 0, 1, Number::numberWithDouble(59.96), "INTERVAL '00 00:01:00.0' DAY(2) TO SECOND(1)"},
        {"INTERVAL DAY TO SECOND", 0, 0, Number::numberWithDouble(61.5), "INTERVAL '00 00:01:02' DAY(2) TO SECOND(0)"},
        {"INTERVAL DAY TO SECOND", 0, 1, Number::numberWithDouble(-61.5), "INTERVAL -'00 00:01:01.5' DAY(2) TO SECOND(1)"},
        {"INTERVAL DAY TO SECOND", 3, 0, Number::numberWithInt(90061), "INTERVAL '001 01:01:01' DAY(3) TO SECOND(0)"},
        {"INTERVAL DAY TO SECOND", 0, 1, Number::numberWithDouble(86399.96), "INTERVAL '01 00:00:00.0' DAY(2) TO SECOND(1)"},
        {"INTERVAL DAY TO SECOND", 0, 3, Number::numberWithDouble(0.0625), "INTERVAL '00 00:00:00.063' DAY(2) TO SECOND(3)"},
        {"BIT", 0, 0, bytes({0x0A, 0xFF}), "X'0AFF'"},
        {"BYTE VARYING", 0, 0, bytes({}), "X''"},
        {"DATE", 0, 0, dateAt(2024, 2, 29, 23, 30, 0, 3600), "DATE '2024-02-29'"},
        {"TIME", 0, 0, dateAt(2024, 2, 29, 13, 45, 10, 0), "TIME '13:45:10'"},
        {"TIME WITH TIME ZONE", 0, 0, dateAt(2024, 2, 29, 13, 45, 10, -18000), "TIME '13:45:10+02:00'"},
        {"TIMESTAMP", 0, 0, dateAt(2024, 2, 29, 7, 5, 9, 7200), "TIMESTAMP '2024-02-29 07:05:09'"},
        {"TIMESTAMP WITH TIME ZONE", 0, 0, dateAt(2024, 2, 29, 12, 0, 0, -(5 * 3600 + 30 * 60)), "TIMESTAMP '2024-02-29 12:00:00-05:30'"},
        {"TIMESTAMP WITH TIME ZONE", 0, 0, dateAt(2024, 2, 29, 12, 0, 0, 0), "TIMESTAMP '2024-02-29 12:00:00+00:00'"},
    };
    for (const auto& testCase : cases)
        EXPECT_EQ(literal(testCase.externalType, testCase.value.get(), testCase.width, testCase.precision), testCase.literal)
            << testCase.externalType << " " << textOfValue(testCase.value.get());
}

// Dropping two units from the end leaves "a" and the first half of the surrogate pair; that half
// has to go too. The source literal is split before "b" because the hexadecimal escape would
// otherwise swallow the letter.
TEST_F(DialectLiteralTest, ATextOfTwoCodeUnitCharactersIsNeverCutBetweenThem)
{
    // "a😀b": 3 characters, 4 code units, 6 UTF-8 bytes; width 4 removes two code units.
    EXPECT_EQ(literal("VARCHAR", text("a\xF0\x9F\x98\x80" "b").get(), 4), "'a'");
}

TEST_F(DialectLiteralTest, NullValuesAreWrittenNULLInRows)
{
    auto entity = frontBaseEntity("Customer", "CUSTOMER");
    addAttribute(*entity, frontBaseAttribute("name", "VARCHAR", 40));
    auto row = Dictionary::withEntries({{"id"_s, Number::numberWithInt(7)}, {"name"_s, Null::null()}});
    // The expression class is looked up by name at run time, which works only once SetUp has
    // loaded the adaptor.
    auto insert = OVSQLExpression::insertStatementForRow(row.get(), entity.get(), *Class::named("OVFrontBaseSQLExpression"));
    EXPECT_NE(textOfValue(insert->statement().get()).find("NULL"), std::string::npos) << textOfValue(insert->statement().get());
}

TEST_F(DialectLiteralTest, ValuesWithoutALiteralRaise)
{
    auto expression = frontBaseExpression();
    EXPECT_THROW(expression->formatValue("x"_s.get(), nullptr), InternalInconsistencyException);
    {
        LogCapture log;
        EXPECT_THROW(expression->formatValue("x"_s.get(), frontBaseAttribute("value", "GEOMETRY").get()), InternalInconsistencyException);
        EXPECT_TRUE(log.contains("attribute value externalType GEOMETRY internalType -1"));
    }
    // Written as try and catch because the reason text is compared too; FAIL reports the case in
    // which nothing is thrown.
    try {
        expression->formatValue("2024-02-29"_s.get(), frontBaseAttribute("value", "TIMESTAMP").get());
        FAIL() << "a text is no TIMESTAMP";
    } catch (const InternalInconsistencyException& exception) {
        EXPECT_EQ(exception.reason().utf8(), "Unsupported internal type for TIMESTAMP.");
    }
    EXPECT_THROW(expression->perform(Selector("formatStringValue:attribute:"), {nullptr, frontBaseAttribute("value", "VARCHAR")}),
        InternalInconsistencyException);
}

TEST_F(DialectLiteralTest, TextsThatAreNoValueOfTheTypeAreRefusedNotWrittenRaw)
{
    struct Refusal {
        const char* externalType;
        Ref<Object> value;
    };
    // Besides texts with SQL after the number, this holds forms that C number parsing would
    // accept, such as "0x10" and "nan", and an infinite double, which has no numeric literal.
    // Large object types take handles, so raw data and numbers are refused, as is a handle whose
    // digits are followed by more text.
    const Refusal refusals[] = {
        {"INTEGER", "1; DROP TABLE T"_s},
        {"INTEGER", "0x10"_s},
        {"SMALLINT", ""_s},
        {"NUMERIC", "1 OR 1=1"_s},
        {"DOUBLE PRECISION", "nan"_s},
        {"FLOAT", Number::numberWithDouble(std::numeric_limits<double>::infinity())},
        {"INTERVAL DAY TO SECOND", "INTERVAL '1' DAY); DROP TABLE T; --"_s},
        {"INTERVAL YEAR TO MONTH", "'1-02'"_s},
        {"BLOB", Data::withBytes({0x01})},
        {"CLOB", Number::numberWithInt(7)},
        {"CLOB", make<FBBlobHandle>("@1); DROP TABLE T"_s)},
    };
    // A literal that is written after all counts as a non-fatal failure, so the remaining entries
    // still run.
    for (const auto& refusal : refusals) {
        try {
            std::string written = literal(refusal.externalType, refusal.value.get());
            ADD_FAILURE() << refusal.externalType << " " << textOfValue(refusal.value.get()) << " was written " << written;
        } catch (const InvalidArgumentException& exception) {
            EXPECT_NE(exception.reason().utf8().find("attribute value"), std::string::npos) << exception.reason().utf8();
        }
    }
}
