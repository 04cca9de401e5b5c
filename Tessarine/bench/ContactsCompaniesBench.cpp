// The companies list of the contacts module on 100,000 companies, each with a location and two
// telecommunications, in an SQLite file that holds the program's imported model: the list opened
// with all companies fetched (goal: at most 2 s), the quick search by prefix and anywhere (goal:
// at most twice the plain LIKE query plus 50 ms), sorting the list by name (goal: at most 300 ms)
// and a CSV export of 10,000 companies (goal: at most 1 s). Each beside its anchor, the same
// SELECT through the sqlite3 API on the same file. The fetch reports the memory per company.
// Run: build/bin/TessarineBench --benchmark_filter=Companies

#include "Baserik/Dates/SRSortOrdering.h"
#include "Entavo/DatabaseContexts/OVDatabaseConnection.h"
#include "Entavo/DisplayGroups/OVDataSource.h"
#include "Entavo/DisplayGroups/OVDisplayGroup.h"
#include "Entavo/Model/OVAttribute.h"
#include "Entavo/Model/OVEntity.h"
#include "Entavo/Objects/OVObject.h"
#include "Entavo/Qualifiers/OVQualifier.h"
#include "Entavo/tests/ChannelTestSupport.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Tessarine/bench/ContactsBenchFile.h"
#include "TessarineBundle/Contacts/Logic/ContactsCompanySearch.h"
#include "TessarineBundle/Contacts/Logic/ContactsExport.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <malloc.h>
#include <memory>
#include <string>

namespace {

constexpr int benchCompanies = 100000;
constexpr int exportedCompanies = 10000;

Ref<String> benchText(const std::string& text) { return contactsBenchText(text); }

size_t residentBytes()
{
    unsigned long size = 0;
    unsigned long resident = 0;
    if (FILE* statm = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(statm, "%lu %lu", &size, &resident) != 2)
            resident = 0;
        std::fclose(statm);
    }
    return resident * 4096;
}

// The program's database with the companies: made once for the whole run.
class CompaniesFile {
public:
    static CompaniesFile& shared()
    {
        static CompaniesFile file;
        return file;
    }

    Ref<OVDatabaseConnection> logOn() const { return file_.logOn(); }
    size_t selectRows(const std::string& sql) const { return file_.selectRows(sql); }

    // The SELECT of the companies' table (its rows of every kind of contact) and the column of
    // their names.
    std::string contactTable;
    std::string nameColumn;

private:
    CompaniesFile()
    {
        fillCompanies();
        file_.openForReading();
    }

    // "Firma <n>" in "Stadt <n mod 500>", saved in parts so that one context never holds them all.
    void fillCompanies()
    {
        constexpr int part = 5000;
        for (int first = 0; first < benchCompanies; first += part) {
            auto connection = logOn();
            auto& context = *connection->editingContext();
            auto made = [&](const char* entity) { return contactsBenchInsertedObject(context, entity); };
            for (int number = first; number < first + part; ++number) {
                auto company = made("Contacts_Company");
                company->takeValueForKey(benchText("Firma " + std::to_string(number)).get(), *benchText("name"));
                auto location = made("Contacts_Location");
                location->takeValueForKey(benchText("Hauptstraße " + std::to_string(number % 200)).get(), *benchText("street"));
                location->takeValueForKey(benchText(std::to_string(10000 + number % 90000)).get(), *benchText("zip"));
                location->takeValueForKey(benchText("Stadt " + std::to_string(number % 500)).get(), *benchText("city"));
                company->addObjectToBothSidesOfRelationshipWithKey(location.get(), *benchText("location"));
                for (const char* address : {"0201 ", "info@firma"}) {
                    auto telecommunication = made("Contacts_Telecommunication");
                    telecommunication->takeValueForKey(benchText(address + std::to_string(number)).get(), *benchText("address"));
                    company->addObjectToBothSidesOfRelationshipWithKey(telecommunication.get(), *benchText("telecommunications"));
                }
            }
            context.saveChanges();
            if (first == 0) {
                auto entity = context.entityNamed(*benchText("Contacts_Contact"), false);
                contactTable = entity->externalName()->utf8();
                nameColumn = entity->findAttributeNamed(*benchText("name"))->columnName()->utf8();
            }
        }
    }

    ContactsBenchFile file_;
};

// The display group of the companies list on a fresh log-on, as the form makes it.
struct CompaniesList {
    Ref<OVDatabaseConnection> connection = CompaniesFile::shared().logOn();
    Ref<OVDisplayGroup> companies = OVDisplayGroup::createDisplayGroupForEntityNamed(*benchText("Contacts_Company"), connection->editingContext());
};

