#pragma once

// The anchor of the benchmarks that list fetched rows: a plain SELECT stepped through, every column
// of every row read as SQLite hands it.

#include "Platform/Core/Values/String.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdlib>
#include <string>

inline void stepEveryColumnOfAPlainSelect(benchmark::State& state, const String& file, const std::string& select, long leastRows)
{
    sqlite3* database = nullptr;
    if (sqlite3_open_v2(file.utf8().c_str(), &database, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK)
        std::abort();
    long rows = 0;
    for (auto _ : state) {
        sqlite3_stmt* statement = nullptr;
        sqlite3_prepare_v2(database, select.c_str(), -1, &statement, nullptr);
        while (sqlite3_step(statement) == SQLITE_ROW) {
            for (int column = 0; column < sqlite3_column_count(statement); ++column)
                benchmark::DoNotOptimize(sqlite3_column_text(statement, column));
            ++rows;
        }
        sqlite3_finalize(statement);
    }
    sqlite3_close(database);
    if (rows < leastRows)
        state.SkipWithError("the table holds fewer rows");
}
