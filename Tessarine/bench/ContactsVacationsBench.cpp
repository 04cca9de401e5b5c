// The vacations form on 500 vacations of ten employees and 50 general holidays (ten of them
// yearly), in an SQLite file that holds the program's imported model: the list fetched as the
// form fetches it from 1 January, with every row's days counted (goal: at most 100 ms, the general
// holidays fetched once), and the remaining entitlement of an employee with 50 approved vacations.
// Each beside its anchor, the same SELECTs through the sqlite3 API on the same file. The counter
// "fetches" is the number of fetches the timed step made.
// Run: build/bin/TessarineBench --benchmark_filter=Vacations

#include "Entavo/DatabaseContexts/OVDatabaseConnection.h"
#include "Entavo/DisplayGroups/OVDataSource.h"
#include "Entavo/DisplayGroups/OVDisplayGroup.h"
#include "Entavo/Model/OVAttribute.h"
#include "Entavo/Model/OVEntity.h"
#include "Entavo/Objects/OVObject.h"
#include "Entavo/Qualifiers/OVQualifier.h"
#include "Objekto/Objects/OVObjectExtension.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Runtime/Selector.h"
#include "Platform/Core/Values/Date.h"
#include "Platform/Core/Values/Number.h"
#include "Tessarine/bench/ContactsBenchFile.h"
#include "TessarineBundle/Contacts/Logic/Contacts_Absences.h"
#include "TessarineBundle/Contacts/Logic/Contacts_Employee.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

constexpr int vacationEmployees = 10;
constexpr int vacationsPerEmployee = 50;
constexpr int generalHolidays = 50;
constexpr int yearlyGeneralHolidays = 10;

int vacationYear() { return Date::date()->dateWithTimeZone(nullptr)->yearOfCommonEra(); }

Ref<Date> vacationDay(int year, int dayOfYear) { return Date::dateWithYear(year, 1, 1 + dayOfYear, 0, 0, 0, nullptr); }

// The program's database with the employees, their vacations and the general holidays: made once
// for the whole run. The first employee's vacations are all approved, the others' every second.
class VacationsFile {
public:
    static VacationsFile& shared()
    {
        static VacationsFile file;
        return file;
    }

    Ref<OVDatabaseConnection> logOn() const { return file_.logOn(); }
    size_t selectRows(const std::string& sql) const { return file_.selectRows(sql); }

    // The anchors' SELECTs: the listed vacations, the general holidays, and the first employee's
    // vacations of the year.
    std::string listedVacations;
    std::string allGeneralHolidays;
    std::string vacationsOfFirstEmployee;
    Ref<Number> firstEmployeeKey;

private:
    VacationsFile()
    {
        fill();
        file_.openForReading();
    }

    void fill()
    {
        const int year = vacationYear();
        auto connection = logOn();
        auto& context = *connection->editingContext();
        auto made = [&](const char* entity) { return contactsBenchInsertedObject(context, entity); };
        for (int number = 0; number < generalHolidays; ++number) {
            auto holiday = made("Contacts_GeneralHoliday");
            const bool yearly = number < yearlyGeneralHolidays;
            holiday->takeValueForKey(vacationDay(yearly ? 2019 : year, number * 7).get(), *contactsBenchText("date"));
            if (yearly)
                holiday->takeValueForKey(Number::numberWithInt(4).get(), *contactsBenchText("iteration"));
            holiday->takeValueForKey(contactsBenchText("Feiertag " + std::to_string(number)).get(), *contactsBenchText("subject"));
        }
        Ref<OVObject> root = context.currentUser();
        Ref<OVObject> first;
        for (int number = 0; number < vacationEmployees; ++number) {
            auto person = made("Contacts_Person");
            person->takeValueForKey(contactsBenchText("Mitarbeiter " + std::to_string(number)).get(), *contactsBenchText("name"));
            auto employee = made("Contacts_Employee");
            employee->addObjectToBothSidesOfRelationshipWithKey(person.get(), *contactsBenchText("person"));
            takeValueForKeyValidFrom(*employee, Number::numberWithInt(30).get(), *contactsBenchText("vacationEntitlement"), vacationDay(2020, 0).get());
            if (!first)
                first = employee;
            // Every seventh day a vacation of one to five days, some beginning at noon.
            for (int index = 0; index < vacationsPerEmployee; ++index) {
                auto vacation = made("Contacts_Holiday");
                const int begin = (index * 7 + number) % 360;
                vacation->takeValueForKey(vacationDay(year, begin).get(), *contactsBenchText("date"));
                vacation->takeValueForKey(vacationDay(year, begin + index % 5).get(), *contactsBenchText("toDate"));
                if (index % 3 == 0)
                    vacation->takeValueForKey(Date::dateWithYear(year, 1, 1, 12, 0, 0, nullptr).get(), *contactsBenchText("time"));
                vacation->addObjectToBothSidesOfRelationshipWithKey(employee.get(), *contactsBenchText("employee"));
                if (number == 0 || index % 2 == 0)
                    vacation->takeValueForKey(root.get(), *contactsBenchText("approvedBy"));
            }
        }
        context.saveChanges();
        firstEmployeeKey = as<Number>(first->primaryKey());

        auto columnOf = [&](const char* entity, const char* attribute) {
            return context.entityNamed(*contactsBenchText(entity), false)->findAttributeNamed(*contactsBenchText(attribute))->columnName()->utf8();
        };
        auto tableOf = [&](const char* entity) { return context.entityNamed(*contactsBenchText(entity), false)->externalName()->utf8(); };
        // The kinds share the events' table: a row's kind is its class, as the framework selects it.
        auto ofKind = [](const char* className) { return "TXCLASSID = (SELECT TXCLASSID FROM TXCLASS WHERE NAME = '" + std::string(className) + "')"; };
        const std::string vacations = "SELECT * FROM " + tableOf("Contacts_Holiday") + " WHERE " + ofKind("Holiday");
        listedVacations = vacations + " AND " + columnOf("Contacts_Holiday", "date")
            + " >= " + std::to_string(static_cast<long long>(vacationDay(year, 0)->timeIntervalSince1970()));
        allGeneralHolidays = "SELECT * FROM " + tableOf("Contacts_GeneralHoliday") + " WHERE " + ofKind("GeneralHoliday");
        vacationsOfFirstEmployee = vacations + " AND " + columnOf("Contacts_Holiday", "employeeId") + " = " + firstEmployeeKey->description()->utf8();
    }

