// The relations editor over a SQLite file: the value column of a company's staff of 1,000 persons,
// rebuilt as the browser does at every ask (goal: at most 30 ms). Anchors in the same run: the plain
// SELECT of the persons through sqlite3, and the column's texts joined by a plain loop. Report the
// medians of five runs: --benchmark_repetitions=5 --benchmark_report_aggregates_only=true.

#include "Entavo/ChangePropagation/OVApplicationContext.h"
#include "Entavo/DatabaseContexts/OVDatabaseConnection.h"
#include "Entavo/DatabaseContexts/OVDatabaseEditingContext.h"
#include "Entavo/MetaObjects/TXBase.h"
#include "Entavo/MetaObjects/TXCategory.h"
#include "Entavo/MetaObjects/TXClass.h"
#include "Entavo/MetaObjects/TXModule.h"
#include "Entavo/MetaObjects/TXProperty.h"
#include "Entavo/MetaObjects/TXType.h"
#include "Entavo/Objects/OVObject.h"
#include "Facetta/Browser/GSBrowser.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Values/Number.h"
#include "Platform/Gui/Controls/Matrix.h"
#include "Quarivo/ObjectTools/EnterpriseObjectRelationsController.h"
#include "Quarivo/bench/PlainSelectAnchor.h"
#include "Quarivo/bench/SQLiteBenchFile.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

// One staff size serves the rows inserted, the length check of the column, the rows expected of
// the SELECT and the names joined by the loop, so the three timings cover the same amount of work.
constexpr int RelationsBenchStaff = 1000;

Ref<String> relationsBenchText(const std::string& text) { return String::withUTF8(text); }

// Holds what the benchmarks need once the ground is built: the file and table name for the plain
// SELECT, and the connection and editor for the browser. Members are destroyed in reverse order of
// declaration, so the editor goes before the connection whose context it was opened on; keep them
// in this order.
struct RelationsBenchGround {
    Ref<String> file;
    Ref<OVDatabaseConnection> connection;
    Ref<EnterpriseObjectRelationsController> editor;
    std::string table;

    RelationsBenchGround()
    {
        // The helper lives only for the length of this constructor. Its first connection writes
        // the meta rows and is dropped; the business rows go through a second connection to the
        // same file.
        SQLiteBenchFile ground("Relations");
        file = ground.file;
        OVDatabaseEditingContext& meta = *ground.setup->editingContext();
        auto application = meta.createApplication(*relationsBenchText("Bench"));
        auto module = meta.createModule(*relationsBenchText("People"));
        meta.addModuleToApplication(*module, *application);
        auto company = meta.createClass(*relationsBenchText("Company"), *module);
        auto person = meta.createClass(*relationsBenchText("Person"), *module);
        // Each class gets a type row of its own name pointing back at it. The staff property below
        // takes its type from typeForClass of Person, so this loop has to run first.
        for (TXClass* txclass : {company.get(), person.get()}) {
            auto type = TXBase::insertRow(meta, "TXType");
            type->takeValueForKey(txclass->name().get(), &"name"_key);
            type->takeValueForKey(txclass, &"class"_key);
            auto name = meta.addAttribute(*relationsBenchText("name"), *relationsBenchText("String"), *txclass, *module);
            // Flags name as the text that stands for an object. The benchmark's check relies on
            // it: a row of the value column has to begin with "[Person] Person ".
            name->takeValueForKey(Number::numberWithInt(1).get(), &"isStringRepresentationProperty"_key);
        }
        // A TXProperty row is put together by hand because staff is a relation to Person and not a
        // plain attribute like name: its type is the type of the other class, and its category
        // asks for references with a way back.
        auto staff = TXBase::insertRow(meta, "TXProperty");
        staff->takeValueForKey(relationsBenchText("staff").get(), &"name"_key);
        staff->takeValueForKey(TXType::typeForClass(*person, meta).get(), &"type"_key);
        staff->takeValueForKey(TXCategory::categoryForKind(TXCategory::ReferencesWithBack, meta).get(), &"category"_key);
        // The same property row is hung on both the class it belongs to and the module.
        company->addObjectToBothSidesOfRelationshipWithKey(staff.get(), *relationsBenchText("properties"));
        module->addObjectToBothSidesOfRelationshipWithKey(staff.get(), *relationsBenchText("properties"));
        // The meta rows have to be in the file before the first connection is let go, since the
        // second one loads the application "Bench" from there.
        ground.setup->saveChanges();
        ground.setup = nullptr;

        // Set before the second connection is made, so that the context taken from that connection
        // is of this class.
        OVDatabaseConnection::setContextClass(OVApplicationContext::staticClass());
        connection = OVDatabaseConnection::connectionWithConnectionDictionary(*ground.dictionary, false);
        if (!connection)
            std::abort();
        OVDatabaseEditingContext& context = *connection->editingContext();
        // The application comes first, as it brings the classes; then the schema is brought in
        // line with them; only then are the entities asked for, by module and class name joined
        // with an underscore, such as People_Company.
        context.loadApplication(relationsBenchText("Bench").get());
        if (!context.synchronizeSchema())
            std::abort();
        Ref<OVEntity> companies = context.entityNamed(*relationsBenchText("People_Company"), true);
        Ref<OVEntity> persons = context.entityNamed(*relationsBenchText("People_Person"), true);
        if (!companies || !persons)
            std::abort();
        Ref<OVObject> employer = context.createObjectForEntity(companies.get());
        context.insertObject(*employer);
        employer->takeValueForKey(relationsBenchText("Acme").get(), &"name"_key);
        for (int index = 0; index < RelationsBenchStaff; ++index) {
            Ref<OVObject> row = context.createObjectForEntity(persons.get());
            context.insertObject(*row);
            row->takeValueForKey(relationsBenchText("Person " + std::to_string(index)).get(), &"name"_key);
            // Sets the relation from both ends in one call, so the company lists the person and
            // the person points back. The column under test shows what this collects.
            employer->addObjectToBothSidesOfRelationshipWithKey(row.get(), *relationsBenchText("staff"));
        }
        // The SELECT anchor reads the file through sqlite3 and not through this context, so it
        // would find none of the 1,000 persons if they were not saved.
        context.saveChanges();
        // The table of a class is named by the letter C and the id of its meta row: a txclassId of
        // 12 gives "C12". The id is known only at run time, so the anchor takes the name from
        // here.
        table = "C" + persons->txclass()->row().valueForKey("txclassId"_key)->description()->utf8();

        editor = EnterpriseObjectRelationsController::initWithEditingContext(context);
        if (!editor)
            std::abort();
        // Setting the object fills column 0 with its properties. Selecting the row "staff" there
        // opens column 1 with the persons, and that selection stays in place for every later
        // reload. If column 0 has no matrix the loop does nothing and the check below aborts.
        editor->setObject(employer.get());
        GSBrowser& browser = *editor->browser();
        Matrix* names = browser.matrixInColumn(0);
        for (long row = 0; names && row < names->numberOfRows(); ++row)
            if (names->cellAtRowColumn(row, 0)->stringValue()->utf8() == "staff")
                browser.selectRowInColumn(row, 0);
        if (browser.lastColumn() != 1 || !browser.matrixInColumn(1) || browser.matrixInColumn(1)->numberOfRows() != RelationsBenchStaff)
            std::abort();
    }
};

