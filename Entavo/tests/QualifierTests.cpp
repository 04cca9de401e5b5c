/*
 * Exercises qualifiers in memory, the factory functions that build them, and the functions that
 * generate them from entities, objects and relationships. Rows are dictionaries: a keyed qualifier
 * fetches the row's value and sends it the operator as a selector, with its own value or the value
 * of a second key as the argument. Factories may answer a simpler class than the one they are
 * called on, or null, so tests cast the result before they look into it. Generation depends on a
 * prepared model: the primary key, the joins or the flattened definition must be set first, as
 * they decide which qualifier results.
 */
#include "QualifierTestSupport.h"

#include "Entavo/Identities/OVObjectID.h"
#include "Entavo/Model/OVJoin.h"
#include "Entavo/Qualifiers/OVComparisonMethods.h"
#include "Entavo/Qualifiers/OVIntermediateQualifier.h"
#include "Entavo/Qualifiers/OVQualifierGeneration.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Runtime/Exception.h"
#include "Platform/Core/Values/Null.h"

#include <gtest/gtest.h>

namespace {

const Selector isEqualToOperator("isEqualTo:");
const Selector isNotEqualToOperator("isNotEqualTo:");

// Sends the operator by name at run time, the same way a qualifier does. The method must answer a
// Number, because the result of the cast is dereferenced unchecked.
bool sendComparison(Object& receiver, const char* selector, Object* argument)
{
    return as<Number>(receiver.perform(Selector(selector), {Ref<Object>(argument)}))->boolValue();
}

TEST(QualifierComparisonMethods, AnswerByNameForEveryKindOfValue)
{
    struct Case {
        Ref<Object> receiver;
        const char* selector;
        Ref<Object> argument;
        bool expected;
    };
    auto list = Array::withObjects({"a"_s, integer(2)});
    // Numbers compare by value across integer and real: 2 is less than 2.7, so the real is not
    // truncated to 2. 3000000000 lies above the 32-bit limit 2147483647 and would turn negative if
    // it were narrowed. Operands of unfitting kinds answer false instead of raising, as with "a"
    // doesContain: "a", where the receiver is no list, or 5 isLikeString: "5", where it is no
    // text.
    const Case cases[] {
        {integer(2), "isEqualTo:", real(2.0), true},
        {integer(2), "isEqualTo:", real(2.7), false},
        {integer(2), "isLessThan:", real(2.7), true},
        {integer(3000000000LL), "isGreaterThan:", integer(2147483647), true},
        {integer(3), "isLessThanOrEqualTo:", integer(3), true},
        {integer(3), "isGreaterThanOrEqualTo:", integer(4), false},
        {integer(3), "isNotEqualTo:", integer(3), false},
        {"abc"_s, "isLessThan:", "abd"_s, true},
        {"abc"_s, "isGreaterThan:", integer(1), false},
        {"abc"_s, "isNotEqualTo:", integer(1), true},
        {list, "doesContain:", integer(2), true},
        {list, "doesContain:", "b"_s, false},
        {"a"_s, "doesContain:", "a"_s, false},
        {"a"_s, "containedIn:", list, true},
        {"a"_s, "containedIn:", "a"_s, false},
        {"Bremen"_s, "isLikeString:", "*men"_s, true},
        {"BREMEN"_s, "isLikeString:", "*men"_s, false},
        {"BREMEN"_s, "isCaseInsensitiveLikeString:", "*men"_s, true},
        {integer(5), "isLikeString:", "5"_s, false},
        {"Bremen"_s, "isLike:", "*men"_s, true},
        {"BREMEN"_s, "isLike:", "*men"_s, false},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(std::string(test.selector) + " " + descriptionOf(test.receiver.get())->utf8());
        EXPECT_EQ(sendComparison(*test.receiver, test.selector, test.argument.get()), test.expected);
    }
}

TEST(QualifierComparisonMethods, MatchLikePatterns)
{
    struct Case {
        const char* value;
        const char* pattern;
        bool expected;
    };
    // Stars count at the two ends only: a leading one asks for a suffix, a trailing one for a
    // prefix, both for a substring. A pattern without stars is a substring search too, so "Homb"
    // is found in "Bad Homburg". "Ho*mburg" is reduced to "Homburg", which "Hoxmburg" does not
    // contain. When no text is left to look for, as with "**" or "", the answer is false, not a
    // match on everything.
    const Case cases[] {
        {"Homburg", "*burg", true}, {"Homburger", "*burg", false},
        {"Homburg", "Hom*", true}, {"Bad Homburg", "Hom*", false},
        {"Bad Homburg", "*Hom*", true}, {"Bad Homburg", "Homb", true}, {"Bad Homburg", "homb", false},
        // A star inside the pattern is dropped, it is no wildcard.
        {"Homburg", "Ho*mburg", true}, {"Hoxmburg", "Ho*mburg", false},
        {"anything", "**", false}, {"anything", "", false},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(std::string(test.value) + " like " + test.pattern);
        EXPECT_EQ(isLikeString(*text(test.value), text(test.pattern).get()), test.expected);
    }
}

TEST(KeyValueQualifier, EvaluatesNilCaseAndInversionRules)
{
    // objectValue is what the row holds under the key, value is what the qualifier compares it
    // with; either may be null.
    struct Case {
        Selector selector;
        Ref<Object> value;
        bool casesensitive;
        bool invert;
        Ref<Object> objectValue;
        bool expected;
    };
    // Inversion does not apply where nil is involved. With a nil qualifier value the inverted test
    // still means "is nil": true for a missing value, false for "x". With the value "Smith" and
    // nothing in the row the inverted test is false, much as a comparison with NULL in SQL selects
    // no row even under NOT. Between two real values it does invert: 5 less than 3 is false, hence
    // true. Case sensitivity reaches both equality and like.
    const Case cases[] {
        {isEqualToOperator, nullptr, true, false, nullptr, true},
        {isEqualToOperator, nullptr, true, true, nullptr, true},
        {isEqualToOperator, nullptr, true, true, "x"_s, false},
        {isEqualToOperator, "Smith"_s, true, true, "Jones"_s, true},
        {isEqualToOperator, "Smith"_s, true, true, nullptr, false},
        {isEqualToOperator, "Smith"_s, false, false, "SMITH"_s, true},
        {isEqualToOperator, "Smith"_s, true, false, "SMITH"_s, false},
        {isNotEqualToOperator, nullptr, true, false, "x"_s, true},
        {isNotEqualToOperator, nullptr, true, false, nullptr, false},
        {Selector("isLike:"), "sm*"_s, false, false, "SMITH"_s, true},
        {Selector("isLike:"), "sm*"_s, true, false, "SMITH"_s, false},
        {Selector("isLessThan:"), integer(3), true, true, integer(5), true},
        {Selector("isLessThan:"), integer(3), true, true, nullptr, false},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.selector.name() + " " + (test.value ? descriptionOf(test.value.get())->utf8() : "nil"));
        OVKeyValueQualifier qualifier("name"_s, test.selector, test.value, test.casesensitive, test.invert);
        // A null objectValue leaves the key out of the row altogether, so these cases test a
        // missing entry and not a stored Null object.
        auto row = test.objectValue ? Dictionary::withEntries({{"name"_s, test.objectValue}}) : Dictionary::dictionary();
        EXPECT_EQ(qualifier.evaluateWithObject(row.get()), test.expected);
    }
}

