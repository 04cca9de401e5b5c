/*
 * Checks how qualifier text becomes a qualifier object and back. Texts are parsed against the
 * Invoice fixture entity, printed, parsed again and evaluated on four rows, so parser, printer and
 * evaluator have to agree. Bad input is expected to end in one of two ways: malformed text throws,
 * while an unknown key gives an empty result and leaves a message in SRErrorManager. That manager
 * is shared static state, so the fixture switches immediate raising off before a test and on again
 * after it.
 */
#include "QualifierTestSupport.h"

#include "Baserik/Errors/SRErrorManager.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Runtime/Exception.h"

#include <gtest/gtest.h>

namespace {

// A customer that is no dictionary: reached only through its registered key accessors.
class QualifierTestCustomer : public Object {
    OBJECT_CLASS(QualifierTestCustomer)
public:
    Ref<String> name() const { return "Jones"_s; }
    int rating() const { return 1; }
};

} // namespace

// Row 2 of rows() has this object as its customer while row 1 has a dictionary, so key paths such
// as customer.rating are tried on both kinds of object.
DEFINE_CLASS(QualifierTestCustomer, Object,
    c.keyAccessor("name", &QualifierTestCustomer::name);
    c.keyAccessor("rating", &QualifierTestCustomer::rating););

namespace {

class QualifierParserTest : public ::testing::Test {
protected:
    void SetUp() override { SRErrorManager::setRaiseImmediately(false); }
    void TearDown() override { SRErrorManager::setRaiseImmediately(true); }

    Ref<OVQualifier> parse(const std::string& source, bool allowInMemoryKeys = false)
    {
        return OVQualifier::qualifierWithQualifierString(*text(source.c_str()), *model.invoice, allowInMemoryKeys, nullptr);
    }

    std::vector<Ref<Object>> rows()
    {
        // Rows 1 and 4 have no discount while row 3 has 0, which tells a missing value from zero:
        // "discount IS NULL" has to match {1, 4} and not 3. Rows 3 and 4 have no customer, so
        // customer.name finds nothing there.
        auto smith = Dictionary::withEntries({{"name"_s, "Smith"_s}, {"rating"_s, integer(3)}});
        return {
            Dictionary::withEntries({{"number"_s, integer(1)}, {"city"_s, "Bad Homburg"_s}, {"paid"_s, integer(100)},
                {"amount"_s, integer(100)}, {"customer"_s, smith}}),
            Dictionary::withEntries({{"number"_s, integer(2)}, {"city"_s, "Berlin"_s}, {"discount"_s, integer(5)},
                {"paid"_s, integer(20)}, {"amount"_s, integer(50)}, {"customer"_s, make<QualifierTestCustomer>()}}),
            Dictionary::withEntries({{"number"_s, integer(3)}, {"city"_s, "Bremen"_s}, {"discount"_s, integer(0)},
                {"paid"_s, real(2.7)}, {"amount"_s, real(2.7)}}),
            Dictionary::withEntries({{"number"_s, integer(4)}, {"city"_s, "O'Brien"_s}, {"paid"_s, integer(0)},
                {"amount"_s, integer(3000000000LL)}}),
        };
    }

