#pragma once

// An HTTP server for tests of the clients of outside services: it listens on 127.0.0.1 and a port
// the system chooses, reads each request (head and the body its Content-Length announces), keeps
// it, writes the next canned answer and closes the connection. Self-contained (POSIX sockets and
// a thread), so that it does not depend on the socket code it tests.

#include <gtest/gtest.h>

#include <algorithm>
#include <arpa/inet.h>
#include <atomic>
#include <cctype>
#include <chrono>
#include <cstdlib>
#include <mutex>
#include <netinet/in.h>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

class FakeHTTPServer {
public:
    struct Request {
        // Request line and header lines, each with its CR LF, and the empty line.
        std::string head;
        std::string body;

        // The value of the first header line of the name (ASCII case ignored); empty when none.
        std::string header(std::string_view name) const
        {
            size_t lineStart = head.find("\r\n");
            while (lineStart != std::string::npos && lineStart + 2 < head.size()) {
                lineStart += 2;
                size_t lineEnd = head.find("\r\n", lineStart);
                std::string_view line(head.data() + lineStart, lineEnd - lineStart);
                if (line.size() > name.size() && line[name.size()] == ':' && equalsIgnoringCase(line.substr(0, name.size()), name)) {
                    std::string_view value = line.substr(name.size() + 1);
                    while (!value.empty() && value.front() == ' ')
                        value.remove_prefix(1);
                    return std::string(value);
                }
                lineStart = lineEnd;
            }
            return {};
        }
        std::string requestLine() const { return head.substr(0, head.find("\r\n")); }
    };

    // Each connection gets the next answer; once they are used up, the last one again.
    explicit FakeHTTPServer(std::vector<std::string> answers) : answers_(std::move(answers))
    {
        listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
        int reuse = 1;
        ::setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &reuse, sizeof reuse);
        sockaddr_in address {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(listener_, 8) != 0
            || ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
            ADD_FAILURE() << "the fake HTTP server cannot listen";
            return;
        }
        port_ = ntohs(address.sin_port);
        thread_ = std::thread([this] { serve(); });
    }
    ~FakeHTTPServer()
    {
        stopping_ = true;
        if (thread_.joinable())
            thread_.join();
        ::close(listener_);
    }
    FakeHTTPServer(const FakeHTTPServer&) = delete;
    FakeHTTPServer& operator=(const FakeHTTPServer&) = delete;

    int port() const { return port_; }

    std::vector<Request> requests() const
    {
        std::lock_guard<std::mutex> guard(lock_);
        return requests_;
    }

    // A complete answer with the status, a Content-Length of the body's bytes and the headers.
    static std::string answer(std::string_view status, std::string_view body, std::string_view headers = {})
    {
        return "HTTP/1.1 " + std::string(status) + "\r\n" + std::string(headers) + "Content-Length: " + std::to_string(body.size())
            + "\r\n\r\n" + std::string(body);
    }

private:
    static constexpr int LimitMilliseconds = 5000;

    static bool equalsIgnoringCase(std::string_view left, std::string_view right)
    {
        return std::equal(left.begin(), left.end(), right.begin(), right.end(),
            [](char a, char b) { return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b)); });
    }

    void serve()
    {
        while (!stopping_) {
            pollfd waiting {listener_, POLLIN, 0};
            if (::poll(&waiting, 1, 50) <= 0)
                continue;
            int connection = ::accept(listener_, nullptr, nullptr);
            if (connection < 0)
                continue;
            Request request;
            if (readRequest(connection, request)) {
                std::string reply;
                {
                    std::lock_guard<std::mutex> guard(lock_);
                    requests_.push_back(request);
                    reply = answers_.empty() ? std::string() : answers_[std::min(answered_++, answers_.size() - 1)];
                }
                ::send(connection, reply.data(), reply.size(), MSG_NOSIGNAL);
            }
            ::shutdown(connection, SHUT_RDWR);
            ::close(connection);
        }
    }

    // Reads more bytes into the buffer, waiting at most the limit; false on time-out, error or end.
    static bool readMore(int connection, std::string& buffer)
    {
        pollfd waiting {connection, POLLIN, 0};
        if (::poll(&waiting, 1, LimitMilliseconds) <= 0)
            return false;
        char chunk[4096];
        ssize_t received = ::recv(connection, chunk, sizeof chunk, 0);
        if (received <= 0)
            return false;
        buffer.append(chunk, static_cast<size_t>(received));
        return true;
    }

    static bool readRequest(int connection, Request& request)
    {
        std::string buffer;
        size_t headEnd;
        while ((headEnd = buffer.find("\r\n\r\n")) == std::string::npos) {
            if (!readMore(connection, buffer))
                return false;
        }
        request.head = buffer.substr(0, headEnd + 4);
        size_t length = std::strtoul(request.header("Content-Length").c_str(), nullptr, 10);
        while (buffer.size() < headEnd + 4 + length) {
            if (!readMore(connection, buffer))
                break;
        }
        request.body = buffer.substr(headEnd + 4);
        return true;
    }

    std::vector<std::string> answers_;
    size_t answered_ = 0;
    int listener_ = -1;
    int port_ = 0;
    std::atomic<bool> stopping_ {false};
    std::thread thread_;
    mutable std::mutex lock_;
    std::vector<Request> requests_;
};
