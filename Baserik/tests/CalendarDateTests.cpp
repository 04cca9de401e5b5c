/*
 * Checks the calendar functions on dates: ISO weeks, weekdays, comparison, elapsed time, day
 * boundaries, texts and lookups by key. The fixture sets Berlin as the default zone before a test
 * and clears it afterwards, and the dates and expected texts rely on that setting. Most results
 * are compared as texts with a UTC offset, so a wrong zone shows as well as a wrong time. Many
 * dates lie next to a year end or a clock change, where counting in fixed days of 24 hours would
 * go wrong.
 */
#include "Baserik/Dates/SRCalendarDateExtension.h"
#include "Baserik/tests/LogCapture.h"

#include "Platform/Core/Runtime/Exception.h"
#include "Platform/Core/Values/Date.h"
#include "Platform/Core/Values/Number.h"
#include "Platform/Core/Values/TimeZone.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Dates are made in Berlin, the default zone while a test runs, unless a test names another zone.
class CalendarDates : public ::testing::Test {
protected:
    void SetUp() override { TimeZone::setDefaultTimeZone(berlin.get()); }
    // The default zone is shared by the whole process, so it is reset here; otherwise Berlin would
    // stay in force for tests that run later.
    void TearDown() override { TimeZone::setDefaultTimeZone(nullptr); }

    // Without a zone the fields are read in the default zone, so the same call gives +0100 in
    // winter and +0200 in summer.
    static Ref<Date> date(int year, int month, int day, int hour = 0, int minute = 0, int second = 0, TimeZone* zone = nullptr)
    {
        return Date::dateWithYear(year, month, day, hour, minute, second, zone);
    }
    // The offset at the end tells apart dates that show the same wall clock in different zones.
    static std::string text(const Ref<Date>& date) { return date->descriptionWithCalendarFormat(*"%Y-%m-%d %H:%M:%S %z"_s)->utf8(); }

    Ref<TimeZone> berlin = TimeZone::timeZoneWithName(*"Europe/Berlin"_s);
    Ref<TimeZone> newYork = TimeZone::timeZoneWithName(*"America/New_York"_s);
};

} // namespace

TEST_F(CalendarDates, CalendarWeeksFollowIsoRulesAtYearEnds)
{
    struct Case {
        int year, month, day, hour;
        int week;
    };
    // A week belongs to the year that holds its Thursday. Sunday 2021-01-03 follows Thursday
    // 2020-12-31 and so is in week 53, while Monday 2024-12-30 comes before Thursday 2025-01-02
    // and is already in week 1.
    const Case cases[] = {
        {2020, 12, 31, 12, 53},
        {2021, 1, 3, 23, 53}, // Sunday, last day of the week
        {2021, 1, 4, 0, 1},
        {2024, 12, 30, 0, 1},
        {2025, 12, 29, 0, 1},
        {2026, 1, 4, 23, 1},
        {2027, 1, 1, 0, 53},
        {2026, 12, 31, 0, 53},
        {2021, 3, 28, 23, 12}, // the day the clocks go forward
        {2021, 10, 31, 23, 43}, // the day they go back
        {2022, 1, 2, 12, 52},
    };
    for (const Case& c : cases)
        EXPECT_EQ(calendarWeek(*date(c.year, c.month, c.day, c.hour)), c.week) << c.year << "-" << c.month << "-" << c.day;
}

