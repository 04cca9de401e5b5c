/*
 * Checks how calendar files are produced, from single values up to a finished file. Small
 * templates written into a bundle made for the test show how icsStringForEvents fills in events
 * and settles line ends. The functions for values and folding are tried directly with tables of
 * inputs. Finally the default template is filled and handed to python3's icalendar, whose reading
 * must match the events that went in. Those last tests are skipped where Python or the module is
 * not available.
 */
#include "Baserik/Calendar/ICalendarText.h"
#include "Baserik/Calendar/SRiCalManager.h"
#include "Baserik/ResourceBundles/SRBundleExtension.h"
#include "LogCapture.h"
#include "ResourceTestTree.h"

#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Processes/Task.h"
#include "Platform/Core/Values/Date.h"
#include "Platform/Core/Values/TimeZone.h"
#include "StringTestSupport.h"

#include <string>
#include <vector>

namespace {

// Each event is a dictionary with the single key "subject", which the templates below read through
// <ITEM:subject>.
Ref<Array> eventsWithSubjects(std::initializer_list<const char*> subjects)
{
    Array::Elements events;
    for (const char* subject : subjects)
        events.push_back(Dictionary::withEntries({{"subject"_s, String::withUTF8(subject)}}));
    return Array::withElements(std::move(events));
}

// Templates of type "ics" in a resources bundle registered for the test.
class ICalendarTemplates : public ResourceTestTree {
protected:
    // The base class sets up first because the bundle is made in its tree. The bundle must be
    // registered before a template in it can be found by name.
    void SetUp() override
    {
        ResourceTestTree::SetUp();
        bundleName = uniqueName("ICalendarTemplates");
        auto path = makeBundle(bundleName);
        registerResourceBundle(Bundle::bundleWithPath(*path).get(), String::withUTF8(bundleName).get());
    }

    // The name of a new template with the text.
    Ref<String> addTemplate(std::string_view text)
    {
        // Each template gets a file name of its own, so several calls in one test do not overwrite
        // each other. The name is returned without ".ics", the form in which icsStringForEvents
        // takes it.
        std::string name = uniqueName("template");
        write("Library/Bundles/" + bundleName + ".bundle/Resources/" + name + ".ics", text);
        return String::withUTF8(name);
    }

    // Writes the template and fills it in one step. A nil result is turned into text by utf8OrNil,
    // so it fails the comparison and is not dereferenced.
    std::string filled(std::string_view templateText, const Ref<Array>& events)
    {
        return utf8OrNil(SRiCalManager::icsStringForEvents(events, addTemplate(templateText).get()));
    }

