/*
 * Keeps a first-in, first-out queue of downloads and works it off one at a time. sendRequest
 * checks settings and request, queues a Download and starts the work if none is under way.
 * startNextDownload fetches the front entry on a new thread, and finishDownload, on the main
 * thread, posts the outcome, removes the entry and starts the next. The mutex guards downloads_
 * and running_, which the calling threads and the main thread share; running_ stays true from the
 * first start until the queue is found empty.
 */
#include "Mapestra/Import/VIZChannel.h"

#include "Baserik/Data/SRDataExtension.h"
#include "Baserik/Defaults/ServiceSettings.h"
#include "Baserik/Internet/HTTPExchange.h"
#include "Baserik/Logging/SRLog.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Network/URLLoading.h"
#include "Platform/Core/Notifications/NotificationCenter.h"
#include "Platform/Core/RunLoop/RunLoop.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Threads/Thread.h"
#include "Platform/Core/Values/Data.h"

#include <charconv>
#include <optional>

DEFINE_NOTIFICATION_NAME(VIZChannelGotOSMDataNotification);
DEFINE_NOTIFICATION_NAME(VIZChannelOSMDownloadFailedNotification);
DEFINE_CLASS(VIZChannel, Object);

namespace {

struct OSMAPIServer {
    std::string host;
    int port = 80;
};

// "http://host[:port]" with an optional trailing "/"; nullopt for anything else.
std::optional<OSMAPIServer> osmAPIServerOfURL(std::string url)
{
    constexpr std::string_view scheme = "http://";
    if (url.compare(0, scheme.size(), scheme) != 0)
        return std::nullopt;
    url.erase(0, scheme.size());
    // With "localhost:3000/" left after the scheme, the slash goes here and the split at the colon
    // gives host "localhost" and port 3000.
    if (!url.empty() && url.back() == '/')
        url.pop_back();
    OSMAPIServer server;
    size_t colon = url.rfind(':');
    if (colon != std::string::npos) {
        auto [end, error] = std::from_chars(url.data() + colon + 1, url.data() + url.size(), server.port);
        // The digits must reach the end of the text, so "80a" and a colon with nothing after it
        // are refused, as is a port outside 1 to 65535.
        if (error != std::errc() || end != url.data() + url.size() || server.port <= 0 || server.port > 65535)
            return std::nullopt;
        url.erase(colon);
    }
    // What is left must be a bare host: user info, a path, a query or a fragment makes the whole
    // address invalid.
    if (url.empty() || url.find_first_of("/@?# ") != std::string::npos)
        return std::nullopt;
    server.host = url;
    return server;
}

bool isLoopbackHost(const std::string& host) { return host == "localhost" || host == "::1" || host.rfind("127.", 0) == 0; }

// The body of a GET through the system's HTTP client, bounded in time and size; nil (logged) on
// failure.
Ref<Data> plainOSMDownload(const std::string& url)
{
    URLLoadLimits limits;
    limits.timeout = std::chrono::seconds(60);
    limits.largestAnswer = VIZChannel::answerByteLimit();
    Ref<String> error;
    Ref<Data> data = dataWithContentsOfURL(*String::withUTF8(url), limits, &error);
    if (!data)
        SRLog("Connection failed! Error - %@", error.get());
    return data;
}

// The status code of the answer's status line; 0 when there is none.
int osmAnswerStatus(const Data& answer)
{
    std::string_view text(reinterpret_cast<const char*>(answer.bytes()), answer.length());
    if (text.substr(0, 5) != "HTTP/")
        return 0;
    size_t blank = text.find(' ');
    int status = 0;
    // For "HTTP/1.1 200 OK" the number after the first blank is read up to the next non-digit,
    // giving 200. If no number follows, status stays 0, which the caller treats as a failure like
    // any code but 200.
    if (blank != std::string_view::npos)
        std::from_chars(text.data() + blank + 1, text.data() + text.size(), status);
    return status;
}

// The body of a call with a method (its request made already), read to the end of the
// connection; nil (logged) on failure.
Ref<Data> osmDownloadWithMethod(const VIZChannel::Download& download)
{
    try {
        auto host = String::withUTF8(download.host);
        // Reading to the end of the connection fits the request built in sendRequest, which asks
        // for HTTP/1.0 and "Connection: close".
        Ref<Data> data = exchangeOverNewConnection(host.get(), download.port, *Data::withString(download.request), HTTPAnswerEnd::EndOfFile);
        int status = data ? osmAnswerStatus(*data) : 0;
        if (!data)
            SRLog("Connection failed! Error - no connection to %@", host.get());
        else if (data->length() > VIZChannel::answerByteLimit())
            SRLog("Connection failed! Error - the answer of %lu bytes is beyond the limit", static_cast<unsigned long>(data->length()));
        else if (status != 200)
            SRLog("Connection failed! Error - the server answered %d", status);
        else if (Ref<String> body = httpAnswerBody(*data, StringEncoding::UTF8))
            return body->dataUsingEncoding(StringEncoding::UTF8);
    } catch (const std::exception& error) {
        // An exception that left this function would keep finishDownload from running, and the
        // queue would stand still with running_ true.
        SRLog("Connection failed! Error - %s", error.what());
    }
    return nullptr;
}

} // namespace

