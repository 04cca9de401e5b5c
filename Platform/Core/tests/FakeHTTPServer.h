#pragma once

// A stand-in for a web service: it keeps every request (head and the body its Content-Length
// announces), writes the next canned reply and closes the connection.

#include "LoopbackServer.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <mutex>
#include <string>
#include <vector>

class FakeHTTPServer {
public:
    struct Request {
        // Request line and header lines, each with its CR LF, and the empty line.
        std::string head;
        std::string body;

        std::string requestLine() const { return head.substr(0, head.find("\r\n")); }
        // The value of the first header line of the name (ASCII case ignored); empty when none.
        std::string header(std::string_view name) const
        {
            size_t lineStart = head.find("\r\n");
            while (lineStart != std::string::npos && lineStart + 2 < head.size()) {
                lineStart += 2;
                size_t lineEnd = head.find("\r\n", lineStart);
                std::string_view line(head.data() + lineStart, lineEnd - lineStart);
                if (line.size() > name.size() && line[name.size()] == ':' && equalIgnoringCase(line.substr(0, name.size()), name)) {
                    std::string_view value = line.substr(name.size() + 1);
                    while (!value.empty() && value.front() == ' ')
                        value.remove_prefix(1);
                    return std::string(value);
                }
                lineStart = lineEnd;
            }
            return {};
        }
    };

    // A complete reply with the status, the headers and a Content-Length of the body's bytes.
    static std::string answer(std::string_view status, std::string_view body, std::string_view headers = {})
    {
        return "HTTP/1.1 " + std::string(status) + "\r\n" + std::string(headers) + "Content-Length: " + std::to_string(body.size())
            + "\r\n\r\n" + std::string(body);
    }
    // "200 OK" with the body of the content type.
    static std::string okReply(std::string_view body, std::string_view contentType = "text/xml")
    {
        return answer("200 OK", body, "Content-Type: " + std::string(contentType) + "\r\nConnection: close\r\n");
    }

    // Each connection gets the next reply; once they are used up, the last one again. Without
    // replies every connection is closed unanswered.
    explicit FakeHTTPServer(std::vector<std::string> replies)
        : replies_(std::move(replies))
        , server_([this](int socket) { serve(socket); })
    {
    }

    int port() const noexcept { return server_.port(); }
    // From now on every connection gets this reply.
    void setReply(std::string reply)
    {
        std::lock_guard lock(mutex_);
        replies_ = {std::move(reply)};
        answered_ = 0;
    }
    std::vector<Request> requests() const
    {
        std::lock_guard lock(mutex_);
        return requests_;
    }

private:
    static bool equalIgnoringCase(std::string_view left, std::string_view right)
    {
        return std::equal(left.begin(), left.end(), right.begin(), right.end(),
            [](char a, char b) { return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b)); });
    }

    void serve(int socket)
    {
        std::optional<std::string> head = LoopbackServer::readThrough(socket, "\r\n\r\n");
        if (!head)
            return;
        Request request {*head, {}};
        size_t length = std::strtoul(request.header("Content-Length").c_str(), nullptr, 10);
        request.body = LoopbackServer::readExactly(socket, length).value_or("");
        std::string reply;
        {
            std::lock_guard lock(mutex_);
            requests_.push_back(request);
            if (!replies_.empty())
                reply = replies_[std::min(answered_++, replies_.size() - 1)];
        }
        LoopbackServer::writeAll(socket, reply);
    }

    mutable std::mutex mutex_;
    std::vector<std::string> replies_;
    size_t answered_ = 0;
    std::vector<Request> requests_;
    LoopbackServer server_;
};
