/*
 * Checks the indented log that SRDebugger writes for nested passes. Beginning a pass logs its
 * remark, deepens the indentation and returns a key; ending it takes that key, so a caller must
 * keep it. The captured lines are compared whole, spaces included.
 */
#include "Baserik/Logging/SRDebugger.h"
#include "LogCapture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(SRDebugger, NestedPassesIndentTheirLinesTwoSpacesPerLevel)
{
    auto debugger = make<SRDebugger>();
    LogCapture log;
    Ref<String> outer = debugger->beginLoopWithRemark(*"saving"_s);
    debugger->log(*"validating"_s);
    Ref<String> inner = debugger->beginLoopWithRemark(*"object 7"_s);
    debugger->log(*"checking rules"_s);
    // The closing remark is written at the inner level, before the indentation goes back.
    debugger->endLoop(*inner, "valid"_s.get());
    debugger->log(*"writing"_s);
    debugger->endLoop(*outer);
    debugger->log(*"done"_s);

    EXPECT_EQ(log.lines, (std::vector<std::string> {
                             ">>> saving >>>",
                             "  validating",
                             "  >>> object 7 >>>",
                             "    checking rules",
                             "    valid",
                             "  <<< object 7 <<<",
                             "  writing",
                             "<<< saving <<<",
                             "done",
                         }));
}

TEST(SRDebugger, PassesMayEndOutOfOrderAndUnknownKeysAreIgnored)
{
    auto debugger = make<SRDebugger>();
    Ref<String> first = debugger->beginLoopWithRemark(*"first"_s);
    Ref<String> second = debugger->beginLoopWithRemark(*"second"_s);
    EXPECT_FALSE(first->isEqual(second.get()));

    // Capturing starts after both passes have begun, so their opening lines are not among the
    // expected ones.
    LogCapture log;
    debugger->endLoop(*first, "closing"_s.get());
    // A key counts once. Ending it again neither logs nor lowers the level, which is why "inside
    // second" still has two spaces.
    debugger->endLoop(*first);
    debugger->endLoop(*"never begun"_s, "ignored"_s.get());
    debugger->log(*"inside second"_s);
    debugger->endLoop(*second);

    EXPECT_EQ(log.lines, (std::vector<std::string> {
                             "    closing",
                             "  <<< first <<<",
                             "  inside second",
                             "<<< second <<<",
                         }));
}

} // namespace
