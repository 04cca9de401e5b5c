// The calendar's month view of June 2026 (31 May to 4 July, 35 days) for ten employees and 5,000
// entries in an SQLite file that holds the program's imported model: 4,350 single appointments
// and memos, 400 vacations and illnesses of two to five days, 200 weekly and monthly repeated
// appointments and 50 public holidays (ten of them yearly). A rebuild with refetch (the period
// query and the day cells, as the calendar form makes them; goal: at most 100 ms and five
// fetches) beside its anchor, the same SELECTs through the sqlite3 API on the same file; and the
// 35 cells drawn by the calendar view into a 1,050 by 745 image, answered by day key as the form
// answers them, beside the bare view answered from a plain map holding the same dictionaries.
// The counter "fetches" is the number of fetches of the timed step, "queryMs" the period query's
// share of it.
// Run: build-bench/bin/TessarineBench --benchmark_filter=Calendar

#include "Appterra/Desktop/bench/DesktopBenchSupport.h"
#include "Entavo/DatabaseContexts/OVDatabaseConnection.h"
#include "Entavo/Model/OVAttribute.h"
#include "Entavo/Model/OVEntity.h"
#include "Entavo/Objects/OVObject.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Values/Date.h"
#include "Platform/Core/Values/Number.h"
#include "Platform/Graphics/Drawing/GraphicsContext.h"
#include "Platform/Graphics/Images/BitmapImageRep.h"
#include "Quarivo/FormViews/SRCalendarView.h"
#include "Quarivo/FormViews/SRCalendarViewDataSourceProtocol.h"
#include "Tessarine/bench/ContactsBenchFile.h"
#include "TessarineBundle/Contacts/Logic/ContactsCalendarCells.h"
#include "TessarineBundle/Contacts/Logic/Contacts_Event.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <map>
#include <string>
#include <vector>

namespace {

constexpr int calendarEmployees = 10;
constexpr int singleEntries = 4350;
constexpr int severalDayAbsences = 400;
constexpr int repeatedAppointments = 200;
constexpr int publicHolidays = 50;
constexpr int yearlyPublicHolidays = 10;
constexpr double viewWidth = 1050;
constexpr double viewHeight = 745;

Ref<Date> periodDay(int day) { return Date::dateWithYear(2026, 5, 31, 0, 0, 0, nullptr)->dateByAddingYears(0, 0, day, 0, 0, 0); }
Ref<Date> firstDay() { return periodDay(0); }
Ref<Date> lastDay() { return periodDay(34); }
Ref<Date> clockTime(int hour, int minute) { return Date::dateWithYear(2026, 1, 1, hour, minute, 0, nullptr); }

// The program's database with the employees and their entries, made once for the whole run.
class CalendarFile {
public:
    static CalendarFile& shared()
    {
        static CalendarFile file;
        return file;
    }

    Ref<OVDatabaseConnection> logOn() const { return file_.logOn(); }
    size_t selectRows(const std::string& sql) const { return file_.selectRows(sql); }

    // The anchor's SELECTs: the single entries of the period, the repeated ones, the public
    // holidays.
    std::string singlesOfPeriod;
    std::string repeatedOfEmployees;
    std::string publicHolidaysOfPeriod;
    // The keys of the employees, for the log-ons' selection.
    std::vector<Ref<Object>> employeeKeys;

private:
    CalendarFile()
    {
        fill();
        file_.openForReading();
    }

