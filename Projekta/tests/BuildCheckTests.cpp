// The build check: a new tool project whose makefiles GNU make builds with GNUstep's make files,
// and builds again after an edit. make runs as an argument vector in the project folder, with a
// time limit; its output goes to the test log.

#include "Projekta/Projects/ProjectMaker.h"
#include "Projekta/tests/ProjektaTestSupport.h"

#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Processes/Task.h"
#include "Platform/Core/Values/Data.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <thread>

namespace {

// The defaults describe a run that never started or ran out of time: both leave finished false,
// status -1 and the output empty.
struct ProgramRun {
    bool finished = false;
    int status = -1;
    std::string output;
};

// The program found on the PATH; empty when there is none.
std::string programOnPath(const char* name)
{
    // Without a PATH the two usual system folders are searched.
    const char* path = std::getenv("PATH");
    std::string folders = path ? path : "/usr/bin:/bin";
    // The comparison includes the size so that an empty entry after a trailing colon is still
    // visited; an empty entry gives a bare name, looked up in the current folder.
    for (size_t start = 0; start <= folders.size();) {
        size_t end = folders.find(':', start);
        // For the last entry end is npos and the count becomes huge, which substr cuts to the rest
        // of the string.
        std::filesystem::path candidate = std::filesystem::path(folders.substr(start, end - start)) / name;
        if (::access(candidate.c_str(), X_OK) == 0)
            return candidate.string();
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    return {};
}

ProgramRun runProgram(const std::string& program, std::initializer_list<const char*> arguments, const std::filesystem::path& folder, double seconds)
{
    auto list = MutableArray::array();
    for (const char* argument : arguments)
        list->addObject(String::withUTF8(argument).get());
    auto task = make<Task>();
    task->setLaunchPath(String::withUTF8(program));
    task->setArguments(list);
    task->setCurrentDirectoryPath(String::withUTF8(folder.string()));
    task->setCapturesStandardOutput(true);
    task->setCapturesStandardError(true);
    // make starts compilers of its own. With a group of their own they can be ended together with
    // it when the time is up.
    task->setStartsProcessGroup(true);
    ProgramRun run;
    if (!task->launch())
        return run;
    run.finished = task->waitUntilExitWithin(seconds);
    if (!run.finished) {
        task->killProcessGroup();
        // The wait after the kill lets the ended process be collected before the task is given up.
        task->waitUntilExit();
        return run;
    }
    run.status = task->terminationStatus();
    // Standard output comes first and errors follow, not interleaved. missingBuildTools depends on
    // this order when it takes the first line as the answer.
    for (const auto& data : {task->standardOutputData(), task->standardErrorData()})
        if (data)
            run.output.append(reinterpret_cast<const char*>(data->bytes()), data->length());
    return run;
}

// Why the build check cannot run here; empty when GNUstep's make files, make and the Objective-C
// compiler are installed.
std::string missingBuildTools()
{
    // Each check returns at the first thing missing, since the later ones build on it:
    // gnustep-config must exist before it can be asked for the folder.
    if (programOnPath("make").empty())
        return "GNU make is not installed";
    std::string config = programOnPath("gnustep-config");
    if (config.empty())
        return "gnustep-config is not installed (package gnustep-make)";
    ProgramRun makefiles = runProgram(config, {"--variable=GNUSTEP_MAKEFILES"}, "/", 20);
    // The answer ends in a line break, which would otherwise become part of the path.
    std::string folder = makefiles.output.substr(0, makefiles.output.find('\n'));
    if (!makefiles.finished || makefiles.status != 0 || !std::filesystem::exists(std::filesystem::path(folder) / "common.make"))
        return "GNUstep's make files are not installed (package gnustep-make)";
    // gcc prints the full path of a helper program it finds and just the bare name of one it does
    // not, so the existence check below tells the two apart.
    ProgramRun compiler = runProgram(programOnPath("gcc"), {"-print-prog-name=cc1obj"}, "/", 20);
    std::string cc1obj = compiler.output.substr(0, compiler.output.find('\n'));
    if (!std::filesystem::exists(cc1obj))
        return "the Objective-C compiler is not installed (package gobjc)";
    if (!std::filesystem::exists("/usr/include/GNUstep/Foundation/Foundation.h"))
        return "GNUstep's Foundation headers are not installed (package libgnustep-base-dev)";
    return {};
}

// In seconds, for each run of make separately.
constexpr double MakeTimeLimit = 120;

} // namespace

TEST(ProjectBuildCheck, ANewToolIsBuiltByMakeAndRebuiltAfterAnEdit)
{
    // A machine without the tools reports the test as skipped, not failed.
    if (std::string missing = missingBuildTools(); !missing.empty())
        GTEST_SKIP() << "The build check is skipped: " << missing;
    TemporaryHome home;
    TemporaryProjectFolder folder;
    auto project = make<ProjectMaker>();
    project->setPath(*folder.text("Hello"));
    // The project folder and its main.m must exist before the makefile is written and make is run
    // there.
    ASSERT_TRUE(project->createProjectOfType(&*"Tool"_s));
    ASSERT_TRUE(project->writeMakefile());
    const auto projectFolder = folder.path / "Hello";
    ASSERT_TRUE(folder.exists("Hello/GNUmakefile"));

    const std::string make = programOnPath("make");
    ProgramRun first = runProgram(make, {"-s"}, projectFolder, MakeTimeLimit);
    // Printed before the assertions, so that the log holds make's output even when the build
    // fails.
    std::printf("%s", first.output.c_str());
    // Checked before the status, since a run cut off by the limit would otherwise show only as
    // status -1.
    ASSERT_TRUE(first.finished) << "make took longer than " << MakeTimeLimit << " s";
    ASSERT_EQ(first.status, 0) << first.output;
    const auto tool = projectFolder / "obj/Hello";
    ASSERT_TRUE(std::filesystem::exists(tool)) << first.output;
    ProgramRun greeting = runProgram(tool.string(), {}, projectFolder, 20);
    EXPECT_EQ(greeting.status, 0);
    EXPECT_EQ(greeting.output, "Hello from Hello\n");

    // An edit of the main file, a second later than the build, is built again.
    std::this_thread::sleep_for(std::chrono::milliseconds(1100));
    std::string source = folder.contents("Hello/main.m");
    // The 10 is the length of "Hello from"; the project's name after it stays, which gives "Edited
    // in Hello". If the text were absent, find would give npos and replace would throw, failing
    // the test.
    source.replace(source.find("Hello from"), 10, "Edited in");
    folder.write("Hello/main.m", source);
    // make compares file times, so main.m must be newer than what the first build made from it.
    // The pause of over a second ensures this even where times are kept in whole seconds.
    ProgramRun second = runProgram(make, {"-s"}, projectFolder, MakeTimeLimit);
    std::printf("%s", second.output.c_str());
    ASSERT_TRUE(second.finished);
    ASSERT_EQ(second.status, 0) << second.output;
    // The changed greeting proves that the tool was compiled and linked again; a status of 0 alone
    // would also come from a make that found nothing to do.
    EXPECT_EQ(runProgram(tool.string(), {}, projectFolder, 20).output, "Edited in Hello\n");
}
