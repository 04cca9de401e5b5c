// The calendar form's iCalendar exchange on an SQLite file that holds the program's imported
// model: exporting the month of ten employees with 5,000 appointments (the period's items sorted,
// the text from the template, the file written; goal: at most 500 ms) beside python3's icalendar
// writing the same 5,000 events, and importing a file of 10,000 future events that python3's
// icalendar wrote (read, unfolded, unescaped, each event's UID looked up among the employee's
// entries and an appointment made; goal: at most 1 s) beside python3's icalendar reading that
// file. The anchors run as child processes in the same run and answer the seconds of their own
// loop, without the interpreter's start; "load" is the load average at the end of each.
// Run: build-bench/bin/TessarineBench --benchmark_filter=CalendarExchange

#include "Appterra/Desktop/bench/DesktopBenchSupport.h"
#include "Entavo/DatabaseContexts/OVDatabaseConnection.h"
#include "Entavo/Objects/OVObject.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Processes/Task.h"
#include "Platform/Core/Values/Data.h"
#include "Platform/Core/Values/Date.h"
#include "Platform/Core/Values/TimeZone.h"
#include "Tessarine/bench/ContactsBenchFile.h"
#include "TessarineBundle/Contacts/Logic/ContactsCalendarExchange.h"
#include "TessarineBundle/Contacts/Logic/ContactsExport.h"
#include "TessarineBundle/Contacts/Logic/ContactsHolidayFile.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr int exchangeEmployees = 10;
constexpr int exportedEntries = 5000;
constexpr int importedEvents = 10000;

// June 2027 as the calendar's month view shows it: 31 May to 4 July.
Ref<Date> exchangeDay(int day) { return Date::dateWithYear(2027, 5, 31, 0, 0, 0, nullptr)->dateByAddingYears(0, 0, day, 0, 0, 0); }
Ref<Date> exchangeTime(int day, int hour, int minute) { return exchangeDay(day)->dateByAddingYears(0, 0, 0, hour, minute, 0); }
Ref<Date> exchangeClock(int hour, int minute) { return Date::dateWithYear(2027, 1, 1, hour, minute, 0, nullptr); }

// The file with the employees and their month, the events python3 writes for the anchor and the
// file of 10,000 events to import; made once for the whole run.
class ExchangeFile {
public:
    static ExchangeFile& shared()
    {
        static ExchangeFile file;
        return file;
    }

    Ref<OVDatabaseConnection> logOn() const { return file_.logOn(); }
    std::string path(const char* name) const { return (folder_ / name)->utf8(); }

    std::vector<Ref<Object>> employeeKeys;
    // A moment before every imported event.
    Ref<Date> importNow = Date::dateWithYear(2027, 1, 1, 0, 0, 0, nullptr);
    std::string failure;

private:
    ExchangeFile()
    {
        fill();
        writeImportFile();
    }

    void fill()
    {
        auto connection = logOn();
        auto& context = *connection->editingContext();
        auto set = [](OVObject& object, const char* key, Ref<Object> value) { object.takeValueForKey(value.get(), *contactsBenchText(key)); };
        std::vector<Ref<OVObject>> employees;
        for (int number = 0; number < exchangeEmployees; ++number) {
            auto person = contactsBenchInsertedObject(context, "Contacts_Person");
            set(*person, "firstname", contactsBenchText("Vera" + std::to_string(number)));
            set(*person, "lastname", contactsBenchText("Mitarbeiter" + std::to_string(number)));
            auto employee = contactsBenchInsertedObject(context, "Contacts_Employee");
            employee->addObjectToBothSidesOfRelationshipWithKey(person.get(), *contactsBenchText("person"));
            employees.push_back(employee);
        }
        for (int index = 0; index < exportedEntries; ++index) {
            auto entry = contactsBenchInsertedObject(context, "Contacts_Appointment");
            set(*entry, "subject", contactsBenchText("Termin " + std::to_string(index) + ", Raum 3; Büro Müller"));
            set(*entry, "date", exchangeDay(index % 35));
            set(*entry, "time", exchangeClock(8 + index % 9, (index % 4) * 15));
            set(*entry, "toTime", exchangeClock(9 + index % 9, (index % 4) * 15));
            entry->addObjectToBothSidesOfRelationshipWithKey(employees[static_cast<size_t>(index % exchangeEmployees)].get(), *contactsBenchText("employee"));
        }
        context.saveChanges();
        for (const auto& employee : employees)
            employeeKeys.push_back(employee->primaryKey());
    }

