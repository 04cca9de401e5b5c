/*
 * Captures what SRLog writes and checks that arguments are filled in, one line per call.
 */
#include "LogCapture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(SRLog, FormatsOneLineIntoTheSink)
{
    LogCapture log;
    SRLog("%@ has %d items", "cart"_s, 3);
    SRLog("plain");
    EXPECT_EQ(log.lines, (std::vector<std::string> {"cart has 3 items", "plain"}));
}

} // namespace
