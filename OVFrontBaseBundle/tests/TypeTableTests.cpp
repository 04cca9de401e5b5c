/*
 * Checks the FrontBase adaptor's table of external types and the conversion of qualifier literals
 * into values. The fixture loads the adaptor, finds the class of the table by name and creates an
 * instance for each test; the helpers then send it messages by selector and unbox the answers.
 * Literals take another way: the string itself is asked for its value for an attribute, and the
 * last case goes through the qualifier parser's function instead.
 */
#include "OVFrontBaseBundle/tests/FrontBaseDialectTestSupport.h"

#include "Baserik/tests/LogCapture.h"
#include "Entavo/Qualifiers/OVStringQualifierExtension.h"
#include "Platform/Core/Values/Date.h"
#include "Platform/Core/Values/DecimalNumber.h"

namespace {

class TypeTableTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The adaptor is loaded first, because the lookup by name needs its classes registered.
        loadFrontBaseAdaptor();
        const Class* typesClass = Class::named("FrontBaseTypes");
        // A fatal failure in SetUp keeps GoogleTest from running the test body, so no case works
        // with a null types.
        ASSERT_TRUE(typesClass);
        types = typesClass->createInstance();
    }

    Ref<Object> ask(const char* selector, std::vector<Ref<Object>> arguments) { return types->perform(Selector(selector), arguments); }
    int internalType(const char* name) { return as<Number>(ask("internalTypeFor:", {text(name)}).get())->intValue(); }
    bool flag(const char* selector, std::vector<Ref<Object>> arguments) { return as<Number>(ask(selector, std::move(arguments)).get())->boolValue(); }
    bool sameType(const char* first, const char* second) { return flag("isType:equalToType:", {text(first), text(second)}); }

    // The value the literal stands for in an attribute of the external type.
    Ref<Object> literalValue(const char* literal, const char* externalType)
    {
        return text(literal)->perform(Selector("valueForAttribute:"), {frontBaseAttribute("value", externalType)});
    }

    Ref<Object> types;
};

} // namespace

TEST_F(TypeTableTest, NamesAreLookedUpInCapitalsWithoutWidth)
{
    EXPECT_EQ(internalType("varchar"), 10);
    // Only the case is folded; the width is not cut off. "VARCHAR(40)" is therefore an unknown
    // name, which is answered with -1.
    EXPECT_EQ(internalType("VARCHAR(40)"), -1);
    EXPECT_EQ(internalType("interval day to second"), 19);
    EXPECT_EQ(internalType("TINYINT"), 22);
    EXPECT_EQ(textOfValue(ask("valueClassForType:", {text("blob")}).get()), "NSData");
    // An unknown type has no value class, and hasWidth: below answers false for it rather than
    // failing.
    EXPECT_EQ(ask("valueClassForType:", {text("GEOMETRY")}), nullptr);
    EXPECT_TRUE(flag("hasWidth:", {text("INTERVAL DAY TO SECOND")}));
    EXPECT_TRUE(flag("hasPrecision:", {text("FLOAT")}));
    EXPECT_FALSE(flag("hasScale:", {text("FLOAT")}));
    EXPECT_TRUE(flag("hasScale:", {text("dec")}));
    EXPECT_FALSE(flag("isValidQualifierType:", {text("CLOB")}));
    EXPECT_FALSE(flag("hasWidth:", {text("GEOMETRY")}));
}

TEST_F(TypeTableTest, OnlyTheIntegerGroupCountsAsOneType)
{
    EXPECT_TRUE(sameType("INTEGER", "INT"));
    EXPECT_TRUE(sameType("PRIMARY_KEY", "INTEGER"));
    EXPECT_TRUE(sameType("VARCHAR", "VARCHAR"));
    EXPECT_FALSE(sameType("INT", "SMALLINT"));
    // Unlike the lookups above, the comparison does not fold case.
    EXPECT_FALSE(sameType("integer", "INTEGER"));
    EXPECT_FALSE(sameType("VARCHAR", "CHARACTER VARYING"));
}

