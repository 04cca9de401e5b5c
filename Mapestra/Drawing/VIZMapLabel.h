#pragma once

#include "Platform/Core/Geometry/Geometry.h"
#include "Platform/Core/Runtime/Class.h"

#include <cstdint>
#include <optional>

class Array;
class BezierPath;
class Dictionary;
class String;
enum class ComparisonResult;

// One text on the map: a place name of a node kind (0 place_city to 8 highway_bus_stop), or a
// road name laid along its road (kind -1), drawn turned by its angle.
//
// Which text style labels are drawn in is class-wide: each label chooses it for its kind and the
// visible height of the map (prepareForMapWithKm) right before it is measured or drawn.
class VIZMapLabel : public Object {
    OBJECT_CLASS(VIZMapLabel)
public:
    static constexpr int32_t RoadNameKind = -1;

    VIZMapLabel(Point point, Ref<String> name, int32_t kind);

    // The node kind of a name; -1 (logged) for an unknown name.
    static int32_t nodekindForString(const String& name);
    // Nil outside 0 to 8.
    static Ref<String> stringForNodekind(int32_t kind);

    const Ref<String>& name() const noexcept { return name_; }
    int32_t kind() const noexcept { return kind_; }
    Point point() const noexcept { return point_; }
    float angle() const noexcept { return angle_; }
    void setAngle(float angle) noexcept { angle_ = angle; }
    // Moves the point by the vector.
    void movePointBy(Point vector) noexcept;
    // Place names in kind order (cities first), road names after all of them.
    ComparisonResult compare(const VIZMapLabel& other) const;

    // Chooses the class-wide text style for the label's kind: above 50 km cities big, towns
    // middle, villages, hamlets and suburbs small, everything else not drawn; up to 50 km cities
    // and towns big, villages to suburbs middle, localities and peaks small, the rest (junctions,
    // bus stops, road names) in the default style.
    void prepareForMapWithKm(float km) const;
    // The chosen style; nil when labels of that kind are not drawn.
    Ref<Dictionary> attributes() const;
    // A road name's rectangle as its creator set it; for other labels the point with the size of
    // the text in the chosen style.
    Rect labelRect() const;
    void setLabelRect(const Rect& rect) noexcept { labelRect_ = rect; }
    // Draws the text in the chosen style (road names turned, in the road-name style); nothing
    // when no style is chosen for the kind.
    void drawLabel() const;
    static void drawString(const String& text, Point point, float angle);

    // The mean position of node entities ("x" and "y"), summed in single precision; nothing for
    // an empty list, so a named way without nodes gets no label.
    static std::optional<Point> centerPointForNodes(const Array& nodes);
    // The longest nearly straight run of node entities (in single precision) or of the points of
    // a path, left point first.
    static bool firstPoint(Point& first, Point& second, const Array& nodes);
    static bool firstPoint(Point& first, Point& second, const BezierPath& path);
    // labelRectAlongLine, handing out anchor and angle.
    static Rect labelRectForString(const String* text, Point first, Point last, Point* anchor, float* angle);
    // A road's name laid along the line from first to last (left point first): a label of the
    // road-name kind turned with the line; nil where the name does not fit.
    static Ref<VIZMapLabel> roadNameLabel(const Ref<String>& name, Point first, Point last);
    // The name of a way or area at the point: a label of a village's kind, moved left by a third of
    // its width in the style of that kind while km are visible.
    static Ref<VIZMapLabel> wayNameLabel(Point point, const Ref<String>& name, float km);

private:
    Ref<String> name_;
    Rect labelRect_;
    Point point_;
    float angle_ = 0;
    int32_t kind_;
};