    std::string bundleName;
};

TEST_F(ICalendarTemplates, LineEndsBecomeCRLFWhateverTheTemplateUses)
{
    auto events = eventsWithSubjects({"A", "B"});
    // The block is repeated once per event. The expected text keeps one empty line between the
    // last event and END:VCALENDAR. The three templates differ only in their line ends, LF, CR LF
    // and a lone CR, and must give the same result.
    const char* expected = "BEGIN:VCALENDAR\r\nSUMMARY:A\r\nSUMMARY:B\r\n\r\nEND:VCALENDAR\r\n";
    EXPECT_EQ(filled("BEGIN:VCALENDAR\n<ENUMERATOR:events>SUMMARY:<ITEM:subject>\n</ENUMERATOR>\nEND:VCALENDAR\n", events),
        expected);
    EXPECT_EQ(filled("BEGIN:VCALENDAR\r\n<ENUMERATOR:events>SUMMARY:<ITEM:subject>\r\n</ENUMERATOR>\r\nEND:VCALENDAR\r\n", events),
        expected);
    EXPECT_EQ(filled("BEGIN:VCALENDAR\r<ENUMERATOR:events>SUMMARY:<ITEM:subject>\r</ENUMERATOR>\rEND:VCALENDAR\r", events),
        expected);
}

TEST_F(ICalendarTemplates, BlankTemplateLinesDisappearButTripleLineFeedsLeaveOne)
{
    // Two line feeds in a row become one line end and three become two, so A and B end up adjacent
    // while an empty line remains between B and C. A template without a block needs no events, so
    // nil is enough here.
    EXPECT_EQ(filled("A\n\nB\n\n\nC\n", nullptr), "A\r\nB\r\n\r\nC\r\n");
}

TEST_F(ICalendarTemplates, EmptyEventListFillsTheBlockWithNothing)
{
    const char* calendar = "BEGIN:VCALENDAR\n<ENUMERATOR:events>SUMMARY:<ITEM:subject>\n</ENUMERATOR>\nEND:VCALENDAR\n";
    // With no events the block leaves no empty line behind, unlike the filled block above. Nil
    // counts as an empty list.
    EXPECT_EQ(filled(calendar, Array::array()), "BEGIN:VCALENDAR\r\nEND:VCALENDAR\r\n");
    EXPECT_EQ(filled(calendar, nullptr), "BEGIN:VCALENDAR\r\nEND:VCALENDAR\r\n");
}

TEST_F(ICalendarTemplates, MissingTemplateGivesNil)
{
    LogCapture log;
    auto missing = String::withUTF8(uniqueName("Missing"));
    // The events are valid, so the nil result comes from the template alone. The log names the
    // file that was looked for, with its extension.
    EXPECT_EQ(SRiCalManager::icsStringForEvents(eventsWithSubjects({"A"}), missing.get()), nullptr);
    EXPECT_TRUE(log.contains("icsStringForEvents: no readable template " + missing->utf8() + ".ics"));
}

TEST(ICalendarText, ValuesAreWrittenSoThatTheyCannotBreakTheirLine)
{
    struct Case {
        const char* label;
        // The three writers share this signature, so one table can hold cases for all of them.
        Ref<String> (*write)(const String&);
        const char* value;
        const char* expected;
    };
    // Texts put a backslash before comma, semicolon and backslash, and write a line break as \n,
    // with CR LF counting as one break. Parameter values use carets instead: ^' for a quote, ^^
    // for a caret and ^n for a break; commas, colons and semicolons stay because the value stands
    // between quotes. In an address the break becomes %0D%0A, so the ATTENDEE text behind it stays
    // part of the address and does not start a property of its own.
    const Case cases[] = {
        {"text as it is", iCalendarTextValue, "Inventur Lager 3: alles", "Inventur Lager 3: alles"},
        {"text separators", iCalendarTextValue, "a,b;c\\d", "a\\,b\\;c\\\\d"},
        {"text line breaks", iCalendarTextValue, "1\r\n2\n3\r4", "1\\n2\\n3\\n4"},
        {"text quotes stay", iCalendarTextValue, "\"Zitat\"", "\"Zitat\""},
        {"parameter as it is", iCalendarQuotedParameterValue, "Müller, Dr.; Köln: Nord", "Müller, Dr.; Köln: Nord"},
        {"parameter quotes and carets", iCalendarQuotedParameterValue, "Erika \"Eri\" ^_^", "Erika ^'Eri^' ^^_^^"},
        {"parameter line breaks", iCalendarQuotedParameterValue, "a\r\nb\nc", "a^nb^nc"},
        {"address as it is", iCalendarURIValue, "erika.mustermann@example.org", "erika.mustermann@example.org"},
        {"address with a line break", iCalendarURIValue, "e@x.org\r\nATTENDEE:mailto:m@x.org", "e@x.org%0D%0AATTENDEE:mailto:m@x.org"},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.label);
        EXPECT_EQ(each.write(*String::withUTF8(each.value))->utf8(), each.expected);
    }
}

