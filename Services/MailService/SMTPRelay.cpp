/*
 * Delivers one message to an SMTP server over a fresh connection and returns the outcome as text.
 * relayMail connects, then goes through greeting, EHLO or HELO, sender, recipients and data in the
 * order the protocol demands, and stops at the first answer it cannot accept. Conversation does
 * the reading and writing on a non-blocking socket, where each wait goes through poll with a time
 * limit. "Sent" is returned only after the server has accepted the data; any other text tells why
 * the mail did not get that far.
 */
#include "Services/MailService/SMTPRelay.h"

#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <optional>

namespace {

constexpr int ConnectTimeoutMilliseconds = 10000;
// RFC 5321 asks clients to wait minutes; a service whose clients give up after ten seconds
// waits less.
constexpr int ReplyTimeoutMilliseconds = 30000;

// Owns the descriptor and closes it on every way out of relayMail; copying is forbidden because
// two owners would close it twice. A descriptor of -1 is allowed and left alone.
class Socket {
public:
    explicit Socket(int descriptor) : descriptor_(descriptor) {}
    ~Socket()
    {
        if (descriptor_ >= 0)
            close(descriptor_);
    }
    Socket(const Socket&) = delete;
    Socket& operator=(const Socket&) = delete;
    int descriptor() const { return descriptor_; }

private:
    int descriptor_;
};

// False means timeout or failure. True can also mean an error on the socket, so callers must still
// look at the result of their next call. A signal restarts the wait with the full time.
bool waitFor(int descriptor, short events, int milliseconds)
{
    pollfd entry {descriptor, events, 0};
    int ready;
    do
        ready = ::poll(&entry, 1, milliseconds);
    while (ready < 0 && errno == EINTR);
    return ready > 0;
}

// A connected socket (non-blocking), or -1.
int connectTo(const SMTPServer& server)
{
    addrinfo hints {};
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_NUMERICSERV;
    addrinfo* found = nullptr;
    if (getaddrinfo(server.host.c_str(), std::to_string(server.port).c_str(), &hints, &found) != 0)
        return -1;
    int connected = -1;
    // Tries the host's addresses in turn until one connects. The time limit holds for each
    // address, so two that do not answer take up to 20 seconds.
    for (addrinfo* address = found; address && connected < 0; address = address->ai_next) {
        int descriptor = socket(address->ai_family, address->ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK, address->ai_protocol);
        if (descriptor < 0)
            continue;
        int status = ::connect(descriptor, address->ai_addr, address->ai_addrlen);
        if (status != 0 && errno == EINPROGRESS && waitFor(descriptor, POLLOUT, ConnectTimeoutMilliseconds)) {
            int error = 0;
            socklen_t length = sizeof error;
            // poll reports a failed connection as ready too; SO_ERROR tells whether it was really
            // made.
            getsockopt(descriptor, SOL_SOCKET, SO_ERROR, &error, &length);
            status = error == 0 ? 0 : -1;
        }
        if (status == 0)
            connected = descriptor;
        else
            close(descriptor);
    }
    freeaddrinfo(found);
    return connected;
}

// One SMTP conversation: replies read line by line, commands written whole.
class Conversation {
public:
    explicit Conversation(int descriptor) : descriptor_(descriptor) {}

    // The reply's code and its lines joined by blanks; nothing when the server went silent or away.
    struct Reply {
        int code = 0;
        std::string text;
    };
    // Reads a whole reply, however many lines it has. The code is that of the last line.
    std::optional<Reply> reply()
    {
        Reply reply;
        for (;;) {
            std::optional<std::string> line = readLine();
            if (!line || line->size() < 3)
                return std::nullopt;
            reply.code = std::atoi(line->substr(0, 3).c_str());
            reply.text += (reply.text.empty() ? "" : " ") + *line;
            // A hyphen after the code announces another line: "250-a" and "250 b" make one reply
            // with code 250 and the text "250-a 250 b".
            if (line->size() == 3 || (*line)[3] != '-')
                return reply;
        }
    }

    bool send(const std::string& bytes)
    {
        for (size_t written = 0; written < bytes.size();) {
            // The limit applies to each wait, not to the whole text, so a long message may take
            // longer as long as the server keeps reading.
            if (!waitFor(descriptor_, POLLOUT, ReplyTimeoutMilliseconds))
                return false;
            // MSG_NOSIGNAL turns a connection closed by the server into an error result; otherwise
            // SIGPIPE could end the process.
            ssize_t count = ::send(descriptor_, bytes.data() + written, bytes.size() - written, MSG_NOSIGNAL);
            if (count < 0 && (errno == EAGAIN || errno == EINTR))
                continue;
            if (count <= 0)
                return false;
            written += static_cast<size_t>(count);
        }
        return true;
    }

