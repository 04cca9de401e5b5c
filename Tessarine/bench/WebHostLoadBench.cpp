// The web host program under load: 500 database users (made as the administration makes them)
// logged on through the log-on form, their sessions viewing the demo's "Persons" page over 64
// connections; as fast as the host answers, and paced at 1,000 views per second without and with
// one further log-on per second. Anchor: a bare cpp-httplib handler answering the same bytes over
// the same 64 connections in the same run. Goal: 1,000 page views per second on 4 cores with a
// p99 of at most 50 ms. Latencies of paced runs count from when a view was due, so a host that
// falls behind shows it. Each run of the host is followed by one of the anchor. Run:
//   TessarineBench --benchmark_filter=WebHost --benchmark_counters_tabular=true --benchmark_repetitions=3

#include "Baserik/Logging/SRLogSink.h"
#include "Baserik/tests/ServiceProcess.h"
#include "Tessarine/tests/TessarineTestSupport.h"

#include <benchmark/benchmark.h>
#include <httplib.h>

#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <fstream>
#include <mutex>
#include <regex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

using LoadClock = std::chrono::steady_clock;

constexpr int loadUsers = 500;
constexpr int loadConnections = 64;
constexpr auto loadDuration = std::chrono::seconds(10);
constexpr int loadPersons = 20;

std::string loadUserName(int index) { return "WEBUSER" + std::to_string(index); }
std::string loadPassword(int index) { return "secret " + std::to_string(index * 7919); }

std::string hiddenValue(const std::string& page, const std::string& name)
{
    std::smatch match;
    return std::regex_search(page, match, std::regex("name=\"" + name + "\" value=\"([^\"]*)\"")) ? match[1].str() : std::string();
}

std::string cookieNamed(const httplib::Result& result, const std::string& name)
{
    if (result)
        for (const auto& [header, value] : result->headers)
            if (header == "Set-Cookie" && value.starts_with(name + "="))
                return value.substr(0, value.find(';'));
    return {};
}

// A client of the host on this machine that waits as long as the host may take (30 s).
std::unique_ptr<httplib::Client> loadClient(int port)
{
    auto client = std::make_unique<httplib::Client>("127.0.0.1", port);
    client->set_read_timeout(60, 0);
    client->set_keep_alive(true);
    client->set_tcp_nodelay(true);
    return client;
}

// One visitor's session: its cookie and the address of its "Persons" page.
struct LoadSession {
    std::string cookie;
    std::string persons;
};

// The demo database with persons and the users, and the web host program serving it.
class LoadedHost {
public:
    LoadedHost()
    {
        setLogSink([](const String&) {});
        loadSQLiteAdaptor();
        file_ = folder_ / "Tessarine.sqlite";
        importAsRootIntoFile(*file_, {applicationResourcePaths()});
        {
            auto connection = logOnToFile(*file_, "ROOT");
            if (!connection)
                throw std::runtime_error("no log-on as ROOT");
            auto* application = static_cast<OVApplicationContext*>(connection->editingContext());
            application->loadApplication(String::withUTF8("Tessarine").get());
            auto entity = application->entityNamed(*String::withUTF8("Demo_Person"), false);
            for (int index = 0; index < loadPersons; ++index) {
                auto person = application->createObjectForEntity(entity.get());
                application->insertObject(*person);
                person->takeValueForKey(String::withUTF8("Person " + std::to_string(index)).get(), String::withUTF8("name").get());
                person->takeValueForKey(String::withUTF8("City " + std::to_string(index % 7)).get(), String::withUTF8("city").get());
            }
            application->saveChanges();
        }
        std::vector<std::pair<std::string, std::string>> users;
        for (int index = 0; index < loadUsers; ++index)
            users.emplace_back(loadUserName(index), loadPassword(index));
        if (!addDatabaseUsers(*file_, users))
            throw std::runtime_error("the users were not made");

        const std::string base = folder_.path->utf8();
        const std::string connectionFile = base + "/connection.plist";
        std::ofstream(connectionFile) << "{ adaptorName = SQLite; databaseName = Tessarine; pathToDatabase = \"" << file_->utf8()
                                      << "\"; userName = ROOT; password = \"\"; }\n";
        chmod(connectionFile.c_str(), 0600);
        configurationFile_ = base + "/webhost.plist";
        std::ofstream(configurationFile_) << "{ databaseConnectionDicPath = \"" << connectionFile << "\"; documentRoot = \"" << base
                                          << "/root\"; dieRequestPath = \"" << base << "/die\"; idleTimeout = -1; }\n";
        host_ = std::make_unique<ServiceProcess>(WEB_HOST_PROGRAM, [this](int port, const std::string& portFile, const std::string&) {
            return std::vector<std::string> {"--config", configurationFile_, "--port", std::to_string(port), "--port-file", portFile};
        });
        if (!host_->port())
            throw std::runtime_error("the web host did not start");
        prefix_ = "/cgi-bin/WebAdaptor/127.0.0.1:" + std::to_string(host_->port()) + "/" + std::to_string(host_->port()) + "/";

        // Every user logs on and opens "Persons" once, over the 64 connections.
        sessions_.resize(loadUsers);
        std::atomic<int> failures {0};
        std::vector<std::thread> workers;
        for (int worker = 0; worker < loadConnections; ++worker)
            workers.emplace_back([&, worker] {
                auto client = loadClient(host_->port());
                for (int index = worker; index < loadUsers; index += loadConnections)
                    if (!logOnAndOpenPersons(*client, index, sessions_[index]))
                        ++failures;
            });
        for (auto& thread : workers)
            thread.join();
        if (failures)
            throw std::runtime_error(std::to_string(failures.load()) + " sessions did not reach Persons");
        auto page = loadClient(host_->port())->Get(sessions_[0].persons.c_str(), {{"Cookie", sessions_[0].cookie}});
        personsPage_ = page ? page->body : std::string();
    }

