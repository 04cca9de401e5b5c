// A form table dragging 5,000 selected persons out (the types and data the drag writes, global
// identities included; goal: at most 50 ms) beside archiving the same 5,000 object identities alone (the anchor), and a care drop
// of 200 persons onto an empty list of care rows (goal: at most two SELECTs, reported as the counter
// "selects").

#include "Appterra/Desktop/Tables/FBTableViewAssociation.h"
#include "Baserik/Archiving/SRSerializer.h"
#include "Baserik/Logging/SRLogSink.h"
#include "Entavo/Adaptors/OVDatabaseChannel.h"
#include "Entavo/DatabaseContexts/OVDatabaseEditingContext.h"
#include "Entavo/DisplayGroups/OVDisplayGroup.h"
#include "Entavo/Identities/OVObjectID.h"
#include "Entavo/Model/OVModel.h"
#include "Entavo/Objects/OVObject.h"
#include "Entavo/tests/RelationshipTestSupport.h"
#include "OVSQLiteBundle/bench/BenchSupport.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Colors/Color.h"
#include "Platform/Core/RunLoop/RunLoop.h"
#include "Platform/Core/Values/String.h"
#include "Platform/Gui/Application/Application.h"
#include "Platform/Gui/Containers/ScrollView.h"
#include "Platform/Gui/Controls/Cell.h"
#include "Platform/Gui/Lists/TableColumn.h"
#include "Platform/Gui/Pasteboard/Dragging.h"
#include "Platform/Gui/Pasteboard/Pasteboard.h"
#include "Platform/Gui/Windows/Window.h"
#include "Quarivo/FormViews/FormTableView.h"
#include "Quarivo/FormViews/Quarivo.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdlib>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

constexpr int DraggedPersons = 5000;
// The care drop uses every seventh key, up to 1 + 199 * 7 = 1394. That must not exceed
// DraggedPersons, or some identities would name persons that are not in the file.
constexpr int CaredPersons = 200;

Ref<String> benchText(const char* text) { return String::withUTF8(text); }

void endOfBenchEvent()
{
    // Stops as soon as a pass returns false, and after 20 passes at the latest, so a loop that
    // stays busy cannot hang the run. Callers use it after a fetch, a selection or a window
    // change, so that queued work is done before they check or time anything.
    for (int pass = 0; pass < 20 && RunLoop::main().runOnce(0.001); ++pass) {
    }
}

// An offscreen application with the form engine's resources; log lines go nowhere.
void ensureFormTableBenchApplication()
{
    // The static makes the set-up run once per process, however many benchmarks ask for it. The
    // platform name comes first because Qt reads it when the application is created.
    static const bool made = [] {
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        Application::sharedApplication();
        Quarivo::initialize_Quarivo();
        setLogSink([](const String&) {});
        return true;
    }();
    benchmark::DoNotOptimize(made);
}

// A file of DraggedPersons persons and no care rows, and contexts on models of their own.
struct PersonsDatabase {
    PersonsDatabase() : database("Persons.sqlite"), file(database.file)
    {
        sqlite3* db = nullptr;
        sqlite3_open(file->utf8().c_str(), &db);
        // BEGIN here and COMMIT at the end put all inserts into one transaction; otherwise SQLite
        // would commit each of the 5,000 rows on its own.
        std::string sql = "CREATE TABLE TEST_PERSON (ID INTEGER PRIMARY KEY, NAME TEXT);"
                          "CREATE TABLE TEST_CARE (ID INTEGER PRIMARY KEY, NOTE TEXT, PERSONID INTEGER);"
                          "CREATE TABLE TX_DATABASE (ID INTEGER PRIMARY KEY, NAME TEXT); BEGIN;";
        for (int key = 1; key <= DraggedPersons; ++key)
            sql += "INSERT INTO TEST_PERSON VALUES (" + std::to_string(key) + ", 'Person " + std::to_string(key) + "');";
        sqlite3_exec(db, (sql + "COMMIT;").c_str(), nullptr, nullptr, nullptr);
        sqlite3_close(db);
    }

