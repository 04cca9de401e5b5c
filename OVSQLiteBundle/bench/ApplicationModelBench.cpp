// The application model at log-on: 300 meta classes with 5,000 properties (attributes, references
// and derived values with operands) read from a SQLite file and built into entities with their
// invalidation list (loadApplication). The anchor reads the same class and property rows with a
// bare sqlite3_step loop.

#include "Entavo/DatabaseContexts/OVDatabaseConnection.h"
#include "Entavo/DatabaseContexts/OVDatabaseEditingContext.h"
#include "Entavo/MetaObjects/TXCategory.h"
#include "Entavo/MetaObjects/TXClass.h"
#include "Entavo/MetaObjects/TXModule.h"
#include "Entavo/MetaObjects/TXProperty.h"
#include "Entavo/MetaObjects/TXType.h"
#include "Entavo/Model/OVModel.h"
#include "Entavo/Qualifiers/OVQualifier.h"
#include "OVSQLiteBundle/bench/BenchSupport.h"
#include "Platform/Core/Defaults/UserDefaults.h"
#include "Platform/Core/RunLoop/RunLoop.h"
#include "Platform/Core/Values/Number.h"

#include <benchmark/benchmark.h>
#include <fmt/format.h>
#include <sqlite3.h>

#include <stdexcept>
#include <vector>

namespace {

constexpr int ClassCount = 300;
// Spread by remainder over the classes: 5000 is 16 * 300 + 200, so the first 200 classes own 17
// properties and the other 100 own 16. At least twice ClassCount is needed for each class to get
// both a reference and a derived property.
constexpr int PropertyCount = 5000;

Ref<String> modelBenchText(const std::string& utf8) { return String::withUTF8(utf8); }

// The constructor fills the file once through a connection of its own, which is released when it
// ends. The benchmarks then reach the same file by their own means, one through logOn and one
// through plain SQLite.
struct ApplicationDatabase {
    ApplicationDatabase() : database("Application.sqlite")
    {
        connection = MutableDictionary::dictionary();
        connection->setObjectForKey("SQLite"_s.get(), "adaptorName");
        connection->setObjectForKey("Application"_s.get(), "databaseName");
        connection->setObjectForKey(database.file.get(), "pathToDatabase");
        connection->setObjectForKey("root"_s.get(), "userName");
        connection->setObjectForKey(""_s.get(), "password");
        UserDefaults::standardUserDefaults().setObjectForKey("YES"_s.get(), *"SuppressSQLAffirmation"_s);

        // The only log-on that asks for the schema update; the measured ones pass false and find
        // the tables in place.
        auto first = logOn(true);
        auto* context = first->editingContext();
        auto application = context->createApplication(*"Bench"_s);
        auto module = context->createModule(*"BM"_s);
        context->addModuleToApplication(*module, *application);
        auto attributeCategory = TXCategory::categoryForKind(TXCategory::Attribute, *context);
        auto referenceCategory = TXCategory::categoryForKind(TXCategory::Reference, *context);
        auto derivedCategory = TXCategory::categoryForKind(TXCategory::DerivedProperty, *context);
        // Must find a row, since its first object becomes the type of each property that is not a
        // reference.
        auto integerType = TXBase::fetchRows(*context, "TXType",
            OVKeyValueQualifier::qualifierWithKey(*"name"_s, Selector("isEqualTo:"), "Integer"_s));
        std::vector<Ref<TXClass>> classes;
        std::vector<Ref<OVObject>> classTypes;
        for (int index = 0; index < ClassCount; ++index) {
            classes.push_back(context->createClass(*modelBenchText(fmt::format("Class{}", index)), *module));
            // Gives each class a type row of the same name that points back to it. classTypes
            // keeps the order of classes, so one index serves both.
            auto type = TXBase::insertRow(*context, "TXType");
            type->takeValueForKey(modelBenchText(fmt::format("Class{}", index)).get(), &"name"_key);
            type->takeValueForKey(classes.back().get(), &"class"_key);
            classTypes.push_back(type);
        }
        for (int index = 0; index < PropertyCount; ++index) {
            auto& owner = *classes[index % ClassCount];
            auto property = TXBase::insertRow(*context, "TXProperty");
            // Indexes 0 to 299 are references (2), 300 to 599 derived values (1) and 600 to 4999
            // plain attributes (0). The references must come first, because the derived properties
            // take their operands from previous.
            const int kind = index < ClassCount ? 2 : (index < 2 * ClassCount ? 1 : 0);
            property->takeValueForKey(modelBenchText(fmt::format("p{}", index)).get(), &"name"_key);
            if (kind == 2) {
                // References form a ring: p0 of Class0 points to Class1, and p299 of Class299
                // points back to Class0.
                property->takeValueForKey(classTypes[(index + 1) % ClassCount].get(), &"type"_key);
                property->takeValueForKey(referenceCategory.get(), &"category"_key);
            } else {
                property->takeValueForKey(integerType->firstObject(), &"type"_key);
                property->takeValueForKey((kind == 1 ? derivedCategory : attributeCategory).get(), &"category"_key);
            }
            if (kind == 1) {
                property->takeValueForKey(Number::numberWithInt(1).get(), &"cached"_key);
                // The operand row links a derived property to the reference of the same class:
                // p300 belongs to Class0 and uses previous[0], which is p0.
                auto operand = TXBase::insertRow(*context, "TXProperty_operands");
                operand->takeValueForKey(previous[index % ClassCount].get(), &"txproperty"_key);
                operand->takeValueForKey(property.get(), &"txproperty_back"_key);
                operand->takeValueForKey(as<TXProperty>(previous[index % ClassCount].get())->text("identification"_key).get(), &"key"_key);
            }
            owner.addObjectToBothSidesOfRelationshipWithKey(property.get(), *"properties"_s);
            module->addObjectToBothSidesOfRelationshipWithKey(property.get(), *"properties"_s);
            if (kind == 2)
                previous.push_back(property);
        }
        // Nothing built above is meant for the benchmarks until it is saved, as they read it from
        // the file over other connections.
        first->saveChanges();
        RunLoop::main().runOnce(0.05);
    }

