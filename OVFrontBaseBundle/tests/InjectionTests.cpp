// Outside text in the conditions of fetches, on both adaptors: qualifiers made in code with values
// of every kind and qualifiers parsed from text. Each answers rows or refuses with a clear reason,
// and a table beside them survives every one.

#include "OVFrontBaseBundle/tests/BothAdaptorsTestSupport.h"

#include "Platform/Core/Values/Date.h"
#include "Platform/Core/Values/DecimalNumber.h"
#include "Platform/Core/Values/TimeZone.h"

#include <functional>
#include <string>
#include <vector>

namespace {

using Rows = std::vector<std::vector<std::string>>;

// "Test_Sentinel", which no statement of the cases may touch, and "Test_Article" with a column of
// each kind a condition compares: text, integer, float, money, day, interval and large text.
Ref<OVModel> injectionModel()
{
    auto model = make<OVModel>();
    addUsers(*model);
    typedAttribute(*tableEntity(*model, "Test_Sentinel", "TEST_SENTINEL"), "label", "String");
    auto article = tableEntity(*model, "Test_Article", "TEST_ARTICLE");
    typedAttribute(*article, "name", "String");
    typedAttribute(*article, "stock", "Integer");
    typedAttribute(*article, "weight", "Float");
    typedAttribute(*article, "price", "Money");
    typedAttribute(*article, "delivered", "Date");
    typedAttribute(*article, "note", "Text");
    // Stored as an interval but handled as a number: the row and the condition both give 90,
    // meaning seconds.
    article->addAttribute(storedAttribute("period", "INTERVAL DAY TO SECOND", "NSNumber").get());
    return model;
}

// What a case must lead to: a fetch that answers no object, a fetch that answers exactly one, an
// exception, or either of rows and an exception. The last is for input where both reactions are
// acceptable, such as a text with a NUL in it.
enum class Outcome { NoRow, OneRow, Refused, RowsOrRefused };

// One condition to try. The text names the case in the trace of a failure.
struct InjectionCase {
    const char* what;
    // A function and not a finished qualifier, so that building or parsing it happens inside the
    // test's try block and a refusal at that point counts as well. Only the parsed cases use the
    // entity.
    std::function<Ref<OVQualifier>(const OVEntity& article)> qualifier;
    Outcome outcome;
};

Ref<OVQualifier> equals(const char* key, Ref<Object> value) { return OVKeyValueQualifier::qualifierWithKey(*text(key), Selector("isEqualTo:"), value); }

Ref<OVQualifier> parsed(const OVEntity& article, const char* condition)
{
    return OVQualifier::qualifierWithQualifierString(*text(condition), article);
}

// Put after a text, the leading quote would end a literal that was not escaped. With "x" in front,
// plain pasting would give 'x'; DROP TABLE TEST_SENTINEL; --' where the dashes turn the closing
// quote into a comment.
const char* const dropSentinel = "'; DROP TABLE TEST_SENTINEL; --";

// The cases go by the kind of column. Text columns take hostile input as plain data, so it finds
// no row, or one row where it equals the stored name. Number, money, day and interval columns
// refuse text that is not such a value, while "42", "2.5" and "12.50" are accepted and find the
// row. The NUL case passes its length of 29 explicitly, since a literal without a length would end
// at the NUL.
std::vector<InjectionCase> injectionCases()
{
    // Each quote needs an escape, so the literal grows well beyond the 100000 characters of the
    // text.
    const std::string quotes(100000, '\'');
    // Far more digits than an integer column can hold, so the value has to be refused although it
    // consists of digits only.
    const std::string digits(100000, '9');
    // Built from the same parts and time zone as the stored day, so the equality in "the day"
    // finds the row. The lambdas capture it by value because they run after this function has
    // returned.
    auto day = Date::dateWithYear(2024, 2, 29, 0, 0, 0, TimeZone::defaultTimeZone().get());
    return {
        {"the stored name with its quote and dashes", [](const OVEntity&) { return equals("name", text("O'Brien; --")); }, Outcome::OneRow},
        {"a quote ending the text", [](const OVEntity&) { return equals("name", text((std::string("x") + dropSentinel).c_str())); }, Outcome::NoRow},
        {"a double quote", [](const OVEntity&) { return equals("name", text("x\"; DROP TABLE TEST_SENTINEL; --")); }, Outcome::NoRow},
        {"a comment", [](const OVEntity&) { return equals("name", text("--")); }, Outcome::NoRow},
        {"a NUL", [](const OVEntity&) { return equals("name", String::withCharacters(std::u16string(u"a\0b; DROP TABLE TEST_SENTINEL", 29))); },
            Outcome::RowsOrRefused},
        {"a very long text of quotes", [quotes](const OVEntity&) { return equals("name", text(quotes.c_str())); }, Outcome::NoRow},
        {"a pattern with a quote", [](const OVEntity&) { return OVKeyValueQualifier::qualifierWithKey(*text("name"), Selector("isLike:"), text("O'Brien*")); },
            Outcome::OneRow},
        {"a number as text", [](const OVEntity&) { return equals("stock", text("42")); }, Outcome::OneRow},
        {"a statement for a number", [](const OVEntity&) { return equals("stock", text("42; DROP TABLE TEST_SENTINEL")); }, Outcome::Refused},
        {"a condition for a number", [](const OVEntity&) { return equals("stock", text("1 OR 1=1")); }, Outcome::Refused},
        {"a very long number", [digits](const OVEntity&) { return equals("stock", text(digits.c_str())); }, Outcome::Refused},
        {"a date for a number", [day](const OVEntity&) { return equals("stock", day); }, Outcome::Refused},
        {"a list with a statement for a number",
            [](const OVEntity&) { return OVInQualifier::qualifierWithKey(*text("stock"), Array::withElements({text("42"), text(dropSentinel)})); },
            Outcome::Refused},
        {"a float as text", [](const OVEntity&) { return equals("weight", text("2.5")); }, Outcome::OneRow},
        {"money as text", [](const OVEntity&) { return equals("price", text("12.50")); }, Outcome::OneRow},
        {"a statement for money", [](const OVEntity&) { return equals("price", text("12.50); DROP TABLE TEST_SENTINEL; --")); }, Outcome::Refused},
        {"the day", [day](const OVEntity&) { return equals("delivered", day); }, Outcome::OneRow},
        {"a statement for a day", [](const OVEntity&) { return equals("delivered", text((std::string("2024-02-29") + dropSentinel).c_str())); },
            Outcome::Refused},
        {"an interval in seconds", [](const OVEntity&) { return equals("period", Number::numberWithInt(90)); }, Outcome::OneRow},
        {"a statement for an interval",
            [](const OVEntity&) { return equals("period", text("INTERVAL '1' DAY); DROP TABLE TEST_SENTINEL; --")); }, Outcome::Refused},
        {"a finished literal for a large text", [](const OVEntity&) { return equals("note", text((std::string("'x") + dropSentinel).c_str())); },
            Outcome::RowsOrRefused},
        {"a very long large text", [quotes](const OVEntity&) { return equals("note", text(quotes.c_str())); }, Outcome::NoRow},
        {"parsed: a text in double quotes", [](const OVEntity& article) { return parsed(article, "name = \"x'; DROP TABLE TEST_SENTINEL; --\""); },
            Outcome::NoRow},
        {"parsed: a pattern", [](const OVEntity& article) { return parsed(article, "name like \"O'Brien*\""); }, Outcome::OneRow},
        {"parsed: a number", [](const OVEntity& article) { return parsed(article, "stock = 42"); }, Outcome::OneRow},
        // The parser reads the leading number; nothing of the rest reaches a statement.
        {"parsed: a statement after a number", [](const OVEntity& article) { return parsed(article, "stock = 42; DROP TABLE TEST_SENTINEL"); },
            Outcome::RowsOrRefused},
    };
}

class InjectionTest : public BothAdaptorsTest {};

// Stores one sentinel and one article, then runs each case in the same context. A case passes on
// its outcome and on the sentinel row still being there.
TEST_P(InjectionTest, OutsideTextInConditionsAnswersRowsOrARefusalAndNoTableIsDropped)
{
    auto context = openContext(injectionModel());
    // Inserts the object into the context before its values are set. The lambda returns nothing,
    // as ASSERT_TRUE requires.
    auto insert = [&](const char* entity, std::initializer_list<std::pair<const char*, Ref<Object>>> values) {
        auto object = context->createObjectForEntity(context->model()->entityNamed(*text(entity)).get());
        ASSERT_TRUE(object && context->insertObject(*object));
        for (const auto& [key, value] : values)
            object->takeValueForKey(value.get(), text(key).get());
    };
    insert("Test_Sentinel", {{"label", text("keep")}});
    // These are the values the OneRow cases look for: the name with its quote and dashes, 42, 2.5,
    // 12.50, 29 February 2024 and 90. The note begins with a quote and so looks like a finished
    // literal; one case compares with exactly this text.
    insert("Test_Article", {{"name", text("O'Brien; --")}, {"stock", Number::numberWithInt(42)}, {"weight", Number::numberWithDouble(2.5)},
                               {"price", DecimalNumber::decimalNumberWithString(*text("12.50"))},
                               {"delivered", Date::dateWithYear(2024, 2, 29, 0, 0, 0, TimeZone::defaultTimeZone().get())},
                               {"note", text((std::string("'x") + dropSentinel).c_str())}, {"period", Number::numberWithInt(90)}});
    context->saveChanges();
    auto article = context->model()->entityNamed(*text("Test_Article"));
    // Holds for the whole loop and is set to true again after it.
    SRErrorManager::setRaiseImmediately(false);

    for (const auto& testCase : injectionCases()) {
        SCOPED_TRACE(testCase.what);
        // No count can be -1, so the value that remains after an exception differs from a fetch
        // that answered 0 objects.
        long answered = -1;
        std::string refusal;
        try {
            auto specification = OVFetchSpecification::fetchSpecificationWithEntityName(text("Test_Article").get(), testCase.qualifier(*article), nullptr);
            answered = static_cast<long>(context->objectsWithFetchSpecification(*specification)->count());
        } catch (const Exception& exception) {
            // Kept for the checks below, which print it when rows were expected and the fetch was
            // refused.
            refusal = exception.reason().utf8();
            EXPECT_FALSE(refusal.empty()) << "a refusal says why";
        }
        // Ends the open transaction and clears the recorded errors, so that a refused case does
        // not influence the next one.
        endOfEvent();
        SRErrorManager::clear();
        switch (testCase.outcome) {
        case Outcome::NoRow:
            EXPECT_EQ(answered, 0) << refusal;
            break;
        case Outcome::OneRow:
            EXPECT_EQ(answered, 1) << refusal;
            break;
        case Outcome::Refused:
            EXPECT_EQ(answered, -1) << "answered rows";
            break;
        case Outcome::RowsOrRefused:
            EXPECT_TRUE(answered >= 0 || !refusal.empty());
            break;
        }
        // Checked after each case and not once at the end, so that the trace names the case that
        // did the damage.
        EXPECT_EQ(storedRows("SELECT LABEL FROM TEST_SENTINEL"), (Rows {{"keep"}}));
    }
    SRErrorManager::setRaiseImmediately(true);
    // Exactly the one inserted article is left: no condition removed it or added another.
    EXPECT_EQ(storedRows("SELECT COUNT(*) FROM TEST_ARTICLE"), (Rows {{"1"}}));
}

INSTANTIATE_TEST_SUITE_P(Adaptors, InjectionTest, ::testing::ValuesIn(bothAdaptors), adaptorCaseName);

} // namespace
