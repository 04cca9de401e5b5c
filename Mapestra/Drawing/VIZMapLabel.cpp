/*
 * Measures, places and draws the names on the map. prepareForMapWithKm picks a text style from a
 * label's kind and the visible height and stores it in one value shared by all labels; attributes,
 * labelRect and drawLabel read it back. Each label therefore has to be prepared right before it is
 * measured or drawn, or it takes the style of the label prepared last. Road names differ: they
 * carry a stored rectangle and angle, worked out by roadNameLabel, and are drawn turned along
 * their line.
 */
#include "Mapestra/Drawing/VIZMapLabel.h"

#include "Baserik/Collections/ScalarValues.h"
#include "Baserik/Logging/SRLog.h"
#include "Mapestra/Drawing/VIZLabelGeometry.h"
#include "Mapestra/Styles/VIZKindNames.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Colors/Color.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Values/String.h"
#include "Platform/Graphics/Fonts/Font.h"
#include "Platform/Graphics/Fonts/StringDrawing.h"
#include "Platform/Graphics/Paths/BezierPath.h"

#include <array>
#include <atomic>
#include <string_view>
#include <vector>

DEFINE_CLASS(VIZMapLabel, Object,
    c.keyAccessor("name", &VIZMapLabel::name);
    c.keyAccessor("kind", &VIZMapLabel::kind););

namespace {

// The order carries meaning: place_village stands at position 2, the number that wayNameKind and
// styleForKind use for it.
constexpr std::array<std::string_view, 9> nodeKindNames {"place_city", "place_town", "place_village", "place_hamlet",
    "place_suburb", "place_locality", "natural_peak", "highway_motorway_junction", "highway_bus_stop"};

// Names of ways and areas are drawn like a village's name.
constexpr int32_t wayNameKind = 2;

// The order after None must match the styles array in labelTextStyle, which is indexed by the
// value less one.
enum class LabelTextStyle { None, Big, Middle, Small, Default };

// Atomic, so threads can read and write it without a data race, but it is still one value:
// preparing a label on one thread changes the style seen on the others.
std::atomic<LabelTextStyle> currentLabelTextStyle {LabelTextStyle::None};

const VIZKindNames& nodeKindTexts()
{
    static const VIZKindNames texts(nodeKindNames);
    return texts;
}

Ref<Dictionary> labelStyle(Ref<Font> font, Ref<Color> color)
{
    return Dictionary::withEntries({{String::withUTF8(FontAttributeName), std::move(font)},
        {String::withUTF8(ForegroundColorAttributeName), std::move(color)}});
}

// The styles of the calling thread (fonts are per thread); nil for None.
Ref<Dictionary> labelTextStyle(LabelTextStyle style)
{
    // Big, Middle, Small and Default in this order; Big has the value 1 and takes entry 0.
    thread_local const std::array<Ref<Dictionary>, 4> styles {
        labelStyle(Font::boldSystemFontOfSize(14), Color::darkGrayColor()),
        labelStyle(Font::systemFontOfSize(12), Color::darkGrayColor()),
        labelStyle(Font::systemFontOfSize(11), Color::darkGrayColor()),
        labelStyle(Font::systemFontOfSize(10), Color::blackColor()),
    };
    if (style == LabelTextStyle::None)
        return nullptr;
    return styles[static_cast<size_t>(style) - 1];
}

LabelTextStyle styleForKind(int32_t kind, float km)
{
    // The limit is strict. A village (2) is Middle at 50 km and Small above it; a peak (6) goes
    // from Small to None and so disappears.
    if (km > 50) {
        switch (kind) {
        case 0:
            return LabelTextStyle::Big;
        case 1:
            return LabelTextStyle::Middle;
        case 2: case 3: case 4:
            return LabelTextStyle::Small;
        default:
            return LabelTextStyle::None;
        }
    }
    switch (kind) {
    case 0: case 1:
        return LabelTextStyle::Big;
    case 2: case 3: case 4:
        return LabelTextStyle::Middle;
    case 5: case 6:
        return LabelTextStyle::Small;
    default:
        return LabelTextStyle::Default;
    }
}

std::vector<Point> nodePositions(const Array& nodes)
{
    std::vector<Point> positions;
    positions.reserve(nodes.count());
    for (size_t index = 0; index < nodes.count(); ++index) {
        Object* node = nodes.objectAtIndex(index);
        // The coordinates are read by key, and a node without a usable number counts as 0 instead
        // of being left out.
        positions.push_back(Point {floatValueOf(node->valueForKey(*"x"_s).get()).value_or(0),
            floatValueOf(node->valueForKey(*"y"_s).get()).value_or(0)});
    }
    return positions;
}

} // namespace

VIZMapLabel::VIZMapLabel(Point point, Ref<String> name, int32_t kind) : name_(std::move(name)), point_(point), kind_(kind) {}

int32_t VIZMapLabel::nodekindForString(const String& name)
{
    const int32_t kind = nodeKindTexts().kindForName(name);
    // An unknown name is only logged; the negative number still goes back to the caller, who has
    // to check for it.
    if (kind < 0)
        SRLog("ATTENTION: No kind for string %@", &name);
    return kind;
}