    Ref<OVDatabaseEditingContext> openContext()
    {
        // Each call builds a new model and context over the same file, so no objects are carried
        // over from an earlier context. The caller shuts the context down.
        auto model = make<OVModel>();
        auto person = addBenchEntity(*model, "Test_Person", "TEST_PERSON", {{"id", "Integer"}, {"name", "String"}});
        auto care = addBenchEntity(*model, "Test_Care", "TEST_CARE", {{"id", "Integer"}, {"note", "String"}, {"personId", "Integer"}});
        addJoinRelationship(*care, "person", *person, "personId", "id", false);
        // Must name the relationship added just above, which leads from a care row through
        // personId to the person.
        care->setCareRelationshipName(benchText("person").get());
        // A model that names its databases: the drag writes the persons' global identities too.
        addBenchEntity(*model, "TXDatabase", "TX_DATABASE", {{"id", "Integer"}, {"name", "String"}});
        // Holds a reference to each model for as long as the database object lives, beyond the
        // context opened on it.
        models.push_back(model);
        return openBenchContext(*model, *file, "Persons");
    }

    // Must stay declared before file: members are initialized in declaration order, and file is
    // set from database.file.
    BenchDatabaseFile database;
    Ref<String> file;
    std::vector<Ref<OVModel>> models;
};

PersonsDatabase& personsDatabase()
{
    // The file is written on the first call and then shared by all three benchmarks.
    static PersonsDatabase database;
    return database;
}

// A form table in a shown offscreen window, bound to the group.
struct BenchTable {
    explicit BenchTable(OVDisplayGroup& group)
    {
        window = make<Window>(makeRect(100, 100, 300, 400), TitledWindowMask);
        table = make<FormTableView>(makeRect(0, 0, 300, 400));
        table->setAllowsMultipleSelection(true);
        auto column = make<TableColumn>(benchText("name").get());
        column->setDataCell(make<TextFieldCell>().get());
        table->addTableColumn(*column);
        auto scrollView = make<ScrollView>(makeRect(0, 0, 300, 400));
        scrollView->setDocumentView(table.get());
        window->contentView()->addSubview(*scrollView);
        window->makeKeyAndOrderFront(nullptr);
        // Bound once the column is in place and the window is shown; the event end that follows
        // lets the table take up the group's rows before the constructor returns.
        bindToDisplayGroup(*table, &group, false);
        endOfBenchEvent();
    }
    ~BenchTable()
    {
        // The bindings go before the window closes. The last event end runs while window and table
        // are still held, since members are released after the destructor's body.
        destroyAssociations(*table);
        window->close();
        endOfBenchEvent();
    }

    Ref<Window> window;
    Ref<FormTableView> table;
};

Ref<OVDisplayGroup> fetchedBenchGroup(OVEditingContext& context, const char* entityName)
{
    auto group = OVDisplayGroup::createDisplayGroupForEntityNamed(*benchText(entityName), &context);
    // Switched off before the fetch, so the selection is left to the caller.
    group->setAutoSelect(false);
    group->fetch();
    endOfBenchEvent();
    return group;
}

void dragFiveThousandSelectedRows(benchmark::State& state)
{
    ensureFormTableBenchApplication();
    auto context = personsDatabase().openContext();
    auto persons = fetchedBenchGroup(*context, "Test_Person");
    BenchTable bench(*persons);
    persons->selectObjects(persons->displayedObjects());
    endOfBenchEvent();
    // The selection was made in the group and has to reach the table through the binding. A table
    // with fewer selected rows would write less and give a time that looks too good.
    if (bench.table->numberOfSelectedRows() != DraggedPersons)
        throw std::runtime_error("the table does not show every person selected");
    Ref<Pasteboard> pasteboard = Pasteboard::pasteboardWithName(*benchText(PasteboardName::Drag));
    for (auto _ : state) {
        bench.table->writeSelectedRowsToPasteboard(*pasteboard);
        benchmark::DoNotOptimize(pasteboard->changeCount());
    }
    state.counters["types"] = static_cast<double>(pasteboard->types()->count());
    context->shutdown();
}

