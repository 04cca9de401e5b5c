/*
 * Holds the path of one way kind, translates between way kinds and their names, and decides how a
 * kind is drawn: as an area or a line, and before or after which others. The kind number carries
 * all of this, being the index into the name table as well as a rank in compare. For a named path
 * labelRect finds the longest straight run and stores anchor and angle, which drawLabel only
 * reads, so the label has to be placed before it is drawn.
 */
#include "Mapestra/Drawing/VIZMapPath.h"

#include "Mapestra/Drawing/VIZLabelGeometry.h"
#include "Mapestra/Styles/VIZKindNames.h"
#include "Mapestra/Styles/VIZWayKind.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Values/String.h"
#include "Platform/Graphics/Paths/BezierPath.h"

#include <array>
#include <string_view>

DEFINE_CLASS(VIZMapPath, Object,
    c.keyAccessor("kind", &VIZMapPath::kind);
    c.keyAccessor("name", &VIZMapPath::name););

namespace {

// The position in the table is the kind, so the order has to match the numbers used further down,
// such as 68 for "proposed"; a name inserted in the middle would shift all kinds after it.
constexpr std::array<std::string_view, VIZWayKind::Count> wayKindNames {
    "motorway", "motorway_link", "trunk", "trunk_link", "primary", "primary_link", "secondary", "secondary_link",
    "tertiary", "tertiary_link", "living_street", "residential", "pedestrian", "path", "steps", "cycleway",
    "cycleway_opposite", "cycleway_track", "cycleway_lane", "service", "track", "footway", "unclassified", "hintpath",
    "railway_construction", "railway_rail", "railway_abandoned_tram", "railway_tram", "railway_abandoned",
    "railway_platform", "waterway_water", "waterway_river", "waterway_riverbank", "waterway_drain", "waterway_stream",
    "waterway_canal", "waterway_dock", "natural_water", "landuse_basin", "natural_peak", "building", "amenity_parking",
    "amenity_bicycle_parking", "landuse_reservoir", "landuse_forest", "landuse_industrial", "landuse_farmland",
    "landuse_residential", "leisure_park", "building_terrace", "building_roof", "building_garage", "building_garages",
    "building_apartments", "building_house", "building_residential", "landuse_grass", "landuse_greenfield",
    "landuse_village_green", "landuse_railway", "landuse_recreation_ground", "landuse_cemetery", "landuse_allotments",
    "landuse_meadow", "landuse_farmyard", "landuse_construction", "natural_wood", "natural_grassland", "proposed",
    "goodtrack", "ferry", "land_polygone", "arrowedhintpath"};

constexpr int32_t proposedKind = 68;

// The names as texts, made once for the process.
const VIZKindNames& wayKindTexts()
{
    static const VIZKindNames texts(wayKindNames);
    return texts;
}

ComparisonResult byFlag(bool mine, bool theirs)
{
    // A path with the flag sorts before one without it.
    if (mine == theirs)
        return ComparisonResult::Same;
    return mine ? ComparisonResult::Ascending : ComparisonResult::Descending;
}

} // namespace

VIZMapPath::VIZMapPath(int32_t kind, Ref<String> name) : name_(std::move(name)), bezierPath_(BezierPath::bezierPath()), kind_(kind) {}

BezierPath& VIZMapPath::bezierPath() const noexcept { return *bezierPath_; }

VIZMapPath::~VIZMapPath() = default;

int32_t VIZMapPath::waykindForString(const String& name)
{
    const int32_t kind = wayKindTexts().kindForName(name);
    // "proposed" keeps its place in the table, so that "goodtrack" to "arrowedhintpath" stay 69 to
    // 72; only the way from name to kind hides it.
    return kind == proposedKind ? VIZWayKind::None : kind;
}

Ref<String> VIZMapPath::stringForWaykind(int32_t kind)
{
    return wayKindTexts().nameForKind(kind);
}

bool VIZMapPath::isClosedPathForKind(int32_t kind)
{
    switch (kind) {
    // Being an area is independent of being a waterway: riverbank (32) and dock (36) are both. The
    // building variants 49 to 55 and the kinds 30, 42, 57 to 59 and 71 count as lines and are
    // stroked.
    case 32: case 36: case 37: case 38: case 40: case 41: case 43: case 44: case 45: case 46: case 47: case 48: case 56:
    case 60: case 61: case 62: case 63: case 64: case 65: case 66: case 67:
        return true;
    default:
        return false;
    }
}

void VIZMapPath::setBezierPath(Ref<BezierPath> path) { bezierPath_ = std::move(path); }

Point VIZMapPath::firstPoint() const
{
    if (bezierPath_->isEmpty())
        return Point {};
    std::span<const Point> points;
    bezierPath_->elementAtIndex(0, points);
    // The last point of an element is its end point, which for a move is its only one.
    return points.empty() ? Point {} : points.back();
}

Point VIZMapPath::lastPoint() const { return bezierPath_->isEmpty() ? Point {} : bezierPath_->currentPoint(); }

bool VIZMapPath::isClosedPath() const { return isClosedPathForKind(kind_); }

bool VIZMapPath::isWaterway() const noexcept { return kind_ >= VIZWayKind::WaterwayRiver && kind_ <= VIZWayKind::WaterwayDock; }

bool VIZMapPath::isLanduseResidential() const noexcept { return kind_ == VIZWayKind::LanduseResidential; }

ComparisonResult VIZMapPath::compare(const VIZMapPath& other) const
{
    // Each test decides only where the one before sees no difference. Residential land (47) comes
    // before a river (31), the river before a forest (44) and the forest before a motorway (0),
    // which so covers all three.
    if (ComparisonResult order = byFlag(isLanduseResidential(), other.isLanduseResidential()); order != ComparisonResult::Same)
        return order;
    if (ComparisonResult order = byFlag(isWaterway(), other.isWaterway()); order != ComparisonResult::Same)
        return order;
    if (kind_ == other.kind_)
        return ComparisonResult::Same;
    return kind_ > other.kind_ ? ComparisonResult::Ascending : ComparisonResult::Descending;
}

bool VIZMapPath::firstPoint(Point& first, Point& second) const
{
    if (!name_)
        return false;
    // The result true only says that the path has a name, not that a run of any length was found.
    longestStraightRun(elementEndPoints(*bezierPath_), false, first, second);
    return true;
}

Rect VIZMapPath::labelRectForString(const String* text, Point first, Point last)
{
    // Placing a text other than the name also replaces anchor_ and angle_, and so moves where
    // drawLabel puts the name.
    return labelRectAlongLine(text, first, last, anchor_, angle_);
}

Rect VIZMapPath::labelRect()
{
    Point first, second;
    if (!firstPoint(first, second))
        return Rect {};
    return labelRectForString(name_.get(), first, second);
}

void VIZMapPath::drawLabel() const
{
    if (name_)
        drawString(*name_, anchor_, angle_);
}

void VIZMapPath::drawString(const String& text, Point point, float angle) { drawRotatedString(text, point, angle); }
