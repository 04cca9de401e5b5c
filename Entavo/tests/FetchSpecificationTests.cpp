/*
 * Checks what a fetch specification derives from its settings: the fetch limit, the qualifier with
 * its primary key confinement, the widened range around a number key, and the verdict on a single
 * object. Limit and confinement depend on user defaults shared by the whole process, so those
 * tests run in a fixture that clears them afterwards. The expansion tests read the derived
 * qualifier back piece by piece. The evaluation test builds a small entity tree and compares plain
 * specifications with their union.
 */
#include "Entavo/Fetching/OVFetchSpecification.h"

#include "Entavo/tests/ArchiveTestSupport.h"
#include "Entavo/Qualifiers/OVQualifier.h"
#include "Entavo/tests/QualifierTestSupport.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Defaults/UserDefaults.h"
#include "Platform/Core/Values/Number.h"

#include <gtest/gtest.h>

namespace {

// Builds a specification for "Person" without a detail key; the flag lets a test forbid expansion
// even where the qualifier would allow it.
Ref<OVFetchSpecification> fetch(Ref<OVQualifier> qualifier, bool expandable = true)
{
    return OVFetchSpecification::fetchSpecificationWithEntityName(String::withUTF8("Person").get(), qualifier, nullptr,
        nullptr, expandable);
}

// The value must be a Number, since the result of the cast is used directly.
long long integerOf(const Object* value) { return dynamic_cast<const Number*>(value)->longLongValue(); }

class UserDefaultsGuard : public ::testing::Test {
protected:
    // Runs after each test of the fixture, also after a failed one, so that no limit or
    // confinement reaches later tests.
    void TearDown() override
    {
        auto& defaults = UserDefaults::standardUserDefaults();
        defaults.removeObjectForKey(*String::withUTF8("FetchLimitEnabled"));
        defaults.removeObjectForKey(*String::withUTF8("PrimKeyConfinement"));
        OVFetchSpecification::setDefaultFetchLimit(0);
    }
};

// The switch is read whenever fetchLimit() is asked, but the number is taken when the
// specification is made. The same object therefore goes from 0 to 100 once the limit is enabled,
// and stays at 100 when the default drops to 5.
TEST_F(UserDefaultsGuard, FetchLimitAppliesOnlyWhileEnabled)
{
    OVFetchSpecification::setDefaultFetchLimit(100);
    auto specification = fetch(nullptr);
    EXPECT_EQ(specification->fetchLimit(), 0);
    UserDefaults::standardUserDefaults().setObjectForKey(Number::numberWithBool(true).get(), *String::withUTF8("FetchLimitEnabled"));
    EXPECT_EQ(specification->fetchLimit(), 100);
    OVFetchSpecification::setDefaultFetchLimit(5);
    EXPECT_EQ(specification->fetchLimit(), 100) << "the default applies to specifications created afterwards";
}

TEST_F(UserDefaultsGuard, PrimaryKeyConfinementAddsTheMinimumInFront)
{
    // The default is stored as the text "42", yet the minimum and the value in the confinement
    // come back as Numbers, as integerOf needs.
    UserDefaults::standardUserDefaults().setObjectForKey(String::withUTF8("42").get(), *String::withUTF8("PrimKeyConfinement"));
    auto stored = OVAndQualifier::qualifierWithQualifierArray(*Array::withObjects(
        {keyValue("age", "isGreaterThan:", Number::numberWithInt(3)), keyValue("age", "isLessThan:", Number::numberWithInt(9))}));
    auto specification = fetch(stored);
    specification->setUsePrimKeyConfinement(true);
    ASSERT_TRUE(specification->usesPrimKeyConfinement());
    EXPECT_EQ(integerOf(specification->minPrimaryKey().get()), 42);

    auto confined = specification->qualifier();
    auto* conjunction = dynamic_cast<OVAndQualifier*>(confined.get());
    ASSERT_NE(conjunction, nullptr);
    // Two stored conditions and the confinement make three: the new condition joins the same list
    // instead of wrapping the stored conjunction in another one.
    ASSERT_EQ(conjunction->qualifiers()->count(), 3u);
    auto* confinement = dynamic_cast<OVKeyValueQualifier*>(conjunction->qualifiers()->objectAtIndex(0));
    ASSERT_NE(confinement, nullptr);
    EXPECT_EQ(confinement->key()->utf8(), "txobjectId");
    EXPECT_EQ(confinement->selector().name(), "isGreaterThan:");
    EXPECT_EQ(integerOf(confinement->value().get()), 42);
    EXPECT_EQ(specification->originalQualifier(), stored);

    // The confinement is worked out when qualifier() is asked and leaves the stored qualifier
    // alone, so switching it off gives that one back.
    specification->setUsePrimKeyConfinement(false);
    EXPECT_EQ(specification->qualifier(), stored);
}

// With a margin of 10, the key 30 widens to 20 to 40. The key 7 would reach down to -3, but the
// lower end stops at 0, which gives 0 to 17.
TEST(FetchSpecification, ExpansionAroundANumberKey)
{
    struct Case {
        long long value;
        long long low;
        long long high;
    };
    for (const Case testCase : {Case{7, 0, 17}, Case{30, 20, 40}}) {
        auto specification = fetch(keyValue("number", "isEqualTo:", Number::numberWithLongLong(testCase.value)));
        ASSERT_TRUE(specification->isExpandable());
        Range range;
        auto expanded = specification->expandedFetchSpecificationWithMargin(10, &range);
        ASSERT_TRUE(expanded);
        EXPECT_EQ(range.location, static_cast<size_t>(testCase.low));
        // The length is the distance between the bounds, 17 and 20 here. As both bounds are
        // inclusive, the qualifier admits one key more than that.
        EXPECT_EQ(range.length, static_cast<size_t>(testCase.high - testCase.low));
        EXPECT_FALSE(expanded->isExpandable());
        auto* bounds = dynamic_cast<OVAndQualifier*>(expanded->originalQualifier().get());
        ASSERT_NE(bounds, nullptr);
        // The lower bound comes first in the conjunction; these checks rely on that order.
        auto* lower = dynamic_cast<OVKeyValueQualifier*>(bounds->qualifiers()->objectAtIndex(0));
        auto* upper = dynamic_cast<OVKeyValueQualifier*>(bounds->qualifiers()->objectAtIndex(1));
        ASSERT_TRUE(lower && upper);
        EXPECT_EQ(lower->selector().name(), "isGreaterThanOrEqualTo:");
        EXPECT_EQ(integerOf(lower->value().get()), testCase.low);
        EXPECT_EQ(upper->selector().name(), "isLessThanOrEqualTo:");
        EXPECT_EQ(integerOf(upper->value().get()), testCase.high);
    }
}

// Each line breaks one condition: the key is a path, the value is text instead of a Number, the
// flag is off, or there is no qualifier at all.
TEST(FetchSpecification, OnlyAPlainKeyWithANumberIsExpandable)
{
    EXPECT_FALSE(fetch(keyValue("owner.number", "isEqualTo:", Number::numberWithInt(7)))->isExpandable());
    EXPECT_FALSE(fetch(keyValue("number", "isEqualTo:", String::withUTF8("7")))->isExpandable());
    EXPECT_FALSE(fetch(keyValue("number", "isEqualTo:", Number::numberWithInt(7)), false)->isExpandable());
    EXPECT_FALSE(fetch(nullptr)->isExpandable());
    // The range argument may be left out. A specification that cannot be expanded answers null
    // instead of a copy of itself.
    EXPECT_EQ(fetch(nullptr)->expandedFetchSpecificationWithMargin(10), nullptr);
}

TEST(FetchSpecification, ArchiveKeepsEntityNameAndDetailKeyOnly)
{
    auto specification = OVFetchSpecification::fetchSpecificationWithEntityName(String::withUTF8("Person").get(),
        keyValue("number", "isEqualTo:", Number::numberWithInt(7)), nullptr, String::withUTF8("orders").get());
    auto restored = as<OVFetchSpecification>(archivedAndRead(*specification));
    ASSERT_TRUE(restored);
    EXPECT_EQ(restored->entityName()->utf8(), "Person");
    EXPECT_EQ(restored->detailKey()->utf8(), "orders");
    // The qualifier is not part of the archive, which leaves the restored specification nothing to
    // expand.
    EXPECT_EQ(restored->originalQualifier(), nullptr);
    EXPECT_FALSE(restored->isExpandable());
}

TEST(FetchSpecification, EmptyUnionMatchesNothing)
{
    auto specification = OVUnionFetchSpecification::fetchSpecificationWithFetchSpecifications(*Array::array());
    // A union accepts what at least one member accepts, so without members it accepts nothing. The
    // object asked about need not even belong to an entity.
    EXPECT_FALSE(specification->evaluateWithObject(String::withUTF8("anything").get()));
}

} // namespace

