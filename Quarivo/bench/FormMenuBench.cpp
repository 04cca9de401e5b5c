// The form menu of ROOT over 1,000 forms and 300 boxes without group forms (goal: at most
// 200 ms), against the anchor of fetching the same rows alone through the same context. Report
// the medians of five runs: --benchmark_repetitions=5 --benchmark_report_aggregates_only=true.

#include "Baserik/Dates/SRSortOrdering.h"
#include "Baserik/Logging/SRLogSink.h"
#include "Entavo/Adaptors/OVAdaptorManager.h"
#include "Entavo/ChangePropagation/OVApplicationContext.h"
#include "Entavo/DatabaseContexts/OVDatabaseConnection.h"
#include "Entavo/DatabaseContexts/OVDatabaseEditingContext.h"
#include "Entavo/Fetching/OVFetchSpecification.h"
#include "Entavo/Qualifiers/OVQualifier.h"
#include "Entavo/MetaObjects/TXBase.h"
#include "Entavo/MetaObjects/TXModule.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Defaults/UserDefaults.h"
#include "Platform/Core/Files/FileManager.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Values/Number.h"
#include "Platform/Gui/Application/Application.h"
#include "Platform/Gui/Menus/Menu.h"
#include "Quarivo/Application/SRApplicationController.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

// A controller logged on through a connection of its own making.
class MenuBenchController : public SRApplicationController {
    OBJECT_CLASS(MenuBenchController)
public:
    // Writes the inherited member directly, so no log-on step runs here. It has to come before the
    // controller prepares a menu or is asked for its editing context.
    void useConnection(Ref<OVDatabaseConnection> connection) { databaseConnection_ = std::move(connection); }
};

DEFINE_CLASS(MenuBenchController, SRApplicationController, );

