// A form context over 10,000 shared objects of the application context on an SQLite file: the
// form opens (fetches all of them as stand-ins), edits 1,000 through their stand-ins and saves.
// Reported beside the time: the blocks and bytes a stand-in costs while untouched (allocated by
// the form's open, per object, the fetch's own result list included). The anchor is the least a
// stand-in must be: a plain struct of the real object's pointer and one changed value, 10,000 of
// them made and 1,000 changed, measured the same way.

#include "Baserik/tests/ScopedUserDefault.h"
#include "Entavo/ChangePropagation/OVApplicationContext.h"
#include "Entavo/Fetching/OVFetchSpecification.h"
#include "Entavo/FormContexts/OVFormContext.h"
#include "Entavo/Objects/OVObject.h"
#include "Entavo/Qualifiers/OVQualifier.h"
#include "Entavo/bench/AllocationCounting.h"
#include "Entavo/tests/ChannelTestSupport.h"
#include "Entavo/tests/ModelTestSupport.h"
#include "Platform/Core/Values/Number.h"

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <vector>

namespace {

constexpr int SharedObjectCount = 10000;
constexpr int EditedCount = 1000;

struct SharedArticles {
    SharedArticles()
    {
        model = make<OVModel>();
        // The store's users, which the log-on reads.
        auto user = tableEntity(*model, "_User_", "_USER_");
        typedAttribute(*user, "username", "String", "USER_NAME");
        typedAttribute(*user, "password", "String");
        user->setIsMetaEntity(true);
        article = tableEntity(*model, "Bench_Article", "BENCH_ARTICLE");
        typedAttribute(*article, "name", "String");
        typedAttribute(*article, "stock", "Integer");
        auto connection = MutableDictionary::dictionary();
        connection->setObjectForKey("SQLite"_s.get(), "adaptorName");
        connection->setObjectForKey("Bench"_s.get(), "databaseName");
        connection->setObjectForKey((folder / "Bench.sqlite").get(), "pathToDatabase");
        connection->setObjectForKey("root"_s.get(), "userName");
        connection->setObjectForKey(""_s.get(), "password");
        model->setValuesFromConnectionDic(*connection);
        application = make<OVApplicationContext>();
        ScopedUserDefault suppressed("SuppressSQLAffirmation", "YES"_s.get());
        if (!application->initWithModel(model.get(), true, true))
            throw InternalInconsistencyException("the benchmark's database could not be opened");
        for (int index = 0; index < SharedObjectCount; ++index) {
            auto object = application->createObjectForEntity(article.get());
            application->insertObject(*object);
            object->takeValueForKey(String::withUTF8("Article " + std::to_string(index)).get(), &"name"_key);
            object->takeValueForKey(Number::numberWithInt(index % 17).get(), &"stock"_key);
        }
        application->saveChanges();
    }

    static SharedArticles& shared()
    {
        static auto* articles = new SharedArticles;
        return *articles;
    }

    Ref<Array> open(OVFormContext& form)
    {
        auto specification = OVFetchSpecification::fetchSpecificationWithEntityName(text("Bench_Article").get(), nullptr, nullptr);
        return form.objectsWithFetchSpecification(*specification);
    }

    ScratchFolder folder;
    Ref<OVModel> model;
    Ref<OVEntity> article;
    Ref<OVApplicationContext> application;
};

void reportPerObject(benchmark::State& state, AllocationCount before, AllocationCount after)
{
    state.counters["blocks_per_untouched"] = static_cast<double>(after.blocks - before.blocks) / SharedObjectCount;
    state.counters["bytes_per_untouched"] = static_cast<double>(after.bytes - before.bytes) / SharedObjectCount;
}

void FormContextOpenEditSave(benchmark::State& state)
{
    auto& articles = SharedArticles::shared();
    int round = 0;
    AllocationCount before;
    AllocationCount opened;
    for (auto _ : state) {
        auto form = OVFormContext::formContextWithApplicationContext(*articles.application);
        malloc_trim(0);
        before = liveAllocations();
        Ref<Array> objects = articles.open(*form);
        opened = liveAllocations();
        ++round;
        for (int index = 0; index < EditedCount; ++index) {
            auto* object = static_cast<OVObject*>(objects->objectAtIndex(static_cast<size_t>(index) * (SharedObjectCount / EditedCount)));
            object->takeValueForKey(Number::numberWithInt(round * 100 + index % 17).get(), &"stock"_key);
        }
        form->saveChanges();
        benchmark::DoNotOptimize(objects.get());
        form->shutdown();
    }
    reportPerObject(state, before, opened);
}
BENCHMARK(FormContextOpenEditSave)->Unit(benchmark::kMillisecond);

// The anchor: what a stand-in holds at least, a pointer to its object and a changed value.
struct BareStandIn {
    const void* realObject;
    long changedValue;
};

void BareStandInsOpenEdit(benchmark::State& state)
{
    std::vector<long> realObjects(SharedObjectCount);
    AllocationCount before;
    AllocationCount opened;
    for (auto _ : state) {
        malloc_trim(0);
        before = liveAllocations();
        std::vector<BareStandIn> standIns;
        standIns.reserve(SharedObjectCount);
        for (const long& real : realObjects)
            standIns.push_back({&real, 0});
        opened = liveAllocations();
        for (int index = 0; index < EditedCount; ++index)
            standIns[static_cast<size_t>(index) * (SharedObjectCount / EditedCount)].changedValue = index;
        benchmark::DoNotOptimize(standIns.data());
    }
    reportPerObject(state, before, opened);
}
BENCHMARK(BareStandInsOpenEdit)->Unit(benchmark::kMillisecond);

} // namespace
