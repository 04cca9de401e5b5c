/*
 * Checks the helper functions for arrays, dictionaries and sending selectors, mostly through
 * tables of inputs and expected results. Small builders such as letters, array and dictionary make
 * the values, and equalObjects compares results that are built anew. Much of the checking concerns
 * the edges: missing keys, nil arguments, empty collections, positions out of range, and whether
 * the receiver is changed or handed back. Tests that check log messages install a sink that writes
 * to a local list and take it away again before they compare.
 */
#include "Baserik/Collections/NSObjectExtension.h"
#include "Baserik/Collections/SRArrayAccess.h"
#include "Baserik/Collections/SRDictionaryExtension.h"
#include "Baserik/Collections/SRMutableArrayAccess.h"
#include "Baserik/Collections/SRNSMutableDictionaryExtension.h"
#include "Baserik/Logging/SRLog.h"
#include "Baserik/Logging/SRLogSink.h"
#include "Baserik/tests/ObjectAssertions.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Values/Data.h"
#include "Platform/Core/Values/Date.h"
#include "Platform/Core/Values/DecimalNumber.h"
#include "Platform/Core/Values/Null.h"
#include "Platform/Core/Values/Number.h"
#include "Platform/Core/Values/TimeZone.h"
#include "ValueTestSupport.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Appends the value to the list each time it is sent "appendTo:value:".
class CETAppender : public Object {
    OBJECT_CLASS(CETAppender)
public:
    void appendTo(MutableArray* list, Object* value) { list->addObject(value); }
    // Takes two objects and returns one, so a test can see both the order of the arguments and the
    // result.
    Ref<String> join(const String& left, const String& right) { return left.stringByAppendingString(right); }
};

} // namespace

// The selectors in the tests find these methods by the names given here, so both spellings have to
// match.
DEFINE_CLASS(CETAppender, Object,
    c.method("appendTo:value:", &CETAppender::appendTo);
    c.method("join:with:", &CETAppender::join););

namespace {

// Makes one string per byte, so the text has to be plain ASCII: "abca" gives four elements, the
// first and last of them equal.
Ref<Array> letters(const char* text)
{
    Array::Elements elements;
    for (const char* character = text; *character; ++character)
        elements.push_back(String::withUTF8(std::string_view(character, 1)));
    return Array::withElements(std::move(elements));
}

} // namespace

TEST(SRArrayAccess, CopiesWithoutElements)
{
    auto abca = letters("abca");
    EXPECT_TRUE(equalObjects(arrayByRemovingLastObject(*abca), letters("abc")));
    EXPECT_TRUE(equalObjects(arrayByDeletingLastObject(*abca), letters("abc")));
    // An empty array has no last object to remove and gives an empty array instead of raising.
    EXPECT_TRUE(equalObjects(arrayByRemovingLastObject(*Array::array()), Array::array()));
    // Each element equal to the object goes, not just the first: "abca" without "a" is "bc". A nil
    // object removes nothing, and objects that do not occur, such as "x", are ignored.
    EXPECT_TRUE(equalObjects(arrayByRemovingObject(*abca, "a"_s.get()), letters("bc")));
    EXPECT_TRUE(equalObjects(arrayByRemovingObject(*abca, nullptr), abca));
    EXPECT_TRUE(equalObjects(arrayByRemovingObjectsInArray(*abca, *letters("cax")), letters("b")));
    EXPECT_EQ(abca->count(), 4u) << "the receiver stays as it was";
}

