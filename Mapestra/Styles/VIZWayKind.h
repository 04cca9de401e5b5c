#pragma once

#include <cstdint>

// Way kinds number the OSM way classes for import, tiles, speeds and drawing alike: 0 to 72, the
// index of the kind's name (VIZMapPath::stringForWaykind). Entities and tiles store a kind in one
// byte. The kinds that rules name by number have a constant here.
struct VIZWayKind {
    static constexpr int32_t None = -1;
    // What a byte holds for no kind.
    static constexpr int32_t NoKindByte = 255;
    static constexpr int32_t Count = 73;

    static constexpr int32_t Motorway = 0;
    static constexpr int32_t MotorwayLink = 1;
    static constexpr int32_t Trunk = 2;
    static constexpr int32_t TrunkLink = 3;
    static constexpr int32_t Primary = 4;
    static constexpr int32_t PrimaryLink = 5;
    static constexpr int32_t Secondary = 6;
    static constexpr int32_t SecondaryLink = 7;
    static constexpr int32_t Tertiary = 8;
    static constexpr int32_t TertiaryLink = 9;
    static constexpr int32_t LivingStreet = 10;
    static constexpr int32_t Residential = 11;
    static constexpr int32_t Pedestrian = 12;
    static constexpr int32_t Path = 13;
    static constexpr int32_t Service = 19;
    static constexpr int32_t Track = 20;
    static constexpr int32_t Unclassified = 22;
    static constexpr int32_t WaterwayRiver = 31;
    static constexpr int32_t WaterwayDock = 36;
    static constexpr int32_t LanduseResidential = 47;
    static constexpr int32_t Goodtrack = 69;
    static constexpr int32_t Ferry = 70;
};
