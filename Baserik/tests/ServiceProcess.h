#pragma once

// A server program (a service program of Services, or one given its own command line) started for
// one test or benchmark as a child process, on 127.0.0.1 and a free port, over a fresh folder of
// its own; ended (and its folder removed) with it. Why it did not start goes to standard error.

#include "Baserik/RemoteMessaging/SRConnection.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Processes/Task.h"
#include "Platform/Core/Values/String.h"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

// A TCP port that nothing listens on: bound and closed again.
inline int unusedTCPPort()
{
    auto probe = SRConnection::initWithPort(0);
    return probe ? probe->port() : 0;
}

// A UDP port free on this host at the moment.
inline int freeDatagramPort()
{
    const int probe = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof address);
    socklen_t length = sizeof address;
    getsockname(probe, reinterpret_cast<sockaddr*>(&address), &length);
    close(probe);
    return ntohs(address.sin_port);
}

class ServiceProcess {
public:
    // The command line of a program other than the service programs, given the port to listen on
    // (0: a free one), the file to write the bound port to and the process's folder.
    using Arguments = std::function<std::vector<std::string>(int port, const std::string& portFile, const std::string& folder)>;

    // port 0: a free port. The folder is kept across restarts of the same object.
    explicit ServiceProcess(const char* program, std::vector<std::string> ownArguments = {}, int port = 0)
        : ServiceProcess(program, serviceArguments(std::move(ownArguments)), port)
    {
    }
    ServiceProcess(const char* program, Arguments arguments, int port = 0) : program_(program), arguments_(std::move(arguments)), port_(port)
    {
        static int started = 0;
        folder_ = std::filesystem::temp_directory_path()
            / ("ServiceTest-" + std::to_string(getpid()) + "-" + std::to_string(++started));
        std::filesystem::remove_all(folder_);
        std::filesystem::create_directories(folder_);
        start();
    }
    ~ServiceProcess()
    {
        stop();
        std::filesystem::remove_all(folder_);
    }
    ServiceProcess(const ServiceProcess&) = delete;
    ServiceProcess& operator=(const ServiceProcess&) = delete;

    // The bound port; 0 when the program did not start within thirty seconds (a loaded machine
    // starts a sanitized service slowly).
    int port() const { return port_; }
    const std::filesystem::path& folder() const { return folder_; }
    // The running program's process id; 0 when it does not run.
    int processIdentifier() const { return task_ && task_->isRunning() ? task_->processIdentifier() : 0; }

    void stop()
    {
        if (!task_)
            return;
        if (task_->isRunning())
            task_->terminate();
        task_->waitUntilExit();
        task_ = nullptr;
    }

    // Ends the program at once (SIGKILL), as a crash would.
    void kill()
    {
        if (task_)
            task_->killProcessGroup();
    }

    // Starts the program again on the port it had, over the same folder.
    void restart()
    {
        stop();
        start();
    }

private:
    void start()
    {
        const auto portFile = folder_ / "port";
        std::filesystem::remove(portFile);
        task_ = make<Task>();
        task_->setLaunchPath(String::withUTF8(program_));
        auto arguments = MutableArray::array();
        for (const auto& argument : arguments_(port_, portFile.string(), folder_.string()))
            arguments->addObject(String::withUTF8(argument).get());
        task_->setArguments(arguments);
        task_->setCapturesStandardOutput(true);
        std::string error;
        if (!task_->launch(&error)) {
            std::fprintf(stderr, "cannot start %s: %s\n", program_.c_str(), error.c_str());
            port_ = 0;
            return;
        }
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (std::chrono::steady_clock::now() < deadline && task_->isRunning()) {
            int port = 0;
            if (std::ifstream(portFile) >> port) {
                port_ = port;
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        std::fprintf(stderr, "%s did not report its port within thirty seconds\n", program_.c_str());
        port_ = 0;
    }

    // The options of the service programs (Services/Support/ServiceProgram.h), then their own.
    static Arguments serviceArguments(std::vector<std::string> ownArguments)
    {
        return [ownArguments](int port, const std::string& portFile, const std::string& folder) {
            std::vector<std::string> arguments {"--folder", folder + "/service", "--address", "127.0.0.1", "--port", std::to_string(port), "--port-file", portFile};
            arguments.insert(arguments.end(), ownArguments.begin(), ownArguments.end());
            return arguments;
        };
    }

    std::string program_;
    Arguments arguments_;
    int port_;
    std::filesystem::path folder_;
    Ref<Task> task_;
};
