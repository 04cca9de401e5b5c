/*
 * Pins down how identities are numbered, written as text, compared, hashed and archived. Entities
 * get their numbers from one process-wide manager, so tests create fresh entity names and compare
 * numbers relative to one another rather than to fixed values. Object ids combine such a number,
 * or a class number known to a context, with an unsigned key; property ids take their numbers from
 * small test rows. The test context supplies both lookups an id may need: class number to name,
 * and name to entity through its model. Parsing tests are tables whose rows say whether a text is
 * accepted and what it is written back as.
 */
#include "Baserik/tests/LogCapture.h"
#include "Entavo/Identities/OVEntityManager.h"
#include "Entavo/Identities/OVGlobalID.h"
#include "Entavo/Identities/OVIdentityContext.h"
#include "Entavo/Identities/OVObjectID.h"
#include "Entavo/Identities/OVPropertyID.h"
#include "Entavo/Model/OVEntity.h"
#include "Entavo/Model/OVModel.h"
#include "Entavo/tests/ArchiveTestSupport.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Values/Data.h"
#include "Platform/Core/Values/Number.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

// A stored row as identities see it: its "txobjectId" and, for a meta property, "txpropertyId".
class IdentityTestRow : public Object {
    OBJECT_CLASS(IdentityTestRow)
public:
    IdentityTestRow() = default;
    IdentityTestRow(int objectId, int propertyId) : txobjectId_(objectId), txpropertyId_(propertyId) {}
    int txobjectId() const { return txobjectId_; }
    int txpropertyId() const { return txpropertyId_; }

private:
    int txobjectId_ = 0;
    int txpropertyId_ = 0;
};

// Publishes the two getters under their key names. The property id tests pass rows on without
// calling the getters themselves, so the numbers are reachable by name only through this
// registration.
DEFINE_CLASS(IdentityTestRow, Object,
    c.keyAccessor("txobjectId", &IdentityTestRow::txobjectId);
    c.keyAccessor("txpropertyId", &IdentityTestRow::txpropertyId););

namespace {

// The entity manager lives for the whole process, so every test numbers entities of fresh names.
Ref<String> uniqueEntityName(const std::string& stem)
{
    // One counter serves all stems, so successive calls give names such as "Customer1" and then
    // "Supplier2". Stems should not end in a digit: "A1" with 2 and "A" with 12 would give the
    // same name.
    static std::atomic<int> counter {0};
    return String::withUTF8(stem + std::to_string(++counter));
}

Ref<OVEntity> newEntityNamed(const String& name)
{
    auto entity = make<OVEntity>();
    // The name is passed by address. Callers that write *uniqueEntityName(...) inline rely on the
    // temporary Ref living until their whole expression ends, which covers this call.
    entity->setName(&name);
    return entity;
}

class IdentityTestModel : public OVModel {
public:
    Ref<OVEntity> entityNamed(const String& name) const override
    {
        // Names are matched by their exact UTF-8 bytes, and an unknown name yields null without
        // adding an entry to the map.
        auto found = entities.find(name.utf8());
        return found == entities.end() ? nullptr : found->second;
    }
    std::map<std::string, Ref<OVEntity>> entities;
};

// Holds the two tables an identity may consult. Tests fill them directly, and a new context starts
// with both empty, so nothing resolves until an entry is added.
class TestContext : public OVIdentityContext {
public:
    Ref<String> entityNameForClassId(const Number& classId) const override
    {
        auto found = classNames.find(classId.intValue());
        return found == classNames.end() ? nullptr : String::withUTF8(found->second);
    }
    // Hands out a plain pointer to a model this context owns, so the pointer must not be used
    // after the context is gone.
    OVModel* model() const override { return model_.get(); }

