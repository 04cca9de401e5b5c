/*
 * Checks how an object takes in values from outside and how it gives its own values out. Fetched
 * rows enter through setValues, change dictionaries through setValuesFromDic,
 * validateValuesFromDic and takeValuesFromDic, and the tests then read the result from the raw
 * values, by key and from the relationships. The last test goes the other way and compares the
 * dictionaries that the keyValueDic methods build. GoogleTest makes a new fixture object for each
 * test, but within a test the order of calls matters, because later steps build on the state left
 * by earlier ones.
 */
#include "Entavo/tests/OrderTestSupport.h"
#include "Platform/Core/Values/Data.h"
#include "Platform/Core/Values/DecimalNumber.h"
#include "Platform/Core/Values/Null.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A null pointer and a value without a description both give "nil", so a failed comparison prints
// a readable text instead of dereferencing null.
std::string describedText(const Object* value)
{
    auto description = value ? descriptionOf(value) : nullptr;
    return description ? description->utf8() : "nil";
}

Ref<Data> dataOf(const char* bytes) { return Data::withString(bytes); }

class ObjectLoadingTest : public ::testing::Test {
protected:
    // The attributes of a position's row, in the order the values come.
    Ref<Array> rowAttributes(std::initializer_list<const char*> names)
    {
        auto attributes = MutableArray::array();
        // Each name must be an attribute of the position entity, because the lookup result is
        // added without a check.
        for (const char* name : names)
            attributes->addObject(o.position->findAttributeNamed(*text(name)).get());
        return attributes;
    }

    OrderGraphFixture o;
    // Bound from o, so it must stay declared after it: members are initialised in the order of
    // their declaration.
    UpkeepContext& context = *o.context;
};

} // namespace

TEST_F(ObjectLoadingTest, AFetchedRowCountsAsChangedOnlyWhenAComparedValueDiffers)
{
    struct Case {
        const char* title;
        Ref<Object> text;
        Ref<Object> scan;
        int expectedRise;
    };
    // The cases run on one position, so each row is compared with what the row before it left
    // behind. Reordering them changes the expected rises.
    const Case cases[] = {
        {"same values", text("bolt"), dataOf("one"), 0},
        {"changed text", text("nut"), dataOf("one"), 1},
        {"changed data only", text("nut"), dataOf("two"), 0},
        {"text cleared", Null::null(), dataOf("two"), 1},
    };
    auto position = o.newPosition("bolt");
    // This load sets the starting point. Without it the first case would have no earlier "bolt"
    // and "one" to be equal to.
    position->setValues(*Array::withObjects({text("bolt"), dataOf("one")}), *rowAttributes({"text", "scan"}), nullptr);
    for (const auto& test : cases) {
        SCOPED_TRACE(test.title);
        const int before = position->saveCounter();
        // Puts the object into the state that loading a row has to end: after setValues it must be
        // valid and no longer validating.
        position->setIsValidating();
        position->setValues(*Array::withObjects({test.text, test.scan}), *rowAttributes({"text", "scan"}), nullptr);
        // Going from "bolt" to "nut" raises the counter by 1. Then "nut" stays while the data goes
        // from "one" to "two", which gives 0, so data is not among the compared values. Clearing
        // the text gives 1 again.
        EXPECT_EQ(position->saveCounter() - before, test.expectedRise);
        EXPECT_TRUE(position->isValid());
        EXPECT_FALSE(position->isValidating());
        // A null marker in the row must arrive as a missing raw value, so the expected value is
        // passed through nilForNull first.
        EXPECT_TRUE(::isEqual(position->rawValueDic().objectForKey(*text("text")), nilForNull(test.text.get())));
        // The data is stored even in the case where its change did not raise the counter.
        EXPECT_TRUE(::isEqual(position->rawValueDic().objectForKey(*text("scan")), test.scan.get()));
    }
}