    void fill()
    {
        auto connection = logOn();
        auto& context = *connection->editingContext();
        auto made = [&](const char* entity) { return contactsBenchInsertedObject(context, entity); };
        auto set = [](OVObject& object, const char* key, Ref<Object> value) { object.takeValueForKey(value.get(), *contactsBenchText(key)); };
        std::vector<Ref<OVObject>> employees;
        for (int number = 0; number < calendarEmployees; ++number) {
            auto person = made("Contacts_Person");
            set(*person, "firstname", contactsBenchText("Vera" + std::to_string(number)));
            set(*person, "lastname", contactsBenchText("Mitarbeiter" + std::to_string(number)));
            set(*person, "name", contactsBenchText("Mitarbeiter" + std::to_string(number) + ", Vera"));
            auto employee = made("Contacts_Employee");
            employee->addObjectToBothSidesOfRelationshipWithKey(person.get(), *contactsBenchText("person"));
            employees.push_back(employee);
        }
        auto entry = [&](const char* entity, int index, int day, int days) {
            auto event = made(entity);
            set(*event, "subject", contactsBenchText("Termin " + std::to_string(index)));
            set(*event, "date", periodDay(day));
            if (days > 1)
                set(*event, "toDate", periodDay(day + days - 1));
            event->addObjectToBothSidesOfRelationshipWithKey(employees[static_cast<size_t>(index % calendarEmployees)].get(), *contactsBenchText("employee"));
            return event;
        };
        for (int index = 0; index < singleEntries; ++index) {
            auto event = entry(index % 10 == 0 ? "Contacts_Memo" : "Contacts_Appointment", index, index % 35, 1);
            if (index % 10 != 0) {
                set(*event, "time", clockTime(8 + index % 9, (index % 4) * 15));
                set(*event, "toTime", clockTime(9 + index % 9, (index % 4) * 15));
            }
        }
        for (int index = 0; index < severalDayAbsences; ++index)
            entry(index % 2 ? "Contacts_Holiday" : "Contacts_Illness", index, index % 33, 2 + index % 4);
        for (int index = 0; index < repeatedAppointments; ++index) {
            // Begun before the period: weekly ones give five days of it, monthly ones one.
            auto event = entry("Contacts_Appointment", index, -(1 + index % 20), 1);
            set(*event, "iteration", Number::numberWithInt(index % 2 ? 2 : 3));
            set(*event, "time", clockTime(14, 0));
        }
        for (int index = 0; index < publicHolidays; ++index) {
            auto holiday = made("Contacts_GeneralHoliday");
            set(*holiday, "subject", contactsBenchText("Feiertag " + std::to_string(index)));
            const bool yearly = index < yearlyPublicHolidays;
            set(*holiday, "date", yearly ? Date::dateWithYear(2019, 6, 1 + index * 3, 0, 0, 0, nullptr) : periodDay(index % 35));
            if (yearly)
                set(*holiday, "iteration", Number::numberWithInt(4));
        }
        context.saveChanges();
        for (const auto& employee : employees)
            employeeKeys.push_back(employee->primaryKey());

        auto entity = [&](const char* name) { return context.entityNamed(*contactsBenchText(name), false); };
        auto columnOf = [&](const char* name) { return entity("Contacts_Event")->findAttributeNamed(*contactsBenchText(name))->columnName()->utf8(); };
        const std::string table = entity("Contacts_Event")->externalName()->utf8();
        const std::string date = columnOf("date"), toDate = columnOf("toDate"), iteration = columnOf("iteration");
        const std::string from = std::to_string(static_cast<long long>(firstDay()->timeIntervalSince1970()));
        const std::string to = std::to_string(static_cast<long long>(lastDay()->timeIntervalSince1970()));
        std::string keys;
        for (const auto& key : employeeKeys)
            keys += (keys.empty() ? "" : ", ") + key->description()->utf8();
        const std::string ofEmployees = columnOf("employeeId") + " IN (" + keys + ")";
        singlesOfPeriod = "SELECT * FROM " + table + " WHERE " + iteration + " IS NULL AND " + ofEmployees + " AND ((" + date + " >= " + from
            + " AND " + date + " <= " + to + ") OR (" + toDate + " >= " + from + " AND " + toDate + " <= " + to + ") OR (" + date + " < " + from
            + " AND " + toDate + " > " + to + "))";
        repeatedOfEmployees = "SELECT * FROM " + table + " WHERE " + iteration + " IS NOT NULL AND " + ofEmployees;
        const std::string holidays = entity("Contacts_GeneralHoliday")->externalName()->utf8();
        publicHolidaysOfPeriod = "SELECT * FROM " + holidays + " WHERE TXCLASSID = (SELECT TXCLASSID FROM TXCLASS WHERE NAME = 'GeneralHoliday') AND ("
            + iteration + " IS NOT NULL OR (" + date + " >= " + from + " AND " + date + " <= " + to + " AND " + iteration + " IS NULL))";
    }

