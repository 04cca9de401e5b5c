/*
 * Checks the order in which rows, dictionaries with an id and a value, come out of sorting by a
 * list of key and direction pairs. row() and orderings() build the input,
 * sortedArrayUsingSortOrderings() sorts it, and ids() flattens the result into a string such as
 * "cbead", so that one comparison covers the whole order. Where the ids follow the input order
 * they also show whether equal rows kept their places. exchange() is checked separately, as the
 * yes or no answer for a single pair.
 */
#include "Baserik/Dates/SRSortOrdering.h"

#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Values/Date.h"
#include "Platform/Core/Values/DecimalNumber.h"
#include "Platform/Core/Values/Null.h"
#include "Platform/Core/Values/Number.h"
#include "Platform/Core/Values/TimeZone.h"
#include "StringTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

Ref<Object> num(double value) { return Number::numberWithDouble(value); }
// Noon at offset zero from GMT, so the dates differ only in their day and the time zone of the
// machine has no influence.
Ref<Object> day(int dayOfMonth) { return Date::dateWithYear(2024, 3, dayOfMonth, 12, 0, 0, TimeZone::timeZoneForSecondsFromGMT(0).get()); }

// A row with an "id" and a value under `key`; a nil value leaves the key out.
Ref<Object> row(const char* id, const char* key, Ref<Object> value)
{
    std::vector<Dictionary::Entry> entries {{"id"_s, String::withUTF8(id)}};
    if (value)
        entries.emplace_back(String::withUTF8(key), value);
    return Dictionary::withEntries(entries);
}

Ref<Array> orderings(std::initializer_list<std::pair<const char*, bool>> keys)
{
    Array::Elements elements;
    for (const auto& [key, ascending] : keys)
        elements.push_back(SRSortOrdering::sortOrderingWithKey(*String::withUTF8(key), ascending));
    return Array::withElements(std::move(elements));
}

// Joins the ids without a separator, so ids of one character keep the result unambiguous. Every
// element must be a Dictionary with a String under "id", because neither cast is checked here.
std::string ids(const Array& rows)
{
    std::string result;
    for (const Ref<Object>& element : rows)
        result += as<String>(static_cast<Dictionary&>(*element).objectForKey("id"))->utf8();
    return result;
}

} // namespace

// A missing value has no fixed rank of its own: it counts as -1 beside a number, comes before a
// date, and equals the empty text beside a text.
TEST(SortOrdering, MissingValuesSortByTheKindOfTheOtherValue)
{
    struct Case {
        const char* name;
        std::vector<Ref<Object>> values; // ids a, b, c, ... in this order
        bool ascending;
        const char* expected;
    };
    // In the first case a=0, b=-1, c=-2, d=5 and e=-1 sort to c, b, e, a, d. Descending turns the
    // ranks round but not the ties: b still precedes e, which gives "dabec" and not the reversed
    // string "daebc".
    const Case cases[] = {
        {"numbers: missing counts as -1", {num(0), nullptr, num(-2), num(5), nullptr}, true, "cbead"},
        {"numbers descending", {num(0), nullptr, num(-2), num(5), nullptr}, false, "dabec"},
        {"missing equals -1", {num(-1), nullptr, num(-1)}, true, "abc"},
        {"the null value is missing", {num(3), Null::null(), num(-3)}, true, "cba"},
        {"dates: missing comes first", {day(3), nullptr, day(1), day(2)}, true, "bcda"},
        {"dates descending", {day(3), nullptr, day(1), day(2)}, false, "adcb"},
        {"texts: missing comes before non-empty", {text("beta"), text("Alpha"), nullptr, text("alpha")}, true, "cbda"},
        {"texts: missing equals the empty text", {text("x"), text(""), nullptr}, true, "bca"},
        {"decimals and numbers", {DecimalNumber::decimalNumberWithString(*"1.50"_s), num(1.25), nullptr}, true, "cba"},
    };
    for (const Case& c : cases) {
        Array::Elements rows;
        std::string id = "a";
        for (const Ref<Object>& value : c.values) {
            rows.push_back(row(id.c_str(), "value", value));
            // Steps the one-letter id from "a" to "b" and on, which yields letters for up to 26
            // values in a case.
            ++id[0];
        }
        Ref<Array> sorted = sortedArrayUsingSortOrderings(*Array::withElements(rows), orderings({{"value", c.ascending}}).get());
        EXPECT_EQ(ids(*sorted), c.expected) << c.name;
    }
}

