// A search field filtering 10,000 objects per keystroke, through to the refresh of the controls
// bound to the group (goal: at most 20 ms), and a pop-up listing 5,000 objects of one title
// (goal: at most 50 ms); each beside a plain loop over the same titles (the anchor).

#include "DesktopBenchSupport.h"

#include "Appterra/Desktop/Associations/FBAssociation.h"
#include "Appterra/Desktop/Associations/FBPickTextAssociation.h"
#include "Appterra/Desktop/Associations/FBPopUpAssociation.h"
#include "Entavo/DisplayGroups/OVDisplayGroup.h"
#include "Entavo/Observing/OVObserverCenter.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/RunLoop/RunLoop.h"
#include "Platform/Core/Runtime/Key.h"
#include "Platform/Gui/Application/Application.h"
#include "Platform/Gui/Controls/PopUpButton.h"
#include "Platform/Gui/Controls/TextField.h"
#include "Platform/Gui/Menus/Menu.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

std::vector<std::string> articleNames(int count)
{
    static const char* const words[] = {"Anvil", "Bolt", "Chain", "Drill", "Engine", "Flange", "Gasket", "Hinge"};
    std::vector<std::string> names;
    for (int index = 0; index < count; ++index)
        names.push_back(std::string(words[index % 8]) + " " + std::to_string(index));
    return names;
}

// A group holding one dictionary per name under "name", nothing selected.
Ref<OVDisplayGroup> groupOf(const std::vector<std::string>& names)
{
    Array::Elements objects;
    for (const auto& name : names) {
        auto object = MutableDictionary::dictionary();
        object->setObjectForKey(String::withUTF8(name).get(), "name");
        objects.push_back(object);
    }
    auto group = make<OVDisplayGroup>();
    group->setAutoSelect(false);
    group->setObjectArray(Array::withElements(std::move(objects)).get());
    RunLoop::main().runOnce(0);
    return group;
}

void searchFieldKeystroke(benchmark::State& state)
{
    ensureOffscreenApplication();
    auto group = groupOf(articleNames(10000));
    auto field = make<TextField>();
    auto association = FBAssociation::associationWithObject<FBPickTextAssociation>(field.get());
    association->bindAspect(&"matchKey1"_key, group.get(), &"name"_key);
    association->establishConnection();
    const Ref<String> typed[] = {String::withUTF8("ch"), String::withUTF8("cha")};
    size_t keystroke = 0;
    for (auto _ : state) {
        field->setStringValue(*typed[keystroke++ % 2]);
        association->controlTextDidChange(nullptr);
        RunLoop::main().runOnce(0);
    }
    benchmark::DoNotOptimize(group->displayedObjects().count());
    association->breakConnection();
}

void searchLoopAnchor(benchmark::State& state)
{
    const auto names = articleNames(10000);
    const std::string typed[] = {"ch", "cha"};
    size_t keystroke = 0;
    for (auto _ : state) {
        const std::string& text = typed[keystroke++ % 2];
        std::vector<const std::string*> shown;
        for (const auto& name : names) {
            std::string lower = name;
            std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
            if (lower.find(text) != std::string::npos)
                shown.push_back(&name);
        }
        benchmark::DoNotOptimize(shown.data());
    }
}

void popUpOfOneTitle(benchmark::State& state)
{
    ensureOffscreenApplication();
    auto group = groupOf(std::vector<std::string>(5000, "Box"));
    auto popUp = make<PopUpButton>(Rect {{0, 0}, {160, 24}}, false);
    auto association = FBAssociation::associationWithObject<FBPopUpAssociation>(popUp.get());
    association->bindAspect(&"titles"_key, group.get(), &"name"_key);
    association->establishConnection();
    // The first build grows the heap for the long titles; the refreshes after it are measured.
    OVObserverCenter::notifyObserversObjectWillChange(group.get());
    RunLoop::main().runOnce(0);
    for (auto _ : state) {
        OVObserverCenter::notifyObserversObjectWillChange(group.get());
        RunLoop::main().runOnce(0);
    }
    benchmark::DoNotOptimize(popUp->numberOfItems());
    association->breakConnection();
}

// The titles of the same objects copied into a list, as a bare loop makes one.
void titleLoopAnchor(benchmark::State& state)
{
    const std::vector<std::string> titles(5000, "Box");
    for (auto _ : state) {
        std::vector<std::string> items;
        items.reserve(titles.size());
        for (const auto& title : titles)
            items.push_back(title);
        benchmark::DoNotOptimize(items.data());
    }
}

} // namespace

BENCHMARK(searchFieldKeystroke)->Unit(benchmark::kMillisecond);
BENCHMARK(searchLoopAnchor)->Unit(benchmark::kMillisecond);
BENCHMARK(popUpOfOneTitle)->Unit(benchmark::kMillisecond);
BENCHMARK(titleLoopAnchor)->Unit(benchmark::kMillisecond);
