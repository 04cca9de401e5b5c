/*
 * LoopbackServer passes a connected socket to serve(), which reads the head, reads a body if one
 * is announced, stores both as a Request and writes the current reply. The request line plays no
 * part in choosing the answer, so a test that needs different answers calls setReply() between its
 * requests. mutex_ guards the reply and the request list, which the handler shares with the test's
 * own calls.
 */
#pragma once

// A stand-in for a web service: it captures every request (head and the body its Content-Length
// announces) and answers each with the same canned reply, then closes the connection.

#include "LoopbackServer.h"

#include <algorithm>
#include <cctype>
#include <mutex>
#include <string>
#include <vector>

class FakeHTTPServer {
public:
    struct Request {
        std::string head;
        std::string body;

        std::string requestLine() const { return head.substr(0, head.find("\r\n")); }
        // The value of the header (name compared without case), empty when it is missing.
        std::string header(std::string_view name) const
        {
            // start stands on the line break before the header to be read, so the request line is
            // skipped. In a head that ends with a blank line, the last round sees an empty line
            // without a colon and the size check then stops the loop.
            for (size_t start = head.find("\r\n"); start != std::string::npos && start + 2 < head.size();) {
                size_t end = head.find("\r\n", start + 2);
                std::string line = head.substr(start + 2, end - start - 2);
                size_t colon = line.find(':');
                if (colon != std::string::npos && equalIgnoringCase(line.substr(0, colon), name))
                    return line.substr(line.find_first_not_of(' ', colon + 1));
                start = end;
            }
            return {};
        }
    };

    // The reply "HTTP/1.1 200 OK" with the body and its Content-Length.
    static std::string okReply(std::string_view body, std::string_view contentType = "text/xml")
    {
        return "HTTP/1.1 200 OK\r\nContent-Type: " + std::string(contentType) + "\r\nContent-Length: " + std::to_string(body.size())
            + "\r\nConnection: close\r\n\r\n" + std::string(body);
    }

    explicit FakeHTTPServer(std::string reply)
        : reply_(std::move(reply))
        , server_([this](int socket) { serve(socket); })
    {
    }

    int port() const noexcept { return server_.port(); }
    void setReply(std::string reply)
    {
        std::lock_guard lock(mutex_);
        reply_ = std::move(reply);
    }
    std::vector<Request> requests() const
    {
        std::lock_guard lock(mutex_);
        return requests_;
    }

private:
    static bool equalIgnoringCase(std::string_view left, std::string_view right)
    {
        // The sizes are compared first because std::equal would otherwise read past a shorter
        // right side. std::tolower needs the cast, as a negative char is outside its range.
        return left.size() == right.size() && std::equal(left.begin(), left.end(), right.begin(), [](char a, char b) {
            return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
        });
    }

    void serve(int socket)
    {
        std::optional<std::string> head = LoopbackServer::readThrough(socket, "\r\n\r\n");
        if (!head)
            return;
        Request request {*head, {}};
        std::string length = request.header("Content-Length");
        // Without the header no body is read, so the handler does not wait for bytes the client
        // never sends.
        if (!length.empty())
            request.body = LoopbackServer::readExactly(socket, std::stoul(length)).value_or("");
        std::string reply;
        {
            // The request is recorded before the reply goes out, so a client that has its answer
            // also finds its request in requests(). The reply is copied here so that the lock is
            // not held while writing to the socket.
            std::lock_guard lock(mutex_);
            requests_.push_back(request);
            reply = reply_;
        }
        LoopbackServer::writeAll(socket, reply);
    }

    mutable std::mutex mutex_;
    std::string reply_;
    std::vector<Request> requests_;
    // Declared last, so it is built after and destroyed before the members that serve() uses
    // through the captured this.
    LoopbackServer server_;
};