Ref<String> VIZMapLabel::stringForNodekind(int32_t kind)
{
    return nodeKindTexts().nameForKind(kind);
}

// Moves the text's point only. The rectangle a road name reports stays where it was set.
void VIZMapLabel::movePointBy(Point vector) noexcept
{
    point_.x += vector.x;
    point_.y += vector.y;
}

ComparisonResult VIZMapLabel::compare(const VIZMapLabel& other) const
{
    const bool roadName = kind_ == RoadNameKind;
    const bool otherRoadName = other.kind_ == RoadNameKind;
    // Road names sort after all other labels whatever their number, and equal among themselves.
    // The rest sort by rising kind, so a city comes before a village.
    if (roadName || otherRoadName) {
        if (roadName == otherRoadName)
            return ComparisonResult::Same;
        return roadName ? ComparisonResult::Descending : ComparisonResult::Ascending;
    }
    if (kind_ == other.kind_)
        return ComparisonResult::Same;
    return kind_ < other.kind_ ? ComparisonResult::Ascending : ComparisonResult::Descending;
}

void VIZMapLabel::prepareForMapWithKm(float km) const { currentLabelTextStyle.store(styleForKind(kind_, km)); }

Ref<Dictionary> VIZMapLabel::attributes() const { return labelTextStyle(currentLabelTextStyle.load()); }

Rect VIZMapLabel::labelRect() const
{
    if (kind_ == RoadNameKind)
        return labelRect_;
    Ref<Dictionary> style = attributes();
    // Without a style or a name the rectangle is empty but still lies at the label's point.
    const Size size = style && name_ ? sizeWithAttributes(*name_, style.get()) : Size {};
    return Rect {point_, size};
}

void VIZMapLabel::drawLabel() const
{
    // For a road name the style only decides whether it is drawn at all, since drawString uses its
    // own font.
    Ref<Dictionary> style = attributes();
    if (!style || !name_)
        return;
    if (kind_ == RoadNameKind)
        drawString(*name_, point_, angle_);
    else
        drawAtPoint(*name_, point_, style.get());
}

void VIZMapLabel::drawString(const String& text, Point point, float angle) { drawRotatedString(text, point, angle); }

std::optional<Point> VIZMapLabel::centerPointForNodes(const Array& nodes)
{
    if (nodes.isEmpty())
        return std::nullopt;
    // The plain mean of the nodes in single precision: (0, 0), (10, 0) and (10, 10) give about
    // (6.67, 3.33). A node listed twice counts twice.
    float sumX = 0;
    float sumY = 0;
    for (const Point& position : nodePositions(nodes)) {
        sumX += static_cast<float>(position.x);
        sumY += static_cast<float>(position.y);
    }
    const auto count = static_cast<float>(nodes.count());
    return Point {sumX / count, sumY / count};
}

bool VIZMapLabel::firstPoint(Point& first, Point& second, const Array& nodes)
{
    // The result is true even for fewer than two nodes, when both points are zero.
    longestStraightRun(nodePositions(nodes), true, first, second);
    return true;
}

bool VIZMapLabel::firstPoint(Point& first, Point& second, const BezierPath& path)
{
    longestStraightRun(elementEndPoints(path), false, first, second);
    return true;
}

Rect VIZMapLabel::labelRectForString(const String* text, Point first, Point last, Point* anchor, float* angle)
{
    // Starting from the caller's values means that they come back unchanged when no rectangle
    // results. Either pointer may be null.
    Point placedAnchor = anchor ? *anchor : Point {};
    float placedAngle = angle ? *angle : 0;
    const Rect rect = labelRectAlongLine(text, first, last, placedAnchor, placedAngle);
    if (anchor)
        *anchor = placedAnchor;
    if (angle)
        *angle = placedAngle;
    return rect;
}

Ref<VIZMapLabel> VIZMapLabel::roadNameLabel(const Ref<String>& name, Point first, Point last)
{
    Point anchor;
    float angle = 0;
    const Rect rect = labelRectAlongLine(name.get(), first, last, anchor, angle);
    // Zero width means there is no text or the line is too short for it, so no label is made.
    // Written this way, the test also rejects a width that is not a number.
    if (!(rect.size.width > 0))
        return nullptr;
    auto label = make<VIZMapLabel>(anchor, name, RoadNameKind);
    label->setAngle(angle);
    label->setLabelRect(rect);
    return label;
}

Ref<VIZMapLabel> VIZMapLabel::wayNameLabel(Point point, const Ref<String>& name, float km)
{
    auto label = make<VIZMapLabel>(point, name, wayNameKind);
    // Has to come before attributes, or the shift below would be measured in the style of another
    // label.
    label->prepareForMapWithKm(km);
    // The text starts a third of its width left of the point: a name 60 wide moves by 20. The name
    // is dereferenced here and must not be null.
    if (Ref<Dictionary> style = label->attributes())
        label->movePointBy({-sizeWithAttributes(*name, style.get()).width / 3, 0});
    return label;
}
