#pragma once

// A throwaway PostgreSQL cluster for the tests of the FrontBase client library and the adaptor:
// `initdb` into a temporary folder and `pg_ctl start` on 127.0.0.1 with a free port and a private
// socket folder, as the user "postgres" through runuser when the tests run as root (the server
// refuses root). Started by the first test that asks, stopped and removed when the program ends,
// also when it crashes.
// The client library finds it through libpq's environment (PGPORT, PGUSER), which the cluster sets.

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

class PostgresTestCluster {
public:
    // The running cluster; the test fails when it cannot be started.
    static const PostgresTestCluster& shared()
    {
        static PostgresTestCluster cluster;
        return cluster;
    }

    bool isRunning() const { return running_; }
    int port() const { return port_; }
    const std::string& failure() const { return failure_; }
    // A database name no other test of the run uses.
    static std::string freshDatabaseName(const char* stem)
    {
        static int counter = 0;
        return std::string(stem) + std::to_string(++counter);
    }

    ~PostgresTestCluster()
    {
        if (running_)
            shell(stopCommand() + " >/dev/null 2>&1");
        if (!folder_.empty()) {
            std::error_code ignored;
            std::filesystem::remove_all(folder_, ignored);
        }
    }

private:
    PostgresTestCluster()
    {
        char folderTemplate[] = "/tmp/fbaccess-cluster-XXXXXX";
        if (!mkdtemp(folderTemplate)) {
            failure_ = "no temporary folder";
            return;
        }
        folder_ = folderTemplate;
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
            std::string options = "-p " + std::to_string(port_) + " -k " + folder_ + " -c listen_addresses=127.0.0.1 -F";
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
        // removes the folder once the program is gone.
        shell("( while kill -0 " + std::to_string(getpid()) + " 2>/dev/null; do sleep 1; done; " + stopCommand() + "; rm -rf " + folder_
            + " ) </dev/null >/dev/null 2>&1 &");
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
};

// Fails the calling test when the cluster is not running.
#define ASSERT_POSTGRES_CLUSTER() ASSERT_TRUE(PostgresTestCluster::shared().isRunning()) << PostgresTestCluster::shared().failure()
