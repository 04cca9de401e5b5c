// Parsing qualifier texts for an entity, and evaluating a three-clause qualifier over in-memory
// objects (dictionaries).

#include "Entavo/Model/OVAttribute.h"
#include "Entavo/Model/OVEntity.h"
#include "Entavo/Qualifiers/OVQualifier.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Values/Number.h"

#include <benchmark/benchmark.h>

#include <fmt/format.h>

#include <vector>

namespace {

// Times the two halves of working with qualifiers separately: turning text into a qualifier, and
// applying a finished qualifier to objects in memory. Both benchmarks build the same small entity,
// whose attributes the texts refer to by name, and prepare their input before the timed loop. The
// column name is the attribute's name in upper case, so "city" gets CITY.
Ref<OVAttribute> attribute(const char* name, const char* valueClassName)
{
    auto made = make<OVAttribute>();
    made->setName(String::withUTF8(name).get());
    made->setColumnName(String::withUTF8(name)->uppercaseString().get());
    made->setValueClassName(String::withUTF8(valueClassName).get());
    return made;
}

Ref<OVEntity> invoiceEntity()
{
    auto entity = make<OVEntity>();
    entity->setName(String::withUTF8("Invoice").get());
    entity->addAttribute(attribute("number", "NSNumber").get());
    entity->addAttribute(attribute("amount", "NSNumber").get());
    entity->addAttribute(attribute("city", "NSString").get());
    return entity;
}

void parseQualifierTexts(benchmark::State& state)
{
    auto entity = invoiceEntity();
    std::vector<Ref<String>> texts;
    // The index makes every text different, so no two parses see the same input. Index 12 gives
    // "number > 12" and "amount IN (2, 5, 7)"; some lists repeat a value, as index 0 does with (0,
    // 0, 7).
    for (int index = 0; index < 100000; ++index)
        texts.push_back(String::withUTF8(fmt::format(
            "number > {} AND (city = 'Berlin' OR city like 'B*') AND amount IN ({}, {}, 7)", index, index % 10, index % 7)));
    for (auto _ : state) {
        for (const auto& text : texts)
            benchmark::DoNotOptimize(OVQualifier::qualifierWithQualifierString(*text, *entity));
    }
    // Counts texts, not passes, so the reported rate is parses per second.
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(texts.size()));
}
BENCHMARK(parseQualifierTexts)->Unit(benchmark::kMillisecond);

void evaluateThreeClauses(benchmark::State& state)
{
    auto entity = invoiceEntity();
    auto qualifier = OVQualifier::qualifierWithQualifierString(
        *String::withUTF8("number > 500 AND city like 'B*' AND amount <= 70"), *entity);
    const Ref<String> cities[] {String::withUTF8("Berlin"), String::withUTF8("Bremen"), String::withUTF8("Hamburg")};
    std::vector<Ref<Object>> objects;
    // The three values cycle with different periods, so objects fail on different clauses. Index
    // 501 has number 501, Berlin and amount 1 and matches; 503 fails as Hamburg, 571 on its amount
    // of 71, and 500 on its number.
    for (int index = 0; index < 1000000; ++index)
        objects.push_back(Dictionary::withEntries({{String::withUTF8("number"), Number::numberWithInt(index % 1000)},
            {String::withUTF8("city"), cities[index % 3]}, {String::withUTF8("amount"), Number::numberWithDouble(index % 100)}}));
    for (auto _ : state) {
        int matches = 0;
        for (const auto& object : objects)
            matches += qualifier->evaluateWithObject(object.get());
        // Using the sum keeps the compiler from dropping the evaluations.
        benchmark::DoNotOptimize(matches);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(objects.size()));
}
BENCHMARK(evaluateThreeClauses)->Unit(benchmark::kMillisecond);

} // namespace