// Built at the first call and kept to the end of the process, so repetitions and both callers
// share one file. Callers ask for it ahead of their timed loop, which keeps the setup out of the
// figures.
RelationsBenchGround& relationsBench()
{
    static RelationsBenchGround ground;
    return ground;
}

void BM_RelationsEditorRebuildsTheStaffColumn(benchmark::State& state)
{
    RelationsBenchGround& ground = relationsBench();
    GSBrowser& browser = *ground.editor->browser();
    for (auto _ : state)
        browser.reloadColumn(1);
    // Checked once after the loop, so the comparison is not timed. rfind with position 0 tests for
    // a prefix: "[Person] Person 0" passes whatever the number at its end.
    if (browser.matrixInColumn(1)->numberOfRows() != RelationsBenchStaff
        || browser.matrixInColumn(1)->cellAtRowColumn(0, 0)->stringValue()->utf8().rfind("[Person] Person ", 0) != 0)
        state.SkipWithError("the column does not show the staff");
}
BENCHMARK(BM_RelationsEditorRebuildsTheStaffColumn)->Unit(benchmark::kMillisecond);

void BM_AnchorPlainSelectOfTheStaff(benchmark::State& state)
{
    RelationsBenchGround& ground = relationsBench();
    stepEveryColumnOfAPlainSelect(state, *ground.file, "SELECT * FROM " + ground.table, RelationsBenchStaff);
}
BENCHMARK(BM_AnchorPlainSelectOfTheStaff)->Unit(benchmark::kMillisecond);

// The lower bound for the column's texts. The names are made before the timed loop, so an
// iteration covers just the joining, as in "[Person] Person 0", a line break, "[Person] Person 1".
// This anchor needs no database and does not build the shared ground.
void BM_AnchorStaffTextsJoinedByAPlainLoop(benchmark::State& state)
{
    std::vector<std::string> names;
    for (int index = 0; index < RelationsBenchStaff; ++index)
        names.push_back("Person " + std::to_string(index));
    for (auto _ : state) {
        std::string text;
        for (const std::string& name : names) {
            // Puts the line break before every text but the first, so none is left at the end.
            if (!text.empty())
                text += '\n';
            text += "[Person] " + name;
        }
        benchmark::DoNotOptimize(text);
    }
}
BENCHMARK(BM_AnchorStaffTextsJoinedByAPlainLoop)->Unit(benchmark::kMillisecond);

} // namespace
