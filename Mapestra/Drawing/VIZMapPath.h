#pragma once

#include "Platform/Core/Geometry/Geometry.h"
#include "Platform/Core/Runtime/Class.h"

#include <cstdint>

class BezierPath;
class String;
enum class ComparisonResult;

// The outline of all ways of one kind (or of one named road) as one bezier path in view pixels,
// and the place of the road's own name label.
class VIZMapPath : public Object {
    OBJECT_CLASS(VIZMapPath)
public:
    explicit VIZMapPath(int32_t kind, Ref<String> name = nullptr);
    ~VIZMapPath() override;

    // The way kind of a name ("motorway" 0 to "arrowedhintpath" 72); -1 for an unknown name and
    // for "proposed", which is never assigned.
    static int32_t waykindForString(const String& name);
    // Nil for a negative kind and for 73 and above.
    static Ref<String> stringForWaykind(int32_t kind);
    // Whether paths of the kind are areas (closed at their last node and filled) rather than lines.
    static bool isClosedPathForKind(int32_t kind);

    int32_t kind() const noexcept { return kind_; }
    const Ref<String>& name() const noexcept { return name_; }
    BezierPath& bezierPath() const noexcept;
    void setBezierPath(Ref<BezierPath> path);
    // The point of the first element and the current point; the zero point for an empty path.
    Point firstPoint() const;
    Point lastPoint() const;
    bool isClosedPath() const;
    // Rivers, drains, streams, canals, riverbanks and docks (31 to 36).
    bool isWaterway() const noexcept;
    bool isLanduseResidential() const noexcept;
    // The drawing order, ascending: residential land first, then waterways, then the higher kind
    // first, so that motorways are drawn last, on top; paths of one kind are adjacent.
    ComparisonResult compare(const VIZMapPath& other) const;

    // The longest nearly straight run of the path, left point first; NO for a path without name.
    bool firstPoint(Point& first, Point& second) const;
    // The rectangle of a text laid along first to last (labelRectAlongLine), keeping where the
    // path's own label starts and its angle.
    Rect labelRectForString(const String* text, Point first, Point last);
    // The rectangle of the path's name along its longest run, keeping its place; the zero
    // rectangle when it has none.
    Rect labelRect();
    // Draws the name where labelRect placed it.
    void drawLabel() const;
    static void drawString(const String& text, Point point, float angle);

    float angle() const noexcept { return angle_; }
    Point anchor() const noexcept { return anchor_; }

private:
    Ref<String> name_;
    Ref<BezierPath> bezierPath_;
    Point anchor_;
    float angle_ = 0;
    int32_t kind_;
};