    // The command's reply; nothing when it could not be sent or no reply came.
    std::optional<Reply> command(const std::string& line) { return send(line + "\r\n") ? reply() : std::nullopt; }

private:
    // One receive may bring several lines or part of one. What follows the first CR LF stays in
    // buffer_ for the next call.
    std::optional<std::string> readLine()
    {
        for (;;) {
            if (size_t end = buffer_.find("\r\n"); end != std::string::npos) {
                std::string line = buffer_.substr(0, end);
                buffer_.erase(0, end + 2);
                return line;
            }
            // Stops a server that sends on and on without ending a line. The size is tested before
            // reading, so the buffer can pass 64 KB by one block.
            if (buffer_.size() > 64 * 1024 || !waitFor(descriptor_, POLLIN, ReplyTimeoutMilliseconds))
                return std::nullopt;
            char bytes[4096];
            ssize_t count = ::recv(descriptor_, bytes, sizeof bytes, 0);
            if (count < 0 && (errno == EAGAIN || errno == EINTR))
                continue;
            if (count <= 0)
                return std::nullopt;
            buffer_.append(bytes, static_cast<size_t>(count));
        }
    }

    int descriptor_;
    std::string buffer_;
};

// The message's lines as DATA sends them: a line beginning with "." gets another, and the end mark.
std::string dotStuffed(const std::string& message)
{
    std::string data;
    data.reserve(message.size() + 64);
    // The first character of the message also begins a line: ".a" is sent as "..a", then CR LF and
    // the end mark.
    bool lineStart = true;
    for (char character : message) {
        if (lineStart && character == '.')
            data += '.';
        data += character;
        lineStart = character == '\n';
    }
    // The end mark counts only on a line of its own, so a missing final line break is added first.
    if (!data.ends_with("\r\n"))
        data += "\r\n";
    return data + ".\r\n";
}

std::string localHostName()
{
    char name[256] = {};
    // The last byte of the array is never offered to gethostname and stays zero, so even a
    // shortened name is terminated.
    if (gethostname(name, sizeof name - 1) != 0 || !name[0])
        return "localhost";
    return name;
}

} // namespace

// "relay:2525" gives port 2525 and "relay" alone gives 25, the standard SMTP port. On false the
// server passed in is unchanged.
bool SMTPServer::parse(const std::string& text, SMTPServer& server)
{
    size_t colon = text.rfind(':');
    std::string host = colon == std::string::npos ? text : text.substr(0, colon);
    int port = 25;
    if (colon != std::string::npos) {
        std::string digits = text.substr(colon + 1);
        char* end = nullptr;
        long number = std::strtol(digits.c_str(), &end, 10);
        // *end is not zero when something follows the number, as in "25x". A number too large for
        // long comes back as its limit and fails the range test.
        if (digits.empty() || *end || number < 1 || number > 65535)
            return false;
        port = static_cast<int>(number);
    }
    if (host.empty())
        return false;
    server = {host, port};
    return true;
}

// Sender and recipients go into the command lines unchanged, so they must already be checked as
// addresses; a line break in one would split the command.
std::string relayMail(const SMTPServer& server, const std::string& sender, const std::vector<std::string>& recipients,
    const std::string& message)
{
    Socket socket(connectTo(server));
    if (socket.descriptor() < 0)
        return "Connection to " + server.text() + " could not be established!";
    const std::string silent = "The mail server " + server.text() + " ended the conversation without an answer.";
    Conversation conversation(socket.descriptor());
    // Must be given a reply that holds a value. It takes leave of the server and returns the
    // server's own words as the mail's status.
    auto refusal = [&](const std::optional<Conversation::Reply>& reply) {
        conversation.command("QUIT");
        return reply->text;
    };

    std::optional<Conversation::Reply> reply = conversation.reply();
    if (!reply)
        return silent;
    if (reply->code != 220)
        return refusal(reply);
    reply = conversation.command("EHLO " + localHostName());
    // A server that does not accept EHLO gets the older HELO. If EHLO brought no reply at all,
    // HELO is not tried.
    if (reply && reply->code != 250)
        reply = conversation.command("HELO " + localHostName());
    if (!reply)
        return silent;
    if (reply->code != 250)
        return refusal(reply);
    if (!(reply = conversation.command("MAIL FROM:<" + sender + ">")))
        return silent;
    if (reply->code != 250)
        return refusal(reply);
    for (const std::string& recipient : recipients) {
        if (!(reply = conversation.command("RCPT TO:<" + recipient + ">")))
            return silent;
        // 251 also accepts: the server will forward the mail. One refused recipient ends the whole
        // delivery before DATA, so none of the others gets the mail either.
        if (reply->code != 250 && reply->code != 251)
            return refusal(reply);
    }
    if (!(reply = conversation.command("DATA")))
        return silent;
    // 354 is the server's invitation to send the message; the data must not go out before it.
    if (reply->code != 354)
        return refusal(reply);
    if (!conversation.send(dotStuffed(message)) || !(reply = conversation.reply()))
        return silent;
    if (reply->code != 250)
        return refusal(reply);
    // The mail is already accepted here, so the answer to QUIT is ignored and cannot change the
    // result.
    conversation.command("QUIT");
    return "Sent";
}
