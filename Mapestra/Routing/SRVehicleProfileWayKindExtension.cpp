/*
 * Works out the speed in km/h at which a vehicle profile uses a way, or -1 when the way is closed
 * to it. A table supplies a car and a truck speed for the kinds it lists, and the way's limits
 * then replace, lower or refuse that speed. The shared state is one atomic flag that opens
 * unlisted kinds; it is read when such a kind comes up, so a change during a search can mix both
 * answers.
 */
#include "Mapestra/Routing/SRVehicleProfileWayKindExtension.h"

#include "Baserik/Routing/SRVehicleProfile.h"
#include "Mapestra/Styles/VIZWayKind.h"
#include "Platform/Core/Runtime/ClassBuilder.h"

#include <algorithm>
#include <atomic>
#include <optional>

DEFINE_CATEGORY(SRVehicleProfile, WayKindExtension,
    c.method("velocityForWayKind:speed:height:weight:", &velocityForWayKind););

namespace {

std::atomic<bool> allowAllWaysFlag {false};

struct BaseSpeeds {
    double car;
    double truck;
};

// km/h without a limit of the way; nothing for kinds that are no roads for vehicles.
std::optional<BaseSpeeds> baseSpeedsForWayKind(int32_t wayKind)
{
    switch (wayKind) {
    case VIZWayKind::Motorway:
        return BaseSpeeds {120, 78};
    case VIZWayKind::MotorwayLink: case VIZWayKind::TrunkLink: case VIZWayKind::PrimaryLink:
    case VIZWayKind::SecondaryLink: case VIZWayKind::TertiaryLink:
        return BaseSpeeds {40, 20};
    case VIZWayKind::Tertiary:
        return BaseSpeeds {29, 20};
    case VIZWayKind::Trunk: case VIZWayKind::Primary:
        return BaseSpeeds {70, 60};
    case VIZWayKind::Secondary:
        return BaseSpeeds {35, 33};
    case VIZWayKind::LivingStreet:
        return BaseSpeeds {20, 15};
    case VIZWayKind::Residential: case VIZWayKind::Service: case VIZWayKind::Unclassified:
        return BaseSpeeds {28, 3};
    case VIZWayKind::Path: case VIZWayKind::Track:
        return BaseSpeeds {10, 10};
    case VIZWayKind::Goodtrack:
        return BaseSpeeds {15, 15};
    case VIZWayKind::Ferry:
        return BaseSpeeds {2, 2};
    default:
        return std::nullopt;
    }
}

// The lightest weight limit a truck of the profile passes: the 2.8 t truck passes 2.7 t.
double weightLimitPassedBy(int32_t profileKind)
{
    switch (profileKind) {
    case 1:
        return 2.7;
    case 2:
        return 7.5;
    default:
        return 40;
    }
}

} // namespace

double velocityForWayKind(const SRVehicleProfile& self, int32_t wayKind, int32_t speed, float height, float weight)
{
    if (speed < 0)
        return -1;
    const std::optional<BaseSpeeds> base = baseSpeedsForWayKind(wayKind);
    const bool isCar = self.kind() == 0;
    if (isCar) {
        const double carSpeed = base ? base->car : (allowAllWays() ? 1 : -1);
        // A legal limit replaces a car's table speed even upwards: a residential way counts 28
        // without a limit, but 0.8 × 50 = 40 with one of 50. Testing carSpeed keeps a limit from
        // opening a closed kind.
        return speed > 0 && carSpeed > 0 ? 0.8 * speed : carSpeed;
    }
    if (!base && !allowAllWays())
        return -1;
    const double truckSpeed = base ? base->truck : 1;
    // The comparison is strict, so kind 2 passes a limit of 7.5 and is refused at 7.4.
    if (weight > 0 && weight < weightLimitPassedBy(self.kind()))
        return -1;
    if (height > 0 && height < 4)
        return -1;
    // A limit can only slow a truck: on a motorway 80 gives min(78, 64) = 64, while 120 stays at
    // 78.
    return speed > 0 ? std::min(truckSpeed, 0.8 * speed) : truckSpeed;
}

void setAllowAllWays(bool allowAllWays) { allowAllWaysFlag.store(allowAllWays); }

bool allowAllWays() { return allowAllWaysFlag.load(); }
