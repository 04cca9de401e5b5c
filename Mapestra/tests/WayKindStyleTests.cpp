/*
 * Pins the rules by which ways are drawn: their kind numbers and names, the drawing order, line
 * widths, colours, the choice of roads for a scale and the places of shields. The kind, an
 * integer, ties these together: VIZMapPath translates names into it, and VIZMapStyle and
 * VIZShieldPlacement decide by it. Named colours are shared objects, so several checks compare
 * addresses instead of components. Most tests are plain tables; the shield test builds up state,
 * each call depending on the shields already placed.
 */
#include "Mapestra/Drawing/VIZMapPath.h"
#include "Mapestra/Drawing/VIZMapShield.h"
#include "Mapestra/Drawing/VIZShieldPlacement.h"
#include "Mapestra/Styles/VIZMapStyle.h"

#include "Platform/Core/Colors/Color.h"
#include "Platform/Core/Values/String.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <optional>
#include <vector>

namespace {

// Components run from 0 to 1; adding 0.5 before the cast rounds them instead of cutting them off.
// 0.3019 * 255 is 76.98 and becomes 77. Alpha is left out.
std::array<int, 3> rgb255(const Color& color)
{
    const auto rgba = color.rgba();
    return {static_cast<int>(rgba[0] * 255 + 0.5), static_cast<int>(rgba[1] * 255 + 0.5), static_cast<int>(rgba[2] * 255 + 0.5)};
}

// Sorts paths by compare and returns their kinds, so an expected order can be written as plain
// numbers. Only Ascending counts as less, which gives the strict order the sort requires, and
// paths that compare as Same keep their places.
std::vector<int> sortedKinds(std::vector<int> kinds)
{
    std::vector<Ref<VIZMapPath>> paths;
    for (int kind : kinds)
        paths.push_back(make<VIZMapPath>(kind));
    std::stable_sort(paths.begin(), paths.end(), [](const Ref<VIZMapPath>& a, const Ref<VIZMapPath>& b) {
        return a->compare(*b) == ComparisonResult::Ascending;
    });
    std::vector<int> order;
    for (const auto& path : paths)
        order.push_back(path->kind());
    return order;
}

} // namespace

