// Select-all in a container view of 1,000 items bound to a display group, in a shown offscreen
// window of 400 by 300 points: the view's marks, its notification and the group's selection. Beside
// it the anchor: the same marks set and cleared in a plain vector of 1,000 structs.

#include "DesktopBenchSupport.h"

#include "Appterra/Desktop/Containers/FBContainerView.h"
#include "Appterra/Desktop/Containers/FBContainerViewAssociation.h"
#include "Entavo/DisplayGroups/OVDisplayGroup.h"
#include "Entavo/Observing/OVObserverCenter.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/RunLoop/RunLoop.h"
#include "Platform/Core/Runtime/Key.h"
#include "Platform/Core/Values/String.h"
#include "Platform/Gui/Containers/ScrollView.h"
#include "Platform/Gui/Windows/Window.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

// The result labels below spell this count out as 1,000, so they have to change with it.
constexpr int containerItemCount = 1000;

// Passes of the loop until nothing is left to do (the association's refresh among them).
void drainRunLoop()
{
    // The loop ends at the first pass that reports nothing done. The cap of 50 keeps work that
    // reschedules itself from hanging the benchmark.
    for (int pass = 0; pass < 50 && RunLoop::main().runOnce(0.01); ++pass) {
    }
}

void containerSelectAll(benchmark::State& state)
{
    ensureOffscreenApplication();
    Array::Elements objects;
    for (int index = 0; index < containerItemCount; ++index) {
        auto object = MutableDictionary::dictionary();
        object->setObjectForKey(String::withUTF8("Item " + std::to_string(index)).get(), "name");
        objects.push_back(object);
    }
    auto group = make<OVDisplayGroup>();
    // With automatic selection off, the group starts with nothing selected, and the check after
    // the loop sees only what the view caused.
    group->setAutoSelect(false);
    group->setObjectArray(Array::withElements(std::move(objects)).get());

    auto window = make<Window>(makeRect(100, 100, 400, 300), TitledWindowMask);
    Ref<ScrollView> scrollView = FBContainerView::scrollViewWithRect(makeRect(0, 0, 400, 300), FBContainerView::staticClass());
    window->contentView()->addSubview(*scrollView);
    window->makeKeyAndOrderFront(nullptr);
    auto* container = static_cast<FBContainerView*>(scrollView->documentView());
    bindToDisplayGroup(*container, group.get(), false);
    drainRunLoop();
    // An empty container would give a meaninglessly good time. After SkipWithError the timed loop
    // runs no iterations, but the cleanup below it still runs.
    if (container->subviews().size() != containerItemCount)
        state.SkipWithError("the container did not fill in");

    for (auto _ : state) {
        container->selectAll(nullptr);
        // A pass after each change is part of the measured time, and it keeps the selecting and
        // the clearing from being merged into one update.
        RunLoop::main().runOnce(0);
        container->clearSelection();
        RunLoop::main().runOnce(0);
    }
    // Each iteration ends with a clear, so the group has to be back at 0 selected objects here.
    if (group->numberOfSelectedObjects() != 0)
        state.SkipWithError("the group did not follow the view");
    state.SetLabel("select all and clear, 1,000 items");
    destroyAssociations(*container);
    window->close();
    drainRunLoop();
}

// The timed loop touches only the flag; the titles are filled in before it.
struct PlainItem {
    std::string title;
    bool selected = false;
};

void plainSelectAllAnchor(benchmark::State& state)
{
    std::vector<PlainItem> items(containerItemCount);
    for (int index = 0; index < containerItemCount; ++index)
        items[static_cast<size_t>(index)].title = "Item " + std::to_string(index);
    // Declared outside the loop because clear keeps the capacity: after the first iteration
    // push_back no longer allocates.
    std::vector<size_t> selection;
    for (auto _ : state) {
        selection.clear();
        for (size_t index = 0; index < items.size(); ++index) {
            items[index].selected = true;
            selection.push_back(index);
        }
        // Makes the list count as used, so the compiler cannot drop the work that fills it.
        benchmark::DoNotOptimize(selection.data());
        for (PlainItem& item : items)
            item.selected = false;
        selection.clear();
        // Forces pending writes out to memory, so that setting and clearing the marks is not
        // optimized away across iterations.
        benchmark::ClobberMemory();
    }
    state.SetLabel("anchor: the same marks in 1,000 structs");
}

} // namespace

BENCHMARK(containerSelectAll)->Unit(benchmark::kMicrosecond);
BENCHMARK(plainSelectAllAnchor)->Unit(benchmark::kMicrosecond);