// "like" between two keys goes by name to the left value, as every operator of a key comparison.
TEST(KeyComparisonQualifier, LikeBetweenTwoKeysMatchesInMemory)
{
    // Both operands come from the row: the value under "city" receives isLike: with the value
    // under "pattern" as its argument. The wildcard rules are therefore applied to data and not to
    // a constant of the qualifier.
    OVKeyComparisonQualifier qualifier("city"_s, Selector("isLike:"), "pattern"_s);
    EXPECT_TRUE(qualifier.evaluateWithObject(Dictionary::withEntries({{"city"_s, "Bremen"_s}, {"pattern"_s, "*men"_s}}).get()));
    EXPECT_FALSE(qualifier.evaluateWithObject(Dictionary::withEntries({{"city"_s, "Berlin"_s}, {"pattern"_s, "*men"_s}}).get()));
}

TEST(KeyValueQualifier, AnOperatorTheValueDoesNotImplementIsRaised)
{
    // The row has to hold a value here, since that value is the receiver that fails to recognise
    // the selector. The exception passes through evaluateWithObject and is not turned into false.
    OVKeyValueQualifier qualifier("name"_s, Selector("isFancierThan:"), "x"_s);
    auto row = Dictionary::withEntries({{"name"_s, "y"_s}});
    EXPECT_THROW(qualifier.evaluateWithObject(row.get()), UnrecognizedSelectorException);
}