void archiveFiveThousandObjectIDs(benchmark::State& state)
{
    auto context = personsDatabase().openContext();
    auto persons = fetchedBenchGroup(*context, "Test_Person");
    // The identities are collected before the loop, so the anchor times nothing but the archiving.
    Array::Elements identities;
    for (const auto& person : persons->displayedObjects())
        identities.push_back(Ref<Object>(static_cast<OVObject*>(person.get())->objectID()));
    Ref<Array> objectIDs = Array::withElements(std::move(identities));
    for (auto _ : state)
        benchmark::DoNotOptimize(SRSerializer::serializedObject(objectIDs.get()));
    context->shutdown();
}

void careDropOfTwoHundredPersons(benchmark::State& state)
{
    ensureFormTableBenchApplication();
    size_t selects = 0;
    for (auto _ : state) {
        // Only concludeDragOperation is timed; the new context, pasteboard, window and their
        // teardown are kept out.
        state.PauseTiming();
        auto context = personsDatabase().openContext();
        Ref<OVEntity> person = context->model()->entityNamed(*benchText("Test_Person"));
        Array::Elements identities;
        // Takes keys 1, 8, 15 and so on up to 1394, so the persons are not neighbouring rows.
        for (uint32_t index = 0; index < CaredPersons; ++index)
            identities.push_back(OVObjectID::objectIDWithEntity(person.get(), 1 + index * 7));
        auto pasteboard = make<Pasteboard>(std::string("FormTableCareBench"));
        // The type name contains the entity name, and its data is a serialized array of object
        // identities, the form that archiveFiveThousandObjectIDs measures.
        pasteboard->declareTypes(*Array::withObjects({benchText("ObjektoTest_PersonPboardType")}), nullptr);
        pasteboard->setData(SRSerializer::serializedObject(Array::withElements(std::move(identities)).get()).get(),
            *benchText("ObjektoTest_PersonPboardType"));
        auto cares = fetchedBenchGroup(*context, "Test_Care");
        {
            // The inner block destroys the table with its bindings and window before the context
            // is shut down.
            BenchTable bench(*cares);
            auto info = make<DraggingInfo>(*pasteboard, bench.table.get(), 15u, bench.window.get());
            selects = 0;
            // Adds 1 for a message that starts with "SELECT" and 0 for any other. The sink refers
            // to the local counter, so it is replaced right after the drop.
            setLogSink([&](const String& message) { selects += message.utf8().starts_with("SELECT"); });
            OVDatabaseChannel::setVersatile(true);
            state.ResumeTiming();
            bench.table->concludeDragOperation(info.get());
            state.PauseTiming();
            OVDatabaseChannel::setVersatile(false);
            setLogSink([](const String&) {});
            // Also keeps a drop that did nothing from passing with a count of no SELECTs. The
            // count holds only if the list was empty before, so rows of an earlier iteration must
            // not have reached the file.
            if (cares->displayedObjects().count() != CaredPersons)
                throw std::runtime_error("the care drop did not make one row per person");
        }
        context->shutdown();
        // The timer must run again here, because the next iteration begins by pausing it.
        state.ResumeTiming();
    }
    // The counter is reset before each drop, so this is the number for the last drop and not a
    // sum.
    state.counters["selects"] = static_cast<double>(selects);
}

} // namespace

BENCHMARK(dragFiveThousandSelectedRows)->Unit(benchmark::kMillisecond);
BENCHMARK(archiveFiveThousandObjectIDs)->Unit(benchmark::kMillisecond);
BENCHMARK(careDropOfTwoHundredPersons)->Unit(benchmark::kMillisecond);