TEST(SRArrayAccess, SelectsElements)
{
    auto abcab = letters("abcab");
    auto abcd = letters("abcd");
    struct Case {
        const char* name;
        Ref<Array> result;
        Ref<Array> expected;
    };
    // Exclusions are taken out before the length is counted: "abcd" without "b", cut to length 2,
    // is "ac". Lengths and end indexes beyond the count stop at the end, and a negative length
    // gives an empty array. Indexes may be numbers or texts and may repeat, so 3, "0", 3 gives
    // "dad". The indexes of objects follow the order of the objects sought, give the first
    // position of each, and leave out "x", which does not occur.
    const Case cases[] = {
        {"intersection keeps order and repetitions", unionArrayWithObjects(*abcab, *letters("bxa")), letters("abab")},
        {"arrayContainingObjects", arrayContainingObjects(*abcab, *letters("c")), letters("c")},
        {"length 0", subArrayOfLength(*abcd, 0, *Array::array()), Array::array()},
        {"negative length", subArrayOfLength(*abcd, -3, *Array::array()), Array::array()},
        {"length with exclusions", subArrayOfLength(*abcd, 2, *letters("b")), letters("ac")},
        {"length beyond the count", subArrayOfLength(*abcd, 9, *letters("d")), letters("abc")},
        {"range not found", objectsInRange(*abcd, notFoundRange()), Array::array()},
        {"range of length 0", objectsInRange(*abcd, Range {2, 0}), Array::array()},
        {"range", objectsInRange(*abcd, Range {1, 2}), letters("bc")},
        {"to index", arrayByExtractingObjectsToIndex(*abcd, 2), letters("ab")},
        {"to index beyond the count", arrayByExtractingObjectsToIndex(*abcd, 9), abcd},
        {"from index", arrayByExtractingObjectsFromIndex(*abcd, 3), letters("d")},
        {"from index at the count", arrayByExtractingObjectsFromIndex(*abcd, 4), Array::array()},
        {"for indexes", arrayForIndexes(*abcd, *array({integer(3), "0"_s, integer(3)})), letters("dad")},
        {"indexes of objects", indexesOfObjects(*abcab, *letters("bxa")), array({integer(1), integer(0)})},
    };
    for (const Case& c : cases)
        EXPECT_TRUE(equalObjects(c.result, c.expected)) << c.name;
}

TEST(SRArrayAccess, ArrayForIndexesRefusesPositionsOutsideTheArray)
{
    // These are the nearest positions outside an array of three elements, one at each end. The
    // valid index 0 before them shows that one bad position makes the whole call fail.
    for (long long position : {3LL, -1LL}) {
        try {
            arrayForIndexes(*letters("abc"), *array({integer(0), integer(position)}));
            ADD_FAILURE() << "position " << position << " was accepted";
        } catch (const InternalInconsistencyException& exception) {
            EXPECT_EQ(exception.reason().utf8(), "Invalid parameter not satisfying: index >= 0 && index < [self count]");
        }
    }
}

TEST(SRArrayAccess, Containment)
{
    auto abc = letters("abc");
    EXPECT_TRUE(containsAllObjectsFromArray(*abc, *letters("ca")));
    EXPECT_FALSE(containsAllObjectsFromArray(*abc, *letters("cx")));
    // For an empty argument the two questions differ: all of its objects are contained, but there
    // is not one that could be found.
    EXPECT_TRUE(containsAllObjectsFromArray(*abc, *Array::array()));
    EXPECT_TRUE(containsAtLeastOneObjectFromArray(*abc, *letters("xb")));
    EXPECT_FALSE(containsAtLeastOneObjectFromArray(*abc, *letters("xy")));
    EXPECT_FALSE(containsAtLeastOneObjectFromArray(*abc, *Array::array()));
}

TEST(SRArrayAccess, FindsTheElementWithAStringValue)
{
    auto first = dictionary({{"name"_s, "Berlin"_s}});
    auto second = dictionary({{"name"_s, "berlin"_s}});
    // The first element has a number as its name, so the search must get past a value that is not
    // a string.
    auto elements = array({dictionary({{"name"_s, integer(1)}}), first, second});

    // By default case counts, so "Berlin" is passed over for the second dictionary. With false it
    // does not, and the first match in array order wins.
    EXPECT_EQ(objectWithStringValue(*elements, *"berlin"_s, *"name"_s), second);
    EXPECT_EQ(objectWithStringValue(*elements, *"berlin"_s, *"name"_s, false), first);
    EXPECT_EQ(objectWithStringValue(*elements, *"Paris"_s, *"name"_s, false), nullptr);
}

TEST(SRArrayAccess, DictionaryArrayLeavesOutElementsWithoutValues)
{
    // The second dictionary has neither "a" nor "b" and the third element is no dictionary, so
    // both are left out rather than giving empty dictionaries. The key "c" of the first is dropped
    // because it is not in the list.
    auto elements = array({dictionary({{"a"_s, integer(1)}, {"b"_s, integer(2)}, {"c"_s, integer(3)}}),
        dictionary({{"c"_s, integer(4)}}), null(), dictionary({{"b"_s, integer(5)}})});
    auto expected = array({dictionary({{"a"_s, integer(1)}, {"b"_s, integer(2)}}), dictionary({{"b"_s, integer(5)}})});
    EXPECT_TRUE(equalObjects(dictionaryArrayWithKeys(*elements, *array({"a"_s, "b"_s})), expected));
}