void BM_CompaniesFormOpenedWithAllFetched(benchmark::State& state)
{
    auto& file = CompaniesFile::shared();
    size_t memory = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto list = std::make_unique<CompaniesList>();
        // The heap keeps freed pages: they go back first, so that the growth is this fetch's.
        malloc_trim(0);
        const size_t before = residentBytes();
        state.ResumeTiming();
        list->companies->fetch();
        // The table shows the first rows' name, ZIP and city.
        for (size_t row = 0; row < 30 && row < list->companies->displayedObjects().count(); ++row)
            benchmark::DoNotOptimize(static_cast<OVObject*>(list->companies->displayedObjects().objectAtIndex(row))->valueForKeyPath(*benchText("location.city")));
        state.PauseTiming();
        if (list->companies->displayedObjects().count() != benchCompanies)
            state.SkipWithError("not every company was fetched");
        memory = std::max(memory, residentBytes() - before);
        list.reset();
        state.ResumeTiming();
    }
    state.counters["bytes_per_company"] = static_cast<double>(memory) / benchCompanies;
    benchmark::DoNotOptimize(file.contactTable);
}
BENCHMARK(BM_CompaniesFormOpenedWithAllFetched)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_CompaniesAnchorSelectAll(benchmark::State& state)
{
    auto& file = CompaniesFile::shared();
    for (auto _ : state)
        if (file.selectRows("SELECT * FROM " + file.contactTable) < benchCompanies)
            state.SkipWithError("the SELECT missed companies");
}
BENCHMARK(BM_CompaniesAnchorSelectAll)->Unit(benchmark::kMillisecond);

// The quick search's text: "Firma 1234" finds the companies whose name begins with it (11);
// "*a 9999" searches anywhere (1).
void BM_CompaniesQuickSearch(benchmark::State& state, const char* typed, bool extensive)
{
    CompaniesList list;
    auto text = benchText(typed);
    CompanyQuickSearch search;
    search.text = text.get();
    search.extensive = extensive;
    list.companies->dataSource()->setAuxiliaryQualifier(search.qualifier().get());
    for (auto _ : state) {
        list.companies->fetch();
        benchmark::DoNotOptimize(list.companies->displayedObjects().count());
    }
    if (list.companies->displayedObjects().count() == 0)
        state.SkipWithError("the search found nothing");
}
BENCHMARK_CAPTURE(BM_CompaniesQuickSearch, prefix, "Firma 1234", false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_CompaniesQuickSearch, anywhere, "*a 9999", false)->Unit(benchmark::kMillisecond);

void BM_CompaniesAnchorLike(benchmark::State& state, const char* pattern)
{
    auto& file = CompaniesFile::shared();
    for (auto _ : state)
        if (file.selectRows("SELECT * FROM " + file.contactTable + " WHERE " + file.nameColumn + " LIKE '" + pattern + "'") == 0)
            state.SkipWithError("the LIKE found nothing");
}
BENCHMARK_CAPTURE(BM_CompaniesAnchorLike, prefix, "Firma 1234%")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_CompaniesAnchorLike, anywhere, "%a 9999%")->Unit(benchmark::kMillisecond);

// A click on the name column: the fetched list sorted by name in memory.
void BM_CompaniesSortedByName(benchmark::State& state)
{
    CompaniesList list;
    list.companies->fetch();
    bool ascending = false;
    for (auto _ : state) {
        ascending = !ascending;
        list.companies->setSortOrderings(Array::withObjects({SRSortOrdering::sortOrderingWithKey(*benchText("name"), ascending)}).get());
        list.companies->updateDisplayedObjects();
        benchmark::DoNotOptimize(list.companies->displayedObjects().firstObject());
    }
}
BENCHMARK(BM_CompaniesSortedByName)->Unit(benchmark::kMillisecond)->Iterations(6);

void BM_CompaniesAnchorSelectOrderedByName(benchmark::State& state)
{
    auto& file = CompaniesFile::shared();
    for (auto _ : state)
        file.selectRows("SELECT * FROM " + file.contactTable + " ORDER BY " + file.nameColumn);
}
BENCHMARK(BM_CompaniesAnchorSelectOrderedByName)->Unit(benchmark::kMillisecond);

// The CSV of 10,000 selected companies filled from the template and written.
void BM_CompaniesCSVExportOf10000(benchmark::State& state)
{
    CompaniesList list;
    list.companies->fetch();
    auto selected = MutableArray::array();
    for (size_t row = 0; row < exportedCompanies; ++row)
        selected->addObject(list.companies->displayedObjects().objectAtIndex(row));
    auto filledFrom = MutableDictionary::dictionary();
    filledFrom->setObjectForKey(selected.get(), "selectedContacts");
    ScratchFolder folder;
    auto target = folder.path->stringByAppendingPathComponent(*benchText("Kontakte.csv"));
    for (auto _ : state) {
        auto text = filledContactsExport(ContactsExportTemplates::contacts, filledFrom.get());
        if (!text || !writeContactsExport(*text, *target, ContactsExportEncoding::UTF8).written)
            state.SkipWithError("the export was not written");
    }
}
BENCHMARK(BM_CompaniesCSVExportOf10000)->Unit(benchmark::kMillisecond);

void BM_CompaniesAnchorSelect10000(benchmark::State& state)
{
    auto& file = CompaniesFile::shared();
    for (auto _ : state)
        file.selectRows("SELECT * FROM " + file.contactTable + " LIMIT " + std::to_string(exportedCompanies));
}
BENCHMARK(BM_CompaniesAnchorSelect10000)->Unit(benchmark::kMillisecond);

} // namespace
