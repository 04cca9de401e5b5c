/*
 * Checks how instants, time zones and wall clock fields turn into each other. A date holds an
 * instant with a zone and a calendar format: its fields and texts depend on all of these, its
 * equality on the instant alone. Most tests run with Berlin as the default zone, which new dates
 * take when none is given, and centre on the two hours a year when the clock jumps. The zone tests
 * check offsets against an independent answer from Python, and one test changes the default zone
 * on a second thread while dates are made.
 */
#include "Platform/Core/Values/Date.h"

#include "Platform/Core/Values/Number.h"
#include "Platform/Core/Values/TimeZone.h"

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <gtest/gtest.h>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

// Answers null for a zone it cannot find; callers that go on to use the zone have to check or pass
// a known name.
Ref<TimeZone> zoneNamed(const char* name) { return TimeZone::timeZoneWithName(*String::withUTF8(name)); }

// Null when the text does not fit the format. A text without a zone is read in the default zone.
Ref<Date> parsed(const char* text, const char* format)
{
    return Date::dateWithStringCalendarFormat(*String::withUTF8(text), *String::withUTF8(format));
}

// Writes in the given format and the date's own zone, leaving the format the date carries unused.
std::string written(const Ref<Date>& date, const char* format)
{
    return date->descriptionWithCalendarFormat(*String::withUTF8(format))->utf8();
}

// New dates take the default zone; these tests run in Berlin.
class DateInBerlin : public ::testing::Test {
protected:
    // The default zone is shared by the whole process, so the previous one is saved before it is
    // replaced and put back in TearDown. If Berlin cannot be found, the fatal failure here keeps
    // the test body from running.
    void SetUp() override
    {
        previousDefault_ = TimeZone::defaultTimeZone();
        berlin_ = zoneNamed("Europe/Berlin");
        ASSERT_TRUE(berlin_);
        TimeZone::setDefaultTimeZone(berlin_.get());
    }
    void TearDown() override { TimeZone::setDefaultTimeZone(previousDefault_.get()); }

    Ref<TimeZone> previousDefault_;
    Ref<TimeZone> berlin_;
};

// The offsets of the zone at the instants by python3's zoneinfo; empty when it cannot answer.
std::vector<int> offsetsByPython(const char* zone, const std::vector<long long>& instants)
{
    // The single quotes hand the program to the shell as one word. The zone and the instants
    // follow as arguments, the zone first, and are not quoted, so they must hold nothing the shell
    // treats specially. One offset in seconds is printed per instant, in the same order.
    std::string command = "/usr/bin/python3 -c 'import sys, datetime, zoneinfo; z = zoneinfo.ZoneInfo(sys.argv[1]); "
                          "print(*(int(datetime.datetime.fromtimestamp(int(t), z).utcoffset().total_seconds()) for t in sys.argv[2:]))' ";
    command += zone;
    for (long long instant : instants)
        command += " " + std::to_string(instant);
    std::vector<int> offsets;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        std::string output;
        char buffer[4096];
        // Reads until the pipe is at its end, since one read may bring only part of the output.
        while (size_t read = fread(buffer, 1, sizeof buffer, pipe))
            output.append(buffer, read);
        pclose(pipe);
        std::istringstream words(output);
        // Stops at the first word that is not a number, so a broken answer comes out shorter than
        // the list of instants. Callers have to check the size.
        for (int offset; words >> offset;)
            offsets.push_back(offset);
    }
    return offsets;
}

} // namespace

