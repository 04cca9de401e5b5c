#pragma once

// A stand-in for a map&guide server: it reads one framed request per connection (a 4-byte
// little-endian length and the text), records the text and answers with canned bytes, then
// closes the connection.

#include "Platform/Core/tests/LoopbackServer.h"

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

class FakeMapAndGuideServer {
public:
    // The text with its 4-byte little-endian length in front.
    static std::string framed(std::string_view text)
    {
        auto length = static_cast<uint32_t>(text.size());
        std::string bytes {static_cast<char>(length), static_cast<char>(length >> 8), static_cast<char>(length >> 16),
            static_cast<char>(length >> 24)};
        return bytes + std::string(text);
    }

    // The answer is written in pieces of pieceSize bytes (0: at once). With holdOpen the server
    // keeps the connection until the client closes it (at most five seconds).
    explicit FakeMapAndGuideServer(std::string answer, size_t pieceSize = 0, bool holdOpen = false)
        : answer_(std::move(answer))
        , pieceSize_(pieceSize)
        , holdOpen_(holdOpen)
        , server_([this](int socket) { serve(socket); })
    {
    }

    int port() const noexcept { return server_.port(); }
    int connectionCount() const noexcept { return server_.connectionCount(); }
    std::vector<std::string> requests() const
    {
        std::lock_guard lock(mutex_);
        return requests_;
    }

private:
    void serve(int socket)
    {
        std::optional<std::string> prefix = LoopbackServer::readExactly(socket, 4);
        if (!prefix)
            return;
        auto byte = [&](size_t index) { return static_cast<uint32_t>(static_cast<unsigned char>((*prefix)[index])); };
        uint32_t length = byte(0) | byte(1) << 8 | byte(2) << 16 | byte(3) << 24;
        std::optional<std::string> text = LoopbackServer::readExactly(socket, length);
        {
            std::lock_guard lock(mutex_);
            requests_.push_back(text.value_or(""));
        }
        LoopbackServer::writeAll(socket, answer_, pieceSize_);
        if (holdOpen_)
            LoopbackServer::readExactly(socket, 1);
    }

    mutable std::mutex mutex_;
    std::string answer_;
    size_t pieceSize_;
    bool holdOpen_;
    std::vector<std::string> requests_;
    LoopbackServer server_;
};
