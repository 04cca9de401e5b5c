/*
 * Checks that the main-thread guards return on the test's own thread and end the process on
 * another.
 */
#include "Platform/Core/Threads/MainThread.h"

#include <gtest/gtest.h>

#include <thread>

TEST(MainThreadDeathTest, MainThreadOnlyCallsStopTheProcessOnAnotherThread)
{
    // This style runs the test binary afresh for the child process.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    requireMainThread("OVDisplayGroup::fetch");
    EXPECT_DEATH(std::thread([] { requireMainThread("OVDisplayGroup::fetch"); }).join(), "OVDisplayGroup::fetch is main thread only");
#ifdef NDEBUG
    // Release builds do not check.
    std::thread([] { assertMainThread(); }).join();
#else
    EXPECT_DEATH(std::thread([] { assertMainThread(); }).join(), "is main thread only");
#endif
}