    int port() const { return host_->port(); }
    const std::vector<LoadSession>& sessions() const { return sessions_; }
    const std::string& personsPage() const { return personsPage_; }

    // The user's log-on through the form; the time it took, negative when it failed.
    double logOn(httplib::Client& client, int index, LoadSession* session = nullptr)
    {
        const auto start = LoadClock::now();
        auto form = client.Get(prefix_.c_str());
        if (!form || form->status != 200)
            return -1;
        httplib::MultipartFormDataItems items {{"id_1", loadUserName(index), "", ""}, {"id_2", loadPassword(index), "", ""},
            {"id_3", "Log on", "", ""}, {"sendingFormName", "UserLoginPage", "", ""},
            {"sendingPageNumber", hiddenValue(form->body, "sendingPageNumber"), "", ""}, {"csrfToken", hiddenValue(form->body, "csrfToken"), "", ""}};
        auto answer = client.Post((prefix_ + "UserLoginPage").c_str(), {{"Cookie", cookieNamed(form, "SRWebLogOn")}}, items);
        const std::string cookie = cookieNamed(answer, "SRWebSession");
        if (cookie.size() < 48)
            return -1;
        if (session)
            *session = {cookie, prefix_ + cookie.substr(13, 35) + "/DEMO-PERSONS-PAGE"};
        return std::chrono::duration<double, std::milli>(LoadClock::now() - start).count();
    }

private:
    bool logOnAndOpenPersons(httplib::Client& client, int index, LoadSession& session)
    {
        if (logOn(client, index, &session) < 0)
            return false;
        auto page = client.Get(session.persons.c_str(), {{"Cookie", session.cookie}});
        return page && page->status == 200 && page->body.find("Person 19") != std::string::npos;
    }

    ScratchFolder folder_;
    Ref<String> file_;
    std::string configurationFile_;
    std::unique_ptr<ServiceProcess> host_;
    std::string prefix_;
    std::vector<LoadSession> sessions_;
    std::string personsPage_;
};

LoadedHost& loadedHost()
{
    static LoadedHost host;
    return host;
}

// A bare cpp-httplib server in this process answering every GET with the page's bytes.
class AnchorServer {
public:
    explicit AnchorServer(std::string page) : page_(std::move(page))
    {
        // The transport as the web host sets it up: a worker per kept-alive connection, no delay.
        server_.new_task_queue = [] { return new httplib::ThreadPool(256); };
        server_.set_tcp_nodelay(true);
        server_.set_keep_alive_max_count(100);
        server_.Get(".*", [this](const httplib::Request&, httplib::Response& response) { response.set_content(page_, "text/html; charset=utf-8"); });
        port_ = server_.bind_to_any_port("127.0.0.1");
        std::thread([this] { server_.listen_after_bind(); }).detach();
        while (!server_.is_running())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    int port() const { return port_; }

private:
    std::string page_;
    httplib::Server server_;
    int port_ = 0;
};

struct LoadFigures {
    double viewsPerSecond = 0;
    double p50 = 0;
    double p99 = 0;
    double failed = 0;
    double logOnP50 = 0;
};

double percentile(std::vector<double>& values, double fraction)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, static_cast<size_t>(fraction * static_cast<double>(values.size())))];
}

