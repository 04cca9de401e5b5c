// Composing a web page of 50 bound fields and one of a table of 1,000 rows, each beside
// concatenating the bytes of the same page alone, and a post of 50 values through the three
// phases (in an editing context in memory, whose save writes nothing).

#include "Baserik/ResourceBundles/SRBundleExtension.h"
#include "Entavo/EditingContexts/OVFlatFileEditingContext.h"
#include "Entavo/Objects/OVObject.h"
#include "Entavo/tests/ModelTestSupport.h"
#include "Platform/Core/Bundles/Bundle.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Files/FileManager.h"
#include "Platform/Core/PropertyLists/PropertyList.h"
#include "Platform/Core/Values/Number.h"
#include "Webbara/Pages/WOPage.h"

#include <benchmark/benchmark.h>

#include <fmt/format.h>

#include <string>

namespace {

constexpr int fieldCount = 50;
// Each row fills only the four columns the table shows, so this sets the table's size and not that
// of the form.
constexpr int tableRows = 1000;

Ref<String> benchText(const std::string& utf8) { return String::withUTF8(utf8); }

// A form of 50 text fields bound to the attributes f0 … f49 of the one display group, in one box;
// with `table`, a table of four of them instead.
std::string formDescription(bool table)
{
    std::string elements;
    std::string connections;
    std::string held;
    if (table) {
        elements = "{ identifier = 2; kind = TableView; rect = \"0,0,400,300\"; columns = ({ key = f0; label = A; width = 90; }, "
                   "{ key = f1; label = B; width = 90; }, { key = f2; label = C; width = 90; }, { key = f3; label = D; width = 90; }); },";
        connections = "{ kind = TableView; owner = 2; target = 1; aspect = displayGroup; },";
        held = "2";
    } else {
        for (int field = 0; field < fieldCount; ++field) {
            // Identifier 1 belongs to the display group, so field 0 gets 2 and field 49 gets 51,
            // which stays clear of the box's 100. The post benchmark builds its "id_" keys with
            // the same offset.
            int identifier = field + 2;
            elements += fmt::format("{{ identifier = {}; kind = Value; rect = \"0,0,180,22\"; label = \"F{}:\"; }},", identifier, field);
            connections += fmt::format("{{ kind = Value; owner = {}; target = 1; aspect = value; outlet = f{}; }},", identifier, field);
            // Collects the identifiers the box holds, "2, 3, 4" and so on, with no comma before
            // the first.
            held += (held.empty() ? "" : ", ") + std::to_string(identifier);
        }
    }
    // Doubled braces come out of fmt as single ones, the braces of the property list; the single
    // pairs take the elements, the box's contents and the connections.
    return fmt::format("{{ identifier = BENCH; name = Bench; displayGroups = ({{ identifier = 1; entityName = Bench_Row; fetchOnLoad = 1; }}); "
                       "elements = ({} {{ identifier = 100; kind = Box; boxType = 0; title = Bench; elements = ({}); }}); connections = ({}); }}",
        elements, held, connections);
}

// Holds what the benchmarks share: a temporary resource bundle, a model, a filled context and the
// two pages. The order of construction matters: the descriptions are written and the bundle
// registered before a page names its resource, and the rows are saved before the pages first fetch
// them.
struct BenchPages {
    BenchPages()
    {
        folder = FileManager::defaultManager().createPrivateTemporaryDirectory();
        auto resources = folder->stringByAppendingPathComponent(*benchText("Resources"));
        FileManager::defaultManager().createDirectoryAtPath(*resources, true);
        benchText(formDescription(false))->writeToFile(*resources->stringByAppendingPathComponent(*benchText("Fields.smib")), true, StringEncoding::UTF8);
        benchText(formDescription(true))->writeToFile(*resources->stringByAppendingPathComponent(*benchText("Table.smib")), true, StringEncoding::UTF8);
        registerResourceBundle(Bundle::bundleWithPath(*folder).get(), benchText("WebbaraBench").get());

        model = make<OVModel>();
        auto row = tableEntity(*model, "Bench_Row", "BENCH_ROW");
        for (int field = 0; field < fieldCount; ++field)
            typedAttribute(*row, fmt::format("f{}", field).c_str(), "String");
        context = make<OVFlatFileEditingContext>();
        context->initWithModel(model.get(), nullptr);
        for (int index = 0; index < tableRows; ++index) {
            auto object = context->createObjectForEntity(row.get());
            context->insertObject(*object);
            // Only f0 to f3 get values, such as "Value 2 of row 7 & more"; f4 to f49 are left
            // unset here. The & is a character that HTML text has to escape.
            for (int field = 0; field < 4; ++field)
                object->takeValueForKey(benchText(fmt::format("Value {} of row {} & more", field, index)).get(), benchText(fmt::format("f{}", field)).get());
        }
        context->saveChanges();
        fields = page("Fields.smib");
        table = page("Table.smib");
    }
    ~BenchPages()
    {
        // The pages are let go before the context they were made with shuts down, and the folder
        // with their descriptions goes last.
        fields = nullptr;
        table = nullptr;
        context->shutdown();
        FileManager::defaultManager().removeItemAtPath(*folder);
    }

