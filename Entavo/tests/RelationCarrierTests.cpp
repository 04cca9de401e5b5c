/*
 * Tests the holder of a relationship's value, which is either a list or a single object, together
 * with its valid flag. Adding, removing or delivering a fetch result marks the carrier valid, and
 * invalidate() clears both flag and content. The flag is what separates "known to be empty" from
 * "not fetched yet". A fetch result can also tell its elements which owner they belong to.
 */
#include "Entavo/Relationships/OVRelationCarrier.h"

#include "Baserik/tests/LogCapture.h"
#include "Entavo/Relationships/OVRemoteObjectCarrier.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Runtime/ClassBuilder.h"

#include <gtest/gtest.h>

// An object that records what its relation carriers are told to point back to.
class CarrierElement : public OVRelationCarrierMember {
    OBJECT_CLASS(CarrierElement)
public:
    // A null key must not reach the string assignment. The owner is kept as a plain pointer
    // without a reference, so it has to outlive the checks.
    void validateRelationCarrierForKey(const String* key, Object* value) override
    {
        backKey = key ? key->utf8() : "";
        owner = value;
    }

    std::string backKey;
    Object* owner = nullptr;
};
DEFINE_CLASS(CarrierElement, Object, c.adopts<OVRelationCarrierMember>(););