// The sessions' "Persons" viewed over 64 connections for the load's duration, each connection
// taking its share of the sessions in turn; paced at `rate` views per second (0: each connection
// asks again as soon as it has its answer). With `logOnsPerSecond`, a further connection logs
// the users on again one after another at that rate.
LoadFigures runLoad(int port, const std::vector<LoadSession>& sessions, double rate, bool logOnsPerSecond)
{
    std::vector<std::vector<double>> latencies(loadConnections);
    std::atomic<int> failed {0};
    std::atomic<int> views {0};
    const auto start = LoadClock::now() + std::chrono::milliseconds(50);
    const auto end = start + loadDuration;
    const auto interval = std::chrono::duration<double>(rate > 0 ? loadConnections / rate : 0);
    std::vector<std::thread> workers;
    for (int worker = 0; worker < loadConnections; ++worker)
        workers.emplace_back([&, worker] {
            auto client = loadClient(port);
            auto due = start + std::chrono::duration_cast<LoadClock::duration>(interval * (static_cast<double>(worker) / loadConnections));
            std::this_thread::sleep_until(due);
            for (size_t turn = 0;; ++turn) {
                const auto sent = rate > 0 ? due : LoadClock::now();
                if (sent >= end)
                    break;
                const auto& session = sessions[(worker + turn * loadConnections) % sessions.size()];
                auto answer = client->Get(session.persons.c_str(), {{"Cookie", session.cookie}});
                const auto answered = LoadClock::now();
                if (!answer || answer->status != 200 || answer->body.size() < 1000)
                    ++failed;
                else
                    ++views;
                latencies[worker].push_back(std::chrono::duration<double, std::milli>(answered - sent).count());
                if (rate > 0) {
                    due += std::chrono::duration_cast<LoadClock::duration>(interval);
                    std::this_thread::sleep_until(due);
                }
            }
        });
    std::vector<double> logOnTimes;
    if (logOnsPerSecond) {
        auto client = loadClient(port);
        auto due = start;
        for (int index = 0; due < end; ++index, due += std::chrono::seconds(1)) {
            std::this_thread::sleep_until(due);
            logOnTimes.push_back(loadedHost().logOn(*client, index % loadUsers));
        }
    }
    for (auto& thread : workers)
        thread.join();
    const double seconds = std::chrono::duration<double>(std::max(LoadClock::now(), end) - start).count();
    std::vector<double> all;
    for (const auto& each : latencies)
        all.insert(all.end(), each.begin(), each.end());
    LoadFigures figures;
    figures.viewsPerSecond = views / seconds;
    figures.p50 = percentile(all, 0.50);
    figures.p99 = percentile(all, 0.99);
    figures.failed = failed + static_cast<double>(std::count_if(logOnTimes.begin(), logOnTimes.end(), [](double time) { return time < 0; }));
    figures.logOnP50 = percentile(logOnTimes, 0.50);
    return figures;
}

// The anchor's figures at the rate, measured right after the host's, on one server for the run.
// The server is never stopped: its workers end with the process.
LoadFigures anchorFigures(double rate)
{
    static AnchorServer* anchor = new AnchorServer(loadedHost().personsPage());
    return runLoad(anchor->port(), loadedHost().sessions(), rate, false);
}

// Arguments: views per second (0: as fast as answered), log-ons per second (0 or 1).
void WebHostPersonsViews(benchmark::State& state)
{
    const double rate = static_cast<double>(state.range(0));
    const bool logOns = state.range(1) != 0;
    LoadFigures host;
    try {
        for (auto _ : state)
            host = runLoad(loadedHost().port(), loadedHost().sessions(), rate, logOns);
    } catch (const std::exception& failure) {
        state.SkipWithError(failure.what());
        return;
    }
    const LoadFigures anchor = anchorFigures(rate);
    state.counters["views_per_s"] = host.viewsPerSecond;
    state.counters["p50_ms"] = host.p50;
    state.counters["p99_ms"] = host.p99;
    state.counters["failed"] = host.failed;
    if (logOns)
        state.counters["logon_p50_ms"] = host.logOnP50;
    state.counters["anchor_views_per_s"] = anchor.viewsPerSecond;
    state.counters["anchor_p50_ms"] = anchor.p50;
    state.counters["anchor_p99_ms"] = anchor.p99;
    state.counters["views_vs_anchor"] = anchor.viewsPerSecond > 0 ? host.viewsPerSecond / anchor.viewsPerSecond : 0;
    state.counters["p99_vs_anchor"] = anchor.p99 > 0 ? host.p99 / anchor.p99 : 0;
    state.counters["page_bytes"] = static_cast<double>(loadedHost().personsPage().size());
}

} // namespace

BENCHMARK(WebHostPersonsViews)->Args({0, 0})->Args({1000, 0})->Args({1000, 1})->ArgNames({"rate", "logons"})->Iterations(1)->UseRealTime()->Unit(benchmark::kSecond);