    // 10,000 events of python3's icalendar in the year after importNow: CR LF, folded and escaped
    // summaries, starts in the local zone with TZID, UIDs no entry has.
    void writeImportFile()
    {
        const char* script = "import sys, datetime, icalendar, pytz\n"
                             "zone = pytz.timezone(sys.argv[2])\n"
                             "calendar = icalendar.Calendar()\n"
                             "calendar.add('prodid', '-//Elsewhere//Planner//EN')\n"
                             "calendar.add('version', '2.0')\n"
                             "first = datetime.datetime(2027, 2, 1, 8, 0)\n"
                             "for number in range(int(sys.argv[3])):\n"
                             "    event = icalendar.Event()\n"
                             "    event.add('uid', 'elsewhere-%d@planner.example.org' % number)\n"
                             "    event.add('summary', 'Besprechung %d mit Müller, Schäfer; Vorbereitung der Präsentation' % number)\n"
                             "    start = zone.localize(first + datetime.timedelta(days=number % 300, hours=number % 9))\n"
                             "    event.add('dtstart', start)\n"
                             "    event.add('dtend', start + datetime.timedelta(minutes=45))\n"
                             "    calendar.add_component(event)\n"
                             "open(sys.argv[1], 'wb').write(calendar.to_ical())\n";
        auto arguments = Array::withObjects({contactsBenchText("-c"), contactsBenchText(script), contactsBenchText(path("import.ics")),
            TimeZone::defaultTimeZone()->name(), contactsBenchText(std::to_string(importedEvents))});
        Ref<Data> error;
        if (Task::run(*contactsBenchText("/usr/bin/python3"), arguments.get(), nullptr, nullptr, &error) != 0)
            failure = "python3 wrote no file: " + (error ? std::string(error->view()) : std::string());
    }

    ScratchFolder folder_;
    ContactsBenchFile file_;
};

Ref<Array> exchangeEmployeesIn(OVEditingContext& context)
{
    auto employees = MutableArray::array();
    auto entity = context.entityNamed(*contactsBenchText("Contacts_Employee"), false);
    for (const auto& key : ExchangeFile::shared().employeeKeys)
        if (auto employee = context.objectForEntityName(*entity->name(), *entity->primaryKeyAttributeName(), key.get()))
            employees->addObject(employee.get());
    return employees;
}

// Runs the python3 script; its output's first number is the seconds of its own loop.
double pythonSeconds(benchmark::State& state, const char* script, std::vector<std::string> arguments)
{
    auto list = MutableArray::array();
    list->addObject(contactsBenchText("-c").get());
    list->addObject(contactsBenchText(script).get());
    for (const std::string& argument : arguments)
        list->addObject(contactsBenchText(argument).get());
    Ref<Data> output;
    Ref<Data> error;
    if (Task::run(*contactsBenchText("/usr/bin/python3"), list.get(), nullptr, &output, &error) != 0 || !output) {
        state.SkipWithError(("python3: " + (error ? std::string(error->view()) : std::string())).c_str());
        return 0;
    }
    std::istringstream figures {std::string(output->view())};
    double seconds = 0;
    figures >> seconds;
    return seconds;
}

void BM_CalendarExchangeExportMonth(benchmark::State& state)
{
    auto& file = ExchangeFile::shared();
    auto connection = file.logOn();
    auto* context = connection->editingContext();
    auto employees = exchangeEmployeesIn(*context);
    if (employees->count() != exchangeEmployees) {
        state.SkipWithError("the employees are not found");
        return;
    }
    // The first export gives the entries their UIDs, which the form then saves.
    if (contactsCalendarPeriodItems(*exchangeDay(0), *exchangeDay(34), {}, *employees, *context)->count() != exportedEntries) {
        state.SkipWithError("the month misses entries");
        return;
    }
    context->saveChanges();
    const Ref<String> path = contactsBenchText(file.path("export.ics"));
    size_t bytes = 0;
    for (auto _ : state) {
        auto items = contactsCalendarPeriodItems(*exchangeDay(0), *exchangeDay(34), {}, *employees, *context);
        auto text = contactsCalendarFileText(*items);
        if (!text || !writeContactsExport(*text, *path, ContactsExportEncoding::UTF8).written) {
            state.SkipWithError("nothing written");
            break;
        }
        bytes = text->utf8().size();
    }
    if (context->hasChanges())
        state.SkipWithError("an entry was given a new UID");
    state.counters["bytes"] = static_cast<double>(bytes);
    state.counters["load"] = contactsBenchLoadAverage();
}
BENCHMARK(BM_CalendarExchangeExportMonth)->Unit(benchmark::kMillisecond);