TEST(QualifierNormalisation, InAndNotInForms)
{
    EXPECT_TRUE(as<OVKeyIsNullQualifier>(OVInQualifier::qualifierWithKey(*text("k"), Array::withObjects({Ref<Object>(Null::null())}))));
    EXPECT_TRUE(as<OVKeyIsNullQualifier>(OVNotInQualifier::qualifierWithKey(*text("k"), Array::withObjects({Ref<Object>(Null::null())}))));
    // A list with one value needs no list form: not in (5) becomes a plain "not equal to 5".
    auto single = as<OVKeyValueQualifier>(OVNotInQualifier::qualifierWithKey(*text("k"), Array::withObjects({integer(5)})));
    ASSERT_TRUE(single);
    EXPECT_TRUE(single->hasSelector(isNotEqualToOperator));
    // An empty exclusion list excludes nothing, so the factory answers null, meaning no condition.
    // The opposite form below must not do that: nothing is a member of an empty list, and a null
    // there would let all rows through.
    EXPECT_FALSE(OVNotInQualifier::qualifierWithKey(*text("k"), Array::array()));

    Ref<OVQualifier> none = OVInQualifier::qualifierWithKey(*text("k"), Array::array());
    EXPECT_TRUE(none->isNoResultQualifier());
    EXPECT_FALSE(none->evaluateWithObject(Dictionary::withEntries({{"k"_s, integer(1)}}).get()));

    Ref<OVQualifier> notIn = OVNotInQualifier::qualifierWithKey(*text("number"), Array::withObjects({integer(1), integer(2)}));
    ASSERT_TRUE(as<OVNotInQualifier>(notIn));
    // A not-in qualifier also passes the cast to OVInQualifier. Code that tells the two apart has
    // to ask for OVNotInQualifier first, or it will treat an exclusion as a selection.
    EXPECT_FALSE(as<OVInQualifier>(notIn)->allowKeyValueReplacement());
    std::vector<Ref<Object>> rows;
    // The rows hold reals while the list holds integers, so membership has to be decided by
    // numeric value: 1.0 and 2.0 count as listed and drop out, 3.0 and 4.0 stay.
    for (int number = 1; number <= 4; ++number)
        rows.push_back(Dictionary::withEntries({{"number"_s, real(number)}}));
    EXPECT_EQ(matchingNumbers(*notIn, rows), (std::set<int> {3, 4}));
}