    // Googletest builds a new fixture object for each test, so a relationship that one test adds
    // to this model is gone in the next.
    QualifierFixtureModel model;
};

TEST_F(QualifierParserTest, ParsesPrintsBackAndEvaluates)
{
    struct Case {
        std::string source;
        std::string printed;
        std::set<int> matches;
    };
    // The printed text can show what the matches hide. For "number = 2 OR number = 3 AND city like
    // 'B*'" both groupings select {2, 3}, as Berlin and Bremen both begin with B, so only the
    // printed brackets prove that OR was grouped first. An empty IN list prints as "number !=
    // number", which no row meets and which parses again.
    const Case cases[] {
        {"number = 1", "number = 1", {1}},
        {"number <> 1", "number != 1", {2, 3, 4}},
        {"number != 1", "number != 1", {2, 3, 4}},
        {"  number >= 3 ", "number >= 3", {3, 4}},
        // AND is split before OR, so it binds looser.
        {"number = 2 OR number = 3 AND city like 'B*'", "(number = 2 OR number = 3) AND city like 'B*'", {2, 3}},
        {"number = 1 OR (number = 2 AND discount = 5)", "number = 1 OR (number = 2 AND discount = 5)", {1, 2}},
        {"(number = 1 AND (city = 'Bad Homburg')) OR number = 4", "(number = 1 AND city = 'Bad Homburg') OR number = 4", {1, 4}},
        {"(number = 1) AND (city = 'Bad Homburg')", "number = 1 AND city = 'Bad Homburg'", {1}},
        // Only brackets that enclose the whole text are removed, so the second alternative stays.
        {"(number = 1 AND discount IS NULL) OR (customer.name IS NULL)",
            "(number = 1 AND discount IS NULL) OR customer.name IS NULL", {1, 3, 4}},
        {"((number < 3))", "number < 3", {1, 2}},
        {"number = 1 AND paid = 100 AND amount = 100", "number = 1 AND paid = 100 AND amount = 100", {1}},
        {"number IN (1, 3, 4)", "number IN (1, 3, 4)", {1, 3, 4}},
        {"number IN (2)", "number = 2", {2}},
        {"number IN ()", "number != number", {}},
        {"city IN ('Berlin', 'Bremen')", "city IN ('Berlin', 'Bremen')", {2, 3}},
        {"city = 'Bad Homburg'", "city = 'Bad Homburg'", {1}},
        {"city = \"Bad Homburg\"", "city = 'Bad Homburg'", {1}},
        {"city = \"O'Brien\"", "city = \"O'Brien\"", {4}},
        {"city = 'Rock AND Roll = 1'", "city = 'Rock AND Roll = 1'", {}},
        {"(city = 'Frankfurt (Oder' OR number = 2)", "city = 'Frankfurt (Oder' OR number = 2", {2}},
        {"city = Berlin", "city = 'Berlin'", {2}},
        {"city like 'B*'", "city like 'B*'", {1, 2, 3}},
        {"city like '*men'", "city like '*men'", {3}},
        {"city like 'erli'", "city like 'erli'", {2}},
        {"discount IS NULL", "discount IS NULL", {1, 4}},
        {"discount is null", "discount IS NULL", {1, 4}},
        {"discount IS NOT NULL", "discount IS NOT NULL", {2, 3}},
        {"paid < amount", "paid < amount", {2, 4}},
        {"paid = amount", "paid = amount", {1, 3}},
        // Numbers compare by value: 2.7 is no 2, and 3000000000 does not wrap below 2^31.
        {"paid = 2", "paid = 2", {}},
        {"paid = 2.7", "paid = 2.7", {3}},
        {"amount > 2147483648", "amount > 2147483648", {4}},
        {"customer.name = 'Smith'", "customer.name = 'Smith'", {1}},
        {"customer.name = 'Jones' OR customer.rating >= 3", "customer.name = 'Jones' OR customer.rating >= 3", {1, 2}},
        {"customer.name IS NULL", "customer.name IS NULL", {3, 4}},
    };
    auto fixtureRows = rows();
    for (const Case& test : cases) {
        SCOPED_TRACE(test.source);
        Ref<OVQualifier> parsed = parse(test.source);
        // Has to be fatal, because the result is dereferenced next and parse() answers an unknown
        // key with an empty reference.
        ASSERT_TRUE(parsed);
        std::string printed = parsed->description()->utf8();
        EXPECT_EQ(printed, test.printed);
        // Printing has to be stable: "number <> 1" prints as "number != 1", and that text, parsed
        // again, has to print as itself.
        Ref<OVQualifier> reparsed = parse(printed);
        ASSERT_TRUE(reparsed);
        EXPECT_EQ(reparsed->description()->utf8(), printed);
        EXPECT_EQ(matchingNumbers(*parsed, fixtureRows), test.matches);
        EXPECT_EQ(matchingNumbers(*reparsed, fixtureRows), test.matches);
    }
    EXPECT_FALSE(SRErrorManager::hasMessage());
}

TEST_F(QualifierParserTest, BuildsTheQualifierClassesWithConvertedValues)
{
    auto in = as<OVInQualifier>(parse("number IN (1, 2, 3)"));
    ASSERT_TRUE(in);
    EXPECT_TRUE(in->array()->containsObject(integer(2).get()));

    // A list of one element becomes a plain equality test, which is why "number IN (2)" prints as
    // "number = 2".
    auto single = as<OVKeyValueQualifier>(parse("number IN (4)"));
    ASSERT_TRUE(single);
    EXPECT_TRUE(single->hasSelector(Selector("isEqualTo:")));

    EXPECT_TRUE(parse("number IN ()")->isNoResultQualifier());

    // The fixture declares price with the value class NSDecimalNumber, so the text 10 becomes a
    // DecimalNumber, which still has to equal the integer 10.
    auto price = as<OVKeyValueQualifier>(parse("price >= 10"));
    ASSERT_TRUE(price);
    EXPECT_TRUE(price->value()->isKindOf("DecimalNumber"));
    EXPECT_TRUE(price->value()->isEqual(integer(10).get()));

    auto due = as<OVKeyValueQualifier>(parse("due < 2024-03-01"));
    ASSERT_TRUE(due);
    EXPECT_TRUE(due->value()->isKindOf("Date"));

    // A right side that names an attribute is taken as a key and not as a value to convert; a word
    // that is neither, as in "due = yesterday", is an unknown key.
    auto comparison = as<OVKeyComparisonQualifier>(parse("due = due"));
    ASSERT_TRUE(comparison);
    EXPECT_EQ(comparison->rightKey()->utf8(), "due");

    auto path = as<OVKeyValueQualifier>(parse("customer.rating = 3"));
    ASSERT_TRUE(path);
    EXPECT_TRUE(path->isComplexKeyQualifier());
}

TEST_F(QualifierParserTest, AnswersSyntaxErrorsAndUnknownKeysClearly)
{
    // A malformed side of a connective fails the whole text, as in "number = 1 AND x", whereas a
    // well-formed side with an unknown key is only dropped.
    const std::string syntaxErrors[] {
        "number", "= 1", "number =", "number == 1", "AND", "number IS", "(number = 1", "number = 1)",
        "number = 1 AND x", "number = 1 = 2", "number = (1", "discount IS NULL x",
    };
    for (const std::string& source : syntaxErrors) {
        SCOPED_TRACE(source);
        try {
            parse(source);
            // Records the failure without leaving the loop, so the remaining texts are still
            // tried.
            ADD_FAILURE() << "no exception";
        } catch (const InternalInconsistencyException& exception) {
            EXPECT_STREQ(exception.reason().utf8().c_str(), "Syntax Error");
        }
    }

    struct Case {
        std::string source;
        std::string message;
    };
    // In the last case the list runs from the first "(" to the last ")". Split at the commas, "1,
    // 3)(2, 3" gives "1", "3)(2" and "3", and the middle piece is the one that does not convert.
    const Case unknownKeys[] {
        {"nokey = 1", "nokey is no valid key of Invoice"},
        {"nokey IS NULL", "nokey is no valid key of Invoice"},
        {"number = x", "x is no valid key of Invoice"},
        {"number > 'abc'", "'abc' is no valid key of Invoice"},
        {"due = yesterday", "yesterday is no valid key of Invoice"},
        {"items contains x", "items is no valid key of Invoice"},
        // A list element that does not convert used to be kept as its text and read back quoted.
        {"number IN (1, 3x)", "3x is no valid key of Invoice"},
        {"number IN (1, 3)(2, 3)", "3)(2 is no valid key of Invoice"},
    };
    for (const Case& test : unknownKeys) {
        SCOPED_TRACE(test.source);
        EXPECT_FALSE(parse(test.source));
        EXPECT_EQ(SRErrorManager::message()->utf8(), test.message);
    }

    // An unknown side of a connective is dropped, the other kept.
    EXPECT_EQ(parse("nokey = 1 OR number = 2")->description()->utf8(), "number = 2");
    // The dropped side still leaves its message, so getting a qualifier back does not mean that
    // the whole text was used.
    EXPECT_EQ(SRErrorManager::message()->utf8(), "nokey is no valid key of Invoice");
    // Blank text also gives an empty result but no message, so a caller needs the message to tell
    // "no condition" from an unknown key.
    EXPECT_FALSE(parse("    "));
    EXPECT_FALSE(SRErrorManager::hasMessage());
}

TEST_F(QualifierParserTest, InMemoryKeysTakeAnIntegerAndRefuseAnythingElse)
{
    // The flag lets "items" through, the to-many relationship that the same text without the flag
    // reports as no valid key.
    auto qualifier = as<OVKeyValueQualifier>(parse("items contains -7", true));
    ASSERT_TRUE(qualifier);
    EXPECT_TRUE(qualifier->hasSelector(Selector("doesContain:")));
    EXPECT_TRUE(qualifier->value()->isEqual(integer(-7).get()));
    // The printed text needs the flag again, or the second parse would refuse "items".
    EXPECT_EQ(parse(qualifier->description()->utf8(), true)->description()->utf8(), "items contains -7");

    // Each used to become another qualifier: the value 0, or a key holding an operator.
    for (const char* source : {"items contains x", "items = 1.5", "items = '3'", "items = 99999999999", "items = +-3", "numb\xC2\x98i != <> 1",
             "count of items = 2"}) {
        SCOPED_TRACE(source);
        try {
            parse(source, true);
            ADD_FAILURE() << "no exception";
        } catch (const InternalInconsistencyException& exception) {
            EXPECT_STREQ(exception.reason().utf8().c_str(), "Syntax Error");
        }
    }
}

TEST_F(QualifierParserTest, ParsesLongChainsAndRefusesDeepNesting)
{
    std::string chain = "number = 1";
    for (int index = 0; index < 3000; ++index)
        chain += " AND number = 1";
    auto flat = as<OVAndQualifier>(parse(chain));
    ASSERT_TRUE(flat);
    EXPECT_EQ(flat->qualifiers()->count(), 3001u);

    // Each level puts a comparison before its bracket, so no bracket encloses the whole text and
    // none can simply be stripped. The 300 opening and 300 closing brackets balance, so it is the
    // depth that is refused.
    std::string nested;
    for (int index = 0; index < 300; ++index)
        nested += "number = 1 AND (";
    nested += "number = 1" + std::string(300, ')');
    EXPECT_THROW(parse(nested), InternalInconsistencyException);

    // Ten times as many brackets are fine here, because each pair encloses the whole text and is
    // removed without adding a level to the qualifier.
    std::string enclosed = std::string(3000, '(') + "number = 1" + std::string(3000, ')');
    EXPECT_EQ(parse(enclosed)->description()->utf8(), "number = 1");
}

TEST_F(QualifierParserTest, SplitsDatabaseAndMemoryParts)
{
    // The helper relationship gets no join, unlike the fixture's customer, and the condition that
    // passes through it is expected in the memory part.
    auto derivedEntity = entityNamed("Helper");
    derivedEntity->addAttribute(storedAttribute("score").get());
    auto derived = make<TestRelationship>("helper", derivedEntity.get());
    model.invoice->addRelationship(derived.get());

    auto memory = MutableArray::array();
    Ref<Array> database = OVQualifier::qualifiersWithQualifierString(
        *text("number = 1 AND helper.score > 2 AND nokey = 3 AND city = 'Berlin'"), *model.invoice, *memory);
    // Of the four conditions two go to the database and one to memory. "nokey = 3" lands in
    // neither, since its key is unknown.
    ASSERT_EQ(database->count(), 2u);
    EXPECT_EQ(descriptionOf(database->objectAtIndex(1))->utf8(), "city = 'Berlin'");
    ASSERT_EQ(memory->count(), 1u);
    EXPECT_EQ(descriptionOf(memory->objectAtIndex(0))->utf8(), "helper.score > 2");
}

TEST(QualifierOperatorTable, MapsTextsAndSelectors)
{
    EXPECT_EQ(OVQualifier::operatorSelectorForString(*text("IN")), Selector("containedIn:"));
    EXPECT_EQ(OVQualifier::operatorSelectorForString(*text("<>")), Selector("isNotEqualTo:"));
    // The lookup is case-sensitive: "IN" has a selector and "in" has none.
    EXPECT_FALSE(OVQualifier::operatorSelectorForString(*text("in")));
    // "<>" and "!=" share one selector, so the way back can give only one of them, and "!=" is the
    // one that descriptions print.
    EXPECT_EQ(OVQualifier::stringForOperatorSelector(Selector("isNotEqualTo:"))->utf8(), "!=");
    EXPECT_FALSE(OVQualifier::stringForOperatorSelector(Selector("containedIn:")));
}

} // namespace
