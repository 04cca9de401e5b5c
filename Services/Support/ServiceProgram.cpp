/*
 * Takes a server program from its command line to a running main loop and on to its exit status.
 * runServiceProgram loads the settings, parses option pairs, creates the folder and makes the root
 * object, then hands over to serveRootObject; programs that parse with parsedEngineServerArguments
 * call serveRootObject themselves. That function listens, announces the bound port and runs the
 * loop until it is stopped, for which SIGTERM and SIGINT write to a pipe shared at file scope.
 */
#include "Services/Support/ServiceProgram.h"

#include "Baserik/Defaults/SRUserDefaults.h"
#include "Baserik/RemoteMessaging/SRConnection.h"
#include "Baserik/Sockets/SRSocketSettings.h"
#include "Platform/Core/Defaults/UserDefaults.h"
#include "Platform/Core/Files/FileManager.h"
#include "Platform/Core/Processes/ProcessInfo.h"
#include "Platform/Core/RunLoop/RunLoop.h"
#include "Platform/Core/Runtime/Exception.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <string_view>
#include <vector>

namespace {

// Read end first, write end second. A signal handler may call hardly anything, so it only writes a
// byte here and the run loop does the real work when the read end wakes it.
int stopSignalPipe[2] = {-1, -1};

void onStopSignal(int)
{
    // The result can be ignored: when the pipe is full, unread bytes are already there to wake the
    // loop.
    const char byte = 0;
    [[maybe_unused]] auto written = write(stopSignalPipe[1], &byte, 1);
}

// The options, or nullopt (reported) when the command line holds something else.
std::optional<ServiceOptions> parsedServiceOptions(int argc, char** argv, const char* name, int defaultPort,
    std::map<std::string, std::string> ownOptions)
{
    ServiceOptions options;
    options.port = defaultPort;
    options.ownOptions = std::move(ownOptions);
    options.folder = ProcessInfo::pathUnderRoot(*String::format("/Library/Services/%s", name))->utf8();
    // Arguments are taken in pairs, option then value: "--folder /x --port 0" is read at index 1
    // and 3. A repeated option keeps its last value.
    for (int index = 1; index < argc; index += 2) {
        const std::string_view option = argv[index];
        if (index + 1 >= argc) {
            std::fprintf(stderr, "%s: %s needs a value\n", name, argv[index]);
            return std::nullopt;
        }
        const std::string value = argv[index + 1];
        if (option == "--folder") {
            options.folder = value;
        } else if (option == "--address") {
            options.address = value;
        } else if (option == "--port-file") {
            options.portFile = value;
        } else if (option == "--port") {
            char* end = nullptr;
            const long port = std::strtol(value.c_str(), &end, 10);
            // Text left after the digits is refused, as in "80x", where end stops at the "x". A
            // number too large for long is clamped by strtol to its limit and so fails the range
            // check.
            if (value.empty() || *end || port < 0 || port > 65535) {
                std::fprintf(stderr, "%s: --port takes a number from 0 to 65535, not \"%s\"\n", name, value.c_str());
                return std::nullopt;
            }
            options.port = static_cast<int>(port);
        } else if (auto own = options.ownOptions.find(std::string(option)); own != options.ownOptions.end()) {
            // Only names that came in with a default are accepted, so the program can look each of
            // them up without checking that it is there.
            own->second = value;
        } else {
            std::fprintf(stderr, "%s: unknown option \"%s\"\n", name, argv[index]);
            return std::nullopt;
        }
    }
    return options;
}

// Written under another name and renamed, so that a reader never sees half a number.
bool writePortFile(const std::string& path, int port)
{
    // The part file lies beside its target, so the rename stays within one file system and
    // replaces the target in one step. The stream is a temporary that closes, and so flushes, at
    // the end of the condition, before the rename.
    const std::string part = path + ".part";
    if (!(std::ofstream(part) << port << '\n'))
        return false;
    return std::rename(part.c_str(), path.c_str()) == 0;
}

// The engine program's arguments, or nullopt (reported) for another command line.
std::optional<EngineServerArguments> engineServerArguments(int argc, char** argv, const char* name, bool takesAllowEditing)
{
    EngineServerArguments arguments;
    std::vector<std::string> positional;
    for (int index = 1; index < argc; ++index) {
        const std::string_view argument = argv[index];
        if (argument == "--address" || argument == "--port-file") {
            if (index + 1 >= argc) {
                std::fprintf(stderr, "%s: %s needs a value\n", name, argv[index]);
                return std::nullopt;
            }
            (argument == "--address" ? arguments.address : arguments.portFile) = argv[++index];
        } else if (argument == "--allow-editing" && takesAllowEditing) {
            arguments.allowEditing = true;
        } else {
            // Whatever is not recognised counts as positional, and its place decides how it is
            // read: in "--x 0 serve" the "--x" is taken for the port and refused below.
            positional.emplace_back(argument);
        }
    }
    // PORT and OPTION are required, CONFIGURATION is not. A wrong count prints nothing here; the
    // caller's usage line is its report.
    if (positional.size() < 2 || positional.size() > 3)
        return std::nullopt;
    char* end = nullptr;
    const long port = std::strtol(positional[0].c_str(), &end, 10);
    if (positional[0].empty() || *end || port < 0 || port > 65535) {
        std::fprintf(stderr, "%s: the port is a number from 0 to 65535, not \"%s\"\n", name, positional[0].c_str());
        return std::nullopt;
    }
    arguments.port = static_cast<int>(port);
    arguments.option = positional[1];
    if (positional.size() == 3)
        arguments.configuration = positional[2];
    return arguments;
}

} // namespace