TEST(SRArrayAccess, MakeObjectsPerformSelectorSendsToASnapshot)
{
    auto appender = make<CETAppender>();
    // The list is both the receiver and the argument, so it grows while the selector is being
    // sent. Only the two appenders present at the start may receive it; a loop over the live list
    // would go on to the strings, which have no such method.
    auto list = MutableArray::withArray(*array({appender, appender}));
    makeObjectsPerformSelector(*list, Selector("appendTo:value:"), list.get(), "x"_s.get());
    EXPECT_TRUE(equalObjects(list, array({appender, appender, "x"_s, "x"_s})));
}

TEST(SRMutableArrayAccess, ReplacesARangeByOneObject)
{
    auto list = MutableArray::withArray(*letters("abcd"));
    // A range is a start and a length, so this replaces "b" and "c" by a single object.
    replaceObjectsInRange(*list, Range {1, 2}, "X"_s.get());
    EXPECT_TRUE(equalObjects(list, letters("aXd")));
    // Length 0 replaces nothing and inserts at the position, here the end of the three elements.
    replaceObjectsInRange(*list, Range {3, 0}, "e"_s.get());
    EXPECT_TRUE(equalObjects(list, letters("aXde")));
    // The range starts inside the four elements but would end at 5. It raises before anything is
    // changed, as the next check shows.
    EXPECT_THROW(replaceObjectsInRange(*list, Range {3, 2}, "y"_s.get()), RangeException);
    EXPECT_TRUE(equalObjects(list, letters("aXde")));
}

TEST(SRDictionaryExtension, ValuesForKeyLists)
{
    auto entries = dictionary({{"a"_s, integer(1)}, {"b"_s, integer(2)}, {"c"_s, integer(1)}});
    // A missing key leaves a Null in its place, so the results stay lined up with the keys. In
    // objectsForKeys below, one missing key makes the whole result nil.
    EXPECT_TRUE(equalObjects(arrayForKeys(*entries, *letters("bxa")), array({integer(2), null(), integer(1)})));
    EXPECT_TRUE(equalObjects(objectsForKeys(*entries, *letters("ba")), array({integer(2), integer(1)})));
    EXPECT_EQ(objectsForKeys(*entries, *letters("bxa")), nullptr);

    // With true, missing keys are skipped and equal values come once: 1 is stored under both "a"
    // and "c", so two objects remain. Their order is not checked.
    auto distinct = objectsForKeys(*entries, *letters("axbc"), true);
    ASSERT_TRUE(distinct);
    EXPECT_EQ(distinct->count(), 2u);
    EXPECT_TRUE(containsAllObjectsFromArray(*distinct, *array({integer(1), integer(2)})));
}

TEST(SRDictionaryExtension, NumbersFromTextsWithEitherSeparator)
{
    auto unchanged = Number::numberWithInt(7);
    // When both separators occur, the later one is the decimal separator; a single one is taken as
    // decimal too, so "12,5" is 12.5. The entry under "date" holds Data, which gives no number.
    auto entries = dictionary({{"german"_s, "1.234,56"_s}, {"english"_s, "1,234.56"_s}, {"comma"_s, "12,5"_s},
        {"point"_s, "12.5"_s}, {"empty"_s, ""_s}, {"number"_s, unchanged}, {"date"_s, Data::withString("12")}});

    struct Case {
        const char* key;
        bool isNil;
        double value;
    };
    const Case cases[] = {
        {"german", false, 1234.56},
        {"english", false, 1234.56},
        {"comma", false, 12.5},
        {"point", false, 12.5},
        {"empty", true, 0},
        {"missing", true, 0},
        {"date", true, 0},
    };
    for (const Case& c : cases) {
        auto key = String::withUTF8(c.key);
        Ref<Number> single = floatNumberForKey(*entries, *key);
        Ref<Number> twice = doubleNumberForKey(*entries, *key);
        Ref<Number> money = moneyNumberForKey(*entries, *key);
        if (c.isNil) {
            EXPECT_EQ(single, nullptr) << c.key;
            EXPECT_EQ(twice, nullptr) << c.key;
            EXPECT_EQ(money, nullptr) << c.key;
            continue;
        }
        ASSERT_TRUE(single && twice && money) << c.key;
        // The type is checked as well as the value, since a double holding the same number would
        // pass the value check alone. The expected value is narrowed to float first because
        // 1234.56 has no exact form in either width.
        EXPECT_EQ(single->objCType(), TypeCode::Float) << c.key;
        EXPECT_EQ(single->floatValue(), static_cast<float>(c.value)) << c.key;
        EXPECT_EQ(twice->doubleValue(), c.value) << c.key;
        EXPECT_TRUE(as<DecimalNumber>(money)) << c.key;
        EXPECT_TRUE(equalObjects(money, DecimalNumber::decimalWithDouble(c.value))) << c.key;
    }
    // A value that is already a number comes back as it is, even though it is an integer and not
    // of the type asked for.
    EXPECT_EQ(floatNumberForKey(*entries, *"number"_s), unchanged);
    EXPECT_EQ(doubleNumberForKey(*entries, *"number"_s), unchanged);
    EXPECT_EQ(moneyNumberForKey(*entries, *"number"_s), unchanged);
}

