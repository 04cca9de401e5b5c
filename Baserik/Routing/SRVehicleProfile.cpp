/*
 * Looks up a basic speed from one table for cars and one shared by the three truck kinds, and
 * keeps four process-wide profiles with an atomic pointer to the current one. The named accessors
 * and the setter both go through sharedProfile, so the current pointer refers to one of those four
 * objects, which are not freed here.
 */
#include "Baserik/Routing/SRVehicleProfile.h"

#include "Baserik/Logging/SRLog.h"
#include "Platform/Core/Runtime/ClassBuilder.h"

#include <array>
#include <atomic>

DEFINE_CLASS(SRVehicleProfile, Object,
    c.keyAccessor("kind", &SRVehicleProfile::kind);
    c.method("_velocityForWayKind:", &SRVehicleProfile::_velocityForWayKind););

namespace {

// Both tables are indexed by way kind; entry 0 serves the kinds outside 1 to 19.
constexpr std::array<float, 20> carVelocities {30, 130, 95, 50, 45, 30, 10, 30, 30, 30, 30, 30, 30, 40, 40, 40, 30, 30, 30, 95};
constexpr std::array<float, 20> truckVelocities {25, 95, 60, 45, 40, 25, 10, 25, 25, 25, 25, 25, 25, 35, 35, 35, 25, 25, 25, 60};

// The shared profile of the kind, made once; its kind is set again on every call where it was
// changed (written only then: searches on other threads read it).
SRVehicleProfile& sharedProfile(int32_t kind)
{
    // The kind is the index and is not checked here: callers pass 0 to 3 or test the range first.
    static std::array<SRVehicleProfile*, 4> profiles = [] {
        std::array<SRVehicleProfile*, 4> made {};
        for (size_t index = 0; index < made.size(); ++index) {
            made[index] = new SRVehicleProfile();
            made[index]->setKind(static_cast<int32_t>(index));
        }
        return made;
    }();
    SRVehicleProfile& profile = *profiles[static_cast<size_t>(kind)];
    if (profile.kind() != kind)
        profile.setKind(kind);
    return profile;
}

std::atomic<SRVehicleProfile*> currentVehicleProfile {nullptr};

} // namespace

SRVehicleProfile& SRVehicleProfile::PKWProfile() { return sharedProfile(0); }

SRVehicleProfile& SRVehicleProfile::LKW2_8tProfile() { return sharedProfile(1); }

SRVehicleProfile& SRVehicleProfile::LKW7_5tProfile() { return sharedProfile(2); }

SRVehicleProfile& SRVehicleProfile::LKW40tProfile() { return sharedProfile(3); }

SRVehicleProfile& SRVehicleProfile::currentProfile()
{
    SRVehicleProfile* current = currentVehicleProfile.load();
    if (current)
        return *current;
    // The default is stored too, so later calls return at the first test.
    SRVehicleProfile& truck = LKW40tProfile();
    currentVehicleProfile.store(&truck);
    return truck;
}

void SRVehicleProfile::setCurrentProfileKind(int32_t kind)
{
    SRLog("setCurrentProfileKind %d", kind);
    if (kind < 0 || kind > 3)
        return;
    currentVehicleProfile.store(&sharedProfile(kind));
}

float SRVehicleProfile::_velocityForWayKind(int32_t wayKind) const
{
    // For example, way kind 1 gives 130 for a car and 95 for any truck, while 25 falls back to
    // entry 0: 30 and 25.
    size_t index = wayKind >= 1 && wayKind <= 19 ? static_cast<size_t>(wayKind) : 0;
    return kind_ == 0 ? carVelocities[index] : truckVelocities[index];
}
