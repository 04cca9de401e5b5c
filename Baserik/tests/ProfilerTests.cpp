/*
 * Checks how the profiler gathers hits and seconds under string keys, using real sleeps for time
 * and a log capture for the report. Each test builds its own profiler, so no counts pass from one
 * test to another.
 */
#include "Baserik/Tools/SRProfiler.h"
#include "LogCapture.h"
#include "Platform/Core/Values/Number.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr auto pause = std::chrono::milliseconds(30);

int hitsOf(const SRProfiler& profiler, const String& key)
{
    // The entry is used without a null check, so the key must have been started before; a key that
    // was only stopped has no entry.
    return static_cast<Number*>(profiler.entryForKey(key)->objectForKey("numberOfHits"))->intValue();
}

double totalTimeOf(const SRProfiler& profiler, const String& key)
{
    return static_cast<Number*>(profiler.entryForKey(key)->objectForKey("totalTime"))->doubleValue();
}

TEST(SRProfiler, SumsTheDurationsOfEveryMeasurement)
{
    auto profiler = make<SRProfiler>();
    for (int run = 0; run < 2; ++run) {
        profiler->startForKey(*"fetch"_s);
        std::this_thread::sleep_for(pause);
        profiler->stopForKey(*"fetch"_s);
    }
    EXPECT_EQ(hitsOf(*profiler, *"fetch"_s), 2);
    double total = totalTimeOf(*profiler, *"fetch"_s);
    // Totals are in seconds: two pauses of 30 ms give at least 0.06. The loose upper limit of 5
    // leaves room for a slow machine, yet a total in milliseconds, 60 or more, would fail it.
    EXPECT_GE(total, 2 * std::chrono::duration<double>(pause).count());
    EXPECT_LT(total, 5.0);
    EXPECT_EQ(profiler->entryForKey(*"fetch"_s)->objectForKey("startTime"), nullptr);
}

TEST(SRProfiler, StopWithoutARunningMeasurementChangesNothing)
{
    auto profiler = make<SRProfiler>();
    profiler->stopForKey(*"never started"_s);
    EXPECT_EQ(profiler->entryForKey(*"never started"_s), nullptr);

    profiler->startForKey(*"save"_s);
    profiler->stopForKey(*"save"_s);
    double total = totalTimeOf(*profiler, *"save"_s);
    std::this_thread::sleep_for(pause);
    profiler->stopForKey(*"save"_s);
    // Exact comparison of doubles is right here, since the second stop must add nothing at all to
    // the stored total.
    EXPECT_EQ(totalTimeOf(*profiler, *"save"_s), total);
    EXPECT_EQ(hitsOf(*profiler, *"save"_s), 1);
}

TEST(SRProfiler, ReportListsEveryKeyAndResetForgetsThem)
{
    auto profiler = make<SRProfiler>();
    profiler->startForKey(*"layout"_s);
    // Starting a key twice without a stop counts two hits but adds no time, hence "numberOfHits 2
    // totalTime 0" below: hits are counted at the start, time at the stop.
    profiler->startForKey(*"layout"_s);
    profiler->startForKey(*"draw"_s);
    {
        LogCapture log;
        profiler->report();
        EXPECT_EQ(log.lines, (std::vector<std::string> {
                                 " ",
                                 "SRProfiler Report:",
                                 "layout: numberOfHits 2 totalTime 0",
                                 "draw: numberOfHits 1 totalTime 0",
                             }));
    }
    profiler->reset();
    LogCapture log;
    profiler->report();
    EXPECT_EQ(log.lines, (std::vector<std::string> {" ", "SRProfiler Report:"}));
}

} // namespace