TEST(TimeZone, KnowsNamedZonesAndFixedOffsets)
{
    EXPECT_FALSE(zoneNamed("Mars/Olympus_Mons"));
    EXPECT_FALSE(zoneNamed(""));
    Ref<TimeZone> berlin = zoneNamed("Europe/Berlin");
    ASSERT_TRUE(berlin);
    EXPECT_EQ(berlin->name()->utf8(), "Europe/Berlin");
    // The same name gives the same object, not just an equal one.
    EXPECT_EQ(berlin.get(), zoneNamed("Europe/Berlin").get());
    const double winter = 1704067200; // 2024-01-01 00:00 UTC
    const double summer = 1720098429; // 2024-07-04 13:07:09 UTC
    EXPECT_EQ(berlin->secondsFromGMTForDate(winter), 3600);
    EXPECT_EQ(berlin->secondsFromGMTForDate(summer), 7200);
    EXPECT_EQ(berlin->abbreviationForDate(winter)->utf8(), "CET");
    EXPECT_EQ(berlin->abbreviationForDate(summer)->utf8(), "CEST");
    EXPECT_EQ(zoneNamed("America/New_York")->abbreviationForDate(summer)->utf8(), "EDT");

    struct Case {
        int seconds;
        const char* name;
    };
    // The name is made of hours and minutes: -19800 seconds are 5 hours and 30 minutes west, hence
    // GMT-0530, and 0 has no digits at all. A fixed zone answers the same offset for an instant
    // and for a local time, and its name can be looked up to get an equal zone.
    for (auto [seconds, name] : {Case {3600, "GMT+0100"}, Case {-19800, "GMT-0530"}, Case {0, "GMT"}}) {
        Ref<TimeZone> fixed = TimeZone::timeZoneForSecondsFromGMT(seconds);
        EXPECT_EQ(fixed->name()->utf8(), name);
        EXPECT_EQ(fixed->secondsFromGMTForDate(summer), seconds);
        EXPECT_EQ(fixed->secondsFromGMTForLocalTime(summer), seconds);
        EXPECT_TRUE(fixed->isEqual(zoneNamed(name).get()));
    }
}

// A zone's offsets at instants of many years, asked of several zones in turns and out of order
// (each zone remembers the spans between its switches), are those of python3's zoneinfo; the
// seconds on either side of Berlin's switches in 2026 among them.
TEST(TimeZone, OffsetsAskedInAnyOrderAreThoseOfTheZoneDatabase)
{
    // The zones switch in different ways: Lord Howe by half an hour, Kolkata not at all in these
    // years, and New York and Berlin on different days.
    const char* zones[] = {"Europe/Berlin", "America/New_York", "Australia/Lord_Howe", "Asia/Kolkata", "America/Sao_Paulo"};
    // Each switch is approached, crossed and stepped back over, so that a remembered span is left
    // and asked for again: 1774746000 is the spring switch and 1792890000 the autumn one.
    std::vector<long long> instants = {1774745999, 1774746000, 1774745999, 1792889999, 1792890000, 1792889999};
    // A fixed start gives the same instants on each run, so a failure can be repeated.
    uint64_t state = 20260316;
    for (int count = 0; count < 400; ++count) {
        // The multiplication wraps modulo 2 to the 64th, which is defined for unsigned numbers.
        // The shift below drops the low bits, which repeat after short periods in such a
        // generator.
        state = state * 6364136223846793005ULL + 1442695040888963407ULL;
        // 1990 to 2030.
        instants.push_back(631152000 + static_cast<long long>((state >> 24) % 1262304000ULL));
    }
    for (const char* name : zones) {
        SCOPED_TRACE(name);
        Ref<TimeZone> zone = zoneNamed(name);
        ASSERT_TRUE(zone);
        const std::vector<int> expected = offsetsByPython(name, instants);
        // Stops here if Python gave no answer or a short one; the loop below would otherwise read
        // past the end of the expected offsets.
        ASSERT_EQ(expected.size(), instants.size()) << "python3's answer";
        for (size_t index = 0; index < instants.size(); ++index)
            EXPECT_EQ(zone->secondsFromGMTForDate(static_cast<double>(instants[index])), expected[index]) << instants[index];
    }
    // In turns: each instant asked of every zone before the next.
    std::vector<std::vector<int>> expected;
    for (const char* name : zones)
        expected.push_back(offsetsByPython(name, instants));
    // Every instant goes through all zones before the next one, so a span remembered for one zone
    // and used for another would give a wrong offset. at() throws if an answer is too short.
    for (size_t index = 0; index < instants.size(); ++index)
        for (size_t which = 0; which < std::size(zones); ++which)
            EXPECT_EQ(zoneNamed(zones[which])->secondsFromGMTForDate(static_cast<double>(instants[index])), expected[which].at(index))
                << zones[which] << " " << instants[index];
}

