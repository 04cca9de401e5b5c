#pragma once

// A throwaway PostgreSQL cluster for the tests of the FrontBase client library and the adaptor:
// `initdb` into a temporary folder and `pg_ctl start` on 127.0.0.1 with a free port and a private
// socket folder, as the user "postgres" through runuser when the tests run as root (the server
// refuses root). Started by the first test that asks, stopped and removed when the program ends,
// also when it crashes.
// Under CTest one cluster serves every test process: a fixture starts it and records its port in
// the file named by TESSARINE_TEST_CLUSTER (see PostgresTestClusterTool.cc), and stops it after the
// last test; the processes then only create databases of their own in it.
// The client library finds it through libpq's environment (PGPORT, PGUSER), which the cluster sets.

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

class PostgresTestCluster {
public:
    // The running cluster; the test fails when it cannot be started.
    static const PostgresTestCluster& shared()
    {
        static PostgresTestCluster cluster = [] {
            const char* fixtureRecord = getenv("TESSARINE_TEST_CLUSTER");
            return fixtureRecord ? joined(fixtureRecord) : PostgresTestCluster(temporaryFolder(), getpid());
        }();
        return cluster;
    }

    // Starts a cluster that outlives this program and writes its port and folder into `record`:
    // it is stopped and removed by `stopFixture`, or once the process `watched` is gone.
    static bool startFixture(const std::string& record, pid_t watched)
    {
        PostgresTestCluster cluster(temporaryFolder(), watched);
        cluster.ownsServer_ = false;
        if (!cluster.running_) {
            fprintf(stderr, "%s\n", cluster.failure_.c_str());
            return false;
        }
        return static_cast<bool>(std::ofstream(record) << cluster.port_ << ' ' << cluster.folder_ << '\n');
    }

    static void stopFixture(const std::string& record)
    {
        PostgresTestCluster cluster;
        if (std::ifstream(record) >> cluster.port_ >> cluster.folder_) {
            shell(cluster.stopCommand() + " >/dev/null 2>&1");
            std::error_code ignored;
            std::filesystem::remove_all(cluster.folder_, ignored);
        }
        std::filesystem::remove(record);
    }

    bool isRunning() const { return running_; }
    int port() const { return port_; }
    const std::string& failure() const { return failure_; }
    // A database name no other test of the run uses, also in other processes on a shared cluster.
    static std::string freshDatabaseName(const char* stem)
    {
        static int counter = 0;
        return std::string(stem) + std::to_string(++counter) + "p" + std::to_string(getpid());
    }

    PostgresTestCluster(PostgresTestCluster&& other) noexcept
        : folder_(std::move(other.folder_))
        , failure_(std::move(other.failure_))
        , port_(other.port_)
        , running_(other.running_)
        , ownsServer_(other.ownsServer_)
    {
        other.ownsServer_ = false;
    }

    ~PostgresTestCluster()
    {
        if (!ownsServer_)
            return;
        if (running_)
            shell(stopCommand() + " >/dev/null 2>&1");
        if (!folder_.empty()) {
            std::error_code ignored;
            std::filesystem::remove_all(folder_, ignored);
        }
    }

private:
    PostgresTestCluster() = default;

    static std::string temporaryFolder()
    {
        char folderTemplate[] = "/tmp/fbaccess-cluster-XXXXXX";
        return mkdtemp(folderTemplate) ? std::string(folderTemplate) : std::string();
    }

    // The fixture's cluster, when its record is there; otherwise one of this program's own.
    static PostgresTestCluster joined(const std::string& record)
    {
        PostgresTestCluster cluster;
        if (!(std::ifstream(record) >> cluster.port_))
            return PostgresTestCluster(temporaryFolder(), getpid());
        cluster.running_ = true;
        cluster.useFromThisProgram();
        return cluster;
    }

    PostgresTestCluster(const std::string& folder, pid_t watched)
        : ownsServer_(true)
    {
        if (folder.empty()) {
            failure_ = "no temporary folder";
            return;
        }
        folder_ = folder;
        if (geteuid() == 0 && shell("chown postgres: " + folder_) != 0) {
            failure_ = "the folder cannot be given to the user postgres";
            return;
        }
        if (shell(asServer(binary("initdb") + " -D " + data() + " -U postgres -A trust -E UTF8 --locale=C --no-sync") + " >"
                + folder_ + "/initdb.log 2>&1")
            != 0) {
            failure_ = "initdb failed, see " + folder_ + "/initdb.log";
            return;
        }
        // The port is free when asked for; another program may take it before the server does,
        // so a refused start tries again with another one.
        for (int attempt = 0; attempt < 5 && !running_; ++attempt) {
            port_ = freePort();
            std::string options = "-p " + std::to_string(port_) + " -k " + folder_ + " -c listen_addresses=127.0.0.1 -c max_connections=300 -F";
            running_ = shell(asServer(binary("pg_ctl") + " -D " + data() + " -l " + folder_ + "/server.log -w -t 60 -o '" + options
                                      + "' start")
                               + " >/dev/null 2>&1")
                == 0;
        }
        if (!running_) {
            failure_ = "pg_ctl start failed, see " + folder_ + "/server.log";
            return;
        }
        // A program that crashes or is killed runs no destructor: a watcher stops the server and
        // removes the folder once the watched program is gone.
        shell("( while kill -0 " + std::to_string(watched) + " 2>/dev/null; do sleep 1; done; " + stopCommand() + "; rm -rf " + folder_
            + " ) </dev/null >/dev/null 2>&1 &");
        useFromThisProgram();
    }

    void useFromThisProgram() const
    {
        setenv("PGPORT", std::to_string(port_).c_str(), 1);
        setenv("PGUSER", "postgres", 1);
        unsetenv("PGDATABASE");
        unsetenv("PGPASSWORD");
        unsetenv("PGHOST");
    }

    std::string data() const { return folder_ + "/data"; }
    std::string stopCommand() const { return asServer(binary("pg_ctl") + " -D " + data() + " -m immediate -w stop"); }

    static int shell(const std::string& command) { return std::system(command.c_str()); }

    static std::string asServer(const std::string& command)
    {
        return geteuid() == 0 ? "runuser -u postgres -- " + command : command;
    }

    static std::string binary(const char* name)
    {
        static const std::string folder = [] {
            std::string found;
            if (FILE* pipe = popen("pg_config --bindir 2>/dev/null", "r")) {
                char line[512];
                if (fgets(line, sizeof line, pipe))
                    found = line;
                pclose(pipe);
            }
            while (!found.empty() && (found.back() == '\n' || found.back() == ' '))
                found.pop_back();
            return std::filesystem::exists(found + "/initdb") ? found : std::string("/usr/lib/postgresql/15/bin");
        }();
        return folder + "/" + name;
    }

    static int freePort()
    {
        int socketNumber = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        int port = 0;
        if (bind(socketNumber, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0
            && getsockname(socketNumber, reinterpret_cast<sockaddr*>(&address), &length) == 0)
            port = ntohs(address.sin_port);
        close(socketNumber);
        return port;
    }

    std::string folder_;
    std::string failure_;
    int port_ = 0;
    bool running_ = false;
    bool ownsServer_ = false;
};

// Fails the calling test when the cluster is not running.
#define ASSERT_POSTGRES_CLUSTER() ASSERT_TRUE(PostgresTestCluster::shared().isRunning()) << PostgresTestCluster::shared().failure()
