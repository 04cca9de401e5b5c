/*
 * Settles how map ways look and which roads are taken at a given scale. For drawing, a visible
 * height in degrees becomes km through kmForVisibleHeight; the km choose the width band and the
 * inlay mode, and the stroke width in turn sets the width of the inner line in inlayForKind. The
 * rules for taking and labelling highways compare degrees directly instead. Colours are
 * function-local statics made on first use, so the references and pointers handed out are not
 * owned by the caller.
 */
#include "Mapestra/Styles/VIZMapStyle.h"

#include "Mapestra/Styles/VIZWayKind.h"
#include "Platform/Core/Colors/Color.h"
#include "Platform/Core/Values/String.h"

#include <algorithm>
#include <array>

namespace {

Ref<Color> styleColor(int red, int green, int blue)
{
    // The divisor is a double, so 77 becomes about 0.302; integer division would turn every
    // channel below 255 into 0.
    return Color::colorWithCalibratedRed(red / 255.0, green / 255.0, blue / 255.0, 1);
}

// The platform's named colours, made once like the table's.
Color& sharedWhite()
{
    // Initialised once even when several threads come first together; the static Ref holds the
    // colour, so the returned reference outlives the call.
    static Ref<Color> color = Color::whiteColor();
    return *color;
}
Color& sharedLightGray()
{
    static Ref<Color> color = Color::lightGrayColor();
    return *color;
}
Color& sharedGray()
{
    static Ref<Color> color = Color::grayColor();
    return *color;
}
Color& sharedDarkGray()
{
    static Ref<Color> color = Color::darkGrayColor();
    return *color;
}
Color& sharedBrown()
{
    static Ref<Color> color = Color::brownColor();
    return *color;
}

// Widths of kinds 0 to 35 in the three bands above 2.5 km; other kinds are 1 wide there.
constexpr std::array<float, 36> widthsAbove30Km {4, 2, 2, 2, 2, 2, 2, 1, 2, 1, 2, 2, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 2, 1, 1, 2, 2, 2, 2, 1, 1, 2, 1, 1, 1, 3};
// The index is the kind: kind 8 is 2, 3 and 4 wide in the three tables from far to near, then 6
// wide in closeUpWidth.
constexpr std::array<float, 36> widthsAbove6Km {5, 4, 4, 4, 4, 4, 4, 1, 3, 1, 2, 2, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 2, 1, 1, 4, 4, 4, 4, 1, 1, 5, 1, 1, 1, 5};
constexpr std::array<float, 36> widthsAbove2_5Km {5, 4, 4, 4, 4, 4, 4, 1, 4, 1, 4, 4, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 4, 1, 1, 4, 4, 4, 4, 1, 1, 5, 1, 1, 1, 5};

float closeUpWidth(int32_t kind)
{
    // Unlike the tables this also names a kind above 35: kind 69 is 1 wide in the bands above 2.5
    // km and 6 wide here.
    switch (kind) {
    case 0: case 1: case 3: case 5:
        return 5;
    case 2: case 4: case 6: case 8: case 10: case 11:
    case 22: case 25: case 26: case 27: case 28: case 35: case 69:
        return 6;
    case 31:
        return 10;
    default:
        return 2;
    }
}

float bandWidth(const std::array<float, 36>& widths, int32_t kind)
{
    // The range test comes before the index is used, as kinds such as 47 or 69, and -1 for no
    // kind, lie outside the 36 entries.
    return kind >= 0 && kind < static_cast<int32_t>(widths.size()) ? widths[static_cast<size_t>(kind)] : 1;
}

bool isRailway(int32_t kind) { return kind >= 24 && kind <= 28; }

// A motorway whose number (the ref from its second character on) is above 24 is a minor one.
bool isMinorMotorway(const String* ref)
{
    // With "A24" the number is 24 and the road is not minor, with "A25" it is. A null ref or one
    // of a single character has no number to read and counts as not minor.
    return ref && ref->length() > 1 && ref->substringFromIndex(1)->intValue() > 24;
}

} // namespace