TEST(TimeZone, LocalZoneFollowsTheEnvironment)
{
    const char* previous = std::getenv("TZ");
    // Copied into a string, because the pointer from getenv may become invalid once setenv changes
    // the variable.
    std::optional<std::string> saved = previous ? std::optional<std::string>(previous) : std::nullopt;
    setenv("TZ", "America/New_York", 1);
    EXPECT_EQ(TimeZone::localTimeZone()->name()->utf8(), "America/New_York");
    // A leading colon and the path of the zone directory are dropped, leaving the plain zone name.
    setenv("TZ", ":/usr/share/zoneinfo/Asia/Tokyo", 1);
    EXPECT_EQ(TimeZone::localTimeZone()->name()->utf8(), "Asia/Tokyo");
    // A name that leads nowhere still gives some zone and not null, so callers can use the local
    // zone without a check.
    setenv("TZ", "Nowhere/Special", 1);
    EXPECT_TRUE(TimeZone::localTimeZone());
    // A variable that was not set is removed again, since an empty one is not the same as none.
    if (saved)
        setenv("TZ", saved->c_str(), 1);
    else
        unsetenv("TZ");
}

TEST_F(DateInBerlin, ComponentsFollowTheDaylightSavingSwitches)
{
    struct Case {
        double seconds;
        // Days of the week count from 0 for Sunday, so Thursday is 4, while days of the year count
        // from 1: 31 March 2024 is 31 + 29 + 31 = 91. The offset is in seconds east of GMT.
        int year, month, day, hour, minute, second, dayOfWeek, dayOfYear, offset;
    };
    // One second after 01:59:59 the spring clock shows 03:00:00, and one second after 02:59:59 the
    // autumn clock shows 02:00:00 again. Instant -1 lies before 1970 in UTC but at 00:59:59 on 1
    // January in Berlin, so negative seconds must round down and not towards zero. The last row is
    // a leap day in a century year.
    const Case cases[] = {
        {1711846799, 2024, 3, 31, 1, 59, 59, 0, 91, 3600}, // last second of winter time
        {1711846800, 2024, 3, 31, 3, 0, 0, 0, 91, 7200},
        {1729990799, 2024, 10, 27, 2, 59, 59, 0, 301, 7200}, // last second of summer time
        {1729990800, 2024, 10, 27, 2, 0, 0, 0, 301, 3600},
        {1720098429, 2024, 7, 4, 15, 7, 9, 4, 186, 7200},
        {-1, 1970, 1, 1, 0, 59, 59, 4, 1, 3600},
        {951865199, 2000, 2, 29, 23, 59, 59, 2, 60, 3600},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.seconds);
        Ref<Date> date = Date::dateWithTimeIntervalSince1970(test.seconds);
        EXPECT_EQ(date->yearOfCommonEra(), test.year);
        EXPECT_EQ(date->monthOfYear(), test.month);
        EXPECT_EQ(date->dayOfMonth(), test.day);
        EXPECT_EQ(date->hourOfDay(), test.hour);
        EXPECT_EQ(date->minuteOfHour(), test.minute);
        EXPECT_EQ(date->secondOfMinute(), test.second);
        EXPECT_EQ(date->dayOfWeek(), test.dayOfWeek);
        EXPECT_EQ(date->dayOfYear(), test.dayOfYear);
        EXPECT_EQ(date->timeZone()->secondsFromGMTForDate(test.seconds), test.offset);
    }
}

