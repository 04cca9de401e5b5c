// Reading a form description of 200 elements, with three tab views nested through sub-forms, and
// rendering it as markup; beside them the platform's property-list reader alone on the same file.

#include "Desivo/Forms/UIForm.h"

#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Files/FileManager.h"
#include "Platform/Core/PropertyLists/PropertyList.h"
#include "Platform/Core/Values/Data.h"

#include <benchmark/benchmark.h>

#include <fmt/format.h>

#include <cstdlib>
#include <string>

namespace {

// A box of 18 controls counts as 19 elements. The kinds take turns by index % 5, which gives four
// each of fields, pop-ups and buttons and three each of switches and tables.
constexpr int elementsPerGroup = 18;
// Levels 0 to 2 each hold a tab view and level 3 ends the chain, so there are four level forms and
// six page forms.
constexpr int nestedLevels = 3;

Ref<String> text(const std::string& utf8) { return String::withUTF8(utf8); }

// Builds one form description: parts get identifiers from 1 on.
class FormBuilder {
public:
    Ref<MutableArray> elements = MutableArray::array();
    Ref<MutableArray> connections = MutableArray::array();
    // Counts what went through add; identifiers drawn for display groups, controllers and
    // sub-forms are not elements and do not count.
    int elementCount = 0;

    // Sets the identifier in the given dictionary and answers it, so that connections and boxes
    // can refer to the element.
    int add(Ref<MutableDictionary> element)
    {
        int identifier = next_++;
        element->setObjectForKey(text(std::to_string(identifier)).get(), "identifier");
        elements->addObject(element.get());
        ++elementCount;
        return identifier;
    }

    // Draws from the same counter as add, so no two parts of one form share a number. Each form
    // has its own builder and starts at 1 again, which is the clash that the prefixes of nested
    // forms have to settle.
    int identifier() { return next_++; }

    // Owner and target are identifiers within the same form. Everything is stored as text, as it
    // would come out of a description file.
    void connect(const char* kind, int owner, int target, const char* aspect, const std::string& outlet)
    {
        auto connection = Dictionary::withEntries({{"kind"_s, text(kind)}, {"owner"_s, text(std::to_string(owner))},
            {"target"_s, text(std::to_string(target))}, {"aspect"_s, text(aspect)}, {"outlet"_s, text(outlet)}});
        connections->addObject(connection.get());
    }