TEST_F(ObjectLoadingTest, RowsLoadOnlyTheObjectsOwnAttributesUnlessAllAreWanted)
{
    auto position = o.newPosition("bolt");
    auto values = Array::withObjects({text("nut"), text("A-1")});
    // The second attribute belongs to the order entity, so its value "A-1" is foreign to the
    // position.
    auto attributes = Array::withObjects({o.position->findAttributeNamed(*text("text")), o.order->findAttributeNamed(*text("number"))});
    position->setValues(*values, *attributes, nullptr);
    EXPECT_EQ(describedText(position->rawValueDic().objectForKey(*text("text"))), "nut");
    EXPECT_EQ(position->rawValueDic().objectForKey(*text("number")), nullptr);
    // The same row with the last argument true stores the foreign value too, under the attribute's
    // own name.
    position->setValues(*values, *attributes, nullptr, true);
    EXPECT_EQ(describedText(position->rawValueDic().objectForKey(*text("number"))), "A-1");
}

TEST_F(ObjectLoadingTest, AChangeDictionarySetsValuesAndResolvesForeignKeys)
{
    auto order = o.newOrder();
    // From here on the order counts as saved, which lets its relationship be read from the
    // context.
    order->transactionDidCommitOrFail();
    auto position = o.newPosition("bolt");
    // This read matters beyond its check: it fetches the empty list before the position joins, so
    // the later check covers a list that is already loaded.
    ASSERT_EQ(membersOf(*order, "positions")->count(), 0u);
    // Kept for comparison, since the dictionary below tries to put 4711 in its place.
    const Ref<Object> ownKey = position->primaryKey();

    position->setValuesFromDic(*Dictionary::withEntries({
        {text("text"), text("nut")},
        {text("price"), Number::numberWithDouble(2.5)},
        {text("orderId"), order->primaryKey()},
        {text("txobjectId"), Number::numberWithInt(4711)},
    }));
    EXPECT_EQ(describedText(position->valueForKey(*text("text")).get()), "nut");
    // A double goes in and a decimal number comes out. Its description "2.50" has two places
    // although 2.5 was given.
    auto price = as<DecimalNumber>(position->valueForKey(*text("price")));
    ASSERT_TRUE(price);
    EXPECT_EQ(describedText(price.get()), "2.50");
    EXPECT_EQ(position->valueForKey(*text("order")), order);
    // The order's fetched list learns of its new position.
    EXPECT_TRUE(membersOf(*order, "positions")->containsObject(position.get()));
    // An object keeps its identity.
    EXPECT_TRUE(::isEqual(position->primaryKey(), ownKey));

    // Null markers clear the text and, through the foreign key, the relationship. Reading them
    // gives a null pointer and not the marker.
    position->setValuesFromDic(*Dictionary::withEntries({{text("text"), Null::null()}, {text("orderId"), Null::null()}}));
    EXPECT_EQ(position->valueForKey(*text("text")), nullptr);
    EXPECT_EQ(position->valueForKey(*text("order")), nullptr);

    ChangeRecorder recorder;
    position->setValuesFromDic(*Dictionary::withEntries({{text("colour"), text("red")}}));
    EXPECT_TRUE(recorder.loggedLineContaining("Something is really wrong here"));
    // An unknown key is logged and dropped. It must not end up among the instance values either.
    EXPECT_EQ(position->iVarObjectForKey(*text("colour")), nullptr);
}

TEST_F(ObjectLoadingTest, AForeignKeyWhoseTargetArrivesLaterIsKeptAndSetAfterwards)
{
    auto position = o.newPosition("bolt");
    // No order with the key 999 exists yet, so the relationship stays null while the key itself
    // remains readable.
    position->setValuesFromDic(*Dictionary::withEntries({{text("orderId"), Number::numberWithInt(999)}}));
    EXPECT_EQ(position->valueForKey(*text("order")), nullptr);
    EXPECT_TRUE(::isEqual(position->valueForKey(*text("orderId")).get(), Number::numberWithInt(999).get()));

    // Still missing: the key stays.
    position->finallyPerformSettingOfRelationships();
    EXPECT_TRUE(::isEqual(position->valueForKey(*text("orderId")).get(), Number::numberWithInt(999).get()));

    // Gives the key once more while the order is still missing, so the last attempt starts from a
    // fresh request.
    position->setValuesFromDic(*Dictionary::withEntries({{text("orderId"), Number::numberWithInt(999)}}));
    auto order = o.context->createObjectForEntity(o.order.get());
    // The key is set before the insertion, so the order enters the context as 999 and the
    // position's foreign key can match it.
    order->setPrimaryKey(Number::numberWithInt(999).get());
    context.insertObject(*order);
    position->finallyPerformSettingOfRelationships();
    EXPECT_EQ(position->valueForKey(*text("order")), order);
    EXPECT_TRUE(::isEqual(position->valueForKey(*text("orderId")).get(), Number::numberWithInt(999).get()));
}