    Ref<IdentityTestModel> model_ = make<IdentityTestModel>();
    std::map<int, std::string> classNames;
};

TEST(EntityManager, NumbersTableEntitiesInOrderOfFirstUse)
{
    auto& manager = OVEntityManager::manager();
    auto customer = newEntityNamed(*uniqueEntityName("Customer"));
    auto supplier = newEntityNamed(*uniqueEntityName("Supplier"));
    // Two sub-entities without a table of their own are numbered by their root.
    auto article = newEntityNamed(*uniqueEntityName("Article"));
    auto tool = newEntityNamed(*uniqueEntityName("Tool"));
    auto part = newEntityNamed(*uniqueEntityName("Part"));
    article->addSubEntity(tool.get());
    article->addSubEntity(part.get());

    // Other tests in the same process may already have taken numbers, so this first one is
    // unknown. If it is -4, the supplier gets -5 and the article family -6.
    int32_t first = manager.identifierForEntity(customer.get());
    EXPECT_LE(first, 0);
    EXPECT_EQ(manager.identifierForEntity(supplier.get()), first - 1);
    // Asking again returns the number already given and uses up no new one; otherwise the article
    // family below would not land on first - 2.
    EXPECT_EQ(manager.identifierForEntity(customer.get()), first);
    // The sub-entity is asked before its root, which shows that the root's number is assigned on
    // demand and not only when the root itself is asked.
    int32_t articles = manager.identifierForEntity(tool.get());
    EXPECT_EQ(articles, first - 2);
    EXPECT_EQ(manager.identifierForEntity(part.get()), articles);
    EXPECT_EQ(manager.identifierForEntity(article.get()), articles);

    EXPECT_TRUE(isEqual(manager.entityNameForIdentifier(first), customer->name()));
    // The way back from a number leads to the root's name, so a number obtained through the tool
    // entity answers with the article's name.
    EXPECT_TRUE(isEqual(manager.entityNameForIdentifier(articles), article->name()));
}

TEST(EntityManager, UnknownIdentifiersHaveNoName)
{
    auto& manager = OVEntityManager::manager();
    // Numbering a fresh entity takes the lowest number handed out so far. The one just below it is
    // therefore still free, provided nothing else is numbered before the lookup.
    int32_t newest = manager.identifierForEntity(newEntityNamed(*uniqueEntityName("Newest")).get());
    // Capturing starts after the numbering above, so the count at the end covers just the three
    // failed lookups.
    LogCapture log;
    EXPECT_FALSE(manager.entityNameForIdentifier(newest - 1));
    EXPECT_FALSE(manager.entityNameForIdentifier(1));
    // INT32_MIN has no positive counterpart in 32 bits, so a lookup that turns numbers into list
    // positions by flipping the sign has to cope with it.
    EXPECT_FALSE(manager.entityNameForIdentifier(INT32_MIN));
    EXPECT_EQ(log.lines.size(), 3u);
}

TEST(EntityManager, RefusesMissingEntityAndName)
{
    auto& manager = OVEntityManager::manager();
    try {
        manager.identifierForEntity(nullptr);
        // Reached only if the call returned normally. FAIL records the failure and leaves the
        // test, so the second half does not run in that case.
        FAIL() << "no exception for a nil entity";
    } catch (const InvalidArgumentException& exception) {
        EXPECT_EQ(exception.reason().utf8(), "Warning: identifierForEntity: called with null!");
    }
    auto unnamed = make<OVEntity>();
    try {
        manager.identifierForEntity(unnamed.get());
        FAIL() << "no exception for an entity without name";
    } catch (const InvalidArgumentException& exception) {
        // Searching backwards from position 0 can match only at the start, so this is a prefix
        // test. The rest of the message is left open and printed on failure.
        EXPECT_EQ(exception.reason().utf8().rfind("identifierForEntity:: entityName must not be nil entity", 0), 0u)
            << exception.reason().utf8();
    }
}

TEST(EntityManager, InvalidatesThePropertyIDsOfOneObject)
{
    auto& manager = OVEntityManager::manager();
    auto invoice = make<IdentityTestRow>(7, 0);
    auto order = make<IdentityTestRow>(8, 0);
    auto total = OVPropertyID::propertyIDWithObject(invoice.get(), 100);
    auto tax = OVPropertyID::propertyIDWithObject(invoice.get(), 101);
    auto date = OVPropertyID::propertyIDWithObject(order.get(), 100);
    // Built from a bare number, this id has no object behind it. Registering it has to be
    // accepted, although no later invalidation concerns it.
    auto detached = OVPropertyID::propertyIDWithObjectId(9, 100);
    for (const auto& propertyID : {total, tax, date, detached})
        manager.registerPropertyID(propertyID.get());

    // Invalidating cuts the link to the object but leaves the numbers alone: total loses its row
    // and still answers 7. Ids of the other row keep theirs, even date, which has the same
    // property number 100 as total.
    manager.invalidatePropertyIDsForObject(invoice.get());
    EXPECT_EQ(total->object(), nullptr);
    EXPECT_EQ(tax->object(), nullptr);
    EXPECT_EQ(total->objectId(), 7);
    EXPECT_EQ(date->object(), order.get());

    // The invoice's list is gone: a property id registered afterwards starts a new one.
    auto later = OVPropertyID::propertyIDWithObject(invoice.get(), 102);
    manager.registerPropertyID(later.get());
    manager.invalidatePropertyIDsForObject(invoice.get());
    EXPECT_EQ(later->object(), nullptr);
    // A null object is tolerated and changes nothing that the next call depends on: the order's
    // list is still there to be invalidated.
    manager.invalidatePropertyIDsForObject(nullptr);
    manager.invalidatePropertyIDsForObject(order.get());
    EXPECT_EQ(date->object(), nullptr);
}

TEST(ObjectID, ReadsAndWritesItsProcessText)
{
    struct Case {
        const char* text;
        // Empty when the text must be refused. In that case written is null and must not be
        // compared.
        std::optional<std::pair<int32_t, uint32_t>> parsed;
        const char* written;
    };
    // The underscore is the only thing a text must have. Each number is read as far as its digits
    // go, after optional blanks and a sign, and counts as 0 if there are none, so "12_abc" becomes
    // 12 and 0. Writing normalizes: the key comes out as a signed number, so 4294967295 is written
    // as -1, which reads back as the same key.
    const Case cases[] = {
        {"-3_17", std::pair {-3, 17u}, "-3_17"},
        {"0_-1", std::pair {0, 4294967295u}, "0_-1"},
        {"0_4294967295", std::pair {0, 4294967295u}, "0_-1"},
        {"12_abc", std::pair {12, 0u}, "12_0"},
        {"_", std::pair {0, 0u}, "0_0"},
        {" 5_ +9", std::pair {5, 9u}, "5_9"},
        {"3_4_5", std::pair {3, 4u}, "3_4"},
        {"7_12x", std::pair {7, 12u}, "7_12"},
        // Beyond 32 bits the number keeps its low 32 bits.
        {"1_4294967296", std::pair {1, 0u}, "1_0"},
        {"17", std::nullopt, nullptr},
        {"", std::nullopt, nullptr},
        {"-3#17", std::nullopt, nullptr},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.text);
        auto objectID = OVObjectID::objectIDWithStringRepresentation(String::withUTF8(test.text).get());
        // Must be fatal: the lines below dereference both the id and the expected pair, and this
        // check guarantees that they are present or absent together.
        ASSERT_EQ(objectID != nullptr, test.parsed.has_value());
        if (!objectID)
            continue;
        EXPECT_EQ(objectID->identifier(), test.parsed->first);
        EXPECT_EQ(objectID->primaryKey(), test.parsed->second);
        EXPECT_EQ(objectID->stringRepresentation()->utf8(), test.written);
    }
    EXPECT_FALSE(OVObjectID::objectIDWithStringRepresentation(nullptr));
}

