/*
 * Checks how null, arrays and dictionaries answer valueForKey in their own ways. Null answers nil,
 * an array maps the key over its elements, and a dictionary also understands format suffixes and
 * dotted paths. Small element classes stand in for the cases that matter: a registered accessor,
 * an operation of the same name, an objectForKey: method, and a class that key paths may enter.
 * The array tests call the free function valueForKey and also perform its selectors, so both
 * entrances must agree.
 */
#include "Baserik/Collections/SRArrayAccess.h"
#include "Baserik/Collections/SRNull.h"
#include "Baserik/Formatters/FBFormatter.h"
#include "Baserik/tests/ObjectAssertions.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Values/Null.h"
#include "Platform/Core/Values/Number.h"
#include "ValueTestSupport.h"

#include <gtest/gtest.h>

namespace {

// An element whose "amount" is a registered key accessor.
class KVTAccessorElement : public Object {
    OBJECT_CLASS(KVTAccessorElement)
public:
    explicit KVTAccessorElement(int amount = 0) : amount_(amount) {}
    Ref<Number> amount() const { return Number::numberWithInt(amount_); }

private:
    int amount_;
};

// An element with an operation named "amount": a key must never call it.
class KVTOperationElement : public Object {
    OBJECT_CLASS(KVTOperationElement)
public:
    // Counts calls over all instances; the test sets it to zero first and expects it to stay
    // there.
    static inline int calls = 0;
    Ref<Number> amount()
    {
        ++calls;
        return Number::numberWithInt(99);
    }
};

// An element that answers objectForKey: itself.
class KVTLookupElement : public Object {
    OBJECT_CLASS(KVTLookupElement)
public:
    // Upper case makes the answer differ from the key, so "NAME" for "name" shows that the value
    // came from this method.
    Ref<String> objectForKey(const String& key) const { return key.uppercaseString(); }
};

// Stands for an enterprise object: key paths continue into classes named "OVObject...".
class OVObjectKVTDouble : public Object {
    OBJECT_CLASS(OVObjectKVTDouble)
public:
    Ref<String> name() const { return "from object"_s; }
};

class KVTBracketFormatter : public FBFormatter {
    OBJECT_CLASS(KVTBracketFormatter)
public:
    // The brackets show in the result that the formatter ran: 12.5 becomes "[12.5]".
    Ref<String> stringForObjectValue(Object* value) override { return String::format("[%@]", value); }
};

} // namespace

DEFINE_CLASS(KVTAccessorElement, Object, c.keyAccessor("amount", &KVTAccessorElement::amount););
DEFINE_CLASS(KVTOperationElement, Object, c.method("amount", &KVTOperationElement::amount););
DEFINE_CLASS(KVTLookupElement, Object, c.method("objectForKey:", &KVTLookupElement::objectForKey););
DEFINE_CLASS(OVObjectKVTDouble, Object, c.keyAccessor("name", &OVObjectKVTDouble::name););
DEFINE_CLASS(KVTBracketFormatter, FBFormatter);

TEST(NullValueForKey, AnswersNilForEveryKey)
{
    // The list mixes plain keys with a dotted path, a format suffix, an "@" at the start and the
    // empty key, since none of these may be parsed or raise on null.
    for (const char* key : {"name", "count", "description", "a.b", "amount@moneyString", "@count", ""})
        EXPECT_EQ(Null::null()->valueForKey(*String::withUTF8(key)), nullptr) << key;
    EXPECT_EQ(SRNull::null(), Null::null());
    EXPECT_EQ(SRNull::stringRep()->utf8(), "<SRNull>");
}

TEST(ArrayValueForKey, MissingValuesBecomeNullOrAreLeftOut)
{
    // The second element lacks the key and the third is null itself. Both give null in the plain
    // mapping, so positions still match the elements; with ignoreNulls both drop out and four
    // elements give two values.
    auto elements = array({dictionary({{"name"_s, "A"_s}}), dictionary({{"other"_s, "B"_s}}), null(),
        dictionary({{"name"_s, "D"_s}})});
    auto key = "name"_s;

    EXPECT_TRUE(equalObjects(elements->valueForKey(*key), array({"A"_s, null(), null(), "D"_s})));
    EXPECT_TRUE(equalObjects(valueForKey(*elements, *key, false, true), array({"A"_s, "D"_s})));
    auto performed = elements->perform(Selector("valueForKey:allowArray:ignoreNulls:"),
        {key, Number::numberWithBool(false), Number::numberWithBool(true)});
    EXPECT_TRUE(equalObjects(performed, array({"A"_s, "D"_s})));
    // The performed selector hands back an array that can be changed, not just one with equal
    // contents.
    EXPECT_TRUE(as<MutableArray>(performed));
}