// A wall clock time can name no instant or two, and still one must come out. The row with
// overflowing fields reads month 14 of 2023 as February 2024, day 0 as 31 January and hour 25 as
// 01:00 the next day, 1 February.
TEST_F(DateInBerlin, WallClockTimesAroundTheSwitchesResolveToOneInstant)
{
    // Skipped by the spring switch: read as winter time, i.e. 03:30 summer time.
    Ref<Date> skipped = Date::dateWithYear(2024, 3, 31, 2, 30, 0, nullptr);
    EXPECT_EQ(skipped->timeIntervalSince1970(), 1711848600);
    EXPECT_EQ(skipped->hourOfDay(), 3);
    // Repeated by the autumn switch: the first occurrence.
    EXPECT_EQ(Date::dateWithYear(2024, 10, 27, 2, 30, 0, nullptr)->timeIntervalSince1970(), 1729989000);
    // Fields beyond their range carry over.
    EXPECT_EQ(written(Date::dateWithYear(2023, 14, 0, 25, 0, 0, nullptr), "%Y-%m-%d %H:%M"), "2024-02-01 01:00");
    // Nine in the morning in Tokyo is midnight UTC; the zone passed in wins over the default one.
    Ref<Date> inTokyo = Date::dateWithYear(2024, 1, 1, 9, 0, 0, zoneNamed("Asia/Tokyo").get());
    EXPECT_EQ(inTokyo->timeIntervalSince1970(), 1704067200);
}

// Years and months come first, and a day the new month lacks becomes its last: 31 January plus one
// month is 29 February 2024, and one more day gives 1 March. Without that limit 31 February would
// spill into March and the result would be two days later. Smaller units then carry over into
// larger ones.
TEST_F(DateInBerlin, AddsCalendarAmountsOnTheWallClock)
{
    struct Case {
        const char* start;
        int years, months, days, hours, minutes, seconds;
        const char* expected;
    };
    // In the last row nine hours from midnight reach 09:00 although only eight pass, because hours
    // too are added to what the clock shows.
    const Case cases[] = {
        {"2023-01-31 10:00:00", 0, 1, 0, 0, 0, 0, "2023-02-28 10:00:00"},
        {"2024-01-31 10:00:00", 0, 1, 0, 0, 0, 0, "2024-02-29 10:00:00"},
        {"2024-03-31 10:00:00", 0, -1, 0, 0, 0, 0, "2024-02-29 10:00:00"},
        {"2024-01-31 10:00:00", 0, 1, 1, 0, 0, 0, "2024-03-01 10:00:00"},
        {"2024-02-29 10:00:00", 1, 0, 0, 0, 0, 0, "2025-02-28 10:00:00"},
        {"2024-11-30 10:00:00", 0, 3, 0, 0, 0, 0, "2025-02-28 10:00:00"},
        {"2024-01-15 10:00:00", 0, -13, 0, 0, 0, 0, "2022-12-15 10:00:00"},
        {"2023-12-31 23:30:00", 0, 0, 0, 0, 45, 0, "2024-01-01 00:15:00"},
        {"2024-03-01 00:00:00", 0, 0, -1, 0, 0, -1, "2024-02-28 23:59:59"},
        {"2024-03-30 12:00:00", 0, 0, 1, 0, 0, 0, "2024-03-31 12:00:00"},
        {"2024-03-31 00:00:00", 0, 0, 0, 9, 0, 0, "2024-03-31 09:00:00"},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.start);
        Ref<Date> start = parsed(test.start, "%Y-%m-%d %H:%M:%S");
        ASSERT_TRUE(start);
        Ref<Date> result = start->dateByAddingYears(test.years, test.months, test.days, test.hours, test.minutes, test.seconds);
        EXPECT_EQ(written(result, "%Y-%m-%d %H:%M:%S"), test.expected);
        // Pointers are compared: the result keeps the very zone of its start.
        EXPECT_EQ(result->timeZone(), start->timeZone());
    }
    // A calendar day across the spring switch lasts 23 hours.
    Ref<Date> saturdayNoon = parsed("2024-03-30 12:00:00", "%Y-%m-%d %H:%M:%S");
    EXPECT_EQ(saturdayNoon->dateByAddingYears(0, 0, 1, 0, 0, 0)->timeIntervalSinceDate(*saturdayNoon), 23 * 3600);
}

