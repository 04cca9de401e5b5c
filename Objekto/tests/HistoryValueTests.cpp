/*
 * Runs the time-valid values and dated roles of OVObjectExtension on a Product held in memory.
 * Before each test the fixture reads a small class model from text, converts it and creates the
 * Product, so tests start from fresh objects. They write through the functions, plain key access
 * or the generated actions, then check the rows or read at chosen dates. Dates are made and
 * printed in the zone under test, so the expected texts are the same in all zones.
 */
#include "Baserik/tests/LogCapture.h"
#include "Entavo/Model/OVAction.h"
#include "Entavo/Model/OVValue.h"
#include "Entavo/tests/InMemoryEditingContext.h"
#include "Objekto/Converter/OBModelConverter.h"
#include "Objekto/Objects/OVObjectExtension.h"
#include "Objekto/tests/ClassModelTestSupport.h"
#include "Platform/Core/Runtime/Exception.h"
#include "Platform/Core/Runtime/Key.h"
#include "Platform/Core/Values/Date.h"
#include "Platform/Core/Values/Null.h"
#include "Platform/Core/Values/TimeZone.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace {

// Products with a slogan over time, a buyer over time (a class-typed history), the single role
// of a bargain and the role of an offer held over periods; each test runs in several default time zones, the dates made in that zone.
class HistoryValues : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override
    {
        zone = TimeZone::timeZoneWithName(*text(GetParam()));
        ASSERT_TRUE(zone);
        // The default zone belongs to the whole process, so TearDown has to reset it.
        TimeZone::setDefaultTimeZone(zone.get());
        // A History attribute becomes rows in a relationship, slogan in sloganHistory, and
        // roleMode 1 makes Offer a role over time with its rows in offerArray, while Bargain with
        // 0 stays a single role.
        auto classList = PropertyList::propertyListFromData(*text(R"((
            {name = Buyer; attributes = ({name = name; category = Attribute; type = String;});},
            {name = Product; attributes = (
                {name = buyer; category = History; type = Buyer;},
                {name = label; category = Attribute; type = String;},
                {name = slogan; category = History; type = String;}
            ); roles = (
                {name = Bargain; roleMode = 0; attributes = ();},
                {name = Offer; roleMode = 1; attributes = ();}
            );}
        ))")->dataUsingEncoding(StringEncoding::UTF8));
        obmodel = OBModel::modelWithPropertyList(*as<Array>(classList));
        model = make<OBModelConverter>(obmodel.get())->fbmodelIncludingMeta(false);
        ASSERT_TRUE(model);
        context = make<InMemoryEditingContext>(model.get());
        product = newObject("Product");
    }

    void TearDown() override
    {
        // TearDown also runs when an ASSERT in SetUp has failed, and the context may not exist
        // then.
        if (context)
            context->shutdown();
        TimeZone::setDefaultTimeZone(nullptr);
    }

    Ref<OVObject> newObject(const char* entityName)
    {
        auto object = context->createObjectForEntity(model->entityNamed(*text(entityName)).get());
        context->insertObject(*object);
        return object;
    }

    Ref<Date> day(int year, int month, int day, int hour = 0) const
    {
        return Date::dateWithYear(year, month, day, hour, 0, 0, zone.get());
    }

    Ref<Array> rows() const { return as<Array>(product->valueForKey(*text("sloganHistory"))); }

    Ref<Object> sloganAt(Date* date) const { return valueForKeyAtTime(*product, *text("slogan"), date); }

    void recordSlogan(const char* slogan, Date* date) { takeValueForKeyValidFrom(*product, text(slogan).get(), *text("slogan"), date); }

    // Each row's value, validation and expiration, in validation order.
    std::vector<std::string> rowTexts() const
    {
        // The relationship's order is not relied on: the seconds of the validation serve as sort
        // key and are dropped afterwards. A row without validation counts as 0, and equal dates
        // fall back to the order of the texts.
        std::vector<std::pair<double, std::string>> described;
        for (const auto& row : *rows()) {
            auto validation = as<Date>(nilForNull(row->valueForKey(*text("validation"))));
            auto expiration = as<Date>(nilForNull(row->valueForKey(*text("expiration"))));
            auto value = as<String>(nilForNull(row->valueForKey(*text("value"))));
            described.emplace_back(validation ? validation->timeIntervalSince1970() : 0,
                (value ? value->utf8() : "-") + " " + dayText(validation.get()) + " " + dayText(expiration.get()));
        }
        std::sort(described.begin(), described.end());
        std::vector<std::string> texts;
        for (const auto& [key, line] : described)
            texts.push_back(line);
        return texts;
    }

    std::string dayText(Date* date) const
    {
        return date ? date->dateWithTimeZone(zone.get())->descriptionWithCalendarFormat(*text("%Y-%m-%d %H:%M"))->utf8() : "open";
    }

    Ref<TimeZone> zone;
    Ref<OBModel> obmodel;
    Ref<OVModel> model;
    Ref<InMemoryEditingContext> context;
    Ref<OVObject> product;
};

