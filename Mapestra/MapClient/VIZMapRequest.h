#pragma once

#include "Baserik/Maps/SRMapRequest.h"

#include <vector>

class MutableDictionary;
class Number;
class SRConnection;
class SRProxy;

// The map request of the system's own map engine: map requests are of this class while the map
// server kind is 2. It sends the request's section, picture size, locations, hint paths and
// legend to the map server (VIZMapServerController) as a request dictionary and fills its response
// with the picture, or with the flat shape stream that the client draws itself.
//
// The server is the setting "OSM_SERVER" (127.0.0.1 when not set) on the port of "OSM_PORT". Port 0
// means the map data lie on this machine: when the folder "/VIZ/Data/S_2.0" (under the root prefix)
// exists, one controller made inside the process on first need ("serve" with
// "/etc/VIZMapServer.conf") serves every request of the process, one at a time; otherwise the
// request asks the installation's map server ("VIZRemoteMapServerHost" on "VIZRemoteMapServerPort")
// and turns the vector form on ("OSM_USEVECTOR" YES) for this and later requests.
//
// It also keeps the hint paths that show single ways of the map ("Weg <public ID>") by their IDs,
// and passes the way-editing calls through to the map server.
class VIZMapRequest : public SRMapRequest {
    OBJECT_CLASS(VIZMapRequest)
public:
    VIZMapRequest();
    ~VIZMapRequest() override;

    // Only logs: host and port stay those of the settings read at creation.
    void updateRequestVector() override;

    // The request's locations (those of the displayed presentable objects when that list is
    // set) as dictionaries of "mark", "bitmap", "x" and "y".
    Ref<Array> locationDics() const;
    // One dictionary per hint path: "drawArrows" ("YES" or "NO"), "nodes" ([{"x", "y"}, ...]),
    // "colorString", "dominantColorName" and "name"; a path without colour text ends its
    // dictionary before "colorString".
    Ref<Array> hintPathDics() const;

    // A purple hint path through the nodes named "Weg <ID>", without arrows, registered under the
    // way's public ID; nothing when the ID has one already. Answers the ID's path.
    Ref<SRHintPath> addOSMHintPathForNodeArray(const Array* nodes, Number* publicID);
    // Removes the registered paths from the request's hint paths and forgets them.
    void removeOSMHintPaths();
    void removeAllHintPaths() override;
    // The number after "Weg " of a path's name; nil for other names.
    static Ref<Number> publicIDForHintPath(const SRHintPath* path);
    SRHintPath* hintPathWithPublicID(const Number* publicID) const;
    // The index among the request's hint paths; -1 when the ID has no registered path.
    int32_t indexOfHintPathWithPublicID(const Number* publicID) const;
    // Removes the way's registered hint path from the request (no server call).
    void deleteWayWithPublicID(const Number* publicID);

    // The way-editing calls of the map server, with their arguments and answers passed through;
    // nil (logged) when the server cannot be reached or refuses the call.
    Ref<Object> createNewWayWithStringRepresentation(const String* text, Object* kind);
    Ref<Dictionary> infoDicForWayWithPublicID(Object* publicID);
    void setName(Object* name, Object* maxHeight, Object* maxSpeed, Object* maxWeight, Object* streetCategory, Object* publicID);
    // Asks the map server to refresh its data of the visible rectangle.
    void updateDatabaseData();
    // Logs that the track-records database answers this now; nil.
    Ref<Array> referencedWaysForGPSRect(const Rect& rect);

    void forceImage() override { forceImage_ = true; }
    void unforceImage() override { forceImage_ = false; }
    bool imageForced() const noexcept { return forceImage_; }

    // The response, also kept as the request's; nil when the visible rectangle cannot be
    // determined. A server answering nil gives the error "OSM Server returned nil!".
    Ref<SRMapResponse> executeRequest() override;
    // Executes at once and posts, on the next pass of the main run loop,
    // SRMapRequestResponseAvailableNotificationName, or SRMapRequestServerDidDisconnectNotificationName
    // when the exchange raised (a lost connection). Answers YES.
    bool sendRequest() override;

private:
    // The map server's proxy: a local one for the controller of the process (port 0 with local
    // map data), else one over a new connection; nil (logged) when no server answers.
    Ref<SRProxy> getProxy();
    void releaseProxy();
    // Calls the map server through a new proxy (the controller of the process under its lock);
    // failures are logged and answer nil.
    Ref<Object> callMapServerForEditing(const char* selector, const std::vector<Ref<Object>>& arguments);
    Ref<Dictionary> requestDictionary() const;

    Ref<SRConnection> connection_;
    Ref<MutableDictionary> osmHintPathDic_;
    bool forceImage_ = false;
};
