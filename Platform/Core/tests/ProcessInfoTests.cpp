/*
 * Checks how ProcessInfo places paths under a configurable root, what it reports about the running
 * process and the form of its unique strings. The root prefix and the environment belong to the
 * whole process, so a test that changes them also has to undo the change for those that follow.
 */
#include "Platform/Core/Processes/ProcessInfo.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <regex>
#include <unistd.h>

TEST(ProcessInfo, PathsUnderTheRootPrefix)
{
    auto previous = ProcessInfo::rootPrefix();
    struct Case {
        const char* prefix;
        const char* path;
        const char* expected;
    };
    // Only absolute paths move under the prefix. An empty prefix or "/" changes nothing, and
    // trailing slashes are dropped, so "/srv/root//" and "/etc/hosts" join with a single slash.
    const Case cases[] = {
        {"", "/Library/Bundles", "/Library/Bundles"},
        {"/", "/etc/hosts", "/etc/hosts"},
        {"/srv/root", "/Library/Bundles", "/srv/root/Library/Bundles"},
        {"/srv/root//", "/etc/hosts", "/srv/root/etc/hosts"},
        {"/srv/root", "relative/path", "relative/path"},
    };
    for (const auto& testCase : cases) {
        ProcessInfo::setRootPrefix(*String::withUTF8(testCase.prefix));
        EXPECT_EQ(ProcessInfo::pathUnderRoot(*String::withUTF8(testCase.path))->utf8(), testCase.expected)
            << "prefix '" << testCase.prefix << "'";
    }
    ProcessInfo::setRootPrefix(*previous);
}

TEST(ProcessInfo, DescribesTheRunningProcess)
{
    auto& info = ProcessInfo::processInfo();
    EXPECT_EQ(info.processIdentifier(), getpid());
    ASSERT_GE(info.arguments()->count(), 1u);
    // Tied to the name of the test binary; renaming the binary breaks this check.
    EXPECT_EQ(info.processName()->utf8(), "PlatformCoreTests");
    EXPECT_GT(info.hostName()->length(), 0u);

    // The value contains an equals sign itself, so an entry must be split at its first one:
    // "PROCESS_INFO_TEST=a=b" gives "a=b".
    setenv("PROCESS_INFO_TEST", "a=b", 1);
    auto environment = info.environment();
    auto* value = as<String>(environment->objectForKey("PROCESS_INFO_TEST"));
    ASSERT_TRUE(value);
    EXPECT_EQ(value->utf8(), "a=b");
    unsetenv("PROCESS_INFO_TEST");
}

TEST(ProcessInfo, GloballyUniqueStringsAreRandomUUIDs)
{
    auto& info = ProcessInfo::processInfo();
    // The fixed 4 is the version digit of a random UUID, and 8, 9, A or B carries the variant
    // bits.
    std::regex form("[0-9A-F]{8}-[0-9A-F]{4}-4[0-9A-F]{3}-[89AB][0-9A-F]{3}-[0-9A-F]{12}");
    auto first = info.globallyUniqueString()->utf8();
    auto second = info.globallyUniqueString()->utf8();
    EXPECT_TRUE(std::regex_match(first, form)) << first;
    EXPECT_NE(first, second);
}
