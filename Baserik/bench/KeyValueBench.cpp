/*
 * Measures a key-value lookup on a small dictionary with three forms of key: a plain name, a
 * dotted path into a nested dictionary, and a name with a formatter's name after an @ sign.
 */
#include "Baserik/Formatters/FBFormatter.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Values/Number.h"

#include <benchmark/benchmark.h>

namespace {

Ref<Dictionary> customer()
{
    auto address = Dictionary::withEntries({{"city"_s, "Berlin"_s}, {"street"_s, "Hauptstr. 1"_s}});
    return Dictionary::withEntries({
        {"name"_s, "Example GmbH"_s},
        {"number"_s, Number::numberWithInt(4711)},
        {"amount"_s, Number::numberWithDouble(1234.56)},
        {"address"_s, address},
    });
}

void lookUp(benchmark::State& state, const char* key)
{
    // Registered before the timed loop because the key with the suffix refers to this name; the
    // other two runs don't use it.
    FBFormatter::registerFormatter(*"benchString"_s, make<FBFormatter>());
    auto dictionary = customer();
    auto keyText = String::withUTF8(key);
    for (auto _ : state)
        benchmark::DoNotOptimize(dictionary->valueForKey(*keyText));
}

} // namespace

BENCHMARK_CAPTURE(lookUp, PlainKey, "name");
BENCHMARK_CAPTURE(lookUp, KeyPath, "address.city");
BENCHMARK_CAPTURE(lookUp, FormatSuffix, "amount@benchString");
