// Reading and changing values of enterprise objects: a stored attribute, a formatted attribute, a
// two-step key path (also its first read on fetched objects), and a change through the whole
// change sequence (rights, rules, custom logic, snapshot, undo record, notification) in an
// in-memory editing context with an undo manager.
// Each benchmark iteration is one call on the next of the invoices, so the reported time is the
// time per call. The argument is the number of invoices cycled through: a thousand stay in the
// processor caches, a million do not.

#include "Baserik/Undo/SRUndoManager.h"
#include "Baserik/Undo/SRUndoOperation.h"
#include "Entavo/bench/AllocationCounting.h"
#include "Entavo/tests/ObjectTestSupport.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Runtime/Key.h"
#include "Platform/Core/Values/Date.h"
#include "Platform/Core/Values/DecimalNumber.h"

#include <benchmark/benchmark.h>

#include <fmt/format.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace {

constexpr int InvoiceCount = 1000000;
constexpr int CustomerCount = 10000;

// The fixture model with the invoices, each with a number, an amount and one of the customers,
// built once for all benchmarks.
struct Invoices {
    Invoices()
    {
        std::vector<Ref<OVObject>> customers;
        for (int index = 0; index < CustomerCount; ++index)
            customers.push_back(fixture.insert("Test_Customer", {{"name", text(fmt::format("Customer {}", index).c_str())}}));
        objects.reserve(InvoiceCount);
        for (int index = 0; index < InvoiceCount; ++index)
            objects.push_back(fixture.insert("Test_Invoice",
                {{"number", text(fmt::format("R-{}", index).c_str())},
                    {"amount", DecimalNumber::decimalNumberWithMantissa(static_cast<unsigned>(index) * 7 + 1, -2, false)},
                    {"customer", customers[index % CustomerCount]}}));
        fixture.context->setUndoManager(undoManager.get());
    }

    static Invoices& shared()
    {
        static Invoices invoices;
        return invoices;
    }

    ObjectFixture fixture;
    Ref<SRUndoManager> undoManager = make<SRUndoManager>();
    std::vector<Ref<OVObject>> objects;
};

// The key as code passes it, interned; with plainText a new string of the same text, as a key
// from outside arrives.
void readValues(benchmark::State& state, const char* keyText, bool plainText = false)
{
    auto& objects = Invoices::shared().objects;
    const auto count = static_cast<size_t>(state.range(0));
    const Ref<String> key = plainText ? text(keyText) : Ref<String>(const_cast<Key*>(&Key::named(keyText)));
    if (!objects.front()->valueForKey(*key)) {
        state.SkipWithError(fmt::format("{} answers nil", keyText).c_str());
        return;
    }
    size_t index = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(objects[index]->valueForKey(*key));
        if (++index == count)
            index = 0;
    }
}

void valueForKeyOfAStoredAttribute(benchmark::State& state) { readValues(state, "number"); }
void valueForKeyOfAStoredAttributeByPlainText(benchmark::State& state) { readValues(state, "number", true); }
void valueForKeyOfAFormattedAttribute(benchmark::State& state) { readValues(state, "amount@moneyString"); }
void valueForKeyOfAKeyPath(benchmark::State& state) { readValues(state, "customer.name"); }

// The anchor: the same read of a field of a plain struct, through a pointer per object.
void readFieldOfAPlainStruct(benchmark::State& state)
{
    struct PlainInvoice {
        long long primaryKey;
        Ref<Object> number;
        Ref<Object> amount;
    };
    static const auto invoices = [] {
        std::vector<std::unique_ptr<PlainInvoice>> made;
        for (int index = 0; index < InvoiceCount; ++index)
            made.push_back(std::make_unique<PlainInvoice>(PlainInvoice {index, text(fmt::format("R-{}", index).c_str()), nullptr}));
        return made;
    }();
    const auto count = static_cast<size_t>(state.range(0));
    size_t index = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(invoices[index]->number.get());
        if (++index == count)
            index = 0;
    }
}

// Every pass over the invoices sets the other of two notes, so every call is a real change. An
// unmeasured first pass makes every invoice changed already (its snapshot taken), so the figure is
// that of a further change. The undo records are dropped after every million changes, outside the
// measured time.
void takeValueForKeyThroughTheChangeSequence(benchmark::State& state)
{
    auto& invoices = Invoices::shared();
    auto& objects = invoices.objects;
    const auto count = static_cast<size_t>(state.range(0));
    auto key = text("note");
    const Ref<String> notes[] = {text("first note"), text("second note")};
    if (!objects.front()->takeValueForKey(text("check").get(), key.get()) || !invoices.undoManager->canUndo()) {
        state.SkipWithError("the change was refused or left no undo record");
        return;
    }
    bool stored = true;
    for (size_t index = 0; index < count; ++index)
        stored &= objects[index]->takeValueForKey(text("warm-up").get(), key.get());
    invoices.undoManager->forgetAll();
    size_t index = 0;
    size_t pass = 0;
    size_t recorded = 0;
    for (auto _ : state) {
        stored &= objects[index]->takeValueForKey(notes[pass % 2].get(), key.get());
        if (++recorded == InvoiceCount) {
            recorded = 0;
            state.PauseTiming();
            invoices.undoManager->forgetAll();
            state.ResumeTiming();
        }
        if (++index < count)
            continue;
        index = 0;
        ++pass;
    }
    if (!stored)
        state.SkipWithError("a change was refused");
}

