// What an enterprise object costs in memory: a million invoices as a fetch leaves them (registered
// in the context's identity map, ten stored values, no snapshot), then after one change each (with
// their snapshot), beside a plain struct of the same fields. Each benchmark runs once and reports
// per object the blocks and bytes allocated (usable bytes, counted by AllocationCounting.cpp) and
// the growth of the resident set. The values are either shared by all invoices, so that the figure
// is the object's own, or made for each invoice, as a fetch makes them.

#include "Entavo/bench/AllocationCounting.h"
#include "Entavo/tests/ObjectTestSupport.h"
#include "Platform/Core/Values/Date.h"
#include "Platform/Core/Values/DecimalNumber.h"

#include <benchmark/benchmark.h>

#include <fmt/format.h>

#include <malloc.h>

#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int MemoryObjectCount = 1000000;

// The ten stored attributes of an invoice: its own four and the six of "TXObject".
const char* const storedInvoiceKeys[] = {
    "txobjectId", "classId", "creation", "groupId", "ownerId", "privileges", "number", "amount", "note", "customerId"};

struct Measurement {
    AllocationCount allocated;
    size_t resident;

    static Measurement now()
    {
        malloc_trim(0);
        return {liveAllocations(), residentBytes()};
    }
};

void reportPerObject(benchmark::State& state, const Measurement& before, const Measurement& after, int count)
{
    const double objects = count;
    state.counters["blocks_per_object"] = static_cast<double>(after.allocated.blocks - before.allocated.blocks) / objects;
    state.counters["allocated_bytes_per_object"] = static_cast<double>(after.allocated.bytes - before.allocated.bytes) / objects;
    state.counters["resident_bytes_per_object"] =
        (static_cast<double>(after.resident) - static_cast<double>(before.resident)) / objects;
}

Ref<Dictionary> invoiceRow(int index, const std::vector<Ref<Object>>& shared)
{
    std::vector<std::pair<Ref<Object>, Ref<Object>>> entries;
    const bool ownValues = shared.empty();
    for (size_t slot = 0; slot < std::size(storedInvoiceKeys); ++slot) {
        Ref<Object> value;
        if (slot == 0)
            value = Number::numberWithInt(index + 1);
        else if (!ownValues)
            value = shared[slot];
        else if (slot == 2)
            value = Date::dateWithTimeIntervalSinceReferenceDate(index);
        else if (slot == 6)
            value = text(fmt::format("R-{}", index).c_str());
        else if (slot == 7)
            value = DecimalNumber::decimalNumberWithMantissa(static_cast<unsigned>(index) * 7 + 1, -2, false);
        else if (slot == 8)
            value = text(fmt::format("note {}", index).c_str());
        else
            value = Number::numberWithInt(index % 1000 + static_cast<int>(slot));
        entries.emplace_back(text(storedInvoiceKeys[slot]), value);
    }
    auto row = MutableDictionary::dictionary();
    for (const auto& [key, value] : entries)
        row->setObjectForKey(value.get(), *key);
    return row;
}

std::vector<Ref<Object>> sharedInvoiceValues()
{
    return {nullptr, Number::numberWithInt(5), Date::dateWithTimeIntervalSinceReferenceDate(0), Number::numberWithInt(7),
        Number::numberWithInt(9), Number::numberWithInt(511), text("R-1"),
        DecimalNumber::decimalNumberWithMantissa(1250, -2, false), text("a note"), Number::numberWithInt(11)};
}

// A million fetched invoices; with changed, each then takes one change (and so its snapshot),
// measured from before the fetch.
void bytesPerInvoice(benchmark::State& state, bool sharedValues, bool changed)
{
    for (auto _ : state) {
        ObjectFixture fixture;
        auto* entity = fixture.model->entityNamed(*text("Test_Invoice")).get();
        const auto shared = sharedValues ? sharedInvoiceValues() : std::vector<Ref<Object>>();
        auto note = text("changed");
        auto noteKey = text("note");
        const Measurement before = Measurement::now();
        for (int index = 0; index < MemoryObjectCount; ++index) {
            auto object = OVObject::createObjectForEntity(entity);
            object->setValueDic(*invoiceRow(index, shared));
            fixture.context->registerFetchedObject(*object);
        }
        if (changed) {
            for (const auto& element : fixture.context->registeredObjects()) {
                if (!static_cast<OVObject*>(element.get())->takeValueForKey(note.get(), noteKey.get()))
                    state.SkipWithError("a change was refused");
            }
        }
        reportPerObject(state, before, Measurement::now(), MemoryObjectCount);
    }
}

void bytesPerFetchedInvoiceWithSharedValues(benchmark::State& state) { bytesPerInvoice(state, true, false); }
void bytesPerFetchedInvoiceWithItsOwnValues(benchmark::State& state) { bytesPerInvoice(state, false, false); }
void bytesPerChangedInvoiceWithSharedValues(benchmark::State& state) { bytesPerInvoice(state, true, true); }
void bytesPerChangedInvoiceWithItsOwnValues(benchmark::State& state) { bytesPerInvoice(state, false, true); }

// The anchor: the same ten fields in a plain struct, held by a list of pointers.
struct PlainInvoice {
    long long txobjectId;
    long long classId;
    double creation;
    long long groupId;
    long long ownerId;
    int privileges;
    std::string number;
    long long amountMantissa;
    int amountExponent;
    std::string note;
    long long customerId;
};

void bytesPerPlainStructInvoice(benchmark::State& state)
{
    for (auto _ : state) {
        std::vector<std::unique_ptr<PlainInvoice>> invoices;
        invoices.reserve(MemoryObjectCount);
        const Measurement before = Measurement::now();
        for (int index = 0; index < MemoryObjectCount; ++index)
            invoices.push_back(std::make_unique<PlainInvoice>(PlainInvoice {index + 1, 5, static_cast<double>(index), 7, 9,
                511, fmt::format("R-{}", index), static_cast<long long>(index) * 7 + 1, -2, fmt::format("note {}", index), 11}));
        reportPerObject(state, before, Measurement::now(), MemoryObjectCount);
        // The list's own bytes were reserved before; add its share.
        state.counters["allocated_bytes_per_object"] += sizeof(void*);
    }
}

BENCHMARK(bytesPerFetchedInvoiceWithSharedValues)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(bytesPerFetchedInvoiceWithItsOwnValues)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(bytesPerChangedInvoiceWithSharedValues)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(bytesPerChangedInvoiceWithItsOwnValues)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(bytesPerPlainStructInvoice)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace
