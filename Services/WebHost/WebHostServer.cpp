/*
 * Runs the web host as a process: it reads the options and configuration, binds the port, starts
 * the WebHost and serves until a signal or the idle check stops the run loop. The HTTP library's
 * workers parse requests and write answers, while the WebHost itself is called on the main thread
 * alone. A PendingRequest carries each accepted request across and its answer back, with the
 * worker waiting on it under a time limit. Shutdown keeps the run loop turning until the listener
 * has ended, and stops the host last.
 */
#include "Services/WebHost/WebHostServer.h"

#include "Baserik/Logging/SRLog.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/PropertyLists/PropertyList.h"
#include "Platform/Core/RunLoop/RunLoop.h"
#include "Platform/Core/RunLoop/Timer.h"
#include "Platform/Core/Values/String.h"
#include "Services/Support/ServiceProgram.h"
#include "Services/WebHost/WebHost.h"

#include <httplib.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <fstream>
#include <memory>
#include <mutex>
#include <optional>
#include <sstream>
#include <thread>

namespace {

// Used twice: as the number of workers and as the limit of requests waiting for the main thread.
constexpr int maximumQueuedRequests = 256;
constexpr auto answerTimeLimit = std::chrono::seconds(30);
constexpr double idleCheckInterval = 10;
// Requests one connection carries before the host closes it.
constexpr size_t keptAliveRequests = 100;
constexpr size_t defaultMaximumUploadSize = 64 * 1024 * 1024;

struct WebHostOptions {
    std::string configuration;
    std::string address = "127.0.0.1";
    int port = 0;
    std::string portFile;
    // The configuration and the connection file are removed once read.
    bool removeConfiguration = false;
};

// Gives nothing for an unknown option, a missing value, a bad port or an absent "--config", and
// the caller then prints the usage. "--remove-config" is tested first because it takes no value;
// the others consume the next argument.
std::optional<WebHostOptions> parsedOptions(int argc, char** argv)
{
    WebHostOptions options;
    for (int index = 1; index < argc; ++index) {
        std::string option = argv[index];
        if (option == "--remove-config") {
            options.removeConfiguration = true;
            continue;
        }
        if (index + 1 >= argc)
            return std::nullopt;
        std::string value = argv[++index];
        if (option == "--config")
            options.configuration = value;
        else if (option == "--address")
            options.address = value;
        else if (option == "--port-file")
            options.portFile = value;
        else if (option == "--port") {
            // std::stoi throws both for text that is no number and for one too large for an int.
            try {
                options.port = std::stoi(value);
            } catch (const std::exception&) {
                return std::nullopt;
            }
            if (options.port < 0 || options.port > 65535)
                return std::nullopt;
        } else
            return std::nullopt;
    }
    if (options.configuration.empty())
        return std::nullopt;
    return options;
}

// One request on its way to the web thread and its answer on the way back.
struct PendingRequest {
    WebHostRequest request;
    WebHostResponse response;
    // Guards response and done. The request is filled in before the main thread gets it and needs
    // no lock.
    std::mutex mutex;
    std::condition_variable answered;
    bool done = false;
    // Set by the worker when it gives up. Atomic because the main thread reads it without taking
    // the mutex.
    std::atomic<bool> abandoned {false};
};

WebHostRequest parsedRequest(const httplib::Request& request)
{
    WebHostRequest parsed;
    parsed.method = request.method;
    parsed.path = request.path;
    parsed.remoteAddress = request.remote_addr;
    // Query and urlencoded fields (httplib reads both into params), then multipart fields.
    for (const auto& [name, value] : request.params)
        parsed.fields[name] = value;
    // Coming after the parameters, a multipart text field replaces a query parameter of the same
    // name. A part with an empty file name, such as a file input left blank, lands among the text
    // fields.
    for (const auto& [name, file] : request.files) {
        if (file.filename.empty())
            parsed.fields[name] = file.content;
        else
            parsed.files[name] = {file.filename, file.content_type, file.content};
    }
    parsed.cookies = parsedCookies(request.get_header_value("Cookie"));
    return parsed;
}

void writeAnswer(const WebHostResponse& answer, httplib::Response& response)
{
    response.status = answer.status;
    // The library's headers are a multimap, so several Set-Cookie entries are all sent.
    for (const auto& [name, value] : answer.headers)
        response.headers.emplace(name, value);
    response.set_header("Referrer-Policy", "no-referrer");
    response.set_header("Cache-Control", "no-store");
    response.set_header("X-Content-Type-Options", "nosniff");
    response.set_content(answer.body, answer.contentType.c_str());
}

void writeBusy(httplib::Response& response)
{
    WebHostResponse busy;
    busy.status = 503;
    busy.contentType = "text/plain; charset=utf-8";
    busy.body = "The web service is busy. Please try again.";
    writeAnswer(busy, response);
}

} // namespace

int runWebHost(int argc, char** argv)
{
    auto options = parsedOptions(argc, argv);
    if (!options) {
        std::fprintf(stderr, "usage: WebHost --config PATH [--address A] [--port N] [--port-file PATH] [--remove-config]\n");
        return 2;
    }
    std::ifstream configurationFile(options->configuration);
    std::ostringstream configurationText;
    configurationText << configurationFile.rdbuf();
    if (options->removeConfiguration)
        std::remove(options->configuration.c_str());
    // Stays null when parsing throws. The upload limit then takes its default, and host.start
    // receives the null configuration.
    Ref<Dictionary> configuration;
    try {
        configuration = as<Dictionary>(PropertyList::propertyListFromString(*String::withUTF8(configurationText.str())));
    } catch (const std::exception&) {
    }

    httplib::Server server;
    // A request longer than the setting "maximumUploadSize" (bytes; 64 MiB when absent) is refused
    // by its announced length, before its body is read.
    auto* limit = configuration ? configuration->objectForKey("maximumUploadSize") : nullptr;
    // An absent, zero or negative setting selects the default limit.
    const long long maximumUpload = limit ? descriptionOf(limit)->longLongValue() : 0;
    server.set_payload_max_length(maximumUpload > 0 ? static_cast<size_t>(maximumUpload) : defaultMaximumUploadSize);
    // A connection holds its worker while it is kept alive, and workers only parse and wait for
    // the web thread: as many workers as requests may wait, so many browsers' connections are
    // served at once. Answers go out without waiting to fill a packet; a connection carries many
    // requests.
    server.new_task_queue = [] { return new httplib::ThreadPool(maximumQueuedRequests); };
    server.set_tcp_nodelay(true);
    server.set_keep_alive_max_count(keptAliveRequests);
    // Port 0 lets the system choose a free port. Binding comes before host.start because the
    // settings carry the port really bound; requests are accepted only once the listener thread
    // runs.
    const int port = options->port == 0 ? server.bind_to_any_port(options->address) : (server.bind_to_port(options->address, options->port) ? options->port : -1);
    if (port <= 0) {
        std::fprintf(stderr, "WebHost: cannot listen on %s:%d\n", options->address.c_str(), options->port);
        return 1;
    }
    WebHost host;
    WebHost::Settings settings {configuration, port, options->address, options->removeConfiguration};
    auto error = host.start(settings);
    if (!error.empty()) {
        std::fprintf(stderr, "WebHost: %s\n", error.c_str());
        return 1;
    }

    // Requests handed to the main thread that it has not yet taken up. One whose worker has timed
    // out still counts until its turn comes.
    std::atomic<int> queued {0};
    auto handler = [&](const httplib::Request& request, httplib::Response& response) {
        // fetch_add returns the count before adding: with 256 waiting, the next request sees 256,
        // takes its own count back and is answered with 503.
        if (queued.fetch_add(1) >= maximumQueuedRequests) {
            queued.fetch_sub(1);
            writeBusy(response);
            return;
        }
        // Shared by the worker and the queued task, since a worker that times out returns while
        // the task may still be waiting to run.
        auto pending = std::make_shared<PendingRequest>();
        pending->request = parsedRequest(request);
        RunLoop::performOnMainThread(
            [pending, &host, &queued] {
                queued.fetch_sub(1);
                // Its worker has already answered 503, so the request is dropped before it can
                // have any effect.
                if (pending->abandoned)
                    return;
                // Runs without the mutex, which the worker needs to wake at its time limit. A
                // request already being handled at that moment still runs to its end, though its
                // answer is no longer sent.
                auto answer = host.handle(pending->request);
                std::lock_guard lock(pending->mutex);
                pending->response = std::move(answer);
                pending->done = true;
                pending->answered.notify_one();
            },
            false);
        std::unique_lock lock(pending->mutex);
        // Waiting releases the mutex. The check of done covers an answer that arrived before the
        // wait began as well as spurious wake-ups.
        if (!pending->answered.wait_for(lock, answerTimeLimit, [&] { return pending->done; })) {
            pending->abandoned = true;
            writeBusy(response);
            return;
        }
        writeAnswer(pending->response, response);
    };
    // Every path, control characters included (which "." does not match).
    server.Get(R"([\s\S]*)", handler);
    server.Post(R"([\s\S]*)", handler);
    std::atomic<bool> listening {true};
    // listen_after_bind blocks until the server is stopped, so it gets its own thread and leaves
    // the main one to the run loop. Clearing the flag tells the shutdown loop that it has
    // returned.
    std::thread listener([&server, &listening] {
        server.listen_after_bind();
        listening = false;
    });

    std::atomic<bool> dying {false};
    // The idle check runs on the main thread like the requests, so it does not overlap with one
    // being handled.
    auto idleCheck = Timer::scheduledTimer(idleCheckInterval, true, [&](Timer&) {
        if (host.shouldDie()) {
            dying = true;
            RunLoop::main().stop();
        }
    });
    std::printf("WebHost listening on %s:%d\n", options->address.c_str(), port);
    // Output to a pipe is buffered; flushing lets a parent process read the port at once. The port
    // file gives the same number, which matters when port 0 was asked for.
    std::fflush(stdout);
    if (!options->portFile.empty()) {
        std::ofstream(options->portFile) << port << "\n";
    }
    stopRunLoopOnSignals();
    RunLoop::main().run();
    // Ends the idle check first, so that the run loop turns below no longer ask the host whether
    // to die.
    idleCheck->invalidate();
    server.stop();
    // Workers still waiting for answers get them until the server's last worker has ended.
    while (listening)
        RunLoop::main().runOnce(0.05);
    listener.join();
    // Must follow the loop above, whose turns may still call host.handle for waiting workers.
    host.stop();
    SRLog("The web host ends%s", dying ? " on a die request" : "");
    return 0;
}