Color& VIZMapStyle::motorWayFrameColor()
{
    static Ref<Color> color = styleColor(37, 43, 79);
    return *color;
}
Color& VIZMapStyle::motorWayColor()
{
    static Ref<Color> color = styleColor(77, 89, 164);
    return *color;
}
Color& VIZMapStyle::trunkFrameColor()
{
    static Ref<Color> color = styleColor(170, 110, 121);
    return *color;
}
Color& VIZMapStyle::trunkColor()
{
    static Ref<Color> color = styleColor(196, 10, 10);
    return *color;
}
Color& VIZMapStyle::primaryFrameColor()
{
    static Ref<Color> color = styleColor(127, 6, 6);
    return *color;
}
Color& VIZMapStyle::primaryColor()
{
    static Ref<Color> color = styleColor(196, 10, 10);
    return *color;
}
Color& VIZMapStyle::secondaryColor()
{
    static Ref<Color> color = styleColor(253, 214, 164);
    return *color;
}
Color& VIZMapStyle::secondaryShieldColor()
{
    static Ref<Color> color = styleColor(210, 179, 135);
    return *color;
}
Color& VIZMapStyle::tertiaryColor()
{
    static Ref<Color> color = styleColor(225, 225, 10);
    return *color;
}
Color& VIZMapStyle::residentialStreetColor() { return sharedWhite(); }
Color& VIZMapStyle::pedestrianColor()
{
    static Ref<Color> color = styleColor(232, 223, 232);
    return *color;
}
Color& VIZMapStyle::waterColor()
{
    static Ref<Color> color = styleColor(181, 208, 248);
    return *color;
}
Color& VIZMapStyle::buildingColor()
{
    static Ref<Color> color = styleColor(203, 153, 153);
    return *color;
}
Color& VIZMapStyle::parkingColor()
{
    static Ref<Color> color = styleColor(246, 238, 183);
    return *color;
}
Color& VIZMapStyle::forstlandColor()
{
    static Ref<Color> color = styleColor(141, 196, 108);
    return *color;
}
Color& VIZMapStyle::grasslandColor()
{
    static Ref<Color> color = styleColor(191, 234, 158);
    return *color;
}
Color& VIZMapStyle::industrialColor()
{
    static Ref<Color> color = styleColor(221, 211, 215);
    return *color;
}
Color& VIZMapStyle::farmlandColor()
{
    static Ref<Color> color = styleColor(233, 216, 189);
    return *color;
}
Color& VIZMapStyle::residentialColor()
{
    static Ref<Color> color = styleColor(220, 220, 219);
    return *color;
}
Color& VIZMapStyle::armenityColor()
{
    static Ref<Color> color = Color::blackColor();
    return *color;
}
Color& VIZMapStyle::seaColor()
{
    static Ref<Color> color = styleColor(113, 188, 228);
    return *color;
}
Color& VIZMapStyle::landColor()
{
    static Ref<Color> color = styleColor(193, 218, 135);
    return *color;
}

// One degree gives about 113.4 km, so the 30 km limit of the inlay mode lies near 0.26 degrees.
float VIZMapStyle::kmForVisibleHeight(double degrees) { return static_cast<float>(degrees * 3.14 / 180 * 6500); }

bool VIZMapStyle::isInlayMode(float km) { return km < 30; }

float VIZMapStyle::lineWithForKind(int32_t kind, float km)
{
    // The bands must be tested from the largest down, since 40 km also passes the later tests.
    // Each bound belongs to the band below it: exactly 30 km uses the widths above 6 km.
    if (km > 30)
        return bandWidth(widthsAbove30Km, kind);
    if (km > 6)
        return bandWidth(widthsAbove6Km, kind);
    if (km > 2.5f)
        return bandWidth(widthsAbove2_5Km, kind);
    return closeUpWidth(kind);
}

Color* VIZMapStyle::colorForKind(int32_t kind, bool inlayMode)
{
    // In inlay mode a road's colour here is only the frame, because the second pass lays the main
    // colour over it; otherwise this single stroke has to carry the road's colour itself. Kinds 0
    // and 1 therefore change from the dark frame blue to the lighter motorway blue at 30 km.
    // Areas, water and railways look the same in both modes. Kinds without a case, such as 9, give
    // nullptr, which the caller must test for.
    switch (kind) {
    case 0: case 1:
        return inlayMode ? &motorWayFrameColor() : &motorWayColor();
    case 2: case 3:
        return inlayMode ? &trunkFrameColor() : &trunkColor();
    case 4: case 5:
        return inlayMode ? &primaryFrameColor() : &primaryColor();
    case 6: case 7: case 8:
        return inlayMode ? &sharedDarkGray() : &sharedLightGray();
    case 10: case 11: case 12: case 22:
        return inlayMode ? &sharedGray() : &sharedWhite();
    case 13: case 20: case 69:
        return &sharedBrown();
    case 19:
        return &sharedWhite();
    case 21: case 24: case 25: case 26: case 27: case 28: case 65:
        return &sharedLightGray();
    case 30: case 31: case 32: case 33: case 34: case 35: case 36: case 37: case 38: case 43:
        return &waterColor();
    case 40:
        return &buildingColor();
    case 41:
        return &parkingColor();
    case 44: case 48: case 56: case 57: case 58: case 60: case 62: case 63: case 64: case 66:
        return &forstlandColor();
    case 45:
        return &industrialColor();
    case 46:
        return &farmlandColor();
    case 47:
        return &residentialColor();
    case 67:
        return &grasslandColor();
    default:
        return nullptr;
    }
}