// Each text is read, written back in the format the date remembers, and read again to the same
// instant. Reading is more lenient than writing: missing leading zeros, extra spaces, a colon in
// the offset and any case of names are accepted, but the output has one fixed form.
TEST_F(DateInBerlin, ReadsAndWritesCalendarFormats)
{
    struct Case {
        const char* text;
        const char* format;
        double seconds;
        const char* writtenBack;
    };
    // A text without an offset is Berlin time, so 1 May 2014 starts 7200 seconds before midnight
    // UTC. Fields the format leaves out come from 1 January 1970: 12:00 AM is midnight in Berlin,
    // one hour before the epoch, hence -3600. An offset or zone in the text becomes the date's
    // own, so it returns when the date is written.
    const Case cases[] = {
        {"01.05.2014", "%d.%m.%Y", 1398902400 - 7200, "01.05.2014"},
        {"1.5.2014", "%d.%m.%Y", 1398902400 - 7200, "01.05.2014"},
        {"2024-03-31 03:30:00 +0200", "%Y-%m-%d %H:%M:%S %z", 1711848600, "2024-03-31 03:30:00 +0200"},
        {"2024-03-31 01:30:00 +0000", "%Y-%m-%d %H:%M:%S %z", 1711848600, "2024-03-31 01:30:00 +0000"},
        {"2024-07-04 18:37:09 +05:30", "%Y-%m-%d %H:%M:%S %z", 1720098429, "2024-07-04 18:37:09 +0530"},
        {"2024-07-04 13:07:09 -0000", "%Y-%m-%d %H:%M:%S %z", 1720098429, "2024-07-04 13:07:09 +0000"},
        {"  2024-07-04   15:07:09 ", "%Y-%m-%d %H:%M:%S", 1720098429, "2024-07-04 15:07:09"},
        {"Thursday, 4 july 2024 03:07:09.250 pm", "%A, %e %B %Y %I:%M:%S.%F %p", 1720098429.25,
            "Thursday, 4 July 2024 03:07:09.250 PM"},
        {"Thu 04 Jul 24 15:07:09 Europe/Berlin", "%a %d %b %y %H:%M:%S %Z", 1720098429, "Thu 04 Jul 24 15:07:09 Europe/Berlin"},
        {"2024-07-04 09:07:09 America/New_York", "%Y-%m-%d %H:%M:%S %Z", 1720098429,
            "2024-07-04 09:07:09 America/New_York"},
        {"2024/186 15:07", "%Y/%j %H:%M", 1720098420, "2024/186 15:07"},
        {"12:00 AM 100%", "%I:%M %p 100%%", -3600, "12:00 AM 100%"},
        {"15:07", "%H:%M", 14 * 3600 + 7 * 60, "15:07"},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(std::string(test.text) + " with " + test.format);
        Ref<Date> date = parsed(test.text, test.format);
        ASSERT_TRUE(date);
        // Compared as doubles with a small tolerance, since one row has a fraction of a second.
        EXPECT_DOUBLE_EQ(date->timeIntervalSince1970(), test.seconds);
        EXPECT_EQ(date->description()->utf8(), test.writtenBack);
        EXPECT_EQ(date->calendarFormat()->utf8(), test.format);
        Ref<Date> readBack = Date::dateWithStringCalendarFormat(*date->description(), *date->calendarFormat());
        ASSERT_TRUE(readBack);
        EXPECT_TRUE(readBack->isEqual(date.get()));
    }
}

