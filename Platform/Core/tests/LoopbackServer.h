#pragma once

// A TCP server on 127.0.0.1 and a port the system chooses, for tests that stand in for an outside
// service: one thread accepts the connections one after the other and hands each to the handler,
// then closes it. Reads on an accepted socket give up after five seconds, so a handler that waits
// for more than the client sends cannot hang the tests.

#include <arpa/inet.h>
#include <atomic>
#include <cerrno>
#include <functional>
#include <netinet/in.h>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <sys/socket.h>
#include <sys/time.h>
#include <thread>
#include <unistd.h>

class LoopbackServer {
public:
    using Handler = std::function<void(int socket)>;

    explicit LoopbackServer(Handler handler) : handler_(std::move(handler))
    {
        listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (listener_ < 0 || ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0
            || ::listen(listener_, 8) != 0 || ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            throw std::runtime_error("the loopback server cannot listen");
        port_ = ntohs(address.sin_port);
        thread_ = std::thread([this] { acceptConnections(); });
    }
    ~LoopbackServer()
    {
        stopping_ = true;
        ::shutdown(listener_, SHUT_RDWR);
        thread_.join();
        ::close(listener_);
    }
    LoopbackServer(const LoopbackServer&) = delete;
    LoopbackServer& operator=(const LoopbackServer&) = delete;

    int port() const noexcept { return port_; }
    int connectionCount() const noexcept { return connections_; }

    // Exactly count bytes; nothing when the peer closes or the wait runs out first.
    static std::optional<std::string> readExactly(int socket, size_t count)
    {
        std::string bytes(count, '\0');
        size_t done = 0;
        while (done < count) {
            ssize_t received = ::recv(socket, bytes.data() + done, count - done, 0);
            if (received <= 0)
                return std::nullopt;
            done += static_cast<size_t>(received);
        }
        return bytes;
    }
    // Everything up to and including the marker; nothing when it does not come.
    static std::optional<std::string> readThrough(int socket, std::string_view marker)
    {
        std::string bytes;
        char byte;
        while (bytes.size() < marker.size() || bytes.compare(bytes.size() - marker.size(), marker.size(), marker) != 0) {
            if (::recv(socket, &byte, 1, 0) != 1)
                return std::nullopt;
            bytes += byte;
        }
        return bytes;
    }
    // Writes the bytes, in pieces of at most pieceSize with a short pause between them when given,
    // so that the client reads them in several chunks.
    static void writeAll(int socket, std::string_view bytes, size_t pieceSize = 0)
    {
        while (!bytes.empty()) {
            size_t piece = pieceSize > 0 ? std::min(pieceSize, bytes.size()) : bytes.size();
            ssize_t sent = ::send(socket, bytes.data(), piece, MSG_NOSIGNAL);
            if (sent <= 0)
                return;
            bytes.remove_prefix(static_cast<size_t>(sent));
            if (pieceSize > 0 && !bytes.empty())
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }

private:
    void acceptConnections()
    {
        while (!stopping_) {
            int client = ::accept(listener_, nullptr, nullptr);
            if (client < 0) {
                if (errno == EINTR)
                    continue;
                return;
            }
            timeval limit {5, 0};
            ::setsockopt(client, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
            ++connections_;
            handler_(client);
            ::close(client);
        }
    }

    Handler handler_;
    int listener_ = -1;
    int port_ = 0;
    std::atomic<bool> stopping_ {false};
    std::atomic<int> connections_ {0};
    std::thread thread_;
};
