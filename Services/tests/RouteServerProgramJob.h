#pragma once

// A one-shot job of the route/tile program, started as the rebuild of a tile starts it: port 0,
// the command and the configuration, under the test's root prefix; the job runs and ends.

#include "Mapestra/tests/MapDatabaseTestSupport.h"
#include "Platform/Core/Processes/Task.h"

#include <gtest/gtest.h>

#include <string>

inline Ref<Task> startRouteServerJob(const std::string& command, const String& configPath, const ScratchRoot& root)
{
    auto task = make<Task>();
    task->setLaunchPath(String::withUTF8(ROUTE_SERVER_PROGRAM));
    task->setArguments(Array::withObjects({"0"_s, String::withUTF8(command), Ref<String>(const_cast<String*>(&configPath))}));
    task->setEnvironment(root.rootEnvironment());
    task->setCapturesStandardOutput(true);
    task->setCapturesStandardError(true);
    std::string error;
    EXPECT_TRUE(task->launch(&error)) << error;
    return task;
}