TEST(ICalendarText, LongLinesAreFoldedBetweenCharacters)
{
    // The lengths lie on either side of the limit of 75 octets a line, which does not count the
    // line end.
    const std::string a74(74, 'a'), a75(75, 'a');
    struct Case {
        const char* label;
        std::string text;
        std::string expected;
    };
    // A continuation begins with a blank that counts towards its 75 octets, so it takes 74 more:
    // after 75 a and 74 b, "cd" needs a third line. A character that would cross the limit moves
    // over whole. After 74 octets the two of ü would make 76, and after 72 the four of the emoji
    // would make 76 as well. A line end starts the count again.
    const Case cases[] = {
        {"75 octets stay", a75 + "\r\nB\r\n", a75 + "\r\nB\r\n"},
        {"76 octets fold", a75 + "b\r\n", a75 + "\r\n b\r\n"},
        {"continuations count their blank", a75 + std::string(74, 'b') + "cd", a75 + "\r\n " + std::string(74, 'b') + "\r\n cd"},
        {"two-octet character not split", a74 + "ü", a74 + "\r\n ü"},
        {"three-octet character not split", a74 + "€", a74 + "\r\n €"},
        {"four-octet character not split", std::string(72, 'a') + "\U0001F600", std::string(72, 'a') + "\r\n \U0001F600"},
        {"each line counts alone", a75 + "\r\n" + a75, a75 + "\r\n" + a75},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.label);
        EXPECT_EQ(iCalendarFoldedLines(*String::withUTF8(each.text))->utf8(), each.expected);
    }
}

// The default template, found in the library's resources bundle under the build's root prefix,
// read back by an independent iCalendar reader.
class DefaultICalendarTemplate : public ::testing::Test {
protected:
    static constexpr const char* Python = "/usr/bin/python3";
    // Prints one line per event with UID, summary, start and end. Times are printed as seconds
    // since 1970, so the comparison does not depend on how a zone is written. Errors the library
    // noted while parsing come out as lines of their own and so spoil the comparison.
    static constexpr const char* ReadEvents = R"(
import sys, icalendar
calendar = icalendar.Calendar.from_ical(open(sys.argv[1], 'rb').read())
lines = []
for component in calendar.walk():
    lines += ['error %s %s' % (component.name, error) for error in component.errors]
for event in calendar.walk('VEVENT'):
    end = int(event.decoded('dtend').timestamp()) if 'DTEND' in event else 'none'
    lines.append('%s|%s|%d|%s' % (event['UID'], event['SUMMARY'], int(event.decoded('dtstart').timestamp()), end))
sys.stdout.buffer.write(''.join(line + '\n' for line in lines).encode('utf-8'))
)";

    // Each event's UID, SUMMARY, attendee's name and attendee, separated by US, events ended by RS.
    // This version of the reader predates the caret encoding of parameter values (RFC 6868), so
    // the script decodes it.
    static constexpr const char* ReadFields = R"py(
import re, sys, icalendar
calendar = icalendar.Calendar.from_ical(open(sys.argv[1], 'rb').read())
errors = [error for component in calendar.walk() for error in component.errors]
if errors:
    sys.exit('errors: %r' % errors)
caret = lambda text: re.sub(r"\^(\^|n|')", lambda m: {'^': '^', 'n': '\n', "'": '"'}[m.group(1)], text)
records = []
for event in calendar.walk('VEVENT'):
    attendee = event['ATTENDEE']
    records.append('\x1f'.join([str(event['UID']), str(event['SUMMARY']), caret(attendee.params['CN']), str(attendee)]))
