#pragma once

// Downloads OSM XML from the OSM API server for the map and route servers, which import what it
// posts. The server's base URL is a setting without default, so nothing leaves the machine until
// an installation names one.

#include "Platform/Core/Notifications/NotificationName.h"
#include "Platform/Core/Runtime/Class.h"
#include "Platform/Core/Values/String.h"

#include <deque>
#include <mutex>
#include <string>

// Posted on the main thread with the channel as object when a download succeeded; user info
// "osm": the whole answer as text.
DECLARE_NOTIFICATION_NAME(VIZChannelGotOSMDataNotification);

class VIZChannel : public Object {
    OBJECT_CLASS(VIZChannel)
public:
    // Answers larger than this setting's bytes ("VIZOSMAPIAnswerLimit", 256 MB) fail.
    static size_t answerByteLimit();

    // Queues the download of the path ("/api/0.6/map?bbox=" and left, bottom, right, top) from the
    // server of the setting "VIZOSMAPIBaseURL" ("http://host[:port]") and returns at once. One
    // download runs at a time, on a thread of its own; the next starts when the previous has
    // posted or failed. With a method (GET when nil) the Basic credential of the settings
    // "VIZOSMAPIUser" and "VIZOSMAPIPassword" goes along, but only to a loopback host, since the
    // connection is plain HTTP. Without a base URL, when no connection comes about, for an answer
    // other than "200" and for one beyond the limit nothing is posted (logged; the credential
    // never).
    void sendRequest(const String& path, const String* method = nullptr, const String* body = nullptr);
    // Downloads queued or running.
    size_t pendingDownloads() const;

    // A queued download: the address of a GET, or host, port and request of a call with a method.
    struct Download {
        std::string url;
        std::string host;
        int port = 80;
        std::string request;
    };

private:
    void startNextDownload();
    void finishDownload(Ref<String> answer);

    mutable std::mutex mutex_;
    std::deque<Download> downloads_;
    bool running_ = false;
};
