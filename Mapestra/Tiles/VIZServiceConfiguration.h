#pragma once

#include "Platform/Core/Runtime/Ref.h"

class Object;

// The value of the key in the route service's settings "/etc/VIZService.conf" (a property list,
// under the root prefix): "rect", the area the tile commands work on, and the warm-up lists
// "preRouteTargetZips" and "preRouteOriginZips". nil when the file or the key is missing.
Ref<Object> vizServiceConfigurationValue(const char* key);
