#include "Platform/Core/Processes/Task.h"

#include "Platform/Core/Files/FileManager.h"
#include "Platform/Core/Runtime/Exception.h"

#include <gtest/gtest.h>

#include <string>

namespace {

Ref<Array> strings(std::initializer_list<const char*> texts)
{
    Array::Elements elements;
    for (const char* text : texts)
        elements.push_back(String::withUTF8(text));
    return Array::withElements(std::move(elements));
}

std::string textOf(const Ref<Data>& data)
{
    return data ? std::string(data->view()) : "<nil>";
}

} // namespace

TEST(Task, StatusAndCapturedOutputOfShellCommands)
{
    struct Case {
        const char* script;
        int status;
        const char* output;
        const char* error;
    };
    const Case cases[] = {
        {"exit 3", 3, "", ""},
        {"echo out; echo err >&2", 0, "out\n", "err\n"},
        {"kill -TERM $$", 128 + 15, "", ""},
    };
    for (const auto& testCase : cases) {
        Ref<Data> output;
        Ref<Data> error;
        int status = Task::run(*"/bin/sh"_s, strings({"-c", testCase.script}).get(), nullptr, &output, &error);
        EXPECT_EQ(status, testCase.status) << testCase.script;
        EXPECT_EQ(textOf(output), testCase.output) << testCase.script;
        EXPECT_EQ(textOf(error), testCase.error) << testCase.script;
    }
}

TEST(Task, ArgumentsReachTheProgramWithoutAShell)
{
    Ref<Data> output;
    int status = Task::run(*"/usr/bin/printf"_s, strings({"%s|", "a b", "$HOME", "*", "'q'"}).get(), nullptr, &output, nullptr);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(textOf(output), "a b|$HOME|*|'q'|");
}

TEST(Task, LargeInputIsFedWhileOutputIsCollected)
{
    // Far more than a pipe holds, so writing all input before reading output would deadlock.
    std::string input;
    for (int line = 0; input.size() < 4 * 1024 * 1024; ++line)
        input += "line " + std::to_string(line) + "\n";
    Ref<Data> output;
    int status = Task::run(*"/bin/cat"_s, nullptr, Data::withString(input).get(), &output, nullptr);
    EXPECT_EQ(status, 0);
    ASSERT_TRUE(output);
    EXPECT_EQ(output->length(), input.size());
    EXPECT_TRUE(output->view() == input);
}

TEST(Task, ChildThatIgnoresItsInputEndsNormally)
{
    std::string input(1024 * 1024, 'x');
    EXPECT_EQ(Task::run(*"/bin/true"_s, nullptr, Data::withString(input).get(), nullptr, nullptr), 0);
}

TEST(Task, MissingProgramIsALaunchFailureWithAReason)
{
    Ref<Data> error;
    EXPECT_EQ(Task::run(*"/no/such/program"_s, nullptr, nullptr, nullptr, &error), -1);
    EXPECT_NE(textOf(error).find("/no/such/program"), std::string::npos) << textOf(error);

    auto task = make<Task>();
    task->setLaunchPath("/no/such/program"_s);
    std::string reason;
    EXPECT_FALSE(task->launch(&reason));
    EXPECT_NE(reason.find("No such file or directory"), std::string::npos) << reason;
    EXPECT_FALSE(task->isRunning());
    EXPECT_THROW(task->terminationStatus(), InternalInconsistencyException);
}

TEST(Task, EnvironmentAndCurrentDirectoryAreThoseGiven)
{
    auto& files = FileManager::defaultManager();
    auto directory = files.createPrivateTemporaryDirectory();
    ASSERT_TRUE(directory);

    auto task = make<Task>();
    task->setLaunchPath("/bin/sh"_s);
    task->setArguments(strings({"-c", "echo \"$GREETING\"; pwd"}));
    task->setEnvironment(Dictionary::withEntries({{"GREETING"_s, "hello"_s}}));
    task->setCurrentDirectoryPath(directory);
    task->setCapturesStandardOutput(true);
    std::string reason;
    ASSERT_TRUE(task->launch(&reason)) << reason;
    task->waitUntilExit();
    EXPECT_EQ(task->terminationStatus(), 0);
    EXPECT_EQ(textOf(task->standardOutputData()), "hello\n" + directory->utf8() + "\n");
    EXPECT_FALSE(task->standardErrorData()) << "standard error was not captured";

    auto elsewhere = make<Task>();
    elsewhere->setLaunchPath("/bin/true"_s);
    elsewhere->setCurrentDirectoryPath(directory->stringByAppendingPathComponent(*"missing"_s));
    EXPECT_FALSE(elsewhere->launch(&reason));
    EXPECT_NE(reason.find("no such directory"), std::string::npos) << reason;
    files.removeItemAtPath(*directory);
}

TEST(Task, TerminateEndsARunningChild)
{
    auto task = make<Task>();
    task->setLaunchPath("/bin/sleep"_s);
    task->setArguments(strings({"60"}));
    ASSERT_TRUE(task->launch());
    EXPECT_GT(task->processIdentifier(), 0);
    EXPECT_TRUE(task->isRunning());
    EXPECT_THROW(task->terminationStatus(), InternalInconsistencyException);
    EXPECT_THROW(task->launch(), InternalInconsistencyException);

    task->terminate();
    task->waitUntilExit();
    EXPECT_FALSE(task->isRunning());
    EXPECT_EQ(task->terminationStatus(), 128 + 15);
}

// The background sleep holds the captured output open: the task finishes only once it is gone too.
TEST(Task, KillingTheProcessGroupEndsTheProgramsTheChildStarted)
{
    auto task = make<Task>();
    task->setLaunchPath("/bin/sh"_s);
    task->setArguments(strings({"-c", "sleep 60 & wait"}));
    task->setCapturesStandardOutput(true);
    task->setStartsProcessGroup(true);
    ASSERT_TRUE(task->launch());
    EXPECT_FALSE(task->waitUntilExitWithin(0.2));
    EXPECT_TRUE(task->isRunning());

    task->killProcessGroup();
    EXPECT_TRUE(task->waitUntilExitWithin(30)) << "the background sleep still holds the output";
    EXPECT_EQ(task->terminationStatus(), 128 + 9);
}