TEST(ObjectID, ReadsAndWritesItsExternalText)
{
    TestContext context;
    auto customerName = uniqueEntityName("Customer");
    auto customer = newEntityNamed(*customerName);
    // The text carries the entity's name, which is looked up in the context's model. Without this
    // entry the accepted cases below would be refused just as "Unknown#12" is.
    context.model_->entities[customerName->utf8()] = customer;
    int32_t customers = OVEntityManager::manager().identifierForEntity(customer.get());
    const std::string name = customerName->utf8();

    struct Case {
        std::string text;
        // Empty when the text must be refused.
        std::optional<uint32_t> key;
    };
    // The name ends at the first "#" and the key at the next character that is not part of a
    // number, so "#5#6" gives 5. A missing key counts as 0, but a missing "#" or an unknown name
    // refuses the text.
    const Case cases[] = {
        {name + "#12", 12u},
        {name + "#-1", 4294967295u},
        {name + "#", 0u},
        {name + "#5#6", 5u},
        {name + "12", std::nullopt},
        {"Unknown#12", std::nullopt},
        {"#12", std::nullopt},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.text);
        auto objectID = OVObjectID::objectIDWithExternalRepresentation(String::withUTF8(test.text).get(), &context);
        ASSERT_EQ(objectID != nullptr, test.key.has_value());
        if (!objectID)
            continue;
        EXPECT_EQ(objectID->identifier(), customers);
        EXPECT_EQ(objectID->primaryKey(), *test.key);
    }
    // A well-formed text with a known name is still refused without a context, as there is no
    // model to find the entity in.
    EXPECT_FALSE(OVObjectID::objectIDWithExternalRepresentation(String::withUTF8(name + "#12").get(), nullptr));
    EXPECT_FALSE(OVObjectID::objectIDWithExternalRepresentation(nullptr, &context));

    // The largest key shows that writing and reading agree on the sign: 4294967295 goes out as -1
    // and comes back as an equal id.
    auto largest = OVObjectID::objectIDWithEntity(customer.get(), 4294967295u);
    auto text = largest->externalRepresentationWithEditingContext(&context);
    EXPECT_EQ(text->utf8(), name + "#-1");
    EXPECT_TRUE(isEqual(OVObjectID::objectIDWithExternalRepresentation(text.get(), &context), largest));
}