TEST(ArrayValueForKey, AllowArrayFlattensOneLevel)
{
    // This array sits two levels deep under "items", so it can show that flattening stops after
    // one level: 3 and 4 must stay together in it.
    auto inner = array({number(3), number(4)});
    auto elements = array({dictionary({{"items"_s, array({number(1), number(2)})}}),
        dictionary({{"items"_s, array({inner})}}), dictionary({})});
    auto key = "items"_s;

    struct Case {
        bool allowArray;
        bool ignoreNulls;
        Ref<Array> expected;
    };
    // With allowArray the values (1, 2) and (inner) are spliced into the result, which gives 1, 2,
    // inner and then null for the empty dictionary. Without it the result has one value for each
    // element.
    const Case cases[] = {
        {false, false, array({array({number(1), number(2)}), array({inner}), null()})},
        {true, false, array({number(1), number(2), inner, null()})},
        {true, true, array({number(1), number(2), inner})},
    };
    for (const Case& c : cases) {
        EXPECT_TRUE(equalObjects(valueForKey(*elements, *key, c.allowArray, c.ignoreNulls), c.expected))
            << "allowArray " << c.allowArray << " ignoreNulls " << c.ignoreNulls;
    }
    // The selector without ignoreNulls behaves as if it were false, so the null of the last
    // element stays, as in the second row.
    auto performed = elements->perform(Selector("valueForKey:allowArray:"), {key, Number::numberWithBool(true)});
    EXPECT_TRUE(equalObjects(performed, cases[1].expected));
}

TEST(ArrayValueForKey, KeysReachOnlyRegisteredKeyAccessors)
{
    auto amounts = array({make<KVTAccessorElement>(7), array({dictionary({{"amount"_s, number(1)}}), null()})});
    EXPECT_TRUE(equalObjects(amounts->valueForKey(*"amount"_s), array({number(7), array({number(1), null()})})))
        << "a nested array maps the key over its own elements";

    // "count" is an accessor of the inner arrays themselves, so they answer 2 and 0 and do not map
    // the key over their numbers.
    auto counts = array({array({number(1), number(2)}), array({})});
    EXPECT_TRUE(equalObjects(counts->valueForKey(*"count"_s), array({number(2), number(0)})));

    auto lookups = array({make<KVTLookupElement>()});
    EXPECT_TRUE(equalObjects(lookups->valueForKey(*"name"_s), array({"NAME"_s})));

    KVTOperationElement::calls = 0;
    auto operations = array({make<KVTOperationElement>()});
    EXPECT_THROW(operations->valueForKey(*"amount"_s), UndefinedKeyException);
    // The search for a matching element answers null where the mapping raises. The operation would
    // return 99, so a match would betray that it had been called.
    EXPECT_EQ(objectWithStringValue(*operations, *"99"_s, *"amount"_s), nullptr);
    EXPECT_EQ(KVTOperationElement::calls, 0);
}

class DictionaryValueForKey : public ::testing::Test {
protected:
    // Runs once before the tests of this suite, because the suffix "@kvtBracketString" is looked
    // up by the name registered here.
    static void SetUpTestSuite() { FBFormatter::registerFormatter(*"kvtBracketString"_s, make<KVTBracketFormatter>()); }
};

TEST_F(DictionaryValueForKey, FormatSuffixesAndKeyPaths)
{
    // A mutable dictionary in the middle of "m.x.y" shows that a path passes through it as through
    // a plain one.
    auto nested = MutableDictionary::dictionary();
    nested->setObjectForKey(dictionary({{"y"_s, "deep"_s}}).get(), "x");
    auto entries = dictionary({
        {"amount"_s, number(12.5)},
        {"e@mail"_s, "at-sign key"_s},
        {"a"_s, dictionary({{"b"_s, "inner"_s}})},
        {"a.b"_s, "literal a.b"_s},
        {"n"_s, number(5)},
        {"n.b"_s, "literal n.b"_s},
        {"m"_s, nested},
        {"acc"_s, make<KVTAccessorElement>(7)},
        {"acc.amount"_s, "literal acc.amount"_s},
        {"ov"_s, make<OVObjectKVTDouble>()},
    });

    struct Case {
        const char* key;
        Ref<Object> expected;
    };
    // Paths and literal keys compete here. "a.b" enters the dictionary under "a" and gives "inner"
    // although a literal "a.b" exists, while "n.b" and "acc.amount" fall back to the literal
    // entries because a number and a KVTAccessorElement are not entered. "e@mail" is found as a
    // whole key, but an unknown format suffix gives nil. In the last row the path is resolved
    // first and its value is then formatted.
    const Case cases[] = {
        {"amount", number(12.5)},
        {"amount@kvtBracketString", "[12.5]"_s},
        {"amount@unknownString", nullptr},
        {"e@mail", "at-sign key"_s},
        {"a.b", "inner"_s},
        {"n.b", "literal n.b"_s},
        {"m.x.y", "deep"_s},
        {"acc.amount", "literal acc.amount"_s},
        {"ov.name", "from object"_s},
        {"missing.b", nullptr},
        {"a.b@kvtBracketString", "[inner]"_s},
    };
    for (const Case& c : cases)
        EXPECT_TRUE(equalObjects(entries->valueForKey(*String::withUTF8(c.key)), c.expected)) << c.key;
}