// Reading does not carry over as dateWithYear does: 31 February, month 13, minute 60 and day 366
// of 2023 are refused. So are text left over after the format, text that ends too early, other
// separators, hour 13 on a twelve-hour clock, an offset without minutes, and names that only begin
// like a known one.
TEST_F(DateInBerlin, UnreadableTextsGiveNil)
{
    struct Case {
        const char* text;
        const char* format;
    };
    const Case cases[] = {
        {"", "%d.%m.%Y"},
        {"abc", "%d.%m.%Y"},
        {"31.02.2024", "%d.%m.%Y"},
        {"29.02.2023", "%d.%m.%Y"},
        {"01.13.2024", "%d.%m.%Y"},
        {"00.01.2024", "%d.%m.%Y"},
        {"12.05.2014 10:30", "%d.%m.%Y"},
        {"12.05.", "%d.%m.%Y"},
        {"12-05-2014", "%d.%m.%Y"},
        {"24:00", "%H:%M"},
        {"10:60", "%H:%M"},
        {"13:00 PM", "%I:%M %p"},
        {"10:00 XM", "%I:%M %p"},
        {"2024-01-01 +01", "%Y-%m-%d %z"},
        {"2024-01-01 Mars/Olympus_Mons", "%Y-%m-%d %Z"},
        {"2023/366", "%Y/%j"},
        {"Frisday", "%A"},
        {"4 Jly 2024", "%e %b %Y"},
    };
    for (const auto& test : cases)
        EXPECT_FALSE(parsed(test.text, test.format)) << test.text << " with " << test.format;
}

TEST_F(DateInBerlin, KeepsTheInstantAcrossZonesAndFormats)
{
    Ref<Date> reference = Date::dateWithTimeIntervalSinceReferenceDate(0);
    EXPECT_EQ(reference->timeIntervalSince1970(), 978307200);
    EXPECT_EQ(reference->description()->utf8(), "2001-01-01 01:00:00 +0100");
    // Moving to another zone changes the fields and the text but not the instant. Equality ignores
    // the zone, so the hash must ignore it as well.
    Ref<Date> inUTC = reference->dateWithTimeZone(zoneNamed("UTC").get());
    EXPECT_EQ(inUTC->description()->utf8(), "2001-01-01 00:00:00 +0000");
    EXPECT_EQ(inUTC->timeIntervalSinceReferenceDate(), 0);
    EXPECT_TRUE(inUTC->isEqual(reference.get()));
    EXPECT_EQ(inUTC->hash(), reference->hash());
    EXPECT_EQ(reference->dateWithCalendarFormat(String::withUTF8("%d.%m.%Y").get())->description()->utf8(), "01.01.2001");
    // No zone means the default one, not UTC.
    EXPECT_EQ(reference->dateWithTimeZone(nullptr)->timeZone(), berlin_.get());
    // A date without a format of its own answers the default one; a format given stays through
    // changes of zone and calendar arithmetic, and nil gives the default back.
    EXPECT_EQ(reference->calendarFormat()->utf8(), "%Y-%m-%d %H:%M:%S %z");
    Ref<Date> dotted = reference->dateWithCalendarFormat(String::withUTF8("%d.%m.%Y").get());
    EXPECT_EQ(dotted->dateWithTimeZone(zoneNamed("Asia/Tokyo").get())->calendarFormat()->utf8(), "%d.%m.%Y");
    EXPECT_EQ(dotted->dateByAddingYears(0, 0, 1, 0, 0, 0)->description()->utf8(), "02.01.2001");
    EXPECT_EQ(dotted->dateWithCalendarFormat(nullptr)->description()->utf8(), "2001-01-01 01:00:00 +0100");
    // The month is added in the date's own zone, so midnight UTC stays midnight UTC though Berlin
    // is the default.
    EXPECT_EQ(inUTC->dateByAddingYears(0, 1, 0, 0, 0, 0)->description()->utf8(), "2001-02-01 00:00:00 +0000");

    Ref<Date> later = Date::dateWithTimeIntervalSinceReferenceDate(90);
    EXPECT_EQ(later->timeIntervalSinceDate(*reference), 90);
    EXPECT_EQ(reference->compare(*later), ComparisonResult::Ascending);
    EXPECT_EQ(later->compare(*reference), ComparisonResult::Descending);
    EXPECT_EQ(reference->compare(*inUTC), ComparisonResult::Same);
    // Gives back one of the two dates itself, not a copy.
    EXPECT_EQ(later->earlierDate(*reference).get(), reference.get());
    EXPECT_EQ(reference->laterDate(*later).get(), later.get());
    EXPECT_FALSE(reference->isEqual(later.get()));
    EXPECT_FALSE(reference->isEqual("2001-01-01"_s.get()));
}