TEST_F(CalendarDates, MondayOfCalendarWeekIsMidnightInTheDefaultZone)
{
    struct Case {
        int week, year;
        const char* monday;
    };
    // The Monday of week 1 can lie in the year before, as for 2026. Week 13 of 2021 begins the day
    // after the clocks went forward, hence the offset +0200.
    const Case cases[] = {
        {1, 2026, "2025-12-29 00:00:00 +0100"},
        {53, 2020, "2020-12-28 00:00:00 +0100"},
        {1, 2021, "2021-01-04 00:00:00 +0100"},
        {13, 2021, "2021-03-29 00:00:00 +0200"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(text(dateOfMondayInCalendarWeek(c.week, c.year)), c.monday) << c.week << "/" << c.year;
}

TEST_F(CalendarDates, WeekdaysMondaysAndThursdaysKeepTheTimeOfDay)
{
    // Weekdays count from 0 for Monday to 6 for Sunday. From this Sunday, Monday is six days back
    // and Thursday three, both in the old year.
    Ref<Date> sunday = date(2021, 1, 3, 14, 30);
    EXPECT_EQ(wochentag(*sunday), 6);
    EXPECT_EQ(wochentag(*date(2021, 1, 4)), 0);
    EXPECT_EQ(text(montag(*sunday)), "2020-12-28 14:30:00 +0100");
    EXPECT_EQ(text(donnerstag(*sunday)), "2020-12-31 14:30:00 +0100");
    // Across the switch to summer time the wall-clock time stays.
    Ref<Date> switchDay = date(2021, 3, 28, 12);
    // Noon on the 28th is only 143 hours after noon on the 22nd. Taking off six times 24 hours
    // would give 11:00 instead of 12:00.
    EXPECT_EQ(text(montag(*switchDay)), "2021-03-22 12:00:00 +0100");
    EXPECT_EQ(text(donnerstag(*date(2021, 3, 22, 12))), "2021-03-25 12:00:00 +0100");
}

TEST_F(CalendarDates, DatesCompareByTheirOwnCalendarFields)
{
    // The two instants are six hours apart, 08:00 and 14:00 in GMT, yet they count as the same
    // because both clocks show 10:00:00.
    Ref<Date> tenInBerlin = date(2021, 5, 1, 10, 0, 0);
    Ref<Date> tenInNewYork = date(2021, 5, 1, 10, 0, 0, newYork.get());
    EXPECT_EQ(compare(*tenInBerlin, tenInNewYork.get()), ComparisonResult::Same);
    EXPECT_TRUE(isEqual(*tenInBerlin, tenInNewYork.get()));
    // The library's rule replaces the platform's for every caller, hashing included.
    EXPECT_TRUE(tenInBerlin->isEqual(tenInNewYork.get()));
    // Dates that are equal must have equal hashes, or a lookup in a hashed collection could miss
    // an equal key.
    EXPECT_EQ(tenInBerlin->hash(), tenInNewYork->hash());
    EXPECT_EQ(tenInBerlin->compare(*tenInNewYork), ComparisonResult::Same);

    // Earlier by its fields although later as an instant.
    Ref<Date> nineInNewYork = date(2021, 5, 1, 9, 59, 59, newYork.get());
    EXPECT_EQ(compare(*nineInNewYork, tenInBerlin.get()), ComparisonResult::Ascending);
    EXPECT_EQ(compareDate(*nineInNewYork, tenInBerlin.get()), ComparisonResult::Same);
    // The day is left out here, so 10:00:00 against 09:59:59 decides.
    EXPECT_EQ(compareTime(*tenInBerlin, nineInNewYork.get()), ComparisonResult::Descending);
    // The day decides before the time.
    EXPECT_EQ(compare(*date(2021, 4, 30, 23), date(2021, 5, 1, 1).get()), ComparisonResult::Ascending);
    // Fractions of a second do not count.
    Ref<Date> later = Date::dateWithTimeIntervalSince1970(tenInBerlin->timeIntervalSince1970() + 0.5);
    EXPECT_TRUE(isEqual(*tenInBerlin, later.get()));
}

// Dates read again from a store are new objects of the same instant in the same zone; the wall
// clock still decides for any other pair.
TEST_F(CalendarDates, SameInstantsInSameZonesAreEqualAndOthersCompareByFields)
{
    Ref<Date> read = Date::dateWithTimeIntervalSince1970(1700000000.25);
    Ref<Date> readAgain = Date::dateWithTimeIntervalSince1970(1700000000.25);
    // The zone is looked up again by name, so the comparison must also hold for a zone obtained
    // separately.
    Ref<Date> inZoneOfSameName = readAgain->dateWithTimeZone(TimeZone::timeZoneWithName(*"Europe/Berlin"_s).get());
    EXPECT_TRUE(isEqual(*read, readAgain.get()));
    EXPECT_TRUE(isEqual(*read, inZoneOfSameName.get()));
    EXPECT_EQ(compare(*read, inZoneOfSameName.get()), ComparisonResult::Same);

    Ref<Date> secondLater = Date::dateWithTimeIntervalSince1970(1700000001.25);
    EXPECT_FALSE(isEqual(*read, secondLater.get()));
    EXPECT_EQ(compare(*read, secondLater.get()), ComparisonResult::Ascending);
    EXPECT_EQ(compare(*secondLater, read.get()), ComparisonResult::Descending);
    // The instant stays and only the zone changes: Berlin shows 23:13:20 and New York 17:13:20, so
    // the Berlin date counts as the later one.
    Ref<Date> sameInstantInNewYork = read->dateWithTimeZone(newYork.get());
    EXPECT_EQ(compare(*read, sameInstantInNewYork.get()), ComparisonResult::Descending);

    // 02:30 comes twice when summer time ends: two instants an hour apart, the same wall clock.
    Ref<Date> firstHalfPastTwo = Date::dateWithTimeIntervalSince1970(1635640200);
    Ref<Date> secondHalfPastTwo = Date::dateWithTimeIntervalSince1970(1635643800);
    // Both texts are asserted first, because the equality below proves something only if the wall
    // clocks agree while the offsets differ.
    ASSERT_EQ(text(firstHalfPastTwo), "2021-10-31 02:30:00 +0200");
    ASSERT_EQ(text(secondHalfPastTwo), "2021-10-31 02:30:00 +0100");
    EXPECT_TRUE(isEqual(*firstHalfPastTwo, secondHalfPastTwo.get()));
}

TEST_F(CalendarDates, ComparingWithSomethingElseRaisesOrAnswersNo)
{
    // The capture has to exist before the calls whose messages are checked below.
    LogCapture log;
    Ref<Date> day = date(2021, 5, 1, 10);
    // The exception is caught by hand so that its reason can be compared too; FAIL ends the test
    // if nothing is raised.
    try {
        compare(*day, Number::numberWithInt(5).get());
        FAIL() << "no exception";
    } catch (const InternalInconsistencyException& exception) {
        EXPECT_EQ(exception.reason().utf8(), "other 5 is no date");
    }
    EXPECT_TRUE(log.contains("other 5 is no date"));

    // Unlike compare, isEqual answers no for nil and for an object of another class instead of
    // raising.
    EXPECT_FALSE(isEqual(*day, nullptr));
    EXPECT_FALSE(isEqual(*day, "May"_s.get()));
    EXPECT_TRUE(log.contains("Attention: 2021-05-01 10:00:00 +0200 isEqual: was called with May (String)"));
}

TEST_F(CalendarDates, ElapsedTimeCarriesUnaskedPartsDown)
{
    Ref<Date> start = date(2021, 3, 1, 8);
    Ref<Date> end = Date::dateWithTimeIntervalSince1970(start->timeIntervalSince1970() + 93784.4); // 1d 2h 3m 4s
    struct Case {
        bool days, hours, minutes, seconds;
        long expected[4];
    };
    // A part that is not asked for goes into the next smaller one that is. Without days, one day
    // and 2 hours become 26 hours; without hours too, 26 * 60 + 3 gives 1563 minutes. Seconds that
    // are not asked for are dropped, as is the fraction of 0.4.
    const Case cases[] = {
        {true, true, true, true, {1, 2, 3, 4}},
        {false, true, true, true, {0, 26, 3, 4}},
        {false, false, true, true, {0, 0, 1563, 4}},
        {false, false, false, true, {0, 0, 0, 93784}},
        {true, false, true, false, {1, 0, 123, 0}},
        {true, true, false, true, {1, 2, 0, 184}},
    };
    for (const Case& c : cases) {
        long parts[4] = {};
        // A null pointer marks a part as not asked for. Its slot keeps the 0 from the
        // initialization, which is what the table expects there.
        daysHoursMinutesSecondsSinceDate(*end, c.days ? &parts[0] : nullptr, c.hours ? &parts[1] : nullptr,
            c.minutes ? &parts[2] : nullptr, c.seconds ? &parts[3] : nullptr, *start);
        for (int index = 0; index < 4; ++index)
            EXPECT_EQ(parts[index], c.expected[index]) << "case " << (&c - cases) << " part " << index;
    }

    // With the two dates exchanged the reference date is the later one, which raises instead of
    // giving negative parts.
    try {
        long days = 0;
        daysHoursMinutesSecondsSinceDate(*start, &days, nullptr, nullptr, nullptr, *end);
        FAIL() << "no exception";
    } catch (const InternalInconsistencyException& exception) {
        EXPECT_EQ(exception.reason().utf8(), "sinceDate 2021-03-02 10:03:04 +0100 lies in the future");
    }
}

TEST_F(CalendarDates, DayBoundariesAndTimeOfDay)
{
    // The clocks go forward on this day, so its midnight has the offset +0100 although the
    // afternoon has +0200.
    Ref<Date> afternoon = date(2021, 3, 28, 15, 45, 36);
    Ref<Date> midnight = dateByNullifyingHoursAndMinutes(*afternoon);
    EXPECT_EQ(text(midnight), "2021-03-28 00:00:00 +0100");
    EXPECT_EQ(midnight->description()->utf8(), "28.03.2021");
    // The day is the one of the date's own zone; its midnight is the default zone's.
    EXPECT_EQ(text(dateByNullifyingHoursAndMinutes(*date(2021, 5, 1, 22, 0, 0, newYork.get()))), "2021-05-01 00:00:00 +0200");

    // Hours and minutes come from the second date, but its 30 seconds do not, and the 36 seconds
    // of the receiver are cleared as well.
    EXPECT_EQ(text(dateBySettingTimeFromDate(*afternoon, *date(2020, 1, 1, 8, 15, 30))), "2021-03-28 08:15:00 +0200");
    EXPECT_EQ(text(dateForFirstDayInMonth(*afternoon)), "2021-03-01 15:45:36 +0100");
    // Seconds count too: 15 + 45 / 60 + 36 / 3600 is 15.76.
    EXPECT_EQ(hoursFromCalendarDate(*afternoon), 15.76f);
    EXPECT_EQ(text(calendarDateWithNullifiedHoursAndMinutes()), text(dateByNullifyingHoursAndMinutes(*Date::date())));
}

TEST_F(CalendarDates, TextsOfDates)
{
    Ref<Date> day = date(2021, 5, 1, 10, 5, 9);
    EXPECT_EQ(xmlRepresentation(*day)->utf8(), "2021-05-01 10:05:09 +0200");
    EXPECT_EQ(descriptionWithStyle(*day)->utf8(), "May 1, 2021");

    Ref<Date> read = dateWithString(*"01.05.2021 10:00"_s, *"%d.%m.%Y %H:%M"_s, newYork.get());
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(text(read), "2021-05-01 10:00:00 -0400");
    // A text that does not fit the format gives nil rather than an exception.
    EXPECT_EQ(dateWithString(*"1 May"_s, *"%d.%m.%Y"_s, nullptr), nullptr);
}

TEST_F(CalendarDates, KeyValueLookupsReachTheCalendarAccessors)
{
    Ref<Date> day = date(2020, 12, 31, 12);
    // The calendar week arrives boxed as a Number when it is asked for by key.
    EXPECT_EQ(as<Number>(day->valueForKey(*"calendarWeek"_s))->intValue(), 53);
    EXPECT_EQ(as<String>(day->valueForKey(*"xmlRepresentation"_s))->utf8(), "2020-12-31 12:00:00 +0100");
}