    Ref<WOPage> page(const char* resource)
    {
        auto made = make<WOPage>();
        // The resource name is set before the page is initialised, so it is there when the page
        // first needs its description.
        made->setResourceName(benchText(resource).get());
        made->initWithEditingContext(context.get(), benchText("<html><body><content/></body></html>").get(), benchText("sss1/BenchPage").get());
        // One answer is composed here, so the work of a first request stays out of the timed
        // loops.
        made->processSessionInfo(nullptr, nullptr);
        return made;
    }

    Ref<String> folder;
    Ref<OVModel> model;
    Ref<OVFlatFileEditingContext> context;
    Ref<WOPage> fields;
    Ref<WOPage> table;
};

BenchPages& benchPages()
{
    // Made on first use and kept until the process ends. The benchmarks share one context, so a
    // change made by one stays for those that run after it.
    static BenchPages pages;
    return pages;
}

// Expects an answer with a string under "value"; there is no fallback for a page that gives none.
std::string bodyOfPage(WOPage& page)
{
    auto response = page.processSessionInfo(nullptr, nullptr);
    return as<String>(response->objectForKey("value"))->utf8();
}

// The anchor: the page's bytes put together from pieces of the same sizes (the filled template
// cut at its placeholders and the values), without looking anything up.
void concatenateLikeThePage(benchmark::State& state, WOPage& page, size_t pieces)
{
    const std::u16string body = String::withUTF8(bodyOfPage(page))->characters();
    // The division rounds down and the last piece takes the rest: a body of 10050 in 101 pieces
    // gives 100 pieces of 99 and a last one of 150, so the joined text is as long as the page.
    const size_t pieceLength = body.size() / pieces;
    for (auto _ : state) {
        // A new string for each run, without a reserve, so the growth of the buffer is part of the
        // time measured.
        std::u16string joined;
        for (size_t piece = 0; piece < pieces; ++piece)
            joined.append(body, piece * pieceLength, piece + 1 == pieces ? std::u16string::npos : pieceLength);
        benchmark::DoNotOptimize(joined.data());
    }
}

void BM_ComposePageOf50Fields(benchmark::State& state)
{
    auto& pages = benchPages();
    for (auto _ : state)
        benchmark::DoNotOptimize(pages.fields->processSessionInfo(nullptr, nullptr));
}

// Fifty values have 51 stretches of template around them, which makes 101 pieces.
void BM_ConcatenateBytesOf50FieldPage(benchmark::State& state) { concatenateLikeThePage(state, *benchPages().fields, 2 * fieldCount + 1); }

void BM_ComposeTableOf1000Rows(benchmark::State& state)
{
    auto& pages = benchPages();
    for (auto _ : state)
        benchmark::DoNotOptimize(pages.table->processSessionInfo(nullptr, nullptr));
}

// Five pieces for each row of four columns, 5000 in all.
void BM_ConcatenateBytesOf1000RowTable(benchmark::State& state) { concatenateLikeThePage(state, *benchPages().table, 5 * tableRows); }

void BM_PostOf50Values(benchmark::State& state)
{
    auto& pages = benchPages();
    auto request = MutableDictionary::dictionary();
    request->setObjectForKey(benchText("POST").get(), "method");
    request->setObjectForKey(pages.fields.get(), "sendingPage");
    // Must equal the name in the form description, which is how the post is tied to this form.
    request->setObjectForKey(benchText("Bench").get(), "sendingFormName");
    int round = 0;
    for (auto _ : state) {
        // Building the posted texts is kept out of the time; only the page's handling of them is
        // measured.
        state.PauseTiming();
        for (int field = 0; field < fieldCount; ++field)
            request->setObjectForKey(benchText(fmt::format("posted {} {}", field, round)).get(), fmt::format("id_{}", field + 2));
        // The round is part of each text, "posted 0 0" and then "posted 0 1", so every post brings
        // values that differ from the last ones.
        ++round;
        state.ResumeTiming();
        Ref<Dictionary> actionResponse;
        benchmark::DoNotOptimize(pages.fields->populateValuesAndPerformActions(*request, nullptr, &actionResponse));
    }
}

BENCHMARK(BM_ComposePageOf50Fields)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ConcatenateBytesOf50FieldPage)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ComposeTableOf1000Rows)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ConcatenateBytesOf1000RowTable)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PostOf50Values)->Unit(benchmark::kMicrosecond);

} // namespace

// Supplies the program's main, which has to stand outside the unnamed namespace to be the global
// function.
BENCHMARK_MAIN();