TEST_F(ObjectLoadingTest, TheContextsOwnReflectedChangeIsIgnored)
{
    auto position = o.newPosition("bolt");
    position->transactionDidCommitOrFail();
    // While this flag is set, both dictionary methods must leave the position as it is.
    context.ownChangeReflected = true;
    position->setValuesFromDic(*Dictionary::withEntries({{text("text"), text("nut")}}));
    EXPECT_EQ(describedText(position->valueForKey(*text("text")).get()), "bolt");
    // The relationship is validated first. It must still be fired after a dictionary has named it.
    position->relationCarrierForKey(*text("order"))->validate();
    position->validateValuesFromDic(*Dictionary::withEntries({{text("order"), Null::null()}}));
    EXPECT_TRUE(position->isRelationshipFired(*text("order")));

    // The same dictionary now takes effect, which shows that the flag held it back and not its
    // content.
    context.ownChangeReflected = false;
    position->setValuesFromDic(*Dictionary::withEntries({{text("text"), text("nut")}}));
    EXPECT_EQ(describedText(position->valueForKey(*text("text")).get()), "nut");
}

TEST_F(ObjectLoadingTest, MarkingStaleInvalidatesRelationshipsAndRecomputesDerivedValues)
{
    auto position = o.newPosition("bolt");
    position->transactionDidCommitOrFail();
    position->relationCarrierForKey(*text("order"))->validate();
    // Makes "total" current and then plants a wrong text in it, so that a recomputation can be
    // told from a value left alone.
    position->validateUncachedDerivedAttributeNamed(*text("total"));
    position->rawValueDic().setObjectForKey(text("stale").get(), *text("total"));

    // The text "@" is no value to store but marks a key as stale. The relationship loses its fired
    // state, while the derived attribute is computed anew at once.
    position->validateValuesFromDic(*Dictionary::withEntries({{text("order"), text("@")}, {text("total"), text("@")}}));
    EXPECT_FALSE(position->isRelationshipFired(*text("order")));
    // No custom logic computes "total" for positions: the recomputed value is the null marker.
    EXPECT_TRUE(Null::isNull(position->rawValueDic().objectForKey(*text("total"))));
    // A key that the dictionary does not name keeps its value.
    EXPECT_EQ(describedText(position->rawValueDic().objectForKey(*text("text"))), "bolt");
}

TEST_F(ObjectLoadingTest, TakingValuesFromADictionaryRunsTheChangeSequence)
{
    auto invoice = o.f.insert("Test_Invoice", {{"note", text("first")}});
    // Clears what the insertion recorded, so that changedKeys holds just the keys of the call
    // under test.
    o.f.invoiceLogic->reset();
    o.f.invoiceLogic->refusedKeys.insert("number");
    invoice->takeValuesFromDic(*Dictionary::withEntries({{text("note"), Null::null()}, {text("number"), text("R-1")}}));
    EXPECT_EQ(invoice->valueForKey(*text("note")), nullptr);
    // The refused key stays unset without stopping the other one: "note" is cleared and is the one
    // key recorded as changed.
    EXPECT_EQ(invoice->valueForKey(*text("number")), nullptr);
    EXPECT_EQ(o.f.invoiceLogic->changedKeys, std::vector<std::string> {"note"});
}

namespace {

// What a dictionary holds for a key: "absent", "null", "@" or the value's text.
std::string entryOf(const Dictionary& dic, const char* key)
{
    Object* value = dic.objectForKey(*text(key));
    if (!value)
        return "absent";
    // The mark "@" needs no branch of its own, as it is an ordinary text.
    return Null::isNull(value) ? "null" : describedText(value);
}

} // namespace