// python3's icalendar: a calendar of the same 5,000 events (UID, start and end with the zone,
// summary), written to a file.
void BM_CalendarExchangeExportAnchor(benchmark::State& state)
{
    auto& file = ExchangeFile::shared();
    const std::string events = file.path("anchor-events.txt");
    {
        std::ofstream list(events);
        for (int index = 0; index < exportedEntries; ++index)
            list << "anchor-" << index << "|"
                 << static_cast<long long>(exchangeTime(index % 35, 8 + index % 9, (index % 4) * 15)->timeIntervalSince1970()) << "|"
                 << static_cast<long long>(exchangeTime(index % 35, 9 + index % 9, (index % 4) * 15)->timeIntervalSince1970()) << "|Termin " << index
                 << ", Raum 3; Büro Müller\n";
    }
    const char* script = "import sys, time, datetime, icalendar, pytz\n"
                         "zone = pytz.timezone(sys.argv[3])\n"
                         "rows = [line.rstrip('\\n').split('|', 3) for line in open(sys.argv[1], encoding='utf-8')]\n"
                         "began = time.perf_counter()\n"
                         "calendar = icalendar.Calendar()\n"
                         "calendar.add('prodid', '-//Anchor//Writer//EN')\n"
                         "calendar.add('version', '2.0')\n"
                         "for uid, start, end, summary in rows:\n"
                         "    event = icalendar.Event()\n"
                         "    event.add('uid', uid)\n"
                         "    event.add('dtstart', datetime.datetime.fromtimestamp(int(start), zone))\n"
                         "    event.add('dtend', datetime.datetime.fromtimestamp(int(end), zone))\n"
                         "    event.add('summary', summary)\n"
                         "    calendar.add_component(event)\n"
                         "open(sys.argv[2], 'wb').write(calendar.to_ical())\n"
                         "print(time.perf_counter() - began)\n";
    for (auto _ : state)
        state.SetIterationTime(pythonSeconds(state, script, {events, file.path("anchor.ics"), TimeZone::defaultTimeZone()->name()->utf8()}));
    state.counters["load"] = contactsBenchLoadAverage();
}
BENCHMARK(BM_CalendarExchangeExportAnchor)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_CalendarExchangeImportFile(benchmark::State& state)
{
    auto& file = ExchangeFile::shared();
    if (!file.failure.empty()) {
        state.SkipWithError(file.failure.c_str());
        return;
    }
    const Ref<String> path = contactsBenchText(file.path("import.ics"));
    size_t read = 0;
    // The reading's share of the step, for telling where the time goes; and, untimed, what taking
    // the imported appointments back costs (Revert after an import).
    std::chrono::duration<double, std::milli> reading {};
    std::chrono::duration<double, std::milli> discarding {};
    Ref<OVDatabaseConnection> connection;
    for (auto _ : state) {
        // Each import into a log-on of its own, as a fresh form has it; the former one goes untimed.
        state.PauseTiming();
        connection = nullptr;
        connection = file.logOn();
        auto* context = connection->editingContext();
        auto employees = exchangeEmployeesIn(*context);
        if (employees->count() != exchangeEmployees) {
            state.SkipWithError("the employees are not found");
            break;
        }
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        auto events = ContactsHolidayFile::read(*path);
        reading += std::chrono::steady_clock::now() - start;
        importContactsAppointments(events, static_cast<OVObject&>(*employees->objectAtIndex(0)), *context, *file.importNow);
        read = events.holidays.size();
        state.PauseTiming();
        if (read != importedEvents || !context->hasInsertedObjects())
            state.SkipWithError("the file's events were not all imported");
        const auto discardStart = std::chrono::steady_clock::now();
        context->discardUnsavedChanges();
        discarding += std::chrono::steady_clock::now() - discardStart;
        state.ResumeTiming();
    }
    state.counters["events"] = static_cast<double>(read);
    state.counters["readMs"] = reading.count() / static_cast<double>(state.iterations());
    state.counters["discardMs"] = discarding.count() / static_cast<double>(state.iterations());
    state.counters["load"] = contactsBenchLoadAverage();
}
BENCHMARK(BM_CalendarExchangeImportFile)->Iterations(3)->Unit(benchmark::kMillisecond);

// python3's icalendar reading the same file: every event's UID, start, end and summary.
void BM_CalendarExchangeImportAnchor(benchmark::State& state)
{
    auto& file = ExchangeFile::shared();
    if (!file.failure.empty()) {
        state.SkipWithError(file.failure.c_str());
        return;
    }
    const char* script = "import sys, time, icalendar\n"
                         "began = time.perf_counter()\n"
                         "calendar = icalendar.Calendar.from_ical(open(sys.argv[1], 'rb').read())\n"
                         "events = [(str(event['UID']), event.decoded('DTSTART'), event.decoded('DTEND'), str(event['SUMMARY']))\n"
                         "          for event in calendar.walk('VEVENT')]\n"
                         "elapsed = time.perf_counter() - began\n"
                         "print(elapsed, len(events))\n";
    for (auto _ : state)
        state.SetIterationTime(pythonSeconds(state, script, {file.path("import.ics")}));
    state.counters["load"] = contactsBenchLoadAverage();
}
BENCHMARK(BM_CalendarExchangeImportAnchor)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace
