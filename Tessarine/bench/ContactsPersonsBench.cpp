// The persons list of the contacts module on 100,000 persons, each with a location, in an SQLite
// file that holds the program's imported model: the list opened with all persons fetched (goal: at
// most 2 s), the quick search of a name (goal: at most twice the plain LIKE query plus 50 ms),
// sorting the list by name (goal: at most 300 ms), and an import of 10,000 lines of last name,
// first name and e-mail, each looking its person up by the two names (goal: at most 5 s). Each
// beside its anchor: the same SELECTs through the sqlite3 API on the same file.
// Run: build-bench/bin/TessarineBench --benchmark_filter=Persons

#include "Baserik/Dates/SRSortOrdering.h"
#include "Entavo/DatabaseContexts/OVDatabaseConnection.h"
#include "Entavo/DisplayGroups/OVDataSource.h"
#include "Entavo/DisplayGroups/OVDisplayGroup.h"
#include "Entavo/Model/OVAttribute.h"
#include "Entavo/Model/OVEntity.h"
#include "Entavo/Objects/OVObject.h"
#include "Tessarine/bench/ContactsBenchFile.h"
#include "TessarineBundle/Contacts/Logic/ContactsCompanySearch.h"
#include "TessarineBundle/Contacts/Logic/PersonCSVImport.h"

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <map>
#include <memory>
#include <string>

namespace {

constexpr int benchPersons = 100000;
constexpr int importedPersonLines = 10000;

// The program's database with the persons "Name <n>, Vorname <n mod 1000>": made once per run.
class PersonsFile {
public:
    static PersonsFile& shared()
    {
        static PersonsFile file;
        return file;
    }

    Ref<OVDatabaseConnection> logOn() const { return file_.logOn(); }
    size_t selectRows(const std::string& sql) const { return file_.selectRows(sql); }

    std::string table;
    std::string column(const char* key) const { return columns_.at(key); }

private:
    PersonsFile()
    {
        constexpr int part = 5000;
        for (int first = 0; first < benchPersons; first += part) {
            auto connection = logOn();
            auto& context = *connection->editingContext();
            for (int number = first; number < first + part; ++number) {
                auto person = contactsBenchInsertedObject(context, "Contacts_Person");
                person->takeValueForKey(contactsBenchText(fmt::format("Name {}", number)).get(), *contactsBenchText("lastname"));
                person->takeValueForKey(contactsBenchText(fmt::format("Vorname {}", number % 1000)).get(), *contactsBenchText("firstname"));
                auto location = contactsBenchInsertedObject(context, "Contacts_Location");
                location->takeValueForKey(contactsBenchText(fmt::format("Stadt {}", number % 500)).get(), *contactsBenchText("city"));
                person->addObjectToBothSidesOfRelationshipWithKey(location.get(), *contactsBenchText("location"));
            }
            context.saveChanges();
            if (first == 0) {
                auto entity = context.entityNamed(*contactsBenchText("Contacts_Person"), false);
                table = entity->externalName()->utf8();
                for (const char* key : {"name", "lastname", "firstname"})
                    columns_[key] = entity->findAttributeNamed(*contactsBenchText(key))->columnName()->utf8();
            }
        }
        file_.openForReading();
    }

    ContactsBenchFile file_;
    std::map<std::string, std::string> columns_;
};

struct PersonsList {
    Ref<OVDatabaseConnection> connection = PersonsFile::shared().logOn();
    Ref<OVDisplayGroup> persons = OVDisplayGroup::createDisplayGroupForEntityNamed(*contactsBenchText("Contacts_Person"), connection->editingContext());
};

void BM_PersonsFormOpenedWithAllFetched(benchmark::State& state)
{
    PersonsFile::shared();
    for (auto _ : state) {
        state.PauseTiming();
        auto list = std::make_unique<PersonsList>();
        state.ResumeTiming();
        list->persons->fetch();
        for (size_t row = 0; row < 30 && row < list->persons->displayedObjects().count(); ++row)
            benchmark::DoNotOptimize(static_cast<OVObject*>(list->persons->displayedObjects().objectAtIndex(row))->valueForKeyPath(*contactsBenchText("location.city")));
        state.PauseTiming();
        if (list->persons->displayedObjects().count() != benchPersons)
            state.SkipWithError("not every person was fetched");
        list.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_PersonsFormOpenedWithAllFetched)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_PersonsAnchorSelectAll(benchmark::State& state)
{
    auto& file = PersonsFile::shared();
    for (auto _ : state)
        if (file.selectRows("SELECT * FROM " + file.table) < benchPersons)
            state.SkipWithError("the SELECT missed persons");
}
BENCHMARK(BM_PersonsAnchorSelectAll)->Unit(benchmark::kMillisecond);

// "Name 1234" anywhere in the sort name, letter case ignored: 11 persons.
void BM_PersonsNameSearch(benchmark::State& state)
{
    PersonsList list;
    auto text = contactsBenchText("Name 1234");
    PersonQuickSearch search;
    search.text = text.get();
    list.persons->dataSource()->setAuxiliaryQualifier(search.qualifier().get());
    for (auto _ : state) {
        list.persons->fetch();
        benchmark::DoNotOptimize(list.persons->displayedObjects().count());
    }
    if (list.persons->displayedObjects().count() != 11)
        state.SkipWithError("the search did not find the 11 persons");
}
BENCHMARK(BM_PersonsNameSearch)->Unit(benchmark::kMillisecond);

void BM_PersonsAnchorLike(benchmark::State& state)
{
    auto& file = PersonsFile::shared();
    for (auto _ : state)
        if (file.selectRows("SELECT * FROM " + file.table + " WHERE " + file.column("name") + " LIKE '%Name 1234%'") != 11)
            state.SkipWithError("the LIKE did not find the 11 persons");
}
BENCHMARK(BM_PersonsAnchorLike)->Unit(benchmark::kMillisecond);

void BM_PersonsSortedByName(benchmark::State& state)
{
    PersonsList list;
    list.persons->fetch();
    bool ascending = false;
    for (auto _ : state) {
        ascending = !ascending;
        list.persons->setSortOrderings(Array::withObjects({SRSortOrdering::sortOrderingWithKey(*contactsBenchText("name"), ascending)}).get());
        list.persons->updateDisplayedObjects();
        benchmark::DoNotOptimize(list.persons->displayedObjects().firstObject());
    }
}
BENCHMARK(BM_PersonsSortedByName)->Unit(benchmark::kMillisecond)->Iterations(6);

void BM_PersonsAnchorSelectOrderedByName(benchmark::State& state)
{
    auto& file = PersonsFile::shared();
    for (auto _ : state)
        file.selectRows("SELECT * FROM " + file.table + " ORDER BY " + file.column("name"));
}
BENCHMARK(BM_PersonsAnchorSelectOrderedByName)->Unit(benchmark::kMillisecond);

// Every other line names a stored person (its e-mail set), the others a new one.
std::string personImportLines()
{
    std::string lines;
    for (int line = 0; line < importedPersonLines; ++line)
        lines += line % 2 ? fmt::format("Name {}\tVorname {}\tp{}@example.org\n", line * 7, (line * 7) % 1000, line)
                          : fmt::format("Neu {}\tNora\tn{}@example.org\n", line, line);
    return lines;
}

void BM_PersonsImportOf10000Lines(benchmark::State& state)
{
    const std::string lines = personImportLines();
    for (auto _ : state) {
        state.PauseTiming();
        auto list = std::make_unique<PersonsList>();
        state.ResumeTiming();
        auto imported = PersonCSVImport::importText(lines, *list->connection->editingContext(), nullptr);
        state.PauseTiming();
        if (!imported.persons || imported.persons->count() != importedPersonLines / 2)
            state.SkipWithError("the new persons were not made");
        list.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_PersonsImportOf10000Lines)->Unit(benchmark::kMillisecond)->Iterations(1);

// The import's lookups: one SELECT by last and first name per line.
void BM_PersonsAnchorLookupsOf10000Lines(benchmark::State& state)
{
    auto& file = PersonsFile::shared();
    for (auto _ : state)
        for (int line = 0; line < importedPersonLines; ++line)
            benchmark::DoNotOptimize(file.selectRows(fmt::format("SELECT * FROM {} WHERE {} = 'Name {}' AND {} = 'Vorname {}'", file.table,
                file.column("lastname"), line * 7, file.column("firstname"), (line * 7) % 1000)));
}
BENCHMARK(BM_PersonsAnchorLookupsOf10000Lines)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
