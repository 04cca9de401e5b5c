// A display group of 50,000 invoices sorted by number, with one object selected, taking 1,000
// changes at once: 1,000 inserted objects (as a change ticket inserts them), 1,000 deleted by
// primary key (a change ticket's deletions), 1,000 deleted one by one as the editing context
// reports each deletion, and 1,000 updated rows applied to their objects. Each iteration is one
// batch of 1,000; the group is rebuilt outside the timing. The anchor is the least any list
// must do for a batch: one pass over 50,000 plain pointers against a hash set of 1,000; beside
// it, the cost of deriving the sorted displayed list once, which a batch that changes the list
// pays in any case.

#include "Entavo/DisplayGroups/OVDatabaseDataSource.h"
#include "Entavo/tests/DisplayGroupTestSupport.h"

#include <benchmark/benchmark.h>

#include <fmt/format.h>

#include <algorithm>
#include <unordered_set>
#include <vector>

namespace {

constexpr int GroupSize = 50000;
constexpr int BatchSize = 1000;

struct GroupBenchInvoices {
    GroupBenchInvoices()
    {
        fixture.context->shutdown();
        context = make<TicketAnsweringContext>(fixture.model.get());
        fixture.context = context;
        auto all = MutableArray::array();
        for (int index = 0; index < GroupSize + BatchSize; ++index) {
            auto invoice = fixture.insert("Test_Invoice", {{"number", text(fmt::format("R-{:06}", (index * 7919) % (GroupSize + BatchSize)).c_str())}});
            (index < GroupSize ? members : newcomers)->addObject(invoice.get());
        }
        fixture.context->saveChanges();
    }

    static GroupBenchInvoices& shared()
    {
        static GroupBenchInvoices invoices;
        return invoices;
    }

    Ref<OVDisplayGroup> freshGroup()
    {
        auto group = make<OVDisplayGroup>();
        group->setDataSource(OVDatabaseDataSource::dataSourceWithEditingContext(context.get(), *text("Test_Invoice")).get());
        group->setSortOrderings(sortedBy("number").get());
        group->setObjectArray(members.get());
        group->selectObjectAtIndex(GroupSize / 2);
        return group;
    }

    // Every fiftieth member: spread over the whole list.
    Ref<Array> spreadMembers() const
    {
        auto chosen = MutableArray::array();
        for (int index = 0; index < BatchSize; ++index)
            chosen->addObject(members->objectAtIndex(static_cast<size_t>(index) * (GroupSize / BatchSize)));
        return chosen;
    }

    ObjectFixture fixture;
    Ref<TicketAnsweringContext> context;
    Ref<MutableArray> members = MutableArray::array();
    Ref<MutableArray> newcomers = MutableArray::array();
};

template <class Change>
void runBatches(benchmark::State& state, Change change)
{
    auto& invoices = GroupBenchInvoices::shared();
    for (auto _ : state) {
        state.PauseTiming();
        auto group = invoices.freshGroup();
        state.ResumeTiming();
        change(*group, invoices);
        state.PauseTiming();
        group->releaseEditingContext();
        group = nullptr;
        state.ResumeTiming();
    }
    state.counters["changes"] = BatchSize;
}

void insertOneThousand(benchmark::State& state)
{
    runBatches(state, [](OVDisplayGroup& group, GroupBenchInvoices& invoices) {
        group.insertObjects(*invoices.newcomers, false);
        benchmark::DoNotOptimize(group.numberOfDisplayedObjects());
    });
}

void deleteOneThousandByPrimaryKey(benchmark::State& state)
{
    auto& invoices = GroupBenchInvoices::shared();
    auto keys = MutableArray::array();
    auto spread = invoices.spreadMembers();
    for (const auto& invoice : *spread)
        keys->addObject(static_cast<OVObject*>(invoice.get())->primaryKey().get());
    auto ticket = Dictionary::withEntries({{"deleted"_s, keys}});
    runBatches(state, [&ticket](OVDisplayGroup& group, GroupBenchInvoices&) { group.handleCreatedPrimKeysDic(ticket.get()); });
}

void deleteOneThousandReportedOneByOne(benchmark::State& state)
{
    auto gone = GroupBenchInvoices::shared().spreadMembers();
    runBatches(state, [&gone](OVDisplayGroup& group, GroupBenchInvoices&) {
        for (const auto& invoice : *gone)
            group.editingContextDidDeleteObject(static_cast<OVObject*>(invoice.get()));
        // Reading the list takes the deleted objects out of it, if that waited.
        benchmark::DoNotOptimize(group.displayedObjects().count());
    });
}

void applyOneThousandUpdatedRows(benchmark::State& state)
{
    auto rows = MutableArray::array();
    auto spread = GroupBenchInvoices::shared().spreadMembers();
    for (const auto& invoice : *spread)
        rows->addObject(Dictionary::withEntries({{"txobjectId"_s, static_cast<OVObject*>(invoice.get())->primaryKey()}, {"note"_s, text("updated")}}).get());
    runBatches(state, [&rows](OVDisplayGroup& group, GroupBenchInvoices&) { group.handleUpdatedDics(*rows); });
}

// What every batch that changes the list pays once: sorting the 50,000 objects by their number
// and deriving the displayed list, here with nothing changed.
void rederiveTheDisplayedObjects(benchmark::State& state)
{
    runBatches(state, [](OVDisplayGroup& group, GroupBenchInvoices&) { group.updateDisplayedObjects(); });
}

void anchorOnePassWithAHashSet(benchmark::State& state)
{
    std::vector<const void*> list(GroupSize);
    for (size_t index = 0; index < list.size(); ++index)
        list[index] = &list[index];
    for (auto _ : state) {
        state.PauseTiming();
        auto copy = list;
        state.ResumeTiming();
        std::unordered_set<const void*> gone;
        for (size_t index = 0; index < BatchSize; ++index)
            gone.insert(copy[index * (GroupSize / BatchSize)]);
        std::erase_if(copy, [&gone](const void* element) { return gone.contains(element); });
        benchmark::DoNotOptimize(copy.data());
    }
}

} // namespace

BENCHMARK(insertOneThousand)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(deleteOneThousandByPrimaryKey)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(deleteOneThousandReportedOneByOne)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(applyOneThousandUpdatedRows)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(rederiveTheDisplayedObjects)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(anchorOnePassWithAHashSet)->Unit(benchmark::kMillisecond);