    // Value fields, pop-ups, buttons, switches and tables bound to the display group, in a box of
    // the type; answers the box.
    int addControls(int count, int displayGroup, int controller, int boxType)
    {
        // A box names its contents by identifier, so the controls are added first and their
        // numbers are gathered here for the box record.
        auto held = MutableArray::array();
        for (int index = 0; index < count; ++index) {
            // Controls are 22 high and start 30 apart, so index 2 lies at 60 and none overlaps the
            // next.
            auto rect = text(fmt::format("10,{},180.5,22", index * 30));
            int element = 0;
            switch (index % 5) {
            case 0:
                element = add(MutableDictionary::withDictionary(*Dictionary::withEntries(
                    {{"kind"_s, "Value"_s}, {"rect"_s, rect}, {"label"_s, text(fmt::format("Field {}:", index))}, {"type"_s, "1"_s}, {"format"_s, "0.00"_s}})));
                connect("Value", element, displayGroup, "value", fmt::format("value{}", index));
                break;
            case 1:
                element = add(MutableDictionary::withDictionary(
                    *Dictionary::withEntries({{"kind"_s, "PopUp"_s}, {"rect"_s, rect}, {"items"_s, Array::withObjects({"One"_s, "Two"_s})}})));
                // Neither titles nor action: this takes the path in splitConnectionsOfElement that
                // puts a fresh pop-up connection in place.
                connect("PopUp", element, displayGroup, "selectedTitle", "state");
                break;
            case 2:
                element = add(MutableDictionary::withDictionary(*Dictionary::withEntries({{"kind"_s, "Button"_s}, {"rect"_s, rect}, {"title"_s, "Go"_s}})));
                connect("Action", element, controller, "action", "go:");
                // The second connection of the button is not written on its own but becomes the
                // argument of the action.
                connect("Action", element, displayGroup, "argument", "selectedObject");
                break;
            case 3:
                element = add(MutableDictionary::withDictionary(*Dictionary::withEntries({{"kind"_s, "Switch"_s}, {"rect"_s, rect}})));
                connect("Switch", element, displayGroup, "value", "done");
                break;
            default: {
                auto columns = MutableArray::array();
                for (int column = 0; column < 3; ++column)
                    columns->addObject(Dictionary::withEntries({{"key"_s, text(fmt::format("key{}", column))}, {"label"_s, "Column"_s}, {"width"_s, "72.9"_s}}).get());
                element = add(MutableDictionary::withDictionary(*Dictionary::withEntries({{"kind"_s, "TableView"_s}, {"rect"_s, rect}, {"columns"_s, columns}})));
                connect("TableView", element, displayGroup, "displayGroup", "");
                break;
            }
            }
            held->addObject(text(std::to_string(element)).get());
        }
        // Added last, so the box has the highest number so far: in a page form the anchor is 1,
        // the controller 2, the controls 3 to 20 and the box 21.
        return add(MutableDictionary::withDictionary(*Dictionary::withEntries({{"kind"_s, "Box"_s}, {"boxType"_s, text(std::to_string(boxType))}, {"elements"_s, held}})));
    }

private:
    int next_ = 1;
};

// Declared ahead because formDescription and tabPage call each other; each round goes one level
// deeper until nestedLevels is reached.
Ref<Dictionary> formDescription(int level, int& elementCount);

// A labelled tab page whose form holds controls and, on the first page, the sub-form with the
// next level.
Ref<Dictionary> tabPage(int level, int page, int& elementCount)
{
    FormBuilder form;
    int anchor = form.identifier();
    int controller = form.identifier();
    int box = form.addControls(elementsPerGroup, anchor, controller, 2);
    auto description = MutableDictionary::dictionary();
    description->setObjectForKey(text(fmt::format("F-{}-{}", level, page)).get(), "identifier");
    description->setObjectForKey(Dictionary::withEntries({{"identifier"_s, text(std::to_string(anchor))}, {"entityName"_s, "Test_Line"_s}}).get(),
        "anchorDisplayGroup");
    description->setObjectForKey(Array::withObjects({Dictionary::withEntries({{"identifier"_s, text(std::to_string(controller))}, {"className"_s, "PageController"_s}})}).get(), "controllers");
    // Only the first page nests further. If both did, the number of forms would double with each
    // level instead of growing by the same amount.
    if (page == 0) {
        int subForm = form.identifier();
        description->setObjectForKey(
            Array::withObjects({Dictionary::withEntries({{"identifier"_s, text(std::to_string(subForm))}, {"title"_s, "Details"_s},
                {"form"_s, formDescription(level + 1, elementCount)}})}).get(),
            "subForms");
        // The sub-form hangs on the page's own anchor, which itself gives way to the group the tab
        // view names. This makes nestedReplacement pass the outer group on instead of the anchor.
        form.connect("SubForm", subForm, anchor, "anchor", "");
    }
    (void)box;
    description->setObjectForKey(form.elements.get(), "elements");
    description->setObjectForKey(form.connections.get(), "connections");
    // Added to the running total, which by now already holds the elements of the levels below.
    elementCount += form.elementCount;
    return Dictionary::withEntries({{"label"_s, text(fmt::format("Page {}", page))}, {"uiform"_s, description}});
}

// A form with a grid of controls and, above the last level, a tab view of two pages.
Ref<Dictionary> formDescription(int level, int& elementCount)
{
    FormBuilder form;
    int anchor = form.identifier();
    int group = form.identifier();
    int controller = form.identifier();
    auto master = MutableArray::array();
    // The three extra controls bring the total to 200: levels 0 to 2 have 21 elements each, their
    // six pages 19 each, and the last level 23, so 63 + 114 + 23.
    master->addObject(text(std::to_string(form.addControls(elementsPerGroup + (level == nestedLevels ? 3 : 0), group, controller, 3))).get());
    if (level < nestedLevels) {
        auto pages = Array::withObjects({tabPage(level, 0, elementCount), tabPage(level, 1, elementCount)});
        int tabView = form.add(MutableDictionary::withDictionary(*Dictionary::withEntries({{"kind"_s, "TabView"_s}, {"pages"_s, pages}})));
        // Anchors are numbered from 1 and pages from 0, so anchor1 belongs to page 0. Both pages
        // share one display group.
        form.connect("TabView", tabView, group, "anchor1", "");
        form.connect("TabView", tabView, group, "anchor2", "");
        master->addObject(text(std::to_string(tabView)).get());
    }
    // The outer column comes last because it names the grid box and, where there is one, the tab
    // view by their identifiers.
    form.add(MutableDictionary::withDictionary(*Dictionary::withEntries({{"kind"_s, "Box"_s}, {"boxType"_s, "2"_s}, {"elements"_s, master}})));
    elementCount += form.elementCount;
    return Dictionary::withEntries({
        {"identifier"_s, text(fmt::format("F-LEVEL-{}", level))},
        {"name"_s, text(fmt::format("Level {}", level))},
        {"anchorDisplayGroup"_s, Dictionary::withEntries({{"identifier"_s, text(std::to_string(anchor))}, {"entityName"_s, "Test_Order"_s}})},
        {"displayGroups"_s, Array::withObjects({Dictionary::withEntries({{"identifier"_s, text(std::to_string(group))}, {"entityName"_s, "Test_Line"_s}})})},
        {"controllers"_s, Array::withObjects({Dictionary::withEntries({{"identifier"_s, text(std::to_string(controller))}, {"className"_s, "LevelController"_s}})})},
        {"elements"_s, form.elements},
        {"connections"_s, form.connections},
    });
}

// The generated description as the bytes of a form description file, made once per process.
struct GeneratedForm {
    Ref<Data> bytes;
    int elementCount = 0;