TEST_F(ObjectLoadingTest, KeyValueDictionariesLeaveOutOrMarkNilValuesAsEachOperationSays)
{
    // Price and order are left unset on purpose, because the operations differ in how they treat
    // such keys.
    auto position = o.newPosition("bolt");
    position->takeValueForKey(dataOf("scan").get(), text("scan").get());
    // The key is assigned when the position is made, so the expected entries read it from the
    // object.
    const std::string key = describedText(position->primaryKey().get());
    const std::string scan = describedText(dataOf("scan").get());
    auto keys = Array::withObjects({text("text"), text("price"), text("order"), text("scan")});

    struct Case {
        const char* title;
        Ref<Dictionary> dic;
        // Entries of "txobjectId", "text", "price", "scan", "order", "total".
        std::vector<std::string> expected;
    };
    // All dictionaries are built here, before "total" is made current further down. That is why it
    // is absent in every case.
    const Case cases[] = {
        {"all concrete values, nil as null", position->keyValueDic(), {key, "bolt", "null", scan, "absent", "absent"}},
        {"nil left out", position->keyValueDicIgnoringNulls(), {key, "bolt", "absent", scan, "absent", "absent"}},
        {"data skipped", position->keyValueDicConcreteOnly(true, true, true), {key, "bolt", "absent", "absent", "absent", "absent"}},
        {"broadcast: key, values, relationships to fetch again", position->keyValueDicForUDPPopulation(keys.get()),
            {key, "bolt", "null", scan, "@", "absent"}},
        {"attributes only, nil left out", position->keyValueDicForKeys(*keys), {"absent", "bolt", "absent", scan, "absent", "absent"}},
        {"attributes only, nil as null", position->keyValueDicForKeys(*keys, true), {"absent", "bolt", "null", scan, "absent", "absent"}},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.title);
        std::vector<std::string> entries;
        // These names must keep the order of the expected entries, as the two lists are compared
        // position by position.
        for (const char* name : {"txobjectId", "text", "price", "scan", "order", "total"})
            entries.push_back(entryOf(*test.dic, name));
        EXPECT_EQ(entries, test.expected);
    }
    // The broadcast names the primary key first.
    EXPECT_EQ(describedText(position->keyValueDicForUDPPopulation(keys.get())->allKeys()->firstObject()), "txobjectId");

    // A current uncached derived value is included unless only concrete attributes are asked for.
    position->validateUncachedDerivedAttributeNamed(*text("total"));
    // The entry is the null marker because nothing computes a total here. It still differs from
    // "absent".
    EXPECT_EQ(entryOf(*position->keyValueDicConcreteOnly(false), "total"), "null");
    EXPECT_EQ(entryOf(*position->keyValueDicConcreteOnly(true), "total"), "absent");

    ChangeRecorder recorder;
    // Data that is skipped leaves a log line with its length, here the 4 bytes of "scan".
    EXPECT_EQ(entryOf(*position->keyValueDicConcreteOnly(true, false, true, keys.get()), "scan"), "absent");
    EXPECT_TRUE(recorder.loggedLineContaining("Skipping Test_Position::scan of length 4"));

    // Created without a context and without a key. A broadcast needs the key, so the dictionary
    // comes back empty and the log tells why.
    auto unsaved = OVObject::createObjectForEntity(o.position.get());
    EXPECT_EQ(unsaved->keyValueDicForUDPPopulation(keys.get())->count(), 0u);
    EXPECT_TRUE(recorder.loggedLineContaining("This is bogus. No primaryKey for"));

    // Just "text" is asked for, and the primary key is added to it.
    auto withIdentity = position->keyValueDicForKeysPlusPrimayKeyAndClassId(*Array::withObjects({text("text")}));
    EXPECT_EQ(entryOf(*withIdentity, "txobjectId"), key);
    EXPECT_EQ(entryOf(*withIdentity, "text"), "bolt");
}