// Names must match exactly: a capital letter, a highway_ prefix or an empty text gives -1, the
// number for no kind.
TEST(WayKinds, NamesAndNumbers)
{
    struct Case {
        const char* name;
        int kind;
    };
    const Case cases[] = {
        {"motorway", 0}, {"tertiary_link", 9}, {"hintpath", 23}, {"waterway_water", 30}, {"landuse_residential", 47},
        {"natural_grassland", 67}, {"goodtrack", 69}, {"arrowedhintpath", 72},
        // Never assigned, and unknown names.
        {"proposed", -1}, {"highway_motorway", -1}, {"", -1}, {"Motorway", -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(VIZMapPath::waykindForString(*String::withUTF8(c.name)), c.kind) << c.name;

    EXPECT_EQ(VIZMapPath::stringForWaykind(0)->utf8(), "motorway");
    // Number 68 has a name, but the name does not lead back to it: "proposed" reads as -1. That is
    // why the loop below leaves 68 out.
    EXPECT_EQ(VIZMapPath::stringForWaykind(68)->utf8(), "proposed");
    EXPECT_EQ(VIZMapPath::stringForWaykind(72)->utf8(), "arrowedhintpath");
    // Valid numbers run from 0 to 72; just beside them, at -1 and 73, and far beyond there is no
    // name.
    for (int kind : {-1, 73, 200})
        EXPECT_FALSE(VIZMapPath::stringForWaykind(kind)) << kind;
    // Every name but "proposed" reads back as its own number.
    for (int kind = 0; kind < 73; ++kind) {
        if (kind == 68)
            continue;
        EXPECT_EQ(VIZMapPath::waykindForString(*VIZMapPath::stringForWaykind(kind)), kind);
    }
}

// The loop runs past both ends of the valid kinds, so -2, -1 and 73 to 79 must be answered as
// well, with false. The static function and the method of a path have to agree for each kind.
TEST(WayKinds, AreasAndWaterways)
{
    const std::vector<int> areaKinds {32, 36, 37, 38, 40, 41, 43, 44, 45, 46, 47, 48, 56, 60, 61, 62, 63, 64, 65, 66, 67};
    ASSERT_EQ(areaKinds.size(), 21u);
    for (int kind = -2; kind < 80; ++kind) {
        const bool area = std::find(areaKinds.begin(), areaKinds.end(), kind) != areaKinds.end();
        EXPECT_EQ(VIZMapPath::isClosedPathForKind(kind), area) << kind;
        EXPECT_EQ(make<VIZMapPath>(kind)->isClosedPath(), area) << kind;
    }
    // Being a waterway follows neither from the name nor from being an area. Kind 30 is called
    // waterway_water and is none; 37 is closed and none; 31 is one without being closed, and 32
    // and 36 are both.
    for (int kind : {30, 37, 29})
        EXPECT_FALSE(make<VIZMapPath>(kind)->isWaterway()) << kind;
    for (int kind : {31, 32, 36})
        EXPECT_TRUE(make<VIZMapPath>(kind)->isWaterway()) << kind;
    EXPECT_TRUE(make<VIZMapPath>(47)->isLanduseResidential());
    EXPECT_FALSE(make<VIZMapPath>(45)->isLanduseResidential());
}

// The order runs from the first drawn to the last, and what comes later covers what lies beneath.
// Residential land, 47, leads, the waterways 36 and 31 follow, and the rest goes by falling
// number: 45, 40, 30, 5, 0.
TEST(WayKinds, DrawingOrderPutsResidentialLandFirstAndMotorwaysLast)
{
    EXPECT_EQ(sortedKinds({0, 47, 5, 31, 40, 36, 0, 30, 45}), (std::vector<int> {47, 36, 31, 45, 40, 30, 5, 0, 0}));
    // Equal kinds must compare as Same, also 47: if its special place put it before itself, the
    // sort would have no consistent order.
    EXPECT_EQ(make<VIZMapPath>(12)->compare(*make<VIZMapPath>(12)), ComparisonResult::Same);
    EXPECT_EQ(make<VIZMapPath>(47)->compare(*make<VIZMapPath>(47)), ComparisonResult::Same);
}

// Widths change at limits of the visible height in km, and a limit itself belongs to the closer
// view: a motorway is 4 wide at 30.01 km and 5 at exactly 30, and kind 40 goes from 1 at 2.51 km
// to 2 at 2.5.
TEST(MapStyle, LineWidthsByVisibleHeight)
{
    struct Case {
        int kind;
        float km;
        float width;
    };
    // The last rows look at the closest views, where widths can jump: kind 69 is 1 wide at 3 km
    // and 6 at 2 km. The unknown kind -1 still gets a width, 1 or 2.
    const Case cases[] = {
        {0, 100, 4}, {0, 30.01f, 4}, {0, 30, 5}, {8, 10, 3}, {8, 5, 4}, {35, 40, 3}, {35, 10, 5},
        {40, 2.51f, 1}, {40, 2.5f, 2}, {40, 100, 1}, {-1, 50, 1},
        {31, 2, 10}, {0, 2, 5}, {3, 1, 5}, {2, 2, 6}, {11, 2, 6}, {69, 2, 6}, {69, 3, 1}, {7, 2, 2}, {-1, 2, 2}, {72, 0.5f, 2},
    };
    for (const Case& c : cases)
        EXPECT_EQ(VIZMapStyle::lineWithForKind(c.kind, c.km), c.width) << "kind " << c.kind << " at " << c.km << " km";
}

TEST(MapStyle, VisibleHeightInKmAndInlayMode)
{
    // One degree comes to about 113.4 km with these constants. A more exact pi or another radius
    // would give a different height and shift the limits that are expressed in km.
    EXPECT_FLOAT_EQ(VIZMapStyle::kmForVisibleHeight(1), static_cast<float>(3.14 / 180 * 6500));
    EXPECT_TRUE(VIZMapStyle::isInlayMode(29.9f));
    EXPECT_FALSE(VIZMapStyle::isInlayMode(30));
}

// The first pass gives a motorway its own colour, or in inlay mode the darker frame colour. The
// second pass then yields the colour, width and dashing of the line inside.
TEST(MapStyle, ColoursOfBothPasses)
{
    EXPECT_EQ(rgb255(VIZMapStyle::motorWayColor()), (std::array<int, 3> {77, 89, 164}));
    EXPECT_EQ(rgb255(VIZMapStyle::motorWayFrameColor()), (std::array<int, 3> {37, 43, 79}));
    EXPECT_EQ(rgb255(VIZMapStyle::grasslandColor()), (std::array<int, 3> {191, 234, 158}));
    EXPECT_EQ(VIZMapStyle::waterColor().colorSpaceName()->utf8(), "NSCalibratedRGBColorSpace");
    EXPECT_EQ(VIZMapStyle::waterColor().alphaComponent(), 1);
    // The shared colours are made once.
    EXPECT_EQ(&VIZMapStyle::forstlandColor(), &VIZMapStyle::forstlandColor());

    struct FirstPass {
        int kind;
        bool inlayMode;
        // Without a value the kind has no colour in the first pass, and colorForKind must return
        // null.
        std::optional<std::array<int, 3>> color;
    };
    const FirstPass firstPass[] = {
        {0, false, std::array<int, 3> {77, 89, 164}}, {1, true, std::array<int, 3> {37, 43, 79}},
        {4, true, std::array<int, 3> {127, 6, 6}}, {6, false, std::array<int, 3> {170, 170, 170}},
        {8, true, std::array<int, 3> {85, 85, 85}}, {22, true, std::array<int, 3> {128, 128, 128}},
        {11, false, std::array<int, 3> {255, 255, 255}}, {13, true, std::array<int, 3> {153, 102, 51}},
        {30, false, std::array<int, 3> {181, 208, 248}}, {57, false, std::array<int, 3> {141, 196, 108}},
        {65, false, std::array<int, 3> {170, 170, 170}},
        {9, false, std::nullopt}, {23, false, std::nullopt}, {42, false, std::nullopt}, {61, false, std::nullopt},
        {68, false, std::nullopt}, {70, false, std::nullopt}, {71, false, std::nullopt}, {72, true, std::nullopt},
    };
    for (const FirstPass& c : firstPass) {
        Color* color = VIZMapStyle::colorForKind(c.kind, c.inlayMode);
        ASSERT_EQ(color != nullptr, c.color.has_value()) << c.kind;
        // The assertion above has already matched null with a missing value, so this is an
        // expected end and not a skipped case.
        if (!color)
            continue;
        EXPECT_EQ(rgb255(*color), *c.color) << c.kind;
    }

    struct SecondPass {
        int kind;
        float width;
        // Null stands for white, which is compared by its components; the other rows demand the
        // very object the style shares.
        Color* color;
        float inlayWidth;
        bool dashed;
    };
    // The inlay is never wider than the line in these rows: the motorway's 5 leaves 3 and a 4
    // leaves 3, while a line of 1 keeps 1 instead of vanishing. The dashed kinds 25 and 28 take
    // half, 6 to 3 and 2 to 1.
    const SecondPass secondPass[] = {
        {0, 5, &VIZMapStyle::motorWayColor(), 3, false}, {3, 2, &VIZMapStyle::trunkColor(), 1, false},
        {5, 4, &VIZMapStyle::primaryColor(), 3, false}, {7, 4, &VIZMapStyle::secondaryColor(), 3, false},
        {10, 1, &VIZMapStyle::tertiaryColor(), 1, false}, {22, 6, &VIZMapStyle::residentialStreetColor(), 5, false},
        {12, 2, &VIZMapStyle::pedestrianColor(), 1, false}, {25, 6, nullptr, 3, true}, {28, 2, nullptr, 1, true},
    };
    for (const SecondPass& c : secondPass) {
        auto inlay = VIZMapStyle::inlayForKind(c.kind, c.width);
        ASSERT_TRUE(inlay) << c.kind;
        const std::array<int, 3> white {255, 255, 255};
        EXPECT_TRUE(c.color ? inlay->color == c.color : rgb255(*inlay->color) == white) << c.kind;
        EXPECT_EQ(inlay->width, c.inlayWidth) << c.kind;
        EXPECT_EQ(inlay->dashed, c.dashed) << c.kind;
    }
    // A width of 5 is enough for an inlay on other kinds, so the empty result here is due to the
    // kind.
    for (int kind : {9, 13, 19, 23, 29, 31, 40})
        EXPECT_FALSE(VIZMapStyle::inlayForKind(kind, 5)) << kind;
}

// Whether a road is taken depends on its kind, its ref, its box and its nodes, measured against
// the visible height in degrees. A limit itself still takes the road: kind 2 is in at 2.0 and out
// at 2.01.
TEST(MapStyle, RoadSelectionByScale)
{
    // A missing ref stays null and does not become an empty string, since the two need not mean
    // the same: at 3.0 degrees a motorway without ref is taken while the A99 is not.
    auto text = [](const char* ref) { return ref ? String::withUTF8(ref) : nullptr; };
    struct Case {
        int kind;
        const char* ref;
        Size box;
        size_t nodes;
        double height;
        bool forPicture;
        bool taken;
    };
    const Size small {0.001, 0.001};
    // At 3.0 degrees A7 and A 24 are taken, so a blank in the ref does no harm; the A99 has to
    // wait until 2.7. For the links at height 1.0 the limit is 0.05: 0.04 by 0.04 goes, but 0.06
    // by 0.04 stays because one direction is enough.
    const Case cases[] = {
        {12, nullptr, small, 5, 0.09, true, true}, // exactly 0.09 degrees takes every kind
        {12, nullptr, small, 5, 0.091, true, false},
        {8, nullptr, small, 5, 0.5, true, true},
        {9, nullptr, small, 5, 0.5, true, false},
        {2, nullptr, small, 5, 2.0, true, true},
        {2, nullptr, small, 5, 2.01, true, false},
        {0, "A7", small, 5, 3.0, true, true},
        {0, "A 24", small, 5, 3.0, true, true},
        {0, "A99", small, 5, 3.0, true, false},
        {0, "A99", small, 5, 2.7, true, true},
        {0, nullptr, small, 5, 3.0, true, true},
        // A motorway link smaller than 5 % of the section in both directions goes.
        {1, nullptr, {0.04, 0.04}, 5, 1.0, true, false},
        {1, nullptr, {0.06, 0.04}, 5, 1.0, true, true},
        {1, nullptr, {0.04, 0.04}, 5, 0.09, true, true},
        // Pictures need two nodes; the vector answer takes any.
        {0, nullptr, small, 1, 0.05, true, false},
        {0, nullptr, small, 1, 0.05, false, true},
    };
    for (const Case& c : cases) {
        // Holds the string for the whole pass, because the highway below receives only the raw
        // pointer.
        Ref<String> ref = text(c.ref);
        const VIZMapStyle::Highway highway {c.kind, ref.get(), c.box, c.nodes};
        EXPECT_EQ(VIZMapStyle::takesHighway(highway, Size {c.height, c.height}, c.forPicture), c.taken)
            << "kind " << c.kind << " ref " << (c.ref ? c.ref : "-") << " at " << c.height;
    }
}

// The less important the road, the closer the view must be before its name appears: kind 4 is
// named at 0.05 degrees but not at 0.06, kind 8 not at 0.05 but at 0.039. Names of ways go by the
// height alone.
TEST(MapStyle, RoadNamesByScale)
{
    struct Case {
        int kind;
        double height;
        bool shown;
    };
    const Case cases[] = {
        {0, 5, true}, {2, 5, true}, {4, 0.06, false}, {4, 0.05, true}, {6, 0.0559, true}, {8, 0.05, false}, {8, 0.039, true}, {11, 0.039, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(VIZMapStyle::showsRoadNameLabel(c.kind, c.height), c.shown) << c.kind << " at " << c.height;
    EXPECT_TRUE(VIZMapStyle::showsWayNameLabel(0.059));
    EXPECT_FALSE(VIZMapStyle::showsWayNameLabel(0.06));
}

// One placement collects the shields of several roads, and a new candidate is measured against
// those already there. The order of the calls therefore decides which shields remain.
TEST(Shields, NodesColoursAndDistance)
{
    VIZShieldPlacement placement;
    // Nodes 1 and 6 lie 50 pixels apart: only the first gets a shield; node 11 is far enough.
    const Point motorwayNodes[] = {{0, 0}, {10, 10}, {20, 10}, {30, 10}, {40, 10}, {50, 10}, {60, 10}, {70, 10}, {80, 10}, {90, 10}, {100, 10}, {110, 10}};
    placement.addShieldsForHighway(0, "A 7"_s.get(), motorwayNodes);
    ASSERT_EQ(placement.shields().size(), 2u);
    EXPECT_EQ(placement.shields()[0]->point(), (Point {10, 10}));
    EXPECT_EQ(placement.shields()[1]->point(), (Point {110, 10}));
    // The blank is taken out of the ref, so "A 7" is shown as A7.
    EXPECT_EQ(placement.shields()[0]->ref()->utf8(), "A7");
    EXPECT_EQ(placement.shields()[0]->color().get(), &VIZMapStyle::motorWayColor());

    // Another road's shield near a placed one is left out too; kinds 0 to 6 only, with a ref.
    const Point secondaryNodes[] = {{100, 100}, {115, 20}, {200, 200}};
    // Of these three nodes only the second is a candidate. At (115, 20) it lies about 11 pixels
    // from the shield at (110, 10) and is dropped, although the road is a different one.
    placement.addShieldsForHighway(6, "B 3"_s.get(), secondaryNodes);
    placement.addShieldsForHighway(7, "K 1"_s.get(), std::span<const Point>(motorwayNodes).subspan(0, 2));
    const Point farNodes[] = {{500, 500}, {600, 600}};
    placement.addShieldsForHighway(4, nullptr, farNodes);
    EXPECT_EQ(placement.shields().size(), 2u);
    // These nodes gave nothing in the call without a ref; now they do, so their position was not
    // what kept the shield away.
    placement.addShieldsForHighway(6, "B 3"_s.get(), farNodes);
    ASSERT_EQ(placement.shields().size(), 3u);
    // Kind 6 has a separate shield colour, while kinds 3 and 5 reuse the colours of their lines.
    EXPECT_EQ(placement.shields()[2]->color().get(), &VIZMapStyle::secondaryShieldColor());
    EXPECT_EQ(VIZMapStyle::shieldColorForKind(3), &VIZMapStyle::trunkColor());
    EXPECT_EQ(VIZMapStyle::shieldColorForKind(5), &VIZMapStyle::primaryColor());
}