namespace {

// A stored object as far as fetch specifications look at it: its entity and its values.
class FetchedObject : public Object {
    OBJECT_CLASS(FetchedObject)
public:
    FetchedObject() = default;
    FetchedObject(OVEntity* entity, long long number) : entity_(entity), number_(Number::numberWithLongLong(number)) {}
    Ref<OVEntity> entity() const { return entity_; }
    Ref<Number> number() const { return number_; }

private:
    Ref<OVEntity> entity_;
    Ref<Number> number_;
};

// Person is a sub-entity of Party, so its objects pass the entity check of a Party specification
// and the qualifier then decides: 9 is greater than 5, 2 is not. The Company specification has no
// qualifier, so there the entity alone decides.
TEST(FetchSpecification, EvaluatesEntityKindThenQualifier)
{
    auto model = make<TestModel>();
    auto party = entityNamed("Party");
    auto person = entityNamed("Person", party.get());
    auto company = entityNamed("Company");
    for (auto* entity : {party.get(), person.get(), company.get()})
        model->add(entity);
    auto parties = OVFetchSpecification::fetchSpecificationWithEntityName(String::withUTF8("Party").get(),
        keyValue("number", "isGreaterThan:", Number::numberWithInt(5)), nullptr);
    auto companies = OVFetchSpecification::fetchSpecificationWithEntityName(String::withUTF8("Company").get(), nullptr, nullptr);
    auto either = OVUnionFetchSpecification::fetchSpecificationWithFetchSpecifications(*Array::withObjects({parties, companies}));
    struct Case {
        const char* name;
        Ref<FetchedObject> object;
        bool party;
        bool company;
    };
    const Case cases[] = {
        {"sub-entity object that satisfies the qualifier", make<FetchedObject>(person.get(), 9), true, false},
        {"sub-entity object that does not", make<FetchedObject>(person.get(), 2), false, false},
        {"other entity, no qualifier", make<FetchedObject>(company.get(), 2), false, true},
    };
    for (const auto& testCase : cases) {
        EXPECT_EQ(parties->evaluateWithObject(testCase.object.get()), testCase.party) << testCase.name;
        EXPECT_EQ(companies->evaluateWithObject(testCase.object.get()), testCase.company) << testCase.name;
        // The expected answer of the union is the "or" of its two members' answers.
        EXPECT_EQ(either->evaluateWithObject(testCase.object.get()), testCase.party || testCase.company) << testCase.name;
    }
}

} // namespace

// Qualifiers read values by key, so the condition on "number" above works only because the getter
// is registered under that name.
DEFINE_CLASS(FetchedObject, Object,
    c.keyAccessor("entity", &FetchedObject::entity);
    c.keyAccessor("number", &FetchedObject::number););
