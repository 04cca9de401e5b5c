/*
 * Times parsing a large OpenStep text back into dictionaries and arrays. generatedModelText builds
 * a nested tree of entities and attributes and has PropertyList write it as text, and
 * OpenStepParse reads that text again in each iteration. Generating the text happens before the
 * loop, so only parsing is timed.
 */
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/PropertyLists/PropertyList.h"
#include "Platform/Core/Values/Number.h"
#include "Platform/Core/Values/String.h"

#include <benchmark/benchmark.h>

namespace {

// A model directory's worth of entity dictionaries, written as OpenStep text of about 10 MB.
Ref<String> generatedModelText()
{
    constexpr int entityCount = 1600;
    constexpr int attributesPerEntity = 20;
    auto entities = MutableArray::array();
    for (int entity = 0; entity < entityCount; ++entity) {
        auto attributes = MutableArray::array();
        for (int attribute = 0; attribute < attributesPerEntity; ++attribute) {
            // The remark holds non-ASCII letters, quotation marks and a line break, so the parser
            // has to handle quoted strings with escapes as well as plain words.
            attributes->addObject(Dictionary::withEntries({
                {"name"_s, String::format("attribute%d", attribute)},
                {"columnName"_s, String::format("COLUMN_%d", attribute)},
                {"externalType"_s, "VARCHAR"_s},
                {"width"_s, Number::numberWithInt(attribute * 10)},
                {"allowsNull"_s, "Y"_s},
                {"remark"_s, String::format("Größe of \"attribute\" %d\nsecond line", attribute)},
            }).get());
        }
        entities->addObject(Dictionary::withEntries({
            {"name"_s, String::format("Entity%d", entity)},
            {"externalName"_s, String::format("ENTITY TABLE %d", entity)},
            {"primaryKeyAttributes"_s, Array::withObjects({"attribute0"_s})},
            {"attributes"_s, attributes},
        }).get());
    }
    return PropertyList::openStepText(Dictionary::withEntries({{"entities"_s, entities}}).get());
}

void OpenStepParse(benchmark::State& state)
{
    // Static, because the library may call this function several times while it settles on an
    // iteration count, and the text need only be built once.
    static const Ref<String> text = generatedModelText();
    static const size_t utf8Bytes = text->utf8().size();
    for (auto _ : state)
        benchmark::DoNotOptimize(PropertyList::propertyListFromString(*text));
    // Throughput counts UTF-8 bytes, not characters: "Größe" is five characters but seven bytes.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * utf8Bytes));
    state.counters["MB"] = static_cast<double>(utf8Bytes) / 1e6;
}

} // namespace

BENCHMARK(OpenStepParse)->Unit(benchmark::kMillisecond);
