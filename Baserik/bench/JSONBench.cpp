#include "Baserik/JSON/JSONExtension.h"
#include "Baserik/JSON/NSStringJasonExtension.h"
#include "Baserik/Logging/SRLog.h"
#include "Baserik/Logging/SRLogSink.h"
#include "Platform/Core/Collections/Array.h"

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include <string>

// The two JSON readers of the foundation library and nlohmann-json on the same document. Rates
// are of the document's UTF-8 bytes; the library's readers start from the text as a string
// (UTF-16), nlohmann-json from the UTF-8 bytes.

namespace {

constexpr size_t DocumentSize = 10 * 1000 * 1000;

// About 10 MB of records in the layout the system's JSON writer produces, which is also valid
// JSON: one member per line, a blank after each colon, no escaped quotation marks.
struct Document {
    std::string utf8;
    Ref<String> text;
    size_t records = 0;
};

const Document& document()
{
    static const Document generated = [] {
        Document document;
        document.utf8 = "[\n";
        while (document.utf8.size() < DocumentSize) {
            std::string number = std::to_string(document.records);
            document.utf8 += std::string(document.records ? ",\n" : "") + "{\n\"id\": " + number
                + ",\n\"name\": \"Kunde " + number + "\",\n\"city\": \"K\u00F6ln\",\n\"amount\": "
                + std::to_string(document.records % 9973) + ".25,\n\"balance\": " + std::to_string(5000000000LL + document.records)
                + ",\n\"active\": true,\n\"tags\": [\n\"a\",\n\"b\"\n],\n\"address\": {\n\"street\": \"Ringstra\u00DFe "
                + number + "\",\n\"zip\": \"50667\"\n}\n}";
            ++document.records;
        }
        document.utf8 += "\n]\n";
        document.text = String::withUTF8(document.utf8);
        return document;
    }();
    return generated;
}

template <class Read>
void readDocument(benchmark::State& state, Read read)
{
    const Document& input = document();
    setLogSink([](const String&) {});
    for (auto _ : state) {
        size_t count = read(input);
        if (count != input.records) {
            state.SkipWithError("the document was not read completely");
            break;
        }
    }
    setLogSink(nullptr);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * input.utf8.size()));
}

void jasonValueReader(benchmark::State& state)
{
    readDocument(state, [](const Document& input) {
        auto records = as<Array>(jasonValue(*input.text));
        return records ? records->count() : 0;
    });
}

void jsonTextReader(benchmark::State& state)
{
    readDocument(state, [](const Document& input) {
        auto records = as<Array>(objectFromJSONString(*input.text));
        return records ? records->count() : 0;
    });
}

void nlohmannJSON(benchmark::State& state)
{
    readDocument(state, [](const Document& input) { return nlohmann::json::parse(input.utf8).size(); });
}

// What it costs to make the string the library's readers start from.
void stringFromUTF8(benchmark::State& state)
{
    readDocument(state, [](const Document& input) {
        benchmark::DoNotOptimize(String::withUTF8(input.utf8));
        return input.records;
    });
}

} // namespace

// Each reader first runs a while unmeasured, so that none pays for growing the process's heap
// for the others (the first one measured would).
BENCHMARK(jasonValueReader)->Unit(benchmark::kMillisecond)->MinWarmUpTime(1);
BENCHMARK(jsonTextReader)->Unit(benchmark::kMillisecond)->MinWarmUpTime(1);
BENCHMARK(nlohmannJSON)->Unit(benchmark::kMillisecond)->MinWarmUpTime(1);
BENCHMARK(stringFromUTF8)->Unit(benchmark::kMillisecond);
