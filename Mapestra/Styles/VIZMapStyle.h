#pragma once

#include "Platform/Core/Geometry/Geometry.h"

#include <cstddef>
#include <cstdint>
#include <optional>

class Color;
class String;

// How the map looks for each way kind: the colour table, the line widths by the visible height,
// the two passes of road drawing (frame, then inlay) and the rules by which the map server takes,
// names and marks roads by scale. The colours are made once per process, opaque and calibrated,
// and shared by every map of the process.
class VIZMapStyle {
public:
    VIZMapStyle() = delete;

    static Color& motorWayFrameColor();
    static Color& motorWayColor();
    static Color& trunkFrameColor();
    static Color& trunkColor();
    static Color& primaryFrameColor();
    static Color& primaryColor();
    static Color& secondaryColor();
    static Color& secondaryShieldColor();
    static Color& tertiaryColor();
    static Color& residentialStreetColor();
    static Color& pedestrianColor();
    static Color& waterColor();
    static Color& buildingColor();
    static Color& parkingColor();
    static Color& forstlandColor();
    static Color& grasslandColor();
    static Color& industrialColor();
    static Color& farmlandColor();
    static Color& residentialColor();
    static Color& armenityColor();
    // The sea under the land outlines, and the land (the whole map when it has no outlines).
    static Color& seaColor();
    static Color& landColor();

    // The visible height in km of a visible height in degrees (× 3.14 / 180 × 6500, as a float).
    static float kmForVisibleHeight(double degrees);
    // Roads get their inner line (the second pass) while less than 30 km are visible.
    static bool isInlayMode(float km);
    // The width in points that a kind is stroked with while km are visible.
    static float lineWithForKind(int32_t kind, float km);

    // First pass: the colour that a kind is filled (areas) or stroked with; nullptr for the kinds
    // the map does not draw.
    static Color* colorForKind(int32_t kind, bool inlayMode);

    // Second pass: the inner line drawn over a road or railway stroked `width` wide.
    struct Inlay {
        Color* color;
        float width;
        // Railways: 4 points drawn, 4 points left out.
        bool dashed;
    };
    static std::optional<Inlay> inlayForKind(int32_t kind, float width);
    static constexpr double inlayDashPattern[2] = {4, 4};

    // What the map server knows of a highway when it decides whether to draw or send it.
    struct Highway {
        int32_t kind;
        const String* ref;
        // The extent of its nodes, in degrees.
        Size boundingBox;
        size_t numberOfNodes;
    };
    // Whether the map server takes the highway into a section of the given size in degrees;
    // highways with fewer than 2 nodes are left out of pictures only.
    static bool takesHighway(const Highway& highway, Size visibleSize, bool forPicture);
    // Whether a named highway gets its name laid along it in a picture of that visible height.
    static bool showsRoadNameLabel(int32_t kind, double visibleHeight);
    // Whether a named way other than a highway gets its name at its centre.
    static bool showsWayNameLabel(double visibleHeight);
    // The shield colour of a highway kind; nullptr for kinds that get no shields.
    static Color* shieldColorForKind(int32_t kind);
};
