// Writing and reading an archive of 100,000 small objects, beside the same objects in a bare binary
// form as the anchor.

#include "Baserik/Archiving/SRArchiver.h"
#include "Baserik/Archiving/SRArchivingProtocol.h"
#include "Baserik/Archiving/SRUnarchiver.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Values/Data.h"
#include "Platform/Core/Values/String.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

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

// The anchor: the same objects as a binary archive would hold them: each object's record (its
// identifier, class index and byte length as 32-bit numbers) followed by its bytes (the name's
// UTF-8, the number's four and the weight's eight bytes), in one buffer growing as it is written
// and handed over as data; read back into the same objects. The archive writes the same
// information as texts, which the format fixes.
template <class T>
void appendRaw(std::vector<uint8_t>& bytes, T value)
{
    const auto* start = reinterpret_cast<const uint8_t*>(&value);
    bytes.insert(bytes.end(), start, start + sizeof value);
}

template <class T>
T readRaw(const uint8_t*& position)
{
    T value;
    std::memcpy(&value, position, sizeof value);
    position += sizeof value;
    return value;
}

struct BinaryRecord {
    uint32_t identifier;
    uint32_t classIndex;
    uint32_t length;
};

Ref<Data> binaryOf(const Array& array)
{
    std::vector<uint8_t> bytes;
    uint32_t identifier = 0;
    appendRaw(bytes, BinaryRecord {identifier++, 0, static_cast<uint32_t>(array.count())});
    for (const auto& element : array) {
        const auto& item = static_cast<const ArchiveBenchItem&>(*element);
        appendRaw(bytes, BinaryRecord {identifier++, 1, 0});
        const std::string name = item.name->utf8();
        appendRaw(bytes, BinaryRecord {identifier++, 2, static_cast<uint32_t>(name.size())});
        bytes.insert(bytes.end(), name.begin(), name.end());
        appendRaw(bytes, BinaryRecord {identifier++, 3, sizeof item.number});
        appendRaw(bytes, item.number);
        appendRaw(bytes, BinaryRecord {identifier++, 4, sizeof item.weight});
        appendRaw(bytes, item.weight);
    }
    return Data::withBytes(std::move(bytes));
}

Ref<Array> itemsOfBinary(const Data& data)
{
    const uint8_t* position = data.bytes();
    const auto count = readRaw<BinaryRecord>(position).length;
    Array::Elements elements;
    elements.reserve(count);
    for (uint32_t index = 0; index < count; ++index) {
        auto item = make<ArchiveBenchItem>();
        readRaw<BinaryRecord>(position);
        const auto length = readRaw<BinaryRecord>(position).length;
        item->name = String::withUTF8(std::string_view(reinterpret_cast<const char*>(position), length));
        position += length;
        readRaw<BinaryRecord>(position);
        item->number = readRaw<int>(position);
        readRaw<BinaryRecord>(position);
        item->weight = readRaw<double>(position);
        elements.push_back(std::move(item));
    }
    return Array::withElements(std::move(elements));
}

void writeBinaryAnchor(benchmark::State& state)
{
    const Ref<Array> array = items();
    for (auto _ : state) {
        Ref<Data> bytes = binaryOf(*array);
        benchmark::DoNotOptimize(bytes.get());
    }
    state.SetItemsProcessed(state.iterations() * ObjectCount);
}

void readBinaryAnchor(benchmark::State& state)
{
    const Ref<Data> bytes = binaryOf(*items());
    for (auto _ : state) {
        Ref<Array> array = itemsOfBinary(*bytes);
        benchmark::DoNotOptimize(array.get());
    }
    state.SetItemsProcessed(state.iterations() * ObjectCount);
}

} // namespace

BENCHMARK(writeArchive)->Unit(benchmark::kMillisecond);
BENCHMARK(readArchive)->Unit(benchmark::kMillisecond);
BENCHMARK(writeBinaryAnchor)->Unit(benchmark::kMillisecond);
BENCHMARK(readBinaryAnchor)->Unit(benchmark::kMillisecond);
