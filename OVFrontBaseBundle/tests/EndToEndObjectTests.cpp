// One object round trip through the database editing context, run on each adaptor: an article
// inserted and saved, fetched in a second context, updated, saved, deleted and saved, with the
// table read through a channel of its own after every save. The test programs run again under
// other time zones, so the dates read back are checked in each.

#include "OVFrontBaseBundle/tests/BothAdaptorsTestSupport.h"

#include "Entavo/Objects/OVCustomClassProtocol.h"
#include "Platform/Core/Runtime/Exception.h"
#include "Platform/Core/Values/Data.h"
#include "Platform/Core/Values/Date.h"
#include "Platform/Core/Values/DecimalNumber.h"
#include "Platform/Core/Values/TimeZone.h"

#include <string>
#include <utility>
#include <vector>

namespace {

using Rows = std::vector<std::vector<std::string>>;

// The users and "Test_Article" with a key, texts, a count, a float, a long text, bytes, money, a
// day and a time.
Ref<OVModel> endToEndModel()
{
    auto model = make<OVModel>();
    addUsers(*model);
    auto article = tableEntity(*model, "Test_Article", "TEST_ARTICLE");
    typedAttribute(*article, "name", "String");
    typedAttribute(*article, "code", "ShortString");
    typedAttribute(*article, "stock", "Integer");
    typedAttribute(*article, "weight", "Float");
    typedAttribute(*article, "note", "Text");
    typedAttribute(*article, "picture", "Data");
    typedAttribute(*article, "price", "Money");
    typedAttribute(*article, "delivered", "Date");
    typedAttribute(*article, "changed", "DateTime");
    return model;
}

class EndToEndObjectTest : public BothAdaptorsTest {
protected:
    // Builds a new model on each call, so two contexts of one test share no entity objects; a
    // custom instance set on one context's entity stays out of the other's.
    Ref<OVDatabaseEditingContext> openContext() { return BothAdaptorsTest::openContext(endToEndModel()); }
    // Ordering by ID gives the rows a fixed place, so a test can compare whole results or pick a
    // row by position.
    Rows storedArticles() { return storedRows("SELECT ID, NAME, CODE, STOCK FROM TEST_ARTICLE ORDER BY ID"); }

    // Answers null both when the fetch gives nothing and when it gives a count other than one, so
    // callers can test for a missing article with one check.
    static Ref<OVObject> articleIn(OVDatabaseEditingContext& context, long long key)
    {
        auto specification = OVFetchSpecification::fetchSpecificationWithEntityName(
            text("Test_Article").get(), keyEquals("id", Number::numberWithLongLong(key)), nullptr);
        auto found = context.objectsWithFetchSpecification(*specification, true, 1);
        return found && found->count() == 1 ? Ref<OVObject>(static_cast<OVObject*>(found->objectAtIndex(0))) : nullptr;
    }