// Sorting folds each text once; the order must be the one comparing the texts pairwise without
// case gives, equal texts in their original order.
TEST(SortOrdering, TextsOrderAsTheirCaseInsensitiveComparison)
{
    // Pairs that differ only in case, such as "beta" at 0 and "Beta" at 9, stand beside letters
    // with unusual case mappings: ß, the final sigma, the dotted İ, the digraph Ǆ with its title
    // case form, and a letter outside the basic plane.
    const char* const texts[] = {"beta", "Straße", "ÄPFEL", "alpha", "STRASSE", "äpfel", "Σίσυφος", "ΣΊΣΥΦΟΣ", "straße", "Beta",
        "b", "", "İstanbul", "istanbul", "Ǆ", "ǆ", "ǅ", "𝐀", "Zeta", "ALPHA"};
    Array::Elements rows;
    for (size_t index = 0; index < std::size(texts); ++index)
        rows.push_back(row(std::to_string(index).c_str(), "value", text(texts[index])));
    Ref<Array> sorted = sortedArrayUsingSortOrderings(*Array::withElements(rows), orderings({{"value", true}}).get());
    // The loop below looks only at neighbours in the result, so a lost row would go unnoticed
    // without this count.
    ASSERT_EQ(sorted->count(), rows.size());
    for (size_t index = 1; index < sorted->count(); ++index) {
        auto& before = static_cast<Dictionary&>(*sorted->objectAtIndex(index - 1));
        auto& after = static_cast<Dictionary&>(*sorted->objectAtIndex(index));
        auto* first = as<String>(before.objectForKey("value"));
        auto* second = as<String>(after.objectForKey("value"));
        const ComparisonResult order = first->caseInsensitiveCompare(*second);
        EXPECT_NE(order, ComparisonResult::Descending) << first->utf8() << " before " << second->utf8();
        if (order == ComparisonResult::Same) {
            // The ids are input positions and run past 9, so they are compared as numbers; as
            // texts, "10" would come before "9".
            EXPECT_LT(std::stoi(as<String>(before.objectForKey("id"))->utf8()), std::stoi(as<String>(after.objectForKey("id"))->utf8()))
                << first->utf8() << " and " << second->utf8() << " keep their order";
        }
    }
}

TEST(SortOrdering, LaterOrderingsDecideAndEqualElementsKeepTheirOrder)
{
    auto person = [](const char* id, Ref<Object> city, Ref<Object> age) {
        std::vector<Dictionary::Entry> entries {{"id"_s, String::withUTF8(id)}};
        if (city)
            entries.emplace_back("city"_s, city);
        if (age)
            entries.emplace_back("age"_s, age);
        return Ref<Object>(Dictionary::withEntries(entries));
    };
    Ref<Array> people = Array::withElements({
        person("a", text("Köln"), num(40)),
        person("b", text("bonn"), num(30)),
        person("c", nullptr, num(50)),
        person("d", text("Bonn"), num(30)),
        person("e", text("köln"), nullptr),
        person("f", text("Bonn"), num(35)),
        person("g", nullptr, num(50)),
    });
    // The missing cities c and g lead, and their equal ages leave them in input order. Among the
    // Bonn rows f (35) precedes b and d (both 30), and for Köln a (40) precedes e, whose missing
    // age counts as -1.
    EXPECT_EQ(ids(*sortedArrayUsingSortOrderings(*people, orderings({{"city", true}, {"age", false}}).get())), "cgfbdae");
    // With age first, e (-1) leads, then b and d (30), f (35), a (40), c and g (50). The city
    // decides nothing here, since the rows of equal age also have equal cities apart from case.
    EXPECT_EQ(ids(*sortedArrayUsingSortOrderings(*people, orderings({{"age", true}, {"city", false}}).get())), "ebdfacg");
}