    // Each call asks for a connection from the same dictionary and raises when there is none, so
    // callers use the result without a check.
    Ref<OVDatabaseConnection> logOn(bool updateSchema) const
    {
        auto connectionToFile = OVDatabaseConnection::connectionWithConnectionDictionary(*connection, updateSchema);
        if (!connectionToFile)
            throw std::runtime_error("no connection to the benchmark database");
        return connectionToFile;
    }

    // Owns the private folder, so the file lasts as long as this object.
    BenchDatabaseFile database;
    Ref<MutableDictionary> connection;
    // The reference property of each class: the operand of its derived property.
    std::vector<Ref<OVObject>> previous;
};

ApplicationDatabase& applicationDatabase()
{
    // Built on the first call and shared by both benchmarks. They call this before their loops, so
    // filling the file is not timed.
    static ApplicationDatabase database;
    return database;
}

void BM_LoadApplication(benchmark::State& state)
{
    auto& database = applicationDatabase();
    size_t entities = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // Log-on happens while the clock is stopped, so that only loadApplication is measured, on
        // a newly requested connection in each pass.
        auto connection = database.logOn(false);
        RunLoop::main().runOnce(0.01);
        state.ResumeTiming();
        connection->editingContext()->loadApplication("Bench"_s.get());
        state.PauseTiming();
        // Read before the connection is let go, because the model is reached through its context.
        entities = connection->editingContext()->model()->entities().size();
        // Released while the clock is stopped, which keeps the teardown out of the figure.
        connection = nullptr;
        RunLoop::main().runOnce(0.01);
        state.ResumeTiming();
    }
    state.counters["entities"] = static_cast<double>(entities);
}

// The anchor: the class and property rows stepped through once, values read as SQLite hands them.
void BM_BareStepOfTheMetaRows(benchmark::State& state)
{
    auto& database = applicationDatabase();
    sqlite3* db = nullptr;
    sqlite3_open_v2(database.database.file->utf8().c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    size_t rows = 0;
    for (auto _ : state) {
        // Starts again in each pass, so the counter reports the rows of one pass and not their
        // sum.
        rows = 0;
        for (const char* sql : {"SELECT * FROM TXCLASS", "SELECT * FROM TXPROPERTY", "SELECT * FROM TXPROPERTY_OPERANDS"}) {
            sqlite3_stmt* statement = nullptr;
            sqlite3_prepare_v2(db, sql, -1, &statement, nullptr);
            while (sqlite3_step(statement) == SQLITE_ROW) {
                // Asking for text makes SQLite convert numeric values, so that conversion is part
                // of the anchor's time. DoNotOptimize keeps the compiler from removing the unused
                // reads.
                for (int column = 0; column < sqlite3_column_count(statement); ++column)
                    benchmark::DoNotOptimize(sqlite3_column_text(statement, column));
                ++rows;
            }
            sqlite3_finalize(statement);
        }
    }
    // Each statement was finalized in the loop; sqlite3_close refuses a connection that still has
    // open statements.
    sqlite3_close(db);
    state.counters["rows"] = static_cast<double>(rows);
}

} // namespace

// The fixed count bounds the untimed log-ons and teardowns too, which would otherwise be repeated
// until the library had gathered enough measured time.
BENCHMARK(BM_LoadApplication)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_BareStepOfTheMetaRows)->Unit(benchmark::kMillisecond);
