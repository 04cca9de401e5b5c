// The command line of the service programs.

#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Processes/Task.h"
#include "Platform/Core/Values/Data.h"
#include "Platform/Core/Values/String.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// Copies by length, as the bytes need not end in a zero. Nil gives an empty text, so a program
// that wrote nothing fails the search for its message instead of crashing the test.
std::string errorText(const Ref<Data>& data)
{
    return data ? std::string(reinterpret_cast<const char*>(data->bytes()), data->length()) : std::string();
}

} // namespace

TEST(ServicePrograms, AWrongCommandLineIsRefused)
{
    for (const char* program : {TICKET_SERVICE_PROGRAM, BLOB_SERVICE_PROGRAM}) {
        // A port above 65535, a port that is no number, an option without its value and an unknown
        // option.
        const std::vector<std::vector<std::string>> commandLines = {
            {"--port", "70000"}, {"--port", "twelve"}, {"--port"}, {"--colour", "blue"}};
        for (const auto& commandLine : commandLines) {
            auto arguments = MutableArray::array();
            for (const auto& argument : commandLine)
                arguments->addObject(String::withUTF8(argument).get());
            Ref<Data> error;
            // The result 2 stands for a command line that could not be read, and it comes with the
            // usage text; the refused multicast value further down gives 1 and a message of its
            // own.
            EXPECT_EQ(Task::run(*String::withUTF8(program), arguments.get(), nullptr, nullptr, &error), 2) << program << " " << commandLine[0];
            EXPECT_NE(errorText(error).find("usage:"), std::string::npos);
        }
    }
    const auto folder = std::filesystem::temp_directory_path() / ("TicketServiceArguments-" + std::to_string(getpid()));
    Ref<Data> error;
    // The group address lacks the ":port" part that TicketMulticastTests passes. The other options
    // are well formed, so the refusal can come from this value alone, and the folder lies in the
    // temporary directory under a name of this process.
    auto arguments = Array::withObjects({"--multicast"_s, "224.1.2.3"_s, "--port"_s, "0"_s, "--folder"_s, String::withUTF8(folder.string())});
    EXPECT_EQ(Task::run(*String::withUTF8(TICKET_SERVICE_PROGRAM), arguments.get(), nullptr, nullptr, &error), 1);
    EXPECT_NE(errorText(error).find("--multicast takes"), std::string::npos) << errorText(error);
    std::filesystem::remove_all(folder);
}

TEST(ServicePrograms, TheMapEnginesProgramsRefuseAWrongCommandLine)
{
    // One run of a program: its arguments and the usage text that its error output must contain.
    // The failure message prints the first argument, so a command line here must not be empty.
    struct Case {
        const char* program;
        std::vector<std::string> commandLine;
        const char* usage;
    };
    // PORT and OPTION are required and CONFIGURATION may follow. So "0" alone is too short, and "0
    // serve a.conf extra" is one argument too long.
    const char* mapServerUsage = "usage: MapServer [--address HOST] [--port-file PATH] [--allow-editing] PORT OPTION [CONFIGURATION]";
    // The three programs read their command lines alike; only the map and locate servers change
    // data, so only they take --allow-editing.
    const Case cases[] = {
        {MAP_SERVER_PROGRAM, {"70000", "serve"}, mapServerUsage},
        {MAP_SERVER_PROGRAM, {"twelve", "serve"}, mapServerUsage},
        {MAP_SERVER_PROGRAM, {"--address"}, mapServerUsage},
        {MAP_SERVER_PROGRAM, {"0"}, mapServerUsage},
        {MAP_SERVER_PROGRAM, {"0", "serve", "a.conf", "extra"}, mapServerUsage},
        {LOCATE_SERVER_PROGRAM, {"--port-file"}, "usage: LocateServer [--address HOST] [--port-file PATH] [--allow-editing] PORT OPTION"},
        {ROUTE_SERVER_PROGRAM, {"--allow-editing", "0", "serve"}, "usage: RouteServer [--address HOST] [--port-file PATH] PORT OPTION [CONFIGURATION]"},
    };
    // The usage text is compared per program, so an error output that names another program's
    // options fails although the result is 2.
    for (const Case& each : cases) {
        auto arguments = MutableArray::array();
        for (const auto& argument : each.commandLine)
            arguments->addObject(String::withUTF8(argument).get());
        Ref<Data> error;
        EXPECT_EQ(Task::run(*String::withUTF8(each.program), arguments.get(), nullptr, nullptr, &error), 2) << each.program << " " << each.commandLine[0];
        EXPECT_NE(errorText(error).find(each.usage), std::string::npos) << errorText(error);
    }
}
