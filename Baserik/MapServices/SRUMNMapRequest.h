#pragma once

#include "Baserik/Maps/SRMapRequest.h"

class Dictionary;
class SRProtocol;

// What the remote map-server object answers (outside the system, reached by remote messaging):
// mapWithDictionary: (non-nil when the map was made), then imageData, imagePath and
// visibleMapSection ({"rect.origin.x", "rect.origin.y", "rect.size.width", "rect.size.height"}).
const SRProtocol& umnMapServerProtocol();

// A map request answered by a remote UMN map-server object (map server type 2). Host and port
// come from the user defaults "Durozuzo_IPADDRESS" ("localhost" when unset) and "Durozuzo_PORT".
class SRUMNMapRequest : public SRMapRequest {
    OBJECT_CLASS(SRUMNMapRequest)
public:
    SRUMNMapRequest();
    ~SRUMNMapRequest() override;

    void updateRequestVector() override;
    // What the remote object is given: the visible rectangle's corners, the picture size, one
    // track per hint path and, unless suppressed, the locations.
    Ref<Dictionary> mapDictionary() const;
    // The waiting exchange: the response, or nil when the rectangle cannot be fitted or the
    // remote object makes no map. Exceptions of the remote object reach the caller.
    Ref<SRMapResponse> executeRequest() override;
    // Runs executeRequest on a thread of its own and reports by notification.
    bool sendRequest() override;
};
