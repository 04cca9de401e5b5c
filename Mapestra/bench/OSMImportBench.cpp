// The import of a generated OSM map document of about 100 MB into an SQLite map database, beside
// its anchors in the same run: expat and QXmlStreamReader reading the same document, and prepared
// SQLite inserts of the rows the import makes. The import's scan alone (the element reader over the
// same text) is measured as well.
//
// The document is made once per run; OSM_IMPORT_BENCH_BLOCKS sets its number of blocks (about
// 2.7 KB each; 36500, about 100 MB, by default).

#include "Mapestra/bench/MapDatabaseBenchSupport.h"
#include "Mapestra/tests/OSMMapDocumentSupport.h"

#include "Mapestra/Import/VIZChannel.h"
#include "Mapestra/Import/VIZOSMElementReader.h"
#include "Platform/Core/Files/FileManager.h"

#include <QtCore/QString>
#include <QtCore/QXmlStreamReader>
#include <benchmark/benchmark.h>
#include <expat.h>
#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <stdexcept>
#include <string>

namespace {

// Five benchmarks share one generated text, kept in function-local statics: the UTF-8 bytes, the
// UTF-16 text converted from them and the element counts found by reading that text. Expat takes
// the bytes and the others the UTF-16 text, but each ends in reportDocument, so their rates rest
// on the same size and counts. The element scan and the prepared inserts read slice by slice and
// carry the unread tail over in a buffer. The two SQLite benchmarks make a fresh database per
// iteration and keep set-up and removal outside the timing.
const std::string& osmDocument()
{
    static const std::string document = [] {
        OSMMapDocumentOptions options;
        options.seed = 96;
        const char* blocks = std::getenv("OSM_IMPORT_BENCH_BLOCKS");
        // The variable is read once, when the static is first initialised, so a later change to it
        // has no effect in the same process.
        options.blocks = blocks ? std::atoi(blocks) : 36500;
        return generatedOSMMapDocument(options);
    }();
    return document;
}

const String& osmText()
{
    // The static Ref holds the text until the process ends, so callers may keep references to it
    // and to its characters.
    static const Ref<String> text = String::withUTF8(osmDocument());
    return *text;
}

struct OSMElementCounts {
    int64_t nodes = 0;
    int64_t ways = 0;
    int64_t relations = 0;
    // Divisor of the "statements/element" counter in ImportIntoSQLite.
    int64_t elements() const { return nodes + ways + relations; }
};

// Reads the whole text once, unsliced, and keeps the result for later calls.
const OSMElementCounts& osmCounts()
{
    static const OSMElementCounts counts = [] {
        OSMElementCounts counted;
        VIZOSMElementReader reader(osmText().characters(), true);
        VIZOSMElement element;
        // A name that is neither node nor way is counted as a relation.
        while (reader.next(element))
            (element.name == u"node" ? counted.nodes : element.name == u"way" ? counted.ways : counted.relations)++;
        return counted;
    }();
    return counts;
}

// Call it after the timing loop, when iterations() is the number of runs done.
void reportDocument(benchmark::State& state)
{
    // The size is that of the UTF-8 bytes even for benchmarks that read UTF-16, where ASCII takes
    // twice the room, so MB/s compares across them.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(osmDocument().size()));
    // kIsRate divides by the measured time: 1000 nodes in 3 iterations taking 2 s in all show as
    // 1500 nodes/s.
    state.counters["nodes/s"] = benchmark::Counter(static_cast<double>(osmCounts().nodes * state.iterations()), benchmark::Counter::kIsRate);
    state.counters["ways/s"] = benchmark::Counter(static_cast<double>(osmCounts().ways * state.iterations()), benchmark::Counter::kIsRate);
    // The shift divides by 1,048,576 and rounds down, so 100,000,000 bytes are labelled 95 MB.
    state.SetLabel(std::to_string(osmDocument().size() >> 20) + " MB");
}

// Anchor: expat reading the document's bytes, counting the start tags.
void ExpatScan(benchmark::State& state)
{
    for (auto _ : state) {
        XML_Parser parser = XML_ParserCreate("UTF-8");
        int64_t starts = 0;
        XML_SetUserData(parser, &starts);
        // A lambda without captures converts to the C function pointer expat wants, so the counter
        // has to come in through the user data.
        XML_SetStartElementHandler(parser, [](void* data, const XML_Char*, const XML_Char**) { ++*static_cast<int64_t*>(data); });
        // The final 1 marks this as the last piece of input, which makes expat report a document
        // that ends too early. The length is an int, so the document must stay below 2 GB.
        if (XML_Parse(parser, osmDocument().data(), static_cast<int>(osmDocument().size()), 1) != XML_STATUS_OK)
            state.SkipWithError("expat refused the document");
        XML_ParserFree(parser);
        benchmark::DoNotOptimize(starts);
    }
    reportDocument(state);
}
// A fixed iteration count replaces the library's own search for one, which would repeat this long
// scan until a minimum time is reached.
BENCHMARK(ExpatScan)->Unit(benchmark::kMillisecond)->Iterations(3);

// Anchor: Qt's stream reader over the same text (UTF-16, as the import has it).
void QXmlStreamReaderScan(benchmark::State& state)
{
    // Made once before the loop, so that the copy into a QString is not timed.
    const QString text = QString::fromUtf16(osmText().characters().data(), static_cast<qsizetype>(osmText().length()));
    for (auto _ : state) {
        QXmlStreamReader reader(text);
        int64_t starts = 0;
        // atEnd() also turns true after a parse error, so malformed text ends the loop and
        // hasError() tells the two cases apart.
        while (!reader.atEnd())
            if (reader.readNext() == QXmlStreamReader::StartElement)
                ++starts;
        if (reader.hasError())
            state.SkipWithError("QXmlStreamReader refused the document");
        benchmark::DoNotOptimize(starts);
    }
    reportDocument(state);
}
BENCHMARK(QXmlStreamReaderScan)->Unit(benchmark::kMillisecond)->Iterations(3);

// The import's scan: the element reader over the text in the import's slices, every value decoded.
void ElementReaderScan(benchmark::State& state)
{
    const std::u16string& whole = osmText().characters();
    for (auto _ : state) {
        std::u16string buffer;
        int64_t elements = 0;
        VIZOSMElement element;
        // With <=, a text whose length is an exact multiple of the slice gets one more pass that
        // appends nothing. For slices of 10 and a text of 20, start is 0, 10 and 20. Appending
        // from position size() is valid; one past it would throw.
        for (size_t start = 0; start <= whole.size(); start += VIZChannel::importSliceLength) {
            buffer.append(whole, start, VIZChannel::importSliceLength);
            VIZOSMElementReader reader(buffer, true);
            while (reader.next(element))
                ++elements;
            // Only what the reader consumed is dropped. An element cut by the slice's end stays at
            // the front and is read whole once the next slice is appended: with slices of 10 and 7
            // consumed, the next reader sees 3 + 10 characters.
            buffer.erase(0, reader.consumed());
        }
        benchmark::DoNotOptimize(elements);
    }
    reportDocument(state);
}
BENCHMARK(ElementReaderScan)->Unit(benchmark::kMillisecond)->Iterations(3);

// Every SQL statement any connection of the process prepares and runs, counted by a trace that
// SQLite installs on each connection it opens.
std::atomic<int64_t> sqlStatements {0};

// Runs each time a statement starts, not when it is prepared: one insert reset and stepped 1000
// times adds 1000. The counter is atomic because connections may run on different threads.
int countStatement(unsigned, void*, void*, void*)
{
    ++sqlStatements;
    return 0;
}

// SQLite calls this while opening a connection; a result other than SQLITE_OK would make the open
// fail.
int traceNewConnection(sqlite3* db, const char**, const struct sqlite3_api_routines*)
{
    sqlite3_trace_v2(db, SQLITE_TRACE_STMT, countStatement, nullptr);
    return SQLITE_OK;
}

void ImportIntoSQLite(benchmark::State& state)
{
    // Registered once per process, and before createMapDatabase, since only connections opened
    // afterwards are traced. The cast is needed because SQLite declares the parameter as a
    // function without arguments, yet calls it with three.
    static const bool traced = sqlite3_auto_extension(reinterpret_cast<void (*)()>(traceNewConnection)) == SQLITE_OK;
    for (auto _ : state) {
        state.PauseTiming();
        auto folder = FileManager::defaultManager().createPrivateTemporaryDirectory();
        auto context = createMapDatabase(*folder->stringByAppendingPathComponent(*"VIZ.sqlite"_s));
        // Reset after the database is made, so that statements run while creating it are left out.
        sqlStatements = 0;
        state.ResumeTiming();
        VIZChannel::importOSMText(osmText(), *context);
        state.PauseTiming();
        // Read before shutdown(), so that statements run while closing do not count. 3000
        // statements for 1000 elements give 3; -1 means the trace could not be registered.
        state.counters["statements/element"] = traced ? static_cast<double>(sqlStatements) / static_cast<double>(osmCounts().elements()) : -1;
        context->shutdown();
        FileManager::defaultManager().removeItemAtPath(*folder);
        state.ResumeTiming();
    }
    reportDocument(state);
}
BENCHMARK(ImportIntoSQLite)->Unit(benchmark::kSecond)->Iterations(1);

// Anchor: the rows the import makes, written by prepared inserts into the same schema, one
// transaction per import slice.
void PreparedInsertsOfTheSameRows(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        auto folder = FileManager::defaultManager().createPrivateTemporaryDirectory();
        auto file = folder->stringByAppendingPathComponent(*"VIZ.sqlite"_s);
        // Creates the file with its tables, then shuts the context down before the plain SQLite
        // connection opens the same file.
        createMapDatabase(*file)->shutdown();
        sqlite3* db = nullptr;
        if (sqlite3_open(file->utf8().c_str(), &db) != SQLITE_OK)
            throw std::runtime_error("the map database cannot be opened");
        // The inserts name their columns, so a column renamed in the schema makes this throw
        // before anything is timed.
        auto prepared = [&](const char* sql) {
            sqlite3_stmt* statement = nullptr;
            if (sqlite3_prepare_v2(db, sql, -1, &statement, nullptr) != SQLITE_OK)
                throw std::runtime_error(sqlite3_errmsg(db));
            return statement;
        };
        sqlite3_stmt* node = prepared("INSERT INTO NODE (NODEID, PUBLICID, X, Y, KIND, NAME, INFO, FINETILE, HYPERTILE) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)");
        sqlite3_stmt* kindNode = prepared("INSERT INTO KINDNODE (NODEID, PUBLICID, X, Y, KIND, NAME) VALUES (?, ?, ?, ?, ?, ?)");
        sqlite3_stmt* highway = prepared("INSERT INTO HIGHWAY (HIGHWAYID, PUBLICID, HIGHWAY, NAME, COMMASEPARATEDNODES, FIRSTFINETILE) VALUES (?, ?, ?, ?, ?, ?)");
        sqlite3_stmt* way = prepared("INSERT INTO WAY (WAYID, PUBLICID, KIND, NAME, COMMASEPARATEDNODES, FIRSTFINETILE) VALUES (?, ?, ?, ?, ?, ?)");
        sqlite3_stmt* wayNode = prepared("INSERT INTO HIGHWAYNODE (HIGHWAYNODEID, SORTINDEX, BACKTOHIGHWAYINTERMEDIATESID, BACKTONODEINTERMEDIATESID) VALUES (?, ?, ?, ?)");
        sqlite3_stmt* relation = prepared("INSERT INTO RELATION (RELATIONID, PUBLICID, KIND, OUTERWAYIDS) VALUES (?, ?, ?, ?)");
        // A reset keeps the bound values, so every row must bind each parameter of its statement,
        // or the previous row's value would be written again.
        auto run = [](sqlite3_stmt* statement) {
            sqlite3_step(statement);
            sqlite3_reset(statement);
        };
        // SQLITE_TRANSIENT makes SQLite copy the text at once. Callers pass temporaries that are
        // gone before the statement is stepped.
        auto bindText = [](sqlite3_stmt* statement, int index, const std::string& text) {
            sqlite3_bind_text(statement, index, text.c_str(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
        };
        state.ResumeTiming();
        const std::u16string& whole = osmText().characters();
        std::u16string buffer;
        // One counter supplies the primary keys of all the tables. A highway with key 10 and three
        // node references uses 11, 12 and 13 for its HIGHWAYNODE rows, and the next element gets
        // 14.
        int64_t key = 1;
        VIZOSMElement element;
        for (size_t start = 0; start <= whole.size(); start += VIZChannel::importSliceLength) {
            buffer.append(whole, start, VIZChannel::importSliceLength);
            VIZOSMElementReader reader(buffer, true);
            // Without an open transaction SQLite would commit every insert by itself, and the
            // commits would dominate the time.
            sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
            while (reader.next(element)) {
                // The value of the last tag, whatever its key, or an empty string for an element
                // without tags.
                const std::string name = element.tags.empty() ? std::string() : String::withCharacters(element.tags.back().value)->utf8();
                if (element.name == u"node") {
                    // A node with tags is written to both NODE and KINDNODE under the same key,
                    // one without tags to NODE alone.
                    for (sqlite3_stmt* statement : element.tags.empty() ? std::vector<sqlite3_stmt*> {node} : std::vector<sqlite3_stmt*> {node, kindNode}) {
                        sqlite3_bind_int64(statement, 1, key);
                        sqlite3_bind_int64(statement, 2, element.id);
                        sqlite3_bind_double(statement, 3, element.lon);
                        sqlite3_bind_double(statement, 4, element.lat);
                        bindText(statement, 5, "kind");
                        bindText(statement, 6, name);
                        // Parameters 7 to 9 exist only in the NODE insert.
                        if (statement == node) {
                            bindText(statement, 7, name);
                            bindText(statement, 8, "8.5_50.1");
                            bindText(statement, 9, "8.50_50.10");
                        }
                        run(statement);
                    }
                } else {
                    const bool isHighway = std::any_of(element.tags.begin(), element.tags.end(), [](const VIZOSMTag& tag) { return tag.key == u"highway"; });
                    // The highway test matters for ways only; a relation carrying that tag still
                    // goes to RELATION.
                    sqlite3_stmt* statement = element.name == u"way" ? (isHighway ? highway : way) : relation;
                    sqlite3_bind_int64(statement, 1, key);
                    sqlite3_bind_int64(statement, 2, element.id);
                    bindText(statement, 3, "residential");
                    bindText(statement, 4, name);
                    // The three statements share positions 1 to 4, while 5 and 6 exist only for
                    // HIGHWAY and WAY.
                    if (statement != relation) {
                        // Only the length follows the element, at 30 characters per node
                        // reference: 12 references give a text of 360.
                        bindText(statement, 5, std::string(element.nodeRefs.size() * 30, '0'));
                        bindText(statement, 6, "8.5_50.1");
                    }
                    run(statement);
                    // The condition on the statement keeps this loop empty for other ways and
                    // relations. The sort index starts at 0 and follows the order of the
                    // references.
                    for (size_t index = 0; statement == highway && index < element.nodeRefs.size(); ++index) {
                        sqlite3_bind_int64(wayNode, 1, ++key);
                        sqlite3_bind_int64(wayNode, 2, static_cast<int64_t>(index));
                        sqlite3_bind_int64(wayNode, 3, key);
                        sqlite3_bind_int64(wayNode, 4, element.nodeRefs[index]);
                        run(wayNode);
                    }
                }
                ++key;
            }
            // Committed inside the timing, so the cost of writing the slice to the file is part of
            // the result.
            sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
            buffer.erase(0, reader.consumed());
        }
        state.PauseTiming();
        // Statements go first: sqlite3_close refuses to close a connection that still has
        // unfinalized ones, and the file would stay open while its folder is removed.
        for (sqlite3_stmt* statement : {node, kindNode, highway, way, wayNode, relation})
            sqlite3_finalize(statement);
        sqlite3_close(db);
        FileManager::defaultManager().removeItemAtPath(*folder);
        state.ResumeTiming();
    }
    reportDocument(state);
}
BENCHMARK(PreparedInsertsOfTheSameRows)->Unit(benchmark::kSecond)->Iterations(1);

} // namespace