// The first read of "customer.name" of each of n fetched invoices (registered as the store's, so
// each read fills the invoice's relation carrier through the context), among n invoices and their
// customers in the in-memory context. Each iteration reads every invoice once; the invoices are
// registered anew outside the timing. Reports the time per read.
void firstReadOfTheCustomersOfFetchedInvoices(benchmark::State& state)
{
    const auto count = static_cast<int>(state.range(0));
    auto key = text("customer.name");
    for (auto _ : state) {
        state.PauseTiming();
        ObjectFixture fixture;
        auto* customerEntity = fixture.model->entityNamed(*text("Test_Customer")).get();
        auto* invoiceEntity = fixture.model->entityNamed(*text("Test_Invoice")).get();
        const int customerCount = std::max(1, count / 100);
        for (int index = 0; index < customerCount; ++index) {
            auto customer = OVObject::createObjectForEntity(customerEntity);
            customer->setValueDic(*Dictionary::withEntries(
                {{text("txobjectId"), Number::numberWithInt(index + 1)}, {text("name"), text(fmt::format("Customer {}", index).c_str())}}));
            fixture.context->registerFetchedObject(*customer);
        }
        std::vector<Ref<OVObject>> invoices;
        for (int index = 0; index < count; ++index) {
            auto invoice = OVObject::createObjectForEntity(invoiceEntity);
            invoice->setValueDic(*Dictionary::withEntries({{text("txobjectId"), Number::numberWithInt(customerCount + index + 1)},
                {text("customerId"), Number::numberWithInt(index % customerCount + 1)}}));
            fixture.context->registerFetchedObject(*invoice);
            invoices.push_back(invoice);
        }
        state.ResumeTiming();
        for (const auto& invoice : invoices) {
            if (!invoice->valueForKey(*key))
                state.SkipWithError("an invoice's customer answers no name");
        }
        state.PauseTiming();
        invoices.clear();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * count);
}

// Nine stored attributes of a fetched invoice set through the change sequence, with an undo
// manager: the first change takes the snapshot, each change leaves an undo record and posts its
// notification. Reports the blocks allocated per nine changes (the values are made beforehand).
void allocationsOfSettingNineAttributes(benchmark::State& state)
{
    const char* const keys[] = {"classId", "creation", "groupId", "ownerId", "privileges", "number", "amount", "note", "customerId"};
    ObjectFixture fixture;
    auto undoManager = make<SRUndoManager>();
    fixture.context->setUndoManager(undoManager.get());
    auto* entity = fixture.model->entityNamed(*text("Test_Invoice")).get();
    std::vector<Ref<String>> keyTexts;
    for (const char* key : keys)
        keyTexts.push_back(text(key));
    size_t allocations = 0;
    size_t changes = 0;
    int primaryKey = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto invoice = OVObject::createObjectForEntity(entity);
        invoice->setValueDic(*Dictionary::withEntries({{text("txobjectId"), Number::numberWithInt(++primaryKey)}}));
        fixture.context->registerFetchedObject(*invoice);
        const Ref<Object> values[] = {Number::numberWithInt(5), Date::dateWithTimeIntervalSinceReferenceDate(primaryKey),
            Number::numberWithInt(7), Number::numberWithInt(9), Number::numberWithInt(511), text("R-1"),
            DecimalNumber::decimalNumberWithMantissa(1250, -2, false), text("a note"), Number::numberWithInt(11)};
        state.ResumeTiming();
        const size_t before = allocationsSoFar();
        for (size_t index = 0; index < std::size(keys); ++index) {
            if (!invoice->takeValueForKey(values[index].get(), keyTexts[index].get()))
                state.SkipWithError(fmt::format("the change of {} was refused", keys[index]).c_str());
        }
        allocations += allocationsSoFar() - before;
        ++changes;
        state.PauseTiming();
        undoManager->forgetAll();
        state.ResumeTiming();
    }
    state.counters["allocations_per_nine_changes"] = static_cast<double>(allocations) / static_cast<double>(changes);
}

BENCHMARK(valueForKeyOfAStoredAttribute)->Arg(1000)->Arg(InvoiceCount);
BENCHMARK(valueForKeyOfAStoredAttributeByPlainText)->Arg(1000)->Arg(InvoiceCount);
BENCHMARK(readFieldOfAPlainStruct)->Arg(1000)->Arg(InvoiceCount);
BENCHMARK(valueForKeyOfAFormattedAttribute)->Arg(1000)->Arg(InvoiceCount);
BENCHMARK(valueForKeyOfAKeyPath)->Arg(1000)->Arg(InvoiceCount);
BENCHMARK(takeValueForKeyThroughTheChangeSequence)->Arg(1000)->Arg(InvoiceCount);
BENCHMARK(allocationsOfSettingNineAttributes)->Iterations(1000);
BENCHMARK(firstReadOfTheCustomersOfFetchedInvoices)->Arg(1000)->Arg(100000)->Iterations(3)->Unit(benchmark::kMillisecond);

} // namespace
