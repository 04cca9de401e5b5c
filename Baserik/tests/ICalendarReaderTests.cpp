// The iCalendar reader on files another program wrote (python3's icalendar, which folds and
// escapes by RFC 5545) and on the faults an outside file may hold.

#include "Baserik/Calendar/ICalendarReader.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Files/FileManager.h"
#include "Platform/Core/Processes/Task.h"
#include "Platform/Core/Values/Data.h"
#include "Platform/Core/Values/String.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// An absolute path, because it is handed to Task::run as the program to start.
constexpr const char* IcalendarPython = "/usr/bin/python3";

// Writes a calendar with python3's icalendar (its own folding and escaping, CR LF) and prints, one
// record a line, what that library reads back of each event: summary, description, the start's
// text and its TZID.
constexpr const char* WriteAndReadBack = R"py(
import icalendar, sys, datetime
calendar = icalendar.Calendar()
calendar.add('prodid', '-//Test//Feiertage//DE')
calendar.add('version', '2.0')
def event(uid, summary, start, description=None, rule=None, tzid=None):
    e = icalendar.Event()
    e.add('uid', uid)
    if summary is not None:
        e.add('summary', summary)
    if start is not None:
        e.add('dtstart', start, parameters={'TZID': tzid} if tzid else None)
    if description is not None:
        e.add('description', description)
    if rule:
        e.add('rrule', rule)
    calendar.add_component(e)
event('1', 'Tag der Deutschen Einheit, bundesweit: der Feiertag mit dem längsten Namen über die Faltgrenze', datetime.date(2024, 10, 3), rule={'freq': 'yearly'})
event('2', 'Fronleichnam; nur in Süddeutschland', datetime.date(2024, 5, 30), description='Zeile eins\nZeile zwei; mit \\ Schrägstrich')
event('3', 'Maifeiertag', datetime.datetime(2024, 5, 1, 0, 0), tzid='Europe/Berlin')
event('4', None, datetime.date(2024, 12, 25))
open(sys.argv[1], 'wb').write(calendar.to_ical())
for e in icalendar.Calendar.from_ical(open(sys.argv[1], 'rb').read()).walk('VEVENT'):
    start = e.get('dtstart')
    print('\x1f'.join([str(e.get('summary', '')), str(e.get('description', '')).replace('\n', '\\n'),
                       start.to_ical().decode() if start else '', start.params.get('TZID', '') if start else '']))
)py";

// Builds the same record that the Python script prints, with fields separated by 0x1F, so the two
// readings can be compared as strings. A missing property gives an empty field, as the script's
// defaults do. The reader keeps property values raw, so texts are unescaped here.
std::string recordOf(const ICalendarComponent& event)
{
    auto text = [&](const char* name) {
        const ICalendarProperty* property = event.property(name);
        return property ? iCalendarUnescapedText(property->value) : std::string();
    };
    std::string description = text("DESCRIPTION");
    // Line breaks become a backslash and an n, as in the script, because a record has to stay on
    // one line. The search goes on behind the two characters just put in.
    for (size_t at = 0; (at = description.find('\n', at)) != std::string::npos; at += 2)
        description.replace(at, 1, "\\n");
    const ICalendarProperty* start = event.property("DTSTART");
    // The start is compared as written, for example 20241003 for the date of the first event,
    // without turning it into a point in time.
    return text("SUMMARY") + '\x1f' + description + '\x1f' + (start ? start->value : "") + '\x1f' + (start ? start->parameter("TZID").value_or("") : "");
}

// Text after the last line feed is dropped: "a\nb\n" gives a and b, but "a\nb" gives a alone. The
// script's print ends each record with a line feed, so nothing is lost here.
std::vector<std::string> lines(const std::string& text)
{
    std::vector<std::string> found;
    for (size_t start = 0, end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
        found.push_back(text.substr(start, end - start));
    return found;
}

} // namespace