// The default, 256 << 20, is 268435456 bytes.
size_t VIZChannel::answerByteLimit() { return size_t(settingInteger("VIZOSMAPIAnswerLimit", 256 << 20)); }

bool VIZChannel::sendRequest(const String& path, const String* method, const String* body)
{
    Ref<String> baseURL = settingString("VIZOSMAPIBaseURL", nullptr);
    if (!baseURL) {
        SRLog("No OSM API server is set (VIZOSMAPIBaseURL): %@ is not downloaded", &path);
        return false;
    }
    const std::string pathText = path.utf8();
    const std::string methodText = method ? method->utf8() : std::string();
    // The path goes unescaped into the request line, where a blank would end it early and a line
    // break would start a header line. The method must consist of capital letters for the same
    // reason.
    if (pathText.empty() || pathText.front() != '/' || pathText.find_first_of("\r\n ") != std::string::npos
        || methodText.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZ") != std::string::npos) {
        SRLog("An OSM API request that is no path of one request line is refused");
        return false;
    }
    auto server = osmAPIServerOfURL(baseURL->utf8());
    if (!server) {
        SRLog("The OSM API server %@ is no plain HTTP address: %@ is not downloaded", baseURL.get(), &path);
        return false;
    }
    // The request stays empty for a plain GET; startNextDownload chooses the way of downloading by
    // that.
    Download download {pathText, baseURL->utf8() + pathText, server->host, server->port, {}};
    if (method) {
        std::string head = method->utf8() + " " + path.utf8() + " HTTP/1.0\r\nHost: " + server->host + "\r\nConnection: close\r\n";
        Ref<String> user = settingString("VIZOSMAPIUser", "");
        Ref<String> password = settingString("VIZOSMAPIPassword", "");
        if (!isLoopbackHost(server->host))
            SRLog("The credential for %@ is not sent: the connection is plain HTTP", baseURL.get());
        else if (user->length() > 0) {
            auto credential = Data::withString(user->utf8() + ":" + password->utf8());
            // The encoding's line breaks would end the header line.
            std::string encoded = base64EncodingWithLineLength(*credential, 80)->utf8();
            std::erase_if(encoded, [](char character) { return character == '\r' || character == '\n'; });
            head += "Authorization: Basic " + encoded + "\r\n";
        }
        Ref<Data> bodyData = body ? Data::withString(body->utf8()) : nullptr;
        auto request = httpRequestWithBody(*String::withUTF8(head), bodyData.get());
        // Copied by length, so zero bytes in the body do not cut the request short.
        download.request.assign(reinterpret_cast<const char*>(request->bytes()), request->length());
    }
    {
        std::lock_guard lock(mutex_);
        downloads_.push_back(std::move(download));
        // A download is under way, and its finishDownload will come to the new entry.
        if (running_)
            return true;
        running_ = true;
    }
    // Called after the lock is released, because startNextDownload takes the same non-recursive
    // mutex.
    startNextDownload();
    return true;
}

size_t VIZChannel::pendingDownloads() const
{
    std::lock_guard lock(mutex_);
    return downloads_.size();
}

// Needs a queue that is not empty and running_ set by the caller. The entry is copied but stays at
// the front until finishDownload removes it, so pendingDownloads counts the running download too.
void VIZChannel::startNextDownload()
{
    Download download;
    {
        std::lock_guard lock(mutex_);
        download = downloads_.front();
    }
    // The captured reference keeps the channel alive until the download has been finished on the
    // main thread, even if its owner lets go of it.
    Thread::detachNewThread([channel = Ref<VIZChannel>(this), download] {
        Ref<String> answer;
        Ref<Data> data = download.request.empty() ? plainOSMDownload(download.url) : osmDownloadWithMethod(download);
        if (data) {
            SRLog("Succeeded! Received %lu bytes of data", static_cast<unsigned long>(data->length()));
            answer = String::withBytes(data->bytes(), data->length(), StringEncoding::UTF8);
            if (!answer)
                SRLog("The OSM answer is no UTF-8 text and is dropped");
        }
        // Runs for failures too, with a null answer: without this call the entry would never leave
        // the queue.
        RunLoop::performOnMainThread([channel, path = download.path, answer] { channel->finishDownload(path, answer); }, false);
    });
}

// Posts before it removes the entry and without holding the mutex. An observer may therefore call
// sendRequest or pendingDownloads: it does not deadlock, and as running_ is still true a new
// request is only queued and gets its turn below.
void VIZChannel::finishDownload(const std::string& path, Ref<String> answer)
{
    auto pathText = String::withUTF8(path);
    if (answer)
        NotificationCenter::defaultCenter().postNotificationName(VIZChannelGotOSMDataNotification, this,
            Dictionary::withEntries({{"osm"_s, answer}, {"path"_s, pathText}}).get());
    else
        NotificationCenter::defaultCenter().postNotificationName(VIZChannelOSMDownloadFailedNotification, this,
            Dictionary::withEntries({{"path"_s, pathText}}).get());
    {
        std::lock_guard lock(mutex_);
        downloads_.pop_front();
        // The emptiness check and the reset of running_ share one lock. A sendRequest on another
        // thread either adds its entry before the check, and it is started below, or finds
        // running_ false and starts it itself.
        if (downloads_.empty()) {
            running_ = false;
            return;
        }
    }
    startNextDownload();
}