    static void setValue(OVObject& object, const char* key, Ref<Object> value) { object.takeValueForKey(value.get(), text(key).get()); }
    static std::string valueText(OVObject& object, const char* key) { return textOfValue(object.valueForKey(*text(key)).get()); }
};

TEST_P(EndToEndObjectTest, AnArticleIsInsertedFetchedUpdatedAndDeletedThroughTheContext)
{
    auto writer = openContext();
    auto inserted = writer->createObjectForEntity(writer->model()->entityNamed(*text("Test_Article")).get());
    ASSERT_TRUE(inserted && writer->insertObject(*inserted));
    setValue(*inserted, "name", text("Spanner"));
    setValue(*inserted, "code", text("SP-1"));
    setValue(*inserted, "stock", Number::numberWithInt(4));
    setValue(*inserted, "weight", Number::numberWithDouble(2.5));
    // The apostrophe would end an SQL string literal if it were not escaped, and the umlaut and
    // line break must survive the round trip as well.
    const auto note = text("O'Brien's note: Müller\nsecond line");
    // The length is given because the first byte is zero, which would end a C string. The four
    // bytes are 00, 01, the apostrophe and FF; the apostrophe also ends the hex escape before it.
    const auto picture = Data::withBytes("\x00\x01'\xff", 4);
    const auto price = DecimalNumber::decimalNumberWithString(*text("1234.50"));
    // Midnight is the hour at which a day shifts most easily: at one hour east of UTC this instant
    // is 23:00 on 28 February in UTC, so a day taken from the UTC value would come back wrong.
    const auto delivered = Date::dateWithYear(2024, 2, 29, 0, 0, 0, TimeZone::defaultTimeZone().get());
    // Late evening tests the other direction: at five hours west of UTC this is 04:45:10 on 16
    // July in UTC. The July date also brings in summer time where the zone has it.
    const auto changed = Date::dateWithYear(2024, 7, 15, 23, 45, 10, TimeZone::defaultTimeZone().get());
    setValue(*inserted, "note", note);
    setValue(*inserted, "picture", picture);
    setValue(*inserted, "price", price);
    setValue(*inserted, "delivered", delivered);
    setValue(*inserted, "changed", changed);
    writer->saveChanges();
    // Must stop the test here, since the next line reads a number out of the key.
    ASSERT_TRUE(inserted->primaryKey()) << "the saved article has no key";
    const long long key = as<Number>(inserted->primaryKey())->longLongValue();
    const std::string keyText = std::to_string(key);
    EXPECT_EQ(storedArticles(), (Rows {{keyText, "Spanner", "SP-1", "4"}}));

    auto reader = openContext();
    auto fetched = articleIn(*reader, key);
    ASSERT_TRUE(fetched) << "the saved article is not found by a second context";
    // A different object shows that the values checked below were not simply read back from the
    // writer's instance.
    EXPECT_NE(fetched, inserted);
    // Sends the long text back as a condition, so the quote has to be written correctly in a
    // comparison too and not just in the insert.
    auto byNote = OVFetchSpecification::fetchSpecificationWithEntityName(text("Test_Article").get(), keyEquals("note", note), nullptr);
    auto foundByNote = reader->objectsWithFetchSpecification(*byNote, true, 0);
    EXPECT_TRUE(foundByNote && foundByNote->count() == 1) << "a long text with a quote does not equal itself";
    EXPECT_EQ(valueText(*fetched, "name"), "Spanner");
    EXPECT_EQ(valueText(*fetched, "code"), "SP-1");
    EXPECT_EQ(valueText(*fetched, "stock"), "4");
    EXPECT_EQ(valueText(*fetched, "weight"), "2.5");
    // Wrapping each expected value in Ref<Object> gives the pairs one common type, which the
    // braced list needs. The values are compared with isEqual, so the result does not hang on how
    // they are printed.
    for (const auto& [property, expected] : {std::pair {"note", Ref<Object>(note)}, std::pair {"picture", Ref<Object>(picture)},
             std::pair {"price", Ref<Object>(price)}}) {
        auto value = fetched->valueForKey(*text(property));
        EXPECT_TRUE(value && value->isEqual(expected.get())) << property << ": " << textOfValue(value.get());
    }
    // Compares instants rather than printed dates, so the check holds in whichever time zone the
    // program runs.
    for (const auto& [property, expected] : {std::pair {"delivered", delivered}, std::pair {"changed", changed}}) {
        auto* value = as<Date>(fetched->valueForKey(*text(property)).get());
        ASSERT_TRUE(value) << property;
        EXPECT_EQ(value->timeIntervalSince1970(), expected->timeIntervalSince1970()) << property << ": " << textOfValue(value);
    }

    // Changes two of the columns; the code is left alone and must still read SP-1 in the row after
    // the save.
    setValue(*fetched, "name", text("Wrench"));
    setValue(*fetched, "stock", Number::numberWithInt(5));
    reader->saveChanges();
    EXPECT_FALSE(reader->hasChanges());
    EXPECT_EQ(storedArticles(), (Rows {{keyText, "Wrench", "SP-1", "5"}}));

    ASSERT_TRUE(reader->deleteObject(*fetched));
    reader->saveChanges();
    EXPECT_EQ(storedArticles(), Rows {});
    EXPECT_EQ(articleIn(*reader, key), nullptr) << "the deleted article is still found";
}

INSTANTIATE_TEST_SUITE_P(Adaptors, EndToEndObjectTest, ::testing::ValuesIn(bothAdaptors), adaptorCaseName);

// Deleting an object it stands behind saves another client's context: at that moment the first
// save has checked its rows against the database and not written them yet.
class SaveWhileAnotherWrites : public OVCustomClassProtocol {
public:
    void objectWillBeDeleted(OVObject&) override
    {
        // Takes the context out before saving it, so a further call of this hook finds null and
        // returns instead of saving a second time.
        auto saving = std::exchange(other, nullptr);
        if (!saving)
            return;
        // A refused save is a permitted outcome here. The exception is held back so that it does
        // not break off the outer save that called the hook, and otherSaved stays false to record
        // it.
        try {
            saving->saveChanges();
            otherSaved = true;
        } catch (const Exception&) {
        }
    }
    Ref<OVDatabaseEditingContext> other;
    bool otherSaved = false;
};

// A suite name of its own lets this test be instantiated for a different set of adaptors than the
// round trip above.
class EndToEndConcurrencyTest : public EndToEndObjectTest {};

TEST_P(EndToEndConcurrencyTest, AChangeCommittedBetweenAnotherSavesCheckAndItsWriteIsNotLost)
{
    auto writer = openContext();
    std::vector<long long> keys;
    // Spanner is the row both clients change; Trigger exists to be deleted, which is what calls
    // the hook during the first client's save.
    for (const char* name : {"Spanner", "Trigger"}) {
        auto inserted = writer->createObjectForEntity(writer->model()->entityNamed(*text("Test_Article")).get());
        ASSERT_TRUE(inserted && writer->insertObject(*inserted));
        setValue(*inserted, "name", text(name));
        setValue(*inserted, "stock", Number::numberWithInt(4));
        // The key is read before the save, so this relies on the inserted object already having
        // one.
        keys.push_back(as<Number>(inserted->primaryKey())->longLongValue());
    }
    writer->saveChanges();

    auto first = openContext();
    auto second = openContext();
    setValue(*articleIn(*first, keys[0]), "stock", Number::numberWithInt(5));
    auto logic = make<SaveWhileAnotherWrites>();
    logic->other = second;
    first->model()->entityNamed(*text("Test_Article"))->setCustomInstance(logic.get());
    ASSERT_TRUE(first->deleteObject(*articleIn(*first, keys[1])));
    // Both clients have now read a stock of 4 and hold different changes, 5 and 6, before either
    // of them saves.
    setValue(*articleIn(*second, keys[0]), "stock", Number::numberWithInt(6));

    bool firstSaved = false;
    try {
        first->saveChanges();
        firstSaved = true;
    } catch (const Exception&) {
    }
    // Exactly one save must succeed: the check fails when both went through, and also when neither
    // did.
    EXPECT_NE(firstSaved, logic->otherSaved) << "both saves went through: one of them overwrote the other's stock unseen";
    const std::string kept = firstSaved ? "5" : "6";
    // Looks at the first row alone, because whether Trigger is still there depends on which client
    // won. The code was not set on insert, so it reads NULL.
    EXPECT_EQ(storedArticles().at(0), (std::vector<std::string> {std::to_string(keys[0]), "Spanner", "NULL", kept}));
}

// On SQLite the second save waits for the first one's write lock; shown by the two-process tests.
INSTANTIATE_TEST_SUITE_P(Adaptors, EndToEndConcurrencyTest, ::testing::Values(AdaptorCase {"FrontBase", freshFrontBaseDatabase}), adaptorCaseName);

} // namespace