sys.stdout.buffer.write(''.join(record + '\x1e' for record in records).encode('utf-8'))
)py";

    void SetUp() override
    {
        Ref<Data> output;
        int status = Task::run(*String::withUTF8(Python), Array::withObjects({"-c"_s, "import icalendar"_s}).get(), nullptr,
            &output, nullptr);
        // Skipping here keeps the test's body from running, but TearDown still runs, with the
        // folder not yet made.
        if (status != 0)
            GTEST_SKIP() << Python << " with the module icalendar (Debian package python3-icalendar) is not available";
        berlin = TimeZone::timeZoneWithName(*"Europe/Berlin"_s);
        ASSERT_TRUE(berlin);
        folder = files.createPrivateTemporaryDirectory();
        ASSERT_TRUE(folder);
    }
    void TearDown() override
    {
        // The folder is nil when SetUp skipped or failed before creating it.
        if (folder)
            files.removeItemAtPath(*folder);
    }

    // An item with the keys the default template reads, as calendar entries offer them.
    Ref<Dictionary> item(const char* uid, const char* subject, const Ref<Date>& start, const Ref<Date>& stop,
        const char* attendee = "Erika Mustermann", const char* mail = "erika@example.org")
    {
        // Gives the zone's name, a colon and the local time, for example
        // "Europe/Berlin:20240328T143000", which is what follows "TZID=" in a property. The date
        // is moved to Berlin time first, because the format prints the clock time of the date's
        // own zone.
        auto stamp = [this](const Ref<Date>& date) {
            return "Europe/Berlin:" + date->dateWithTimeZone(berlin.get())->descriptionWithCalendarFormat(*"%Y%m%dT%H%M%S"_s)->utf8();
        };
        // Created in a zone with offset 0, so the literal Z in the format below is true: the text
        // is 20240102T080000Z.
        auto created = Date::dateWithYear(2024, 1, 2, 8, 0, 0, TimeZone::timeZoneForSecondsFromGMT(0).get());
        auto utcStamp = created->descriptionWithCalendarFormat(*"%Y%m%dT%H%M%SZ"_s);
        // The stop entry carries its own property name, "DTEND;TZID=...", while the start gives
        // just the value. An event without an end can therefore pass an empty string, and no DTEND
        // line is left in the file.
        return Dictionary::withEntries({
            {"iCalUniqueID"_s, String::withUTF8(uid)},
            {"subject"_s, String::withUTF8(subject)},
            {"iCalStartTimeString"_s, String::withUTF8(stamp(start))},
            {"iCalStopTimeEntry"_s, stop ? String::withUTF8("DTEND;TZID=" + stamp(stop)) : String::string()},
            {"iCalCreatedTimeString"_s, utcStamp},
            {"iCalModifiedTimeString"_s, utcStamp},
            {"iCalCommonNameOfAttendee"_s, String::withUTF8(attendee)},
            {"iCalMailTo"_s, String::withUTF8(mail)},
        });
    }

    // The events as the independent reader sees them, one piece each, written by the script.
    std::vector<std::string> readBack(const String& calendar, const char* script = ReadEvents, char terminator = '\n')
    {
        // The calendar goes through a real file, because the scripts open the path they get as
        // sys.argv[1].
        auto path = folder->stringByAppendingPathComponent(*"Data.ics"_s);
        EXPECT_TRUE(files.createFileAtPath(*path, calendar.dataUsingEncoding(StringEncoding::UTF8).get()));
        Ref<Data> output;
        Ref<Data> error;
        auto arguments = Array::withObjects({"-c"_s, String::withUTF8(script), path});
        int status = Task::run(*String::withUTF8(Python), arguments.get(), nullptr, &output, &error);
        // On failure the script's error output is shown, which holds Python's own message.
        EXPECT_EQ(status, 0) << utf8OrNil(String::withData(*error, StringEncoding::UTF8));
        std::vector<std::string> pieces;
        std::string text = utf8OrNil(String::withData(*output, StringEncoding::UTF8));
        // Collects the pieces that end in the terminator; a rest without one is dropped. The
        // terminator has to match the script: ReadFields ends its records with 0x1E because a
        // summary may itself contain line feeds.
        for (size_t start = 0, end; (end = text.find(terminator, start)) != std::string::npos; start = end + 1)
            pieces.push_back(text.substr(start, end - start));
        return pieces;
    }

    // Whole seconds, to match the int(...timestamp()) in the script.
    static std::string epoch(const Ref<Date>& date) { return std::to_string((long long)date->timeIntervalSince1970()); }

    FileManager& files = FileManager::defaultManager();
    Ref<String> folder;
    Ref<TimeZone> berlin;
};

