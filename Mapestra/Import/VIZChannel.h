#pragma once

// Downloads OSM XML from the OSM API server for the map and route servers, which import what it
// posts. The server's base URL is a setting without default, so nothing leaves the machine until
// an installation names one.
//
// The import reads such XML chunk by chunk into the map database (model "VIZ"): nodes with their
// named-node copies and addresses, highways with their intermediates, other ways and the
// multipolygon and boundary relations of forests, reservoirs and grassland. Tags follow
// VIZOSMTagRule.

#include "Platform/Core/Notifications/NotificationName.h"
#include "Platform/Core/Runtime/Class.h"
#include "Platform/Core/Values/String.h"

#include <cstdint>
#include <deque>
#include <mutex>
#include <string>

// Posted on the main thread with the channel as object when a download succeeded; user info
// "osm": the whole answer as text, "path": the path it was asked with.
DECLARE_NOTIFICATION_NAME(VIZChannelGotOSMDataNotification);
// Posted on the main thread with the channel as object when a queued download failed; user info
// "path". Its owner drops what it waited for.
DECLARE_NOTIFICATION_NAME(VIZChannelOSMDownloadFailedNotification);

class MutableString;
class OVEditingContext;

class VIZChannel : public Object {
    OBJECT_CLASS(VIZChannel)
public:
    // Imports the complete elements at the front of the text and removes them from it; what is
    // left is an element still incomplete, for the next call after more text was appended.
    // Without a complete scan it stops once 3000 characters or fewer are left. Answers NO when
    // the text held no further complete element. The context is saved (or rolled back) and its
    // fetched objects discarded before the call returns. A save that clashes with another
    // writer's unique keys is rolled back and the chunk redone, at most three times; then, like
    // any other save failure, the exception reaches the caller and the chunk stays unimported.
    // An incomplete element beyond the reader's limit raises VIZOSMElementTooLong after what came
    // before it was saved. One import runs at a time per process.
    static bool importOSM(MutableString& text, OVEditingContext& context, bool scanCompletely);
    // Characters handed to one import call, as a download arrives in pieces.
    static constexpr size_t importSliceLength = 50000;
    // Imports a whole text as the servers do with a download: slices of at most
    // importSliceLength characters appended to a buffer, an import without complete scan after
    // each, and a last one with complete scan. Answers
    // the last call's result; failures are those of importOSM.
    static bool importOSMText(const String& osm, OVEditingContext& context);
    // Kept across a redo of a chunk; the node counter follows the greatest node key after
    // another writer took node keys.
    static int64_t nodeCounter();
    static void setNodeCounter(int64_t counter);
    static int64_t highwayCounter();
    static void setHighwayCounter(int64_t counter);
    static int64_t wayCounter();
    static void setWayCounter(int64_t counter);

    // Answers larger than this setting's bytes ("VIZOSMAPIAnswerLimit", 256 MB) fail.
    static size_t answerByteLimit();

    // Queues the download of the path ("/api/0.6/map?bbox=" and left, bottom, right, top) from the
    // server of the setting "VIZOSMAPIBaseURL" ("http://host[:port]") and returns at once. One
    // download runs at a time, on a thread of its own; the next starts when the previous has
    // posted or failed. With a method (GET when nil) the Basic credential of the settings
    // "VIZOSMAPIUser" and "VIZOSMAPIPassword" goes along, but only to a loopback host, since the
    // connection is plain HTTP. Without a base URL, when no connection comes about, for an answer
    // other than "200" and for one beyond the limit nothing is posted (logged; the credential
    // never). Answers whether the download was queued.
    bool sendRequest(const String& path, const String* method = nullptr, const String* body = nullptr);
    // Downloads queued or running.
    size_t pendingDownloads() const;

    // A queued download: the address of a GET, or host, port and request of a call with a method.
    struct Download {
        std::string path;
        std::string url;
        std::string host;
        int port = 80;
        std::string request;
    };

private:
    void startNextDownload();
    void finishDownload(const std::string& path, Ref<String> answer);

    mutable std::mutex mutex_;
    std::deque<Download> downloads_;
    bool running_ = false;
};
