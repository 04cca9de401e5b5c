#include "Baserik/Archiving/SRArchiver.h"
#include "Baserik/Archiving/SRArchivingProtocol.h"
#include "Baserik/Archiving/SRUnarchiver.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Values/Data.h"
#include "Platform/Core/Values/String.h"

#include <benchmark/benchmark.h>

namespace {

constexpr int ObjectCount = 100000;

// A small object as the system sends many of: a name, a number and a measure.
class ArchiveBenchItem : public Object, public SRArchivingProtocol {
    OBJECT_CLASS(ArchiveBenchItem)
public:
    Ref<String> name;
    int number = 0;
    double weight = 0;

    void encodeWithArchiver(SRArchiver& archiver) const override
    {
        archiver.encodeString(name.get());
        archiver.encodeInt(number);
        archiver.encodeDouble(weight);
    }
    void initWithArchiver(SRUnarchiver& unarchiver) override
    {
        name = unarchiver.decodeString();
        number = unarchiver.decodeInt();
        weight = unarchiver.decodeDouble();
    }
};

} // namespace

DEFINE_CLASS(ArchiveBenchItem, Object, c.archivable(););

namespace {

Ref<Array> items()
{
    Array::Elements elements;
    elements.reserve(ObjectCount);
    for (int index = 0; index < ObjectCount; ++index) {
        auto item = make<ArchiveBenchItem>();
        item->name = String::format("Item %d", index);
        item->number = index;
        item->weight = index * 0.25;
        elements.push_back(item);
    }
    return Array::withElements(std::move(elements));
}

Ref<Data> archiveOf(const Array& array)
{
    SRArchiver archiver;
    archiver.encodeObject(&array);
    return archiver.serializedRepresentation();
}

void writeArchive(benchmark::State& state)
{
    const Ref<Array> array = items();
    size_t bytes = 0;
    for (auto _ : state) {
        Ref<Data> archive = archiveOf(*array);
        bytes = archive->length();
        benchmark::DoNotOptimize(archive.get());
    }
    state.SetItemsProcessed(state.iterations() * ObjectCount);
    state.SetBytesProcessed(state.iterations() * bytes);
}

void readArchive(benchmark::State& state)
{
    const Ref<Data> archive = archiveOf(*items());
    for (auto _ : state) {
        Ref<SRUnarchiver> unarchiver = SRUnarchiver::unarchiverWithSerializedRepresentation(*archive);
        Ref<Object> array = unarchiver->decodeObject();
        benchmark::DoNotOptimize(array.get());
    }
    state.SetItemsProcessed(state.iterations() * ObjectCount);
    state.SetBytesProcessed(state.iterations() * archive->length());
}

} // namespace

BENCHMARK(writeArchive)->Unit(benchmark::kMillisecond);
BENCHMARK(readArchive)->Unit(benchmark::kMillisecond);
