/*
 * Checks the mapping between key codes and key names in both directions, and the posting of key
 * events with Control held down. The name tests go from code to name, from name to code, and then
 * round the loop for the codes 0 to 126. The event tests install a recording poster, compare what
 * arrives in it, and take it out again, so that the last test meets the state without a poster and
 * finds one log line instead.
 */
#include "Baserik/Strings/KeyCodes.h"

#include "LogCapture.h"

#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

namespace {

TEST(KeyCodes, NamesKeyCodes)
{
    struct Case {
        uint16_t keyCode;
        const char* name;
    } cases[] = {
        {0, "a"}, {9, "v"}, {10, "Unknown key"}, {11, "b"}, {18, "1"}, {22, "6"}, {23, "5"}, {36, "RETURN"},
        {42, "\\"}, {43, "comma"}, {49, "SPACE"}, {51, "DELETE"}, {52, "ENTER"}, {53, "ESCAPE"}, {54, "Unknown key"},
        {65, "."}, {71, "CLEAR"}, {76, "ENTER"}, {82, "0"}, {90, "Unknown key"}, {92, "9"}, {96, "F5"}, {111, "F12"},
        {117, "DELETE"}, {122, "F1"}, {126, "UP"}, {127, "Unknown key"}, {200, "Unknown key"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(keyStringFormKeyCode(c.keyCode)->utf8(), c.name) << c.keyCode;
}

TEST(KeyCodes, FindsTheLowestCodeOfAName)
{
    struct Case {
        const char* name;
        uint16_t keyCode;
    } cases[] = {
        {"a", 0}, {"1", 18}, {"ENTER", 52}, {"DELETE", 51}, {"/", 44}, {"=", 24}, {"UP", 126}, {"F15", 113},
        {"no such key", 0}, {"Unknown key", 0}, {"", 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(keyCodeFormKeyString(*String::withUTF8(c.name)), c.keyCode) << c.name;

    // The loop compares names, not codes, because several codes can share a name: 76 gives
    // "ENTER", "ENTER" gives 52, and 52 gives "ENTER" again. "Unknown key" is left out because it
    // maps to 0, whose name is "a".
    for (uint16_t keyCode = 0; keyCode < 127; ++keyCode) {
        Ref<String> name = keyStringFormKeyCode(keyCode);
        if (name->utf8() != "Unknown key") {
            EXPECT_TRUE(keyStringFormKeyCode(keyCodeFormKeyString(*name))->isEqual(name.get())) << keyCode;
        }
    }
}

TEST(KeyCodes, PostsControlKeyEventsThroughTheInstalledPoster)
{
    using Event = std::tuple<uint16_t, bool, uint64_t>;
    std::vector<Event> posted;
    setKeyEventPoster([&](uint16_t keyCode, bool keyDown, uint64_t flags) { posted.emplace_back(keyCode, keyDown, flags); });

    handleKeyEventWithControlPressed(12, true);
    EXPECT_EQ(posted, (std::vector<Event> {{12, true, 0x40000}}));
    posted.clear();
    handleKeyEventWithControlPressed(12, false);
    // Letting the key go posts two events in this order: key 12 up with the flag still set, then
    // key 56 up with no flags.
    EXPECT_EQ(posted, (std::vector<Event> {{12, false, 0x40000}, {56, false, 0}}));
    // The poster holds a reference to the local vector, so it must go before the test returns.
    setKeyEventPoster(nullptr);
}

TEST(KeyCodes, LogsWithoutAnEventStream)
{
    LogCapture log;
    handleKeyEventWithControlPressed(12, true);
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_TRUE(log.lines[0].starts_with("no keyboard event stream")) << log.lines[0];
}

} // namespace