TEST(ObjectID, NamesItsEntityThroughManagerOrContext)
{
    TestContext context;
    context.classNames[42] = "CRM_Invoice";
    auto entity = newEntityNamed(*uniqueEntityName("Named"));
    auto managed = OVObjectID::objectIDWithEntity(entity.get(), 3);
    EXPECT_TRUE(isEqual(managed->entityName(), entity->name()));
    // The context knows nothing of this entity, neither as a class nor in its model, so the name
    // must come from the manager even when a context is given.
    EXPECT_TRUE(isEqual(managed->entityNameWithEditingContext(&context), entity->name()));

    // The manager hands out numbers of 0 and below, so 42 means nothing to it. Such an id has a
    // name only where a context maps the class number.
    auto classKeyed = OVObjectID::objectIDWithIdentifier(42, 5);
    EXPECT_FALSE(classKeyed->entityName());
    EXPECT_EQ(classKeyed->entityNameWithEditingContext(&context)->utf8(), "CRM_Invoice");
    EXPECT_EQ(classKeyed->externalRepresentationWithEditingContext(&context)->utf8(), "CRM_Invoice#5");
    // A class the context does not know gives no text rather than one that cannot be read back.
    EXPECT_FALSE(OVObjectID::objectIDWithIdentifier(43, 5)->externalRepresentationWithEditingContext(&context));
}