namespace {

std::vector<std::string> textsOfArray(const Object* value)
{
    std::vector<std::string> texts;
    // The cast only satisfies Ref, which takes a non-const pointer; the list is merely read.
    for (const auto& element : *as<Array>(Ref<Object>(const_cast<Object*>(value))))
        texts.push_back(as<String>(element)->utf8());
    return texts;
}

// Distinct objects that are equal.
Ref<String> copyOf(const char* utf8) { return String::withCharacters(String::withUTF8(utf8)->characters()); }

TEST(RelationCarrierTest, ToManyKeepsOneListAndEqualMembersOnce)
{
    auto carrier = make<OVRelationCarrier>(true, false);
    EXPECT_FALSE(carrier->isValid());
    // Asking for the value hands out an empty list but does not make the carrier valid.
    Ref<Object> list = carrier->value();
    ASSERT_NE(as<MutableArray>(list), nullptr);
    EXPECT_TRUE(textsOfArray(list.get()).empty());

    carrier->addObject(copyOf("a").get());
    carrier->addObject(copyOf("a").get());
    carrier->addObject(copyOf("b").get());
    EXPECT_TRUE(carrier->isValid());
    EXPECT_EQ(textsOfArray(carrier->value().get()), (std::vector<std::string> {"a", "b"}));
    EXPECT_TRUE(carrier->containsObject(copyOf("b").get()));

    // A to-many carrier ignores setValue when it gets a single object; its list stays as it was.
    carrier->setValue(copyOf("ignored").get());
    EXPECT_EQ(textsOfArray(carrier->value().get()), (std::vector<std::string> {"a", "b"}));

    // A fetch may deliver duplicates; removing drops every equal member.
    carrier->invalidate();
    EXPECT_FALSE(carrier->isValid());
    carrier->setFetchResult(*Array::withObjects({copyOf("a"), copyOf("b"), copyOf("a")}), nullptr, nullptr);
    EXPECT_EQ(textsOfArray(carrier->value().get()), (std::vector<std::string> {"a", "b", "a"}));
    carrier->removeObject(copyOf("a").get());
    EXPECT_EQ(textsOfArray(carrier->value().get()), (std::vector<std::string> {"b"}));
    EXPECT_FALSE(carrier->containsObject(copyOf("a").get()));

    carrier->invalidate();
    EXPECT_FALSE(carrier->isValid());
    // Invalidating empties the existing list instead of replacing it, so anyone still holding the
    // list sees it change.
    EXPECT_EQ(carrier->value(), list);
    EXPECT_TRUE(textsOfArray(list.get()).empty());
}

TEST(RelationCarrierTest, ToOneComparesByIdentity)
{
    auto carrier = make<OVRelationCarrier>(false, false);
    EXPECT_EQ(carrier->value(), nullptr);
    auto destination = copyOf("x");
    carrier->addObject(destination.get());
    EXPECT_TRUE(carrier->isValid());
    EXPECT_TRUE(carrier->containsObject(destination.get()));
    // The copy is equal to the member but another object, which a to-one carrier does not accept.
    // The to-many carrier above goes by equality.
    EXPECT_FALSE(carrier->containsObject(copyOf("x").get()));

    carrier->invalidate();
    EXPECT_FALSE(carrier->isValid());
    EXPECT_EQ(carrier->value(), nullptr);

    auto first = copyOf("first");
    // Of several fetched objects a to-one carrier keeps the first. An empty result is an answer as
    // well: the carrier becomes valid with a nil value.
    carrier->setFetchResult(*Array::withObjects({first, copyOf("second")}), nullptr, nullptr);
    EXPECT_EQ(carrier->value(), first);
    carrier->setFetchResult(*Array::array(), nullptr, nullptr);
    EXPECT_TRUE(carrier->isValid());
    EXPECT_EQ(carrier->value(), nullptr);

    carrier->setValue(first.get());
    // Invalidating has already dropped the value, so the removal finds nothing to remove, yet it
    // still marks the carrier valid.
    carrier->invalidate();
    carrier->removeObject(first.get());
    EXPECT_TRUE(carrier->isValid());
    EXPECT_EQ(carrier->value(), nullptr);
}

TEST(RelationCarrierTest, FetchResultPointsEveryElementBackToTheOwner)
{
    auto carrier = make<OVRelationCarrier>(true, false);
    auto owner = make<CarrierElement>();
    auto first = make<CarrierElement>();
    auto second = make<CarrierElement>();
    carrier->setFetchResult(*Array::withObjects({first, second}), owner.get(), "customer"_s.get());
    EXPECT_TRUE(carrier->isValid());
    for (const auto& element : {first, second}) {
        EXPECT_EQ(element->backKey, "customer");
        EXPECT_EQ(element->owner, owner.get());
    }
    EXPECT_TRUE(carrier->containsObject(second.get()));

    auto untouched = make<CarrierElement>();
    // Without a back key the elements are not told about the owner, even though one is passed. The
    // new result replaces the earlier one, so first is no longer contained.
    carrier->setFetchResult(*Array::withObjects({untouched}), owner.get(), nullptr);
    EXPECT_EQ(untouched->owner, nullptr);
    EXPECT_FALSE(carrier->containsObject(first.get()));
}

TEST(RelationCarrierTest, FlagsAndFetchIdent)
{
    auto carrier = make<OVRelationCarrier>(false, true);
    EXPECT_TRUE(carrier->isDerived());
    EXPECT_FALSE(carrier->isToMany());
    EXPECT_FALSE(carrier->shouldNotBeCached());
    carrier->setShouldNotBeCached(false);
    EXPECT_TRUE(carrier->shouldNotBeCached());
    // 4000000000 exceeds the signed 32-bit limit 2147483647, so the ident must not pass through a
    // signed int.
    carrier->setFetchIdent(4000000000u);
    EXPECT_EQ(carrier->fetchIdent(), 4000000000u);
    carrier->validate();
    EXPECT_TRUE(carrier->isValid());
}

TEST(RemoteObjectCarrierTest, ReplacesTheObjectAndLogs)
{
    LogCapture log;
    auto carrier = make<OVRemoteObjectCarrier>();
    carrier->setRemoteObject("remote"_s);
    carrier->setRemoteObject("other"_s);
    EXPECT_EQ(as<String>(carrier->remoteObject())->utf8(), "other");
    // Both calls leave a line in the log, the first one included, although it replaces nothing.
    EXPECT_EQ(log.lines.size(), 2u);
}

} // namespace