TEST(SRDictionaryExtension, IntegersAndScalars)
{
    auto entries = dictionary({{"text"_s, "42abc"_s}, {"large"_s, "9000000000"_s}, {"empty"_s, ""_s},
        {"float"_s, "2.75"_s}, {"data"_s, Data::withString("5")}});
    // Reading stops at the first character that is no digit, so "42abc" is 42. The large number
    // exceeds 2147483647 and needs the long long variant.
    EXPECT_TRUE(equalObjects(intNumberForKey(*entries, *"text"_s), integer(42)));
    EXPECT_TRUE(equalObjects(longLongNumberForKey(*entries, *"large"_s), integer(9000000000LL)));
    EXPECT_EQ(intNumberForKey(*entries, *"empty"_s), nullptr);
    EXPECT_EQ(longLongNumberForKey(*entries, *"missing"_s), nullptr);

    EXPECT_EQ(integerForKey(*entries, *"text"_s), 42);
    // A plain scalar cannot be nil, so a missing key gives 0, and so does a value that cannot be
    // converted, like the Data below.
    EXPECT_EQ(integerForKey(*entries, *"missing"_s), 0);
    EXPECT_EQ(floatForKey(*entries, *"float"_s), 2.75f);
    EXPECT_EQ(floatForKey(*entries, *"data"_s), 0.0f);
    EXPECT_EQ(doubleForKey(*entries, *"float"_s), 2.75);
}

TEST(SRDictionaryExtension, ValuesConvertedByExternalType)
{
    std::vector<std::string> logged;
    // The sink holds a reference to the local list, so it has to be removed before the list goes
    // out of scope.
    setLogSink([&](const String& message) { logged.push_back(message.utf8()); });
    auto entries = dictionary({{"real"_s, " 2.5kg"_s}, {"word"_s, "abc"_s}, {"yes"_s, "yes"_s}, {"zero"_s, "0"_s},
        {"count"_s, "17"_s}, {"number"_s, integer(3)}});

    struct Case {
        const char* key;
        const char* type;
        Ref<Object> expected;
    };
    // The float types accept a leading space and a trailing unit but give nil for a word, while
    // INT turns the same word into 0 and "yes" into 1. A type such as VARCHAR leaves the value as
    // it is.
    const Case cases[] = {
        {"real", "DOUBLE PRECISION", Number::numberWithDouble(2.5)},
        {"real", "FLOAT", Number::numberWithFloat(2.5f)},
        {"word", "FLOAT", nullptr},
        {"word", "DOUBLE PRECISION", nullptr},
        {"yes", "INT", integer(1)},
        {"word", "INT", integer(0)},
        {"zero", "INT", integer(0)},
        {"count", "INT", integer(17)},
        {"number", "INT", integer(3)},
        {"missing", "INT", nullptr},
        {"word", "VARCHAR", "abc"_s},
    };
    for (const Case& c : cases) {
        auto value = valueForKey(*entries, *String::withUTF8(c.key), *String::withUTF8(c.type));
        EXPECT_TRUE(equalObjects(value, c.expected)) << c.key << " as " << c.type;
    }
    setLogSink(nullptr);
    // The word is read once as FLOAT and once as DOUBLE PRECISION. Each attempt logs the same
    // message; the missing key logs nothing.
    EXPECT_EQ(logged, std::vector<std::string>(2, "Warning: abc cannot be converted to float. We return nil ..."));
}