TEST(ObjectID, ComparesByIdentifierThenUnsignedKey)
{
    struct Case {
        int32_t leftIdentifier;
        uint32_t leftKey;
        int32_t rightIdentifier;
        uint32_t rightKey;
        ComparisonResult expected;
    };
    // The identifier decides first, as a signed number: -2 sorts before -1 although its key 900 is
    // larger. Keys count only on a tie and as unsigned numbers; read as signed, 4294967295 would
    // be -1 and sort before 1 instead of after it.
    const Case cases[] = {
        {-1, 5, -1, 5, ComparisonResult::Same},
        {-2, 900, -1, 1, ComparisonResult::Ascending},
        {3, 1, -1, 1, ComparisonResult::Descending},
        {-1, 4294967295u, -1, 1, ComparisonResult::Descending},
        {-1, 1, -1, 2, ComparisonResult::Ascending},
    };
    for (const auto& test : cases) {
        OVObjectID left(test.leftIdentifier, test.leftKey);
        OVObjectID right(test.rightIdentifier, test.rightKey);
        EXPECT_EQ(left.compare(right), test.expected) << left.stringRepresentation()->utf8() << " vs "
                                                      << right.stringRepresentation()->utf8();
        // Equality has to agree with the order: two ids are equal exactly when comparing them
        // gives Same.
        EXPECT_EQ(left.isEqual(&right), test.expected == ComparisonResult::Same);
    }
    auto objectID = make<OVObjectID>(-1, 5);
    EXPECT_FALSE(objectID->isEqual(nullptr));
    EXPECT_FALSE(objectID->isEqual("-1_5"_s.get()));
    EXPECT_EQ(objectID->hash(), make<OVObjectID>(-1, 5)->hash());
    // Copying returns the very same instance, so holders of a copy share it with the original.
    EXPECT_EQ(objectID->copy().get(), objectID.get());
    EXPECT_TRUE(objectID->description()->hasSuffix(*" -1/5"_s)) << objectID->description()->utf8();
}

// Identities key the registered objects of every editing context; their hashes must not collapse
// for any entity, whatever its number.
TEST(ObjectID, HashesSpreadEvenlyOverEntitiesAndKeys)
{
    std::vector<size_t> hashes;
    // 128 identifiers on both sides of zero with 2000 keys each give 256000 hashes, and all of
    // them must differ in full before any bucket is considered.
    for (int32_t identifier = -63; identifier <= 64; ++identifier) {
        for (uint32_t key = 1; key <= 2000; ++key)
            hashes.push_back(OVObjectID(identifier, key).hash());
    }
    std::unordered_set<size_t> distinct(hashes.begin(), hashes.end());
    EXPECT_EQ(distinct.size(), hashes.size());

    // Power-of-two tables use the low bits, others a prime modulus; both must fill evenly.
    for (size_t buckets : {size_t {1024}, size_t {1031}}) {
        std::vector<size_t> counts(buckets);
        for (size_t hash : hashes)
            ++counts[hash % buckets];
        // With 1024 buckets the average is 250, so every bucket must hold more than 175 and fewer
        // than 325 hashes. The 1031 buckets average about 248.
        double expected = static_cast<double>(hashes.size()) / buckets;
        auto [fewest, most] = std::minmax_element(counts.begin(), counts.end());
        EXPECT_GT(*fewest, expected * 0.7) << buckets << " buckets";
        EXPECT_LT(*most, expected * 1.3) << buckets << " buckets";
    }

    // Consecutive keys of one entity, as one fetch registers them, spread over a small table too.
    for (int32_t identifier : {-10, 0, 21, 22}) {
        // 6400 keys over 64 buckets average 100 each. The limits are wider than above, in
        // proportion, because smaller counts scatter more.
        std::vector<size_t> counts(64);
        for (uint32_t key = 1; key <= 6400; ++key)
            ++counts[OVObjectID(identifier, key).hash() % 64];
        auto [fewest, most] = std::minmax_element(counts.begin(), counts.end());
        EXPECT_GT(*fewest, 60u) << "entity " << identifier;
        EXPECT_LT(*most, 140u) << "entity " << identifier;
    }
}

TEST(ObjectID, TravelsThroughTheArchive)
{
    // The values sit at the edges of both ranges: the lowest signed identifier, and keys whose top
    // bit is set, which would change if they passed through a narrower or saturating signed type.
    const std::pair<int32_t, uint32_t> cases[] = {{-3, 17}, {0, 4294967295u}, {42, 0}, {INT32_MIN, 2147483648u}};
    for (const auto& [identifier, key] : cases) {
        auto original = make<OVObjectID>(identifier, key);
        auto read = as<OVObjectID>(archivedAndRead(*original));
        ASSERT_TRUE(read) << original->stringRepresentation()->utf8();
        EXPECT_EQ(read->identifier(), identifier);
        EXPECT_EQ(read->primaryKey(), key);
    }

    // Several identities in one archive keep their order, and a shared one stays shared.
    auto shared = make<OVObjectID>(-1, 4294967295u);
    auto list = Array::withObjects({shared, make<OVObjectID>(-2, 1), shared});
    auto read = as<Array>(archivedAndRead(*list));
    ASSERT_TRUE(read);
    EXPECT_TRUE(read->isEqual(list.get()));
    // The comparison of the lists would also hold for two separate but equal ids, so the shared
    // instance is checked on its own.
    EXPECT_EQ(read->objectAtIndex(0), read->objectAtIndex(2));
}