namespace {

constexpr int MenuBenchForms = 1000;
constexpr int MenuBenchBoxes = 300;
// Also the item count that BM_PrepareMenuForRoot expects, so each group must end up as one entry
// of the menu.
constexpr int MenuBenchGroups = 10;

Ref<MutableDictionary> menuBenchConnection(const String& file)
{
    // Both connections are made from this one dictionary, so the rows the first one saves are in
    // the file the second one reads.
    auto dictionary = MutableDictionary::dictionary();
    dictionary->setObjectForKey(String::withUTF8("SQLite").get(), "adaptorName");
    dictionary->setObjectForKey(String::withUTF8("Bench").get(), "databaseName");
    dictionary->setObjectForKey(const_cast<String*>(&file), "pathToDatabase");
    dictionary->setObjectForKey(String::withUTF8("ROOT").get(), "userName");
    return dictionary;
}

void setMenuBenchValue(OVObject& row, const char* key, Ref<Object> value) { row.takeValueForKey(value.get(), String::withUTF8(key).get()); }

void fillMenuBenchDatabase(OVDatabaseConnection& connection)
{
    OVDatabaseEditingContext& rows = *connection.editingContext();
    auto application = rows.createApplication(*String::withUTF8("Bench"));
    // Forms and boxes alternate between the two modules by index, which gives each module 500
    // forms and 150 boxes.
    Ref<TXModule> modules[] = {rows.createModule(*String::withUTF8("A")), rows.createModule(*String::withUTF8("B"))};
    for (auto& module : modules)
        rows.addModuleToApplication(*module, *application);
    for (int group = 0; group < MenuBenchGroups; ++group) {
        auto row = TXBase::insertRow(rows, "TXMenuGroup");
        setMenuBenchValue(*row, "name", String::withUTF8("Group " + std::to_string(group)));
        // Counts down from 10 for group 0 to 1 for group 9, so an order by sortIndex is the
        // reverse of the order by name or insertion.
        setMenuBenchValue(*row, "sortIndex", Number::numberWithInt(MenuBenchGroups - group));
    }
    for (int index = 0; index < MenuBenchForms; ++index) {
        auto form = TXBase::insertRow(rows, "TXForm");
        const std::string name = "Form " + std::to_string(index);
        setMenuBenchValue(*form, "name", String::withUTF8(name));
        setMenuBenchValue(*form, "identifier", String::withUTF8("F-" + std::to_string(index)));
        // Menu names repeat after 400 forms: forms 0, 400 and 800 share "Form 0", while form 399
        // shares its name with form 799 alone. As 400 is a multiple of the 10 groups, forms with
        // equal menu names also fall into the same group.
        setMenuBenchValue(*form, "menuName", String::withUTF8("Form " + std::to_string(index % 400)));
        // Refers to the group by its name as text, so the spelling must match the rows inserted
        // above. Each group gets 100 forms.
        setMenuBenchValue(*form, "defaultMenuGroup", String::withUTF8("Group " + std::to_string(index % MenuBenchGroups)));
        // Repeats the identifier and name of the row; index 7 gives { identifier = F-7; name =
        // "Form 7"; }. The name is quoted because it contains a space.
        setMenuBenchValue(*form, "propertyList", String::withUTF8("{ identifier = F-" + std::to_string(index) + "; name = \"" + name + "\"; }"));
        modules[index % 2]->addObjectToBothSidesOfRelationshipWithKey(form.get(), *String::withUTF8("forms"));
    }
    for (int index = 0; index < MenuBenchBoxes; ++index) {
        auto box = TXBase::insertRow(rows, "TXBox");
        setMenuBenchValue(*box, "name", String::withUTF8("Box " + std::to_string(index)));
        setMenuBenchValue(*box, "identification", String::withUTF8("box" + std::to_string(index)));
        setMenuBenchValue(*box, "propertyList", String::withUTF8("{ title = \"Box " + std::to_string(index) + "\"; width = 200; }"));
        modules[index % 2]->addObjectToBothSidesOfRelationshipWithKey(box.get(), *String::withUTF8("boxes"));
    }
    // The single save of this function; the rows inserted above are in the context alone until
    // then.
    connection.saveChanges();
}

struct MenuBenchFixture {
    Ref<MenuBenchController> controller;
    Ref<Menu> menu;
};

MenuBenchFixture& menuBench()
{
    // Built on the first call and shared by both benchmarks. Each of them calls this before its
    // loop, so filling the database is not timed.
    static MenuBenchFixture fixture = [] {
        MenuBenchFixture made;
        // Qt reads the platform name when the application is created, so this must precede
        // sharedApplication().
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        Application::sharedApplication();
        setLogSink([](const String&) {});
        UserDefaults::standardUserDefaults().setObjectForKey(String::withUTF8("YES").get(), *String::withUTF8("SuppressSQLAffirmation"));
        // The connection dictionary names this adaptor, so a missing one ends the run before a
        // database is made.
        if (!OVAdaptorManager::sharedManager().bundleDic()->objectForKey("SQLite"))
            std::abort();
        Ref<String> folder = FileManager::defaultManager().createPrivateTemporaryDirectory();
        auto file = folder->stringByAppendingPathComponent(*String::withUTF8("Bench.sqlite"));
        auto dictionary = menuBenchConnection(*file);
        auto setup = OVDatabaseConnection::connectionWithConnectionDictionary(*dictionary, true);
        if (!setup)
            std::abort();
        fillMenuBenchDatabase(*setup);
        // Lets go of the filling connection before a second one is made on the same file.
        setup = nullptr;

        // Set between the two connections: the rows were written under the class in force before,
        // and the measured connection follows the change.
        OVDatabaseConnection::setContextClass(OVApplicationContext::staticClass());
        auto connection = OVDatabaseConnection::connectionWithConnectionDictionary(*dictionary, false);
        if (!connection)
            std::abort();
        // The name must equal the one given to createApplication in fillMenuBenchDatabase.
        connection->editingContext()->loadApplication(String::withUTF8("Bench").get());
        made.controller = make<MenuBenchController>();
        made.controller->useConnection(connection);
        made.menu = make<Menu>(*String::withUTF8("Forms"));
        made.controller->setFormMenu(made.menu.get());
        return made;
    }();
    return fixture;
}

Ref<Array> fetchMenuBenchRows(OVEditingContext& context, const char* entityName, const Array* sortOrderings = nullptr)
{
    auto specification = OVFetchSpecification::fetchSpecificationWithEntityName(String::withUTF8(entityName).get(), nullptr, sortOrderings);
    return context.objectsWithFetchSpecification(*specification);
}

void BM_PrepareMenuForRoot(benchmark::State& state)
{
    MenuBenchFixture& fixture = menuBench();
    for (auto _ : state)
        fixture.controller->prepareMenuForUser(nullptr);
    // The loop prepares the same menu again and again, so exactly ten items show both that it was
    // filled and that the passes did not pile up entries.
    if (fixture.menu->numberOfItems() != MenuBenchGroups)
        state.SkipWithError("the menu does not hold every group");
}
BENCHMARK(BM_PrepareMenuForRoot)->Unit(benchmark::kMillisecond);

void BM_AnchorFetchOfTheSameRows(benchmark::State& state)
{
    MenuBenchFixture& fixture = menuBench();
    OVEditingContext& context = *fixture.controller->editingContext();
    auto byName = MutableArray::array();
    // The ordering is built once outside the loop, so the anchor times the fetches alone.
    byName->addObject(SRSortOrdering::sortOrderingWithKey(*String::withUTF8("name"), true).get());
    for (auto _ : state) {
        // fillMenuBenchDatabase inserts no rows of this entity, but the query is still part of the
        // work being compared.
        benchmark::DoNotOptimize(fetchMenuBenchRows(context, "TXGroup_forms"));
        benchmark::DoNotOptimize(fetchMenuBenchRows(context, "TXBox"));
        benchmark::DoNotOptimize(fetchMenuBenchRows(context, "TXForm", byName.get()));
    }
}
BENCHMARK(BM_AnchorFetchOfTheSameRows)->Unit(benchmark::kMillisecond);

} // namespace
