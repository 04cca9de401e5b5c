#pragma once

#include <string>
#include <vector>

// The mail server the mail service hands every mail to, and nothing else: no other host is ever
// looked up or contacted.
struct SMTPServer {
    std::string host = "127.0.0.1";
    int port = 25;

    // "HOST:PORT"; a text without a port takes 25. Nothing sensible (an empty host, a port
    // outside 1..65535) answers false.
    static bool parse(const std::string& text, SMTPServer& server);
    std::string text() const { return host + ":" + std::to_string(port); }
};

// Hands the message to the server in one SMTP conversation (EHLO, else HELO; MAIL FROM, RCPT TO
// for every recipient, DATA with the message's lines dot-stuffed, QUIT). Answers "Sent" once the
// server accepted the message; otherwise the server's reply that refused it (its code and text,
// lines joined by blanks), "Connection to HOST:PORT could not be established!" when no
// connection was made, or a text saying the server went silent or away. A recipient refused
// refuses the whole mail: nothing is sent to the others either.
std::string relayMail(const SMTPServer& server, const std::string& sender, const std::vector<std::string>& recipients,
    const std::string& message);