std::string textOf(const Ref<Object>& value)
{
    auto* string = as<String>(value.get());
    return string ? string->utf8() : "nil";
}

} // namespace

// Midnight of 1 January 2026 comes 24 hours earlier in Kiritimati, at UTC+14, than in Adak, at
// UTC-10, and Berlin and Adak also change to summer time.
INSTANTIATE_TEST_SUITE_P(TimeZones, HistoryValues,
    ::testing::Values("UTC", "Europe/Berlin", "Pacific/Kiritimati", "America/Adak"),
    [](const auto& info) {
        // Test names may hold letters, digits and underscores, so Europe/Berlin becomes
        // Europe_Berlin.
        std::string name = info.param;
        std::replace(name.begin(), name.end(), '/', '_');
        return name;
    });

TEST_P(HistoryValues, AValueIsReadAtTheTimeItIsValid)
{
    // The later value is written first, so the second write has to end its own row where the
    // existing one begins.
    recordSlogan("B", day(2026, 3, 1).get());
    recordSlogan("A", day(2026, 1, 1).get());
    EXPECT_EQ(rowTexts(), (std::vector<std::string> {"A 2026-01-01 00:00 2026-03-01 00:00", "B 2026-03-01 00:00 open"}));
    struct Case {
        Ref<Date> date;
        const char* expected;
    };
    // The bounds are tried from both sides: midnight of 1 March gives B, one second before it A.
    // An hour before the first row there is no value, and without a date the open row answers.
    const Case cases[] = {
        {day(2026, 2, 15), "A"},
        {day(2026, 3, 1), "B"},
        {Date::dateWithTimeIntervalSince1970(day(2026, 3, 1)->timeIntervalSince1970() - 1), "A"},
        {nullptr, "B"},
        {day(2025, 12, 31, 23), "nil"},
        {day(2030, 1, 1), "B"},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(dayText(test.date.get()));
        EXPECT_EQ(textOf(sloganAt(test.date.get())), test.expected);
    }
}

// C goes into the row that B had, so there are still two rows and the period of A is untouched.
TEST_P(HistoryValues, AWriteAtAnExistingValidityReplacesItsValue)
{
    recordSlogan("A", day(2026, 1, 1).get());
    recordSlogan("B", day(2026, 3, 1).get());
    recordSlogan("C", day(2026, 3, 1).get());
    EXPECT_EQ(rowTexts(), (std::vector<std::string> {"A 2026-01-01 00:00 2026-03-01 00:00", "C 2026-03-01 00:00 open"}));
    EXPECT_EQ(textOf(sloganAt(nullptr)), "C");
}

TEST_P(HistoryValues, AWriteBeforeAllRowsPrependsAndKeepsTheOpenEnd)
{
    recordSlogan("A", day(2026, 1, 1).get());
    recordSlogan("B", day(2026, 3, 1).get());
    recordSlogan("Z", day(2025, 12, 1).get());
    EXPECT_EQ(rowTexts(), (std::vector<std::string> {"Z 2025-12-01 00:00 2026-01-01 00:00",
        "A 2026-01-01 00:00 2026-03-01 00:00", "B 2026-03-01 00:00 open"}));
    EXPECT_EQ(textOf(sloganAt(day(2025, 12, 15).get())), "Z");
    EXPECT_EQ(textOf(sloganAt(day(2026, 1, 15).get())), "A");
}

