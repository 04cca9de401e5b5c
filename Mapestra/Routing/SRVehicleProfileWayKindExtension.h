#pragma once

#include <cstdint>

class SRVehicleProfile;

// The cost model of route searches: the speed of a vehicle profile on a way of a kind with its
// legal limits (speed in km/h, 0 for none; height in m and weight in t, 0 or less for none).
// Answers km/h; a value not above 0 closes the way for the profile. Every computation is given
// the profile it plans for: concurrent searches for different vehicles do not meet.
double velocityForWayKind(const SRVehicleProfile& self, int32_t wayKind, int32_t speed, float height, float weight);

// Class-wide, off at start: kinds without a speed of their own (pedestrian streets, footways,
// steps, ...) open at 1 km/h for every profile.
void setAllowAllWays(bool allowAllWays);
bool allowAllWays();