TEST(SRDictionaryExtension, DatesFromTexts)
{
    std::vector<std::string> logged;
    setLogSink([&](const String& message) { logged.push_back(message.utf8()); });
    auto entries = dictionary({{"german"_s, "24.12.2025"_s}, {"stamp"_s, "2025-12-24 10:30:00 +0100"_s},
        {"empty"_s, ""_s}, {"word"_s, "Weihnachten"_s}});

    auto german = dateForKey(*entries, *"german"_s);
    auto stamp = dateForKey(*entries, *"stamp"_s);
    auto missing = dateForKey(*entries, *"missing"_s);
    auto empty = dateForKey(*entries, *"empty"_s);
    auto word = dateForKey(*entries, *"word"_s);
    // All dates are read before this point, so the sink is gone before an assertion below can
    // leave the test early.
    setLogSink(nullptr);

    // A text without a time gives midnight in the default zone.
    EXPECT_TRUE(equalObjects(german, Date::dateWithYear(2025, 12, 24, 0, 0, 0, nullptr)));
    // The instant the offset fixes, shown in the default zone like every date read from a text.
    auto written = Date::dateWithYear(2025, 12, 24, 9, 30, 0, TimeZone::timeZoneForSecondsFromGMT(0).get());
    EXPECT_TRUE(equalObjects(stamp, written->dateWithTimeZone(nullptr)));
    for (const Ref<Date>& date : {german, stamp}) {
        ASSERT_TRUE(date);
        // The zone is checked separately because dates also compare as equal when only their
        // calendar fields agree.
        EXPECT_TRUE(equalObjects(Ref<TimeZone>(date->timeZone()), TimeZone::defaultTimeZone()));
    }
    EXPECT_EQ(missing, nullptr);
    EXPECT_EQ(empty, nullptr);
    EXPECT_EQ(word, nullptr);
    // Only the text that no format fits is logged; a missing or empty one gives nil silently.
    EXPECT_EQ(logged, std::vector<std::string> {"Still no success for 'Weihnachten'"});
}

TEST(SRDictionaryExtension, Base64DecodedData)
{
    auto entries = dictionary({{"text"_s, "aGVsbG8="_s}, {"number"_s, integer(5)}});
    EXPECT_TRUE(equalObjects(base64DecodedDataForKey(*entries, *"text"_s), Data::withString("hello")));
    // A value that is no text is not decoded and gives nil, like a missing key.
    EXPECT_EQ(base64DecodedDataForKey(*entries, *"number"_s), nullptr);
    EXPECT_EQ(base64DecodedDataForKey(*entries, *"missing"_s), nullptr);
}

TEST(SRDictionaryExtension, FreeNumberKey)
{
    struct Case {
        std::vector<long long> keys;
        long long expected;
    };
    // The results fit a search that starts at the count and goes up until a key is free. For the
    // keys 0 and 2 the count is 2, which is taken, so the answer is 3; for 5 and 6 it is 2, which
    // is free. Gaps below the count are not filled.
    const Case cases[] = {{{}, 0}, {{0, 1}, 2}, {{1}, 2}, {{0, 2}, 3}, {{5, 6}, 2}};
    for (const Case& c : cases) {
        auto entries = MutableDictionary::dictionary();
        for (long long key : c.keys)
            entries->setObjectForKey("x"_s.get(), *integer(key));
        EXPECT_TRUE(equalObjects(freeNumberKey(*entries), integer(c.expected))) << describe(entries.get());
    }
}

