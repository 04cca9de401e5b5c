#pragma once

// The mail sink of the tests (tools/mail-sink.py, an SMTP server on python3's aiosmtpd) as a child
// process on 127.0.0.1 and a free port, and the mails it took as python3's email parser reads them.

#include "Baserik/tests/ServiceProcess.h"
#include "Platform/Core/Values/Data.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

class MailSink {
public:
    // Recipients the sink refuses with 550.
    explicit MailSink(std::vector<std::string> refused = {})
        : process_("/usr/bin/python3", [refused](int port, const std::string& portFile, const std::string& folder) {
            std::vector<std::string> arguments {MAIL_SINK_SCRIPT, "--folder", folder + "/mails", "--port-file", portFile, "--port", std::to_string(port)};
            for (const std::string& address : refused) {
                arguments.push_back("--refuse");
                arguments.push_back(address);
            }
            return arguments;
        })
    {
    }

    int port() const { return process_.port(); }
    std::string address() const { return "127.0.0.1:" + std::to_string(port()); }
    void stop() { process_.stop(); }
    // On the port it had; the mails taken so far stay.
    void restart() { process_.restart(); }

    // The mails taken, in order ("<n>.eml" whose recipients were written).
    std::vector<std::filesystem::path> mails() const
    {
        std::vector<std::filesystem::path> found;
        const auto folder = process_.folder() / "mails";
        for (int number = 1; std::filesystem::exists(folder / (std::to_string(number) + ".rcpt")); ++number)
            found.push_back(folder / (std::to_string(number) + ".eml"));
        return found;
    }

    // Waits at most the seconds for the count of mails; the mails there are then.
    std::vector<std::filesystem::path> waitForMails(size_t count, double seconds = 10) const
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (mails().size() < count && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        return mails();
    }

private:
    ServiceProcess process_;
};

// What python3's email parser reads of the mail file, a line each: "From:", "To:", "Cc:",
// "Subject:" (decoded), "Date:" (parsed, the day in UTC), "Message-ID:", "Body:" (the text part
// decoded, as a Python literal), then "Attachment: <file name> <bytes in hex>" for every attachment
// in order. The parser's complaint when it could not read the mail.
inline std::string mailAsParsed(const std::filesystem::path& mail)
{
    const char* script = "import email, email.policy, email.utils, sys, datetime\n"
           "message = email.message_from_binary_file(open(sys.argv[1], 'rb'), policy=email.policy.default)\n"
           "for name in ('From', 'To', 'Cc', 'Subject'):\n"
           "    if message[name] is not None: print(name + ': ' + str(message[name]))\n"
           "print('Date: ' + email.utils.parsedate_to_datetime(message['Date']).astimezone(datetime.timezone.utc).strftime('%Y-%m-%d'))\n"
           "print('Message-ID: ' + message['Message-ID'])\n"
           "print('Body: ' + repr(message.get_body(('plain',)).get_content()))\n"
           "for part in message.iter_attachments():\n"
           "    print('Attachment: ' + part.get_filename() + ' ' + part.get_payload(decode=True).hex())\n";
    Ref<Data> output;
    Ref<Data> error;
    auto arguments = Array::withObjects({String::withUTF8("-c"), String::withUTF8(script), String::withUTF8(mail.string())});
    if (Task::run(*String::withUTF8("/usr/bin/python3"), arguments.get(), nullptr, &output, &error) != 0)
        return "python3: " + (error ? std::string(error->view()) : std::string());
    return output ? std::string(output->view()) : std::string();
}