TEST(QualifierNormalisation, AndOrFlattenAndCollapse)
{
    auto a = OVKeyIsNullQualifier::qualifierWithKey(*text("a"));
    auto b = OVKeyIsNullQualifier::qualifierWithKey(*text("b"));
    auto c = OVKeyIsNotNullQualifier::qualifierWithKey(*text("c.d"));

    // No members give null, and a single member is handed back itself, the same object without a
    // wrapper. Callers can therefore not rely on getting an and-qualifier.
    EXPECT_FALSE(OVAndQualifier::qualifierWithQualifierArray(*Array::array()));
    EXPECT_EQ(OVAndQualifier::qualifierWithQualifierArray(*Array::withObjects({a})).get(), a.get());

    // The nested and is dissolved into the outer one: its two members plus c make three, not two.
    // The path key "c.d" is the one that makes the whole qualifier complex, as "a" and "b" are
    // plain keys.
    Ref<OVQualifier> inner = OVAndQualifier::qualifierWithQualifierArray(*Array::withObjects({a, b}));
    auto outer = as<OVAndQualifier>(OVAndQualifier::qualifierWithQualifierArray(*Array::withObjects({inner, c})));
    ASSERT_TRUE(outer);
    EXPECT_EQ(outer->qualifiers()->count(), 3u);
    EXPECT_TRUE(outer->isComplexKeyQualifier());

    // Null-or-zero is made up of two alternatives, which the surrounding or takes over one by one:
    // two plus b gives three members.
    auto nullOrZero = OVKeyIsNullOrZeroQualifier::qualifierWithKey(*text("a"));
    auto either = as<OVOrQualifier>(OVOrQualifier::qualifierWithQualifierArray(*Array::withObjects({nullOrZero, b})));
    ASSERT_TRUE(either);
    EXPECT_EQ(either->qualifiers()->count(), 3u);
    EXPECT_TRUE(nullOrZero->evaluateWithObject(Dictionary::withEntries({{"a"_s, real(0)}}).get()));
    // 0.5 would become 0 if the number were read as an integer, and would then wrongly match.
    EXPECT_FALSE(nullOrZero->evaluateWithObject(Dictionary::withEntries({{"a"_s, real(0.5)}}).get()));

    Ref<OVQualifier> neverTrue = OVInQualifier::qualifierWithKey(*text("k"), Array::array());
    // One member that cannot match makes the whole and hopeless, whereas an or can still succeed
    // through its other member.
    EXPECT_TRUE(OVAndQualifier::qualifierWithQualifierArray(*Array::withObjects({a, neverTrue}))->isNoResultQualifier());
    EXPECT_FALSE(OVOrQualifier::qualifierWithQualifierArray(*Array::withObjects({a, neverTrue}))->isNoResultQualifier());
}

TEST(QualifierNormalisation, KeyValueWithNilIsANullTest)
{
    // The inversion flag is set here and still the result is a plain null test. This agrees with
    // evaluation, where an inverted comparison with nil is true for a missing value. "Not equal to
    // nil" keeps its key-value form.
    EXPECT_TRUE(as<OVKeyIsNullQualifier>(OVKeyValueQualifier::qualifierWithKey(*text("k"), isEqualToOperator, nullptr, false, true)));
    EXPECT_TRUE(as<OVKeyValueQualifier>(OVKeyValueQualifier::qualifierWithKey(*text("k"), isNotEqualToOperator, nullptr)));
}

TEST(QualifierEvaluation, NotFalseSQLAndFilteredLists)
{
    QualifierFixtureModel model;
    auto key = storedAttribute("id");
    model.invoice->setPrimaryKeyAttribute(key.get());
    // The false qualifier is a condition on the primary key, so the entity needs that key first;
    // for the customer entity, which has none set, the factory answers null.
    auto isFalse = OVFalseQualifier::qualifierForEntity(*model.invoice);
    ASSERT_TRUE(isFalse);
    EXPECT_EQ(isFalse->key()->utf8(), "id");
    EXPECT_FALSE(OVFalseQualifier::qualifierForEntity(*model.customer));

    auto withKey = Dictionary::withEntries({{"id"_s, integer(7)}});
    EXPECT_FALSE(isFalse->evaluateWithObject(withKey.get()));
    // Negation simply reverses the in-memory answer, so the row with a key now matches.
    EXPECT_TRUE(OVNotQualifier::qualifierWithQualifier(isFalse)->evaluateWithObject(withKey.get()));
    // SQL text is not interpreted in memory. Even a condition that a database would find true,
    // such as 1 = 1, evaluates to false.
    EXPECT_FALSE(OVSQLQualifier::qualifierWithSQL(*text("1 = 1"))->evaluateWithObject(withKey.get()));

    auto rows = Array::withObjects({withKey, Dictionary::dictionary()});
    // Without a qualifier the very same array comes back, not a copy, so changing the result would
    // change the input as well.
    EXPECT_EQ(filteredArrayUsingQualifier(rows, nullptr).get(), rows.get());
    Ref<Array> kept = filteredArrayUsingQualifier(rows, isFalse.get());
    ASSERT_EQ(kept->count(), 1u);
    // The row without an id is the one kept: in memory the false qualifier rejects objects that
    // have a primary key value and accepts those that lack one. The elements are passed on by
    // identity.
    EXPECT_EQ(kept->objectAtIndex(0), rows->objectAtIndex(1));
}