TEST_F(DateInBerlin, NowIsInTheDefaultZone)
{
    Ref<Date> now = Date::date();
    EXPECT_EQ(now->timeZone(), berlin_.get());
    // The bound lies in late 2023. Seconds counted from 2001 by mistake would be about 978 million
    // fewer and fall below it.
    EXPECT_GT(now->timeIntervalSince1970(), 1700000000);
}

// New dates read the default zone without a lock, while another thread may set it: each date
// holds Berlin or one of the zones set since, alive, and nil brings back the local zone.
TEST_F(DateInBerlin, NewDatesTakeTheDefaultZoneSetOnAnotherThread)
{
    // Held by the test for the whole run, as opposed to the fixed zones made on the other thread.
    const Ref<TimeZone> tokyo = zoneNamed("Asia/Tokyo");
    ASSERT_TRUE(tokyo);
    std::atomic<bool> done = false;
    std::thread switcher([&] {
        // Odd rounds set Tokyo, even ones a fixed zone of 0 to 4 hours. The thread's own reference
        // to a fixed zone ends with the statement, so a new date must get hold of the default zone
        // before the next round can drop it.
        for (int round = 0; round < 20000; ++round)
            TimeZone::setDefaultTimeZone(round % 2 ? tokyo.get() : TimeZone::timeZoneForSecondsFromGMT(3600 * (round % 5)).get());
        done = true;
    });
    size_t dates = 0;
    std::string unexpected;
    // Goes on until the other thread has finished, but makes at least 1000 dates even if that
    // happens early.
    while (!done || dates < 1000) {
        const std::string name = Date::dateWithTimeIntervalSince1970(0)->timeZone()->name()->utf8();
        // Keeps only the first unexpected name and checks it after the loop, so a failure is
        // reported once and not for each date.
        if (name != "Europe/Berlin" && name != "Asia/Tokyo" && !name.starts_with("GMT") && unexpected.empty())
            unexpected = name;
        ++dates;
    }
    // Joined before anything is checked; a thread still joinable when destroyed would end the
    // process, and from here on only this thread sets the default zone.
    switcher.join();
    EXPECT_EQ(unexpected, "");
    TimeZone::setDefaultTimeZone(nullptr);
    EXPECT_EQ(Date::date()->timeZone(), TimeZone::localTimeZone().get());
    TimeZone::setDefaultTimeZone(berlin_.get());
    EXPECT_EQ(Date::date()->timeZone(), berlin_.get());
}

// Fields are reached by name and come back as number objects, the description as a string. The
// instant is a Thursday in July, 13:07:09 UTC and so 15:07:09 in Berlin, which is why the answers
// are 7, 4 and a text with +0200.
TEST_F(DateInBerlin, AnswersItsRegisteredKeys)
{
    Ref<Date> date = Date::dateWithTimeIntervalSince1970(1720098429);
    EXPECT_TRUE(isEqual(date->valueForKey(*"monthOfYear"_s), Number::numberWithInt(7)));
    EXPECT_TRUE(isEqual(date->valueForKey(*"dayOfWeek"_s), Number::numberWithInt(4)));
    EXPECT_TRUE(isEqual(date->valueForKey(*"timeIntervalSince1970"_s), Number::numberWithDouble(1720098429)));
    EXPECT_TRUE(isEqual(date->valueForKey(*"description"_s), "2024-07-04 15:07:09 +0200"_s));
}