std::optional<VIZMapStyle::Inlay> VIZMapStyle::inlayForKind(int32_t kind, float width)
{
    auto inlay = [width](Color& color, float reduction, bool dashed) {
        // What the reduction takes off stays visible as the frame: a motorway 5 wide gets an inner
        // line of 3, leaving 1 on each side. The floor of 1 keeps thin roads visible: kind 7 at
        // width 1 would otherwise get an inner line of 0.
        return Inlay {&color, std::max(1.0f, width - reduction), dashed};
    };
    switch (kind) {
    case 0: case 1:
        return inlay(motorWayColor(), 2, false);
    case 2: case 3:
        return inlay(trunkColor(), 2, false);
    case 4: case 5:
        return inlay(primaryColor(), 1, false);
    case 6: case 7:
        return inlay(secondaryColor(), 1, false);
    case 8: case 10:
        return inlay(tertiaryColor(), 1, false);
    case 11: case 22:
        return inlay(residentialStreetColor(), 1, false);
    case 12:
        return inlay(pedestrianColor(), 1, false);
    default:
        // The white dashes lie on the light gray stroke that colorForKind gives kinds 24 to 28, so
        // the gray shows through the gaps. A railway 4 wide gets dashes 1 wide.
        if (isRailway(kind))
            return inlay(sharedWhite(), 3, true);
        return std::nullopt;
    }
}

bool VIZMapStyle::takesHighway(const Highway& highway, Size visibleSize, bool forPicture)
{
    const double height = visibleSize.height;
    // The kinds from Motorway to Tertiary are 0 to 8, links included, so this comparison relies on
    // their numbering. The limit of 0.09 degrees is about 10 km.
    if (height > 0.09 && (highway.kind < VIZWayKind::Motorway || highway.kind > VIZWayKind::Tertiary))
        return false;
    // From about 227 km on, only kind 0 remains; its links go as well.
    if (height > 2.0 && highway.kind != VIZWayKind::Motorway)
        return false;
    if (height > 2.7 && highway.kind == VIZWayKind::Motorway && isMinorMotorway(highway.ref))
        return false;
    // A link is dropped only when it is small in both directions. With 1 by 1 degree visible, one
    // of 0.04 by 0.04 goes, while one 0.04 high and 0.06 wide stays. Links are already gone above
    // 2.0 degrees, so this rule matters between 0.09 and 2.0.
    if (height > 0.09 && highway.kind == VIZWayKind::MotorwayLink && highway.boundingBox.height < 0.05 * height
        && highway.boundingBox.width < 0.05 * visibleSize.width)
        return false;
    return !forPicture || highway.numberOfNodes >= 2;
}

bool VIZMapStyle::showsRoadNameLabel(int32_t kind, double visibleHeight)
{
    // The kinds are compared exactly, so links do not share the rule of their main road: kind 1
    // falls to the last limit of 0.04 degrees, about 4.5 km.
    if (kind == VIZWayKind::Motorway || kind == VIZWayKind::Trunk)
        return true;
    if (kind == VIZWayKind::Primary || kind == VIZWayKind::Secondary)
        return visibleHeight < 0.056;
    return visibleHeight < 0.04;
}

bool VIZMapStyle::showsWayNameLabel(double visibleHeight) { return visibleHeight < 0.06; }

Color* VIZMapStyle::shieldColorForKind(int32_t kind)
{
    // Here links do share the colour of their main road, except that kind 6 has a shield and kind
    // 7 has none. Kind 6 uses a darker tone than its inlay colour.
    switch (kind) {
    case 0: case 1:
        return &motorWayColor();
    case 2: case 3:
        return &trunkColor();
    case 4: case 5:
        return &primaryColor();
    case 6:
        return &secondaryShieldColor();
    default:
        return nullptr;
    }
}