TEST(GlobalID, ReadsAndWritesItsText)
{
    struct Case {
        const char* text;
        bool parses;
        uint32_t key;
        // Holds the normalized text for an accepted case and the expected log message for a
        // refused one.
        const char* written;
    };
    // Exactly three parts between "#" signs are required, but they may be empty: "##" gives two
    // empty names and key 0. Empty text counts as one part. Unlike an object id, a global id
    // writes its key unsigned, so "-1" comes back as 4294967295.
    const Case cases[] = {
        {"Customer#12#DB1", true, 12, "Customer#12#DB1"},
        {"Customer#4294967295#DB1", true, 4294967295u, "Customer#4294967295#DB1"},
        {"Customer#-1#DB1", true, 4294967295u, "Customer#4294967295#DB1"},
        {"Customer#x#DB1", true, 0, "Customer#0#DB1"},
        {"##", true, 0, "#0#"},
        {"Customer#12", false, 0, "Warning: Could not cerate gloablID from 2 components"},
        {"Customer#12#DB1#x", false, 0, "Warning: Could not cerate gloablID from 4 components"},
        {"", false, 0, "Warning: Could not cerate gloablID from 1 components"},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.text);
        // A new capture for each case keeps a warning from an earlier text from satisfying, or
        // spoiling, the checks of this one.
        LogCapture log;
        auto globalID = OVGlobalID::globalIDWithStringRepresentation(String::withUTF8(test.text).get());
        if (!test.parses) {
            EXPECT_FALSE(globalID);
            EXPECT_TRUE(log.contains(test.written));
            continue;
        }
        ASSERT_TRUE(globalID);
        EXPECT_EQ(globalID->primaryKey()->unsignedIntValue(), test.key);
        EXPECT_EQ(globalID->stringRepresentation()->utf8(), test.written);
        EXPECT_TRUE(log.lines.empty());
    }
    auto parsed = OVGlobalID::globalIDWithStringRepresentation("Customer#12#DB1"_s.get());
    EXPECT_EQ(parsed->entityName()->utf8(), "Customer");
    EXPECT_EQ(parsed->uniqueDatabaseIdent()->utf8(), "DB1");
    EXPECT_FALSE(OVGlobalID::globalIDWithStringRepresentation(nullptr));
}

TEST(GlobalID, EqualByTextsAndIntegerKey)
{
    auto globalID = [](const char* entity, Ref<Number> key, const char* database) {
        return make<OVGlobalID>(String::withUTF8(entity), std::move(key), String::withUTF8(database));
    };
    auto five = globalID("Customer", Number::numberWithInt(5), "DB1");
    // The key's number type does not matter: 5 and 5.0 are equal, and so they must hash alike, or
    // a lookup in a hashed collection would miss.
    EXPECT_TRUE(five->isEqual(globalID("Customer", Number::numberWithDouble(5.0), "DB1").get()));
    EXPECT_EQ(five->hash(), globalID("Customer", Number::numberWithDouble(5.0), "DB1")->hash());
    EXPECT_FALSE(five->isEqual(globalID("Customer", Number::numberWithInt(6), "DB1").get()));
    EXPECT_FALSE(five->isEqual(globalID("Supplier", Number::numberWithInt(5), "DB1").get()));
    EXPECT_FALSE(five->isEqual(globalID("Customer", Number::numberWithInt(5), "DB2").get()));
    // An identity of another type is unequal even when its key is also 5.
    EXPECT_FALSE(five->isEqual(make<OVObjectID>(-1, 5).get()));
    EXPECT_FALSE(five->isEqual(nullptr));
}