// Without a date the lookup is made 100 years ahead and meets the row that starts in a year; at
// the moment now that row has not begun and the one from 2000 is valid.
TEST_P(HistoryValues, AFutureValueIsTheLatestButNotTodays)
{
    auto now = Date::date();
    recordSlogan("today", day(2000, 1, 1).get());
    recordSlogan("next year", now->dateByAddingYears(1, 0, 0, 0, 0, 0).get());
    EXPECT_EQ(textOf(sloganAt(nullptr)), "next year");
    EXPECT_EQ(textOf(sloganAt(now.get())), "today");
}

// takeValueForKeyValidFrom replaces on an equal date, so the twin has to be built by hand to get
// two rows of one date. C is then turned away for the doubled date and D for the missing one, and
// neither shows up in the rows.
TEST_P(HistoryValues, RowsSharingADateBlockWritesForIt)
{
    recordSlogan("A", day(2026, 1, 1).get());
    auto twin = newObject("Product_slogan");
    twin->takeValueForKey(day(2026, 1, 1).get(), text("validation").get());
    twin->takeValueForKey(text("twin").get(), text("value").get());
    product->addObjectToBothSidesOfRelationshipWithKey(twin.get(), *text("sloganHistory"));
    ASSERT_EQ(rows()->count(), 2u);
    recordSlogan("C", day(2026, 1, 1).get());
    recordSlogan("D", nullptr);
    auto texts = rowTexts();
    EXPECT_EQ(std::count_if(texts.begin(), texts.end(), [](const std::string& row) { return row[0] == 'C' || row[0] == 'D'; }), 0);
    EXPECT_EQ(rows()->count(), 2u);
}

// label is a plain attribute: read as history it gives nil, and a write as history must reach
// neither the attribute nor the context. The count is taken after the slogan's row exists, so that
// row does not disturb it.
TEST_P(HistoryValues, KeysWithoutHistoryReadNilAndRecordNothing)
{
    recordSlogan("A", day(2026, 1, 1).get());
    EXPECT_FALSE(valueForKeyAtTime(*product, *text("label"), nullptr));
    const size_t objects = context->registeredObjects().count();
    takeValueForKeyValidFrom(*product, text("x").get(), *text("label"), day(2026, 1, 1).get());
    EXPECT_EQ(context->registeredObjects().count(), objects);
    EXPECT_FALSE(product->valueForKey(*text("label")));
}

// Setting slogan by its plain name adds a second row instead of changing the one from 2000, and
// reading it gives the newer value.
TEST_P(HistoryValues, PlainKeyValueAccessGoesThroughTheHistory)
{
    recordSlogan("old", day(2000, 1, 1).get());
    product->takeValueForKey(text("new").get(), text("slogan").get());
    EXPECT_EQ(rows()->count(), 2u);
    EXPECT_EQ(textOf(product->valueForKey(*text("slogan"))), "new");

    auto buyer = newObject("Buyer");
    product->takeValueForKey(buyer.get(), text("buyer").get());
    EXPECT_EQ(product->valueForKey(*text("buyer")), Ref<Object>(buyer)) << "a class-typed history keeps objects";
}

TEST_P(HistoryValues, TheGeneratedActionRecordsAValue)
{
    auto action = model->entityNamed(*text("Product"))->actionNamed(*text("setSlogan:validFrom:"));
    ASSERT_TRUE(action);
    // The arguments come in the order of the action's name, the value and then the date.
    action->performActionOnObject(*product, Array::withObjects({text("A"), day(2026, 1, 1)}).get());
    EXPECT_EQ(textOf(sloganAt(day(2026, 6, 1).get())), "A");
}

