// Reading a generated model directory of 300 entities with 30 attributes each, and looking up
// attributes by key path in the model read.

#include "Entavo/Model/OVModel.h"

#include "Platform/Core/Files/FileManager.h"
#include "Platform/Core/PropertyLists/PropertyList.h"
#include "Platform/Core/Values/Data.h"

#include <benchmark/benchmark.h>

#include <fmt/format.h>

#include <cstdlib>
#include <string>

namespace {

// Generates a model on disk, then times loading it whole and finding single attributes in a loaded
// copy, once through relationships and once by plain name. entityFile builds each entity as a
// property list, and GeneratedModel writes these beside an index naming them. The benchmarks share
// the result through generatedModelPath, whose first call does the generating, so each makes that
// call before its timed loop.
constexpr int entityCount = 300;
// Counts "id" too, so the names run from attribute1 to attribute29. The lookups below ask for
// attribute17 and attribute29, so a smaller count would leave them asking for names that were not
// generated.
constexpr int attributeCount = 30;

// Padded to three digits, so 7 gives Entity007. File names, index entries, relationship
// destinations and lookups all take the name from here and so agree.
std::string entityName(int index) { return fmt::format("Entity{:03}", index); }

// Every entity has "id", 29 further attributes and a to-one relationship "next" to the following
// entity, so key paths can walk through the model.
Ref<Dictionary> entityFile(int index)
{
    auto attributes = MutableArray::array();
    for (int number = 0; number < attributeCount; ++number) {
        auto name = number == 0 ? std::string("id") : fmt::format("attribute{}", number);
        attributes->addObject(Dictionary::withEntries({
            {"name"_s, String::withUTF8(name)},
            {"columnName"_s, String::withUTF8(fmt::format("COLUMN{}", number))},
            {"externalType"_s, number % 2 ? "VARCHAR(40)"_s : "INTEGER"_s},
            {"valueClassName"_s, number % 2 ? "NSString"_s : "NSNumber"_s},
        }).get());
    }
    // Even-numbered attributes are INTEGER columns, so attribute2 has the same type as the "id" it
    // is joined to.
    auto join = Dictionary::withEntries({{"sourceAttribute"_s, "attribute2"_s}, {"destinationAttribute"_s, "id"_s}});
    // The modulo closes the entities into a ring: entity 299 points back to Entity000, so every
    // destination exists and a path of "next" steps never runs out.
    auto next = Dictionary::withEntries({
        {"name"_s, "next"_s},
        {"destination"_s, String::withUTF8(entityName((index + 1) % entityCount))},
        {"joins"_s, Array::withObjects({join})},
        {"deleteRule"_s, "EODeleteRuleNullify"_s},
        {"joinSemantic"_s, "EOInnerJoin"_s},
    });
    return Dictionary::withEntries({
        {"name"_s, String::withUTF8(entityName(index))},
        {"externalName"_s, String::withUTF8(fmt::format("TABLE{}", index))},
        {"primaryKeyAttribute"_s, "id"_s},
        {"attributes"_s, attributes},
        {"relationships"_s, Array::withObjects({next})},
    });
}

void writeFile(const Dictionary& contents, const std::string& path)
{
    // A failed write ends the process, since a directory with a missing file would give figures
    // for a different model.
    auto data = PropertyList::openStepText(&contents)->dataUsingEncoding(StringEncoding::UTF8);
    if (!data->writeToFile(*String::withUTF8(path), true))
        std::abort();
}

// The generated directory, made once per process in a private folder removed at exit.
class GeneratedModel {
public:
    GeneratedModel() : folder_(FileManager::defaultManager().createPrivateTemporaryDirectory())
    {
        auto directory = folder_->utf8() + "/Generated.eomodeld";
        FileManager::defaultManager().createDirectoryAtPath(*String::withUTF8(directory), true);
        auto entries = MutableArray::array();
        for (int index = 0; index < entityCount; ++index) {
            writeFile(*entityFile(index), fmt::format("{}/{}.plist", directory, entityName(index)));
            // The index holds just the name of each entity; the definition is in the plist file of
            // the same name.
            entries->addObject(Dictionary::withEntries({{"name"_s, String::withUTF8(entityName(index))}}).get());
        }
        auto index = Dictionary::withEntries({
            {"EOModelVersion"_s, "2.1"_s},
            {"entities"_s, entries},
            {"connectionDictionary"_s, Dictionary::withEntries({{"adaptorName"_s, "SQLite"_s}})},
        });
        writeFile(*index, directory + "/index.eomodeld");
        path_ = String::withUTF8(directory);
    }
    // Removes the private folder, and with it the model directory created inside.
    ~GeneratedModel() { FileManager::defaultManager().removeItemAtPath(*folder_); }
    const String& path() const { return *path_; }

private:
    Ref<String> folder_;
    Ref<String> path_;
};

const String& generatedModelPath()
{
    // Built on the first call and kept until the process exits, so the returned reference stays
    // valid for every benchmark.
    static const GeneratedModel model;
    return model.path();
}

void BM_ReadModelDirectory(benchmark::State& state)
{
    const auto& path = generatedModelPath();
    for (auto _ : state) {
        auto model = OVModel::modelWithPath(path);
        // The null test comes first because the size can be asked only of a model that was read.
        if (!model || model->entities().size() != entityCount)
            state.SkipWithError("the generated model could not be read");
        benchmark::DoNotOptimize(model);
    }
    state.counters["entities"] = entityCount;
}
BENCHMARK(BM_ReadModelDirectory)->Unit(benchmark::kMillisecond);

void BM_AttributeLookupByKeyPath(benchmark::State& state)
{
    auto model = OVModel::modelWithPath(generatedModelPath());
    if (!model) {
        state.SkipWithError("the generated model could not be read");
        return;
    }
    auto start = model->entityNamed(*String::withUTF8(entityName(0)));
    // Starting at Entity000, three steps lead to Entity003, whose attribute17 is the result.
    auto path = "next.next.next.attribute17"_s;
    for (auto _ : state) {
        auto attribute = start->attributeForDefinition(*path);
        if (!attribute)
            state.SkipWithError("the key path found no attribute");
        benchmark::DoNotOptimize(attribute);
    }
}
BENCHMARK(BM_AttributeLookupByKeyPath);

void BM_AttributeLookupByName(benchmark::State& state)
{
    auto model = OVModel::modelWithPath(generatedModelPath());
    if (!model) {
        state.SkipWithError("the generated model could not be read");
        return;
    }
    auto entity = model->entityNamed(*String::withUTF8(entityName(150)));
    // The last attribute in the order entityFile writes them.
    auto name = "attribute29"_s;
    for (auto _ : state)
        benchmark::DoNotOptimize(entity->findAttributeNamed(*name));
}
BENCHMARK(BM_AttributeLookupByName);

} // namespace
