#pragma once

// The map windows' tests: map data of the generator's towns under a root prefix, and the process's
// map server settings while a test runs.

#include "Mapestra/tests/MapServerTestSupport.h"

#include "Baserik/Maps/SRMapRequest.h"
#include "Platform/Core/Defaults/UserDefaults.h"
#include "Platform/Core/Values/Number.h"
#include "Platform/Core/Values/String.h"

inline const LocalMapDataRoot& mapViewerTowns()
{
    static const LocalMapDataRoot data(17, 2, 12);
    return data;
}

// The process's map server settings while a test runs: the own engine, its map server inside the
// process, vector maps off unless a test turns them on.
class MapViewerSettings {
public:
    MapViewerSettings() : root_(*mapViewerTowns().root()), savedType_(SRMapRequest::serverType())
    {
        UserDefaults& defaults = UserDefaults::standardUserDefaults();
        defaults.setObjectForKey(Number::numberWithInt(0).get(), *"OSM_PORT"_s);
        defaults.setObjectForKey("NO"_s.get(), *"OSM_USEVECTOR"_s);
        defaults.removeObjectForKey(*"SRMapRequest_PORT"_s);
        defaults.removeObjectForKey(*"SRMapRequest_IPADDRESS"_s);
        SRMapRequest::setServerType(3);
    }
    ~MapViewerSettings()
    {
        SRMapRequest::setServerType(savedType_);
        UserDefaults::standardUserDefaults().removeObjectForKey(*"OSM_USEVECTOR"_s);
    }

private:
    RootPrefixScope root_;
    int32_t savedType_;
};