TEST(QualifierGeneration, SelectsObjectsByPrimaryKey)
{
    QualifierFixtureModel model;
    auto stored = Dictionary::withEntries({{"id"_s, integer(7)}});
    auto unsaved = Dictionary::dictionary();
    // Without a primary key attribute there is nothing to select by, and the answer is null.
    EXPECT_FALSE(qualifierForObject(*model.invoice, stored.get()));

    auto key = storedAttribute("id");
    model.invoice->setPrimaryKeyAttribute(key.get());
    EXPECT_EQ(qualifierForObject(*model.invoice, stored.get())->description()->utf8(), "id = 7");
    // An object without a key value yields the false qualifier instead of null. Null would be
    // taken as "no restriction" by filteredArrayUsingQualifier and let everything through.
    EXPECT_TRUE(as<OVFalseQualifier>(qualifierForObject(*model.invoice, unsaved.get())));

    auto several = Dictionary::withEntries({{"id"_s, integer(9)}});
    // The number of objects decides the form: two keys give an IN list, one gives a plain
    // equation, none gives a qualifier without results.
    EXPECT_EQ(qualifierForObjects(*model.invoice, *Array::withObjects({stored, several}))->description()->utf8(), "id IN (7, 9)");
    EXPECT_EQ(qualifierForObjects(*model.invoice, *Array::withObjects({stored}))->description()->utf8(), "id = 7");
    EXPECT_TRUE(qualifierForObjects(*model.invoice, *Array::array())->isNoResultQualifier());

    // The identifier 0x80000001 is 2147483649 unsigned, but the qualifier must carry it as the
    // signed 32-bit number -2147483647. Widening it without the cast would give a different key
    // value.
    auto id = OVObjectID::objectIDWithIdentifier(3, 0x80000001u);
    auto byID = as<OVKeyValueQualifier>(qualifierForObjectID(*model.invoice, id.get()));
    ASSERT_TRUE(byID);
    EXPECT_EQ(as<Number>(byID->value())->longLongValue(), static_cast<int32_t>(0x80000001u));
    EXPECT_FALSE(qualifierForObjectID(*model.invoice, nullptr));
}

TEST(QualifierGeneration, PrefixesTheKeysOfKeyedQualifiers)
{
    auto list = Array::withObjects({OVKeyIsNullQualifier::qualifierWithKey(*text("name")),
        OVInQualifier::qualifierWithKey(*text("id"), Array::withObjects({integer(1), integer(2)})),
        OVSQLQualifier::qualifierWithSQL(*text("1 = 0"))});
    // The qualifiers are changed in place, so other holders of the same objects see the new keys
    // too. The SQL qualifier has no key and keeps its text.
    qualifiersPrefixedWithKey(*list, *text("customer"));
    EXPECT_EQ(descriptionOf(list->objectAtIndex(0))->utf8(), "customer.name IS NULL");
    EXPECT_EQ(descriptionOf(list->objectAtIndex(1))->utf8(), "customer.id IN (1, 2)");
    EXPECT_EQ(descriptionOf(list->objectAtIndex(2))->utf8(), "1 = 0");
}