TEST_F(TypeTableTest, AnInsertedRecordReplacesTheOneOfItsName)
{
    // (name, value class, internal type, in qualifiers, width, scale, precision), as the operation takes them.
    auto insert = [&](const char* name, const char* valueClass, int internalType, bool qualifier, bool width, bool scale, bool precision) {
        // Within the lambda, internalType is the int parameter and hides the fixture's helper of
        // that name, which the checks below call.
        ask("insertExternalName:valueClass:internalType:validQualifier:hasWidth:hasScale:hasPrecision:",
            {text(name), text(valueClass), Number::numberWithInt(internalType), Number::numberWithBool(qualifier),
                Number::numberWithBool(width), Number::numberWithBool(scale), Number::numberWithBool(precision)});
    };
    insert("clob", "NSData", 21, true, true, true, false);
    EXPECT_EQ(internalType("CLOB"), 21) << "stored under the capitals lookups ask for";
    EXPECT_EQ(textOfValue(ask("valueClassForType:", {text("CLOB")}).get()), "NSData");
    EXPECT_TRUE(flag("isValidQualifierType:", {text("CLOB")}));
    EXPECT_TRUE(flag("hasWidth:", {text("CLOB")}));
    EXPECT_TRUE(flag("hasScale:", {text("CLOB")}));
    EXPECT_FALSE(flag("hasPrecision:", {text("CLOB")}));
    EXPECT_EQ(as<Array>(ask("externalTypes", {}).get())->count(), 37u) << "replaced, not added";

    // The capital name reaches the same record as "clob" did, and CLOB ends up barred from
    // qualifiers again, as the first case expects.
    insert("CLOB", "NSString", 20, false, false, false, false);
    EXPECT_EQ(internalType("clob"), 20);
    EXPECT_FALSE(flag("isValidQualifierType:", {text("CLOB")}));
    EXPECT_FALSE(flag("hasWidth:", {text("CLOB")}));
}

TEST_F(TypeTableTest, ExternalTypesAreSorted)
{
    auto names = textsOfArray(as<Array>(ask("externalTypes", {}).get()));
    ASSERT_EQ(names.size(), 37u);
    EXPECT_TRUE(std::is_sorted(names.begin(), names.end()));
    // A name that is not found gets the index 37, behind every real one, so a missing BIT fails
    // the next check.
    auto at = [&](const char* name) { return std::find(names.begin(), names.end(), name) - names.begin(); };
    EXPECT_LT(at("BIT"), at("BIT KEY"));
    EXPECT_LT(at("BIT KEY"), at("BIT VARYING"));
}

TEST_F(TypeTableTest, QualifierLiteralsBecomeValuesOfTheExternalType)
{
    LogCapture log;
    EXPECT_EQ(textOfValue(literalValue("TRUE", "BOOLEAN").get()), "1");
    EXPECT_EQ(textOfValue(literalValue("FALSE", "BOOLEAN").get()), "0");
    EXPECT_EQ(literalValue("true", "BOOLEAN"), nullptr);
    EXPECT_EQ(textOfValue(literalValue("'abc'", "VARCHAR").get()), "abc");
    EXPECT_EQ(textOfValue(literalValue("\"abc\"", "CHAR").get()), "abc");
    EXPECT_EQ(literalValue("abc", "VARCHAR"), nullptr);
    // A lone quote is both first and last character, yet does not count as a pair; the next line
    // shows that both ends need the same mark.
    EXPECT_EQ(literalValue("'", "VARCHAR"), nullptr);
    EXPECT_EQ(literalValue("'abc\"", "VARCHAR"), nullptr);
    EXPECT_EQ(textOfValue(literalValue("42", "SMALLINT").get()), "42");
    auto decimal = literalValue("12.345", "NUMERIC");
    ASSERT_TRUE(as<DecimalNumber>(decimal.get()));
    // 12.345 lies halfway between 12.34 and 12.35 and goes up; rounding half to even would give
    // 12.34.
    EXPECT_EQ(textOfValue(decimal.get()), "12.35");
    EXPECT_EQ(textOfValue(literalValue("2.5", "DOUBLE PRECISION").get()), "2.5");
    EXPECT_TRUE(log.contains("Creating double value for 2.5"));
    auto day = as<Date>(literalValue("2024-02-29", "DATE"));
    ASSERT_TRUE(day);
    // A date without a time starts at hour 0. 2024 is a leap year, so the day stays 29 February
    // instead of moving on to 1 March.
    EXPECT_EQ(std::vector<int>({day->yearOfCommonEra(), day->monthOfYear(), day->dayOfMonth(), day->hourOfDay()}), std::vector<int>({2024, 2, 29, 0}));
    EXPECT_EQ(literalValue("2024-02-29", "TIMESTAMP WITH TIME ZONE"), nullptr);
    auto time = as<Date>(literalValue("13:45:10", "TIME"));
    ASSERT_TRUE(time);
    EXPECT_EQ(std::vector<int>({time->hourOfDay(), time->minuteOfHour(), time->secondOfMinute()}), std::vector<int>({13, 45, 10}));
    EXPECT_EQ(literalValue("X'0A'", "BIT"), nullptr);
}

TEST_F(TypeTableTest, TheQualifierParserAsksTheAdaptorForValueClassesOfItsOwn)
{
    auto attribute = frontBaseAttribute("start", "TIME");
    attribute->setValueClassName(text("FBTime").get());
    auto time = as<Date>(valueFromStringForAttribute(*text("07:30:00"), *attribute));
    ASSERT_TRUE(time);
    // Both sides are minutes since midnight, 450 for 07:30; seconds are not compared.
    EXPECT_EQ(time->hourOfDay() * 60 + time->minuteOfHour(), 7 * 60 + 30);
}