// Bargain is a single role. Discarding it as of 1990 and taking it without a date both work,
// whereas a role over time would refuse a discard before its start and ignore a taking without a
// date.
TEST_P(HistoryValues, DatedRoleOperationsActAsTheirUndatedForms)
{
    LogCapture log;
    auto entity = model->entityNamed(*text("Product"));
    auto isBargain = entity->valueNamed(*text("isBargain"));
    auto isNotBargain = entity->valueNamed(*text("isNotBargain"));
    ASSERT_TRUE(isBargain && isNotBargain);
    EXPECT_FALSE(isBargain->determineValueOnObject(*product, nullptr));
    EXPECT_TRUE(isNotBargain->determineValueOnObject(*product, nullptr));

    entity->actionNamed(*text("becomeBargain"))->performActionOnObject(*product, nullptr);
    auto bargain = product->role(*text("Bargain"));
    ASSERT_TRUE(bargain);
    EXPECT_EQ(roleAtTime(*product, *text("Bargain"), day(1990, 1, 1).get()), bargain) << "the date is not used";
    EXPECT_TRUE(as<Number>(isBargain->determineValueOnObject(*product, nullptr))->isEqual(Number::numberWithInt(1).get()));
    EXPECT_FALSE(isNotBargain->determineValueOnObject(*product, nullptr));

    discardRoleExpireAt(*product, *text("Bargain"), day(1990, 1, 1).get());
    EXPECT_FALSE(hasRole(*product, *text("Bargain")));
    takeRoleValidFrom(*product, *text("Bargain"), nullptr);
    EXPECT_TRUE(hasRole(*product, *text("Bargain")));
}

TEST_P(HistoryValues, ARoleOverTimeIsServedFromItsRows)
{
    auto entity = model->entityNamed(*text("Product"));
    auto becomeOffer = entity->actionNamed(*text("becomeOfferValidFrom:"));
    auto offerNow = entity->valueNamed(*text("offer"));
    auto isOffer = entity->valueNamed(*text("isOffer"));
    ASSERT_TRUE(becomeOffer && offerNow && isOffer);
    EXPECT_FALSE(isOffer->determineValueOnObject(*product, nullptr));

    becomeOffer->performActionOnObject(*product, Array::withObjects({day(2026, 1, 1)}).get());
    auto offer = roleAtTime(*product, *text("Offer"), day(2026, 2, 1).get());
    ASSERT_TRUE(offer);
    EXPECT_TRUE(offer->isKindOfEntity(model->entityNamed(*text("Offer")).get()));
    EXPECT_FALSE(roleAtTime(*product, *text("Offer"), day(2025, 12, 31).get()));
    EXPECT_EQ(offerNow->determineValueOnObject(*product, nullptr), Ref<Object>(offer)) << "valid from a past date";
    EXPECT_TRUE(isOffer->determineValueOnObject(*product, nullptr));
    EXPECT_EQ(offer->valueForKey(*text("product")), Ref<Object>(product));

    struct Refusal {
        std::function<void()> call;
        const char* reason;
    };
    // The role runs from 1 January 2026 and is open, so a second taking is refused at whatever
    // date, and a discard in June 2025 lies before its start.
    const Refusal refusals[] = {
        {[&] { takeRoleValidFrom(*product, *text("Offer"), day(2026, 6, 1).get()); }, "Role Offer is already asssigned!"},
        {[&] { discardRoleExpireAt(*product, *text("Offer"), day(2025, 6, 1).get()); }, "Invalid discard date for role Offer!"},
    };
    for (const auto& refusal : refusals) {
        try {
            refusal.call();
            ADD_FAILURE() << "no refusal: " << refusal.reason;
        } catch (const InternalInconsistencyException& exception) {
            EXPECT_EQ(exception.reason().utf8(), refusal.reason);
        }
    }
    EXPECT_EQ(as<Array>(product->valueForKey(*text("offerArray")))->count(), 1u);

    discardRoleExpireAt(*product, *text("Offer"), day(2026, 3, 1).get());
    EXPECT_EQ(roleAtTime(*product, *text("Offer"), day(2026, 2, 28).get()), offer);
    EXPECT_FALSE(roleAtTime(*product, *text("Offer"), day(2026, 3, 1).get())) << "the expiration is excluded";
    // This reads the present moment, so it holds once the clock has passed 1 March 2026, when the
    // role ended.
    EXPECT_FALSE(hasRole(*product, *text("Offer")));
    // The one row has expired, so there is no open one left to discard.
    EXPECT_THROW(discardRoleExpireAt(*product, *text("Offer"), day(2026, 4, 1).get()), InternalInconsistencyException);

    // With no open row the role can be taken again. The new period gets a row of its own and the
    // old one remains as history.
    takeRoleValidFrom(*product, *text("Offer"), day(2026, 4, 1).get());
    EXPECT_EQ(as<Array>(product->valueForKey(*text("offerArray")))->count(), 2u);
    EXPECT_NE(roleAtTime(*product, *text("Offer"), day(2026, 5, 1).get()), offer);
}
