// Map tiles written from an SQLite map database per unit of time, for each of the three levels, beside
// an anchor in the same run: prepared SQLite selects of the rows each tile's fetch asks for (named
// nodes by the tile key, highways and ways by the key of their first and of their last tile, of
// every kind), their bytes written to a file per tile.
//
// The database holds a generated OSM map document (OSM_TILE_BENCH_BLOCKS blocks, 2500 by default:
// about 40,000 nodes and 8,700 ways over 0.2 by 0.2 degrees, four full tiles of level 2).

#include "Mapestra/bench/MapDatabaseBenchSupport.h"
#include "Mapestra/tests/OSMMapDocumentSupport.h"
#include "Mapestra/tests/ScratchRootSupport.h"

#include "Mapestra/Import/VIZChannel.h"
#include "Mapestra/Presentation/VIZMapPresentation.h"
#include "Mapestra/Tiles/VIZPoint.h"
#include "Mapestra/Tiles/VIZRect.h"
#include "Platform/Core/Files/FileManager.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// The area of the generated document, and the tile folder of each level.
constexpr const char* area = "8.5,50.1,0.2,0.2";
constexpr const char* tileFolders[] = {"S_2.0", "S_0.2", "S_0.1"};

// The scratch root with the map database "VIZ.sqlite" of the document, made once per run.
struct TileDatabase {
    TileDatabase()
    {
        folder = FileManager::defaultManager().createPrivateTemporaryDirectory();
        root = std::make_unique<ScratchRoot>(*folder);
        file = folder->stringByAppendingPathComponent(*"Library/SQLite/Databases/VIZ.sqlite"_s);
        auto context = createMapDatabase(*file);
        OSMMapDocumentOptions options;
        options.seed = 96;
        const char* blocks = std::getenv("OSM_TILE_BENCH_BLOCKS");
        options.blocks = blocks ? std::atoi(blocks) : 2500;
        VIZChannel::importOSMText(*String::withUTF8(generatedOSMMapDocument(options)), *context);
        context->shutdown();
        for (const char* kind : tileFolders)
            FileManager::defaultManager().createDirectoryAtPath(*folder->stringByAppendingPathComponent(*String::withUTF8(kind)), true);
    }

    Ref<String> folder;
    std::unique_ptr<ScratchRoot> root;
    Ref<String> file;
};

TileDatabase& tileDatabase()
{
    static TileDatabase database;
    return database;
}

void reportTiles(benchmark::State& state, int64_t tiles)
{
    // Per second of wall time; the notes give it per minute.
    state.counters["tiles"] = benchmark::Counter(static_cast<double>(tiles), benchmark::Counter::kIsRate);
    state.SetLabel(std::string(tileFolders[state.range(0)]) + ", " + std::to_string(tiles / static_cast<int64_t>(state.iterations())) + " tiles");
}

// The tiles of the level written by a database presentation, as "writeTiles:" writes them (every
// file rewritten).
void WriteMapTilesOfALevel(benchmark::State& state)
{
    TileDatabase& database = tileDatabase();
    const auto level = static_cast<int32_t>(state.range(0));
    auto presentation = VIZMapPresentation::presentationWithDatabase(&*"VIZ.sqlite"_s, &*"localhost"_s, &*"root"_s, &*""_s, level);
    if (!presentation) {
        state.SkipWithError("no database presentation");
        return;
    }
    presentation->setForceRewriteOfTiles(true);
    auto rect = VIZRect::rectWithString(*String::withUTF8(area));
    auto tileFolder = database.folder->stringByAppendingPathComponent(*String::withUTF8(tileFolders[level]));
    int64_t tiles = 0;
    for (auto _ : state)
        tiles += presentation->writeFlatFileDataForMapTileWithVIZRect(*rect, *tileFolder);
    reportTiles(state, tiles);
}
BENCHMARK(WriteMapTilesOfALevel)->DenseRange(0, 2)->Unit(benchmark::kMillisecond)->MinTime(3)->UseRealTime();

// Anchor: the rows of every tile of the level read by prepared selects and written to a file.
void SelectAndWriteTheRowsOfEachTile(benchmark::State& state)
{
    TileDatabase& database = tileDatabase();
    const auto level = static_cast<int32_t>(state.range(0));
    const char* tileColumn[] = {"OVERVIEWTILE", "ROUGHTILE", "FINETILE"};
    const char* firstColumn[] = {"FIRSTOVERVIEWTILE", "FIRSTROUGHTILE", "FIRSTFINETILE"};
    const char* lastColumn[] = {"LASTOVERVIEWTILE", "LASTROUGHTILE", "LASTFINETILE"};
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(database.file->utf8().c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK)
        throw std::runtime_error("the map database cannot be opened");
    std::vector<sqlite3_stmt*> statements;
    for (const std::string& sql : {std::string("SELECT * FROM KINDNODE WHERE ") + tileColumn[level] + " = ?",
             std::string("SELECT * FROM HIGHWAY WHERE ") + firstColumn[level] + " = ?", std::string("SELECT * FROM HIGHWAY WHERE ") + lastColumn[level] + " = ?",
             std::string("SELECT * FROM WAY WHERE ") + firstColumn[level] + " = ?", std::string("SELECT * FROM WAY WHERE ") + lastColumn[level] + " = ?"}) {
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr) != SQLITE_OK)
            throw std::runtime_error(sqlite3_errmsg(db));
        statements.push_back(statement);
    }
    // The keys of the tiles the presentation writes, from the grid of the level.
    auto rect = VIZRect::rectWithString(*String::withUTF8(area));
    std::vector<std::string> keys;
    const int32_t step = VIZMapTile::intSizeForDetailLevel(level);
    for (int32_t y = VIZPoint::roughIntegerForDecimalNumber(*rect->y(), level); y <= VIZPoint::roughIntegerForDecimalNumber(*rect->maxy(), level); y += step)
        for (int32_t x = VIZPoint::roughIntegerForDecimalNumber(*rect->x(), level); x <= VIZPoint::roughIntegerForDecimalNumber(*rect->maxx(), level); x += step)
            keys.push_back(VIZMapTile::keyForRoughX(x, y)->utf8());
    const std::string tileFolder = database.folder->stringByAppendingPathComponent(*String::withUTF8(tileFolders[level]))->utf8();
    int64_t tiles = 0;
    for (auto _ : state) {
        for (const std::string& key : keys) {
            std::string bytes;
            for (sqlite3_stmt* statement : statements) {
                sqlite3_bind_text(statement, 1, key.c_str(), static_cast<int>(key.size()), SQLITE_STATIC);
                while (sqlite3_step(statement) == SQLITE_ROW)
                    for (int column = 0; column < sqlite3_column_count(statement); ++column)
                        if (const unsigned char* text = sqlite3_column_text(statement, column))
                            bytes.append(reinterpret_cast<const char*>(text), static_cast<size_t>(sqlite3_column_bytes(statement, column)));
                sqlite3_reset(statement);
            }
            std::ofstream(tileFolder + "/" + key + ".raw", std::ios::binary) << bytes;
            ++tiles;
        }
    }
    for (sqlite3_stmt* statement : statements)
        sqlite3_finalize(statement);
    sqlite3_close(db);
    reportTiles(state, tiles);
}
BENCHMARK(SelectAndWriteTheRowsOfEachTile)->DenseRange(0, 2)->Unit(benchmark::kMillisecond)->MinTime(3)->UseRealTime();

} // namespace