    // The description goes through a real file, so that the benchmarks read the bytes such a file
    // would give. If writing or reading fails the process stops, as there would be nothing to
    // measure.
    GeneratedForm()
    {
        auto folder = FileManager::defaultManager().createPrivateTemporaryDirectory();
        auto path = folder->stringByAppendingPathComponent(*"Generated.smib"_s);
        auto description = formDescription(0, elementCount);
        if (!PropertyList::openStepText(description.get())->dataUsingEncoding(StringEncoding::UTF8)->writeToFile(*path, true))
            std::abort();
        // The bytes must be read before the folder is removed on the next line.
        bytes = Data::withContentsOfFile(*path);
        FileManager::defaultManager().removeItemAtPath(*folder);
        if (!bytes)
            std::abort();
    }
};

const GeneratedForm& generatedForm()
{
    // Built on the first call. The benchmarks ask for it before their timed loops, so building it
    // is not measured.
    static const GeneratedForm form;
    return form;
}

// The anchor: the platform's property-list reader alone on the same bytes.
void BM_ReadPropertyListOnly(benchmark::State& state)
{
    const auto& generated = generatedForm();
    for (auto _ : state)
        benchmark::DoNotOptimize(PropertyList::propertyListFromData(*generated.bytes));
    state.counters["bytes"] = static_cast<double>(generated.bytes->length());
}
BENCHMARK(BM_ReadPropertyListOnly)->Unit(benchmark::kMillisecond);

void BM_ReadFormDescription(benchmark::State& state)
{
    const auto& generated = generatedForm();
    for (auto _ : state) {
        // Parsing the property list is part of the timed work, so the difference to
        // BM_ReadPropertyListOnly is the cost of building the form and releasing it.
        auto description = as<Dictionary>(PropertyList::propertyListFromData(*generated.bytes));
        auto form = UIForm::formWithPropertyList(*description);
        benchmark::DoNotOptimize(form);
    }
    state.counters["elements"] = generated.elementCount;
}
BENCHMARK(BM_ReadFormDescription)->Unit(benchmark::kMillisecond);

void BM_GenerateMarkup(benchmark::State& state)
{
    const auto& generated = generatedForm();
    // The form is read once outside the loop; what is timed is the repeated markup of one and the
    // same form.
    auto form = UIForm::formWithPropertyList(*as<Dictionary>(PropertyList::propertyListFromData(*generated.bytes)));
    size_t length = 0;
    for (auto _ : state) {
        auto markup = form->markup();
        if (!markup)
            state.SkipWithError("the markup templates could not be read");
        // The rest of the pass still runs after an error was reported, so the length has to cope
        // with nil.
        length = markup ? markup->length() : 0;
        benchmark::DoNotOptimize(markup);
    }
    state.counters["elements"] = generated.elementCount;
    // The length of the last pass.
    state.counters["characters"] = static_cast<double>(length);
}
BENCHMARK(BM_GenerateMarkup)->Unit(benchmark::kMillisecond);

} // namespace