TEST(QualifierGeneration, DestinationOfARelationship)
{
    auto order = entityNamed("Order");
    auto customer = entityNamed("Customer");
    auto customerID = storedAttribute("customerID");
    auto branchID = storedAttribute("branchID");
    order->addAttribute(customerID.get());
    order->addAttribute(branchID.get());
    auto id = storedAttribute("id");
    auto branch = storedAttribute("branch");
    customer->addAttribute(id.get());
    customer->addAttribute(branch.get());
    auto toCustomer = make<OVRelationship>();
    toCustomer->setName(text("customer").get());
    toCustomer->addJoin(OVJoin::joinWithSourceAttribute(customerID.get(), id.get()).get());
    order->addRelationship(toCustomer.get());

    auto owner = Dictionary::withEntries({{"customerID"_s, integer(5)}, {"branchID"_s, integer(2)}});
    // The owner's value for the source attribute is compared with the destination attribute:
    // customerID 5 becomes "id = 5". A further join adds its own condition, in the order of the
    // joins.
    EXPECT_EQ(destinationQualifierForObject(*toCustomer, owner.get())->description()->utf8(), "id = 5");
    toCustomer->addJoin(OVJoin::joinWithSourceAttribute(branchID.get(), branch.get()).get());
    EXPECT_EQ(destinationQualifierForObject(*toCustomer, owner.get())->description()->utf8(), "id = 5 AND branch = 2");
    auto withoutBranch = Dictionary::withEntries({{"customerID"_s, integer(5)}, {"branchID"_s, Ref<Object>(Null::null())}});
    // One null among the source values is enough to answer null, although customerID is still 5.
    // Using the remaining join alone would select objects that do not belong to the owner.
    EXPECT_FALSE(destinationQualifierForObject(*toCustomer, withoutBranch.get()));
    EXPECT_FALSE(destinationQualifierForObject(*make<OVRelationship>(), owner.get()));

    auto flattened = make<OVRelationship>();
    flattened->setName(text("customerTags").get());
    // The relationship has to belong to an entity before its definition is set, because the path
    // is resolved from there. Customer has no "tags" here; the definition still counts as
    // flattened.
    order->addRelationship(flattened.get());
    flattened->setDefinition(*text("customer.tags"));
    ASSERT_TRUE(flattened->isFlattened());
    auto intermediate = as<OVIntermediateQualifier>(destinationQualifierForObject(*flattened, owner.get()));
    ASSERT_TRUE(intermediate);
    EXPECT_EQ(intermediate->owner().get(), owner.get());
    // The intermediate qualifier answers keys from its owner, here both source attributes of the
    // first step.
    EXPECT_TRUE(isEqual(intermediate->valueForKey(*text("customerID")), integer(5)));
    EXPECT_TRUE(isEqual(intermediate->valueForKey(*text("branchID")), integer(2)));

    // In memory an intermediate qualifier is skipped by and- and or-qualifiers.
    auto onlyIntermediate = Array::withObjects({intermediate});
    // The members are added directly because the factory would hand back a single member itself,
    // without the and or or under test. With its only member skipped, the and is true and the or
    // false, as for empty lists.
    auto andOfIt = make<OVAndQualifier>();
    andOfIt->qualifiers()->addObjectsFromArray(*onlyIntermediate);
    auto orOfIt = make<OVOrQualifier>();
    orOfIt->qualifiers()->addObjectsFromArray(*onlyIntermediate);
    EXPECT_TRUE(andOfIt->evaluateWithObject(owner.get()));
    EXPECT_FALSE(orOfIt->evaluateWithObject(owner.get()));
}

TEST(KeyArrayQualifier, ComparesRelatedObjectsByObjectID)
{
    // Builds a new dictionary on each call, so the wanted objects are not the ones in "items" and
    // comparing pointers would find no match.
    auto related = [](int id) { return Dictionary::withEntries({{"objectID"_s, integer(id)}}); };
    auto owner = Dictionary::withEntries({{"items"_s, Array::withObjects({related(1), related(2)})}});
    struct Case {
        bool all;
        std::vector<int> wanted;
        bool expected;
    };
    // With all set, each wanted object must be related: 3 is missing from items 1 and 2, so {1, 3}
    // fails. Without it one hit suffices, and the 1 makes the same list succeed.
    const Case cases[] {
        {true, {1, 2}, true}, {true, {1, 3}, false}, {false, {1, 3}, true}, {false, {3, 4}, false},
    };
    for (const Case& test : cases) {
        Array::Elements wanted;
        for (int id : test.wanted)
            wanted.push_back(related(id));
        auto qualifier = OVKeyArrayQualifier::qualifierWithKey(*text("items"), test.all, Array::withElements(wanted));
        ASSERT_TRUE(qualifier);
        EXPECT_EQ(qualifier->evaluateWithObject(owner.get()), test.expected);
    }
    // An empty or missing list gives no qualifier at all, so callers have to check for null before
    // evaluating.
    EXPECT_FALSE(OVKeyArrayQualifier::qualifierWithKey(*text("items"), true, Array::array()));
    EXPECT_FALSE(OVKeyArrayQualifier::qualifierWithKey(*text("items"), true, nullptr));
}

} // namespace
