// Loading documents of 500, 1,000 and 2,000 "instance" elements nested 2 and 8 deep, whose
// platform objects are of a trivial class; beside each, the anchor: the foundation library's
// element walk over the same text (reading every element, making nothing).

#include "Baserik/Markup/ElementWalk.h"
#include "Facetta/Markup/GSMarkupCarrier.h"
#include "Facetta/Markup/GSMarkupLoading.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Values/String.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

class TrivialMarkupObject : public Object {
    OBJECT_CLASS(TrivialMarkupObject)
};

// `count` elements in chains of `depth` nested instances, each with an id and a class.
std::string benchDocument(int count, int depth)
{
    std::string objects;
    int made = 0;
    while (made < count) {
        int chain = std::min(depth, count - made);
        for (int level = 0; level < chain; ++level)
            objects += "<instance id=\"e" + std::to_string(made + level) + "\" instanceOf=\"TrivialMarkupObject\" halign=\"center\">";
        for (int level = 0; level < chain; ++level)
            objects += "</instance>\n";
        made += chain;
    }
    return "<?xml version=\"1.0\"?>\n<gsmarkup>\n<objects>\n" + objects + "</objects>\n<connectors>\n</connectors>\n</gsmarkup>\n";
}

void LoadMarkup(benchmark::State& state)
{
    Ref<String> text = String::withUTF8(benchDocument(static_cast<int>(state.range(0)), static_cast<int>(state.range(1))));
    for (auto _ : state) {
        Ref<GSMarkupCarrier> carrier = loadGSMarkupFromStringTable(*text, nullptr, nullptr);
        if (!carrier || carrier->tagObjects().size() != static_cast<size_t>(state.range(0)))
            state.SkipWithError("the document did not load whole");
        benchmark::DoNotOptimize(carrier);
    }
}

void ElementWalkAnchor(benchmark::State& state)
{
    Ref<String> text = String::withUTF8(benchDocument(static_cast<int>(state.range(0)), static_cast<int>(state.range(1))));
    for (auto _ : state) {
        size_t elements = 0;
        walkElements(text->characters(), [&](const ElementScan&) {
            ++elements;
            return true;
        });
        benchmark::DoNotOptimize(elements);
    }
}

} // namespace

DEFINE_CLASS(TrivialMarkupObject, Object, );

BENCHMARK(LoadMarkup)->ArgsProduct({{500, 1000, 2000}, {2, 8}})->Unit(benchmark::kMillisecond);
BENCHMARK(ElementWalkAnchor)->ArgsProduct({{500, 1000, 2000}, {2, 8}})->Unit(benchmark::kMillisecond);