    ContactsBenchFile file_;
};

// The employees of the file as the log-on's context has them.
Ref<Array> employeesIn(OVEditingContext& context)
{
    auto employees = MutableArray::array();
    auto entity = context.entityNamed(*contactsBenchText("Contacts_Employee"), false);
    for (const auto& key : CalendarFile::shared().employeeKeys)
        if (auto employee = context.objectForEntityName(*entity->name(), *entity->primaryKeyAttributeName(), key.get()))
            employees->addObject(employee.get());
    return employees;
}

Ref<MutableDictionary> monthCells(const Array& events, size_t employees)
{
    ContactsCalendarCells cells;
    cells.events = &events;
    cells.employeeCount = employees;
    cells.multiColor = true;
    return cells.cellsFrom(*firstDay(), *lastDay(), *periodDay(16));
}

void BM_CalendarMonthRebuildWithRefetch(benchmark::State& state)
{
    auto connection = CalendarFile::shared().logOn();
    auto* context = connection->editingContext();
    auto employees = employeesIn(*context);
    if (employees->count() != calendarEmployees) {
        state.SkipWithError("the employees are not found");
        return;
    }
    uint32_t fetches = 0;
    size_t events = 0;
    size_t days = 0;
    // The share of the period query in the step, for telling where the time goes.
    std::chrono::duration<double, std::milli> querying {};
    for (auto _ : state) {
        const uint32_t before = context->fetchCounter();
        const auto start = std::chrono::steady_clock::now();
        auto found = Contacts_Event::eventsFrom(firstDay().get(), lastDay().get(), {}, *employees, *context);
        querying += std::chrono::steady_clock::now() - start;
        auto cells = found ? monthCells(*found, employees->count()) : nullptr;
        fetches = context->fetchCounter() - before;
        events = found ? found->count() : 0;
        days = cells ? cells->count() : 0;
        if (days != 35)
            state.SkipWithError("a day of the month has no cell");
    }
    state.counters["fetches"] = fetches;
    state.counters["events"] = static_cast<double>(events);
    state.counters["queryMs"] = querying.count() / static_cast<double>(state.iterations());
}
BENCHMARK(BM_CalendarMonthRebuildWithRefetch)->Unit(benchmark::kMillisecond);

void BM_CalendarAnchorSelectsOfTheMonth(benchmark::State& state)
{
    auto& file = CalendarFile::shared();
    size_t rows = 0;
    for (auto _ : state) {
        rows = file.selectRows(file.singlesOfPeriod) + file.selectRows(file.repeatedOfEmployees) + file.selectRows(file.publicHolidaysOfPeriod);
        if (rows < singleEntries)
            state.SkipWithError("the SELECTs missed rows");
    }
    state.counters["rows"] = static_cast<double>(rows);
}
BENCHMARK(BM_CalendarAnchorSelectsOfTheMonth)->Unit(benchmark::kMillisecond);

// The form's answer: the cell stored under the day's key.
class KeyedCellsSource : public Object, public SRCalendarViewDataSourceProtocol {
    OBJECT_CLASS(KeyedCellsSource)
public:
    Ref<MutableDictionary> cells;
    Ref<Date> currentDate() override { return periodDay(16); }
    Ref<Dictionary> cellDicForDate(Date* date) override
    {
        return date ? Ref<Dictionary>(as<Dictionary>(cells->objectForKey(*ContactsCalendarCells::dayKey(*date)))) : nullptr;
    }
};

// The bare view's answer: the same dictionaries from a plain map.
class MappedCellsSource : public Object, public SRCalendarViewDataSourceProtocol {
    OBJECT_CLASS(MappedCellsSource)
public:
    std::map<std::string, Ref<Dictionary>> cells;
    Ref<Date> currentDate() override { return periodDay(16); }
    Ref<Dictionary> cellDicForDate(Date* date) override
    {
        auto found = cells.find(date->descriptionWithCalendarFormat(*contactsBenchText("%Y%m%d"))->utf8());
        return found == cells.end() ? nullptr : found->second;
    }
};

// The month's cells made once through the period query; the log-on stays for the entries they
// show.
Ref<MutableDictionary> cellsOfTheMonth()
{
    static Ref<OVDatabaseConnection> connection = CalendarFile::shared().logOn();
    static Ref<MutableDictionary> cells = [] {
        auto* context = connection->editingContext();
        auto employees = employeesIn(*context);
        auto found = Contacts_Event::eventsFrom(firstDay().get(), lastDay().get(), {}, *employees, *context);
        return monthCells(*found, employees->count());
    }();
    return cells;
}

void drawMonth(benchmark::State& state, Object& source)
{
    ensureOffscreenApplication();
    auto view = make<SRCalendarView>(makeRect(0, 0, viewWidth, viewHeight));
    view->setDataSource(&source);
    view->setMode(SRCalendarView::MonthMode);
    auto bitmap = BitmapImageRep::imageRepWithPixelsWide(static_cast<size_t>(viewWidth), static_cast<size_t>(viewHeight), false);
    Ref<GraphicsContext> context = GraphicsContext::graphicsContextWithBitmapImageRep(*bitmap);
    CurrentGraphicsContext current(*context);
    for (auto _ : state)
        view->drawRect(view->bounds());
    state.counters["lines"] = static_cast<double>(view->eventBezierPaths().size());
}

void BM_CalendarMonthCellsDrawn(benchmark::State& state)
{
    ensureOffscreenApplication();
    auto source = make<KeyedCellsSource>();
    source->cells = cellsOfTheMonth();
    drawMonth(state, *source);
}
BENCHMARK(BM_CalendarMonthCellsDrawn)->Unit(benchmark::kMillisecond);

void BM_CalendarAnchorBareViewDrawn(benchmark::State& state)
{
    ensureOffscreenApplication();
    auto source = make<MappedCellsSource>();
    Ref<MutableDictionary> cells = cellsOfTheMonth();
    Ref<Array> keys = cells->allKeys();
    for (const auto& key : keys->elements())
        source->cells[as<String>(key.get())->utf8()] = as<Dictionary>(cells->objectForKey(*as<String>(key.get())));
    drawMonth(state, *source);
}
BENCHMARK(BM_CalendarAnchorBareViewDrawn)->Unit(benchmark::kMillisecond);

} // namespace

DEFINE_CLASS(KeyedCellsSource, Object, c.adopts<SRCalendarViewDataSourceProtocol>(););
DEFINE_CLASS(MappedCellsSource, Object, c.adopts<SRCalendarViewDataSourceProtocol>(););