void stopRunLoopOnSignals()
{
    // Non-blocking matters at both ends: the handler can't hang on a full pipe, and the draining
    // loop below ends once the pipe is empty. Without a pipe no handlers are installed, so the
    // signals keep their previous action.
    if (pipe2(stopSignalPipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    RunLoop::main().addFileDescriptor(stopSignalPipe[0], [] {
        char bytes[16];
        while (read(stopSignalPipe[0], bytes, sizeof bytes) > 0) {
        }
        RunLoop::main().stop();
    });
    struct sigaction action {};
    action.sa_handler = onStopSignal;
    sigemptyset(&action.sa_mask);
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
}

std::optional<EngineServerArguments> parsedEngineServerArguments(int argc, char** argv, const char* name, bool takesAllowEditing)
{
    std::optional<EngineServerArguments> arguments = engineServerArguments(argc, argv, name, takesAllowEditing);
    if (!arguments)
        std::fprintf(stderr, "usage: %s [--address HOST] [--port-file PATH]%s PORT OPTION [CONFIGURATION]\n", name,
            takesAllowEditing ? " [--allow-editing]" : "");
    return arguments;
}

int runServiceProgram(int argc, char** argv, const char* name, int defaultPort, const SRProtocol& protocol,
    const std::function<Ref<Object>(const ServiceOptions&)>& makeRootObject, std::map<std::string, std::string> ownOptions)
{
    ProcessInfo::setArguments(argc, argv);
    SRUserDefaults::userDefaults().populateToUserDefaults();
    auto options = parsedServiceOptions(argc, argv, name, defaultPort, ownOptions);
    if (!options) {
        std::string usage = std::string("usage: ") + name + " [--folder PATH] [--address HOST] [--port N] [--port-file PATH]";
        for (const auto& [option, fallback] : ownOptions)
            usage += " [" + option + " VALUE (default " + fallback + ")]";
        std::fprintf(stderr, "%s\n", usage.c_str());
        return 2;
    }
    std::string error;
    if (!FileManager::defaultManager().createDirectoryAtPath(*String::withUTF8(options->folder), true, &error)) {
        std::fprintf(stderr, "%s: %s\n", name, error.c_str());
        return 1;
    }
    Ref<Object> root;
    // The root object is made before the port is opened, so a service that fails here has never
    // accepted a client.
    try {
        root = makeRootObject(*options);
    } catch (const Exception& exception) {
        std::fprintf(stderr, "%s: %s\n", name, exception.what());
        return 1;
    }
    return serveRootObject(name, std::move(root), protocol, options->address, options->port, options->portFile);
}

int serveRootObject(const char* name, Ref<Object> root, const SRProtocol& protocol, const std::string& address, int port, const std::string& portFile)
{
    // The command line wins over the settings file.
    if (!address.empty())
        UserDefaults::standardUserDefaults().setObjectForKey(String::withUTF8(address).get(), *"SRServerBindAddress"_s);
    // initWithPort takes only the port; the address reaches it through the setting, which must
    // therefore be written first. Reading it back gives the address to print even when none was
    // passed.
    const std::string boundAddress = SRSocketSettings::serverBindAddress()->utf8();
    auto server = SRConnection::initWithPort(port);
    if (!server) {
        std::fprintf(stderr, "%s: cannot listen on %s:%d\n", name, boundAddress.c_str(), port);
        return 1;
    }
    server->setRootObject(root, &protocol);
    // server->port() is the bound port, which differs from the argument when that is 0. The flush
    // is needed because stdout to a pipe or file is buffered, and a waiting parent process would
    // not see the line.
    std::printf("%s listening on %s:%d\n", name, boundAddress.c_str(), server->port());
    std::fflush(stdout);
    if (!portFile.empty() && !writePortFile(portFile, server->port())) {
        std::fprintf(stderr, "%s: cannot write the port to %s\n", name, portFile.c_str());
        return 1;
    }
    stopRunLoopOnSignals();
    RunLoop::main().run();
    return 0;
}