TEST_F(DefaultICalendarTemplate, EventsAreReadBackByAnIndependentReader)
{
    auto meetingStart = Date::dateWithYear(2024, 3, 28, 14, 30, 0, berlin.get());
    auto meetingEnd = Date::dateWithYear(2024, 3, 28, 16, 0, 0, berlin.get());
    auto summerDay = Date::dateWithYear(2024, 7, 1, 9, 0, 0, berlin.get());
    // One event has an end and one has none, so both forms of the stop entry pass through the
    // template. The comma in the first subject must be escaped on writing to come back unchanged.
    auto events = Array::withObjects({
        item("4F1C-1", "Besprechung mit J\u00FCrgen, Raum 2", meetingStart, meetingEnd),
        item("4F1C-2#20240701", "Inventur", summerDay, nullptr),
    });

    auto calendar = SRiCalManager::icsStringForEvents(events);
    ASSERT_NE(calendar, nullptr);
    std::string text = calendar->utf8();
    // Looks at the character before each line feed, so a single line end that was not converted is
    // reported with its position.
    for (size_t lineFeed = text.find('\n'); lineFeed != std::string::npos; lineFeed = text.find('\n', lineFeed + 1))
        ASSERT_EQ(text[lineFeed - 1], '\r') << "bare line feed at " << lineFeed;

    // The epoch values come from the original dates, so a wrong zone or a wrong shift in the file
    // would show up as a different number.
    std::vector<std::string> expected {
        "4F1C-1|Besprechung mit J\u00FCrgen, Raum 2|" + epoch(meetingStart) + "|" + epoch(meetingEnd),
        "4F1C-2#20240701|Inventur|" + epoch(summerDay) + "|none",
    };
    EXPECT_EQ(readBack(*calendar), expected);
}

TEST_F(DefaultICalendarTemplate, ValuesWithLineBreaksCommasAndQuotesAreReadBackUnchanged)
{
    // Brings together what a text value has to survive: comma, semicolon, quotes, a line break, a
    // backslash, umlauts and more than 75 octets, so escaping and folding both act on the same
    // property.
    const char* summary = "Abnahme Halle 3, Tor \"Nord\"; danach Protokoll\nZweite Zeile: R\u00FCckfragen an "
                          "J\u00FCrgen \\ Einkauf, \u00FCber 75 Oktette lang";
    // The same for a quoted parameter, where quotes and carets need the caret encoding while
    // comma, semicolon and colon must pass unchanged.
    const char* attendee = "M\u00FCller, \"Eri\" Erika; K\u00F6ln: Nord ^_^";
    auto start = Date::dateWithYear(2024, 3, 28, 14, 30, 0, berlin.get());
    // The plain second event shows that the special characters of the first did not disturb what
    // follows it.
    auto calendar = SRiCalManager::icsStringForEvents(Array::withObjects({
        item("4F1C-3,a;b", summary, start, nullptr, attendee, "erika@example.org"),
        item("4F1C-4", "Inventur", start, nullptr),
    }));
    ASSERT_NE(calendar, nullptr);

    std::string text = calendar->utf8();
    size_t lineStart = 0;
    // Measures each line from behind the previous CR LF to the next one. The size is in bytes,
    // which is how the limit of 75 counts, so an umlaut weighs two.
    for (size_t lineEnd = text.find("\r\n"); lineEnd != std::string::npos; lineEnd = text.find("\r\n", lineStart)) {
        EXPECT_LE(lineEnd - lineStart, 75u) << text.substr(lineStart, lineEnd - lineStart);
        lineStart = lineEnd + 2;
    }
    // Without a fold in the text, the length check above would say nothing about the folding.
    EXPECT_NE(text.find("\r\n "), std::string::npos) << "the summary is folded";

    // The summary and the attendee are expected exactly as they went in, after the library has
    // unescaped and the script has decoded the carets. In the second entry the literal is split
    // after \x1f because the E of "Erika" would be read as another hex digit.
    std::vector<std::string> expected {
        std::string("4F1C-3,a;b\x1f") + summary + "\x1f" + attendee + "\x1fmailto:erika@example.org",
        "4F1C-4\x1fInventur\x1f" "Erika Mustermann\x1fmailto:erika@example.org",
    };
    EXPECT_EQ(readBack(*calendar, ReadFields, '\x1e'), expected) << text;
}

TEST_F(DefaultICalendarTemplate, EmptyEventListIsAValidCalendar)
{
    auto calendar = SRiCalManager::icsStringForEvents(Array::array());
    ASSERT_NE(calendar, nullptr);
    EXPECT_EQ(calendar->rangeOfString(*"BEGIN:VEVENT"_s).location, NotFound);
    // An empty result shows two things: no events were found, and the library noted no error,
    // since ReadEvents would have printed one as a line.
    EXPECT_TRUE(readBack(*calendar).empty());
}

} // namespace