TEST(SortOrdering, IncomparableValuesKeepTheirOrder)
{
    // Mixed kinds give no consistent order: by the rules above, the missing value of d ranks
    // before both "10" and 5, yet "abcd" leaves it last. The expected string therefore depends on
    // which pairs the sort compares, and another algorithm could change it.
    Ref<Array> rows = Array::withElements({
        row("a", "value", text("10")),
        row("b", "value", num(5)),
        row("c", "value", Array::array()),
        row("d", "value", nullptr),
    });
    EXPECT_EQ(ids(*sortedArrayUsingSortOrderings(*rows, orderings({{"value", true}}).get())), "abcd");

    Ref<Array> sortBy = orderings({{"value", true}});
    // A text and a number answer false both ways round, so neither counts as coming after the
    // other.
    EXPECT_FALSE(exchange(*rows, rows->objectAtIndex(0), rows->objectAtIndex(1), sortBy.get()));
    EXPECT_FALSE(exchange(*rows, rows->objectAtIndex(1), rows->objectAtIndex(0), sortBy.get()));
    EXPECT_FALSE(exchange(*rows, rows->objectAtIndex(2), rows->objectAtIndex(3), sortBy.get()));
}

TEST(SortOrdering, ExchangeTellsWhetherTheFirstComesAfterTheSecond)
{
    Ref<Object> small = row("a", "value", num(1));
    Ref<Object> large = row("b", "value", num(2));
    // The receiver is empty, so the answers below can come only from the two elements and the
    // orderings.
    Ref<Array> any = Array::array();
    EXPECT_TRUE(exchange(*any, large.get(), small.get(), orderings({{"value", true}}).get()));
    EXPECT_FALSE(exchange(*any, small.get(), large.get(), orderings({{"value", true}}).get()));
    EXPECT_TRUE(exchange(*any, small.get(), large.get(), orderings({{"value", false}}).get()));
    EXPECT_FALSE(exchange(*any, small.get(), small.get(), orderings({{"value", true}}).get()));
    EXPECT_FALSE(exchange(*any, large.get(), small.get(), Array::array().get()));
    EXPECT_FALSE(exchange(*any, large.get(), small.get(), nullptr));
}

TEST(SortOrdering, SortingAnswersACopyOrTheReceiver)
{
    Ref<Array> rows = Array::withElements({row("b", "value", num(2)), row("a", "value", num(1))});
    // Null orderings hand back the very same array, so a caller that changes the result would
    // change the receiver too.
    EXPECT_EQ(sortedArrayUsingSortOrderings(*rows, nullptr), rows);

    // An empty list of orderings, unlike null, yields a new mutable array in the unchanged order.
    Ref<Array> unsorted = sortedArrayUsingSortOrderings(*rows, Array::array().get());
    EXPECT_NE(unsorted, rows);
    EXPECT_NE(as<MutableArray>(unsorted), nullptr);
    EXPECT_EQ(ids(*unsorted), "ba");

    // One element needs no sorting, yet the result must still be a mutable array.
    Ref<Array> single = Array::withElements({row("a", "value", num(1))});
    EXPECT_NE(as<MutableArray>(sortedArrayUsingSortOrderings(*single, orderings({{"value", true}}).get())), nullptr);
}

TEST(SortOrdering, KeysMayNameAccessorsOfTheElements)
{
    Ref<Array> words = Array::withElements({text("ccc"), text("a"), text("bb")});
    // The elements are plain strings, so "length" reaches their accessor instead of a dictionary
    // entry: 3, 2, 1 in descending order.
    Ref<Array> sorted = sortedArrayUsingSortOrderings(*words, orderings({{"length", false}}).get());
    EXPECT_EQ(sorted->componentsJoinedByString(*","_s)->utf8(), "ccc,bb,a");
}

TEST(SortOrdering, OrderingsKeepACopyOfTheirKey)
{
    Ref<MutableString> key = MutableString::withUTF8("name");
    Ref<SRSortOrdering> ordering = SRSortOrdering::sortOrderingWithKey(*key, false);
    // The caller's key now reads "names"; an ordering that held on to the mutable string would
    // change what it sorts by.
    key->appendUTF8("s");
    EXPECT_EQ(ordering->key()->utf8(), "name");
    EXPECT_FALSE(ordering->ascending());
    EXPECT_EQ(as<String>(ordering->valueForKey(*"key"_s))->utf8(), "name");
}