TEST(SRDictionaryExtension, AddingEntries)
{
    auto immutable = dictionary({{"a"_s, integer(1)}});
    auto added = dictionaryByAddingObject(*immutable, integer(2).get(), "b"_s.get());
    EXPECT_TRUE(equalObjects(added, dictionary({{"a"_s, integer(1)}, {"b"_s, integer(2)}})));
    // A nil object adds nothing, so the result equals the receiver.
    EXPECT_TRUE(equalObjects(dictionaryByAddingObject(*immutable, nullptr, "b"_s.get()), immutable));

    auto other = dictionary({{"a"_s, integer(9)}, {"c"_s, integer(3)}});
    // Entries already present win: "a" keeps 1 although the other dictionary has 9, and only "c"
    // is added.
    auto completed = dictionaryByAddingObjectsFromDictionary(*immutable, *other);
    EXPECT_NE(completed, immutable);
    EXPECT_TRUE(equalObjects(completed, dictionary({{"a"_s, integer(1)}, {"c"_s, integer(3)}})));
    EXPECT_EQ(immutable->count(), 1u);
    // With no new key to add, the receiver itself is expected back.
    EXPECT_EQ(dictionaryByAddingObjectsFromDictionary(*immutable, *dictionary({{"a"_s, integer(9)}})), immutable);

    auto mutableEntries = MutableDictionary::withDictionary(*immutable);
    // A mutable receiver is filled in place and returned, so callers that hold it see the new
    // entries.
    EXPECT_EQ(dictionaryByAddingObjectsFromDictionary(*mutableEntries, *other), mutableEntries);
    EXPECT_TRUE(equalObjects(mutableEntries, completed));
}

TEST(SRDictionaryExtension, RemovingAndExchangingEntries)
{
    auto entries = dictionary({{"a"_s, integer(1)}, {"b"_s, integer(2)}, {"c"_s, integer(1)}});
    EXPECT_EQ(dictionaryAfterRemovingValuesForKeys(*entries, *Array::array()), entries);
    EXPECT_TRUE(equalObjects(dictionaryAfterRemovingValuesForKeys(*entries, *letters("ax")),
        dictionary({{"b"_s, integer(2)}, {"c"_s, integer(1)}})));
    // The value 1 stands under both "a" and "c" but can be a key only once, so one entry is lost;
    // here "c" remains.
    EXPECT_TRUE(equalObjects(dictionaryAfterExchangingKeysAndValues(*entries),
        dictionary({{integer(1), "c"_s}, {integer(2), "b"_s}})));

    auto mutableEntries = MutableDictionary::withDictionary(*entries);
    // A value is stored under its key, a nil value removes the key, and a nil key is ignored.
    // Together with the removal of "b", this leaves "c" and "d"; the unknown "x" does no harm.
    takeValueForKey(*mutableEntries, integer(5).get(), "d"_s.get());
    takeValueForKey(*mutableEntries, nullptr, "a"_s.get());
    takeValueForKey(*mutableEntries, integer(6).get(), nullptr);
    removeValuesForKeys(*mutableEntries, *letters("bx"));
    EXPECT_TRUE(equalObjects(mutableEntries, dictionary({{"c"_s, integer(1)}, {"d"_s, integer(5)}})));
}

TEST(SRDictionaryExtension, FlatDictionaryFromXML)
{
    struct Case {
        const char* xml;
        Ref<Dictionary> expected;
    };
    // The XML declaration gives no entry, and a text without elements gives an empty dictionary
    // rather than nil.
    const Case cases[] = {
        {"<?xml version=\"1.0\"?>\n<name>Anna</name><city>Bonn</city>", dictionary({{"name"_s, "Anna"_s}, {"city"_s, "Bonn"_s}})},
        // Attributes are ignored, nested elements stay raw text, empty contents are left out.
        {"<a kind=\"x\">1</a><b><c>2</c></b><d></d>", dictionary({{"a"_s, "1"_s}, {"b"_s, "<c>2</c>"_s}})},
        // A later element of the same name wins; an unterminated one ends the reading.
        {"<a>1</a><a>2</a><b>3", dictionary({{"a"_s, "2"_s}})},
        {"no markup at all", Dictionary::dictionary()},
    };
    for (const auto& test : cases)
        EXPECT_TRUE(equalObjects(dictionaryFromXML(*String::withUTF8(test.xml)), test.expected)) << test.xml;
}

TEST(NSObjectExtension, PerformSelectorWithObjects)
{
    auto receiver = make<CETAppender>();
    auto joined = performSelector(*receiver, Selector("join:with:"), *array({"ab"_s, "cd"_s}));
    EXPECT_TRUE(equalObjects(joined, "abcd"_s));
    // The array must hold one object for each argument of the selector; one object for two
    // arguments raises.
    EXPECT_THROW(performSelector(*receiver, Selector("join:with:"), *array({"ab"_s})), InvalidArgumentException);
    // Here the number of objects fits the single colon, so the unknown name alone causes the
    // exception, which is of another type.
    EXPECT_THROW(performSelector(*receiver, Selector("unknownOperation:"), *array({"ab"_s})), UnrecognizedSelectorException);
}