TEST(ICalendarReader, ReadsWhatAnotherProgramWroteAsThatProgramReadsIt)
{
    Ref<Data> probe;
    // Importing the module without doing more shows whether it can be used. A status other than 0
    // skips the test, since the reader is not at fault when the tool is absent.
    if (Task::run(*String::withUTF8(IcalendarPython), Array::withObjects({"-c"_s, "import icalendar"_s}).get(), nullptr, &probe, nullptr) != 0)
        GTEST_SKIP() << "python3's icalendar (Debian package python3-icalendar) is not available";
    auto& files = FileManager::defaultManager();
    auto folder = files.createPrivateTemporaryDirectory();
    auto path = folder->stringByAppendingPathComponent(*"Feiertage.ics"_s);
    Ref<Data> output;
    Ref<Data> error;
    // The path follows the script in the arguments, so Python sees it as sys.argv[1]. The calendar
    // goes to that file and the records go to standard output.
    int status = Task::run(*String::withUTF8(IcalendarPython), Array::withObjects({"-c"_s, String::withUTF8(WriteAndReadBack), path}).get(),
        nullptr, &output, &error);
    ASSERT_EQ(status, 0) << std::string(error->view());
    auto written = Data::withContentsOfFile(*path);
    // The file has been read into memory by now, so the folder can go before the checks that might
    // end the test.
    files.removeItemAtPath(*folder);
    ASSERT_TRUE(written);
    std::string file(written->view());
    // Guards the test itself: if the library had folded nothing, the comparison below would pass
    // without having tried unfolding.
    ASSERT_NE(file.find("\r\n "), std::string::npos) << "the long summary is folded";

    // The same calendar is read twice, once with its CR LF and once with bare line feeds, and must
    // give the same records.
    for (bool lineFeedsOnly : {false, true}) {
        SCOPED_TRACE(lineFeedsOnly ? "LF" : "CR LF");
        std::string text = file;
        if (lineFeedsOnly)
            for (size_t at = 0; (at = text.find("\r\n", at)) != std::string::npos;)
                text.erase(at, 1);
        auto reading = readICalendar(text);
        ASSERT_EQ(reading.error, "");
        ASSERT_EQ(reading.components.size(), 1u);
        EXPECT_EQ(reading.components[0].name, "VCALENDAR");
        std::vector<std::string> records;
        for (const ICalendarComponent& event : reading.components[0].components)
            if (event.name == "VEVENT")
                records.push_back(recordOf(event));
        // Compares content and order: the reader must deliver the events in the order of the file.
        EXPECT_EQ(records, lines(std::string(output->view())));
        // The rule was given to the library in lower case and written by it in upper case; the
        // reader passes the value on as it stands in the file.
        EXPECT_EQ(reading.components[0].components[0].property("RRULE")->value, "FREQ=YEARLY");
    }
}

TEST(ICalendarReader, OutsideTextIsReadWithinItsLimitsOrNotAtAll)
{
    // The limits are small enough for short texts to cross them, yet leave room for the valid
    // cases. A depth of 2 just admits an event within a calendar.
    ICalendarLimits small;
    small.maximumBytes = 400;
    small.maximumLineBytes = 60;
    small.maximumDepth = 2;
    small.maximumProperties = 3;
    struct Case {
        const char* why;
        std::string text;
        std::string error;
        std::string summary;
    };
    const std::string event = "BEGIN:VCALENDAR\nBEGIN:VEVENT\n";
    const std::string end = "END:VEVENT\nEND:VCALENDAR\n";
    const Case cases[] = {
        {"a byte-order mark and a tab fold", "\xEF\xBB\xBF" + event + "SUMMARY:Heilige\n\tdrei Könige\n" + end, "", "Heiligedrei Könige"},
        {"escapes", event + "SUMMARY:a\\, b\\; c\\\\d\\Ne\\x\n" + end, "", "a, b; c\\d\ne\\x"},
        {"names in any case", "begin:vcalendar\nBegin:VEvent\nsummary:klein\nend:vevent\nEND:VCALENDAR", "", "klein"},
        {"quoted parameters", event + "SUMMARY;LANGUAGE=de;X-NOTE=\"a:b;c,d ^'q^' ^^\":Wert\n" + end, "", "Wert"},
        {"no colon", event + "SUMMARY Ostern\n" + end, "line 3: no property", ""},
        {"an open quote", event + "SUMMARY;X=\"a:b\n" + end, "line 3: no property", ""},
        {"END without BEGIN", event + "END:VTODO\n" + end, "line 3: END:VTODO without its BEGIN", ""},
        {"BEGIN without END", event + "SUMMARY:x\n", "line 3: BEGIN:VEVENT without its END", ""},
        {"outside every component", "SUMMARY:x\n" + event + end, "line 1: a property outside every component", ""},
        {"too deep", event + "BEGIN:VALARM\nEND:VALARM\n" + end, "line 3: components nested deeper than 2", ""},
        {"too many properties", event + "A:1\nB:2\nC:3\nD:4\n" + end, "line 6: more than 3 properties", ""},
        {"a long property", event + "SUMMARY:" + std::string(60, 'x') + "\n" + end, "line 3: a property longer than 60 bytes", ""},
        {"folded too long", event + "SUMMARY:" + std::string(30, 'x') + "\n " + std::string(30, 'y') + "\n" + end,
            "line 4: a property longer than 60 bytes", ""},
        {"too large", event + std::string(400, '\n') + end, "the text is larger than 400 bytes", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        auto reading = readICalendar(c.text, small);
        EXPECT_EQ(reading.error, c.error);
        if (!c.error.empty()) {
            // A fault late in the text also discards what was read before it, so a caller never
            // gets half a calendar along with an error.
            EXPECT_TRUE(reading.components.empty()) << "nothing of a refused text";
            continue;
        }
        ASSERT_EQ(reading.components.size(), 1u);
        ASSERT_EQ(reading.components[0].components.size(), 1u);
        const ICalendarProperty* summary = reading.components[0].components[0].property("SUMMARY");
        ASSERT_TRUE(summary);
        EXPECT_EQ(iCalendarUnescapedText(summary->value), c.summary);
        // Parameter values arrive already decoded, with ^' as a quote and ^^ as a caret, while the
        // property's value is still unescaped by the caller. The quotes around the parameter
        // protect its colon, semicolon and comma.
        if (std::string(c.why) == "quoted parameters")
            EXPECT_EQ(summary->parameter("X-NOTE").value_or("none"), "a:b;c,d \"q\" ^");
    }
}