    ContactsBenchFile file_;
};

// The vacations form's list on a fresh log-on: every vacation from 1 January ("Also approved"
// on, no employee selected), its days counted as the form's fetch counts them.
void BM_VacationsFormFetchWithDays(benchmark::State& state)
{
    auto& file = VacationsFile::shared();
    uint32_t fetches = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto connection = file.logOn();
        auto* context = connection->editingContext();
        auto vacations = OVDisplayGroup::createDisplayGroupForEntityNamed(*contactsBenchText("Contacts_Holiday"), context);
        vacations->dataSource()->setAuxiliaryQualifier(OVKeyValueQualifier::qualifierWithKey(
            *contactsBenchText("date"), Selector("isGreaterThanOrEqualTo:"), vacationDay(vacationYear(), 0)).get());
        const uint32_t before = context->fetchCounter();
        state.ResumeTiming();
        vacations->fetch();
        Contacts_Holiday::countDaysOfAbsences(vacations->displayedObjects());
        double days = 0;
        for (const auto& vacation : vacations->displayedObjects().elements())
            if (auto counted = as<Number>(vacation->valueForKey(*contactsBenchText("vacationDays"))))
                days += counted->doubleValue();
        state.PauseTiming();
        fetches = context->fetchCounter() - before;
        if (vacations->displayedObjects().count() != vacationEmployees * vacationsPerEmployee || days <= 0)
            state.SkipWithError("the list missed vacations or days");
        vacations = nullptr;
        connection = nullptr;
        state.ResumeTiming();
    }
    state.counters["fetches"] = fetches;
}
BENCHMARK(BM_VacationsFormFetchWithDays)->Unit(benchmark::kMillisecond)->Iterations(20);

void BM_VacationsAnchorSelectListedAndHolidays(benchmark::State& state)
{
    auto& file = VacationsFile::shared();
    for (auto _ : state)
        if (file.selectRows(file.listedVacations) != vacationEmployees * vacationsPerEmployee || file.selectRows(file.allGeneralHolidays) != generalHolidays)
            state.SkipWithError("the SELECTs missed rows");
}
BENCHMARK(BM_VacationsAnchorSelectListedAndHolidays)->Unit(benchmark::kMillisecond);

// The remaining entitlement of the employee whose 50 vacations are approved, on a context that
// has the employee.
void BM_VacationsEntitlementOf50Vacations(benchmark::State& state)
{
    auto& file = VacationsFile::shared();
    auto connection = file.logOn();
    auto* context = connection->editingContext();
    auto employees = context->entityNamed(*contactsBenchText("Contacts_Employee"), false);
    auto employee = context->objectForEntityName(*employees->name(), *employees->primaryKeyAttributeName(), file.firstEmployeeKey.get());
    if (!employee) {
        state.SkipWithError("the employee is not found");
        return;
    }
    uint32_t fetches = 0;
    for (auto _ : state) {
        const uint32_t before = context->fetchCounter();
        auto remaining = Contacts_Employee::remainingVacationEntitlementForEmployee(*employee, vacationYear());
        fetches = context->fetchCounter() - before;
        if (!remaining || remaining->floatValue() >= 30)
            state.SkipWithError("the vacations cost nothing");
    }
    state.counters["fetches"] = fetches;
}
BENCHMARK(BM_VacationsEntitlementOf50Vacations)->Unit(benchmark::kMillisecond);

void BM_VacationsAnchorSelectEmployeesVacationsAndHolidays(benchmark::State& state)
{
    auto& file = VacationsFile::shared();
    for (auto _ : state)
        if (file.selectRows(file.vacationsOfFirstEmployee) != vacationsPerEmployee || file.selectRows(file.allGeneralHolidays) != generalHolidays)
            state.SkipWithError("the SELECTs missed rows");
}
BENCHMARK(BM_VacationsAnchorSelectEmployeesVacationsAndHolidays)->Unit(benchmark::kMillisecond);

} // namespace