TEST(GlobalID, TravelsThroughTheArchive)
{
    for (uint32_t key : {12u, 0u, 4294967295u}) {
        auto original = make<OVGlobalID>("Customer"_s, Number::numberWithUnsignedInt(key), "A1B2Y3"_s);
        auto read = as<OVGlobalID>(archivedAndRead(*original));
        ASSERT_TRUE(read) << key;
        EXPECT_TRUE(read->isEqual(original.get())) << key;
        EXPECT_EQ(read->primaryKey()->unsignedIntValue(), key);
        EXPECT_EQ(read->stringRepresentation()->utf8(), original->stringRepresentation()->utf8());
    }
}

TEST(PropertyID, TakesItsNumbersFromTheRows)
{
    auto object = make<IdentityTestRow>(4711, 0);
    auto property = make<IdentityTestRow>(0, 33);
    // Each row leaves its other number at 0, so reading the wrong key from either row would show
    // up as 0 instead of 4711 or 33.
    auto propertyID = OVPropertyID::propertyIDWithObject(object.get(), property.get());
    ASSERT_TRUE(propertyID);
    EXPECT_EQ(propertyID->object(), object.get());
    EXPECT_EQ(propertyID->objectId(), 4711);
    EXPECT_EQ(propertyID->propertyId(), 33);

    // The cast picks the overload that takes a property row; a missing row yields no id rather
    // than one with property number 0.
    EXPECT_FALSE(OVPropertyID::propertyIDWithObject(object.get(), static_cast<Object*>(nullptr)));
    EXPECT_FALSE(OVPropertyID::propertyIDWithObject(nullptr, 33));
    EXPECT_FALSE(OVPropertyID::propertyIDWithObject(nullptr, property.get()));
}

TEST(PropertyID, EqualByNumbersAndCopiedWithoutObject)
{
    auto object = make<IdentityTestRow>(10, 0);
    auto attached = OVPropertyID::propertyIDWithObject(object.get(), 20);
    auto detached = OVPropertyID::propertyIDWithObjectId(10, 20);
    // Only the two numbers count for equality and hash, so an id with its object can be found by
    // one built from numbers alone.
    EXPECT_TRUE(attached->isEqual(detached.get()));
    EXPECT_EQ(attached->hash(), detached->hash());
    EXPECT_FALSE(attached->isEqual(OVPropertyID::propertyIDWithObjectId(10, 21).get()));
    EXPECT_FALSE(attached->isEqual(OVPropertyID::propertyIDWithObjectId(11, 20).get()));
    // The hash depends on which number is which, so swapping object and property must not give the
    // same value.
    EXPECT_NE(OVPropertyID::propertyIDWithObjectId(1, 2)->hash(), OVPropertyID::propertyIDWithObjectId(2, 1)->hash());

    auto copied = as<OVPropertyID>(attached->copy());
    ASSERT_TRUE(copied);
    // Unlike an object id, a property id is copied into a new instance. The copy drops the object
    // but stays equal, since the object plays no part in equality.
    EXPECT_NE(copied.get(), attached.get());
    EXPECT_EQ(copied->object(), nullptr);
    EXPECT_TRUE(copied->isEqual(attached.get()));
}

TEST(PropertyID, TravelsThroughTheArchiveWithoutObject)
{
    auto object = make<IdentityTestRow>(-5, 0);
    // A negative object number and the largest property number check that both survive as signed
    // 32-bit values. The object is not restored on reading, so the id comes back detached.
    auto original = OVPropertyID::propertyIDWithObject(object.get(), INT32_MAX);
    auto read = as<OVPropertyID>(archivedAndRead(*original));
    ASSERT_TRUE(read);
    EXPECT_EQ(read->objectId(), -5);
    EXPECT_EQ(read->propertyId(), INT32_MAX);
    EXPECT_EQ(read->object(), nullptr);
}

} // namespace
