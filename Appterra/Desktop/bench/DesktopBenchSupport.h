#pragma once

// What the kit's benchmarks share: an offscreen application whose log lines go nowhere.

#include "Baserik/Logging/SRLogSink.h"
#include "Platform/Core/Values/String.h"
#include "Platform/Gui/Application/Application.h"

#include <benchmark/benchmark.h>

#include <cstdlib>

inline void ensureOffscreenApplication()
{
    static const bool made = [] {
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        Application::sharedApplication();
        setLogSink([](const String&) {});
        return true;
    }();
    benchmark::DoNotOptimize(made);
}
