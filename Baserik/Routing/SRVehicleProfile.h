#pragma once

#include "Platform/Core/Runtime/Class.h"

#include <cstdint>

// The kind of vehicle routes are planned for: 0 car, 1 truck up to 2.8 t, 2 up to 7.5 t, 3 up to
// 40 t. One shared profile per kind lives for the process; one of them is current and gives new
// route requests their vehicle kind.
class SRVehicleProfile : public Object {
    OBJECT_CLASS(SRVehicleProfile)
public:
    SRVehicleProfile() = default;

    static SRVehicleProfile& PKWProfile();
    static SRVehicleProfile& LKW2_8tProfile();
    static SRVehicleProfile& LKW7_5tProfile();
    static SRVehicleProfile& LKW40tProfile();
    // The current profile; the 40 t truck when none was chosen.
    static SRVehicleProfile& currentProfile();
    // Makes the shared profile of the kind current; any other kind changes nothing.
    static void setCurrentProfileKind(int32_t kind);

    int32_t kind() const noexcept { return kind_; }
    void setKind(int32_t kind) noexcept { kind_ = kind; }
    // The basic velocity in km/h on a way of the map engine's way kind (1 to 19).
    float _velocityForWayKind(int32_t wayKind) const;

private:
    int32_t kind_ = 0;
};
